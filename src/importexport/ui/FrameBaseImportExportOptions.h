#pragma once
// The options pages of the older import/export wizard: the export method
// (all or the selected records) and the import method, the separator of
// several values in one cell and, for an automatic import, whether a
// database snapshot is made. An entity derives its own frames to add
// options of its own (GetOptions, SetOption); these plain frames have none.
// GUI thread.

#include "app/CustomBaseFrame.h"
#include "importexport/ui/ImpExpWizard.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tb {

// The method radio group and the separator edit both frames share.
class TFrameBaseImpExpOptions : public TCustomBaseFrame, public IImpExpOptionsFrame {
    Q_OBJECT

public:
    int MethodValue() const override;
    QString MethodDisplayValue() const override;
    void SetMethodValue(int AIndex) override;
    QString MultiValueSeparator() const override;
    void SetMultiValueSeparator(const QString& AValue) override;
    TImpExpOptionList GetOptions() const override { return {}; }
    void SetOption(const QString& AName, const QString& AValue) override
    {
        (void)AName, (void)AValue;
    }

protected:
    TFrameBaseImpExpOptions(QWidget* AParent, const QString& AMethodCaption,
        const QStringList& AMethods, const QString& ASeparatorName);
    QVBoxLayout* FrameLayout() const { return FLayout; }
    // The entity's captions of the method group, its items and the separator.
    void SetMethodCaptions(
        const QString& AGroupCaption, const QStringList& AItems, const QString& ASeparatorCaption);
    QGroupBox* MethodGroup() const { return FMethodGroup; }
    QLineEdit* SeparatorEdit() const { return FSeparator; }

private:
    QVBoxLayout* FLayout;
    QGroupBox* FMethodGroup;
    QButtonGroup* FMethods;
    QLineEdit* FSeparator;
    QLabel* FSeparatorLabel;
};

class TFrameBaseExportOptions : public TFrameBaseImpExpOptions {
    Q_OBJECT

public:
    explicit TFrameBaseExportOptions(QWidget* AParent = nullptr);
    static TFrameBaseExportOptions* CreateExportOptionsFrame(QWidget* AParent);
};

class TFrameBaseImportOptions : public TFrameBaseImpExpOptions {
    Q_OBJECT

public:
    explicit TFrameBaseImportOptions(QWidget* AParent = nullptr);
    static TFrameBaseImportOptions* CreateImportOptionsFrame(QWidget* AParent);

    bool NeedSnapShot() const override;
    void SetNeedSnapShot(bool AValue) override;
    // The "Automated Import Options" group (automatic import only).
    void SetAutoImportOptionsVisible(bool AValue);
    QGroupBox* lgAutoImportOptions() const { return FAutoImport; }

private:
    QGroupBox* FAutoImport;
    QCheckBox* FNeedSnapShot;
};

}  // namespace tb
