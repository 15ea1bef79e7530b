// Session setup of a new store connection against the test server.

#include "db/ConnectionSetup.h"
#include "platform/PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Opens a separate session per call, so session variables set by one test cannot leak into
// another.
std::unique_ptr<TMySqlConnection> openSession()
{
    auto c = std::make_unique<TMySqlConnection>();
    c->connect(tb::test::mysqlOptions());
    return c;
}

// The result is text even for numeric variables, hence comparisons such as "28800". The name is
// put into the SQL as it stands.
QString variable(TMySqlConnection& c, const char* name)
{
    return c.query(QStringLiteral("SELECT @@SESSION.") + QLatin1String(name))->text(0, 0);
}

}  // namespace

TEST(ConnectionSetup, ScriptsGetTheMissingSessionSettingsAfterTheirFirstLine)
{
    // The settings go in after the script's first line, and one the script already sets is not
    // added again: with wait_timeout = 600 three follow, otherwise four. Line breaks may be real
    // or written as the characters \r\n, lines are joined with a semicolon and CRLF, and the
    // prefix macro is replaced. A blank script stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   \r\n  ", ""},
        {"SET wait_timeout = 600",
            "SET wait_timeout = 600;\r\nSET group_concat_max_len = 4096;\r\n"
            "SET interactive_timeout = 28800;\r\nSET SQL_BIG_SELECTS = 1;"},
        {"SET @a = 1\\r\\nSET @b = /*PREFIX*/x",
            "SET @a = 1;\r\nSET group_concat_max_len = 4096;\r\nSET wait_timeout = 28800;\r\n"
            "SET interactive_timeout = 28800;\r\nSET SQL_BIG_SELECTS = 1;\r\nSET @b = oc_x;"},
        {"SET @a = 1;\nSET @b = 2",
            "SET @a = 1;\r\nSET group_concat_max_len = 4096;\r\nSET wait_timeout = 28800;\r\n"
            "SET interactive_timeout = 28800;\r\nSET SQL_BIG_SELECTS = 1;\r\nSET @b = 2;"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(BuildSetupScript(QString::fromLatin1(script), QStringLiteral("oc_")),
            QString::fromLatin1(expected))
            << script;
}

TEST(ConnectionSetup, ANonBlankScriptSetsTheSessionAndABlankOneRunsNothing)
{
    auto c = openSession();
    int statements = 0;
    setMySqlMonitorHook([&](const TMySqlStatement&) { ++statements; });
    EXPECT_FALSE(ExecuteSetupScript(*c, QStringLiteral("  "), QString()));
    EXPECT_EQ(statements, 0);
    // The script names none of the four settings, so all of them are added, yet they travel in one
    // call and the hook fires once.
    EXPECT_TRUE(ExecuteSetupScript(*c, QStringLiteral("SET @x = 5"), QString()));
    EXPECT_EQ(statements, 1);  // one batch
    // The hook holds a reference to the local counter and must be taken off before the counter
    // goes out of scope.
    setMySqlMonitorHook({});
    EXPECT_EQ(variable(*c, "wait_timeout"), QStringLiteral("28800"));
    EXPECT_EQ(variable(*c, "group_concat_max_len"), QStringLiteral("4096"));
    EXPECT_EQ(variable(*c, "interactive_timeout"), QStringLiteral("28800"));
    EXPECT_EQ(c->query(QStringLiteral("SELECT @x"))->value(0, 0).toInt(), 5);
}

TEST(ConnectionSetup, DirectSessionsLoseTheUnwantedSqlModes)
{
    auto c = openSession();
    // The first seven modes are the unwanted ones; the last two must survive.
    const QString all = QStringLiteral(
        "STRICT_ALL_TABLES,STRICT_TRANS_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE,ONLY_FULL_GROUP_BY,"
        "ANSI_QUOTES,NO_BACKSLASH_ESCAPES,PIPES_AS_CONCAT,NO_ENGINE_SUBSTITUTION");
    c->execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(all));

    FixSQLModeIfNeed(*c, false);  // not a direct profile: left alone
    EXPECT_TRUE(variable(*c, "sql_mode").contains(QLatin1String("ANSI_QUOTES")));

    FixSQLModeIfNeed(*c, true);
    const QStringList left = variable(*c, "sql_mode").split(QLatin1Char(','));
    EXPECT_EQ(left,
        (QStringList{QStringLiteral("PIPES_AS_CONCAT"), QStringLiteral("NO_ENGINE_SUBSTITUTION")}));

    // a session without any of them gets no statement
    int statements = 0;
    setMySqlMonitorHook([&](const TMySqlStatement&) { ++statements; });
    FixSQLModeIfNeed(*c, true);
    setMySqlMonitorHook({});
    EXPECT_EQ(statements, 1);  // the read only
}

TEST(ConnectionSetup, EscapedValuesStayValuesAndNeverBecomeTheMacro)
{
    // Quote, backslash and newline each become a backslash sequence; an empty value stays empty.
    EXPECT_EQ(EscapeMySQLString(QStringLiteral("a'b\\c\nd")), QStringLiteral("a\\'b\\\\c\\nd"));
    EXPECT_EQ(EscapeMySQLString(QString()), QString());
    auto c = openSession();
    // The first value contains the macro itself. The zero character is built from a QChar because
    // it would end a plain C string.
    const QString values[] = {QStringLiteral("x/*PREFIX*/y"), QStringLiteral("\"'\\\t\b\r\n"),
        QString(QChar(0)) + QStringLiteral("z")};
    for (const QString& v : values) {
        const QString sql = QStringLiteral("SELECT '") + EscapeMySQLString(v) + QLatin1Char('\'');
        // Escaping has to break up the macro inside the value, or the expansion would write the
        // store's prefix into the user's data.
        EXPECT_FALSE(ExpandPrefixMacro(sql, QStringLiteral("oc_")).contains(QLatin1String("oc_")));
        // The server must give back the original value, so the escape that hides the macro has to
        // vanish when the literal is read. This relies on a session where the backslash is an
        // escape character.
        EXPECT_EQ(c->query(ExpandPrefixMacro(sql, QStringLiteral("oc_")))->text(0, 0), v);
    }
}

}  // namespace tb
