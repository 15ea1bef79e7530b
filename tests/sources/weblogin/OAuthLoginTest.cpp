// The embedded sign-in window on the real browser, offscreen: a page of the
// Google stand-in sets a session cookie and redirects to the loopback
// address with a code; the window hides, closes 1500 ms later with the code
// taken, and leaves no cookie behind in any profile. Shown modally it
// waits for the same timer.
#include "sources/ui/weblogin/OAuthLogin.h"
#include "app/AppTestSupport.h"
#include "support/SecretScan.h"
#include "support/WaitUntil.h"
#include "ui/html/TbCefApplication.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Before the test program's QApplication, as the program's main does it.
const bool kBrowserAppForOAuthLogin = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

class OAuthLoginTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(kBrowserAppForOAuthLogin);
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
    }
};

}  // namespace

TEST_F(OAuthLoginTest, HidesAndClosesAfterTheRedirectWithTheCodeAndKeepsNoCookie)
{
    const QString base = qEnvironmentVariable("TB_TEST_GOOGLE_HTTP_URL");
    ASSERT_FALSE(base.isEmpty()) << "run the tests through scripts/test";
    int defaultCookies = 0;
    QObject::connect(QWebEngineProfile::defaultProfile()->cookieStore(),
        &QWebEngineCookieStore::cookieAdded, [&defaultCookies] { ++defaultCookies; });
    QWebEngineProfile::defaultProfile()->cookieStore()->loadAllCookies();

    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString code;
    QPointer<QWebEngineProfile> profile;
    int ownCookies = 0;
    qint64 hiddenForMs = -1;
    QElapsedTimer hidden;  // started where the window takes the code, before it hides
    {
        TfmOAuthLogin form;
        EXPECT_EQ(form.windowTitle(), u"OAuth Web-Login");
        EXPECT_EQ(form.size(), QSize(784, 711));
        profile = form.Profile();
        EXPECT_TRUE(profile->isOffTheRecord());
        QObject::connect(profile->cookieStore(), &QWebEngineCookieStore::cookieAdded,
            [&ownCookies] { ++ownCookies; });
        form.SetOnAfterRedirect([&code, &state, &hidden](const QString& AUrl, bool& AHandled) {
            const QUrl url(AUrl);
            const QUrlQuery query(url);
            if (url.host() != u"localhost"
                || query.queryItemValue(QStringLiteral("state")) != state)
                return;
            code = query.queryItemValue(QStringLiteral("code"));
            AHandled = !code.isEmpty();
            if (AHandled)
                hidden.start();
        });
        bool finished = false;
        QObject::connect(&form, &QDialog::finished, [&finished] { finished = true; });
        form.OpenWithURL(base + QStringLiteral("/login-redirect?state=") + state);
        ASSERT_TRUE(test::SpinUntil([&form] { return form.CodeRetrieved(); }, 60000));
        ASSERT_TRUE(hidden.isValid());
        EXPECT_TRUE(form.isHidden());
        EXPECT_TRUE(form.CloseTimer()->isActive());
        EXPECT_TRUE(form.AddressBox()->text().startsWith(u"http://localhost/?code=abc"));
        ASSERT_TRUE(test::SpinUntil([&finished] { return finished; }));
        hiddenForMs = hidden.elapsed();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_EQ(code, u"abc");
    // The window's own profile took the session cookie and went with it.
    EXPECT_GE(ownCookies, 1);
    EXPECT_TRUE(profile.isNull());
    test::SpinFor(200);  // a cookie written to the default profile would be reported by now
    EXPECT_EQ(defaultCookies, 0);
    EXPECT_EQ(test::FilesHoldingSecrets(Home(), {QStringLiteral("test-session")}), QStringList());
    // The close timer's 1500 ms; a coarse timer may end up to 5 % early.
    EXPECT_GE(hiddenForMs, 1425);
}

// Shown modally the window stays until its close timer ends the wait.
TEST_F(OAuthLoginTest, TheModalWindowWaitsForItsCloseTimer)
{
    const QString base = qEnvironmentVariable("TB_TEST_GOOGLE_HTTP_URL");
    ASSERT_FALSE(base.isEmpty()) << "run the tests through scripts/test";
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QElapsedTimer taken;
    TfmOAuthLogin form;
    form.SetOnAfterRedirect([&state, &taken](const QString& AUrl, bool& AHandled) {
        const QUrl url(AUrl);
        AHandled = url.host() == u"localhost"
            && QUrlQuery(url).queryItemValue(QStringLiteral("state")) == state;
        if (AHandled)
            taken.start();
    });
    QTimer::singleShot(60000, &form, &QDialog::reject);  // a page that never comes
    EXPECT_TRUE(form.ShowModalWithURL(base + QStringLiteral("/login-redirect?state=") + state));
    ASSERT_TRUE(taken.isValid());
    EXPECT_GE(taken.elapsed(), 1425);  // the close timer's 1500 ms, a coarse timer's 5 % early
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.isHidden());
}

}  // namespace tb
