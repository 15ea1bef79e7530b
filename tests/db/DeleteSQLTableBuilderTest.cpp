// Golden texts of the DELETE builder with nested joins.
#include "DbTestSupport.h"

#include "db/DeleteSQLTableBuilder.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Checks the DELETE text made from a tree of table builders. The root names the main table and
// AddJoin hangs children below it; ToString then writes the delete targets, the FROM table, the
// LEFT JOINs and the condition. Children come depth first, so product_option_value follows its
// parent product_option and precedes product_description.
TEST(DeleteSQLTableBuilder, NestedLeftJoinsWithAliases)
{
    TDeleteSQLTableBuilder root(QStringLiteral("product"), QStringLiteral("product_id"));
    addProductDeleteJoins(root);
    root.SetWhereCondition(QStringLiteral("p.product_id IN (42)"));
    EXPECT_EQ(root.ToString(),
        QStringLiteral(
            "DELETE p.*, po.*, `oc_product_option_value`.*, `oc_product_description`.* "
            "FROM `oc_product` AS p\r\n"
            "LEFT JOIN `oc_product_option` AS po ON (po.`product_id` = p.`product_id`)\r\n"
            "LEFT JOIN `oc_product_option_value` ON (`oc_product_option_value`."
            "`product_option_id` = po.`product_option_id`)\r\n"
            "LEFT JOIN `oc_product_description` ON (`oc_product_description`."
            "`product_id` = p.`product_id`)\r\n"
            "\r\nWHERE p.product_id IN (42)"));
    // A child made after the prefix was set takes it over.
    TDeleteSQLTableBuilder* child = root.AddJoin(QStringLiteral("x"), QStringLiteral("product_id"));
    EXPECT_EQ(child->ParentTable(), &root);
    EXPECT_EQ(child->TablePrefix(), QStringLiteral("oc_"));
}

TEST(DeleteSQLTableBuilder, RootWithoutIdFieldWritesNoTargetsAndNoJoins)
{
    TDeleteSQLTableBuilder root(QStringLiteral("product"), QString());
    root.AddJoin(QStringLiteral("product_description"), QStringLiteral("product_id"));
    // The null id field drops the join although AddJoin was called. The two spaces after DELETE
    // enclose the empty target list.
    EXPECT_EQ(root.ToString(), QStringLiteral("DELETE  FROM `product`\r\n"));
}

TEST(DeleteSQLTableBuilder, UnsafeTextsAreRefused)
{
    TDeleteSQLTableBuilder root(QStringLiteral("product"), QStringLiteral("product_id"));
    // An alias goes into the text unquoted, as in p.*, so one with a space is refused, not
    // escaped.
    EXPECT_THROW(root.SetTableAlias(QStringLiteral("p p")), ESqlBuilderError);
    EXPECT_THROW(
        root.SetWhereCondition(QStringLiteral("1; DELETE FROM oc_user")), ESqlBuilderError);
    // Table names are quoted instead: the inner backtick is doubled. The odd id field stays out of
    // the text, as there is no join to use it.
    TDeleteSQLTableBuilder odd(QStringLiteral("pro`duct"), QStringLiteral("id`"));
    EXPECT_EQ(odd.ToString(), QStringLiteral("DELETE `pro``duct`.* FROM `pro``duct`\r\n"));
}

}  // namespace

}  // namespace tb
