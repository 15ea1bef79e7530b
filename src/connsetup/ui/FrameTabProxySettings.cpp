/*
 * Puts two independent proxy frames on one page, each in a titled group that can be hidden
 * separately. The constructor builds the groups first and then creates the frames in their panels.
 * Binding is passed on to the frames, so the page knows none of their keys. Hiding a group does
 * not affect binding.
 */
#include "connsetup/ui/FrameTabProxySettings.h"

#include "connsetup/ui/FTPClientProxiSettingsFrame.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// A titled group with an empty panel for a frame.
QWidget* proxyPageGroup(
    QWidget* AOwner, QVBoxLayout* ALayout, const QString& AName, const QString& ATitle)
{
    auto* group = new QGroupBox(ATitle, AOwner);
    group->setObjectName(AName);
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(4, 4, 4, 4);
    auto* panel = new QWidget(group);
    inner->addWidget(panel);
    ALayout->addWidget(group);
    // Returns the inner panel, not the group. The constructor gets the group back as the panel's
    // parent.
    return panel;
}

}  // namespace

TFrameTabProxySettings::TFrameTabProxySettings(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameTabProxySettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    QWidget* ftpPanel = proxyPageGroup(
        this, layout, QStringLiteral("lcgFtpProxy"), QStringLiteral("FTP Proxy Settings"));
    QWidget* httpPanel = proxyPageGroup(
        this, layout, QStringLiteral("lcgHttpProxy"), QStringLiteral("HTTP Proxy Settings"));
    layout->addStretch(1);
    // The cast holds because proxyPageGroup creates the panel with the group as its parent. A
    // wrapper inserted between the two would make it wrong.
    FlcgFtpProxy = static_cast<QGroupBox*>(ftpPanel->parentWidget());
    FlcgHttpProxy = static_cast<QGroupBox*>(httpPanel->parentWidget());
    FFTPProxyFrame = TFTPClientProxiSettingsFrame::CreateFrame(ftpPanel);
    FHTTPProxyFrame = THTTPProxySettingsFrame::CreateFrame(httpPanel);
}

TFrameTabProxySettings* TFrameTabProxySettings::CreateFrame(QWidget* AParent)
{
    TFrameTabProxySettings* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameTabProxySettings>(AParent);
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameTabProxySettings.CreateFrame"));
    }
    return frame;
}

void TFrameTabProxySettings::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    // Each frame is checked on its own, so a missing one does not keep the other's keys from being
    // bound.
    if (FFTPProxyFrame)
        FFTPProxyFrame->AddControlsToConfigList(AManagerSettings);
    if (FHTTPProxyFrame)
        FHTTPProxyFrame->AddControlsToConfigList(AManagerSettings);
}

bool TFrameTabProxySettings::FtpProxySettingsVisible() const
{
    // Reads the group's own flag, so the answer is right even while the page is not on screen.
    return !FlcgFtpProxy->isHidden();
}

void TFrameTabProxySettings::SetFtpProxySettingsVisible(bool AValue)
{
    FlcgFtpProxy->setVisible(AValue);
}

bool TFrameTabProxySettings::HttpProxySettingsVisible() const
{
    return !FlcgHttpProxy->isHidden();
}

void TFrameTabProxySettings::SetHttpProxySettingsVisible(bool AValue)
{
    FlcgHttpProxy->setVisible(AValue);
}

}  // namespace tb
