// The progress window with its detail log: the lines and their kinds, the
// text log, lines from a worker thread, the Close button, the HTML log with
// its icons against a golden file, and the window draw lock. Offscreen.

#include "importexport/ui/ProgressListInfo.h"
#include "support/QStringPrinter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace tb {
namespace {

using Kind = TProgressImageType;

// A failed open is recorded without stopping the test, and the array returned is then empty, so
// the caller's comparison fails as well.
QByteArray readFile(const QString& APath)
{
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << APath.toStdString();
    return file.readAll();
}

QString goldenPath(const char* AName)
{
    // TB_SOURCE_DIR has to be set by whoever runs the tests. Unset, it yields an empty text, and
    // the path would start at /tests in the root folder.
    return qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/importexport/progress/golden/") + QLatin1String(AName);
}

// The unique_ptr owns the window and deletes it directly. A test that lets the window close itself
// must not hold it this way, since closing already frees it; the Close button test uses a QPointer
// instead.
struct DialogDeleter {
    void operator()(TfmProgressListInfo* ADialog) const { delete ADialog; }
};
using Dialog = std::unique_ptr<TfmProgressListInfo, DialogDeleter>;

Dialog makeDialog(const QString& AFirst = {})
{
    return Dialog(TfmProgressListInfo::CreateProgress(AFirst));
}

// Each kind is tied to its image index, which also names the picture in the HTML log. piEnter and
// piExit have images but no word of their own, so the text log shows them as "Unknown".
TEST(ProgressListInfo, EveryKindHasItsImageAndWordInTheTextLog)
{
    struct Case {
        Kind kind;
        int image;
        const char* word;
    };
    const Case cases[] = {{Kind::piAdded, 0, "Added"}, {Kind::piModifed, 1, "Modifed"},
        {Kind::piSkipped, 2, "Skipped"}, {Kind::piInfo, 3, "Info"}, {Kind::piWarning, 4, "Warning"},
        {Kind::piError, 5, "Error"}, {Kind::piReplaced, 6, "Replaced"},
        {Kind::piCleared, 7, "Cleared"}, {Kind::piDeleted, 8, "Deleted"},
        {Kind::piEnter, 9, "Unknown"}, {Kind::piExit, 10, "Unknown"},
        {Kind::piNone, -1, "Unknown"}};
    for (const Case& c : cases) {
        // A fresh window for each kind keeps the log to a single line, so the whole log can be
        // compared.
        Dialog dialog = makeDialog();
        TProgressNode* node = dialog->AddItemToList(QStringLiteral("record 7"), c.kind);
        EXPECT_EQ(node->ImageIndex(), c.image) << c.word;
        // The icon must be missing exactly when the index is negative, which in this table is
        // piNone alone.
        EXPECT_EQ(node->icon().isNull(), c.image < 0) << c.word;
        EXPECT_EQ(dialog->GetResultLog(), QLatin1String(c.word) + QStringLiteral(": record 7\r\n"));
    }
}

TEST(ProgressListInfo, ChildLinesAreIndentedUnderTheirLineAndNeverCollapse)
{
    Dialog dialog = makeDialog();
    TProgressNode* top =
        dialog->AddItemToList(QStringLiteral("Manufacturer 5 failed"), Kind::piError);
    // The child goes under the line added last, and the text log sets it off with three blanks.
    dialog->AddSubItemToList(QStringLiteral("Duplicate entry"), Kind::piInfo);
    EXPECT_EQ(dialog->GetResultLog(),
        QStringLiteral("Error: Manufacturer 5 failed\r\n   Info: Duplicate entry\r\n"));
    EXPECT_EQ(top->rowCount(), 1);
    // Collapsing through the view's own call must not stick: the line has to be expanded again
    // right after it.
    dialog->InfoTree()->collapse(top->index());
    EXPECT_TRUE(dialog->InfoTree()->isExpanded(top->index()));
}

TEST(ProgressListInfo, LineShapes)
{
    // A first text becomes the first line; a line break shows as a blank; a
    // child line before any line is a line of its own.
    Dialog dialog = makeDialog(QStringLiteral("Changing 3 records"));
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("Changing 3 records"));
    // A first text made only of blanks counts as no text, so the list starts empty.
    Dialog bare = makeDialog(QStringLiteral("   "));
    EXPECT_EQ(bare->InfoModel()->rowCount(), 0);
    // With no line to hang under, the child becomes a top line. The link passed with it is not
    // kept, as the empty Url below shows.
    TProgressNode* orphan = bare->AddSubItemToList(
        QStringLiteral("first"), Kind::piAdded, QStringLiteral("https://shop.example/1"));
    EXPECT_EQ(bare->InfoModel()->rowCount(), 1);
    EXPECT_EQ(orphan->parent(), nullptr);
    EXPECT_TRUE(orphan->Url.isEmpty());
    // The orphan now serves as the current line, so the next child lands under it and not beside
    // it.
    bare->AddSubItemToList(QStringLiteral("second"), Kind::piInfo);
    EXPECT_EQ(orphan->rowCount(), 1);

