// The update check: the service's reply read item by item (malformed ones
// among them), the request against the HTTPS sink, the download button and
// balloon each reply leads to, the release-notes window and the download link.
#include "AppTestSupport.h"
#include "SinkPeer.h"

#include "app/AppSettings.h"
#include "app/BalloonHint.h"
#include "app/CheckForNewVersion.h"
#include "app/Constants.h"
#include "app/ReleaseNotes.h"
#include "foundation/TbEnvironment.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolButton>

namespace tb {

using namespace Qt::StringLiterals;

namespace {

using test::TSinkPeer;

const QString kNotes = QStringLiteral("<h2>What's new</h2><p>Faster product list</p>");

// Base64 text contains no bar, blank or quote, so the notes travel through the reply as a single
// item even though their HTML has blanks in it.
QString Base64(const QString& AText)
{
    return QString::fromLatin1(AText.toUtf8().toBase64());
}

class UpdateCheckTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        RegisterAppManagerSettings();
        // Timings() hands out a shared object by reference. The old values are kept so that
        // TearDown can put them back and later tests do not run with these short ones.
        Saved = TCheckForNewVersion::Timings();
        TCheckForNewVersion::Timings() = {0, 0, 50, 50, 8000, 3000};
        Window.resize(400, 60);
        auto* row = new QHBoxLayout(&Window);
        Container = new QWidget(&Window);
        Container->hide();
        row->addWidget(Container);
        // A child counts as visible only when its parents are shown too. Without this the
        // hidden-container checks would pass whatever the update check did.
        Window.show();
    }
    void TearDown() override
    {
        // The check is ended first, while the window and container it was given still exist; they
        // are fixture members and go only after TearDown.
        TCheckForNewVersion::Finallize();
        THintController::Instance().CloseAll();
        TCheckForNewVersion::Timings() = Saved;
        AppTest::TearDown();
        SetManagerSettingsClass({});
    }

    // Runs one check against the sink and waits for its end.
    void Check(const TSinkPeer& ASink, TGetCartVersion ACartVersion = {})
    {
        // Host and certificate file are stored before the check starts, since it has to reach the
        // sink over HTTPS from its first request.
        ManagerSettings().SetSettings(ServiceKeys::ServiceHost, ASink.HttpsHost());
        ManagerSettings().SetSettings(ServiceKeys::CaFile, qEnvironmentVariable("TB_TEST_CA_FILE"));
        TCheckForNewVersion::CheckNewVersion(Container, std::move(ACartVersion));
        // Links are recorded in Opened instead of being handed to a browser. The handler refers to
        // the fixture, so the check must not outlive it.
        TCheckForNewVersion::Instance()->OnOpenUrl = [this](const QString& AUrl) {
            Opened << AUrl;
            return true;
        };
        // A failed assertion here leaves only this helper; the calling test carries on with its
        // own expectations.
        ASSERT_TRUE(test::SpinUntil([] { return TCheckForNewVersion::Thread()->isFinished(); }));
        test::SpinFor(20);  // the end handler runs from the event loop
    }
    // Null until a button exists, which is how the tests tell that none was offered.
    QToolButton* Button() const { return Container->findChild<QToolButton*>(); }
    bool WaitForButton() const
    {
        return test::SpinUntil([this] { return Button() != nullptr; }, 5000);
    }

    TCheckForNewVersion::TTimings Saved;
    QWidget Window;
    QWidget* Container = nullptr;
    QStringList Opened;
};

}  // namespace

