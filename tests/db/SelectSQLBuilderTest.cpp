// Golden texts of the SELECT builder and its join-condition builder: the
// exact statements callers get, blanks included.
#include "DbTestSupport.h"

#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"

#include <gtest/gtest.h>

#include <functional>

namespace tb {

namespace {

// One golden statement: fill makes the calls on a new builder, and the results must equal the
// texts to the last blank.
struct SelectCase {
    const char* name;
    std::function<void(TSelectSQLBuilder&)> fill;
    const char* text;  // ToString
    const char* count;  // ToRecordCountString, or nullptr when not checked
};

// GoogleTest finds this by argument-dependent lookup and shows the case name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const SelectCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectGolden : public ::testing::TestWithParam<SelectCase> { };

TEST_P(SelectGolden, WritesTheStatement)
{
    const SelectCase& c = GetParam();
    // Table, prefix and alias together give FROM `oc_product` AS p. An empty table alias in the
    // cases below stands for this p.
    TSelectSQLBuilder b(QStringLiteral("product"), QStringLiteral("oc_"), QStringLiteral("p"));
    c.fill(b);
    EXPECT_EQ(b.ToString(), QString::fromUtf8(c.text));
    // Runs on the same builder after ToString, so building the statement must not use up or change
    // its state.
    if (c.count) {
        EXPECT_EQ(b.ToRecordCountString(), QString::fromUtf8(c.count));
    }
}

// Callers may pass ids in any order; the expected texts show them sorted, so {3, 1} is written as
// (1,3).
TIntList idList(std::initializer_list<qint32> v)
{
    TIntList l;
    l.Add(v);
    return l;
}

// The count statement wraps the query as a sub-select with NULL in place of the field list. It
// keeps joins, grouping, order and unions but drops LIMIT, so it counts all rows and not one page.
const SelectCase kSelectCases[] = {
    {"one_field", [](auto& b) { b.AddSelectField(QString(), QStringLiteral("product_id")); },
        "SELECT p.`product_id` FROM `oc_product` AS p ;",
        "SELECT COUNT(*) FROM (SELECT NULL FROM `oc_product` AS p ) AS rec_count;"},
    {"params_alias_and_duplicates",
        [](auto& b) {
            // An exact repeat is dropped, both for parameters and for a field with its alias. The
            // comparison is case-sensitive, so Model stays beside model.
            b.AddSelectParam(QStringLiteral("DISTINCT"))
                .AddSelectParam(QStringLiteral("DISTINCT"))
                .AddSelectField(QString(), QStringLiteral("model"), QStringLiteral("m"))
                .AddSelectField(QString(), QStringLiteral("model"), QStringLiteral("m"))
                .AddSelectField(QString(), QStringLiteral("Model"), QStringLiteral("m"));
        },
        "SELECT DISTINCT p.`model` AS `m`,p.`Model` AS `m` FROM `oc_product` AS p ;", nullptr},
    {"field_array_and_all_fields",
        [](auto& b) {
            // A name already in backticks is not quoted twice. The empty alias and "p" mean the
            // same table, so p.* appears once. An expression is written as it stands, and only its
            // alias is quoted.
            b.AddSelectField(QStringLiteral("pd"),
                 QStringList{QStringLiteral("name"), QStringLiteral("`meta_title`")})
                .AddSelectAllFields(QString())
                .AddSelectAllFields(QStringLiteral("p"))
                .AddSelectFieldExp(QStringLiteral("COUNT(*)"), QStringLiteral("n"));
        },
        "SELECT pd.`name`,pd.`meta_title`,p.*,COUNT(*) AS `n` FROM `oc_product` AS p ;", nullptr},
    {"limit_count_only",
        [](auto& b) {
            // With a single argument the number is the row count. The two blanks before LIMIT are
            // part of the expected text; after ORDER BY there is one.
            b.AddSelectField(QString(), QStringLiteral("product_id"));
            b.SetLimit(10);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p  LIMIT 10;",
        "SELECT COUNT(*) FROM (SELECT NULL FROM `oc_product` AS p ) AS rec_count;"},
    {"limit_offset_and_count",
        [](auto& b) {
            // With two arguments the offset comes first, as in MySQL's own LIMIT 20,10.
            b.AddSelectField(QString(), QStringLiteral("product_id"));
            b.SetLimit(20, 10);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p  LIMIT 20,10;", nullptr},
    {"limit_zero_drops_the_offset",
        [](auto& b) {
            // A count of 0 asks for no rows, so the offset has no meaning and is left out.
            b.AddSelectField(QString(), QStringLiteral("product_id"));
            b.SetLimit(20, 0);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p  LIMIT 0;", nullptr},
    {"limit_minus_one_is_no_limit",
        [](auto& b) {
            // A count of -1 switches the limit off, and the offset goes with it.
            b.AddSelectField(QString(), QStringLiteral("product_id"));
            b.SetLimit(20, -1);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p ;", nullptr},
    {"limit_after_order_by_one_blank",
        [](auto& b) {
            // The form with an alias quotes the field, the other takes raw text. The flag true
            // adds DESC, false adds no keyword, and a text of blanks only is skipped without
            // leaving a comma behind.
            b.AddSelectField(QString(), QStringLiteral("product_id"))
                .AddOrderCondition(QStringLiteral("p"), QStringLiteral("model"), false)
                .AddOrderCondition(QStringLiteral("p.price"), true)
                .AddOrderCondition(QStringLiteral("   "), true);
            b.SetLimit(5);
            // This affects ToString alone, which also loses the blank before the semicolon; the
            // count statement still ends with one.
            b.SetEndWithSemicolon(false);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p ORDER BY p.`model`, p.price DESC LIMIT 5",
        "SELECT COUNT(*) FROM (SELECT NULL FROM `oc_product` AS p ORDER BY p.`model`, p.price "
        "DESC) AS rec_count;"},
    {"where_single_and_blank_skipped",
        [](auto& b) {
            // A single condition gets no parentheses and keeps its own blanks, which explains the
            // double ones in the expected text. The blank condition does not count as a second
            // one.
            b.AddSelectField(QString(), QStringLiteral("product_id"))
                .AddWhereCondition(QStringLiteral(" p.status = 1 "))
                .AddWhereCondition(QStringLiteral("  "));
        },
        "SELECT p.`product_id` FROM `oc_product` AS p WHERE  p.status = 1  ;", nullptr},
    {"where_many_joined_with_and",
        [](auto& b) {
            // From two conditions on, each is wrapped and joined with AND. Quotes and backslashes
            // in a text value are escaped with a backslash, and the parameter takes its name from
            // the field. Five calls give four conditions: excluding an empty list excludes
            // nothing, so it is left out.
            b.AddSelectField(QString(), QStringLiteral("product_id"))
                .AddWhereCondition(QStringLiteral("p"), QStringLiteral("quantity"), 3,
                    TRelationalOperator::roGreaterThanOrEqualTo)
                .AddWhereCondition(QStringLiteral("p"), QStringLiteral("model"),
                    QVariant(QStringLiteral("a\"b'c\\")))
                .AddWhereConditionWithParam(QStringLiteral("p"), QStringLiteral("product_id"))
                .AddWhereConditionIn(
                    QStringLiteral("p"), QStringLiteral("product_id"), idList({3, 1}))
                .AddWhereConditionNotIn(
                    QStringLiteral("p"), QStringLiteral("manufacturer_id"), idList({}));
        },
        "SELECT p.`product_id` FROM `oc_product` AS p WHERE (p.`quantity` >= 3) AND "
        "(p.`model` = 'a\\\"b\\'c\\\\') AND (p.`product_id` = :product_id) AND "
        "(p.`product_id` IN (1,3)) ;",
        nullptr},
    {"empty_in_list_matches_nothing",
        [](auto& b) {
            // Unlike the empty NOT IN above, this condition has to stay, or an empty selection
            // would return every row. Comparing with Null is never true, so nothing matches.
            b.AddSelectField(QString(), QStringLiteral("product_id"))
                .AddWhereConditionIn(QStringLiteral("p"), QStringLiteral("product_id"), idList({}));
        },
        "SELECT p.`product_id` FROM `oc_product` AS p WHERE p.`product_id` IN (Null) ;", nullptr},
    {"joins_group_having_union",
        [](auto& b) {
            // Joins given by table name get the prefix and quotes, while the raw join text is
            // copied unchanged, which is why it spells out oc_x. Join conditions are not wrapped
            // here, whereas the HAVING conditions are, as there are two of them.
            b.AddSelectField(QString(), QStringLiteral("product_id"))
                .AddLeftJoin(QStringLiteral("product_description"), QStringLiteral("pd"),
                    QStringLiteral("(pd.product_id = p.product_id)"))
                .AddInnerJoin(QStringLiteral("product_to_store"), QStringLiteral("ps"),
                    QStringLiteral("(ps.product_id = p.product_id)"))
                .AddJoin(QStringLiteral("manufacturer"), QStringLiteral("m"),
                    QStringLiteral("m.manufacturer_id = p.manufacturer_id"), TJoinType::jtRight)
                .AddJoin(QStringLiteral("LEFT JOIN oc_x AS x ON x.id = p.product_id"))
                .AddGroupCondition(QStringLiteral("p"), QStringLiteral("product_id"))
                .AddGroupCondition(QStringLiteral("pd.name"))
                .AddHavingCondition(QStringLiteral("COUNT(*) > 1"))
                .AddHavingCondition(QStringLiteral("SUM(p.quantity) > 0"))
                .AddUnion(QStringLiteral("SELECT 0"));
            // LIMIT is written after the UNION, so it applies to the combined result and not to
            // the first SELECT.
            b.SetLimit(1);
        },
        "SELECT p.`product_id` FROM `oc_product` AS p "
        "LEFT JOIN `oc_product_description` AS pd ON (pd.product_id = p.product_id) "
        "INNER JOIN `oc_product_to_store` AS ps ON (ps.product_id = p.product_id) "
        "RIGHT JOIN `oc_manufacturer` AS m ON m.manufacturer_id = p.manufacturer_id "
        "LEFT JOIN oc_x AS x ON x.id = p.product_id "
        "GROUP BY p.`product_id` , pd.name "
        "HAVING (COUNT(*) > 1) AND (SUM(p.quantity) > 0)  UNION (SELECT 0)  LIMIT 1;",
        "SELECT COUNT(*) FROM (SELECT NULL FROM `oc_product` AS p "
        "LEFT JOIN `oc_product_description` AS pd ON (pd.product_id = p.product_id) "
        "INNER JOIN `oc_product_to_store` AS ps ON (ps.product_id = p.product_id) "
        "RIGHT JOIN `oc_manufacturer` AS m ON m.manufacturer_id = p.manufacturer_id "
        "LEFT JOIN oc_x AS x ON x.id = p.product_id "
        "GROUP BY p.`product_id` , pd.name "
        "HAVING (COUNT(*) > 1) AND (SUM(p.quantity) > 0)  UNION (SELECT 0) ) AS rec_count;"},
    {"sub_select_instead_of_table",
        [](auto& b) {
            // The sub-select takes the place of the table, without prefix or quotes, but keeps the
            // alias p, so fields are addressed as before.
            b.SetFromSQL(QStringLiteral("SELECT 1 AS product_id"));
            b.AddSelectField(QString(), QStringLiteral("product_id"));
        },
        "SELECT p.`product_id` FROM (SELECT 1 AS product_id) AS p ;",
        "SELECT COUNT(*) FROM (SELECT NULL FROM (SELECT 1 AS product_id) AS p ) AS rec_count;"},
    {"join_condition_builder",
        [](auto& b) {
            b.AddSelectField(QString(), QStringLiteral("product_id"));
            // Taken by reference, because committed joins have to end up in b itself.
            auto& j = b.JoinBuilder();
            // AddEqualityCondition puts the main table's field on the left and the joined table's
            // on the right. AND and OR are written in call order with no grouping around them, so
            // SQL's own precedence applies and AND binds first.
            j.NewLeftJoin(QStringLiteral("product_description"), QStringLiteral("pd"))
                .AddEqualityCondition(QStringLiteral("product_id"), QStringLiteral("product_id"))
                .AddAnd()
                .AddJoinTableCondition(QStringLiteral("language_id"), QVariant(1))
                .AddOr()
                .AddJoinConditionIn(QStringLiteral("language_id"), idList({2, 1}));
            // Hands the finished join over to the select. It has to come before the next New call,
            // which starts with an empty condition.
            j.CommitJoin();
            // Here the joined table's field is on the left, the other way round from
            // AddEqualityCondition. The parameter condition again names its placeholder after the
            // field.
            j.NewInnerJoin(QStringLiteral("product_to_category"), QStringLiteral("pc"))
                .AddJoinTableCondition(
                    QStringLiteral("product_id"), QStringLiteral("p"), QStringLiteral("product_id"))
                .AddAnd()
                .AddJoinTableParamCondition(QStringLiteral("category_id"));
            j.CommitJoin();
        },
        "SELECT p.`product_id` FROM `oc_product` AS p "
        "LEFT JOIN `oc_product_description` AS pd ON (p.`product_id` = pd.`product_id`) AND "
        "(pd.`language_id` = 1) OR (pd.`language_id` IN (1,2)) "
        "INNER JOIN `oc_product_to_category` AS pc ON (pc.`product_id` = p.`product_id`) AND "
        "(pc.`category_id` = :category_id) ;",
        nullptr},
};

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Builder, SelectGolden, ::testing::ValuesIn(kSelectCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectSQLBuilder, NoFieldIsRefused)
{
    TSelectSQLBuilder b(QStringLiteral("product"), QString(), QStringLiteral("p"));
    // Lets a caller ask beforehand instead of catching the exception that both statements raise
    // when no field was added.
    EXPECT_FALSE(b.CanGetSQL());
    EXPECT_THROW(b.ToString(), ESqlBuilderError);
    EXPECT_THROW(b.ToRecordCountString(), ESqlBuilderError);
}

TEST(SelectSQLBuilder, JoinConditionWrappedOnlyWhenNotInParentheses)
{
    TSelectSQLBuilder b(QStringLiteral("product"), QString(), QStringLiteral("p"));
    auto& j = b.JoinBuilder();
    // Every call returns the same object, so a reference taken earlier stays usable.
    EXPECT_EQ(&j, &b.JoinBuilder());
    j.NewJoin(QStringLiteral("t"), QStringLiteral("t"), true)
        .AddCondition(QStringLiteral("t.a = 1"));
    // A bare condition gets one pair of parentheses; the joins test passes conditions that bring
    // their own.
    EXPECT_EQ(j.GetJoinCondition(), QStringLiteral("(t.a = 1)"));
    // Starting another join discards the uncommitted condition, hence the empty text below.
    j.NewJoin(QStringLiteral("t"), QStringLiteral("t"), false);
    EXPECT_EQ(j.jtf(QStringLiteral("a")), QStringLiteral("t.`a`"));
    EXPECT_EQ(j.GetJoinCondition(), QString());
}

// Names, aliases and raw texts that would change what the statement does
// are refused instead of being written into it.
TEST(SelectSQLBuilder, UnsafeTextsAreRefused)
{
    TSelectSQLBuilder b(QStringLiteral("product"), QString(), QStringLiteral("p"));
    // The semicolon makes this invalid as an alias, both in the constructor and in front of a
    // field.
    const QString alias = QStringLiteral("p;DROP");
    EXPECT_THROW(TSelectSQLBuilder(QStringLiteral("t"), QString(), alias), ESqlBuilderError);
    EXPECT_THROW(b.AddSelectField(alias, QStringLiteral("a")), ESqlBuilderError);
    // Raw texts are checked when they are added, not when the statement is built, so the exception
    // points at the faulty call.
    EXPECT_THROW(b.AddWhereCondition(QStringLiteral("1=1; DROP TABLE x")), ESqlBuilderError);
    // A comment start would hide the rest of the statement, such as the closing parenthesis put
    // after a condition. The block comment and # below are refused likewise.
    EXPECT_THROW(b.AddWhereCondition(QStringLiteral("1=1 -- ")), ESqlBuilderError);
    EXPECT_THROW(b.AddOrderCondition(QStringLiteral("a /* x */"), false), ESqlBuilderError);
    // The quote is never closed, so the text that follows would become part of the literal.
    EXPECT_THROW(b.AddHavingCondition(QStringLiteral("a = 'x")), ESqlBuilderError);
    // There are as many opening as closing parentheses, but the first one closes before any has
    // opened, so comparing totals would not be enough.
    EXPECT_THROW(b.AddGroupCondition(QStringLiteral("a) UNION (SELECT 1")), ESqlBuilderError);
    EXPECT_THROW(b.AddLeftJoin(QStringLiteral("t"), QStringLiteral("t"), QStringLiteral("# x")),
        ESqlBuilderError);
    // The length is passed because the array form would stop at the NUL and leave just "a".
    EXPECT_THROW(b.AddSelectField(QString(), QString::fromUtf16(u"a\0b", 3)), ESqlBuilderError);
    // Inside quoted texts the same characters are data.
    b.AddWhereCondition(QStringLiteral("p.model = 'a;b -- /*c*/ #' AND p.sku <> \"x\\\"y;\""));
    // A backtick inside a name is doubled, which keeps it part of the identifier.
    b.AddSelectField(QString(), QStringLiteral("a`b"));
    // Only the two accepted texts appear, so the refused calls left nothing behind in b. The
    // escaped quote in "x\"y;" does not end the literal, so its semicolon still counts as data.
    EXPECT_EQ(b.ToString(),
        QStringLiteral("SELECT p.`a``b` FROM `product` AS p WHERE p.model = 'a;b -- /*c*/ #' AND "
                       "p.sku <> \"x\\\"y;\" ;"));
}

struct QuoteCase {
    const char16_t* name;
    const char16_t* quoted;
};

TEST(SqlText, QuoteMySQLIdentifier)
{
    // Backticks around the outside are taken off, those left inside are doubled, and one new pair
    // is added. So `a`;DROP` is first cut to a`;DROP and then becomes `a``;DROP`, a single
    // identifier. A name of backticks alone ends up empty.
    const QuoteCase cases[] = {
        {u"name", u"`name`"},
        {u"`name`", u"`name`"},
        {u"``name", u"`name`"},
        {u"", u"``"},
        {u"```", u"``"},
        {u"a`b", u"`a``b`"},
        {u"`a`;DROP`", u"`a``;DROP`"},
        {u"n\u00e4me", u"`n\u00e4me`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteMySQLIdentifier(QString::fromUtf16(c.name)), QString::fromUtf16(c.quoted))
            << QString::fromUtf16(c.name).toStdString();
    // The explicit length of 2 keeps the NUL in the string; it is refused, not cut off.
    EXPECT_THROW(QuoteMySQLIdentifier(QString::fromUtf16(u"a\0", 2)), ESqlBuilderError);
}

}  // namespace

}  // namespace tb