    // The pair "\r\n" turns into one blank, not two, which keeps one log line for each item. The
    // first text appears in the same log as an Info line.
    dialog->AddItemToList(QStringLiteral("two\r\nlines"), Kind::piModifed);
    EXPECT_EQ(dialog->GetResultLog(),
        QStringLiteral("Info: Changing 3 records\r\nModifed: two lines\r\n"));
}

TEST(ProgressListInfo, LinesAddedWhileTheListIsHiddenAreKept)
{
    Dialog dialog = makeDialog();
    dialog->show();
    // Taken after show(), so it is the laid-out height that the window must return to once the
    // details are shown again.
    const int shownHeight = dialog->height();
    dialog->SetVisibleDetailList(false);
    EXPECT_TRUE(dialog->InfoTree()->isHidden());
    EXPECT_TRUE(dialog->AutoScrollCB()->isHidden());
    EXPECT_EQ(dialog->DetailsBtn()->text(), QStringLiteral("Show &Details"));
    EXPECT_LT(dialog->height(), shownHeight);

    // Adding must return a real node and fill the model even though the tree is hidden, because
    // the log is built from lines the user may not be looking at.
    ASSERT_NE(dialog->AddItemToList(QStringLiteral("id 4 failed"), Kind::piError), nullptr);
    dialog->AddSubItemToList(QStringLiteral("locked"), Kind::piInfo);
    EXPECT_EQ(dialog->GetResultLog(), QStringLiteral("Error: id 4 failed\r\n   Info: locked\r\n"));

    dialog->DetailsBtn()->click();
    EXPECT_TRUE(dialog->VisibleDetailList());
    EXPECT_FALSE(dialog->InfoTree()->isHidden());
    EXPECT_EQ(dialog->DetailsBtn()->text(), QStringLiteral("Hide &Details"));
    EXPECT_EQ(dialog->height(), shownHeight);
    // One row, not two: the child line counts under its parent and not at the top.
    EXPECT_EQ(dialog->InfoTree()->model()->rowCount(), 1);
    // Guards against a tree that is visible again but squeezed to almost nothing.
    EXPECT_GT(dialog->InfoTree()->height(), 50);
}

// Auto scroll follows the newest line once events ran (it scrolls at most
// every tenth of a second, not for every line); unchecked, the list stays.
TEST(ProgressListInfo, AutoScrollShowsTheNewestLineUnlessUnchecked)
{
    Dialog dialog = makeDialog();
    dialog->show();
    QTreeView* tree = dialog->InfoTree();
    // A row scrolled out of view still has a rectangle, but it lies outside the viewport, so the
    // test asks for full containment and not just for a valid rectangle.
    const auto shown = [tree](int ARow) {
        const QRect line = tree->visualRect(tree->model()->index(ARow, 0));
        return line.isValid() && tree->viewport()->rect().contains(line);
    };
    // Events are pumped for 300 ms because a single pass could end before the delayed scroll is
    // due.
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    for (int i = 0; i < 500; ++i)
        dialog->AddItemToList(QStringLiteral("line %1").arg(i), Kind::piAdded);
    settle();
    EXPECT_TRUE(shown(499));
    // Row 0 being out of view proves the list is longer than the viewport, so the check on row 499
    // could not pass without scrolling.
    EXPECT_FALSE(shown(0));

    dialog->AutoScrollCB()->setChecked(false);
    for (int i = 500; i < 1000; ++i)
        dialog->AddItemToList(QStringLiteral("line %1").arg(i), Kind::piAdded);
    settle();
    EXPECT_TRUE(shown(499));
    EXPECT_FALSE(shown(999));
}

