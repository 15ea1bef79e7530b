// The remote browser offscreen on the test FTP servers (vsftpd and the
// scripted server), and on the SSH server's chrooted account for links,
// driven by keys and clicks while it runs modally. Each test works in a
// folder of its own below the account's login folder.

#include "transfer/ui/FTPBrowserForm.h"
#include "transfer/ui/BrowserPictureLoader.h"
#include "transfer/ui/FTPBrowserWindows.h"

#include "foundation/ScopeGuard.h"
#include "transfer/SftpSession.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"
#include "transfer/FtpTestEnv.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <unistd.h>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

// What one modal run of the browser left: its answer and the texts of the
// message boxes that came up meanwhile (each answered with OK).
struct TBrowserRun {
    // Stays false when the run ends by Cancel or when the browser never opens.
    bool result = false;
    QStringList boxes;
};

// Runs ARun (which opens the browser modally) while a timer answers the
// message boxes and ADrive works the browser once it is on screen; ADrive
// ends the run (OK or Cancel).
TBrowserRun RunWhileDriving(
    const std::function<bool()>& ARun, const std::function<void(TFTPFileBrowserForm&)>& ADrive)
{
    // Both timers fire inside the event loop that ARun spins while it is modal, so ARun must be
    // called on this thread and must block until the window closes. If no browser appears, ADrive
    // never runs and only the boxes and ARun's answer come back.
    TBrowserRun run;
    bool driven = false;
    // Needs a timer of its own: a key click in ADrive may open a message box and not return until
    // that box is closed, so the answer has to come from elsewhere while ADrive is still on the
    // stack.
    QTimer boxes;
    boxes.setInterval(10);
    QObject::connect(&boxes, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The browser is itself modal, so it is left out here; otherwise this timer would try to
        // answer it like a message box.
        if (modal && !qobject_cast<TFTPFileBrowserForm*>(modal))
            uitest::AnswerModal(*modal, QStringLiteral("OK"), &run.boxes);
    });
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // The active modal widget is the one on top, so while a message box covers the browser the
        // cast gives null and the drive waits for a later tick.
        auto* form = qobject_cast<TFTPFileBrowserForm*>(QApplication::activeModalWidget());
        if (driven || !form || !form->isVisible())
            return;
        // Marked and stopped before the drive starts, because ADrive can spin the event loop
        // itself and must not be entered a second time.
        driven = true;
        driver.stop();
        ADrive(*form);
        // A drive that left the browser open by mistake must not hang the test.
        if (form->isVisible()) {
            ADD_FAILURE() << "the browser is still open after the drive";
            form->BitBtn2()->click();
        }
    });
    boxes.start();
    driver.start();
    run.result = ARun();
    return run;
}

// For tests that set up the form themselves; those that go through BrowseRemoteFile, which makes
// its own form, call RunWhileDriving directly.
TBrowserRun RunBrowser(TFTPFileBrowserForm& AForm, const QString& APath,
    const std::function<void(TFTPFileBrowserForm&)>& ADrive)
{
    return RunWhileDriving([&] { return AForm.Execute1(APath); }, ADrive);
}

// Gives the first column's text of the current node, or an empty string when there is none. Names
// carry no path, so equal names in different folders look the same here.
QString Focused(TFTPFileBrowserForm& AForm)
{
    QTreeWidgetItem* item = AForm.FTPTreeView()->currentItem();
    return item ? item->text(0) : QString();
}

// Presses Down until the named node has the focus.
void KeyDownTo(TFTPFileBrowserForm& AForm, const QString& AName)
{
    // Moves only downwards and through expanded children too, so callers must visit nodes in their
    // shown order. The bound of 200 presses ends the loop when the name is missing or lies above
    // the focus.
    for (int i = 0; i < 200 && Focused(AForm) != AName; ++i)
        QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Down);
    // A failure here returns from this helper only; the calling drive goes on with the wrong node
    // in focus.
    ASSERT_EQ(Focused(AForm), AName);
}

