// The Drive browser on the run's Google stand-in, offscreen: a deep folder
// listed through its pages, the cache and Refresh, the search as the
// stand-in's parser reads it, the list's columns, "New Sheet", the closing
// rules, and the account check before the browser opens.

#include "sources/ui/GDriveExplorer.h"

#include "foundation/FormatConverter.h"
#include "foundation/FormatSettings.h"
#include "sources/GSheetsTestSupport.h"
#include "sources/cloud/ViewModelGoogleDrive.h"
#include "sources/ui/FileSourceGSheets.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"

#include <QtCore/QPointer>
#include <QtCore/QTimeZone>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::gsheetstest;
using namespace Qt::StringLiterals;

namespace {

QJsonObject GDriveExplorerFile(const QString& AId, const QString& AName, const QString& AMime,
    const QString& AParent, qint64 ASize = 0, const QJsonArray& AOwners = {})
{
    QJsonObject file{{u"id"_s, AId}, {u"name"_s, AName}, {u"mimeType"_s, AMime},
        {u"parents"_s, QJsonArray{AParent}}, {u"modifiedTime"_s, u"2024-04-30T08:15:00.000Z"_s}};
    // The size goes in as a decimal string and is left out when zero, which the list shows as "-".
    if (ASize > 0)
        file.insert(u"size"_s, QString::number(ASize));
    if (!AOwners.isEmpty())
        file.insert(u"owners"_s, AOwners);
    return file;
}

// My Drive > Prices > 2024 with 1,234 spreadsheets and a document, and an
// "O'Brien & Sons" sheet in Prices.
struct TGDriveExplorerFixture : TGSheetsFixture {
    TGDriveExplorerFixture()
    {
        // Set before the dialog is shown, because showing it already starts the first load.
        ManagerSettings().SetSettings(ServiceKeys::GoogleApiUrl, Env("TB_TEST_GOOGLE_URL"));
        // Prices has this id as its parent, so it is the one row expected under "My Drive".
        const QString root = u"root-"_s + client.clientId.left(12);
        QJsonArray files{GDriveExplorerFile(u"f-prices"_s, u"Prices"_s, kFolderMimeType, root),
            GDriveExplorerFile(u"f-2024"_s, u"2024"_s, kFolderMimeType, u"f-prices"_s),
            GDriveExplorerFile(
                u"s-obrien"_s, u"O'Brien & Sons #1 prices"_s, kSpreadsheetMimeType, u"f-prices"_s),
            GDriveExplorerFile(u"s-big"_s, u"A big sheet"_s, kSpreadsheetMimeType, u"f-2024"_s,
                5LL * 1024 * 1024 * 1024,
                QJsonArray{QJsonObject{{u"displayName"_s, u"Ann Baker"_s}, {u"me"_s, false}}}),
            GDriveExplorerFile(u"s-mine"_s, u"A mine"_s, kSpreadsheetMimeType, u"f-2024"_s, 0,
                QJsonArray{QJsonObject{{u"displayName"_s, u"Shop Owner"_s}, {u"me"_s, true}}}),
            GDriveExplorerFile(u"d-notes"_s, u"Notes"_s, kDocumentMimeType, u"f-2024"_s)};
        // 3 to 1234 gives 1,232 sheets, which with "A big sheet" and "A mine" makes the 1,234 that
        // the tests count. The name is padded to four digits but the id is not: n = 3 is "Sheet
        // 0003" with id "s-3".
        for (int n = 3; n <= 1234; ++n)
            files.append(GDriveExplorerFile(u"s-%1"_s.arg(n),
                u"Sheet %1"_s.arg(n, 4, 10, QChar(u'0')), kSpreadsheetMimeType, u"f-2024"_s));
        GSheetsPeerCall(u"/_drive"_s,
            QJsonDocument(QJsonObject{{u"client_id"_s, client.clientId}, {u"files"_s, files}})
                .toJson(QJsonDocument::Compact));
        // Folders must pass the filter as well as spreadsheets, or there would be no Prices or
        // 2024 row to open.
        model.AddFilterMimeType(kFolderMimeType);
        model.AddFilterMimeType(kSpreadsheetMimeType);
        explorer = std::make_unique<TGDriveExplorer>();
        explorer->SetViewModel(&model);
        explorer->show();
        // A fatal ASSERT cannot be used in a constructor, so a failed wait is recorded and the
        // test still runs on.
        EXPECT_TRUE(WaitLoaded());
    }
    ~TGDriveExplorerFixture()
    {
        // The dialog goes first and the events still posted are delivered here, while the model it
        // points to is alive.
        explorer.reset();
        QCoreApplication::sendPostedEvents();
    }

