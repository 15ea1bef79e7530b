// The query builder's object tree: objects grouped under their database
// (or "(default database)"), schema and kind, tables before views before
// procedures whatever order they come in, and nodes shared by siblings of
// the same text.
#include "sqltools/SqlObjectMetadata.h"

#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// The tree as indented lines: "text [picture] qualified name".
void SqlObjectTreeLines(
    const std::vector<TSqlObjectTreeNode>& ANodes, int ADepth, QStringList& ALines)
{
    // Each node is written before its children, which are indented by two more spaces, so the list
    // shows order and depth alike.
    for (const TSqlObjectTreeNode& node : ANodes) {
        // The picture is printed as its number, so the expected lines depend on the order of the
        // enum's values: 0 to 2 for table, view and procedure, 3 for a kind, 4 for a database, 5
        // for a schema.
        QString line = QString(ADepth * 2, QLatin1Char(' ')) + node.text
            + QStringLiteral(" [%1]").arg(int(node.picture));
        // Grouping nodes have no qualified name, so their lines end after the picture.
        if (!node.qualifiedName.isEmpty())
            line += u' ' + node.qualifiedName;
        ALines << line;
        SqlObjectTreeLines(node.children, ADepth + 1, ALines);
    }
}

}  // namespace

TEST(SqlObjectMetadataTest, TheTreeGroupsObjectsByDatabaseSchemaAndKind)
{
    // The kinds of shop come in reverse, and "loose" stands before shop's last table, so "order"
    // must join the Tables node already made and not open a second one.
    const QList<TSqlObjectInfo> objects{
        {QStringLiteral("shop"), {}, QStringLiteral("refresh_prices"), TSqlObjectKind::Procedure},
        {QStringLiteral("shop"), {}, QStringLiteral("product_list"), TSqlObjectKind::View},
        {QStringLiteral("shop"), {}, QStringLiteral("oc_product"), TSqlObjectKind::Table},
        {{}, {}, QStringLiteral("loose"), TSqlObjectKind::Table},
        {QStringLiteral("shop"), {}, QStringLiteral("order"), TSqlObjectKind::Table},
        {QStringLiteral("erp"), QStringLiteral("sales"), QStringLiteral("my table"),
            TSqlObjectKind::Table},
        {QStringLiteral("erp"), QStringLiteral("sales"), QStringLiteral("totals"),
            TSqlObjectKind::View},
    };
    QStringList lines;
    SqlObjectTreeLines(BuildSqlObjectTree(objects), 0, lines);
    // Databases keep the order in which they first appear: shop, the default one, erp. A schema
    // level exists only where an object has a schema. Only the qualified name is quoted, and only
    // in the parts that need it: order is a reserved word and "my table" holds a space.
    const QStringList expected{
        QStringLiteral("shop [4]"),
        QStringLiteral("  Tables [3]"),
        QStringLiteral("    oc_product [0] shop.oc_product"),
        QStringLiteral("    order [0] shop.`order`"),
        QStringLiteral("  Views [3]"),
        QStringLiteral("    product_list [1] shop.product_list"),
        QStringLiteral("  Procedures [3]"),
        QStringLiteral("    refresh_prices [2] shop.refresh_prices"),
        QStringLiteral("(default database) [4]"),
        QStringLiteral("  Tables [3]"),
        QStringLiteral("    loose [0] loose"),
        QStringLiteral("erp [4]"),
        QStringLiteral("  sales [5]"),
        QStringLiteral("    Tables [3]"),
        QStringLiteral("      my table [0] erp.sales.`my table`"),
        QStringLiteral("    Views [3]"),
        QStringLiteral("      totals [1] erp.sales.totals"),
    };
    EXPECT_EQ(lines, expected) << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace tb
