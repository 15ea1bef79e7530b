// The visual HTML editor on the real TinyMCE page, offscreen: the packed
// files are unpacked once; text set into the page comes back byte for
// byte; every request for the text is answered, also when the page cannot
// give it; a burst of typing gives one change notice; the page reaches
// nothing outside its own files; its prompts are answered only for what
// the owner offers.
#include "ui/html/HtmlTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace tb::htmltest {
namespace {

// Before the test program's QApplication, as the program's main does it.
const bool kBrowserAppForTinyMce = [] {
    // Runs during static initialisation, before main builds the QApplication. HtmlTest::SetUp
    // asserts that the object exists and then starts its main process, so without this line each
    // test here would stop in its set-up.
    TTbCefApplication::CreateGlobalCEFApp();
    // The value says nothing about how the creation went; it gives the constant something to hold,
    // which the first test reads.
    return true;
}();

using TinyMceEditorTest = HtmlTest;

// UnpackTinyMce answers whether it unpacked: true for a new folder, false when the version on disk
// is current, true again once that version is older. The three calls below go through these cases
// on one folder.
TEST_F(TinyMceEditorTest, UnpacksOnTheFirstStartOnlyAndAgainForAnOlderVersion)
{
    ASSERT_TRUE(kBrowserAppForTinyMce);
    // The closing slash is needed, because the file names below are appended to this text as they
    // are.
    const QString dir = DataDir() + QStringLiteral("/tinymce4/");
    ASSERT_TRUE(TTinyMceHtmlEditor::UnpackTinyMce(dir));
    for (const char* file : {"tinymce_editor.html", "tinymce_editor.js", "auto_p.js", "content.css",
             "jscripts/tinymce.min.js", "jscripts/themes/modern/theme.min.js",
             "jscripts/plugins/paste/plugin.min.js", "jscripts/skins/lightgray/skin.min.css"})
        EXPECT_TRUE(QFile::exists(dir + QString::fromLatin1(file))) << file;
    {
        QSettings ini(dir + QStringLiteral("version.ini"), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("VERSION/version_number")).toInt(), 5);
    }
    // A second start leaves the folder alone (a file of the user's stays).
    QFile marker(dir + QStringLiteral("marker.txt"));
    // Opening for writing creates the empty file. It is not one of the packed files, so whether it
    // survives tells a folder left alone from one that was emptied.
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_FALSE(TTinyMceHtmlEditor::UnpackTinyMce(dir));
    EXPECT_TRUE(QFile::exists(marker.fileName()));
    // Files of an older version: the folder is emptied and filled again.
    {
        // The block ends before the next unpacking, since QSettings writes its pending changes at
        // the latest in its destructor. The check that follows must find version 4 in the file,
        // not 5.
        QSettings ini(dir + QStringLiteral("version.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("VERSION/version_number"), 4);
    }
    EXPECT_TRUE(TTinyMceHtmlEditor::UnpackTinyMce(dir));
    // Overwriting the packed files alone would leave the marker behind; only emptying the folder
    // removes it.
    EXPECT_FALSE(QFile::exists(marker.fileName()));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("tinymce_editor.html")));
}