    bool WaitLoaded()
    {
        // Not loading is not enough: an active timer means a load that is scheduled but not yet
        // begun, and an empty path label means that no folder has been shown yet.
        return test::SpinUntil([this] {
            return !explorer->Loading() && !explorer->tmrLoadData.isActive()
                && !explorer->lbPath()->text().isEmpty();
        });
    }
    QTreeWidgetItem* Item(const QString& AName) const
    {
        // Exact match on the name column; of equal names the first row is returned, and null when
        // there is none.
        const auto found = explorer->lvFiles()->findItems(AName, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Open(const QString& AName)
    {
        // The assertions here return from Open and not from the calling test, which goes on after
        // a failure.
        QTreeWidgetItem* item = Item(AName);
        ASSERT_NE(item, nullptr) << AName.toStdString();
        emit explorer->lvFiles()->itemDoubleClicked(item, 0);
        ASSERT_TRUE(WaitLoaded());
    }
    int Files() const { return explorer->lvFiles()->topLevelItemCount(); }
    QString LastQuery() const
    {
        // Folder listings go to the same path, so the "name contains" clause picks out the
        // searches. Later entries overwrite earlier ones, and the result is empty if no search was
        // sent.
        QString last;
        for (const QJsonObject& entry : CloudPeerLog())
            if (entry.value("path"_L1).toString() == "/drive/v3/files"_L1
                && entry.value("method"_L1).toString() == "GET"_L1
                && CloudField(CloudQueryOf(entry), "q").contains(u"name contains"_s))
                last = CloudField(CloudQueryOf(entry), "q");
        return last;
    }

    // Declared before the dialog, so it is destroyed after it.
    TViewModelGoogleDrive model{oauth};
    std::unique_ptr<TGDriveExplorer> explorer;
};

}  // namespace

TEST(GDriveExplorer, BrowsesPagedFoldersFromItsCacheUntilRefresh)
{
    TGDriveExplorerFixture f;
    EXPECT_EQ(f.explorer->lbPath()->text(), u"My Drive"_s);
    ASSERT_EQ(f.Files(), 1);
    f.Open(u"Prices"_s);
    EXPECT_EQ(f.explorer->lbPath()->text(), u"My Drive > Prices"_s);
    ASSERT_EQ(f.explorer->lvFiles()->topLevelItem(0)->text(0), u"2024"_s);
    const int before = f.model.RequestCount();
    f.Open(u"2024"_s);
    EXPECT_EQ(f.explorer->lbPath()->text(), u"My Drive > Prices > 2024"_s);
    // Every spreadsheet, in pages of 500; the document is filtered out.
    EXPECT_EQ(f.Files(), 1234);
    // 1,234 rows at 500 a page take three requests: 500, 500 and 234.
    EXPECT_EQ(f.model.RequestCount() - before, 3);
    EXPECT_EQ(f.Item(u"Notes"_s), nullptr);
    EXPECT_EQ(f.explorer->tvFolders()->currentItem()->text(1), u"f-2024"_s);

    QTreeWidgetItem* big = f.Item(u"A big sheet"_s);
    QTreeWidgetItem* mine = f.Item(u"A mine"_s);
    QTreeWidgetItem* plain = f.Item(u"Sheet 0003"_s);
    ASSERT_TRUE(big && mine && plain);
    EXPECT_EQ(big->text(1), u"Ann Baker"_s);
    // 5 * 1024^3 bytes, so the unit is binary.
    EXPECT_EQ(big->text(3), u"5.0 GiB"_s);
    // The owner entry flagged "me" is shown as that word in place of its display name, "Shop
    // Owner".
    EXPECT_EQ(mine->text(1), u"me"_s);
    EXPECT_EQ(plain->text(1), QString());
    EXPECT_EQ(plain->text(3), u"-"_s);
    // Local time in the program's format, not the service's UTC text.
    EXPECT_EQ(plain->text(2),
        TFormatConverter(GetUserFormatSettings())
            .DateTimeToStr(
                QDateTime(QDate(2024, 4, 30), QTime(8, 15), QTimeZone::utc()).toLocalTime()));

    // Back to Prices and into 2024 again through the tree: from the cache.
    const int cached = f.model.RequestCount();
    QTreeWidgetItem* prices = f.explorer->tvFolders()->currentItem()->parent();
    ASSERT_NE(prices, nullptr);
    f.explorer->tvFolders()->setCurrentItem(prices);
    ASSERT_TRUE(f.WaitLoaded());
    EXPECT_EQ(f.explorer->lbPath()->text(), u"My Drive > Prices"_s);
    f.explorer->tvFolders()->setCurrentItem(prices->child(0));
    ASSERT_TRUE(f.WaitLoaded());
    EXPECT_EQ(f.Files(), 1234);
    EXPECT_EQ(f.model.RequestCount(), cached);
    f.explorer->acRefresh()->trigger();
    // Loading is already true when trigger returns, so the wait below cannot pass on the old
    // listing.
    EXPECT_TRUE(f.explorer->Loading());
    ASSERT_TRUE(f.WaitLoaded());
    EXPECT_EQ(f.Files(), 1234);
    EXPECT_EQ(f.model.RequestCount() - cached, 3);
}

TEST(GDriveExplorer, SearchesAsTypedAndEscapeClearsWithoutClosing)
{
    TGDriveExplorerFixture f;
    f.explorer->edSearch()->setFocus();
    QTest::keyClicks(f.explorer->edSearch(), u"O'Brien & Sons"_s);
    QTest::keyClick(f.explorer->edSearch(), Qt::Key_Return);
    // Read without a wait, so the search has to be complete when the Return key press returns. The
    // apostrophe reaches the service as \' because it would otherwise end the quoted name.
    EXPECT_EQ(f.LastQuery(),
        u"name contains 'O\\'Brien & Sons' and trashed = False and mimeType = "
        "'application/vnd.google-apps.spreadsheet'"_s);
    EXPECT_EQ(f.explorer->lbPath()->text(), u"Search results"_s);
    ASSERT_EQ(f.Files(), 1);
    EXPECT_EQ(f.explorer->lvFiles()->topLevelItem(0)->text(0), u"O'Brien & Sons #1 prices"_s);

    QTest::keyClick(f.explorer->edSearch(), Qt::Key_Escape);
    EXPECT_TRUE(f.explorer->isVisible());
    EXPECT_TRUE(f.explorer->edSearch()->text().isEmpty());
    ASSERT_TRUE(f.WaitLoaded());
    EXPECT_EQ(f.explorer->lbPath()->text(), u"My Drive"_s);
    EXPECT_EQ(f.Files(), 1);

    // Cancel while a load runs is refused; afterwards it closes.
    f.explorer->lvFiles()->setFocus();
    f.explorer->acRefresh()->trigger();
    f.explorer->reject();
    EXPECT_TRUE(f.explorer->isVisible());
    ASSERT_TRUE(f.WaitLoaded());
    f.explorer->reject();
    EXPECT_FALSE(f.explorer->isVisible());
}

TEST(GDriveExplorer, ALoadThatEndsAfterTheDialogWentIsDropped)
{
    TGDriveExplorerFixture f;
    f.explorer->LoadData(u"f-prices"_s, false);
    // Makes sure that the dialog is destroyed in the middle of a load; with a finished one the
    // test would prove nothing.
    ASSERT_TRUE(f.explorer->Loading());
    // The dialog goes while the worker still loads: the worker ends its load
    // on the view model, and the answer meant for the dialog is dropped.
    f.explorer.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(f.model.ActiveFolderID(), u"f-prices"_s);
    // The folder 2024 and the O'Brien sheet. Nothing waits after the reset, so the load must have
    // ended by now.
    EXPECT_EQ(f.model.GetFilesList(u"f-prices"_s).size(), 2);
}

TEST(GDriveExplorer, NewSheetIsCreatedUnderItsNameOrRemovedWhenRefused)
{
    TGDriveExplorerFixture f;
    f.Open(u"Prices"_s);
    const int before = f.Files();
    // The cases run in one dialog and their rows add up: 2 at the start, 3 after "Stock 2025", 4
    // after "New file", and still 4 after the refused one.
    const struct {
        const char16_t* typed;  // null: the edit is given up
        bool refused;
        const char16_t* listed;
    } cases[] = {
        {u"Stock 2025", false, u"Stock 2025"},
        {nullptr, false, u"New file"},
        {u"Refused", true, nullptr},
    };
    int expected = before;
    for (const auto& c : cases) {
        // Scripted just before the trigger, so the two earlier creations succeed.
        if (c.refused)
            ScriptPeer(f.client, u"create"_s, u"500"_s);
        f.explorer->acNewSheet()->trigger();
        // The guarded pointer turns null when the editor is deleted, which is how the wait below
        // sees that editing has ended.
        const QPointer<QWidget> editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << "no name editor";
        if (c.typed) {
            static_cast<QLineEdit*>(editor.data())->setText(QString::fromUtf16(c.typed));
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        // The view commits and closes its editor in a queued call.
        ASSERT_TRUE(test::SpinUntil([&] { return editor.isNull(); }));
        EXPECT_TRUE(f.explorer->isVisible());
        if (!c.refused)
            ++expected;
        EXPECT_EQ(f.Files(), expected);
        if (!c.listed)
            continue;
        QTreeWidgetItem* item = f.Item(QString::fromUtf16(c.listed));
        ASSERT_NE(item, nullptr);
        // The seeded ids start with "f-", "s-" or "d-", so this prefix shows that the row carries
        // the id of a newly created file.
        EXPECT_TRUE(item->data(0, Qt::UserRole).toString().startsWith(u"file-"_s));
        // The model's own list must hold the new name too, not just the widget.
        bool kept = false;
        for (const TDriveFile& file : f.model.GetFilesList(u"f-prices"_s))
            kept = kept || file.FName == QString::fromUtf16(c.listed);
        EXPECT_TRUE(kept);
    }
    EXPECT_EQ(f.Item(u"Refused"_s), nullptr);
}

TEST(GDriveExplorer, TheAccountCheckSaysGooglesMessageBeforeTheBrowserOpens)
{
    TGDriveExplorerFixture f;
    // The fixture's dialog is removed first, so a browser seen by the timer below can only be one
    // opened by the source.
    f.explorer.reset();
    RegisterGDriveExplorer();
    TFileSourceGSheets source;
    source.SetServiceName(f.account);
    ScriptPeer(f.client, u"about"_s, u"403"_s);
    bool opened = false;
    QTimer watch;
    // If the browser did open modally, Execute would block in its event loop. The timer still
    // fires there, notes the dialog and closes it, so the test fails instead of hanging.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (qobject_cast<TGDriveExplorer*>(QApplication::activeModalWidget())) {
            opened = true;
            QApplication::activeModalWidget()->close();
        }
    });
    watch.start(10);
    try {
        source.Execute();
        ADD_FAILURE() << "no error";
    } catch (const EFileSourceGSheetsException& e) {
        EXPECT_EQ(ExceptionText(e), u"The user has not granted the app access to Drive."_s);
    }
    EXPECT_FALSE(opened);
}

}  // namespace tb
