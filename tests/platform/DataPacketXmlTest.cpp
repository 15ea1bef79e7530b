// The XML data packet: written from a dataset, read into an in-memory table.

#include "platform/dataset/DataPacketXml.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace tb {

namespace {

const char* const kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"id\" fieldtype=\"i4\" required=\"true\"/>"
    "<FIELD attrname=\"F2\" fieldname=\"full name\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
    "<FIELD attrname=\"note\" fieldtype=\"bin.hex\" SUBTYPE=\"WideText\" required=\"true\"/>"
    "<FIELD attrname=\"price\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"added\" fieldtype=\"datetime\"/>"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>";

QString packetOf(const char* rows)
{
    return QString::fromUtf8(kHead) + QString::fromUtf8(rows)
        + QStringLiteral("</ROWDATA></DATAPACKET>");
}

}  // namespace

TEST(DataPacketXml, RowStatesAppendModifyAndSkipDeletedRows)
{
    TMemDataSet t;
    LoadClientDataSetFromXml(t,
        packetOf(
            "<ROW id=\"1\" F2=\"One\" note=\"n\" price=\"1.5\" added=\"20190507T13:45:10123\"/>"
            "<ROW RowState=\"4\" id=\"2\" F2=\"Two\"/>"
            "<ROW RowState=\"8\" F2=\"Two changed\" stray=\"x\"/>"
            "<ROW RowState=\"2\" id=\"3\" F2=\"Deleted\"/>"
            "<ROW id=\"4\" F2=\"Four\"/>"));
    ASSERT_EQ(t.fieldNames(),
        (QStringList{QStringLiteral("id"), QStringLiteral("full name"), QStringLiteral("note"),
            QStringLiteral("price"), QStringLiteral("added")}));
    ASSERT_EQ(t.recordCount(), 3);  // the deleted row is not data, and takes no other row with it
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.value(0, 0).toInt(), 1);
    EXPECT_EQ(t.value(1, 1).toString(), QStringLiteral("Two changed"));
    EXPECT_EQ(t.value(2, 1).toString(), QStringLiteral("Four"));
    EXPECT_DOUBLE_EQ(t.value(0, 3).toDouble(), 1.5);
    EXPECT_EQ(t.value(0, 4).toDateTime(),
        QDateTime(QDate(2019, 5, 7), QTime(13, 45, 10, 123), QTimeZone::utc()));
    EXPECT_EQ(t.value(1, 2).toString(), QString(QChar(0)));  // a required memo left empty
    EXPECT_TRUE(t.value(1, 3).isNull());
}

TEST(DataPacketXml, WrittenPacketsReadBackTheSame)
{
    TMemDataSet src({fieldDef(QStringLiteral("id"), ftInteger),
        fieldDef(QStringLiteral("COUNT(*)"), ftLargeint),
        fieldDef(QStringLiteral("name"), ftWideString, 20),
        fieldDef(QStringLiteral("memo"), ftWideMemo), fieldDef(QStringLiteral("price"), ftFloat),
        fieldDef(QStringLiteral("day"), ftDate), fieldDef(QStringLiteral("at"), ftDateTime),
        fieldDef(QStringLiteral("on"), ftBoolean), fieldDef(QStringLiteral("raw"), ftBlob)});
    src.appendRecord(
        {1, 5000000000LL, QStringLiteral("a \"<&>\" b"), QStringLiteral("line1\nline2"), 0.1,
            QDate(2020, 2, 29), QDateTime(QDate(2021, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
            true, QByteArray("\x00\x01\xff", 3)});
    src.appendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
        false, QVariant()});
    TMemDataSet back;
    LoadClientDataSetFromXml(back, DataSetToXmlPacket(src));
    ASSERT_EQ(back.fieldNames(), src.fieldNames());
    ASSERT_EQ(back.recordCount(), 2);
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < src.fieldCount(); ++c) {
            EXPECT_EQ(back.field(c).dataType(), src.field(c).dataType()) << c;
            EXPECT_EQ(back.value(row, c), src.value(row, c)) << row << "/" << c;
        }
}

TEST(DataPacketXml, TextThatIsNoPacket)
{
    TMemDataSet t({fieldDef(QStringLiteral("kept"), ftInteger)});
    t.appendRecord({1});
    EXPECT_THROW(
        LoadClientDataSetFromXml(t, QStringLiteral("<DATAPACKET><METADATA>")), TDataSetError);
    LoadClientDataSetFromXml(t, QStringLiteral("<OTHER><METADATA><FIELDS/></METADATA></OTHER>"));
    EXPECT_EQ(t.recordCount(), 1);  // nothing loaded, nothing lost
    EXPECT_EQ(t.fieldNames(), QStringList{QStringLiteral("kept")});
}

}  // namespace tb