// The nodes below AParent (the top level for null) in their shown order,
// each as "name:kind".
QStringList Shown(TFTPFileBrowserForm& AForm, QTreeWidgetItem* AParent = nullptr)
{
    // Lists direct children only, in tree order; a node whose children have not been loaded gives
    // an empty list.
    QStringList out;
    QTreeWidget* tree = AForm.FTPTreeView();
    const int count = AParent ? AParent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* item = AParent ? AParent->child(i) : tree->topLevelItem(i);
        // The kind is read from the node's picture, so the expectations check what the user sees.
        // Anything that is neither the file nor the link picture counts as "folder".
        const int image = TFTPFileBrowserForm::NodeImage(item);
        const char* kind = image == TFTPFileBrowserForm::niFile ? "file"
            : image == TFTPFileBrowserForm::niLink              ? "link"
                                                                : "folder";
        out.append(item->text(0) + u':' + QLatin1String(kind));
    }
    return out;
}

// A picture loader as the transfer queue will be: it hands the browser the
// picture of the name it is given, here read from the server's folder on disk.
class TDiskPictureLoader : public IBrowserPictureLoader {
public:
    explicit TDiskPictureLoader(QString AFolder) : folder_(std::move(AFolder)) { }
    void LoadPicture(const QString& AImageName, const QObject* AOwner,
        TBrowserPictureLoaded ACompletion) override
    {
        // Noted at the time of the call, not of the delivery, so a request counts even if its
        // picture never arrives.
        asked.append(AImageName);
        Q_UNUSED(AOwner);
        // Delivers from the event loop and not from within the call, so the browser meets an
        // asynchronous answer. The lambda holds a bare this, so the loader must outlive the
        // pending shot; the tests keep a shared pointer to it for their whole body.
        QTimer::singleShot(0, [this, AImageName, ACompletion] {
            ACompletion(AImageName, QImage(folder_ + u'/' + AImageName));
        });
    }
    void ForceRefresh(const QString& AImageName, const QObject* AOwner,
        TBrowserPictureLoaded ACompletion) override
    {
        // Goes through LoadPicture, so a forced refresh adds to the asked list as well.
        LoadPicture(AImageName, AOwner, std::move(ACompletion));
    }
    // Requests are not tracked by owner, so a completion already queued is still called after
    // this.
    void DropRequests(const QObject*) override { }
    QStringList asked;

private:
    QString folder_;
};

// Gives each test a fresh folder on the server's disk, which the test fills through the file
// system while the browser sees it over the network. Paths in the tests are relative to the login
// folder, and OnDisk turns them into local ones.
class FTPBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsHome_.isValid());
        home_ = Env("TB_TEST_FTP_HOME");
        // Test name and process id keep parallel runs apart, for example
        // "browse-EnteringALinkGoesToItsTarget-4711".
        folder_ =
            QStringLiteral("browse-%1-%2")
                .arg(QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .arg(::getpid());
        // Clears what an aborted run with the same process id may have left, so that listings hold
        // exactly what the test makes.
        QDir(OnDisk(folder_)).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(OnDisk(folder_)));
    }
    void TearDown() override
    {
        // The loader is set globally, so it is taken out here to keep one test's loader from
        // serving the next.
        SetBrowserPictureLoader(nullptr);
        QDir(OnDisk(folder_)).removeRecursively();
    }

    // Reads home_ at the time of the call, so a test that changes home_ moves all later disk
    // paths, including the one TearDown removes.
    QString OnDisk(const QString& APath) const { return home_ + u'/' + APath; }
    static TFTPClientSettings Settings()
    {
        return FtpSettings(TFileProtocol::fpFTP, Env("TB_TEST_FTP_USER"));
    }
    // The folder of the test: two folders (one with a folder inside), a
    // picture, an empty file and a link to the first folder.
    void MakeSampleFolder(const QString& AFolder)
    {
        const QString root = OnDisk(AFolder);
        // mkpath makes the missing parents too, so this one call creates root, b-folder and inner.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/b-folder/inner")));
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Zeta")));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(root + QStringLiteral("/a.jpg"), "JPG"));
        WriteAll(root + QStringLiteral("/readme.txt"), {});
        // The target is stored as a relative name and resolves from the link's own folder, so it
        // holds wherever AFolder lies and also inside a chroot.
        ASSERT_TRUE(QFile::link(QStringLiteral("b-folder"), root + QStringLiteral("/to-folder")));
    }

    test::PrivateSettingsHome settingsHome_;
    // The login folder as a local path; the server's disk must be reachable from the test process.
    QString home_;
    // The test's own folder, relative to home_ and without a slash at the end; base folders add
    // one.
    QString folder_;
};