// Calls the window's thread entry points from a worker. It keeps a plain pointer, so the window
// must outlive the thread; in the test the sender is declared after the window and is therefore
// destroyed first.
class LineSender : public QThread {
public:
    explicit LineSender(TfmProgressListInfo* ADialog) : FDialog(ADialog) { }
    void run() override
    {
        // The image index runs 0 to 11 over and over, which mixes valid values with one that is
        // out of range.
        for (int i = 0; i < 300; ++i)
            FDialog->AddItemToListFromThread(QStringLiteral("line %1").arg(i), i % 12);
        FDialog->ChangeSpentTimeFromThread();
    }

private:
    TfmProgressListInfo* FDialog;
};

TEST(ProgressListInfo, LinesFromAWorkerThreadArriveInOrder)
{
    Dialog dialog = makeDialog();
    LineSender sender(dialog.get());
    sender.start();
    // The main thread blocks here without handling events. The worker must therefore be able to
    // finish without waiting for the window, or the wait times out after ten seconds.
    ASSERT_TRUE(sender.wait(10000));
    // The lines show up in the model once the main thread handles its events; one pass has to
    // deliver all 300.
    QCoreApplication::processEvents();
    QStandardItemModel* model = dialog->InfoModel();
    // Fatal on purpose, since the loop below would otherwise dereference items that do not exist.
    ASSERT_EQ(model->rowCount(), 300);
    for (int i = 0; i < 300; ++i) {
        const auto* node = static_cast<const TProgressNode*>(model->item(i));
        ASSERT_EQ(node->text(), QStringLiteral("line %1").arg(i));
        // 0 to 10 are image indexes; 11 is out of range and gives no kind.
        ASSERT_EQ(node->ImageIndex(), i % 12 == 11 ? -1 : i % 12) << i;
    }
}

TEST(ProgressListInfo, CloseButtonTakesCancelsPlaceAndClosingFreesTheWindow)
{
    // A QPointer turns null when the window is destroyed, which is how the test sees that closing
    // freed it.
    QPointer<TfmProgressListInfo> dialog = TfmProgressListInfo::CreateProgress(QString());
    dialog->show();
    dialog->StartFirstProcess(10, 0, QString());
    EXPECT_TRUE(dialog->ProcessStart().isValid());
    dialog->ProgressBarDone();
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("Process finished"));
    // Read before ShowCloseButton hides Cancel, so that the Close button can be compared with the
    // place Cancel really had.
    const QRect cancelPlace = dialog->CancelBtn()->geometry();
    EXPECT_TRUE(dialog->CloseBtn()->isHidden());
    dialog->ShowCloseButton();
    EXPECT_TRUE(dialog->CancelBtn()->isHidden());
    EXPECT_FALSE(dialog->CloseBtn()->isHidden());
    EXPECT_EQ(dialog->CloseBtn()->text(), QStringLiteral("&Close"));
    EXPECT_EQ(dialog->CloseBtn()->geometry(), cancelPlace);
    dialog->CloseBtn()->click();
    // No event loop runs in the test, so the deferred deletion has to be delivered by hand before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());

    // Once over, Escape closes the window too, and asks nothing.
    QPointer<TfmProgressListInfo> second = TfmProgressListInfo::CreateProgress(QString());
    second->ShowCloseButton();
    // QDialog calls reject() for Escape. A question asked here would hold up the test, as nobody
    // is there to answer it.
    second->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

// A log with every item form: links and texts that must not become markup.
Dialog loggedRun()
{
    Dialog dialog = makeDialog(QStringLiteral("Changing manufacturers"));
    TProgressNode* first = dialog->AddItemToList(
        QStringLiteral("<b>Tom & Jerry</b> with id 3 was successfully modified."), Kind::piModifed,
        QStringLiteral("https://shop.example/admin?route=a&id=3"));
    // The footer carries angle brackets too, so escaping is exercised there as well as in the line
    // texts.
    first->LogItemFooter = QStringLiteral("Portion 1 <done>");
    dialog->AddSubItemToList(
        QStringLiteral("name \"Tom\""), Kind::piInfo, QStringLiteral("javascript:alert(1)"));
    dialog->AddItemToList(
        QStringLiteral("id 4 failed"), Kind::piError, QStringLiteral("file:///tmp/x.log"));
    dialog->AddSubItemToList(QStringLiteral("Duplicate entry"), Kind::piWarning);
    dialog->AddItemToList(QStringLiteral("no kind"), Kind::piNone);
    // Fixed times, 12 seconds apart, replace the clock; without them the HTML would differ from
    // the golden file on each run.
    dialog->SetProcessTimes(QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53)),
        QDateTime(QDate(2026, 3, 14), QTime(9, 27, 5)));
    return dialog;
}

