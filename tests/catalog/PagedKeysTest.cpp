// Paging by keys on a list that has no walks of its own (the manufacturers,
// whose columns are all the main table's): every page of every order, with
// and without a search, is the plain statement's window, whether it is
// walked from the start, from a page anchor or from the end; and the
// anchors are read only once the list went deep, and not again while a
// count finds as many rows.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "model/PagedKeys.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelGetDataManufacturer.h"
#include "support/ListPages.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// The manufacturers' list read by keys, an anchor every third row of a
// list of six rows or more.
class TPagedKeysTestList : public TModelGetDataManufacturer {
public:
    explicit TPagedKeysTestList(QObject* AOwner) : TModelGetDataManufacturer(AOwner)
    {
        UsePagedKeys(std::make_unique<TPagedKeys>(*this));
        PagedKeys()->SetOptions({3, 6});
    }
};

class PagedKeysTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        // 40 more makers: five names shared by eight each, four sort orders
        // shared by ten, and the ids not in the order of either.
        const QString digits = QStringLiteral(
            "(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
            "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT "
            "8 UNION ALL SELECT 9)");
        shop->db.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                                     "sort_order) SELECT 100 + a.n + 10 * b.n, CONCAT('Maker ', "
                                     "(a.n * 7 + b.n) % 5), '', (a.n + b.n) % 4 FROM %1 a, %1 b "
                                     "WHERE b.n < 4")
                          .arg(digits));
        model = std::make_unique<TPagedKeysTestList>(&shop->ci);
        model->SetRowsPerPage(3);
    }
    QStringList Ids(const QString& ASQL)
    {
        return test::StatementIds(shop->connection, ASQL, u"manufacturer_id");
    }
    QStringList ModelIds() { return test::LoadedIds(*model); }
    // The list's count and what is read beside it, on a session of its own
    // as the list window reads them.
    void ReadBesideTheCount() { test::ReadBesideTheCount(shop->store, *model); }
    int Count() { return shop->db.scalar(model->BuildSQL(bstRecordCountSQL)).toInt(); }

    std::unique_ptr<Shop> shop;
    std::unique_ptr<TPagedKeysTestList> model;
};

TEST_P(PagedKeysTest, EveryPageIsThePlainWindowWalkedFromTheStartAnAnchorOrTheEnd)
{
    struct Case {
        const char* order;
        bool descending;
    };
    const Case cases[] = {{"name", false}, {"name", true}, {"sort_order", false},
        {"sort_order", true}, {"manufacturer_id", true}, {"", false}};
    for (const bool searched : {false, true}) {
        if (searched) {
            model->FilterBySearch().SetSearchText(QStringLiteral("Maker"));
            model->FilterBySearch().SetSearchFields({QStringLiteral("name")});
        }
        for (const Case& c : cases) {
            model->SetOrderByField(QString::fromUtf8(c.order));
            model->SetOrderByDescending(c.descending);
            const int total = Count();
            ASSERT_GE(total, 40);
            const int pages = (total + 2) / 3;
            // The list went to its middle: the anchors come after the count.
            model->SetPageNumber(pages / 2);
            ReadBesideTheCount();
            EXPECT_EQ(model->KnownRecordCount(), total);
            EXPECT_EQ(model->PagedKeys()->KnownPageAnchors(), (total + 2) / 3);
            for (int page = 1; page <= pages + 1; ++page) {
                SCOPED_TRACE(QStringLiteral("%1%2%3 page %4")
                                 .arg(QString::fromUtf8(c.order),
                                     c.descending ? QStringLiteral(" desc") : QString(),
                                     searched ? QStringLiteral(" searched") : QString())
                                 .arg(page)
                                 .toStdString());
                model->SetPageNumber(page);
                const QString plain = model->GetPlainPageSql();
                model->RefreshQuery();
                EXPECT_EQ(ModelIds(), Ids(plain));
                // Past the first page no key walk passes the rows before it.
                const QString sql = model->GetMainSql();
                EXPECT_TRUE(sql.contains(QStringLiteral("tb_page")));
                if (page > 2) {
                    EXPECT_FALSE(sql.contains(QStringLiteral("LIMIT %1,").arg((page - 1) * 3)));
                }
            }
        }
    }
}

TEST_P(PagedKeysTest, AnchorsAreReadOnceTheListGoesDeepAndKeptWhileTheCountHolds)
{
    model->SetOrderByField(QStringLiteral("name"));
    const QString countSql = model->BuildSQL(bstRecordCountSQL);
    const int total = Count();
    // The first page and the last one walk from their end of the list.
    for (const int page : {1, (total + 2) / 3}) {
        SCOPED_TRACE(page);
        model->SetPageNumber(page);
        model->RecordCountRead(countSql, total);
        EXPECT_TRUE(model->ReadsAfterCount(countSql, total).isEmpty());
    }
    model->SetPageNumber(6);
    ReadBesideTheCount();
    const int anchors = model->PagedKeys()->KnownPageAnchors();
    EXPECT_GT(anchors, 0);
    // Another count of as many rows, on another page: nothing to read again.
    model->SetPageNumber(9);
    model->RecordCountRead(countSql, total);
    EXPECT_TRUE(model->ReadsAfterCount(countSql, total).isEmpty());
    EXPECT_EQ(model->PagedKeys()->KnownPageAnchors(), anchors);
    // Another order needs its own.
    model->SetOrderByField(QStringLiteral("sort_order"));
    EXPECT_EQ(model->PagedKeys()->KnownPageAnchors(), 0);
    EXPECT_EQ(model->ReadsAfterCount(countSql, total).size(), 1);
    model->SetOrderByField(QStringLiteral("name"));
    // A maker added: the count finds another number, the anchors are dropped
    // and read again.
    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES (99, "
        "'Added', '', 0)"));
    model->RecordCountRead(countSql, total + 1);
    EXPECT_EQ(model->PagedKeys()->KnownPageAnchors(), 0);
    EXPECT_EQ(model->ReadsAfterCount(countSql, total + 1).size(), 1);
    ReadBesideTheCount();
    EXPECT_EQ(model->PagedKeys()->KnownPageAnchors(), (total + 1 + 2) / 3);
    const QString plain = model->GetPlainPageSql();
    model->RefreshQuery();
    EXPECT_EQ(ModelIds(), Ids(plain));
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, PagedKeysTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

}  // namespace tb