TEST_F(FTPBrowser, ListsFoldersFirstWithoutDotEntriesAndLinksAsShowLinksSays)
{
    MakeSampleFolder(folder_);
    struct TCase {
        const char* what;
        bool fault;  // the scripted server's folder "odd", whose LIST has "." and ".."
        bool folderMode;
        bool showLinks;
        QStringList shown;
    };
    // The order expected is folders first, then the rest, without regard to case: b-folder comes
    // before Zeta. With links hidden, to-folder appears as a plain file in file mode and drops out
    // in folder mode. The odd listing also checks that double blanks in a name survive.
    const QList<TCase> cases = {
        {"files, links shown", false, false, true,
            {u"b-folder:folder"_s, u"Zeta:folder"_s, u"a.jpg:file"_s, u"readme.txt:file"_s,
                u"to-folder:link"_s}},
        {"files, links hidden", false, false, false,
            {u"b-folder:folder"_s, u"Zeta:folder"_s, u"a.jpg:file"_s, u"readme.txt:file"_s,
                u"to-folder:file"_s}},
        {"folders, links shown", false, true, true,
            {u"b-folder:folder"_s, u"Zeta:folder"_s, u"to-folder:link"_s}},
        {"folders, links hidden", false, true, false, {u"b-folder:folder"_s, u"Zeta:folder"_s}},
        {"odd listing with dot entries", true, false, true,
            {u"name with  two  blanks.txt:file"_s, u"no-group.csv:file"_s, u"current:link"_s}},
        {"odd listing, folders only", true, true, false, {}},
    };
    for (const TCase& c : cases) {
        TFTPFileBrowserForm form(c.fault ? FaultSettings(QStringLiteral("tbuser")) : Settings());
        // The base folder is set to the folder under test, so its entries are the top level of the
        // tree and Shown needs no parent.
        form.ActiveBaseDir = c.fault ? QStringLiteral("odd/") : folder_ + u'/';
        form.SelectBaseDirMode = c.folderMode;
        form.SelectBaseDirMode_1 = c.folderMode;
        form.SetShowLinks(c.showLinks);
        QStringList shown;
        const TBrowserRun run = RunBrowser(form, {}, [&](TFTPFileBrowserForm& AForm) {
            // Read while the browser is open, before Cancel ends the run.
            shown = Shown(AForm);
            AForm.BitBtn2()->click();
        });
        EXPECT_FALSE(run.result) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_TRUE(run.boxes.isEmpty()) << c.what << ": " << run.boxes.join(u'|').toStdString();
    }
}

