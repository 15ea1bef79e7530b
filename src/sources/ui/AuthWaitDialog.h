#pragma once
// The modal busy dialog of a Google sign-in: it says that the browser has
// been opened, runs a marquee bar and closes by itself once the loopback
// receiver took the code; "Open browser window" opens the sign-in address
// again (no program can bring another's window forward under Wayland) and
// Cancel ends the sign-in. Main thread.

#include "sources/cloud/OAuth2.h"

#include <QtWidgets/QDialog>

class QPushButton;

namespace tb {

class TAuthWaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAuthWaitDialog(QWidget* AParent = nullptr);

    QPushButton* OpenBrowserButton() const { return FOpenBrowser; }
    QPushButton* CancelButton() const { return FCancel; }

    static QString CaptionText() { return QStringLiteral("Authenticate via browser"); }
    static QString MessageText();

private:
    QPushButton* FOpenBrowser;
    QPushButton* FCancel;
};

// What the sign-in waits in: the dialog above over the active window.
class TAuthWaitDialogRunner : public IAuthWaitDialog {
public:
    bool Execute(const std::function<void()>& AOpenBrowser) override;
    void Close() override;

private:
    TAuthWaitDialog* dialog_ = nullptr;
    bool closed_ = false;
};

// Registers the waiting dialog and the desktop's browser with the sign-in.
void RegisterAuthWaitDialog();

}  // namespace tb
