// The customers list's read model on both shop fixtures: every page, by a
// name (many customers share one), by the pickers' computed name or by the
// id, ascending and descending, with and without the group filter, holds
// the rows of the plain ORDER BY ... LIMIT window, ties broken by the id.
// The count is read first, as the list window reads it, with the page
// anchors (one every three rows here): a page walks from the start, from an
// anchor or from the end.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "model/PagedKeys.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "support/ListPages.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::LoadedIds;
using tb::test::OpenCart;
using tb::test::ReadBesideTheCount;
using tb::test::StatementIds;

namespace {

class CustomerListTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        shop->connection.execute(QStringLiteral("DELETE FROM oc_customer"));
        // 40 customers (100 .. 139) in groups 1 and 2, with five last names
        // and four first names between them: every sort by a name has ties.
        const QString digits = QStringLiteral(
            "(SELECT 0 AS n UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL "
            "SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT "
            "8 UNION ALL SELECT 9)");
        shop->connection.execute(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, "
            "email, telephone, status, date_added) SELECT id, 1 + id % 2, ELT(1 + id % 4, "
            "'Ann', 'Bob', 'Cy', 'Di'), ELT(1 + (id DIV 3) % 5, 'Lee', 'Ray', 'Fox', 'Ng', "
            "'Ode'), CONCAT('c', id, '@example.com'), '1', 1, NOW() FROM (SELECT 100 + a.n + "
            "10 * b.n AS id FROM %1 a, %1 b WHERE b.n < 4) AS ids")
                                     .arg(digits));
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(CustomerListTest, EveryPageHoldsThePlainWindowOfItsOrder)
{
    TModelGetDataCustomer model(&shop->ci);
    for (const char* field : {"customer_id", "customer_group_id", "firstname", "lastname", "email",
             "status", "DF_Customer"})
        model.DataFields().Add(QString::fromUtf8(field));
    constexpr int kRows = 3;
    model.SetRowsPerPage(kRows);
    model.PagedKeys()->SetOptions({3, 6});
    struct Case {
        const char* order;
        bool descending;
    };
    // DF_Customer, the pickers' "First Last (e-mail)", sorts by an expression.
    const Case cases[] = {{"lastname", false}, {"lastname", true}, {"firstname", false},
        {"DF_Customer", true}, {"customer_id", true}, {"customer_id", false}};
    for (const bool grouped : {false, true}) {
        model.FilterByExternalIds().Reset();
        if (grouped) {
            model.FilterByExternalIds().SetIsPositive(true);
            model.FilterByExternalIds().IdList().Add(2);
        }
        for (const Case& c : cases) {
            const QString order = QString::fromUtf8(c.order);
            model.SetOrderByField(order);
            model.SetOrderByDescending(c.descending);
            // Counted on a page in the middle: the anchors are read with it.
            model.SetPageNumber(4);
            ReadBesideTheCount(shop->store, model);
            const int total = grouped ? 20 : 40;
            EXPECT_EQ(model.KnownRecordCount(), total);
            EXPECT_EQ(model.PagedKeys()->KnownPageAnchors(), (total + 2) / 3);
            QString plain = QStringLiteral("SELECT customer_id FROM oc_customer");
            if (grouped)
                plain += QStringLiteral(" WHERE customer_group_id IN (2)");
            plain += QStringLiteral(" ORDER BY ")
                + (order == QStringLiteral("DF_Customer")
                        ? QStringLiteral("CONCAT(firstname, ' ', lastname, ' (', email, ')')")
                        : order)
                + (c.descending ? QStringLiteral(" DESC") : QString());
            if (order != QStringLiteral("customer_id"))
                plain += QStringLiteral(", customer_id");
            for (int page = 1; page <= (total + kRows - 1) / kRows + 1; ++page) {
                SCOPED_TRACE(QStringLiteral("%1%2%3 page %4")
                                 .arg(order, c.descending ? QStringLiteral(" desc") : QString(),
                                     grouped ? QStringLiteral(" in group 2") : QString())
                                 .arg(page)
                                 .toStdString());
                model.SetPageNumber(page);
                model.RefreshQuery();
                EXPECT_EQ(LoadedIds(model),
                    StatementIds(shop->connection,
                        plain
                            + QStringLiteral(" LIMIT %1, %2").arg((page - 1) * kRows).arg(kRows)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, CustomerListTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
