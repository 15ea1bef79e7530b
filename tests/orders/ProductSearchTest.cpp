// The product search dialog offscreen on both shop schemas, with the real
// search on the test server: texts with quotes, backslashes and the LIKE
// wildcards under the server's default mode and with NO_BACKSLASH_ESCAPES,
// the fields searched when none is ticked, the special and disabled
// filters, the ids left out, the limit, the keys of the search text, the
// chosen row (texts as typed) and the search remembered for the next open.
#include "orders/SearchProduct.h"
#include "ui/UiTestSupport.h"

#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "platform/grid/GridView.h"
#include "support/OrderSeeds.h"
#include "support/WaitUntil.h"

#include <QtCore/QSet>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives the real product search dialog against a seeded shop database and compares the product
// ids it lists, and the row it hands back, with fixed ids or with what direct SQL finds. Each test
// opens a dialog through the fixture, sets its boxes, and runs Search, which types a text, clicks
// Find and reads the ids from the grid. Holding and AllIds get their answers through the Shop
// connection, without the dialog's own query. The SQL builder and the modal entry points are also
// called directly, without the fixture's dialog.
class ProductSearchTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        Shop.exec(u"SET SESSION sql_mode = ''"_s);
        test::SeedSearchProducts(Shop.connection());
    }
    void TearDown() override
    {
        // The dialog goes before the base fixture is torn down. The QPointer is null if no dialog
        // was opened or it is already gone, and deleting null does nothing.
        delete Dialog.data();
        ShopTest::TearDown();
    }
    // The fixture owns the dialog. A second call destroys the first one, so pointers to it or its
    // child widgets must not be used afterwards.
    TfmSearchProduct* Open()
    {
        delete Dialog.data();
        Dialog = new TfmSearchProduct;
        Dialog->show();
        return Dialog;
    }
    // The ids listed after a search for the text, in ascending order.
    QList<int> Search(const QString& AText)
    {
        Dialog->edSearch()->setText(AText);
        Dialog->btnFind()->click();
        // Without this check a failed query could pass for a search that found nothing.
        EXPECT_TRUE(Dialog->Success()) << AText.toStdString();
        QList<int> ids;
        for (qint64 id : Dialog->gtvProducts()->GetGridViewDataRecords(u"product_id"_s))
            ids.append(int(id));
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The ids of the products with the text in one of the searched
    // columns, as the database finds them without any pattern.
    QList<int> Holding(const QString& AStored)
    {
        const QString literal =
            QString(AStored).replace(u"\\"_s, u"\\\\"_s).replace(u"'"_s, u"''"_s);
        QStringList columns = {u"CAST(p.product_id AS CHAR)"_s, u"pd.name"_s, u"p.model"_s,
            u"p.sku"_s, u"p.upc"_s, u"p.ean"_s, u"p.jan"_s, u"p.isbn"_s, u"p.mpn"_s};
        // The two-argument arg() fills both places in one pass, so a percent sign in the text is
        // not taken for a placeholder.
        for (QString& column : columns)
            column = u"LOCATE('%1', LOWER(%2)) > 0"_s.arg(literal, column);
        QList<int> ids;
        // The left join keeps products that have no description in language 1; their null name
        // leaves the other columns to decide. The order matches the sorted list of Search.
        for (const QStringList& row : Shop.connection().rows(
                 u"SELECT p.product_id FROM oc_product p LEFT JOIN oc_product_description pd ON "
                 "pd.product_id = p.product_id AND pd.language_id = 1 WHERE %1 ORDER BY 1"_s.arg(
                     columns.join(u" OR "_s))))
            ids.append(row.value(0).toInt());
        return ids;
    }
    QList<int> AllIds()
    {
        QList<int> ids;
        for (const QStringList& row :
            Shop.connection().rows(u"SELECT product_id FROM oc_product ORDER BY 1"_s))
            ids.append(row.value(0).toInt());
        return ids;
    }
    // AMode: an SQL expression.
    void SetMainSessionMode(const QString& AMode)
    {
        // The mode is inserted unquoted, so DEFAULT and a CONCAT call both work. A plain mode name
        // would need its own quotes.
        TDataOperator::GetConnection()->Connection().execute(
            u"SET SESSION sql_mode = %1"_s.arg(AMode));
    }
    void Tick(const QString& ACaption)
    {
        const QList<QListWidgetItem*> items =
            Dialog->clbFields()->findItems(ACaption, Qt::MatchExactly);
        // A failed ASSERT leaves only this helper, not the test that called it. Ticks add up, as
        // nothing here clears the earlier ones.
        ASSERT_EQ(items.size(), 1) << ACaption.toStdString();
        items.first()->setCheckState(Qt::Checked);
    }

    QPointer<TfmSearchProduct> Dialog;
};