TEST_F(FTPBrowser, EnteringALinkGoesToItsTarget)
{
    // Done before the SFTP case opens its browser, which needs a session of that kind.
    RegisterSftpSessionFactory();
    struct TCase {
        const char* what;
        TFTPClientSettings settings;
        QString home;  // the login folder on disk
        bool chrooted;  // the server's paths start at the login folder
    };
    // The FTP case copies home_ here, before the loop starts to overwrite it.
    const QList<TCase> cases = {
        {"FTP", Settings(), home_, false},
        {"SFTP, chrooted", SftpJailedSettings("TB_TEST_SFTP_CHROOT_USER"),
            Env("TB_TEST_SFTP_CHROOT_DIR"), true},
    };
    for (const TCase& c : cases) {
        // Points OnDisk, and with it MakeSampleFolder, at the login folder of this case's server.
        home_ = c.home;
        // TearDown cleans only below the last home_, so each case removes its own folder here,
        // also when an ASSERT leaves the test early.
        const TScopeExit cleaned([&] { QDir(OnDisk(folder_)).removeRecursively(); });
        MakeSampleFolder(folder_);
        // A link by its full name on the server, and one out of the tree.
        const QString inner = folder_ + QStringLiteral("/b-folder/inner");
        // An absolute target has to be written as the server sees it: below the chroot it starts
        // at the login folder, as in "/browse-.../b-folder/inner", while the FTP server takes the
        // full disk path.
        ASSERT_TRUE(QFile::link(c.chrooted ? u'/' + inner : OnDisk(inner),
            OnDisk(folder_ + QStringLiteral("/to-inner"))));
        // Resolves to the login folder, which lies above the base folder and so has no node in
        // this tree.
        ASSERT_TRUE(QFile::link(QStringLiteral(".."), OnDisk(folder_ + QStringLiteral("/up"))));

        TFTPFileBrowserForm form(c.settings);
        form.ActiveBaseDir = folder_ + u'/';
        QStringList focus;
        const TBrowserRun run = RunBrowser(form, {}, [&](TFTPFileBrowserForm& AForm) {
            QTreeWidget* tree = AForm.FTPTreeView();
            // Puts the parent's name in front when there is one, so that "b-folder/inner" proves
            // the focus reached the real folder and not a copy below the link.
            auto where = [&] {
                QTreeWidgetItem* item = tree->currentItem();
                focus.append(item && item->parent()
                        ? item->parent()->text(0) + u'/' + Focused(AForm)
                        : Focused(AForm));
            };
            // The links come last, as to-folder, to-inner, up. Starting with to-inner works
            // because its target lies near the top, from where Down reaches to-folder, and after
            // that jump to b-folder Down reaches up.
            KeyDownTo(AForm, QStringLiteral("to-inner"));
            QTest::keyClick(tree, Qt::Key_Return);
            where();
            KeyDownTo(AForm, QStringLiteral("to-folder"));
            QTest::keyClick(tree, Qt::Key_Right);
            where();
            EXPECT_TRUE(tree->currentItem()->isExpanded()) << c.what;
            KeyDownTo(AForm, QStringLiteral("up"));
            QTest::keyClick(tree, Qt::Key_Return);
            where();
            AForm.BitBtn2()->click();
        });
        // The third entry is the link itself: a target outside the tree leaves the focus where it
        // was.
        EXPECT_EQ(focus, QStringList({u"b-folder/inner"_s, u"b-folder"_s, u"up"_s})) << c.what;
        // The single box belongs to "up"; the two links inside the tree must be followed without a
        // message.
        ASSERT_EQ(run.boxes.size(), 1) << c.what << ": " << run.boxes.join(u'|').toStdString();
        EXPECT_TRUE(run.boxes.at(0).contains(QStringLiteral("outside the folders shown")))
            << run.boxes.at(0).toStdString();
    }
}