TEST(UpdateReply, ItemsAreReadByPositionAfterEmptyOnesAreDropped)
{
    // A null notes column means that the notes are not compared. Only a first item of 1 counts as
    // new, blanks around it allowed: "1.0", "-1" and "yes" do not. Quotes keep a blank inside an
    // item and a doubled quote stands for one, so the label 2.0 "rc" stays whole.
    const struct {
        QString reply;
        bool isNew;
        QString label;
        QString notes;
    } cases[] = {
        {u"1|a|b|2.0.1|x|"_s + Base64(kNotes), true, u"2.0.1"_s, kNotes},
        // The empty item goes: the label moves to item 3, item 4 is missing.
        {u"1||b|2.0.1"_s, true, {}, {}},
        // A label with a blank is two items; every later one moves back.
        {u"1|a|b|2.0 beta|x|"_s + Base64(kNotes), true, u"2.0"_s, {}},
        {u"1|a|b|\"2.0 \"\"rc\"\"\"|x"_s, true, u"2.0 \"rc\""_s, {}},
        {u"  1 | a |b\r\n|3.1|"_s, true, u"3.1"_s, {}},
        {u"1"_s, true, {}, {}},
        {u"0|a|b|2.0.1"_s, false, u"2.0.1"_s, {}},
        {u"-1|a|b|2.0.1"_s, false, u"2.0.1"_s, {}},
        {u"yes|a|b|2.0.1"_s, false, u"2.0.1"_s, {}},
        {u"1.0|a|b|2"_s, false, u"2"_s, {}},
        {u""_s, false, {}, {}},
        {u"|||||"_s, false, {}, {}},
        {u"<html><body>Not Found</body></html>"_s, false, {}, {}},
    };
    for (const auto& c : cases) {
        const TUpdateReply reply = ParseUpdateReply(c.reply);
        EXPECT_EQ(reply.IsNewVersion, c.isNew) << c.reply.toStdString();
        EXPECT_EQ(reply.NewVersionString, c.label) << c.reply.toStdString();
        if (!c.notes.isNull()) {
            EXPECT_EQ(reply.ReleaseNote, c.notes) << c.reply.toStdString();
        }
    }
    // Checks the splitting alone: the unquoted blank separates just as a bar does, which gives
    // five items from four.
    EXPECT_EQ(SplitUpdateReply(u"1|a|b|2.0 beta"_s),
        (QStringList{u"1"_s, u"a"_s, u"b"_s, u"2.0"_s, u"beta"_s}));
}

TEST(UpdateReply, FormUrlEncodingAndTheRequestAddress)
{
    // Form encoding, not plain percent encoding: a blank becomes a plus, so a real plus has to
    // become %2B. Other characters are encoded by their UTF-8 bytes, which is why one umlaut gives
    // two escapes.
    const struct {
        QString text;
        QString encoded;
    } cases[] = {{u"1.2.3.4"_s, u"1.2.3.4"_s}, {u"a b"_s, u"a+b"_s},
        {u"*@._-$!'()"_s, u"*@._-$!'()"_s}, {u"&=/?+%"_s, u"%26%3D%2F%3F%2B%25"_s},
        {QString::fromUtf8("ä"), u"%C3%A4"_s}};
    for (const auto& c : cases)
        EXPECT_EQ(FormUrlEncode(c.text), c.encoded) << c.text.toStdString();

    const QString url = UpdateCheckUrl(u"1.2.3.4"_s, u"3.0.3.8 rc"_s, u"en-us"_s);
    // The version appears twice: in place of the %s of the address template, and again as a
    // parameter in the tail that is appended.
    EXPECT_TRUE(url.startsWith(Constants().GetCheckForUpdate().replace(u"%s"_s, u"1.2.3.4"_s)));
    EXPECT_TRUE(url.endsWith(u"&version=1.2.3.4&cart_version=3.0.3.8+rc&locale=en-us"_s))
        << url.toStdString();
    // Without a shop version the parameter is left out entirely, not sent empty.
    EXPECT_FALSE(UpdateCheckUrl(u"1.2.3.4"_s, {}, u"en-us"_s).contains(u"cart_version"_s));
}

TEST_F(UpdateCheckTest, ANewVersionWithNotesShowsTheButtonTheBalloonAndTheNotes)
{
    TSinkPeer sink(u"update"_s);
    // The label is the fourth item and the notes are the sixth; x, y and z only hold the places
    // between.
    sink.SetReply((u"1|x|y|2.5.0.1|z|"_s + Base64(kNotes)).toUtf8());
    Check(sink, [] { return u"3.0.3.8"_s; });
    // Exactly one request, and a stop here if there is none, because the next line takes the
    // first.
    ASSERT_EQ(sink.Requests().size(), 1);
    const QJsonObject request = sink.Requests().first();
    EXPECT_EQ(request.value(u"method"_s).toString(), u"GET"_s);
    EXPECT_EQ(TSinkPeer::Get(request, u"action"_s), u"check_new_version"_s);
    EXPECT_EQ(TSinkPeer::Get(request, u"version"_s), GetModuleVersionStr({}, false));
    EXPECT_EQ(TSinkPeer::Get(request, u"cart_version"_s), u"3.0.3.8"_s);
    EXPECT_EQ(TSinkPeer::Get(request, u"locale"_s), GetUserLocaleName());

    ASSERT_TRUE(WaitForButton());
    EXPECT_TRUE(Container->isVisible());
    EXPECT_EQ(Button()->size(), QSize(93, 24));
    EXPECT_EQ(TCheckForNewVersion::NewVersionLabel(), u"2.5.0.1"_s);
    // The balloon is waited for separately, as it need not be there yet when the button is.
    ASSERT_TRUE(test::SpinUntil(
        [] { return TCheckForNewVersion::Instance()->Balloon() != nullptr; }, 5000));
    TBalloonHint* balloon = TCheckForNewVersion::Instance()->Balloon();
    EXPECT_EQ(balloon->Header(), u"Your software version is outdated!"_s);
    SaveScreenshot(&Window, u"update-button"_s);

    // The button shows the notes first; their download button downloads.
    bool shown = false;
    // Installed before the click, because the click does not return until the modal notes window
    // is closed. A failed assertion inside leaves only this handler, so the shown flag tells the
    // test whether the right window came.
    WhenModal([&](QWidget* AModal) {
        auto* notes = qobject_cast<TfmReleaseNotes*>(AModal);
        ASSERT_NE(notes, nullptr);
        shown = true;
        EXPECT_TRUE(notes->WebBrowser()->toPlainText().contains(u"Faster product list"_s));
        SaveScreenshot(notes, u"release-notes"_s);
        notes->sbDownload()->click();
    });
    Button()->click();
    EXPECT_TRUE(shown);
    // One link in total: the notes window's download button opens it and the update button adds no
    // second one.
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0], NewVersionDownloadUrl(GetModuleVersionStr({}, false)));
    EXPECT_TRUE(Opened[0].contains(u"action=get_update&version="_s));
}

