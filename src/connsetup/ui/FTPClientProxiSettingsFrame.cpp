/*
 * Builds the proxy form of the file-transfer settings and moves its values between the controls,
 * the named settings keys and the proxy part of a TFTPClientSettings record. The constructor makes
 * the controls, then registers them under their keys, and the two Assign functions work mostly
 * through those keys. The tick box decides whether the controls below it are enabled, but a
 * record's proxy is switched on only when a server name is there as well.
 */
#include "connsetup/ui/FTPClientProxiSettingsFrame.h"

#include "foundation/ServiceInterfaces.h"
#include "settings/ConnectionConversions.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TFTPClientProxiSettingsFrame::TFTPClientProxiSettingsFrame(QWidget* AParent)
    : TSettingsKeysFrame(AParent)
{
    setObjectName(QStringLiteral("FTPClientProxiSettingsFrame"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    root->setSpacing(4);
    FUseFTPProxyCB = new QCheckBox(QStringLiteral("Use FTP proxy "), this);
    FUseFTPProxyCB->setObjectName(QStringLiteral("UseFTPProxyCB"));
    root->addWidget(FUseFTPProxyCB);
    FlcgFTPProxy = new QWidget(this);
    FlcgFTPProxy->setObjectName(QStringLiteral("lcgFTPProxy"));
    auto* column = new QVBoxLayout(FlcgFTPProxy);
    column->setContentsMargins(18, 0, 0, 0);
    column->setSpacing(4);
    root->addWidget(FlcgFTPProxy);

    FFTPProxyTypeICB = new QComboBox(FlcgFTPProxy);
    FFTPProxyTypeICB->setObjectName(QStringLiteral("FTPProxyTypeICB"));
    // The items carry the stored values of the type.
    FFTPProxyTypeICB->addItem(QStringLiteral("FTP proxy"), ProxyTypeToStr(TProxyType::ptFtp));
    FFTPProxyTypeICB->addItem(
        QStringLiteral("HTTP proxy with FTP support"), ProxyTypeToStr(TProxyType::ptHttp));
    AddFrameRow(
        column, QStringLiteral("liFTPProxyType"), QStringLiteral("Proxy type"), FFTPProxyTypeICB);
    FFTPProxyServerEdt = NewHistoryCombo(FlcgFTPProxy, QStringLiteral("FTPProxyServerEdt"));
    AddFrameRow(column, QStringLiteral("liFTPProxyServer"), QStringLiteral("Proxy server"),
        FFTPProxyServerEdt);
    FFTPProxyPortEdt = NewHistoryCombo(FlcgFTPProxy, QStringLiteral("FTPProxyPortEdt"));
    // The default port stands in the box before any settings are read; the same constant goes to
    // AddIntegerCombo when the key is declared.
    FFTPProxyPortEdt->setEditText(QString::number(FTPProxyDefaultPort));
    FFTPProxyPortEdt->setMaximumWidth(110);
    AddFrameRow(
        column, QStringLiteral("liFTPProxyPort"), QStringLiteral("Proxy port"), FFTPProxyPortEdt);
    FFTPProxyUserEdt = NewHistoryCombo(FlcgFTPProxy, QStringLiteral("FTPProxyUserEdt"));
    AddFrameRow(
        column, QStringLiteral("liFTPProxyUser"), QStringLiteral("Proxy user"), FFTPProxyUserEdt);
    FFTPProxyPasswordEdt = NewPasswordEdit(FlcgFTPProxy, QStringLiteral("FTPProxyPasswordEdt"));
    FPasswordReveal = new TPasswordRevealGesture(FFTPProxyPasswordEdt);
    AddFrameRow(column, QStringLiteral("liFTPProxyPassword"), QStringLiteral("Password"),
        FFTPProxyPasswordEdt);
    root->addStretch(1);

    // The toggled signal also comes when code changes the box, so the group follows loaded
    // settings as well as clicks.
    connect(FUseFTPProxyCB, &QCheckBox::toggled, this, [this] { RefreshEnable(); });
    // The control members have no initial values, so the keys can be declared only after all the
    // controls are made.
    DeclareItems();
    // No toggle has been sent yet, so the starting state is applied by hand: box unticked, group
    // disabled.
    RefreshEnable();
}

// Returns null when construction throws; the exception is logged if the services are there and
// does not reach the caller.
TFTPClientProxiSettingsFrame* TFTPClientProxiSettingsFrame::CreateFrame(QWidget* AParent)
{
    TFTPClientProxiSettingsFrame* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFTPClientProxiSettingsFrame>(AParent);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFTPClientProxiSettingsFrame.CreateFrame()"));
    }
    return frame;
}

// Server, port and user have two keys each, one for the history list and one for the text. The
// type goes through a pair of functions because its stored value is the item's data, not the
// caption shown.
void TFTPClientProxiSettingsFrame::DeclareItems()
{
    FItems.AddHistory(QStringLiteral("UseFTPProxyServerName_List"), FFTPProxyServerEdt);
    FItems.AddCombo(QStringLiteral("UseFTPProxyServerName"), FFTPProxyServerEdt);
    FItems.AddHistory(QStringLiteral("UseFTPProxyServerPort_List"), FFTPProxyPortEdt);
    FItems.AddIntegerCombo(
        QStringLiteral("UseFTPProxyServerPort"), FFTPProxyPortEdt, FTPProxyDefaultPort);
    FItems.AddHistory(QStringLiteral("UseFTPProxyUserName_List"), FFTPProxyUserEdt);
    FItems.AddCombo(QStringLiteral("UseFTPProxyUserName"), FFTPProxyUserEdt);
    FItems.AddLineEdit(QStringLiteral("UseFTPProxyUserPassword"), FFTPProxyPasswordEdt, true);
    FItems.AddCheckBox(QStringLiteral("UseFTPProxyServer"), FUseFTPProxyCB);
    FItems.AddText(
        QStringLiteral("UseFTPProxyType"), [this] { return ProxyTypeValue(); },
        [this](const QString& AValue) { SetProxyTypeValue(AValue); });
}

QString TFTPClientProxiSettingsFrame::ProxyTypeValue() const
{
    // With no current item the data is an invalid QVariant, and the FTP type is returned instead.
    const QVariant value = FFTPProxyTypeICB->currentData();
    return value.isValid() ? value.toString() : ProxyTypeToStr(TProxyType::ptFtp);
}

void TFTPClientProxiSettingsFrame::SetProxyTypeValue(const QString& AValue)
{
    // Converting to the enumeration and back gives the exact spelling the items carry. A type
    // without an item gives index -1 and leaves the selection as it is.
    const int index = FFTPProxyTypeICB->findData(ProxyTypeToStr(StrToProxyType(AValue)));
    if (index >= 0)
        FFTPProxyTypeICB->setCurrentIndex(index);
}

void TFTPClientProxiSettingsFrame::RefreshEnable()
{
    FlcgFTPProxy->setEnabled(FUseFTPProxyCB->isChecked());
}

void TFTPClientProxiSettingsFrame::AssignControlsToSettings(TFTPClientSettings& ASettings) const
{
    TProxySettings& proxy = ASettings.Proxy;
    const QString server = GetItems(QStringLiteral("UseFTPProxyServerName"));
    // Example: box ticked, server empty, port 3128. Using becomes false, the server is cleared and
    // the type is FTP, yet 3128 is still written below.
    proxy.Using = FUseFTPProxyCB->isChecked() && !server.isEmpty();
    if (proxy.Using) {
        proxy.ProxyType = StrToProxyType(ProxyTypeValue());
        proxy.Server = server;
    } else {
        proxy.Server.clear();
        proxy.ProxyType = TProxyType::ptFtp;
    }
    proxy.Port = GetIntegerItems(QStringLiteral("UseFTPProxyServerPort"));
    proxy.Username = GetItems(QStringLiteral("UseFTPProxyUserName"));
    proxy.Password = GetItems(QStringLiteral("UseFTPProxyUserPassword"));
}

void TFTPClientProxiSettingsFrame::AssignSettingsToControls(const TFTPClientSettings& ASettings)
{
    const TProxySettings& proxy = ASettings.Proxy;
    SetBooleanItems(QStringLiteral("UseFTPProxyServer"), proxy.Using);
    SetItems(QStringLiteral("UseFTPProxyType"), ProxyTypeToStr(proxy.ProxyType));
    SetItems(QStringLiteral("UseFTPProxyServerName"), proxy.Server);
    SetIntegerItems(QStringLiteral("UseFTPProxyServerPort"), proxy.Port);
    SetItems(QStringLiteral("UseFTPProxyUserName"), proxy.Username);
    SetItems(QStringLiteral("UseFTPProxyUserPassword"), proxy.Password);
}

}  // namespace tb
