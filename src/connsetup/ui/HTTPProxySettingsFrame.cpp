/*
 * Builds the page for the HTTP proxy and moves its values between the widgets, a set of
 * string-keyed items and a TProxySettings record. The constructor creates the controls, then
 * DeclareItems binds them to their keys. ProxySettings and SetProxySettings work through those
 * keys and not through the widgets, so a key has to be spelled alike in all three places. The
 * check box drives RefreshEnable, which enables or greys the fields; the button drives AutoDetect,
 * which fills in server and port or shows a hint.
 */
#include "connsetup/ui/HTTPProxySettingsFrame.h"

#include "app/MessageDialogs.h"
#include "foundation/ConstantStorage.h"
#include "foundation/Log.h"
#include "foundation/ServiceInterfaces.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The longest port text the field takes from the system.
constexpr int kDetectedPortMaxLength = 255;

}  // namespace

THTTPProxySettingsFrame::THTTPProxySettingsFrame(QWidget* AParent) : TSettingsKeysFrame(AParent)
{
    setObjectName(QStringLiteral("HTTPProxySettingsFrame"));
    FTexts = new TConstantStorage(this);
    FTexts->setObjectName(QStringLiteral("csHTTPProxySettings"));
    // AutoDetect looks these texts up by the name before the equals sign, so the names have to
    // match its CV calls.
    FTexts->SetConstantList(
        {QStringLiteral("cvNoProxyServerSpecified=No proxy server is specified in local Internet "
                        "Options"),
            QStringLiteral("cvCannotRetrieveProxySettings=Cannot retrieve proxy settings from "
                           "local Internet Options")});
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    FUseProxyCB = new QCheckBox(QStringLiteral("Use HTTP proxy "), this);
    FUseProxyCB->setObjectName(QStringLiteral("UseProxyCB"));
    root->addWidget(FUseProxyCB);
    FlcgProxy = new QWidget(this);
    FlcgProxy->setObjectName(QStringLiteral("lcgProxy"));
    auto* column = new QVBoxLayout(FlcgProxy);
    column->setContentsMargins(18, 0, 0, 0);
    column->setSpacing(4);
    root->addWidget(FlcgProxy);

    // Field and button share one row widget, because AddFrameRow is given a single widget for each
    // caption.
    auto* serverPart = new QWidget(FlcgProxy);
    serverPart->setObjectName(QStringLiteral("pProxyServer"));
    auto* serverRow = new QHBoxLayout(serverPart);
    serverRow->setContentsMargins(0, 0, 0, 0);
    FProxyServerEdt = NewHistoryCombo(serverPart, QStringLiteral("ProxyServerEdt"));
    FAutoProxyConfigBtn = new QPushButton(QStringLiteral("Autodetect"), serverPart);
    FAutoProxyConfigBtn->setObjectName(QStringLiteral("AutoProxyConfigBtn"));
    FAutoProxyConfigBtn->setToolTip(
        QStringLiteral("Retrieve proxy settings from local Internet Options"));
    serverRow->addWidget(FProxyServerEdt, 1);
    serverRow->addWidget(FAutoProxyConfigBtn);
    AddFrameRow(
        column, QStringLiteral("liProxyServer"), QStringLiteral("Proxy server"), serverPart);
    FProxyPortEdt = NewHistoryCombo(FlcgProxy, QStringLiteral("ProxyPortEdt"));
    // The same default goes with the port key in DeclareItems, so the page shows that number
    // before any settings are loaded.
    FProxyPortEdt->setEditText(QString::number(HTTPProxyDefaultPort));
    FProxyPortEdt->setMaximumWidth(110);
    AddFrameRow(column, QStringLiteral("liProxyPort"), QStringLiteral("Proxy port"), FProxyPortEdt);
    FProxyUserEdt = NewHistoryCombo(FlcgProxy, QStringLiteral("ProxyUserEdt"));
    AddFrameRow(column, QStringLiteral("liProxyUser"), QStringLiteral("Proxy user"), FProxyUserEdt);
    FProxyPasswordEdt = NewPasswordEdit(FlcgProxy, QStringLiteral("ProxyPasswordEdt"));
    AddFrameRow(
        column, QStringLiteral("liProxyPassword"), QStringLiteral("Password"), FProxyPasswordEdt);
    root->addStretch(1);

    connect(FUseProxyCB, &QCheckBox::toggled, this, [this] { RefreshEnable(); });
    connect(FAutoProxyConfigBtn, &QPushButton::clicked, this, [this] { AutoDetect(); });
    // The bindings take the control pointers, so the controls must exist by now. A new check box
    // is unchecked and emits no toggled signal for that, so the fields are greyed by the direct
    // call.
    DeclareItems();
    RefreshEnable();
}

// An exception is logged and not passed on. If it comes from making the frame, the result is null,
// so callers have to check it.
THTTPProxySettingsFrame* THTTPProxySettingsFrame::CreateFrame(QWidget* AParent)
{
    THTTPProxySettingsFrame* frame = nullptr;
    try {
        frame = CreateBaseFrame<THTTPProxySettingsFrame>(AParent);
        frame->RefreshEnable();
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("THTTPProxySettingsFrame.CreateFrame()"));
    }
    return frame;
}

