// "Autodetect" of the HTTP proxy frame, clicked as a user would: server and
// port from the environment's proxy variables (any user name and password in
// them left out), else from GNOME's proxy settings when their mode is
// manual (a private settings file through the real gsettings), else the
// hint that there is none; a variable that names no host gives the error
// hint.

#include "ConnSetupFrameTestSupport.h"

#include "app/BalloonHint.h"
#include "connsetup/ui/HTTPProxySettingsFrame.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tb::connsetuptest {

namespace {

class HTTPProxyAutodetectTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        Frame = THTTPProxySettingsFrame::CreateFrame(Panel());
        ASSERT_NE(Frame, nullptr);
        Show();
        ClickBox(Frame->UseProxyCB());
        ASSERT_TRUE(Frame->AutoProxyConfigBtn()->isEnabled());
    }
    // The environment of a session without proxy variables, whose GNOME
    // settings (if any) are those of the private home.
    QProcessEnvironment Session(const QString& ABackend = QStringLiteral("memory")) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), ABackend);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home.path() + QStringLiteral("/config"));
        return env;
    }
    // Clicks Autodetect; the texts of the hints it shows.
    QStringList Click()
    {
        THintController::Instance().CloseAll();
        QTest::mouseClick(Frame->AutoProxyConfigBtn(), Qt::LeftButton);
        QStringList hints;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            hints << hint->Text();
        return hints;
    }
    QString Server() const { return Frame->ProxyServerEdt()->currentText(); }
    QString Port() const { return Frame->ProxyPortEdt()->currentText(); }

    THTTPProxySettingsFrame* Frame = nullptr;
};

TEST_F(HTTPProxyAutodetectTest, TheEnvironmentsProxyVariablesGiveServerAndPort)
{
    struct TCase {
        const char* variables;  // name=value pairs, ";" between them
        const char* server;  // after the click
        const char* port;
    };
    const TCase cases[] = {
        {"https_proxy=http://proxy.example:3128/", "proxy.example", "3128"},
        {"http_proxy=http://shop:Pr0xy-Secret@auth.example:8118", "auth.example", "8118"},
        {"http_proxy=http://plain.example:8000;https_proxy=https://tls.example:3129", "tls.example",
            "3129"},
        {"HTTPS_PROXY=caps.example:3130", "caps.example", "3130"},
        {"https_proxy=  http://[::1]:3131  ", "::1", "3131"},
        // No port in the variable: the port field keeps what it had.
        {"http_proxy=http://noport.example/", "noport.example", "3131"},
    };
    for (const TCase& c : cases) {
        QProcessEnvironment env = Session();
        for (const QString& pair : QString::fromLatin1(c.variables).split(u';')) {
            const qsizetype at = pair.indexOf(u'=');
            env.insert(pair.left(at), pair.mid(at + 1));
        }
        Frame->Environment = env;
        const QStringList hints = Click();
        EXPECT_TRUE(hints.isEmpty()) << c.variables << ": " << hints.join(u'|').toStdString();
        EXPECT_EQ(Server(), QLatin1String(c.server)) << c.variables;
        EXPECT_EQ(Port(), QLatin1String(c.port)) << c.variables;
    }
    EXPECT_TRUE(Frame->ProxyUserEdt()->currentText().isEmpty()) << "the variable's user stays out";
    EXPECT_TRUE(Frame->ProxyPasswordEdt()->text().isEmpty());
    EXPECT_FALSE(Logged().contains(QStringLiteral("Pr0xy-Secret")));

    // A variable that names no host: the error hint, the fields untouched.
    QProcessEnvironment broken = Session();
    broken.insert(QStringLiteral("https_proxy"), QStringLiteral("http://:3128"));
    Frame->Environment = broken;
    EXPECT_EQ(Click(),
        QStringList{QStringLiteral("Cannot retrieve proxy settings from local Internet Options")});
    EXPECT_EQ(Server(), QStringLiteral("noport.example"));
}

TEST_F(HTTPProxyAutodetectTest, NoProxyAnywhereGivesTheHint)
{
    Frame->Environment = Session();
    ASSERT_EQ(Click(),
        QStringList{QStringLiteral("No proxy server is specified in local Internet Options")});
    EXPECT_TRUE(Server().isEmpty());
    EXPECT_EQ(Port(), QStringLiteral("8080"));
    // Without gsettings on the system the same.
    const QString saved = qEnvironmentVariable("PATH");
    qputenv("PATH", Home.path().toLocal8Bit());
    const QStringList hints = Click();
    qputenv("PATH", saved.toLocal8Bit());
    EXPECT_EQ(hints,
        QStringList{QStringLiteral("No proxy server is specified in local Internet Options")});
}

TEST_F(HTTPProxyAutodetectTest, GNOMEsManualProxySettingsAreReadThroughGSettings)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        GTEST_SKIP() << "gsettings is not installed here";
    const QProcessEnvironment env = Session(QStringLiteral("keyfile"));
    auto set = [&](const QString& ASchema, const QString& AKey, const QString& AValue) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(gsettings, {QStringLiteral("set"), ASchema, AKey, AValue});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    };
    const QString proxy = QStringLiteral("org.gnome.system.proxy");
    if (!set(proxy + QStringLiteral(".http"), QStringLiteral("host"),
            QStringLiteral("gnome.example")))
        GTEST_SKIP() << "GNOME's proxy settings are not installed here";
    ASSERT_TRUE(
        set(proxy + QStringLiteral(".http"), QStringLiteral("port"), QStringLiteral("8118")));
    Frame->Environment = env;
    // Not in force while the mode is not manual.
    EXPECT_EQ(Click(),
        QStringList{QStringLiteral("No proxy server is specified in local Internet Options")});
    ASSERT_TRUE(set(proxy, QStringLiteral("mode"), QStringLiteral("manual")));
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_EQ(Server(), QStringLiteral("gnome.example"));
    EXPECT_EQ(Port(), QStringLiteral("8118"));
    // The HTTPS proxy comes first; the environment before GNOME.
    ASSERT_TRUE(set(proxy + QStringLiteral(".https"), QStringLiteral("host"),
        QStringLiteral("secure.example")));
    ASSERT_TRUE(
        set(proxy + QStringLiteral(".https"), QStringLiteral("port"), QStringLiteral("3129")));
    EXPECT_TRUE(Click().isEmpty());
    EXPECT_EQ(Server(), QStringLiteral("secure.example"));
    EXPECT_EQ(Port(), QStringLiteral("3129"));
    QProcessEnvironment both = env;
    both.insert(QStringLiteral("http_proxy"), QStringLiteral("http://env.example:3000"));
    Frame->Environment = both;
    Click();
    EXPECT_EQ(Server(), QStringLiteral("env.example"));
}

}  // namespace

}  // namespace tb::connsetuptest