TEST_P(ProductSearchTest, QuotesBackslashesAndWildcardsMatchOnlyThemselvesInEitherEscapingMode)
{
    // DEFAULT takes the server's global mode; the second expression keeps that and adds one flag.
    // With the flag a backslash in a literal is an ordinary character, so escaping that suits one
    // mode gives a wrong text in the other.
    for (const QString& mode :
        {u"DEFAULT"_s, u"CONCAT(@@GLOBAL.sql_mode, ',NO_BACKSLASH_ESCAPES')"_s}) {
        SCOPED_TRACE(mode.toStdString());
        SetMainSessionMode(mode);
        Open();
        // The last two texts must stay text. If only the quote were doubled, x\' would become x\''
        // and, where backslash escapes, the second quote would end the literal and let OR 1=1
        // match every product.
        const struct {
            QString text;
            QList<int> found;
        } cases[] = {
            {u"'"_s, {60}},
            {u"\\"_s, {60}},
            {u"tom's \\ tool"_s, {60}},
            // Typed as the user sees it, stored escaped by the shop.
            {u"Tool & Die"_s, {60}},
            {u"TT-'\\"_s, {60}},
            {u"cinema 30\""_s, {42}},
            {u"%"_s, Holding(u"%"_s)},
            {u"_"_s, Holding(u"_"_s)},
            {u"!"_s, Holding(u"!"_s)},
            {u"x' OR '1'='1"_s, {}},
            {u"x\\' OR 1=1 -- "_s, {}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            EXPECT_EQ(Search(c.text), c.found);
        }
        // Pins the helper itself: if Holding returned nothing, the wildcard cases above could pass
        // by comparing two empty lists.
        EXPECT_EQ(Holding(u"%"_s), QList<int>{61});
        EXPECT_EQ(Holding(u"_"_s), QList<int>{62});
        // "*" lists every product up to the limit.
        Dialog->seLimit()->setValue(500);
        EXPECT_EQ(Search(u"*"_s), AllIds());
        Dialog->seLimit()->setValue(3);
        EXPECT_EQ(Search(u"*"_s).size(), 3);
    }
}

TEST_P(ProductSearchTest, WithNoFieldTickedEveryFieldIsSearchedAndATickedOneAlone)
{
    Open();
    // Each text must occur in one product only, over all searched fields. A new seed with 60 in
    // its model, say, would break the first case.
    const struct {
        QString text;
        QList<int> found;
    } anyField[] = {
        {u"60"_s, {60}},
        {u"snake_case"_s, {62}},
        {u"sale-1"_s, {61}},
        {u"4006381333931"_s, {40}},
        {u"4901234567894"_s, {41}},
        {u"9783161484100"_s, {43}},
        {u"mpn-q7-55"_s, {44}},
    };
    for (const auto& c : anyField) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Search(c.text), c.found);
    }
    Tick(u"Name"_s);
    EXPECT_EQ(Search(u"4006381333931"_s), QList<int>{});
    EXPECT_EQ(Search(u"snake_case"_s), QList<int>{62});
    // Name stays ticked, so both fields are searched from here on: 40 is found by its EAN and 62
    // still by its name.
    Tick(u"EAN"_s);
    EXPECT_EQ(Search(u"4006381333931"_s), QList<int>{40});
    // Exact match: the whole value, in the shop's letter-case-blind way.
    Dialog->cbExactMatch()->setChecked(true);
    // The first ten of the thirteen digits would match as a part of the EAN, but not as the whole
    // value.
    EXPECT_EQ(Search(u"4006381333"_s), QList<int>{});
    EXPECT_EQ(Search(u"SNAKE_CASE KIT"_s), QList<int>{62});
}