TEST_F(FTPBrowser, FolderModeHidesThePreviewAndReturnsTheFolderBelowTheLoginFolder)
{
    MakeSampleFolder(folder_);
    auto loader = std::make_shared<TDiskPictureLoader>(OnDisk(folder_));
    SetBrowserPictureLoader(loader);
    // Done before BrowseRemoteFile is called, since this test reaches the browser through that
    // function and not through a form of its own.
    RegisterFTPBrowserWindows();
    TFileTransferBrowseRequest request;
    request.Settings = Settings();
    request.FolderMode = true;
    QString path;
    QString error;
    QStringList top;
    const TBrowserRun run = RunWhileDriving([&] { return BrowseRemoteFile(request, path, error); },
        [&](TFTPFileBrowserForm& AForm) {
            EXPECT_FALSE(AForm.PreviewGroup()->isVisible());
            // The tree starts at the login folder.
            KeyDownTo(AForm, folder_);
            // Right opens the folder, which must have its children before Shown can list them and
            // KeyDownTo can walk into them.
            QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Right);
            EXPECT_EQ(Shown(AForm, AForm.FTPTreeView()->currentItem()),
                QStringList({u"b-folder:folder"_s, u"Zeta:folder"_s, u"to-folder:link"_s}));
            KeyDownTo(AForm, QStringLiteral("b-folder"));
            // Return on a folder opens it even in folder mode and does not take it as the choice;
            // otherwise inner could not be reached next.
            QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Return);
            KeyDownTo(AForm, QStringLiteral("inner"));
            // The label ends in a slash while the path handed back does not. Only the end is
            // compared, as the front depends on the server's login folder.
            EXPECT_TRUE(AForm.FullFTPPathLabel()->text().endsWith(
                folder_ + QStringLiteral("/b-folder/inner/")))
                << AForm.FullFTPPathLabel()->text().toStdString();
            QTest::mouseClick(AForm.bbOk(), Qt::LeftButton);
        });
    EXPECT_TRUE(run.result) << error.toStdString();
    EXPECT_EQ(path, folder_ + QStringLiteral("/b-folder/inner"));
    // A loader is set, so an empty list shows that folder mode asks for no pictures, not that
    // there was nobody to ask.
    EXPECT_TRUE(loader->asked.isEmpty());
    EXPECT_TRUE(run.boxes.isEmpty()) << run.boxes.join(u'|').toStdString();
}

TEST_F(FTPBrowser, WithTheHomeFolderLockedTheFocusSnapsBackFromOutsideTheBaseFolder)
{
    // image and system are siblings, so the tree has a node above the base folder and one beside
    // it to try the lock on.
    ASSERT_TRUE(QDir().mkpath(OnDisk(folder_ + QStringLiteral("/image/catalog"))));
    ASSERT_TRUE(QDir().mkpath(OnDisk(folder_ + QStringLiteral("/system"))));
    TFTPFileBrowserForm form(Settings());
    form.SelectBaseDirMode = true;
    form.ActiveBaseDir = folder_ + QStringLiteral("/image/");
    form.LockHomeDir = true;
    QStringList focus;
    const TBrowserRun run =
        RunBrowser(form, folder_ + QStringLiteral("/image"), [&](TFTPFileBrowserForm& AForm) {
            QTreeWidget* tree = AForm.FTPTreeView();
            focus.append(Focused(AForm));
            // Into the base folder and back to it: allowed.
            QTest::keyClick(tree, Qt::Key_Down);
            focus.append(Focused(AForm));
            QTest::keyClick(tree, Qt::Key_Up);
            focus.append(Focused(AForm));
            // Up to the folder above it, down to its sibling, a click on
            // that sibling: each snaps back.
            QTest::keyClick(tree, Qt::Key_Up);
            focus.append(Focused(AForm));
            // The focus is back on image, so the first Down goes to catalog, which is allowed, and
            // the second goes on to system and snaps back to catalog.
            QTest::keyClick(tree, Qt::Key_Down);
            QTest::keyClick(tree, Qt::Key_Down);
            focus.append(Focused(AForm));
            // From catalog up to image, then to the test's folder, whose children are image at 0
            // and system at 1.
            QTreeWidgetItem* system = tree->currentItem()->parent()->parent()->child(1);
            EXPECT_EQ(system->text(0), QStringLiteral("system"));
            // visualItemRect is in viewport coordinates, so the click goes to the viewport and not
            // to the tree widget.
            QTest::mouseClick(
                tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(system).center());
            focus.append(Focused(AForm));
            QTest::mouseClick(AForm.bbOk(), Qt::LeftButton);
        });
    EXPECT_EQ(focus,
        QStringList(
            {u"image"_s, u"catalog"_s, u"image"_s, u"image"_s, u"catalog"_s, u"catalog"_s}));
    EXPECT_TRUE(run.result);
    // The refused click on system must not leak into the answer: OK returns catalog, where the
    // focus snapped back to.
    EXPECT_EQ(form.FileName, folder_ + QStringLiteral("/image/catalog"));
}

