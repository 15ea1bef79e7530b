// The pre-import model on CSV files alone: which rows of which portion a
// range takes, and the values normalised by the field's type in the
// source's formats.

#include "importexport/ModelBaseImport.h"
#include "importexport/PreImportModel.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

namespace {

// The values of one field in every portion the range asks for, as the
// controller's loop reads them.
QStringList OldPreImportTake(TPreImportModel& APre, const QString& ALabel)
{
    // The field is named after its label, so FieldText() finds it by the label.
    TImportDataSet data;
    data.SetFields({ALabel}, {ALabel});
    QHash<int, qint64> ids;
    TPreImportOptions& o = APre.Options();
    APre.InitImportProcess();
    const qint64 rows = APre.GetFileInfo().RowCount;
    QStringList values;
    // EndRow is 0-based and included, so a portion is needed while its first row lies below EndRow
    // + 1. With EndRow 5001 the starts 0 and 5000 qualify and 10000 does not. Without an end the
    // row count of the file is the limit.
    while (!APre.EofFile()
        && (o.EndRow >= 0 ? o.PortionNumber * o.PortionSize < o.EndRow + 1
                          : o.PortionNumber * o.PortionSize <= rows)) {
        if (APre.GetNeedExecuteCurrentBlock()) {
            EXPECT_TRUE(APre.FillImportDataSet(data, ids));
            for (data.First(); !data.Eof(); data.Next())
                values.append(data.FieldText(ALabel));
        } else {
            // A portion before the range is still parsed, since the file is read in sequence. For
            // a range from row 5001 this passes over the first 5000 rows.
            APre.ParseNextPortion();
        }
        // The model leaves the counting to its caller. Without this step the conditions above
        // would keep looking at the same portion.
        ++o.PortionNumber;
    }
    return values;
}

}  // namespace

class OldPreImportTest : public ::testing::Test {
protected:
    // The file is closed as the function returns, so its content is complete before a model opens
    // the path. A second call replaces the first file.
    QString Write(const QByteArray& AContent)
    {
        const QString path = home_.path() + QStringLiteral("/pre.csv");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AContent);
        return path;
    }
    void Prepare(TPreImportModel& APre, const QString& AFile, TFieldType AType)
    {
        TPreImportOptions& o = APre.Options();
        o.FieldsList = QStringLiteral("value");
        o.IDFields = {QStringLiteral("value")};
        o.FieldsRelations.insert(QStringLiteral("value"), TImportRelation{0, {}, false});
        // The type is captured by value because the callback is used after Prepare() has returned.
        o.OnGetFieldType = [AType](const QString&) { return AType; };
        o.DelimeterSetting = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
        o.FirstRowIsNames = true;
        // Small enough that the 6000 rows of the range test fall into two portions.
        o.PortionSize = 5000;
        APre.SetSourceFile(AFile, AFile, fcsUtf8);
    }

    PrivateSettingsHome home_;
};

TEST_F(OldPreImportTest, ARangeTakesExactlyItsRowsAcrossPortions)
{
    QByteArray csv = "value\r\n";
    // Each value is its own 1-based row number, so the first and last value taken tell which rows
    // they were.
    for (int i = 1; i <= 6000; ++i)
        csv += QByteArray::number(i) + "\r\n";
    const QString file = Write(csv);
    struct Case {
        int start, end;  // 0-based data rows as the controller sets them
        int first, last, count;  // the 1-based rows taken
    };
    // An end of -1 reads to the last row and a start of -1 from the first. 5001 to 5009 lies
    // wholly in the second portion. 4998 to 5001 crosses the border, taking rows 4999 and 5000
    // from the first portion and 5001 and 5002 from the second.
    for (const Case& c : {Case{2, 9, 3, 10, 8}, Case{2, -1, 3, 6000, 5998}, Case{-1, 9, 1, 10, 10},
             Case{5001, 5009, 5002, 5010, 9}, Case{4998, 5001, 4999, 5002, 4}}) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        TPreImportModel pre;
        Prepare(pre, file, ftInteger);
        pre.Options().StartRow = c.start;
        pre.Options().EndRow = c.end;
        const QStringList values = OldPreImportTake(pre, QStringLiteral("value"));
        // Has to stop the test on a mismatch, because first() and last() need a list that is not
        // empty.
        ASSERT_EQ(values.size(), c.count);
        EXPECT_EQ(values.first(), QString::number(c.first));
        EXPECT_EQ(values.last(), QString::number(c.last));
        EXPECT_THAT(pre.PreImportErrors(), ::testing::IsEmpty());
    }
}

TEST_F(OldPreImportTest, ValuesAreWrittenForSQLInTheSourcesFormats)
{
    TFormatSettings formats;
    formats.DecimalSeparator = QLatin1Char(',');
    formats.ThousandSeparator = QLatin1Char('.');
    formats.DateSeparator = QLatin1Char('.');
    formats.TimeSeparator = QLatin1Char(':');
    // The slash stands for the date separator set above, so the cell's points are matched.
    formats.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    formats.LongTimeFormat = QStringLiteral("hh:nn:ss");
    struct Case {
        TFieldType type;
        QByteArray cell;
        QString stored;
    };
    // In "1.234,5" the point is dropped as thousand separator and the comma becomes the decimal
    // point. The same text in a string field stays as it is: the field's type decides, not the
    // look of the value.
    for (const Case& c : {Case{ftFloat, "1.234,5", QStringLiteral("1234.5")},
             Case{ftCurrency, "-0,25", QStringLiteral("-0.25")},
             Case{ftInteger, "42", QStringLiteral("42")},
             Case{ftDateTime, "24.12.2021 18:30:00", QStringLiteral("2021-12-24 18:30:00")},
             Case{ftString, "1.234,5", QStringLiteral("1.234,5")}}) {
        SCOPED_TRACE(c.cell.toStdString());
        TPreImportModel pre;
        Prepare(pre, Write("value\r\n\"" + c.cell + "\"\r\n"), c.type);
        // Set after Prepare() and before the values are taken, so they are read with these
        // formats.
        pre.Options().FormatSettings = formats;
        const QStringList values = OldPreImportTake(pre, QStringLiteral("value"));
        EXPECT_EQ(values, QStringList{c.stored}) << pre.PreImportErrors().join(u'\n').toStdString();
    }
}

}  // namespace tb::test
