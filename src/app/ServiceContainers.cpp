/*
 * Connects service interfaces to the running application: dialogs, the brand logo, access rights
 * and the main database connection. Methods that show a message box first test whether a user can
 * be asked; if not, they write the text to the log and return without blocking. The core object is
 * looked up at the moment of each call, so the containers hold no pointer to it and cope with its
 * absence. MakeServiceContainers builds the set, handing the data container its connection through
 * two callbacks.
 */
#include "app/ServiceContainers.h"

#include "app/CoreDialogs.h"
#include "app/DataRelatedMethods.h"
#include "app/HTMLMessageDialog.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ReBrandingForm.h"
#include "app/TbCore.h"
#include "app/TbMainConnection.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"

#include <QtCore/QBuffer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>

namespace tb {

namespace {

// Local to this file, so code elsewhere can catch it only as tb::Exception or a base of that.
class EAccessDenied : public tb::Exception {
public:
    EAccessDenied() : tb::Exception(QStringLiteral("Access denied")) { }
};

}  // namespace

// The base class receives reconnecting as a callback. With no core at the time of the call it
// reports false, the same as a failed reconnect.
TCommonUtilsMethodsContainer::TCommonUtilsMethodsContainer()
    : TCoreCommonUtilsMethods([](const QString& AConnectionName) {
          // False too when the user kept the edits not posted yet.
          return TbCore() && TbCore()->ReconnectMainConnection(AConnectionName);
      })
{
}

TCommonUtilsMethodsContainer::~TCommonUtilsMethodsContainer() = default;

// PNG bytes of the branding form's default image at the pixmap's own size; empty when there is no
// branding form.
QByteArray TCommonUtilsMethodsContainer::GetManagerLogo128x128()
{
    const TReBrandingForm* logo = ReBrandingForm();
    if (!logo)
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo->GetDefaultImage()->pixmap().save(&buffer, "PNG");
    return bytes;
}

void TCommonUtilsMethodsContainer::ShowStdMessage_1(const QString& MessageStr, quint32)
{
    if (!CanAskUser()) {
        WriteLog(MessageStr, QStringLiteral("ShowMessageInformation"));
        return;
    }
    ShowMessageInformation(MessageStr);
}

int TCommonUtilsMethodsContainer::MessageDlgWithCB(int DlgId, const QString& MsgText,
    const QString&, const QString& DialogName, TMsgDlgButtons Buttons, TMsgDlgBtn DefButton,
    TMsgDlgType, int SaveOnlyForDialogResult, QObject*)
{
    // With nobody to ask, the caller gets the result of the default button, as if it had been
    // pressed, so DefButton must be a safe choice for unattended runs.
    if (!CanAskUser()) {
        WriteLog(MsgText, DialogName);
        return MsgDlgBtnModalResult(DefButton);
    }
    // Always a confirmation box; its answer may be remembered.
    return MessageDlgCheckedState(DlgId, MsgText, DialogName, Buttons, DefButton,
        TMsgDlgType::mtConfirmation, SaveOnlyForDialogResult);
}

// The extension is normalised first: " XLS" becomes ".xls". Other types, including ".htm", ".xlsx"
// and an empty string (which becomes "."), give null, so callers must check.
QObject* TCommonUtilsMethodsContainer::GetCommonSaveDialog(const QString& Ext)
{
    QString ext = Ext.trimmed().toLower();
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    auto make = [](std::unique_ptr<QFileDialog>& ADialog, const QString& AFilter,
                    const QString& ADefault) {
        // Each dialog is created on first request and reused afterwards. The container keeps
        // ownership: callers must not delete the pointer, and changes they make to the dialog are
        // still there on the next request.
        if (!ADialog) {
            ADialog = std::make_unique<QFileDialog>();
            ADialog->setAcceptMode(QFileDialog::AcceptSave);
            ADialog->setNameFilter(AFilter);
            ADialog->setDefaultSuffix(ADefault);
        }
        return ADialog.get();
    };
    if (ext == QLatin1String(".xls"))
        return make(FExcelDialog, QStringLiteral("Excel files (*.xls);;All files (*)"),
            QStringLiteral("xls"));
    if (ext == QLatin1String(".html"))
        return make(FHtmlDialog, QStringLiteral("HTML files (*.htm *.html);;All files (*)"),
            QStringLiteral("html"));
    if (ext == QLatin1String(".xml"))
        return make(
            FXmlDialog, QStringLiteral("XML (*.xml);;All files (*)"), QStringLiteral("xml"));
    return nullptr;
}

void TCommonUtilsMethodsContainer::ShowAlertMessage(const QString& MessageStr, quint16 ViewDuration)
{
    // Whole-number division drops the remainder: 2500 becomes 2, and anything below 1000 becomes
    // 0.
    ShowDesktopAlert(MessageStr, {}, ViewDuration / 1000);
}

void TCommonUtilsMethodsContainer::ShowHTMLMessage(const QString& AErrorMessage,
    const QString& AFormCaption, const QString& AHeaderLabel, const QString& AHeaderLabelDetails,
    QObject* AParentForm)
{
    if (IsSilentMode() || !CanAskUser()) {
        WriteLog(AHeaderLabel + u' ' + AErrorMessage, QStringLiteral("ShowHTMLMessage"));
        return;
    }
    // The message dialog that runs no scripts and loads nothing remote:
    // the text may come from the shop's server.
    tb::ShowHTMLMessage(AErrorMessage, AFormCaption, AHeaderLabel, AHeaderLabelDetails,
        qobject_cast<QWidget*>(AParentForm));
}

void TRawTableEditorMethodsContainer::RaiseAccessDeniedExceptionIfAccessNotGranted()
{
    if (!ViewAccessIsGranted())
        throw EAccessDenied();
}

// Tests the modify right alone; the view right is a separate check that callers make themselves.
void TRawTableEditorMethodsContainer::RaiseAccessDeniedExceptionIfModifiedAccessNotGranted()
{
    if (!ModifyAccessIsGranted())
        throw EAccessDenied();
}

bool TRawTableEditorMethodsContainer::ViewAccessIsGranted()
{
    return AccessGranted(kRawTableViewRight);
}

bool TRawTableEditorMethodsContainer::ModifyAccessIsGranted()
{
    return AccessGranted(kRawTableRight);
}

// Both callbacks capture nothing, so the result may be copied freely and made before the core
// exists.
TMainConnectionAccess CoreMainConnectionAccess()
{
    TMainConnectionAccess access;
    access.Connection = []() -> TTbConnection* {
        if (!TbCore())
            return nullptr;
        // The cast gives null for a missing main connection as well as for one of another type.
        // The returned pointer is borrowed from the main connection, so fetch it anew instead of
        // storing it.
        auto* main = dynamic_cast<TTbMainConnection*>(TbCore()->GetMainConnection());
        return main ? &main->Connection() : nullptr;
    };
    // Without a core the read still runs, directly in the caller's thread, so ARead must itself
    // handle a null connection.
    access.RunRead = [](const std::function<void()>& ARead) {
        if (TbCore())
            TbCore()->RunRead(ARead);
        else
            ARead();
    };
    return access;
}

TServiceContainers MakeServiceContainers()
{
    TServiceContainers services;
    services.dataRelated =
        std::make_shared<TDataRelatedMethodsContainer>(CoreMainConnectionAccess());
    services.commonUtils = std::make_shared<TCommonUtilsMethodsContainer>();
    services.rawTableEditor = std::make_shared<TRawTableEditorMethodsContainer>();
    return services;
}

}  // namespace tb
