// The HTTPS options frame offscreen: bound to the real settings store of a
// private home, lined up in a host, and its TLS choice used against the TLS
// front of the test services.

#include "sources/ui/FrameHttpSslSettings.h"

#include "app/AppTestSupport.h"
#include "db/PHPBridge.h"
#include "foundation/FormatConverter.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ConfigItem.h"
#include "support/BridgeTestEnv.h"
#include "ui/SettingControlList.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

// Fixture for the tests that bind controls to the settings. The control list factory is set on the
// class and not on one object, so TearDown() empties it for later tests, after the control map is
// freed and before the base takes the application down.
class FrameHttpSslSettingsTest : public AppTest {
protected:
    void TearDown() override
    {
        ManagerSettings().ControlsMapFree();
        TCustomManagerSettings::SetControlListFactory({});
        AppTest::TearDown();
    }
};

// Turns the outcome of a call into text: the message of an EConvertError, or a fixed phrase when
// nothing is thrown. Any other exception passes through and fails the test.
QString httpsErrorOf(const std::function<void()>& ACall)
{
    try {
        ACall();
    } catch (const EConvertError& E) {
        return E.message();
    }
    return QStringLiteral("(no error)");
}

}  // namespace

TEST_F(FrameHttpSslSettingsTest, ItShowsAndStoresTheProfilesTwoKeys)
{
    // The factory has to be registered before AddControlsToConfigList() binds the frame;
    // TearDown() removes it again.
    RegisterSettingControlList();
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* shop = settings.AddConfigItem(QStringLiteral("Shop"));
    ASSERT_NE(shop, nullptr);
    QWidget host;
    TFrameHttpSslSettings* frame = TFrameHttpSslSettings::CreateFrame(&host);
    ASSERT_NE(frame, nullptr);
    // These are the frame's own defaults, read before any profile is bound or swept into it.
    EXPECT_EQ(frame->cbSSLVersion()->currentText(), QStringLiteral("Auto"));
    EXPECT_TRUE(frame->SNI());
    frame->AddControlsToConfigList(settings);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // What is stored, as the profile or the binding hands it over.
    const struct {
        const char* stored;
        const char* shown;
        const char* readBack;
    } versions[] = {{"3", "TLS 1.0", "3"}, {"9", "Auto", "0"}, {"x", "Auto", "0"},
        {" 5 ", "TLS 1.2", "5"}, {"-1", "Auto", "0"}, {"1", "SSL 2.0", "1"}};
    // The stored number is the position in the list: 3 is TLS 1.0 and 5 is TLS 1.2. Blanks around
    // it are ignored, while 9, -1 and "x" fall back to Auto and read back as "0", not as the text
    // that was set.
    for (const auto& c : versions) {
        frame->SetValueByName(QStringLiteral("HTTPSslVersion"), QString::fromLatin1(c.stored));
        EXPECT_EQ(frame->cbSSLVersion()->currentText(), QString::fromLatin1(c.shown)) << c.stored;
        // The name is given in lower case here and with blanks around it further down; the lookup
        // accepts both.
        EXPECT_EQ(frame->GetValueByName(QStringLiteral("httpsslversion")),
            QString::fromLatin1(c.readBack));
    }
    const struct {
        const char* stored;
        bool on;
        const char* readBack;
    } sni[] = {{"-1", true, "-1"}, {"0", false, "0"}, {"True", true, "-1"}, {"maybe", false, "0"}};
    // "True" turns the box on but reads back as "-1", the one form used for on; text that is no
    // Boolean turns it off.
    for (const auto& c : sni) {
        frame->SetValueByName(
            QStringLiteral("HttpServerNameIndication"), QString::fromLatin1(c.stored));
        EXPECT_EQ(frame->cbServerNameIndication()->isChecked(), c.on) << c.stored;
        EXPECT_EQ(frame->GetValueByName(QStringLiteral(" HttpServerNameIndication ")),
            QString::fromLatin1(c.readBack));
    }
    // Reading and writing an unknown name both throw, each with its own wording.
    EXPECT_EQ(httpsErrorOf([&] { frame->GetValueByName(QStringLiteral("Foo")); }),
        QStringLiteral("not found item Foo"));
    EXPECT_EQ(
        httpsErrorOf([&] { frame->SetValueByName(QStringLiteral("Foo"), QStringLiteral("1")); }),
        QStringLiteral("not supported item Foo"));

    // Through the settings' sweeps: a stored 9 shows Auto; what the user
    // picks by keys is stored.
    shop->SetIntegerSettings(QStringLiteral("HTTPSslVersion"), 9);
    shop->SetBooleanSettings(QStringLiteral("HttpServerNameIndication"), false);
    // The loops above left the list on SSL 2.0, so Auto can only come from this sweep turning the
    // stored 9 into the default.
    settings.FillControlsFromSettings(shop->Name());
    EXPECT_EQ(frame->cbSSLVersion()->currentText(), QStringLiteral("Auto"));
    EXPECT_FALSE(frame->SNI());
    frame->cbSSLVersion()->setFocus();
    // Four steps down from Auto, position 0, reach TLS 1.1 at position 4, which is the number
    // stored below.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(frame->cbSSLVersion(), Qt::Key_Down);
    EXPECT_EQ(frame->cbSSLVersion()->currentText(), QStringLiteral("TLS 1.1"));
    frame->cbServerNameIndication()->setFocus();
    // The sweep left the box off, so one press of Space turns it on.
    QTest::keyClick(frame->cbServerNameIndication(), Qt::Key_Space);
    settings.FillSettingsFromControls(shop->Name());
    EXPECT_EQ(shop->GetIntegerSettings(QStringLiteral("HTTPSslVersion")), 4);
    EXPECT_TRUE(shop->GetBooleanSettings(QStringLiteral("HttpServerNameIndication")));

    THTTPClientSettings client;
    // AssignTo() hands over the frame's choices as client settings: position 4 becomes TLSv1_1.
    frame->AssignTo(client);
    EXPECT_EQ(client.SSLVersion, TSSLVersion::TLSv1_1);
    EXPECT_TRUE(client.UseSNI);
}