TEST_F(UpdateCheckTest, RepliesWithoutANewVersionShowNothing)
{
    for (const char* reply : {"0|a|b|2.0.1", "-1", "text|a|b|2.0", "", "<html>error</html>"}) {
        TSinkPeer sink(u"update"_s);
        sink.SetReply(QByteArray(reply));
        Check(sink);
        EXPECT_EQ(sink.Requests().size(), 1);
        // Absence cannot be waited for, so the event loop runs on for a while to give a wrongly
        // made button the time to appear.
        test::SpinFor(300);
        EXPECT_EQ(Button(), nullptr) << reply;
        EXPECT_FALSE(Container->isVisible()) << reply;
        EXPECT_TRUE(TCheckForNewVersion::NewVersionLabel().isEmpty()) << reply;
    }
}

// One line per check: the address asked and what came of it; a host out of
// reach (no network) is a quiet line in words, without socket error numbers.
TEST_F(UpdateCheckTest, EachCheckLogsTheAddressItAskedAndNoNetworkIsOneQuietLine)
{
    // A status of 0 leaves the sink's normal answer in place; only the last case sets an error.
    struct TCase {
        const char* reply;
        int status;
        const char* outcome;
    } cases[] = {{"0|a|b|2.0.1", 0, "no newer version"},
        {"1|a|b|3.4.1", 0, "version 3.4.1 is available"}, {"", 500, "HTTP/1.1 500"}};
    for (const TCase& c : cases) {
        TSinkPeer sink(u"update"_s);
        sink.SetReply(QByteArray(c.reply));
        if (c.status)
            sink.SetStatus(c.status);
        // Cleared for each case, so that the count of one below covers this check alone.
        Services->Lines.clear();
        Check(sink);
        const QStringList lines = Services->TextsOf(u"Update check"_s);
        ASSERT_EQ(lines.size(), 1) << c.outcome;
        EXPECT_TRUE(lines[0].startsWith(
            u"Asked https://"_s + sink.HttpsHost() + u"/tillbay/action_processor.php?"_s))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].contains(u": "_s + QString::fromLatin1(c.outcome)))
            << lines[0].toStdString();
        // Even the 500 is reported only as the outcome of the one line, with nothing logged under
        // the thread's own name.
        EXPECT_TRUE(Services->TextsOf(u"TCheckVersionThread.Execute"_s).isEmpty());
        // Ends this check before the next begins. The second case announces 3.4.1, and what it
        // leads to must not reach the later expectation that there is no button.
        TCheckForNewVersion::Finallize();
    }
    test::SpinFor(300);
    EXPECT_EQ(Button(), nullptr) << "the 500 shows nothing";

    // A host that cannot be resolved, as without any network.
    Services->Lines.clear();
    // The top-level domain "invalid" is reserved and never resolves, so the failure is the same
    // with or without a network. Check() is not used here because it would put the sink's host
    // back.
    ManagerSettings().SetSettings(ServiceKeys::ServiceHost, u"updates.tillbay.invalid"_s);
    TCheckForNewVersion::CheckNewVersion(Container, {});
    ASSERT_TRUE(test::SpinUntil([] { return TCheckForNewVersion::Thread()->isFinished(); }));
    // The whole list is compared, so a second line from the same source would fail as well.
    EXPECT_EQ(Services->TextsOf(u"Update check"_s),
        QStringList{u"Skipped: no connection to updates.tillbay.invalid (Could not resolve host: "
                    u"updates.tillbay.invalid)"_s});
    // Looks through the lines of every source, not only those of the update check.
    for (const TLoggedLine& line : Services->Lines) {
        EXPECT_FALSE(line.Text.contains(u"Socket Error"_s)) << line.Text.toStdString();
        EXPECT_FALSE(line.Text.contains(u"11004"_s)) << line.Text.toStdString();
    }
}

