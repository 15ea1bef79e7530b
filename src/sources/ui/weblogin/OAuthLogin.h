#pragma once
// The embedded sign-in window on Qt WebEngine, for add-ons whose service
// accepts a sign-in inside a program (Google does not: its sign-in always
// goes through the user's browser). Each window browses with an
// off-the-record profile of its own, so no session, cookie or cache outlives
// it. After each navigation the redirect handler sees the address; when it
// takes it, the window hides at once and closes 1500 ms later. Main thread.

#include <QtWidgets/QDialog>

#include <functional>

class QLineEdit;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;

namespace tb {

class TfmOAuthLogin : public QDialog {
    Q_OBJECT
public:
    // AHandled comes back true when the address carried what was waited for.
    using TAfterRedirect = std::function<void(const QString& AUrl, bool& AHandled)>;

    explicit TfmOAuthLogin(QWidget* AParent = nullptr);
    ~TfmOAuthLogin() override;

    void SetOnAfterRedirect(TAfterRedirect AHandler) { FOnAfterRedirect = std::move(AHandler); }
    // Navigates to the address and shows the window modally; true when the
    // handler took an address before the window closed.
    bool ShowModalWithURL(const QString& AUrl);
    // The same without waiting (the window stays open after the call).
    void OpenWithURL(const QString& AUrl);

    QString LastURL() const { return FLastURL; }
    bool CodeRetrieved() const { return FHandled; }
    QLineEdit* AddressBox() const { return FAddress; }
    QWebEngineProfile* Profile() const { return FProfile; }
    QTimer* CloseTimer() const { return FCloseTimer; }

private:
    void AfterNavigation(const QUrl& AUrl);
    void SetLastURL(const QString& AUrl);

    QLineEdit* FAddress;
    QWebEngineProfile* FProfile;
    QWebEngineView* FView;
    QTimer* FCloseTimer;
    QString FLastURL;
    bool FHandled = false;
    bool FModal = false;  // in ShowModalWithURL's exec()
    TAfterRedirect FOnAfterRedirect;
};

// Shows the window for an add-on's sign-in: AHandler decides, for every
// address the window reaches, whether the sign-in is done. True when it was.
bool ShowOAuthLogin(
    const QString& ACaption, const QString& AUrl, const TfmOAuthLogin::TAfterRedirect& AHandler);

}  // namespace tb