// No browser is created here. EncodeQueryValue is checked by itself first, then the address that
// an editor builds from its fields.
TEST_F(TinyMceEditorTest, PageAddressCarriesTheOptions)
{
    QTemporaryDir base;
    // The space in the name makes the first case cover both the added file scheme and the %20.
    const QString folder = base.filePath(QStringLiteral("my images"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        QString Value;
        bool Folder;
        QString Expected;
    };
    // The expected text is derived from the real temporary path, whose generated name can hold
    // "-", "_" or ".". Slashes stay as they are: /tmp/a-1/my images becomes
    // /tmp/a%2D1/my%20images. No replacement inserts a character that a later one looks for, so
    // their order does not matter.
    const QString encodedPath = QString(folder)
                                    .replace(QStringLiteral(" "), QStringLiteral("%20"))
                                    .replace(QStringLiteral("-"), QStringLiteral("%2D"))
                                    .replace(QStringLiteral("_"), QStringLiteral("%5F"))
                                    .replace(QStringLiteral("."), QStringLiteral("%2E"));
    for (const Case& c : {
             Case{folder, true, QStringLiteral("file%3A//") + encodedPath + QStringLiteral("/")},
             Case{QStringLiteral("https://shop.example/image/"), true,
                 QStringLiteral("https%3A//shop%2Eexample/image/")},
             Case{QStringLiteral("http://shop/a.css"), false,
                 QStringLiteral("http%3A//shop/a%2Ecss")},
             Case{QStringLiteral("Grüße"), false, QStringLiteral("Gr%C3%BC%C3%9Fe")},
             Case{QString(), true, QString()},
         })
        EXPECT_EQ(TTinyMceHtmlEditor::EncodeQueryValue(c.Value, c.Folder), c.Expected)
            << c.Value.toStdString();

    TTinyMceHtmlEditor editor(nullptr, DataDir());
    // With the options at their defaults the query holds the entity setting alone; an option that
    // is off is left out rather than written as false.
    EXPECT_EQ(editor.EditorAddress().toString(),
        QStringLiteral("tbeditor://editor/tinymce_editor.html?raw_entity_encoding=true"));
    editor.IsAdvancedEditor = true;
    editor.IsHideMedia = true;
    // The callback's false result plays no part in the address: ftp_button=true still appears
    // below.
    editor.OnInsertImageFromFtp = [](QString&) { return false; };
    editor.CssUrl = QStringLiteral("http://shop/a.css");
    editor.AddMacrosesToContextMenu(
        {QStringLiteral("-"), QStringLiteral("{name}"), QStringLiteral("-")});
    // The leading "-" is dropped and the closing one is kept. The address then joins the names
    // with a space, which gives "%7Bname%7D%20-".
    EXPECT_EQ(editor.MacroList(), QStringList({QStringLiteral("{name}"), QStringLiteral("-")}));
    // (The address writes "." and "-" as themselves: the same to the page.)
    EXPECT_EQ(editor.EditorAddress().query(QUrl::FullyEncoded),
        QStringLiteral("advanced=true&raw_entity_encoding=true&hide_media=true&ftp_button=true"
                       "&css_url=http%3A//shop/a.css&macros_names=%7Bname%7D%20-"));
}

TEST_F(TinyMceEditorTest, HtmlRoundTripsByteForByteAndEveryRequestIsAnswered)
{
    TTinyMceHtmlEditor* editor = nullptr;
    // The window is the editor's parent and deletes it, so this variable has to live until the end
    // of the test although it is not used again.
    const auto window = NewEditorWindow(editor);
    // Asked before the page's editor exists: an answer all the same.
    const auto early = Html(*editor);
    // The refusal comes with a reason in the text. A request that was dropped instead would keep
    // Html waiting for the full kPageWaitMs.
    EXPECT_FALSE(early.first);
    EXPECT_FALSE(early.second.isEmpty());

    // Set before the editor is ready: shown once it is.
    const QString first = QStringLiteral("<p>Grüße aus Köln — ½ € ✓ 漢字</p>");
    editor->SetHtmlString(first);
    ASSERT_TRUE(WaitReady(*editor));
    EXPECT_EQ(Html(*editor), std::make_pair(true, first));
    EXPECT_FALSE(editor->IsHtmlChanged());

    // The samples hold what breaks when text is carried into a script: both kinds of quote, a
    // backslash, entities, line breaks and non-ASCII letters. The last one checks that b, i and u
    // come back as the same tags.
    for (const QString& html : {
             QStringLiteral("<p class=\"intro\" title=\"it's &quot;new&quot;\">\"Quoted\" 'single' "
                            "back\\slash &amp; &lt;b&gt; \"</p>"),
             QStringLiteral("<h2>Größen</h2>\n<ul>\n<li>S \"klein\"</li>\n<li>XL</li>\n</ul>"),
             QStringLiteral("<p><b>bold</b> <i>italic</i> <u>under</u></p>"),
         }) {
        // The request follows at once, with no wait between, so the page has to handle the setting
        // and the reading in the order they were made.
        editor->SetHtmlString(html);
        EXPECT_EQ(Html(*editor), std::make_pair(true, html)) << html.toStdString();
    }

    // Two callers at once each get the text under their own request.
    int answers = 0;
    // Read before the two requests, as the text both must bring. A failed or different answer adds
    // 0 to the count, so the wait for 2 would run out.
    const QString last = editor->HtmlString();
    editor->GetHtmlString_(
        [&](bool AOk, const QString& AText) { answers += AOk && AText == last; });
    editor->GetHtmlString_(
        [&](bool AOk, const QString& AText) { answers += AOk && AText == last; });
    EXPECT_TRUE(test::SpinUntil([&] { return answers == 2; }, kPageWaitMs));
    EXPECT_EQ(editor->PendingRequests(), 0);

    // The page's answer tells the value's kind as the renderer did.
    for (const auto& [code, ok, text] : std::initializer_list<std::tuple<QString, bool, QString>>{
             {QStringLiteral("40 + 2"), true, QStringLiteral("42")},
             {QStringLiteral("true"), true, QStringLiteral("-1")},
             {QStringLiteral("false"), true, QStringLiteral("0")},
             {QStringLiteral("'a\"b'"), true, QStringLiteral("a\"b")},
             {QStringLiteral("undefined"), false, QStringLiteral("Unknown data type!")},
             {QStringLiteral("({})"), false, QStringLiteral("Unknown data type!")},
             {QStringLiteral("(function(){ throw new Error('boom'); })()"), false,
                 QStringLiteral("boom")},
         })
        EXPECT_EQ(Evaluate(*editor, code), std::make_pair(ok, text)) << code.toStdString();
    // A fraction is written in the locale's form, "1.5" or "1,5", so the expected text comes from
    // QLocale and is not a fixed string.
    EXPECT_EQ(Evaluate(*editor, QStringLiteral("1.5")).second, QLocale().toString(1.5, 'g', 15));
}

TEST_F(TinyMceEditorTest, TypingGivesOneChangeNoticeAfterItStops)
{
    TTinyMceHtmlEditor* editor = nullptr;
    const auto window = NewEditorWindow(editor);
    editor->SetHtmlString(QStringLiteral("<p>start</p>"));
    ASSERT_TRUE(WaitReady(*editor));
    int notices = 0;
    // Attached after the page is ready, so that only notices from then on are counted.
    editor->OnHtmlChange = [&] { ++notices; };
    window->activateWindow();
    editor->Chromium()->setFocus();
    // Selecting the whole body and collapsing to its end puts the caret behind "start". The
    // closing true gives the script a value of a kind the reply knows; undefined would be answered
    // as a failure.
    Evaluate(*editor,
        QStringLiteral(
            "tinymce.activeEditor.focus(); "
            "tinymce.activeEditor.selection.select(tinymce.activeEditor.getBody(), true); "
            "tinymce.activeEditor.selection.collapse(false); true"));
    // Qt WebEngine takes keyboard input in an inner widget, the view's focus proxy. Keys sent to
    // the view itself would not reach the page.
    QWidget* target = editor->Chromium()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, QStringLiteral("typed"), Qt::NoModifier, 20);
    ASSERT_TRUE(test::SpinUntil([&] { return notices > 0; }, kPageWaitMs));
    // Leaves time for a second notice after the first one; without this wait the count of 1 would
    // prove little.
    test::SpinFor(700);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(editor->IsHtmlChanged());
    const auto html = Html(*editor);
    EXPECT_TRUE(html.first);
    EXPECT_TRUE(html.second.contains(QStringLiteral("typed"))) << html.second.toStdString();
    // Text set by the program is no change.
    editor->SetHtmlString(QStringLiteral("<p>again</p>"));
    EXPECT_FALSE(editor->IsHtmlChanged());
    test::SpinFor(500);
    EXPECT_EQ(notices, 1);
}