TEST_P(ProductSearchTest, TheSpecialAndDisabledFiltersAndTheIdsLeftOut)
{
    Shop.exec(u"UPDATE oc_product SET status = 0 WHERE product_id = 61"_s);
    Open();
    Dialog->seLimit()->setValue(500);
    const QList<int> all = AllIds();
    // The box has three states: checked lists only products with a special, unchecked only those
    // without, and partially checked does not filter.
    Dialog->cbSpecial()->setCheckState(Qt::Checked);
    EXPECT_EQ(Search(u"*"_s), (QList<int>{30, 42}));
    Dialog->cbSpecial()->setCheckState(Qt::Unchecked);
    // Product 61 stays in this list although it was disabled above, so disabled products are
    // expected until cbShowDisabled is cleared.
    QList<int> plain = all;
    plain.removeAll(30);
    plain.removeAll(42);
    EXPECT_EQ(Search(u"*"_s), plain);
    Dialog->cbSpecial()->setCheckState(Qt::PartiallyChecked);
    Dialog->cbShowDisabled()->setChecked(false);
    QList<int> enabled = all;
    enabled.removeAll(61);
    EXPECT_EQ(Search(u"*"_s), enabled);
    // Only the whole numbers of the list count.
    Dialog->SetIgnoreProdId(u" 42, x;1, 30,"_s);
    // Of the list's entries 42 and 30 count; "x;1" and the empty one after the last comma do not.
    enabled.removeAll(30);
    enabled.removeAll(42);
    EXPECT_EQ(Search(u"*"_s), enabled);
}

TEST_P(ProductSearchTest, TheSqlOfParametersKeepsTheLimitInRangeAndReadsTheFieldNames)
{
    // The limit is held between 1 and 500: 0 and -5 become 1, 50 stays, 10000 becomes 500.
    const struct {
        int limit;
        const char* clause;
    } limits[] = {{0, " LIMIT 1"}, {-5, " LIMIT 1"}, {50, " LIMIT 50"}, {10000, " LIMIT 500"}};
    for (const auto& c : limits) {
        TSearchParameters parameters;
        parameters.SearchString = u"*"_s;
        parameters.Limit = c.limit;
        EXPECT_TRUE(TfmSearchProduct::GetSQL(parameters).endsWith(QLatin1String(c.clause)))
            << c.limit;
    }
    // The point of sale's code search: one field, named loosely; the SQL runs as it is.
    TSearchParameters parameters;
    parameters.SearchString = u" 4006381333931 "_s;
    parameters.Fields = {u" EAN "_s, u"nonsense"_s};
    parameters.ExactMatch = true;
    TDataOperator result;
    result.Activate(TfmSearchProduct::GetSQL(parameters));
    ASSERT_TRUE(result.DataSet().isOpen());
    ASSERT_EQ(result.DataSet().recordCount(), 1);
    EXPECT_EQ(result.Field(u"product_id"_s).value().toInt(), 40);
    // The same number under another field finds nothing, which shows that the field name really
    // narrows the search.
    parameters.Fields = {u"upc"_s};
    result.Activate(TfmSearchProduct::GetSQL(parameters));
    EXPECT_EQ(result.DataSet().recordCount(), 0);
}

