// Table data exchanged with add-ons as XML data packets, on a scratch shop.

#include "db/PluginsSupportUtils.h"
#include "DbTestSupport.h"
#include "QueryTestSupport.h"
#include "platform/dataset/DataPacketXml.h"

#include <gtest/gtest.h>

namespace tb {

using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

// Gives each test a scratch shop whose manufacturer table holds exactly two known rows, plus the
// object under test on a connection of its own. Members are destroyed in reverse order of
// declaration, so utils goes before the connection it was given, and the connection before the
// scratch database.
class PluginsSupportUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.loadOpenCart(OpenCart::V3038);
        // Empties the table first, so that ids 1 and 2 are free and the exact row lists compared
        // below hold nothing else.
        db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        // The doubled quote stores O'Brien with one apostrophe, which the text key test later has
        // to match.
        db.exec(QStringLiteral(
            "INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES "
            "(1, 'Acme', '', 1), (2, 'O''Brien', '', 2)"));
        c = connectTo(db.name());
        utils = std::make_unique<TTillbayPluginsSupportUtils>(*c, nullptr, QStringLiteral("oc_"));
    }
    // A packet of the given rows (id, name, sort) with these field types.
    static QString packet(const QList<QVariantList>& rows, TFieldType idType = ftInteger,
        TFieldType sortType = ftInteger, const QString& idName = QStringLiteral("manufacturer_id"))
    {
        // The id and sort types and the id name are parameters so that a test can build a packet
        // which disagrees with the table in just one respect.
        TMemDataSet t({fieldDef(idName, idType), fieldDef(QStringLiteral("name"), ftWideString, 64),
            fieldDef(QStringLiteral("sort_order"), sortType)});
        for (const QVariantList& r : rows)
            t.appendRecord(r);
        return DataSetToXmlPacket(t);
    }
    // Reads through the scratch database's own connection, not through c, so it shows what another
    // session sees. The fixed order makes two results comparable as lists.
    QList<QStringList> rows()
    {
        return db.connection().rows(QStringLiteral("SELECT manufacturer_id, name, sort_order FROM "
                                                   "oc_manufacturer ORDER BY manufacturer_id"));
    }
    ScratchDatabase db;
    std::unique_ptr<TTbConnection> c;
    std::unique_ptr<TTillbayPluginsSupportUtils> utils;
};

}  // namespace

TEST_F(PluginsSupportUtilsTest, ReadEditAndWriteBackUpdatesAndInserts)
{
    const QString xml = utils->GetDataFromDataBase(
        QStringLiteral("SELECT manufacturer_id, name, sort_order FROM /*PREFIX*/manufacturer ORDER "
                       "BY manufacturer_id"));
    TMemDataSet read;
    LoadClientDataSetFromXml(read, xml);
    ASSERT_EQ(read.recordCount(), 2);
    EXPECT_EQ(read.value(1, 1).toString(), QStringLiteral("O'Brien"));
    read.first();
    read.edit();
    // The ampersand and angle brackets are markup in XML, so this name survives only if the packet
    // is escaped on writing and unescaped on reading.
    read.fieldByName(u"name").setValue(QStringLiteral("Acme & Co <ltd>"));
    read.post();
    // Id 7 is not in the table, so this row has to be inserted, while ids 1 and 2 are updated.
    read.appendRecord({7, QStringLiteral("New \"one\""), 9});

    // Starts at a value no call should report, so a count that was never set would show.
    int written = -1;
    EXPECT_TRUE(utils->ApplyXMLDataToTable(QStringLiteral("/*PREFIX*/manufacturer"),
        QStringLiteral("manufacturer_id"), DataSetToXmlPacket(read), QString(), &written));
    // The untouched row 2 counts as well: one edited, one unchanged and one new row make 3.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(rows(),
        (QList<QStringList>{
            {QStringLiteral("1"), QStringLiteral("Acme & Co <ltd>"), QStringLiteral("1")},
            {QStringLiteral("2"), QStringLiteral("O'Brien"), QStringLiteral("2")},
            {QStringLiteral("7"), QStringLiteral("New \"one\""), QStringLiteral("9")}}));
}

TEST_F(PluginsSupportUtilsTest, TextKeysWithQuotesAndMappedFieldsAreMatched)
{
    // The packet has no manufacturer_id at all; rows are found by name alone.
    TMemDataSet t({fieldDef(QStringLiteral("name"), ftWideString, 64),
        fieldDef(QStringLiteral("logo"), ftWideString),
        fieldDef(QStringLiteral("sort_order"), ftInteger),
        fieldDef(QStringLiteral("unknown"), ftInteger)});
    t.appendRecord({QStringLiteral("O'Brien"), QStringLiteral("obrien.png"), 5, 1});
    int written = 0;
    // Map lines read packet field = table column, with blanks around both trimmed, so logo lands
    // in image. The line without an equals sign and the one without a field name are skipped, and
    // unknown is left out because no column is called nowhere. None of these makes the call fail.
    EXPECT_TRUE(utils->ApplyXMLDataToTable(QStringLiteral("oc_manufacturer"),
        QStringLiteral("name"), DataSetToXmlPacket(t),
        QStringLiteral(" logo = image \nbroken line\n=x\nunknown=nowhere"), &written));
    EXPECT_EQ(written, 1);
    EXPECT_EQ(db.scalar(QStringLiteral(
                            "SELECT sort_order FROM oc_manufacturer WHERE manufacturer_id = 2"))
                  .toInt(),
        5);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 2"))
            .toString(),
        QStringLiteral("obrien.png"));
    // Still two rows: the quoted key matched the existing O'Brien, otherwise a third row would
    // have been inserted.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 2);
}