TEST_F(TinyMceEditorTest, EditorPageReachesNoFileAndNoWebAddress)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int connections = 0;
    // Counts each connection, even one dropped at once, so the later check for 0 shows that
    // nothing so much as knocked.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        ++connections;
        delete server.nextPendingConnection();
    });
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.html"));
    {
        QFile file(secret);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<p>secret</p>");
    }
    TTinyMceHtmlEditor* editor = nullptr;
    const auto window = NewEditorWindow(editor);
    ASSERT_TRUE(WaitReady(*editor));
    // The counter belongs to the application object, which the tests of this program share, so
    // only its growth from here on means something.
    const int refusedBefore = TTbCefApplication::GlobalCEFApp()->RefusedRequests();
    const QString web = QStringLiteral("http://127.0.0.1:%1/probe").arg(server.serverPort());
    const QString file = QUrl::fromLocalFile(secret).toString();
    // An image, a fetch and a frame for each address, as a description or
    // a pasted text could carry them.
    Evaluate(*editor,
        QStringLiteral(
            "window.probe = {};"
            "['%1', '%2'].forEach(function (u, i) {"
            "  var img = new Image(); img.onload = function () { probe['img' + i] = 'loaded'; };"
            "  img.onerror = function () { probe['img' + i] = 'refused'; }; img.src = u + '?img';"
            "  fetch(u + '?fetch').then(function () { probe['fetch' + i] = 'loaded'; },"
            "    function () { probe['fetch' + i] = 'refused'; });"
            "  var f = document.createElement('iframe'); f.src = u + '?frame'; "
            "document.body.appendChild(f);"
            "}); true")
            .arg(web, file));
    // The probe object gets one key per image and per fetch, two addresses each, whether they load
    // or fail. At 4 keys all of them have ended. The frames record nothing and are covered by the
    // connection count and the text search below.
    ASSERT_TRUE(test::SpinUntil(
        [&] {
            return Evaluate(*editor, QStringLiteral("Object.keys(probe).length")).second == u"4";
        },
        kPageWaitMs));
    for (const char* key : {"img0", "img1", "fetch0", "fetch1"})
        EXPECT_EQ(
            Evaluate(*editor, QStringLiteral("probe.%1").arg(QString::fromLatin1(key))).second,
            QStringLiteral("refused"))
            << key;
    // The page itself may not go there either.
    Evaluate(*editor, QStringLiteral("window.location.href = '%1'; true").arg(web));
    Evaluate(*editor, QStringLiteral("window.location.href = '%1'; true").arg(file));
    // Navigation starts after the script has answered, so a forbidden one gets a second to show
    // itself.
    test::SpinFor(1000);
    EXPECT_EQ(editor->Url().path(), QStringLiteral("/tinymce_editor.html"));
    EXPECT_EQ(connections, 0);
    EXPECT_GT(TTbCefApplication::GlobalCEFApp()->RefusedRequests(), refusedBefore);
    // This -1 is the number indexOf gives for "not found", not the "-1" that stands for true in a
    // reply.
    EXPECT_EQ(Evaluate(*editor, QStringLiteral("getEditorHtml().indexOf('secret')")).second,
        QStringLiteral("-1"));
}