TEST_P(ProductSearchTest, EnterFindsTheArrowsMoveAndOkGivesTheRowAsTyped)
{
    Open();
    Dialog->seLimit()->setValue(500);
    Dialog->SetCustomerGroupID(1);
    // The points are kept per customer group, so this row has to use the group set on the dialog
    // for 7 to come back.
    Shop.exec(u"INSERT INTO oc_product_reward (product_id, customer_group_id, points) VALUES "
              "(60, 1, 7)"_s);
    QLineEdit* edit = Dialog->edSearch();
    edit->setFocus();
    // A text remembered from an earlier search would otherwise run together with the typed letter.
    edit->clear();
    QTest::keyClicks(edit, u"t"_s);
    QTest::keyClick(edit, Qt::Key_Return);
    // Enter searched and left the dialog open.
    ASSERT_TRUE(Dialog->isVisible());
    TTbGridDBTableView* grid = Dialog->gtvProducts();
    ASSERT_GT(grid->gridModel().rowCount(), 2);
    EXPECT_EQ(grid->FocusedRow(), 0);
    // The keys go to the edit, which keeps the focus while the grid's row moves from 0 to 2.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(grid->FocusedRow(), 2);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(grid->FocusedRow(), 1);
    QTest::keyClick(edit, Qt::Key_PageUp);
    EXPECT_EQ(grid->FocusedRow(), 0);

    edit->setText(u"tom"_s);
    QTest::keyClick(edit, Qt::Key_Enter);
    ASSERT_EQ(grid->gridModel().rowCount(), 1);
    // Ticked after the search, so the row found by "tom" stays; it is set here to see it
    // remembered by the next open.
    Dialog->cbExactMatch()->setChecked(true);
    Dialog->bbOk()->click();
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->ModalResult(), mrOk);
    EXPECT_EQ(Dialog->SelectedProdID(), 60);
    EXPECT_EQ(Dialog->SelectedProdName(), u"Tom's \\ Tool & Die"_s);
    QStringList names;
    for (const TProductRecordField& field : Dialog->SelectedRecords())
        names.append(field.Name);
    EXPECT_EQ(names,
        (QStringList{u"product_id"_s, u"image"_s, u"sku"_s, u"upc"_s, u"model"_s, u"price"_s,
            u"status"_s, u"quantity"_s, u"stock_status_id"_s, u"name"_s, u"tax_class_id"_s,
            u"points"_s, u"have_specials"_s}));
    EXPECT_EQ(ProductRecordValue(Dialog->SelectedRecords(), u"model"_s), u"TT-'\\"_s);
    EXPECT_EQ(ProductRecordValue(Dialog->SelectedRecords(), u"points"_s), u"7"_s);
    EXPECT_EQ(ProductRecordValue(Dialog->SelectedRecords(), u"have_specials"_s), u"0"_s);
    EXPECT_EQ(ProductRecordValue(Dialog->SelectedRecords(), u"price"_s).toDouble(), 12.5);

    // The next open comes back with the search; a blank text finds nothing.
    Open();
    // The first dialog is deleted by now, and edit and grid with it, so everything is reached
    // through Dialog again.
    EXPECT_EQ(Dialog->edSearch()->text(), u"tom"_s);
    EXPECT_TRUE(Dialog->cbExactMatch()->isChecked());
    EXPECT_EQ(Dialog->seLimit()->value(), 500);
    Dialog->edSearch()->setText(u"  "_s);
    Dialog->btnFind()->click();
    EXPECT_EQ(Dialog->gtvProducts()->gridModel().rowCount(), 0);
}

TEST_P(ProductSearchTest, TheModalSearchesGiveTheChosenProductOrNothing)
{
    // Answers the modal dialog once it is up: a search, then OK or Cancel.
    const auto answer = [](const QString& AText, bool AOk) {
        // The modal call blocks the test, so the timer must be started before it and does its work
        // inside the dialog's event loop.
        auto* timer = new QTimer(qApp);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, AText, AOk] {
            auto* dialog = qobject_cast<TfmSearchProduct*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before the clicks, so that it cannot fire again and answer twice if they
            // process events. It is deleted later because its own slot is still running.
            timer->stop();
            timer->deleteLater();
            dialog->edSearch()->setText(AText);
            dialog->btnFind()->click();
            (AOk ? dialog->bbOk() : dialog->BitBtn2())->click();
        });
        timer->start();
    };
    int id = -1;
    answer(u"snake"_s, true);
    EXPECT_TRUE(TfmSearchProduct::FindProduct(id));
    EXPECT_EQ(id, 62);
    answer(u"snake"_s, false);
    EXPECT_FALSE(TfmSearchProduct::FindProduct(id));
    // OK on an empty result chooses nothing.
    TProductRecord record;
    answer(u"no such product at all"_s, true);
    EXPECT_FALSE(TfmSearchProduct::GetProducts(record, -1));
    answer(u"sale 100%"_s, true);
    // The record has 12 fields here: the 13 listed in the test of the Enter key, less points.
    ASSERT_TRUE(TfmSearchProduct::GetProducts(record, -1));
    EXPECT_EQ(ProductRecordValue(record, u"product_id"_s), u"61"_s);
    // No customer group: no reward points read.
    EXPECT_EQ(record.size(), 12);
}

// Every test runs once per schema, so the expected ids and fields have to hold in both.
INSTANTIATE_TEST_SUITE_P(
    BothSchemas, ProductSearchTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