// A combo with a history serves two keys, its text and the same name with "_List" for the earlier
// entries. The password has no such second key, so no history of it is declared.
void THTTPProxySettingsFrame::DeclareItems()
{
    FItems.AddCheckBox(QStringLiteral("UseWWWProxyServer"), FUseProxyCB);
    FItems.AddCombo(QStringLiteral("UseWWWProxyServerName"), FProxyServerEdt);
    FItems.AddHistory(QStringLiteral("UseWWWProxyServerName_List"), FProxyServerEdt);
    FItems.AddIntegerCombo(
        QStringLiteral("UseWWWProxyServerPort"), FProxyPortEdt, HTTPProxyDefaultPort);
    FItems.AddHistory(QStringLiteral("UseWWWProxyServerPort_List"), FProxyPortEdt);
    FItems.AddCombo(QStringLiteral("UseWWWProxyUserName"), FProxyUserEdt);
    FItems.AddHistory(QStringLiteral("UseWWWProxyUserName_List"), FProxyUserEdt);
    FItems.AddLineEdit(QStringLiteral("UseWWWProxyUserPassword"), FProxyPasswordEdt, true);
}

// Disabling the container disables its children too, and the Autodetect button is among them: the
// user can press it only while the proxy is switched on.
void THTTPProxySettingsFrame::RefreshEnable()
{
    FlcgProxy->setEnabled(FUseProxyCB->isChecked());
}

// Server, port and user are filled in even when the check box is off, so whoever receives the
// record must look at Using first.
TProxySettings THTTPProxySettingsFrame::ProxySettings() const
{
    TProxySettings proxy;
    proxy.Using = GetBooleanItems(QStringLiteral("UseWWWProxyServer"));
    proxy.Server = GetItems(QStringLiteral("UseWWWProxyServerName"));
    proxy.Port = GetIntegerItems(QStringLiteral("UseWWWProxyServerPort"));
    proxy.Username = GetItems(QStringLiteral("UseWWWProxyUserName"));
    proxy.Password = GetItems(QStringLiteral("UseWWWProxyUserPassword"));
    proxy.ProxyType = TProxyType::ptHttp;
    return proxy;
}

// The proxy type in AValue is not kept: a record of another type comes back from ProxySettings as
// ptHttp.
void THTTPProxySettingsFrame::SetProxySettings(const TProxySettings& AValue)
{
    SetBooleanItems(QStringLiteral("UseWWWProxyServer"), AValue.Using);
    SetItems(QStringLiteral("UseWWWProxyServerName"), AValue.Server);
    SetIntegerItems(QStringLiteral("UseWWWProxyServerPort"), AValue.Port);
    SetItems(QStringLiteral("UseWWWProxyUserName"), AValue.Username);
    SetItems(QStringLiteral("UseWWWProxyUserPassword"), AValue.Password);
}

void THTTPProxySettingsFrame::AssignTo(THTTPClientSettings* ATarget) const
{
    // A null target is ignored. Of the client settings only Proxy is replaced.
    if (ATarget)
        ATarget->Proxy = ProxySettings();
}

TSystemProxy THTTPProxySettingsFrame::AutoDetect()
{
    // Declared outside the try block, so that the handler can still mark the result as failed and
    // return it.
    TSystemProxy found;
    try {
        found = DetectSystemProxy(Environment, GSettingsProgram);
        switch (found.state) {
        case TSystemProxy::TState::Found:
            SetComboText(FProxyServerEdt, found.server);
            // Without a detected port the field keeps what it had. A text such as "8080" goes in
            // whole; one of 300 characters is cut to its first 255.
            if (!found.port.isEmpty())
                SetComboText(FProxyPortEdt, found.port.left(kDetectedPortMaxLength));
            WriteLog(QStringLiteral("Proxy server taken from ") + found.source,
                QStringLiteral("THTTPProxySettingsFrame.AutoProxyConfigBtnClick"));
            break;
        case TSystemProxy::TState::NotSpecified:
            ShowHintInformation(FProxyServerEdt, FAutoProxyConfigBtn->text(),
                FTexts->CV(QStringLiteral("cvNoProxyServerSpecified")));
            break;
        case TSystemProxy::TState::Failed:
            // Here source is logged by itself as the whole message, while after a success it names
            // where the server was found.
            WriteLog(
                found.source, QStringLiteral("THTTPProxySettingsFrame.AutoProxyConfigBtnClick"));
            ShowHintError(FProxyServerEdt, FAutoProxyConfigBtn->text(),
                FTexts->CV(QStringLiteral("cvCannotRetrieveProxySettings")));
            break;
        }
    } catch (const std::exception& E) {
        // The exception may come after detection reported Found, for instance while the fields are
        // being filled, so the state is overwritten. Server or port may have been changed by then.
        found.state = TSystemProxy::TState::Failed;
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(
                E, QStringLiteral("THTTPProxySettingsFrame.AutoProxyConfigBtnClick"));
        ShowHintError(FProxyServerEdt, FAutoProxyConfigBtn->text(),
            FTexts->CV(QStringLiteral("cvCannotRetrieveProxySettings")));
    }
    return found;
}

}  // namespace tb