TEST_F(UpdateCheckTest, AReplyOfOnlyOneDownloadsAtOnceAndAFailingShopVersionIsLeftOut)
{
    TSinkPeer sink(u"update"_s);
    sink.SetReply("1");
    // Asking for the shop version throws, as it may when the shop cannot be reached. The request
    // must still go out, merely without cart_version.
    Check(sink, []() -> QString { throw Exception(u"no connection"_s); });
    EXPECT_FALSE(TSinkPeer::QueryNames(sink.Requests().first()).contains(u"cart_version"_s));
    ASSERT_TRUE(WaitForButton());
    Button()->click();  // no notes: no window, the download link at once
    EXPECT_EQ(Opened.size(), 1);
}

TEST_F(UpdateCheckTest, TheSettingsSwitchTheButtonAndTheBalloon)
{
    {
        TSinkPeer sink(u"update"_s);
        sink.SetReply("1|a|b|2.0");
        // The reply does announce a version, so only this switch can account for the missing
        // button.
        ManagerSettings().SetBooleanSettings(u"CheckForUpdates"_s, false);
        Check(sink);
        test::SpinFor(300);
        EXPECT_EQ(Button(), nullptr);
        // Ends the first check, so the second starts anew with the changed settings.
        TCheckForNewVersion::Finallize();
    }
    TSinkPeer sink(u"update"_s);
    sink.SetReply("1|a|b|2.0");
    ManagerSettings().SetBooleanSettings(u"CheckForUpdates"_s, true);
    ManagerSettings().SetBooleanSettings(u"NeedCheckNewVersion"_s, false);
    Check(sink);
    ASSERT_TRUE(WaitForButton());
    // The button is already there; the extra time is for a balloon that would follow it.
    test::SpinFor(300);
    EXPECT_EQ(TCheckForNewVersion::Instance()->Balloon(), nullptr);
}

TEST_F(UpdateCheckTest, TheReleaseNotesWindowOpensOnlyWebLinksAndEscapeClosesIt)
{
    TfmReleaseNotes notes;
    QStringList opened;
    notes.OnOpenUrl = [&](const QString& AUrl) {
        opened << AUrl;
        return true;
    };
    bool downloaded = false;
    notes.SetDownloadEvent([&] { downloaded = true; });
    notes.SetReleaseNotes(
        u"<p><a href=\"https://shop.example/news\">news</a> <img src=\"file:///etc/hostname\"></p>"_s);
    notes.SiteUrlClick(u"  "_s);
    notes.SiteUrlClick(u"www.shop.example\\news//today"_s);
    emit notes.WebBrowser()->anchorClicked(QUrl(u"https://shop.example/news"_s));
    // A file link is dropped, so two of the four clicks reach the handler.
    emit notes.WebBrowser()->anchorClicked(QUrl(u"file:///etc/passwd"_s));
    EXPECT_EQ(opened,
        (QStringList{u"http://www.shop.example/news/today"_s, u"https://shop.example/news"_s}));
    // Asks for the picture the way the text browser does while laying out the page. An invalid
    // result means that the notes cannot pull in a local file.
    EXPECT_FALSE(notes.WebBrowser()
                     ->loadResource(QTextDocument::ImageResource, QUrl(u"file:///etc/hostname"_s))
                     .isValid());
    // The label holds rich text, so the address is looked for in its escaped form, where an
    // ampersand reads &amp;.
    EXPECT_TRUE(
        notes.lblSiteUrl()->text().contains(Constants().GetUrlGetLastNews().toHtmlEscaped()));

    // Set up before exec(), which blocks until the window closes. sendEvent delivers at once and
    // does not take ownership, so the key event may live on the stack.
    WhenModal([](QWidget* AModal) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(AModal, &escape);
    });
    EXPECT_EQ(notes.exec(), QDialog::Rejected);
    // Closing with Escape must not count as agreeing to the download.
    EXPECT_FALSE(downloaded);
}

}  // namespace tb
