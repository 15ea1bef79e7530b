// The column editor's statements on the test server: a DECIMAL column added
// after a named one as SHOW FULL COLUMNS then reads it, type and length
// texts refused before anything runs, an auto-increment column taking over
// the primary key in one statement, two columns dropped by one statement.
#include "sqltools/FieldEditorStatement.h"

#include "RawTableTestSupport.h"

namespace tb {

// Column definitions are turned into ALTER TABLE texts, compared letter by letter, run on a real
// table and read back, so both the wording and its effect are covered. FieldDefinitionText builds
// the column part with the literal function it is given; BuildAddFieldStatement adds the table,
// the position and the change of primary key. The builders only return text, and the tests execute
// it on Connection and look at the outcome through Db. CheckFieldTypeAndLength is a separate step
// that answers with an empty string when the texts are accepted. The last test needs no server.
class FieldEditorStatementTest : public test::RawTableShopTest {
protected:
    TSqlLiteralFunction Literal()
    {
        // Quoting is left to the open connection. The lambda captures this, so it must not be used
        // after the fixture is gone.
        return [this](const QString& AText) { return Connection->quoteString(AText); };
    }
    // Type, Null, Default, Extra of the column as the server lists it.
    QStringList ColumnOf(const QString& ATable, const QString& AColumn)
    {
        // SHOW FULL COLUMNS gives the name at 0, then type, collation, null, key, default and
        // extra; collation and key are skipped.
        for (const QStringList& row :
            Db->connection().rows(QStringLiteral("SHOW FULL COLUMNS FROM `%1`").arg(ATable))) {
            if (row.value(0) == AColumn)
                return {row.value(1), row.value(3), row.value(5), row.value(6)};
        }
        // An unknown column gives an empty list, which cannot equal the four expected values.
        return {};
    }
};

TEST_F(FieldEditorStatementTest, AddsADecimalAfterANamedColumn)
{
    OpenShop();
    TFieldDefinition price;
    price.type = QStringLiteral("DECIMAL");
    price.length = QStringLiteral("15,4");
    price.isUnsigned = true;
    price.notNull = true;
    price.defaultChoice = TFieldDefaultChoice::Custom;
    price.defaultText = QStringLiteral("0");
    // A quote, a backslash, a carriage return and a line feed: each needs its own escape in the
    // COMMENT literal and must come back unchanged from the server.
    price.comment = QStringLiteral("it's \\ new\r\n");
    ASSERT_EQ(CheckFieldTypeAndLength(price.type, price.length, true), QString());
    const QString sql = BuildAddFieldStatement(QStringLiteral("oc_product"), QStringLiteral("cost"),
        FieldDefinitionText(price, Literal()), TFieldPosition::After, QStringLiteral("model"),
        false);
    // The spacing counts too, including the two blanks after the length. The default is quoted
    // although the column is numeric.
    EXPECT_EQ(sql,
        u"ALTER TABLE `oc_product` ADD `cost` DECIMAL(15,4)  UNSIGNED DEFAULT '0' NOT NULL "
        u"COMMENT 'it\\'s \\\\ new\\r\\n' AFTER `model`");
    Connection->execute(sql);
    // The server reports its own form: the type in lower case, and the default 0 with the column's
    // four decimals as 0.0000.
    EXPECT_EQ(ColumnOf(QStringLiteral("oc_product"), QStringLiteral("cost")),
        (QStringList{QStringLiteral("decimal(15,4) unsigned"), QStringLiteral("NO"),
            QStringLiteral("0.0000"), QString()}));
    // Rows come in table order, so model at 1 and cost at 2 prove the AFTER clause. Index 8 is the
    // column comment.
    const auto columns = Db->connection().rows(QStringLiteral("SHOW FULL COLUMNS FROM oc_product"));
    EXPECT_EQ(columns.value(1).value(0), u"model");
    EXPECT_EQ(columns.value(2).value(0), u"cost");
    EXPECT_EQ(columns.value(2).value(8), u"it's \\ new\r\n");
}

TEST_F(FieldEditorStatementTest, TypeAndLengthTextsAreChecked)
{
    struct Case {
        const char* type;
        const char* length;
        bool fine;
    };
    // Lengths are numbers, blanks around them allowed, or quoted entries in which a doubled quote
    // stands for one. A backslash before a quote is refused because the server would read it as an
    // escape and carry the literal on past its apparent end. Type names in lower case or with a
    // second word are refused as well.
    for (const Case& c :
        {Case{"INT", "10); DROP TABLE x; --", false}, Case{"INT PRIMARY", "", false},
            Case{"int", "", false}, Case{"VARCHAR", "50", true}, Case{"DECIMAL", " 15 , 4 ", true},
            Case{"DECIMAL", "15,4,1", false}, Case{"VARCHAR", "50 /* x */", false},
            Case{"ENUM", "'Y','N'", true}, Case{"SET", "'It''s', 'b'", true},
            Case{"ENUM", "'a\\', 'b'", false}, Case{"ENUM", "'a'); DROP TABLE x; -- '", false},
            Case{"ENUM", "Y,N", false}, Case{"TEXT", "", true}}) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.length);
        EXPECT_EQ(
            CheckFieldTypeAndLength(QString::fromUtf8(c.type), QString::fromUtf8(c.length), true)
                .isEmpty(),
            c.fine);
    }
}

