#pragma once
// The warning a window shows where a feature needs the shop's FTP
// connection (the picture options of the product import): a red
// "Important:" line with a link and a button that both open the FTP page of
// the preferences. It hides itself, or the panel that holds it, while the
// shop's task manager considers the FTP connection valid; every live frame
// is refreshed when the manager's connection check ends. Main thread.

#include "app/CustomBaseFrame.h"

#include <QtCore/QPointer>

class QPushButton;

namespace tb {

class TKqHintPanel;

class TfrmFtpWarningMsg : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TfrmFtpWarningMsg(QWidget* AParent = nullptr);
    ~TfrmFtpWarningMsg() override;

    // Makes the frame in AParent; AParentLayoutItem (may be null) is the
    // widget that holds it and is shown or hidden in its place. Null when
    // the frame could not be made (logged).
    static TfrmFtpWarningMsg* CreateFrame(QWidget* AParent, QWidget* AParentLayoutItem = nullptr);
    // The holding widget (the frame's parent without one) is visible exactly
    // while the FTP connection is not valid.
    void UpdateVisibility();

    // Opens the preferences on the FTP page.
    void bFTPSettingsClick();
    QPushButton* bFTPSettings() const { return FSettingsButton; }
    TKqHintPanel* HintPanelWarning() const { return FHintPanel; }

private:
    QPushButton* FSettingsButton = nullptr;
    TKqHintPanel* FHintPanel = nullptr;
    QPointer<QWidget> FParentLayoutItem;
};

// The frame as the windows' warning-frame factory (ui/FtpWarningFrameFactory.h)
// and the refresh after each connection check of the shop's task manager.
void RegisterFtpWarningFrame();

}  // namespace tb