TEST_F(PluginsSupportUtilsTest, UnusablePacketsAndNamesChangeNothing)
{
    const auto before = rows();
    // Each case has one reason for refusal. Types are compared by field type, not by value: the
    // text "1" is refused for an integer column although it would convert. In the last case the
    // packet does have a field with the key's odd name, so the refusal has to come from the
    // table's columns.
    const struct {
        const char* why;
        QString table;
        QString key;
        QString xml;
        QString map;
    } cases[] = {
        {"float key", QStringLiteral("oc_manufacturer"), QStringLiteral("manufacturer_id"),
            packet({{1.0, QStringLiteral("x"), 1}}, ftFloat), {}},
        {"text into an integer column", QStringLiteral("oc_manufacturer"),
            QStringLiteral("manufacturer_id"),
            packet({{1, QStringLiteral("x"), QStringLiteral("1")}}, ftInteger, ftWideString), {}},
        {"integer into a text column", QStringLiteral("oc_manufacturer"),
            QStringLiteral("manufacturer_id"), packet({{1, QStringLiteral("x"), 1}}),
            QStringLiteral("sort_order=name")},
        {"no field matches a column", QStringLiteral("oc_manufacturer"),
            QStringLiteral("manufacturer_id"), packet({{1, QStringLiteral("x"), 1}}),
            QStringLiteral("manufacturer_id=a\nname=b\nsort_order=c")},
        {"no rows", QStringLiteral("oc_manufacturer"), QStringLiteral("manufacturer_id"),
            packet({}), {}},
        {"unknown table", QStringLiteral("oc_manufacturer`; DROP TABLE oc_product; --"),
            QStringLiteral("manufacturer_id"), packet({{1, QStringLiteral("x"), 1}}), {}},
        {"key not a column", QStringLiteral("oc_manufacturer"),
            QStringLiteral("manufacturer_id` OR 1=1 --"),
            packet({{1, QStringLiteral("x"), 1}}, ftInteger, ftInteger,
                QStringLiteral("manufacturer_id` OR 1=1 --")),
            {}},
    };
    for (const auto& k : cases) {
        int written = -1;
        EXPECT_FALSE(utils->ApplyXMLDataToTable(k.table, k.key, k.xml, k.map, &written)) << k.why;
        // A refused call returns false without throwing and also resets the count from -1 to 0.
        EXPECT_EQ(written, 0) << k.why;
    }
    EXPECT_EQ(rows(), before);
    // COUNT(*) gives a value even for an empty table, so a valid result means oc_product still
    // exists and the text in the table name was not run.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).isValid(), true);
}

TEST_F(PluginsSupportUtilsTest, AFailingRowRollsBackATransactionalTable)
{
    // The rollback needs a transactional engine; MyISAM, for one, would keep the first row's
    // change.
    db.exec(QStringLiteral("ALTER TABLE oc_manufacturer ENGINE = InnoDB"));
    // Without strict mode MySQL cuts the long name and only warns, so nothing would fail. The
    // setting belongs to one session, hence it is made on c, the connection utils was given.
    c->Connection().execute(QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    const QString tooLong(100, QLatin1Char('x'));  // name is varchar(64)
    // The valid change to id 1 comes before the failing row, so there is something to undo.
    const QString xml = packet({{1, QStringLiteral("changed"), 1}, {8, tooLong, 1}});
    const auto before = rows();
    int written = -1;
    EXPECT_THROW(utils->ApplyXMLDataToTable(QStringLiteral("oc_manufacturer"),
                     QStringLiteral("manufacturer_id"), xml, {}, &written),
        std::exception);
    // The count is 0 even when the call leaves by an exception, as no row was kept.
    EXPECT_EQ(written, 0);
    EXPECT_EQ(rows(), before);
}

TEST_F(PluginsSupportUtilsTest, ManyRowsReadEveryKeyOfTheTable)
{
    QList<QVariantList> many;
    for (int i = 1; i <= 5001; ++i)
        many.append({i, QStringLiteral("m%1").arg(i), i});
    int written = 0;
    EXPECT_TRUE(utils->ApplyXMLDataToTable(QStringLiteral("oc_manufacturer"),
        QStringLiteral("manufacturer_id"), packet(many), {}, &written));
    EXPECT_EQ(written, 5001);
    // Ids 1 and 2 exist beforehand and the other 4999 do not, so 5001 rows in the end means two
    // updates and the rest inserts.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 5001);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 2"))
            .toString(),
        QStringLiteral("m2"));
}

}  // namespace tb
