// The table-prefix macro put back into SQL that names the real tables: only
// names of existing tables that begin with the prefix, bare or quoted, and
// never inside texts, comments or after a dot.
#include "sqltools/TablePrefixMacro.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb::test {

TEST(TablePrefixMacroTest, TablesOfThePrefixGetTheMacroBack)
{
    const QStringList tables = {QStringLiteral("oc_order"), QStringLiteral("oc_order_product"),
        QStringLiteral("oc_customer")};
    const struct {
        const char* sql;
        const char* stored;
    } cases[] = {
        {"SELECT o.order_id FROM oc_order o JOIN `oc_order_product` op ON op.order_id = o.order_id",
            "SELECT o.order_id FROM /*PREFIX*/order o JOIN `/*PREFIX*/order_product` op ON "
            "op.order_id = o.order_id"},
        // Qualified column names keep their table's name with the macro; a
        // name in other letters is no table of the server's list.
        {"SELECT oc_order.total FROM OC_ORDER", "SELECT /*PREFIX*/order.total FROM OC_ORDER"},
        // Texts, comments, columns after a dot and names that are no table stay.
        {"SELECT 'oc_order', \"oc_order\", x.oc_order FROM oc_orders # oc_order\n-- oc_order\n"
         "/* oc_order */ WHERE a = 'it''s oc_order'",
            "SELECT 'oc_order', \"oc_order\", x.oc_order FROM oc_orders # oc_order\n-- oc_order\n"
            "/* oc_order */ WHERE a = 'it''s oc_order'"},
        // The macro already there is not doubled.
        {"SELECT * FROM /*PREFIX*/order JOIN oc_customer c",
            "SELECT * FROM /*PREFIX*/order JOIN /*PREFIX*/customer c"},
        // An unclosed quote ends the text without losing it.
        {"SELECT `oc_order", "SELECT `/*PREFIX*/order"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RestoreTablePrefixMacro(QString::fromUtf8(c.sql), QStringLiteral("oc_"), tables),
            QString::fromUtf8(c.stored))
            << c.sql;
    }
    // Without a prefix nothing can be told apart: the text stays.
    EXPECT_EQ(RestoreTablePrefixMacro(
                  QStringLiteral("SELECT * FROM `order`"), {}, {QStringLiteral("order")}),
        QStringLiteral("SELECT * FROM `order`"));
}

}  // namespace tb::test
