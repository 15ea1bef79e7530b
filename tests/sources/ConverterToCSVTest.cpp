// The converter of import files to a temporary CSV file without windows:
// its settings text, its temporary files and the source type of a file.

#include "importexport/ConverterToCSV.h"
#include "XmlFeedsTestSupport.h"
#include "sources/ConverterToCSVLogic.h"
#include "support/ConverterTestFileFrame.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Gives bare file names without their folder, which is why the checks below compare against
// QFileInfo::fileName(). The star before ".csv" also lets in names with a suffix such as "_1", so
// a leftover of either form is noticed.
QStringList ConverterTempFiles()
{
    return QDir(TConverterToCSV::TempFolder())
        .entryList({QStringLiteral("Import_*_CSV_TempFile*.csv")}, QDir::Files);
}

// Upper case is accepted as well, and an extension outside the XML and spreadsheet ones listed,
// even an empty one, falls back to CSV.
TEST(ConverterToCSV, SourceTypeOfEachExtension)
{
    const std::vector<std::pair<const char*, TSourceType>> cases{{".xml", stXML}, {".XML", stXML},
        {".xlsm", stExcel}, {".xlsx", stExcel}, {".xls", stExcel}, {".ods", stExcel},
        {".csv", stCSV}, {".txt", stCSV}, {"", stCSV}};
    for (const auto& [extension, type] : cases)
        EXPECT_EQ(SourceTypeOfExtension(QString::fromLatin1(extension)), type) << extension;
}