TEST_F(FrameHttpSslSettingsTest, AnOffsetLinesTheListUpWithTheHostsCaptions)
{
    // A host with captions 150 wide, the frame in a panel below them.
    QWidget host;
    auto* grid = new QGridLayout(&host);
    // Without margins the caption starts at the host's left edge, so its right edge lies at 150
    // and the edit follows after the gap of 6.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    auto* caption = new QLabel(QStringLiteral("Store URL"), &host);
    caption->setFixedWidth(150);
    auto* edit = new QLineEdit(&host);
    auto* panel = new QWidget(&host);
    auto* plain = new QWidget(&host);
    grid->addWidget(caption, 0, 0);
    grid->addWidget(edit, 0, 1);
    // Both panels span the two columns and so start where the caption does; an offset of 150
    // inside the panel is then measured from the same edge.
    grid->addWidget(panel, 1, 0, 1, 2);
    grid->addWidget(plain, 2, 0, 1, 2);
    TFrameHttpSslSettings* lined = TFrameHttpSslSettings::CreateFrame(panel, 150);
    TFrameHttpSslSettings* designed = TFrameHttpSslSettings::CreateFrame(plain);
    ASSERT_NE(lined, nullptr);
    ASSERT_NE(designed, nullptr);
    host.resize(600, 300);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // The widgets have different parents, so their positions compare only once mapped to the host,
    // and only after the layout has run for the shown window.
    auto left = [&](QWidget* AWidget) { return AWidget->mapTo(&host, QPoint(0, 0)).x(); };
    EXPECT_EQ(left(lined->cbSSLVersion()), left(edit));
    EXPECT_EQ(left(lined->cbServerNameIndication()), left(edit));
    EXPECT_EQ(left(lined->lbSSLVersion()) + lined->lbSSLVersion()->width(),
        left(caption) + caption->width());
    // Without an offset the caption keeps its own width.
    EXPECT_EQ(designed->lbSSLVersion()->width(), designed->lbSSLVersion()->sizeHint().width());
    // The frame without an offset must stay left of the edit, which shows that the alignment above
    // comes from the offset and not from the layout.
    EXPECT_LT(left(designed->cbSSLVersion()), left(edit));
}

TEST_F(FrameHttpSslSettingsTest, AnOldTlsChoiceConnectsAsAutoAndSaysSoInTheLog)
{
    const auto env = test::bridgeEnv();
    QWidget host;
    TFrameHttpSslSettings* frame = TFrameHttpSslSettings::CreateFrame(&host);
    ASSERT_NE(frame, nullptr);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    frame->cbSSLVersion()->setFocus();
    // Three steps down from Auto select TLS 1.0.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(frame->cbSSLVersion(), Qt::Key_Down);
    ASSERT_EQ(frame->cbSSLVersion()->currentText(), QStringLiteral("TLS 1.0"));

    THTTPClientSettings client;
    frame->AssignTo(client);
    EXPECT_EQ(client.SSLVersion, TSSLVersion::TLSv1) << "the choice itself is kept";
    // The old choice is replaced only here, on the way from the client settings to the
    // connection's setup; the settings keep TLSv1, so the user's choice is not overwritten.
    const TKqHttpSetup setup = HttpSetupOf(client, env.caFile);
    EXPECT_EQ(setup.SSLVersion, TKqTlsChoice::Auto);
    TKqHTTP http;
    http.Setup(&setup);
    // A real request over HTTPS, checked against the test services' CA file, shows that the
    // replaced choice does connect.
    EXPECT_TRUE(
        http.Get(env.httpsUrl + QStringLiteral("?task=self_test")).startsWith("PHP version: "));
    const QStringList notes = Services->TextsOf(QStringLiteral("HttpSetupOf"));
    // Exactly one note is expected, and it has to name both the choice that was set aside and what
    // is used in its place.
    ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
    EXPECT_TRUE(notes.first().contains(QStringLiteral("\"TLS 1.0\"")))
        << notes.first().toStdString();
    EXPECT_TRUE(notes.first().contains(QStringLiteral("TLS 1.2 or newer")));
    // Once per run: the next connection does not repeat it.
    HttpSetupOf(client, env.caFile);
    EXPECT_EQ(Services->TextsOf(QStringLiteral("HttpSetupOf")).size(), 1);
}

}  // namespace tb
