/*
 * Runs a web sign-in in a browser window and ends it when a handler recognises an address.
 * Main-frame navigations reach AfterNavigation twice over: from the page before loading, and from
 * the view's urlChanged afterwards. The first address the handler takes sets FHandled, which
 * blocks further main-frame navigation and starts the timer that closes the dialog. FHandled is
 * never reset, so one window serves one sign-in.
 */
#include "sources/ui/weblogin/OAuthLogin.h"

#include "foundation/LogFacade.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QTimer>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Sees every navigation, redirects included, before it is made: an address
// the handler takes is never loaded.
class TOAuthLoginPage : public QWebEnginePage {
public:
    TOAuthLoginPage(
        QWebEngineProfile* AProfile, std::function<bool(const QUrl&)> AOnNavigate, QObject* AParent)
        : QWebEnginePage(AProfile, AParent), FOnNavigate(std::move(AOnNavigate))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& AUrl, NavigationType, bool AIsMainFrame) override
    {
        // Frames inside the page load freely and are not shown to the handler; only the window's
        // own address counts.
        if (!AIsMainFrame)
            return true;
        // The meaning is turned round: the callback says "taken", while Qt wants to know whether
        // to load.
        return !FOnNavigate(AUrl);
    }

private:
    std::function<bool(const QUrl&)> FOnNavigate;
};

}  // namespace

TfmOAuthLogin::TfmOAuthLogin(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("fmOAuthLogin"));
    setWindowTitle(QStringLiteral("OAuth Web-Login"));
    resize(784, 711);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FAddress = new QLineEdit(this);
    FAddress->setObjectName(QStringLiteral("edAddress"));
    FAddress->setReadOnly(true);
    layout->addWidget(FAddress);
    // No storage name: off the record, in memory only, gone with the window.
    FProfile = new QWebEngineProfile(this);
    FProfile->setHttpUserAgent(TKqHTTP::DefaultUserAgent().isEmpty() ? FProfile->httpUserAgent()
                                                                     : TKqHTTP::DefaultUserAgent());
    FProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    FProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    FView = new QWebEngineView(this);
    auto* page = new TOAuthLoginPage(
        FProfile,
        [this](const QUrl& AUrl) {
            // The answer is FHandled itself rather than this call's outcome, so once an address
            // was taken, later navigations are refused too. If the handler throws, AfterNavigation
            // logs it, FHandled stays false and the page loads.
            AfterNavigation(AUrl);
            return FHandled;
        },
        FView);
    page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    FView->setPage(page);
    layout->addWidget(FView, 1);
    // Catches address changes that pass no navigation request, such as a script's
    // history.pushState. The handler can therefore see one address twice and must bear that.
    connect(FView, &QWebEngineView::urlChanged, this, [this](const QUrl& AUrl) {
        if (!FHandled)
            AfterNavigation(AUrl);
    });
    FCloseTimer = new QTimer(this);
    FCloseTimer->setSingleShot(true);
    FCloseTimer->setInterval(1500);
    connect(FCloseTimer, &QTimer::timeout, this, [this] {
        FView->setPage(nullptr);
        done(FHandled ? QDialog::Accepted : QDialog::Rejected);
    });
}

// Qt deletes children in the order they were added, which would take the profile before the view
// that owns the page.
TfmOAuthLogin::~TfmOAuthLogin()
{
    // The page goes before its profile.
    delete FView;
}

void TfmOAuthLogin::SetLastURL(const QString& AUrl)
{
    // Equal addresses only spare the address box an update; AfterNavigation still calls the
    // handler.
    if (AUrl == FLastURL)
        return;
    FLastURL = AUrl;
    FAddress->setText(AUrl);
}

void TfmOAuthLogin::AfterNavigation(const QUrl& AUrl)
{
    try {
        if (FHandled)
            return;
        SetLastURL(AUrl.toString());
        bool handled = false;
        if (FOnAfterRedirect)
            FOnAfterRedirect(FLastURL, handled);
        if (handled) {
            FHandled = true;
            // Hiding a window in exec() ends its loop at once: the modal one
            // shows no page meanwhile and is hidden when the timer ends it.
            if (FModal)
                FView->hide();
            else
                hide();
            FCloseTimer->start();
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmOAuthLogin.AfterNavigation"));
    }
}

void TfmOAuthLogin::OpenWithURL(const QString& AUrl)
{
    SetLastURL(AUrl);
    FView->load(QUrl(AUrl, QUrl::StrictMode));
    show();
}

bool TfmOAuthLogin::ShowModalWithURL(const QString& AUrl)
{
    SetLastURL(AUrl);
    FView->load(QUrl(AUrl, QUrl::StrictMode));
    FModal = true;
    exec();
    FModal = false;
    return FHandled;
}

bool ShowOAuthLogin(
    const QString& ACaption, const QString& AUrl, const TfmOAuthLogin::TAfterRedirect& AHandler)
{
    TfmOAuthLogin form;
    if (!ACaption.isEmpty())
        form.setWindowTitle(ACaption);
    // The handler must be in place before loading starts, or the first address would pass unseen.
    form.SetOnAfterRedirect(AHandler);
    return form.ShowModalWithURL(AUrl);
}

}  // namespace tb