TEST(ConverterToCSV, SettingsTextAndTemporaryFiles)
{
    // Declared first so that it is destroyed last, after the converters made below.
    test::PrivateSettingsHome home;
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.xml"));
    std::vector<xmlfeedtest::TFeedProduct> products;
    // The id is taken before the push, so the products are numbered from 1: the first is "1",
    // "Tea", "MTea", "1.50".
    for (const char* name : {"Tea", "Cup", "Pot"})
        products.push_back({QString::number(products.size() + 1), QString::fromLatin1(name),
            QStringLiteral("M") + QString::fromLatin1(name), QStringLiteral("1.50")});
    xmlfeedtest::WriteFile(feed, xmlfeedtest::FeedXml(products, 0));
    // A configuration that links every field, made as the wizard's last run.
    TXMLtoCSVHeadless earlier(dir.filePath(QStringLiteral("Relevant.ini")));
    // The links are made on this object's model, and only the text from GetConfig() is carried to
    // the converter under test.
    xmlfeedtest::OpenAndLinkFeed(earlier.Model(), feed, 0);
    const QString config = earlier.GetConfig();
    const QString separator = TConverterToCSV::SettingsSeparator();
    // Settings are split at exactly this text. With another separator, a stored text would be
    // treated like the one without a separator further down, and its links would be lost.
    ASSERT_EQ(separator, QStringLiteral("||||||||||"));

    test::TConverterTestFileFrame file(feed);
    {
        // The inner block ends the converter's life before the check that its last temporary file
        // is gone, while the file frame lives on.
        TConverterToCSV converter({&file, nullptr, nullptr, xmlfeedtest::FeedFields().join(u',')});
        // The first entry is the XML configuration, the second the name of the sheet.
        converter.SetSettings(config + separator + QStringLiteral("Sheet 1"));
        ASSERT_TRUE(converter.PrepeareConverting())
            << converter.LastConvertInfo().LastError.toStdString();
        EXPECT_EQ(file.SavedSourceType(), stXML);
        ASSERT_TRUE(converter.Convert()) << converter.LastConvertInfo().LastError.toStdString();
        const QString first = converter.LastConvertInfo().TempFile;
        // Day, month and four-digit year come first, then the time. The pattern leaves no room for
        // a "_1" suffix, so the plain name must have been free.
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral(
                "^Import_\\d\\d_\\d\\d_\\d{4}__\\d\\d_\\d\\d_\\d\\d_CSV_TempFile\\.csv$"))
                        .match(QFileInfo(first).fileName())
                        .hasMatch())
            << first.toStdString();
        EXPECT_TRUE(first.startsWith(TConverterToCSV::TempFolder()));
        EXPECT_TRUE(
            TConverterToCSV::TempFolder().endsWith(QStringLiteral("/ImportTemporaryFiles/")));
        // Convert() also tells the file frame where the result lies and in which charset, so both
        // must agree with LastConvertInfo().
        EXPECT_EQ(file.CachedFilePath(), first);
        EXPECT_EQ(file.FileCharset(), fcsUtf8);
        EXPECT_EQ(xmlfeedtest::ReadFile(first), xmlfeedtest::ExpectedCsv(products));
        const TConvertionInfo& info = converter.LastConvertInfo();
        EXPECT_EQ(info.SourceType, stXML);
        EXPECT_EQ(info.DelimiterSettings.Delimiter, QStringLiteral(";"));
        EXPECT_EQ(info.DelimiterSettings.QuoteCharacter, QStringLiteral("\""));
        EXPECT_TRUE(info.DelimiterSettings.UseQuoteCharacter);
        // Only the XML frame was used: the sheet name entry stays empty.
        EXPECT_EQ(converter.GetSettings(), config + separator);
        // The text now lacks the "Sheet 1" that was set, yet this does not count as a change of
        // the settings.
        EXPECT_FALSE(converter.SettingsWasChanged());

        // Converting again leaves one temporary file, the new one.
        ASSERT_TRUE(converter.Convert());
        // The name is only exact to the second, so two quick conversions may share it. The check
        // therefore asks for the latest name and not for one that differs from the first.
        EXPECT_EQ(ConverterTempFiles(),
            QStringList{QFileInfo(converter.LastConvertInfo().TempFile).fileName()});
    }
    EXPECT_TRUE(ConverterTempFiles().isEmpty()) << "the converter deletes its last file";

    // A text without the separator resets both entries: nothing is linked.
    TConverterToCSV reset({&file, nullptr, nullptr, xmlfeedtest::FeedFields().join(u',')});
    // The same configuration converted well above, so the failure below comes from the missing
    // separator alone.
    reset.SetSettings(config);
    ASSERT_TRUE(reset.PrepeareConverting());
    // Preparing needs no links and still succeeds; the missing ones show up only when the
    // transformation is asked for.
    EXPECT_FALSE(reset.XMLConverter()->CanTransform(false));
    EXPECT_FALSE(reset.Convert());
    EXPECT_EQ(reset.LastConvertInfo().LastError, QStringLiteral("Please assign at least one node"));

    // A plain name that cannot be deleted gives the next name "_1".
    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString folder = dir.path() + u'/';
    // A folder of that name cannot be removed as a file, which forces the suffix.
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Import_04_03_2026__05_06_07_CSV_TempFile.csv")));
    EXPECT_EQ(TConverterToCSV::TempFileName(folder, moment),
        folder + QStringLiteral("Import_04_03_2026__05_06_07_CSV_TempFile_1.csv"));
    // An ordinary file in the way is deleted and its name used again, without a suffix.
    xmlfeedtest::WriteFile(
        folder + QStringLiteral("Import_05_03_2026__05_06_07_CSV_TempFile.csv"), "x");
    EXPECT_EQ(TConverterToCSV::TempFileName(folder, moment.addDays(1)),
        folder + QStringLiteral("Import_05_03_2026__05_06_07_CSV_TempFile.csv"));
    // Asking for a name has a side effect: the old file is gone, and no new one has been created
    // yet.
    EXPECT_FALSE(
        QFile::exists(folder + QStringLiteral("Import_05_03_2026__05_06_07_CSV_TempFile.csv")));

    // A file that cannot be downloaded.
    test::TConverterTestFileFrame missing(dir.filePath(QStringLiteral("none.xml")));
    TConverterToCSV failing({&missing, nullptr, nullptr, QStringLiteral("name")});
    // The file was never created in the temporary folder, so preparing already fails and Convert()
    // is not reached.
    EXPECT_FALSE(failing.PrepeareConverting());
    EXPECT_EQ(failing.LastConvertInfo().LastError, QStringLiteral("Cannot prepare import file"));
}

TEST(ConverterToCSV, RegisteredFactoryMakesTheConverter)
{
    RegisterConverterToCSV();
    test::TConverterTestFileFrame file(QStringLiteral("/nonexistent.csv"));
    const auto converter = CreateConverterToCSV({&file, nullptr, nullptr, QString()});
    ASSERT_NE(converter, nullptr);
    // The factory is global: emptying it shows that creation then gives null, and leaves nothing
    // registered for later tests.
    SetConverterToCSVFactory({});
    EXPECT_EQ(CreateConverterToCSV({&file, nullptr, nullptr, QString()}), nullptr);
}

}  // namespace
}  // namespace tb
