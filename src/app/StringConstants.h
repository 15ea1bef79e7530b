#pragma once
// The shop product's translatable texts that belong to no single window:
// five named-text stores in one module. The shop core creates the module at
// start; the lookups read the one instance, and while it lives it answers
// the models' captions and the add-on texts (shopmodel/ModelCaptions.h).
// Main thread.

#include "foundation/ConstantStorage.h"

#include <QtCore/QObject>

namespace tb {

class TdmStringConstants : public QObject {
    Q_OBJECT

public:
    explicit TdmStringConstants(QObject* AOwner = nullptr);
    // Clears the process-wide instance when it is this one.
    ~TdmStringConstants() override;

    TConstantStorage* csConstants() const { return FConstants; }
    TConstantStorage* csDynamicCaptions() const { return FDynamicCaptions; }
    TConstantStorage* csFieldsCaptions() const { return FFieldsCaptions; }
    TConstantStorage* csOptionType() const { return FOptionType; }
    TConstantStorage* csPlugins() const { return FPlugins; }

    // Translates every store from a language file's sections (no section:
    // the built-in texts).
    void ApplyTranslation(const TTranslationSections& ASections);

private:
    TConstantStorage* FConstants;
    TConstantStorage* FDynamicCaptions;
    TConstantStorage* FFieldsCaptions;
    TConstantStorage* FOptionType;
    TConstantStorage* FPlugins;
};

// The instance the shop core created; null before and after.
TdmStringConstants* dmStringConstants();

// Lookups: the store's text, else ADefault, else the missing-constant text.
// They need the module (they answer ADefault without it).
QString GetStringConstant(const QString& AName, const QString& ADefault = {});
QString GetOptionTypeCaption(const QString& AName, const QString& ADefault = {});
QString GetDynamicCaption(const QString& AName, const QString& ADefault = {});
QString GetPluginsConstant(const QString& AName, const QString& ADefault = {});

// The caption of a column by the naming rule: words split at "_", each with a
// capital first letter, "id" as "ID", "firstname" "First Name", "lastname"
// "Last Name", "email" "E-mail".
QString FieldCaptionFromColumn(const QString& AColumn);

}  // namespace tb
