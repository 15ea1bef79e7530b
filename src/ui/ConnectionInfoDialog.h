#pragma once
// TConnectionInfoDialog: the base of modal dialogs that belong to a
// connection and keep their own settings text between runs, stored Base64
// encoded in the connection profile under the dialog's settings name (its
// class name unless it says otherwise). TOCDialog is the shop's.
// Thread: main thread.

#include "app/DialogBase.h"
#include "model/ConnectionInfoBase.h"
#include "model/OCConnectionInfo.h"

#include <QtCore/QStringList>

namespace tb {

class TConnectionInfoDialog : public TfmDialogBase, public ICiGetter {
public:
    explicit TConnectionInfoDialog(
        QWidget* AOwner = nullptr, const QString& ACaption = QStringLiteral("Dialog"));
    ~TConnectionInfoDialog() override;

    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }
    TConnectionInfoBase* ci() const { return Fci; }
    // The panel the subclasses fill.
    QWidget* ContentSpace() const;
    // The settings text, read from the profile on first use.
    QStringList& Settings();
    virtual QString GetSettingsName() const { return QStringLiteral("TConnectionInfoDialog"); }
    virtual QString GetDialogCaption() const { return windowTitle(); }
    // Sets the caption from GetDialogCaption (the subclass's).
    void ApplyDialogCaption() { setWindowTitle(GetDialogCaption()); }
    // Stores the settings text now (the destructor does it as well).
    void StoreSettings();

private:
    TConnectionInfoBase* Fci;
    QStringList FSettings;
    QString FSettingsName;  // set when the settings were read
    bool FLoaded = false;
};

class TOCDialog : public TConnectionInfoDialog {
public:
    using TConnectionInfoDialog::TConnectionInfoDialog;
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*ConnectionInfo()); }
};

}  // namespace tb