TEST_F(FieldEditorStatementTest, AutoIncrementTakesOverThePrimaryKey)
{
    OpenEmpty();
    Db->exec(
        QStringLiteral("CREATE TABLE coded (code VARCHAR(10) PRIMARY KEY, a INT, b INT, c INT)"));
    // Two rows, so that the new column has to number existing data: 1 and 2, which the MAX(id)
    // check relies on.
    Db->exec(QStringLiteral("INSERT INTO coded VALUES ('x', 1, 2, 3), ('y', 4, 5, 6)"));
    TFieldDefinition id;
    id.type = QStringLiteral("INT");
    id.isUnsigned = true;
    id.notNull = true;
    id.autoIncrement = true;
    const QString sql = BuildAddFieldStatement(QStringLiteral("coded"), QStringLiteral("id"),
        FieldDefinitionText(id, Literal()), TFieldPosition::AtBeginning, {}, true);
    // A table can have one primary key, and an auto-increment column must be a key. Dropping the
    // old key, adding the column and adding the new key therefore share one statement.
    EXPECT_EQ(sql,
        u"ALTER TABLE `coded` DROP PRIMARY KEY, ADD `id` INT UNSIGNED NOT NULL "
        u"AUTO_INCREMENT FIRST, ADD PRIMARY KEY (`id`)");
    Connection->execute(sql);
    // Field 4 of SHOW KEYS is the column name.
    EXPECT_EQ(Db->connection()
                  .rows(QStringLiteral("SHOW KEYS FROM coded WHERE Key_name = 'PRIMARY'"))
                  .value(0)
                  .value(4),
        u"id");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(id) FROM coded")), u"2");

    const QString drop = BuildDropFieldsStatement(
        QStringLiteral("coded"), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(drop, u"ALTER TABLE `coded` DROP `a`, DROP `b`");
    Connection->execute(drop);
    // Four columns plus id minus a and b leaves three: id, code and c.
    EXPECT_EQ(Db->connection().rows(QStringLiteral("SHOW COLUMNS FROM coded")).size(), 3);
}

TEST(FieldEditorTypes, ListAndTypeTexts)
{
    const QStringList entries = FieldEditorTypeEntries();
    EXPECT_EQ(entries.size(), 36 + 9);
    EXPECT_EQ(entries.value(0), u"   Integer");
    EXPECT_EQ(entries.value(6), u"   Integer, named (nonstandard)");
    EXPECT_EQ(entries.value(7), u"ENUM");
    EXPECT_TRUE(IsFieldEditorHeader(entries, 0));
    // An index past the end of the list counts as a header too.
    EXPECT_TRUE(IsFieldEditorHeader(entries, 99));
    EXPECT_FALSE(IsFieldEditorHeader(entries, 1));
    // The name is the part before the parenthesis in upper case. The length is what stands inside
    // it, quotes included, and is empty without parentheses.
    EXPECT_EQ(FieldTypeName(QStringLiteral("int(11) unsigned")), u"INT");
    EXPECT_EQ(FieldTypeLength(QStringLiteral("enum('a','b')")), u"'a','b'");
    EXPECT_EQ(FieldTypeLength(QStringLiteral("text")), QString());
    TFieldDefinition bit;
    bit.type = QStringLiteral("BIT");
    bit.length = QStringLiteral("1");
    bit.defaultChoice = TFieldDefaultChoice::Custom;
    bit.defaultText = QStringLiteral("1");
    // A BIT default gets a b before the quoted literal, and a column not marked notNull says NULL
    // outright.
    EXPECT_EQ(FieldDefinitionText(bit, [](const QString& s) { return u'\'' + s + u'\''; }),
        u"BIT(1)  DEFAULT b'1' NULL");
}

}  // namespace tb