TEST_F(FTPBrowser, APickedFileComesWithTheInitialPathInFrontAndItsPictureInThePreview)
{
    MakeSampleFolder(folder_ + QStringLiteral("/image/catalog"));
    auto loader = std::make_shared<TDiskPictureLoader>(OnDisk(folder_));
    SetBrowserPictureLoader(loader);
    TFTPFileBrowserForm form(Settings());
    form.ActiveBaseDir = folder_ + u'/';
    // The initial path is joined to the base folder, so "catalog" below is looked up as
    // image/catalog in the test's folder.
    form.SetInitialPath(QStringLiteral("image"));
    QStringList validated;
    bool accept = false;
    // Captures accept by reference, so the drive can switch the verdict between two attempts. The
    // error text is set both times, but only the refusal may show it.
    form.OnSelectValidation = [&](TFTPFileBrowserForm*, const QString& AName, QString& AError) {
        validated.append(AName);
        AError = QStringLiteral("Pick a picture of the shop.");
        return accept;
    };
    const TBrowserRun run =
        RunBrowser(form, QStringLiteral("catalog"), [&](TFTPFileBrowserForm& AForm) {
            EXPECT_TRUE(AForm.PreviewGroup()->isVisible());
            EXPECT_EQ(Focused(AForm), QStringLiteral("catalog"));
            // OK on a folder is no file choice.
            QTest::mouseClick(AForm.bbOk(), Qt::LeftButton);
            EXPECT_TRUE(AForm.isVisible());
            KeyDownTo(AForm, QStringLiteral("a.jpg"));
            // The picture comes 300 ms after the focus came to rest.
            EXPECT_TRUE(test::SpinUntil([&] { return !AForm.PreviewImage()->pixmap().isNull(); }));
            // The validation refuses first (a warning, the browser stays), then accepts.
            QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Return);
            EXPECT_TRUE(AForm.isVisible());
            accept = true;
            QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Return, Qt::ControlModifier);
        });
    EXPECT_TRUE(run.result);
    // The three names differ on purpose: the result and the loader's request carry the initial
    // path, image/catalog/a.jpg, while the validation gets the name below it, catalog/a.jpg.
    EXPECT_EQ(form.FileName, QStringLiteral("image/catalog/a.jpg"));
    // Exactly one request: the folders passed on the way to a.jpg ask for nothing.
    EXPECT_EQ(loader->asked, QStringList({u"image/catalog/a.jpg"_s}));
    // Two calls for two presses of Return; the earlier OK on a folder never reached the
    // validation.
    EXPECT_EQ(validated, QStringList({u"catalog/a.jpg"_s, u"catalog/a.jpg"_s}));
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.at(0).contains(QStringLiteral("Pick a picture of the shop.")));
}