TEST(ProgressListInfo, HtmlLogMatchesTheGoldenFile)
{
    Dialog dialog = loggedRun();
    const QByteArray html = dialog->HtmlLog(QStringLiteral("Mass <Manufacturer> Changer"),
        QStringLiteral("2 changed, 1 failed & 0 skipped"));
    const QByteArray golden = readFile(goldenPath("progress-log.html"));
    EXPECT_TRUE(html == golden) << "written to the temporary folder as progress-log.html";
    // On a mismatch the actual bytes are saved, so they can be compared with the golden file
    // outside the test.
    if (html != golden) {
        QFile out(QDir::tempPath() + QStringLiteral("/progress-log.html"));
        if (out.open(QIODevice::WriteOnly))
            out.write(html);
    }
    // These checks repeat part of the comparison on purpose: they still fail if a golden file with
    // unescaped text or a script link is ever taken over.
    EXPECT_TRUE(html.contains("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;"));
    EXPECT_FALSE(html.contains("href=\"javascript"));
    EXPECT_TRUE(html.contains("<a href=\"https://shop.example/admin?route=a&amp;id=3\">"));
}

TEST(ProgressListInfo, SavingTwoLogsIntoOneFolderWritesTheImagesOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Dialog dialog = loggedRun();
    const QString first = dir.filePath(QStringLiteral("first.html"));
    ASSERT_TRUE(dialog->SaveHtmlLogToFile(first, QStringLiteral("Run"), QStringLiteral("done")));
    // The three bytes are the UTF-8 byte-order mark, which must come before the first tag.
    EXPECT_TRUE(readFile(first).startsWith("\xEF\xBB\xBF<html><head>"));
    EXPECT_GE(dialog->ProcessFinish(), dialog->ProcessStart());
    QStringList expected;
    // lf0 to lf10 match the image indexes of the kinds; with start and finish that makes 13
    // pictures.
    for (int i = 0; i <= 10; ++i)
        expected << QStringLiteral("lf%1.gif").arg(i);
    expected << QStringLiteral("start.gif") << QStringLiteral("finish.gif");
    const QDir images(dir.filePath(QStringLiteral("images")));
    for (const QString& name : std::as_const(expected)) {
        const QImage picture(images.filePath(name));
        EXPECT_EQ(picture.size(), QSize(16, 16)) << name.toStdString();
        // Drawn on white: the corner is white.
        EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::white)) << name.toStdString();
    }
    // The count catches stray extra files, which the loop over expected names would not notice.
    EXPECT_EQ(images.entryList(QDir::Files).size(), expected.size());

    // A picture the user replaced stays as it is.
    {
        // The inner block closes the file, so its bytes are on disk before the second save. The
        // text is not a valid picture, so an existing file must be left alone whatever it holds.
        QFile own(images.filePath(QStringLiteral("lf5.gif")));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("mine");
    }
    ASSERT_TRUE(dialog->SaveHtmlLogToFile(dir.filePath(QStringLiteral("second.html")),
        QStringLiteral("Run"), QStringLiteral("done")));
    EXPECT_EQ(readFile(images.filePath(QStringLiteral("lf5.gif"))), QByteArray("mine"));
    EXPECT_EQ(images.entryList(QDir::Files).size(), expected.size());
}

TEST(WindowDrawLock, NestedLocksFreezeOnceAndReleaseOnce)
{
    QWidget window;
    // Creating the lock freezes nothing yet; only Lock() does.
    TWindowDrawLock lock(nullptr, &window);
    EXPECT_TRUE(window.updatesEnabled());
    lock.Lock();
    lock.Lock();
    EXPECT_FALSE(window.updatesEnabled());
    // Two locks less one leaves a count of 1, so the window must stay frozen until the second
    // release.
    lock.UnLock();
    EXPECT_FALSE(window.updatesEnabled());
    EXPECT_EQ(lock.LockCount(), 1);
    lock.UnLock();
    EXPECT_TRUE(window.updatesEnabled());
}

}  // namespace
}  // namespace tb
