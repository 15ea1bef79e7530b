// The fluent SQL text builder: blanks between chained words.
#include "DbTestSupport.h"

#include "db/SQLBuilder.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Checks that chained calls supply their own blanks, so callers never write any between clauses.
TEST(SQLBuilder, ChainedClausesGetSingleBlanks)
{
    // Fields puts the alias before each name, and AppendConditions wraps each condition in
    // parentheses. The explicit AppendSpace before OrderBy must not lead to a second blank.
    const QString sql =
        TSQLBuilder::New()
            .Select()
            .Fields({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("t"))
            .From()
            .Table(QStringLiteral("`oc_x`"))
            .Alias(QStringLiteral("t"))
            .Where()
            .AppendConditions(
                QStringLiteral("AND"), {QStringLiteral("t.a = 1"), QStringLiteral("t.b = 2")})
            .AppendSpace()
            .OrderBy()
            .AppendItems(QStringLiteral(","), {QStringLiteral("a"), QStringLiteral("b")})
            .ToSQL();
    // The separators differ: Fields writes a blank before its comma, AppendItems writes only the
    // separator it is given.
    EXPECT_EQ(sql,
        QStringLiteral(
            "SELECT t.a ,t.b FROM `oc_x` AS t WHERE (t.a = 1) AND (t.b = 2) ORDER BY a,b"));
}

TEST(SQLBuilder, EdgeCases)
{
    // The builder starts empty, fill makes the calls, and name labels a failure.
    struct Case {
        const char* name;
        std::function<void(TSQLBuilder&)> fill;
        const char* text;
    };
    // AppendSpace writes a blank even into empty text, but not after another blank.
    // AppendStatement adds a semicolon only between two texts: "a" and "b" give "a;b", "a;" gets
    // no second one, and an empty statement changes nothing.
    const Case cases[] = {
        {"space_on_empty", [](auto& b) { b.AppendSpace(); }, " "},
        {"space_twice", [](auto& b) { b.AppendSpace().AppendSpace(); }, " "},
        {"one_condition_no_operand",
            [](auto& b) { b.AppendConditions(QStringLiteral("OR"), {QStringLiteral("x")}); },
            " (x)"},
        {"no_condition",
            [](auto& b) {
                // An empty list adds nothing, not even the leading blank seen in " (x)".
                b.Append(QStringLiteral("a")).AppendConditions(QStringLiteral("OR"), {});
            },
            "a"},
        {"no_items", [](auto& b) { b.AppendItems(QStringLiteral(","), {}); }, ""},
        {"empty_statement",
            [](auto& b) { b.Append(QStringLiteral("a")).AppendStatement(QString()); }, "a"},
        {"statement_after_semicolon",
            [](auto& b) { b.Append(QStringLiteral("a;")).AppendStatement(QStringLiteral("b")); },
            "a;b"},
        {"statement_on_empty", [](auto& b) { b.AppendStatement(QStringLiteral("b")); }, "b"},
        {"statement_adds_separator",
            [](auto& b) { b.Append(QStringLiteral("a")).AppendStatement(QStringLiteral("b")); },
            "a;b"},
        {"delete_statement",
            [](auto& b) {
                b.Delete()
                    .From()
                    .Table(QStringLiteral("`oc_x`"))
                    .Where()
                    .Append(QStringLiteral("id = 1"))
                    .Append(u';')
                    .AppendLine();
            },
            "DELETE FROM `oc_x` WHERE id = 1;\n"},
    };
    for (const Case& c : cases) {
        // A new builder for each case, since text accumulates in it.
        TSQLBuilder b;
        c.fill(b);
        EXPECT_EQ(b.ToString(), QString::fromUtf8(c.text)) << c.name;
    }
}

}  // namespace

}  // namespace tb
