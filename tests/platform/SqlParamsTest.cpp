// Parameters and macros of dataset SQL texts.

#include "platform/dataset/SqlParams.h"

#include <gtest/gtest.h>

namespace tb {

TEST(SqlParams, ParametersOutsideStringsAndCommentsAreFoundAndBound)
{
    struct Case {
        const char* sql;
        QStringList names;
        const char* bound;  // each parameter becomes <name>
    } cases[] = {
        {"SELECT * FROM t WHERE id = :id AND n = :Name",
            {QStringLiteral("id"), QStringLiteral("Name")},
            "SELECT * FROM t WHERE id = <id> AND n = <Name>"},
        {"SELECT ':x', \":y\", `:z` -- :w\n FROM t /* :v */ WHERE a=:a", {QStringLiteral("a")},
            "SELECT ':x', \":y\", `:z` -- :w\n FROM t /* :v */ WHERE a=<a>"},
        {"SET @v := 1; SELECT a::b, :id, :ID", {QStringLiteral("id")},
            "SET @v := 1; SELECT a::b, <id>, <ID>"},
        {"SELECT 1", {}, "SELECT 1"},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(sqlParamNames(sql), c.names) << c.sql;
        EXPECT_EQ(bindSqlParams(sql,
                      [](const QString& n) { return QLatin1Char('<') + n + QLatin1Char('>'); }),
            QString::fromUtf8(c.bound));
    }
}

TEST(SqlParams, ParseKeepsValuesOfParametersThatStay)
{
    TSqlParams p;
    p.parse(u"SELECT :a, :b");
    p.paramByName(u"A").setValue(5);
    p.parse(u"SELECT :b, :a, :c");
    ASSERT_EQ(p.count(), 3);
    EXPECT_EQ(p.at(1).name, QStringLiteral("a"));
    EXPECT_EQ(p.at(1).value, QVariant(5));
    EXPECT_FALSE(p.at(2).bound);
    EXPECT_EQ(p.findParam(u"zz"), nullptr);
}

TEST(SqlParams, OnlyDefinedMacrosAreExpanded)
{
    const QList<QPair<QString, QString>> macros{
        {QStringLiteral("where"), QStringLiteral("WHERE status = 1")},
        {QStringLiteral("t"), QStringLiteral("oc_product")}};
    EXPECT_EQ(expandSqlMacros(u"SELECT * FROM &T &where", macros),
        QStringLiteral("SELECT * FROM oc_product WHERE status = 1"));
    EXPECT_EQ(expandSqlMacros(u"SELECT a & b, a && c, '&t', &unknown FROM &t", macros),
        QStringLiteral("SELECT a & b, a && c, '&t', &unknown FROM oc_product"));
}

}  // namespace tb
