/*
 * Builds a warning strip in tooltip colours and ties the visibility of its holder to the state of
 * the FTP connection. The create function makes the frame, subscribes it to the task manager's
 * check signal and sets the first visibility. Later signals run the same update. The link and the
 * button share one handler, and the registration at the end lets windows obtain the frame through
 * a factory without naming its class.
 */
#include "transfer/ui/FrameFtpWarningMsg.h"

#include "app/KqHintPanel.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "transfer/FTPTaskManager.h"
#include "ui/FtpWarningFrameFactory.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// A missing manager counts as no valid connection, so the warning is shown in that case.
bool FtpWarningConnectionValid()
{
    const TCustomFTPTaskManager* manager = TCustomFTPTaskManager::CurrentFTPTaskManager();
    return manager && manager->IsFtpConnectionValid();
}

}  // namespace

TfrmFtpWarningMsg::TfrmFtpWarningMsg(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("frmFtpWarningMsg"));
    // Child widgets do not paint their own background by default, so the palette set below would
    // leave the window colour unseen without this.
    setAutoFillBackground(true);
    QPalette info = palette();
    info.setColor(QPalette::Window, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::WindowText, info.color(QPalette::ToolTipText));
    setPalette(info);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A grey sunken edge around the info-coloured body.
    auto* outer = new QFrame(this);
    outer->setObjectName(QStringLiteral("pnlOuter"));
    outer->setFrameShape(QFrame::StyledPanel);
    outer->setFrameShadow(QFrame::Sunken);
    layout->addWidget(outer);
    auto* body = new QHBoxLayout(outer);
    body->setContentsMargins(4, 4, 4, 4);
    FHintPanel = new TKqHintPanel(outer);
    FHintPanel->setObjectName(QStringLiteral("HintPanelWarning"));
    FHintPanel->SetShowBorder(false);
    FHintPanel->SetAutoSize(true);
    FHintPanel->SetColorBk(info.color(QPalette::ToolTipBase));
    FHintPanel->SetLabelText(QStringLiteral(
        "<color=clRed><b>Important:</b></color> In order to use this feature you must specify "
        "correct <link=ftp>FTP settings<link>."));
    FHintPanel->OnLinkClick = [this](TKqHintPanel*, int, const QString&, const QString&) {
        bFTPSettingsClick();
    };
    FSettingsButton = new QPushButton(QStringLiteral("FTP Settings"), outer);
    FSettingsButton->setObjectName(QStringLiteral("bFTPSettings"));
    connect(FSettingsButton, &QPushButton::clicked, this, [this] { bFTPSettingsClick(); });
    body->addWidget(FHintPanel, 1);
    body->addWidget(FSettingsButton, 0, Qt::AlignTop | Qt::AlignRight);
}

TfrmFtpWarningMsg::~TfrmFtpWarningMsg() = default;

TfrmFtpWarningMsg* TfrmFtpWarningMsg::CreateFrame(QWidget* AParent, QWidget* AParentLayoutItem)
{
    try {
        auto* frame = CreateBaseFrame<TfrmFtpWarningMsg>(AParent);
        // Stored before the first visibility update, which would otherwise act on the parent
        // instead of the given holder.
        frame->FParentLayoutItem = AParentLayoutItem;
        // Each connection check of the shop's manager refreshes the warning.
        if (TFTPTaskManager* manager = GetFTPTaskManager())
            connect(manager, &TFTPTaskManager::FtpConnectionChecked, frame,
                [frame] { frame->UpdateVisibility(); });
        frame->UpdateVisibility();
        return frame;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfrmFtpWarningMsg.CreateFrame"));
        return nullptr;
    }
}

void TfrmFtpWarningMsg::UpdateVisibility()
{
    // The guarded pointer turns null when the holder is destroyed, and the choice then falls back
    // to the parent.
    QWidget* holder = FParentLayoutItem ? FParentLayoutItem.data() : parentWidget();
    if (holder)
        holder->setVisible(!FtpWarningConnectionValid());
}

void TfrmFtpWarningMsg::bFTPSettingsClick()
{
    try {
        if (const auto services = CommonUtilsMethods())
            services->ShowFtpSettingsTab();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfrmFtpWarningMsg.bFTPSettingsClick"));
    }
}

void RegisterFtpWarningFrame()
{
    // No layout item is passed, so the panel given here is itself shown or hidden. A failed
    // creation hands null to the factory's caller.
    SetFtpWarningFrameFactory(
        [](QWidget* APanel) -> QWidget* { return TfrmFtpWarningMsg::CreateFrame(APanel); });
}

}  // namespace tb
