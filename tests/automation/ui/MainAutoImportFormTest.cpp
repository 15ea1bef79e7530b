// The "Automated Product Import" window offscreen over a history database on
// the test server: the runs with their snapshots as an import leaves them,
// the two comparison grids with their colours and shared columns, the
// display limit, deleting runs, and the toolbar.

#include "automation/ui/MainAutoImportForm.h"
#include "automation/AutoImportTestSupport.h"

#include "app/AppTestSupport.h"
#include "app/DataRelatedMethods.h"
#include "automation/AutoImportData.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringListCollection.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "sources/SourcesCore.h"
#include "support/AllowAllUserAccess.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>

namespace tb {

namespace {

using TMark = TAutoImportComparisonModel::TMark;

}  // namespace

class MainAutoImportFormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        historyName =
            QStringLiteral("autoimport_db_window_%1").arg(QCoreApplication::applicationPid());
        data = std::make_unique<TdmMainDataAutoImport>(
            [] {
                TMySqlConnectOptions options = tb::test::mysqlOptions();
                options.database.clear();
                return options;
            },
            [this] { return historyName; });
        ASSERT_TRUE(data->ReinitDataModule());
    }
    void TearDown() override
    {
        window.reset();
        data.reset();
        tb::test::RawConnection admin;
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(historyName));
        SetUserAccessService(nullptr);
        AppTest::TearDown();
    }
    // A run with its two reduced snapshots of (product_id, model, price).
    int addRun(bool APreview, const QString& ABefore, const QString& AAfter, int AMinutes = 0)
    {
        const int ident =
            data->AddRun(QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(60 * AMinutes),
                QStringLiteral("supplier"), APreview);
        for (const auto& [table, rows] : {std::pair{BeforeImportSnapshotTable(ident), ABefore},
                 std::pair{AfterImportSnapshotTable(ident), AAfter}}) {
            data->Local().execute(QStringLiteral("CREATE TABLE %1 (product_id INT NOT NULL, model "
                                                 "VARCHAR(64), price DECIMAL(15,4))")
                                      .arg(table));
            if (!rows.isEmpty())
                data->Local().execute(QStringLiteral("INSERT INTO %1 VALUES %2").arg(table, rows));
        }
        return ident;
    }
    void open()
    {
        window.reset(TfmChildBase::Create<TMainAutoImportForm>(Ui));
        window->Confirm = [this](const QString& AText) {
            questions << AText;
            return true;
        };
        window->Inform = [this](const QString& AText) { informed << AText; };
        window->Notify = [this](const QString& AText) { notices << AText; };
        window->AddTask = [this](const QString& AMethod, const QString& AConfig) {
            tasks << AMethod + QLatin1Char('=') + AConfig;
        };
    }
    static QStringList headers(QTableView* AGrid)
    {
        QStringList out;
        for (int c = 0; c < AGrid->model()->columnCount(); ++c)
            out << AGrid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }
    static QString cell(QTableView* AGrid, int ARow, int AColumn)
    {
        return AGrid->model()->index(ARow, AColumn).data().toString();
    }
    bool tableExists(const QString& ATable) { return data->HasTable(ATable); }

    QString historyName;
    std::unique_ptr<TdmMainDataAutoImport> data;
    std::unique_ptr<TMainAutoImportForm> window;
    QStringList questions;
    QStringList informed;
    QStringList notices;
    QStringList tasks;
};