TEST_F(FTPBrowser, OnlyAMissingBaseFolderIsMadeAndARefusalShowsTheServersReply)
{
    struct TCase {
        const char* what;
        bool fault;  // the scripted server's user who may not make folders
        bool made;
    };
    for (const TCase& c : {TCase{"may make folders", false, true}, TCase{"may not", true, false}}) {
        // Two levels are missing in either case, so making the base folder means making image
        // first and catalog in it.
        const QString base =
            c.fault ? QStringLiteral("image/catalog") : folder_ + QStringLiteral("/image/catalog");
        const QString disk =
            c.fault ? Env("TB_TEST_FTP_FAULT_ROOT") + QStringLiteral("/tbnomkd/") : home_ + u'/';
        QDir(disk + QStringLiteral("image")).removeRecursively();
        TFTPFileBrowserForm form(c.fault ? FaultSettings(QStringLiteral("tbnomkd")) : Settings());
        form.ActiveBaseDir = base + u'/';
        QStringList shown;
        const TBrowserRun run = RunBrowser(form, {}, [&](TFTPFileBrowserForm& AForm) {
            shown = Shown(AForm);
            AForm.BitBtn2()->click();
        });
        EXPECT_TRUE(shown.isEmpty()) << c.what;
        EXPECT_EQ(QFileInfo(disk + base).isDir(), c.made) << c.what;
        if (c.made) {
            EXPECT_TRUE(run.boxes.isEmpty()) << c.what << run.boxes.join(u'|').toStdString();
        } else {
            // Checks the upper level too, so a half-made path would be noticed.
            EXPECT_FALSE(QFileInfo::exists(disk + QStringLiteral("image"))) << c.what;
            ASSERT_EQ(run.boxes.size(), 1) << c.what;
            EXPECT_TRUE(run.boxes.at(0).contains(QStringLiteral("cannot be opened or created")))
                << run.boxes.at(0).toStdString();
        }
    }

    // A folder that cannot be entered below the base folder (gone since the
    // listing) shows the server's reply and is not made again.
    ASSERT_TRUE(QDir().mkpath(OnDisk(folder_ + QStringLiteral("/gone"))));
    TFTPFileBrowserForm form(Settings());
    form.ActiveBaseDir = folder_ + u'/';
    const TBrowserRun run = RunBrowser(form, {}, [&](TFTPFileBrowserForm& AForm) {
        KeyDownTo(AForm, QStringLiteral("gone"));
        // Removed on disk after the listing, so the tree still shows a node for a folder the
        // server no longer has.
        ASSERT_TRUE(QDir(OnDisk(folder_ + QStringLiteral("/gone"))).removeRecursively());
        QTest::keyClick(AForm.FTPTreeView(), Qt::Key_Right);
        EXPECT_EQ(AForm.FTPTreeView()->currentItem()->childCount(), 0);
        AForm.BitBtn2()->click();
    });
    EXPECT_FALSE(QFileInfo::exists(OnDisk(folder_ + QStringLiteral("/gone"))));
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes.at(0).contains(QStringLiteral("cannot be opened")));
    // 550 is the FTP reply for a file or folder that is not available; finding it in the box shows
    // that the server's own answer is passed on.
    EXPECT_TRUE(run.boxes.at(0).contains(QStringLiteral("550"))) << run.boxes.at(0).toStdString();
}

TEST_F(FTPBrowser, AFailedConnectionSaysCannotConnectWithTheServersReason)
{
    RegisterFTPBrowserWindows();
    struct TCase {
        const char* what;
        // Changes one setting of otherwise working ones, so the failure can have only that cause.
        std::function<void(TFTPClientSettings&)> change;
        const char* reason;
    };
    const QList<TCase> cases = {
        {"wrong password", [](TFTPClientSettings& s) { s.Password = QStringLiteral("wrong"); },
            "user name or password is wrong"},
        {"closed port", [](TFTPClientSettings& s) { s.Port = 1; }, "Connection refused"},
    };
    for (const TCase& c : cases) {
        TFileTransferBrowseRequest request;
        request.Settings = Settings();
        c.change(request.Settings);
        QString path;
        QString error;
        const TBrowserRun run =
            RunWhileDriving([&] { return BrowseRemoteFile(request, path, error); },
                [&](TFTPFileBrowserForm& AForm) {
                    // The drive runs only if a browser appears, which is itself the failure here;
                    // the click then closes it so that the run can end.
                    ADD_FAILURE() << c.what << ": the browser opened";
                    AForm.BitBtn2()->click();
                });
        EXPECT_FALSE(run.result) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.what << ": " << error.toStdString();
        ASSERT_EQ(run.boxes.size(), 1) << c.what;
        // The box must hold the same text that the caller gets in error, behind the fixed heading.
        EXPECT_TRUE(
            run.boxes.at(0).contains(QStringLiteral("Cannot connect to FTP.\nError: ") + error))
            << run.boxes.at(0).toStdString();
        // The box is shown to the user, so the account's password must not turn up in it.
        EXPECT_FALSE(run.boxes.at(0).contains(Env("TB_TEST_FTP_PASSWORD"))) << c.what;
    }
}

}  // namespace

}  // namespace tb::transfertest