TEST_F(TinyMceEditorTest, PromptsAreAnsweredOnlyForWhatTheOwnerOffers)
{
    TTinyMceHtmlEditor* editor = nullptr;
    QStringList uploads;
    int ftpCalls = 0;
    // Set through the options callback, which runs before LoadEditor, because the page learns from
    // its address whether to offer the FTP button.
    const auto window = NewEditorWindow(editor, [&](TTinyMceHtmlEditor& AEditor) {
        AEditor.OnInsertImageFromFtp = [&](QString& AUrl) {
            ++ftpCalls;
            AUrl = QStringLiteral("https://shop.example/image/catalog/chosen.png");
            return true;
        };
    });
    ASSERT_TRUE(WaitReady(*editor));
    EXPECT_EQ(Evaluate(*editor, QStringLiteral("window.prompt('selectFileFromFtp', '')")),
        std::make_pair(true, QStringLiteral("https://shop.example/image/catalog/chosen.png")));
    EXPECT_EQ(ftpCalls, 1);
    // No upload offered, and no other prompt is bridged: the page gets null.
    EXPECT_EQ(Evaluate(*editor,
                  QStringLiteral("String(window.prompt('uploadBase64Image', "
                                 "JSON.stringify({filename: 'a.png', base64: 'AAAA'})))")),
        std::make_pair(true, QStringLiteral("null")));
    // String() turns the null of an unanswered prompt into the text "null", which the reply can
    // carry.
    EXPECT_EQ(Evaluate(*editor, QStringLiteral("String(window.prompt('Your name?', 'x'))")),
        std::make_pair(true, QStringLiteral("null")));

    // Set on a page already loaded: the same prompt that gave null above is now answered, without
    // a reload.
    editor->OnUploadBase64ImageEvent = [&](const QString& ABase64, const QString& AName,
                                           QString& AUrl) {
        uploads << AName + u'=' + ABase64;
        AUrl = QStringLiteral("image/catalog/") + AName;
        return true;
    };
    // The page packs both values into one JSON text; the callback gets them apart, and the address
    // it sets becomes the prompt's return value.
    EXPECT_EQ(Evaluate(*editor,
                  QStringLiteral("window.prompt('uploadBase64Image', "
                                 "JSON.stringify({filename: 'dot.png', base64: 'iVBORw0K'}))")),
        std::make_pair(true, QStringLiteral("image/catalog/dot.png")));
    EXPECT_EQ(uploads, QStringList{QStringLiteral("dot.png=iVBORw0K")});
    EXPECT_FALSE(editor->IsPendingJSDlg());
}

}  // namespace
}  // namespace tb::htmltest