// A run that changed one price, deleted a product and added one: the grids
// show the same columns at the same widths, one row per product in id
// order, the changed value blue and bold in both, the deleted product red
// in "Before Import" with an empty row after, the new one green in "After
// Import" with an empty row before; a preview's date is green.
TEST_F(MainAutoImportFormTest, ComparisonGridsMarkChangedDeletedAndNewProducts)
{
    addRun(false, QStringLiteral("(1, 'OLD-1', 5.0000)"), QStringLiteral("(1, 'OLD-1', 6.0000)"));
    const int preview =
        addRun(true, QStringLiteral("(10, 'KEPT', 100.0000), (12, 'GONE', 12.0000)"),
            QStringLiteral("(10, 'KEPT', 120.5000), (11, 'NEW', 7.0000)"), 5);
    open();

    QTableView* history = window->History();
    ASSERT_EQ(history->model()->rowCount(), 2);
    // Newest first, and it is the current run.
    EXPECT_EQ(history->model()->index(0, 0).data(Qt::UserRole).toInt(), preview);
    EXPECT_EQ(history->currentIndex().row(), 0);
    EXPECT_EQ(history->model()->index(0, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
        QColor(Qt::darkGreen));
    EXPECT_FALSE(history->model()->index(1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_EQ(history->model()->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(history->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(headers(history),
        (QStringList{
            QStringLiteral("Snapshot date"), QStringLiteral("Preview"), QStringLiteral("Name")}));

    QTableView* before = window->BeforeGrid();
    QTableView* after = window->AfterGrid();
    const QStringList columns{
        QStringLiteral("Product id"), QStringLiteral("Model"), QStringLiteral("Price")};
    EXPECT_EQ(headers(before), columns);
    EXPECT_EQ(headers(after), columns);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(before->columnWidth(c), after->columnWidth(c)) << c;
    ASSERT_EQ(after->model()->rowCount(), 3);
    ASSERT_EQ(before->model()->rowCount(), 3);
    // Rows in product order: 10 changed, 11 new, 12 deleted.
    const struct {
        int Row;
        QString BeforeId, AfterId;
        TMark BeforePrice, AfterPrice, BeforeModel, AfterModel;
        QColor BeforeColour, AfterColour;  // of the price cells; invalid: none
    } rows[] = {
        {0, QStringLiteral("10"), QStringLiteral("10"), TMark::mChanged, TMark::mChanged,
            TMark::mNone, TMark::mNone, QColor(Qt::blue), QColor(Qt::blue)},
        {1, QString(), QStringLiteral("11"), TMark::mChanged, TMark::mMissing, TMark::mChanged,
            TMark::mMissing, QColor(Qt::blue), QColor(Qt::darkGreen)},
        {2, QStringLiteral("12"), QString(), TMark::mMissing, TMark::mChanged, TMark::mMissing,
            TMark::mChanged, QColor(Qt::red), QColor(Qt::blue)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Row);
        EXPECT_EQ(cell(before, row.Row, 0), row.BeforeId);
        EXPECT_EQ(cell(after, row.Row, 0), row.AfterId);
        EXPECT_EQ(window->BeforeModel()->Mark(row.Row, 2), row.BeforePrice);
        EXPECT_EQ(window->AfterModel()->Mark(row.Row, 2), row.AfterPrice);
        EXPECT_EQ(window->BeforeModel()->Mark(row.Row, 1), row.BeforeModel);
        EXPECT_EQ(window->AfterModel()->Mark(row.Row, 1), row.AfterModel);
        EXPECT_EQ(
            before->model()->index(row.Row, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
            row.BeforeColour);
        EXPECT_EQ(
            after->model()->index(row.Row, 2).data(Qt::ForegroundRole).value<QBrush>().color(),
            row.AfterColour);
        EXPECT_TRUE(after->model()->index(row.Row, 2).data(Qt::FontRole).value<QFont>().bold());
    }
    // An unchanged value of a changed product is plain.
    EXPECT_FALSE(after->model()->index(0, 1).data(Qt::FontRole).isValid());
    EXPECT_EQ(cell(after, 0, 2), QStringLiteral("120.5000"));
    EXPECT_EQ(cell(before, 0, 2), QStringLiteral("100.0000"));

    // Focusing a column in one grid focuses the same column in the other.
    after->setCurrentIndex(after->model()->index(1, 2));
    EXPECT_EQ(before->currentIndex().column(), 2);
    before->setCurrentIndex(before->model()->index(2, 1));
    EXPECT_EQ(after->currentIndex().column(), 1);

    // The older run: its comparison once the refresh has run.
    history->setCurrentIndex(history->model()->index(1, 0));
    ASSERT_TRUE(tb::test::SpinUntil([&] { return after->model()->rowCount() == 1; }));
    EXPECT_EQ(cell(after, 0, 1), QStringLiteral("OLD-1"));
    EXPECT_EQ(window->AfterModel()->Mark(0, 2), TMark::mChanged);
}

// A comparison of 9,999 products is shown, one of 10,000 is not (with the
// notice); a run without snapshots shows none.
TEST_F(MainAutoImportFormTest, ComparisonsFromTheLimitOnAreNotShown)
{
    const QString nine = QStringLiteral("SELECT seq, 'M', 1 FROM seq_1_to_9999");
    const int shown = addRun(false, {}, {});
    data->Local().execute(
        QStringLiteral("INSERT INTO %1 %2").arg(AfterImportSnapshotTable(shown), nine));
    open();
    EXPECT_EQ(window->AfterGrid()->model()->rowCount(), 9999);
    EXPECT_EQ(window->BeforeGrid()->model()->rowCount(), 9999);
    EXPECT_TRUE(notices.isEmpty());

    data->Local().execute(QStringLiteral("INSERT INTO %1 VALUES (10000, 'M', 1)")
                              .arg(AfterImportSnapshotTable(shown)));
    window->RefreshComparison();
    EXPECT_EQ(window->AfterGrid()->model()->rowCount(), 0);
    EXPECT_EQ(window->AfterGrid()->model()->columnCount(), 0);
    EXPECT_EQ(notices,
        QStringList{QStringLiteral(
            "Number of products exceeds the limit.\nSnapshot will not be displayed.")});

    // A real run of a configuration without snapshots.
    data->AddRun(QDateTime(QDate(2026, 4, 1), QTime(9, 0)), QStringLiteral("plain"), false);
    window->RefreshSnapshots();
    // The refresh keeps the chosen run (and says again that it is too large).
    EXPECT_EQ(window->History()->currentIndex().row(), 1);
    EXPECT_EQ(notices.size(), 2);
    window->History()->setCurrentIndex(window->History()->model()->index(0, 0));
    window->RefreshComparison();
    EXPECT_EQ(window->BeforeGrid()->model()->rowCount(), 0);
    EXPECT_EQ(window->AfterGrid()->model()->columnCount(), 0);
    EXPECT_EQ(notices.size(), 2);
}

// "&Delete Snapshot" asks, then deletes every selected run with its two
// tables; the others stay.
TEST_F(MainAutoImportFormTest, DeletingSelectedRunsDropsTheirSnapshots)
{
    const int first = addRun(false, QStringLiteral("(1, 'A', 1)"), QStringLiteral("(1, 'A', 2)"));
    const int second =
        addRun(true, QStringLiteral("(1, 'A', 1)"), QStringLiteral("(1, 'A', 3)"), 1);
    const int kept = addRun(false, QStringLiteral("(1, 'A', 1)"), QStringLiteral("(1, 'A', 4)"), 2);
    open();
    QTableView* history = window->History();
    // Newest first: kept, second, first.
    history->selectionModel()->select(history->model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    history->selectionModel()->select(
        history->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action(QStringLiteral("acDeleteSnapshot"))->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Delete 2 selected records?")});
    for (const int ident : {first, second}) {
        EXPECT_FALSE(tableExists(BeforeImportSnapshotTable(ident))) << ident;
        EXPECT_FALSE(tableExists(AfterImportSnapshotTable(ident))) << ident;
    }
    EXPECT_TRUE(tableExists(AfterImportSnapshotTable(kept)));
    ASSERT_EQ(history->model()->rowCount(), 1);
    EXPECT_EQ(history->model()->index(0, 0).data(Qt::UserRole).toInt(), kept);
    ASSERT_EQ(data->Runs().size(), 1);
}

// The toolbar in its order with its hints; without a configuration the
// run, preview and scheduler commands are off (the scheduler asks for
// one), with one the scheduler's dialog gets the task and its name.
TEST_F(MainAutoImportFormTest, ToolbarFollowsTheChosenConfiguration)
{
    open();
    QStringList captions;
    QStringList hints;
    for (QAction* action : window->findChild<QToolBar*>()->actions()) {
        if (action->isSeparator())
            continue;
        captions << action->text();
        if (!action->toolTip().isEmpty() && action->objectName().startsWith(u"ac"))
            hints << action->toolTip();
    }
    captions.removeAll(QString());
    EXPECT_EQ(captions,
        (QStringList{QStringLiteral("&Create or Modify Import Configuration"),
            QStringLiteral("&Preview Import"), QStringLiteral("&Run Import"),
            QStringLiteral("&Refresh"), QStringLiteral("&Delete Snapshot"),
            QStringLiteral("&Add Current Import to Scheduler"),
            QStringLiteral("&Show Scheduled Tasks"), QStringLiteral("Autosize Columns")}));
    EXPECT_EQ(hints,
        (QStringList{QStringLiteral("Configure import wizard"), QStringLiteral("Preview import"),
            QStringLiteral("Import data"), QStringLiteral("Refresh snapshots"),
            QStringLiteral("Delete selected snapshot"),
            QStringLiteral("Add Import to scheduler with current configuration"),
            QStringLiteral("Show scheduled tasks list"), QStringLiteral("Apply best fit")}));
    EXPECT_EQ(window->Configurations()->count(), 0);
    for (const char* name : {"acPreview", "acRun", "acAddToScheduler", "acDeleteSnapshot"})
        EXPECT_FALSE(window->Action(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(window->Action(QStringLiteral("acRefresh"))->isEnabled());
    window->AddToScheduler();
    EXPECT_EQ(informed, QStringList{QStringLiteral("Please, select import configuration")});
    EXPECT_TRUE(tasks.isEmpty());

    TStringListCollection configs;
    for (const QString& name : {QStringLiteral("supplier"), QStringLiteral("another")})
        configs.GetListByName(name) =
            TStringList(QStringList{QStringLiteral("ConfigName=") + name});
    ASSERT_TRUE(SaveConfigurationToRegistry(
        configs, QStringLiteral("Products_Import_Config_List"), &ManagerSettings().SecretStore()));
    window->Action(QStringLiteral("acRefresh"))->trigger();
    ASSERT_EQ(window->Configurations()->count(), 2);
    window->FillConfigList(QStringLiteral(" supplier "));
    EXPECT_EQ(window->Configurations()->currentText(), QStringLiteral("supplier"));
    for (const char* name : {"acPreview", "acRun", "acAddToScheduler"})
        EXPECT_TRUE(window->Action(QString::fromLatin1(name))->isEnabled()) << name;
    window->Action(QStringLiteral("acAddToScheduler"))->trigger();
    EXPECT_EQ(tasks, QStringList{QStringLiteral("automated_product_import=supplier")});
}

// "&Run Import" of a supplier's CSV with two new prices and a new product
// on a shop (both fixtures): the log in "Import Results", the run is the
// newest row and chosen, the two prices blue in both grids, the new product
// green after with an empty row before, the grids filled once. Its model
// and name, which the shop keeps escaped, are shown and searched as typed.
TEST_F(MainAutoImportFormTest, ARunShowsWhatTheImportChanged)
{
    RegisterSourcesCore();
    TModelProductsImport::Register();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const tb::test::OpenCart version :
        {tb::test::OpenCart::V2302, tb::test::OpenCart::V3038}) {
        SCOPED_TRACE(version == tb::test::OpenCart::V2302 ? "2.3" : "3.0");
        tb::test::ScratchDatabase shop(QStringLiteral("autoimpwin"));
        shop.loadOpenCart(version);
        TConfigItem* item = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        tb::test::PointAtTestServer(item, shop.name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        auto main = std::make_unique<TTbConnection>();
        main->ReinitFromConfigItem(QStringLiteral("shop"));
        main->Connect();
        TMainConnectionAccess access;
        access.Connection = [&main] { return main.get(); };
        auto methods = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(methods);
        const TScopeExit unset([] { SetDataRelatedMethods(nullptr); });
        const QList<QStringList> models = shop.connection().rows(
            QStringLiteral("SELECT model FROM oc_product ORDER BY product_id LIMIT 2"));
        ASSERT_EQ(models.size(), 2);
        const QString csv = QDir(folder.path()).filePath(QStringLiteral("supplier.csv"));
        autoimporttest::writeSupplierFile(csv, models[0][0], models[1][0],
            QStringLiteral("FISH&CHIPS-1"), QStringLiteral("Fish & Chips"));
        autoimporttest::saveConfig(QStringLiteral("supplier"), csv, true);

        open();
        QStringList results;
        window->ShowResults = [&results](const QString& ALog) { results << ALog; };
        window->FillConfigList(QStringLiteral("supplier"));
        // The grids are filled once, with the new run's comparison.
        QSignalSpy beforeFilled(window->BeforeModel(), &QAbstractItemModel::modelReset);
        QSignalSpy afterFilled(window->AfterModel(), &QAbstractItemModel::modelReset);
        window->Action(QStringLiteral("acRun"))->trigger();
        EXPECT_EQ(beforeFilled.size(), 1);
        EXPECT_EQ(afterFilled.size(), 1);
        ASSERT_EQ(results.size(), 1);
        EXPECT_TRUE(results[0].contains(QStringLiteral("Automated product import results")))
            << results[0].toStdString();
        EXPECT_TRUE(window->isEnabled());
        const QList<TAutoImportRun> runs = data->Runs();
        ASSERT_FALSE(runs.isEmpty());
        EXPECT_EQ(window->History()->currentIndex().data(Qt::UserRole).toInt(), runs.last().Ident);

        TAutoImportComparisonModel* before = window->BeforeModel();
        TAutoImportComparisonModel* after = window->AfterModel();
        ASSERT_EQ(after->rowCount(), 3);
        auto column = [after](const QString& ALabel) {
            for (int c = 0; c < after->columnCount(); ++c)
                if (after->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == ALabel)
                    return c;
            return -1;
        };
        const int price = column(QStringLiteral("Price"));
        ASSERT_GE(price, 0);
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(before->Mark(row, price), TMark::mChanged) << row;
            EXPECT_EQ(after->Mark(row, price), TMark::mChanged) << row;
        }
        EXPECT_EQ(after->Mark(2, price), TMark::mMissing);
        EXPECT_EQ(after->index(2, price).data().toString().toDouble(), 99.99);
        EXPECT_TRUE(before->index(2, before->ProductIdColumn()).data().toString().isEmpty());
        // The shop holds the texts escaped, the grid shows them as typed.
        const QList<QStringList> stored = shop.connection().rows(
            QStringLiteral("SELECT p.model, pd.name FROM oc_product p JOIN oc_product_description "
                           "pd ON pd.product_id = p.product_id AND pd.language_id = 1 WHERE "
                           "p.model LIKE 'FISH%'"));
        ASSERT_EQ(stored.size(), 1);
        const struct {
            QString Label, Stored, Shown;
        } texts[] = {
            {QStringLiteral("Model"), QStringLiteral("FISH&amp;CHIPS-1"),
                QStringLiteral("FISH&CHIPS-1")},
            {QStringLiteral("Name"), QStringLiteral("Fish &amp; Chips"),
                QStringLiteral("Fish & Chips")},
        };
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(texts[i].Label.toStdString());
            EXPECT_EQ(stored[0][i], texts[i].Stored);
            ASSERT_GE(column(texts[i].Label), 0);
            EXPECT_EQ(after->index(2, column(texts[i].Label)).data().toString(), texts[i].Shown);
            EXPECT_EQ(after->Mark(2, column(texts[i].Label)), TMark::mMissing);
        }
        // The search goes by the text as shown.
        TAutoImportComparisonGrid* grid = window->AfterGrid();
        grid->setCurrentIndex(after->index(0, column(QStringLiteral("Name"))));
        QTest::keyClicks(grid, QStringLiteral("fish & c"));
        EXPECT_EQ(grid->SearchText(), QStringLiteral("fish & c"));
        EXPECT_EQ(grid->currentIndex().row(), 2);
        window.reset();
        data->DeleteRuns({runs.last().Ident});
    }
}

// Under each history row its configuration's name across the whole row,
// wrapped to the grid's width and cut at five lines (the last elided), the
// row as tall as its preview, laid out once and not at every paint; a wider
// grid takes fewer lines, and new names their own.
TEST_F(MainAutoImportFormTest, HistoryRowsPreviewTheirNames)
{
    const QString longName = QStringLiteral("supplier ").repeated(13).trimmed();
    const QString midName = QStringLiteral("nightly price list of the supplier");
    data->AddRun(QDateTime(QDate(2026, 3, 1), QTime(10, 0)), QStringLiteral("short"), false);
    data->AddRun(QDateTime(QDate(2026, 3, 2), QTime(10, 0)), longName, true);
    data->AddRun(QDateTime(QDate(2026, 3, 3), QTime(10, 0)),
        QStringLiteral("first line\nsecond line"), false);
    const int mid = data->AddRun(QDateTime(QDate(2026, 3, 4), QTime(10, 0)), midName, false);
    open();
    window->resize(1200, 700);
    window->show();
    TAutoImportHistoryGrid* history = window->History();
    const int lineSpacing = history->fontMetrics().lineSpacing();
    // Newest first: mid, two lines, long, short.
    ASSERT_EQ(history->model()->rowCount(), 4);
    history->setFixedWidth(150);
    ASSERT_TRUE(tb::test::SpinUntil([&] {
        return history->width() == 150 && history->rowHeight(0) == history->sizeHintForRow(0);
    }));

    EXPECT_EQ(history->PreviewLines(3), QStringList{QStringLiteral("short")});
    EXPECT_EQ(history->PreviewLines(1),
        (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
    const QStringList cut = history->PreviewLines(2);
    ASSERT_EQ(cut.size(), TAutoImportHistoryGrid::kPreviewLines);
    EXPECT_TRUE(cut.last().endsWith(QChar(0x2026))) << cut.last().toStdString();
    for (const QString& line : cut)
        EXPECT_TRUE(longName.contains(line.chopped(line.endsWith(QChar(0x2026)) ? 1 : 0)))
            << line.toStdString();
    EXPECT_EQ(history->rowHeight(2) - history->rowHeight(3),
        (TAutoImportHistoryGrid::kPreviewLines - 1) * lineSpacing);
    EXPECT_EQ(history->rowHeight(1) - history->rowHeight(3), lineSpacing);
    const qsizetype midLines = history->PreviewLines(0).size();
    EXPECT_GT(midLines, 1);

    // Each preview is laid out once: painting again lays out none.
    history->viewport()->grab();
    const int laidOut = history->PreviewLayouts();
    for (int i = 0; i < 3; ++i)
        history->viewport()->grab();
    EXPECT_EQ(history->PreviewLayouts(), laidOut);

    // The name is drawn in the preview's part of the row, below the cells.
    const QImage picture = history->viewport()->grab().toImage();
    const QColor base = history->palette().color(QPalette::Base);
    const int top =
        history->rowViewportPosition(3) + history->rowHeight(3) - history->PreviewHeight(3);
    int inked = 0;
    for (int y = top; y < top + history->PreviewHeight(3) - 1; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixelColor(x, y) != base
                && picture.pixelColor(x, y) != history->palette().color(QPalette::Highlight))
                ++inked;
    EXPECT_GT(inked, 20);

    history->setFixedWidth(1000);
    ASSERT_TRUE(tb::test::SpinUntil([&] {
        return history->PreviewLines(0).size() == 1
            && history->rowHeight(0) == history->rowHeight(3);
    }));

    // A refreshed history previews the names it holds now: the newest run
    // is another one.
    data->DeleteRuns({mid});
    data->AddRun(QDateTime(QDate(2026, 3, 5), QTime(10, 0)), longName, false);
    window->RefreshSnapshots();
    ASSERT_EQ(history->model()->rowCount(), 4);
    EXPECT_EQ(history->PreviewLines(0).join(u' '), longName);
    EXPECT_EQ(history->PreviewLines(1),
        (QStringList{QStringLiteral("first line"), QStringLiteral("second line")}));
}

// A cell shows at most three lines: its row grows with its text at the
// column's width up to three lines and no further, and follows a column
// made wider.
TEST_F(MainAutoImportFormTest, ComparisonCellsTakeAtMostThreeLines)
{
    const int run = addRun(false,
        QStringLiteral("(1, 'MMMM', 1), (2, 'MMMM MMMM', 1), (3, 'MMMM MMMM MMMM MMMM MMMM', 1), "
                       "(4, 'MMMM MMMM MMMM', 1)"),
        QStringLiteral("(1, 'MMMM', 2), (2, 'MMMM MMMM', 2), (3, 'MMMM MMMM MMMM MMMM MMMM', 2), "
                       "(4, 'MMMM MMMM MMMM', 2)"));
    ASSERT_GT(run, 0);
    open();
    window->resize(1200, 700);
    window->show();
    TAutoImportComparisonGrid* after = window->AfterGrid();
    ASSERT_EQ(after->model()->rowCount(), 4);
    const QFontMetrics metrics(after->font());
    const int margin =
        after->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, after) + 1;
    // Room for eight letters: "MMMM MMMM" needs two lines.
    after->setColumnWidth(
        1, metrics.horizontalAdvance(QStringLiteral("MMMMMMMM")) + 2 * margin + 2);
    const int oneLine = after->verticalHeader()->defaultSectionSize();
    const int lineSpacing = metrics.lineSpacing();
    ASSERT_TRUE(tb::test::SpinUntil([&] { return after->rowHeight(2) != oneLine; }));
    EXPECT_EQ(after->rowHeight(0), oneLine);
    EXPECT_EQ(after->rowHeight(1), oneLine + lineSpacing);
    EXPECT_EQ(after->rowHeight(2), oneLine + 2 * lineSpacing);
    EXPECT_EQ(after->rowHeight(3), oneLine + 2 * lineSpacing);
    // The cut text is drawn as three lines, as the text of three is: its ink
    // stands as high and as low in its cell.
    QCoreApplication::processEvents();
    const QImage picture = after->viewport()->grab().toImage();
    auto inkRows = [&](int ARow) {
        const QRect cell = after->visualRect(after->model()->index(ARow, 1));
        const QColor base = picture.pixelColor(cell.left() + 1, cell.top() + 1);
        int first = -1;
        int last = -1;
        for (int y = cell.top(); y < cell.bottom(); ++y)
            for (int x = cell.left() + 1; x < cell.right() - 1; ++x)
                if (picture.pixelColor(x, y) != base) {
                    if (first < 0)
                        first = y - cell.top();
                    last = y - cell.top();
                    break;
                }
        return std::pair{first, last};
    };
    EXPECT_GE(inkRows(3).first, 0);
    EXPECT_EQ(inkRows(2), inkRows(3));
    EXPECT_EQ(window->BeforeGrid()->rowHeight(2), window->BeforeGrid()->rowHeight(0));

    after->setColumnWidth(1, 1000);
    ASSERT_TRUE(tb::test::SpinUntil([&] { return after->rowHeight(2) == oneLine; }));
    EXPECT_EQ(after->rowHeight(1), oneLine);
}

// Typing in a comparison grid searches the focused column from the focused
// row on (ignoring case, going round), marks what it found, refuses a key
// that matches nothing, steps with Ctrl+Down and Ctrl+Up, takes back with
// Backspace and ends with Esc or a click.
TEST_F(MainAutoImportFormTest, TypingSearchesTheFocusedColumn)
{
    addRun(false,
        QStringLiteral("(1, 'ALPHA-1', 10), (2, 'BETA-1', 20), (3, 'ALPHA-2', 30), (4, 'BETA-2', "
                       "40)"),
        QStringLiteral("(1, 'ALPHA-1', 11), (2, 'BETA-1', 21), (3, 'ALPHA-2', 31), (4, 'BETA-2', "
                       "41)"));
    open();
    window->resize(1200, 700);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    TAutoImportComparisonGrid* after = window->AfterGrid();
    ASSERT_EQ(after->model()->rowCount(), 4);
    after->setFocus();
    after->setCurrentIndex(after->model()->index(1, 1));
    auto at = [after] { return std::pair{after->currentIndex().row(), after->SearchText()}; };
    using TAt = std::pair<int, QString>;
    // The found part is marked: the cell is drawn otherwise than without a
    // search.
    auto picture = [after] {
        return after->viewport()->grab(after->visualRect(after->currentIndex())).toImage();
    };
    QCoreApplication::processEvents();
    const QImage plain = picture();

    QTest::keyClicks(after, QStringLiteral("be"));
    EXPECT_EQ(at(), TAt(1, QStringLiteral("be")));
    EXPECT_NE(picture(), plain);
    QTest::keyClick(after, Qt::Key_T);
    EXPECT_EQ(at(), TAt(1, QStringLiteral("bet")));
    QTest::keyClick(after, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(at(), TAt(3, QStringLiteral("bet")));
    QTest::keyClick(after, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(at(), TAt(3, QStringLiteral("bet")));
    QTest::keyClick(after, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(at(), TAt(1, QStringLiteral("bet")));
    QTest::keyClick(after, Qt::Key_X);
    EXPECT_EQ(at(), TAt(1, QStringLiteral("bet")));
    QTest::keyClick(after, Qt::Key_Backspace);
    EXPECT_EQ(at(), TAt(1, QStringLiteral("be")));
    QTest::keyClick(after, Qt::Key_Escape);
    EXPECT_EQ(at(), TAt(1, QString()));
    EXPECT_EQ(picture(), plain);
    // A new search starts from the focused row and goes round.
    QTest::keyClicks(after, QStringLiteral("alpha-"));
    EXPECT_EQ(at(), TAt(2, QStringLiteral("alpha-")));
    QTest::keyClick(after, Qt::Key_1);
    EXPECT_EQ(at(), TAt(0, QStringLiteral("alpha-1")));
    // The before grid follows the focused column.
    EXPECT_EQ(window->BeforeGrid()->currentIndex().column(), 1);
    // A key of its own ends the search and does its own work.
    QTest::keyClick(after, Qt::Key_Down);
    EXPECT_EQ(at(), TAt(1, QString()));

    // Another column: the prices.
    after->setCurrentIndex(after->model()->index(0, 2));
    QTest::keyClicks(after, QStringLiteral("3"));
    EXPECT_EQ(at(), TAt(2, QStringLiteral("3")));
    const QRect cell = after->visualRect(after->model()->index(3, 0));
    QTest::mouseClick(after->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(at(), TAt(3, QString()));
}

}  // namespace tb
