#pragma once
// The implementations of the three application services the foundation
// declares, as the windowed program registers them: the common services of
// a run without windows (CoreCommonUtils.h) with their message boxes,
// alerts, save dialogs and the program logo shown for real, the data
// services on the core's main connection (DataRelatedMethods.h), and the
// access checks of the raw table editor. Each forwards to the service's
// real owner; they keep almost no state of their own.
//
// Main thread, except the log operations (any thread).

#include "app/CoreCommonUtils.h"
#include "app/DataRelatedMethods.h"
#include "foundation/ServiceInterfaces.h"

#include <memory>

class QFileDialog;

namespace tb {

class TCommonUtilsMethodsContainer : public TCoreCommonUtilsMethods {
public:
    TCommonUtilsMethodsContainer();
    ~TCommonUtilsMethodsContainer() override;

    QByteArray GetManagerLogo128x128() override;
    void ShowStdMessage_1(const QString& MessageStr, quint32 AdditionalFlags) override;
    int MessageDlgWithCB(int DlgId, const QString& MsgText, const QString& Title,
        const QString& DialogName, TMsgDlgButtons Buttons, TMsgDlgBtn DefButton, TMsgDlgType Kind,
        int SaveOnlyForDialogResult, QObject* ParentForm) override;
    QObject* GetCommonSaveDialog(const QString& Ext) override;
    void ShowAlertMessage(const QString& MessageStr, quint16 ViewDuration) override;
    void ShowHTMLMessage(const QString& AErrorMessage, const QString& AFormCaption,
        const QString& AHeaderLabel, const QString& AHeaderLabelDetails,
        QObject* AParentForm) override;

private:
    std::unique_ptr<QFileDialog> FXmlDialog;
    std::unique_ptr<QFileDialog> FHtmlDialog;
    std::unique_ptr<QFileDialog> FExcelDialog;
};

class TRawTableEditorMethodsContainer : public IRawTableEditorMethodsContainer {
public:
    void RaiseAccessDeniedExceptionIfAccessNotGranted() override;
    void RaiseAccessDeniedExceptionIfModifiedAccessNotGranted() override;
    bool ViewAccessIsGranted() override;
    bool ModifyAccessIsGranted() override;
};

// How the data services reach the core's main connection: reads go through
// the core's handling of a lost connection.
TMainConnectionAccess CoreMainConnectionAccess();

// The three containers of the windowed program, for the process services to
// own.
TServiceContainers MakeServiceContainers();

}  // namespace tb
