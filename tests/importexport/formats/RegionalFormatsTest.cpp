// The regional converter, the lenient conversions and the regional frame:
// texts in the shop owner's formats read as the right values, and a frame
// fills the shared user record before anything converts with it.

#include "FormatsTestSupport.h"
#include "importexport/RegionalDataConverter.h"
#include "importexport/ui/FrameRegionalSettings.h"
#include "settings/IniFile.h"
#include "support/QStringPrinter.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace tb {
namespace {

using test::FormatsWith;

// Puts the shared records and the program's settings back after a test.
class RegionalRecordsGuard {
public:
    // Assigning through the accessors changes the shared records themselves. A destructor does
    // this also when a failed ASSERT leaves the test early or an exception ends it, so later tests
    // don't inherit the formats set here.
    ~RegionalRecordsGuard()
    {
        RegionalUserFormatSettings() = user_;
        RegionalDefaultFormatSettings() = defaults_;
        ProcessFormatSettings() = process_;
    }

private:
    // The copies are taken when the guard is constructed, so a test must declare it before its
    // first write to one of the records. Declared later, it would put the test's own formats back.
    TFormatSettings user_ = RegionalUserFormatSettings();
    TFormatSettings defaults_ = RegionalDefaultFormatSettings();
    TFormatSettings process_ = ProcessFormatSettings();
};

// Each text must give its number through the user record alone, or be refused with the converter's
// own exception.
TEST(RegionalFormats, LenientNumbersReadInTheUserFormats)
{
    RegionalRecordsGuard guard;
    // The two records disagree about the comma on purpose. Taken as the grouping mark of the
    // default record, 1234,50 would become 123450, so the expected 1234.5 shows that the user
    // record decides.
    RegionalUserFormatSettings() =
        FormatsWith(u',', u' ', u'.', u':', QStringLiteral("dd.mm.yyyy"));
    RegionalDefaultFormatSettings() =
        FormatsWith(u'.', u',', u'/', u':', QStringLiteral("mm/dd/yyyy"));
    struct Case {
        const char* text;
        std::optional<double> value;  // empty: the conversion refuses it
    };
    // The dot in 1.234,5 is not the grouping mark of the user record, which is a blank, yet it is
    // dropped: 1234,5 remains and reads as 1234.5.
    const Case cases[] = {
        {"1 234,50", 1234.5},  // blanks go first
        {"1234,50", 1234.5},
        {"1.234,5", 1234.5},  // grouping dots dropped
        {"-7,25 EUR", -7.25},  // stray characters reduced away
        {"abc", std::nullopt},
    };
    // EXPECT checks let the remaining texts run after one fails, and the streamed text tells which
    // case it was.
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.value) {
            EXPECT_DOUBLE_EQ(TryConvertToFloat(text), *c.value) << c.text;
        } else {
            EXPECT_THROW(TryConvertToFloat(text), ERegionalSettingsConvertError) << c.text;
        }
    }
}

// Integers are read more strictly than decimals: blanks around the digits are ignored, but a blank
// between them is an error, where the decimal conversion removes it. No guard is needed, as the
// test writes to none of the shared records.
TEST(RegionalFormats, IntegersAndTheirMessages)
{
    EXPECT_EQ(TryConvertToInteger(QStringLiteral("  42 ")), 42);
    EXPECT_EQ(TryConvertToInteger(QString::number(INT_MAX)), INT_MAX);
    // The exception is caught by hand because its message is compared too. FAIL returns from the
    // test, so the later checks are skipped if the text is read after all.
    try {
        TryConvertToInteger(QStringLiteral("4 2"));
        FAIL() << "4 2 was read";
    } catch (const ERegionalSettingsConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot convert \"4 2\" to integer"));
    }
    // Long inputs are cut in the message, line breaks made one blank.
    try {
        // The input has 83 characters: x, the two of the line break and 80 nines. The message
        // keeps x, one blank and 45 nines, which is 47 characters, and three dots bring the quoted
        // part to 50.
        TryConvertToInteger(QStringLiteral("x\r\n") + QString(80, u'9'));
        FAIL() << "the long text was read";
    } catch (const ERegionalSettingsConvertError& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Cannot convert \"x %1...\" to integer").arg(QString(45, u'9')));
    }
}

// A date is tried in more than one layout. The user record comes with dots and the year first, the
// default record with slashes and the day first, so the cases can show which layouts are accepted
// besides the user's.
TEST(RegionalFormats, DatesInTheUserFormats)
{
    RegionalRecordsGuard guard;
    RegionalUserFormatSettings() =
        FormatsWith(u',', u' ', u'.', u':', QStringLiteral("yyyy.mm.dd"));
    RegionalDefaultFormatSettings() =
        FormatsWith(u'.', u',', u'/', u':', QStringLiteral("dd/mm/yyyy"));
    // Only the separators change, not the order of the parts: slashes become the date separator,
    // the hyphen after the blank becomes the time separator, and the blank between date and time
    // stays.
    EXPECT_EQ(NormalizeDateTimeSeparators(QStringLiteral("2024/03/15 10-30"), u'.', u':'),
        QStringLiteral("2024.03.15 10:30"));
    struct Case {
        const char* text;
        QDateTime value;
    };
    // A text without a time gives midnight. The quoted zero date is not an error but gives the
    // special no-date value. Month names match short or long and in any letter case, and the day
    // may have one digit.
    const Case cases[] = {
        {"2024/03/15 10-30", QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {"2024.03.15", QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"'0000-00-00 00:00:00'", RegionalNoDateTime()},
        {"2024.Mar.15", QDateTime(QDate(2024, 3, 15), QTime(0, 0))},  // month names
        {"2024.december.1", QDateTime(QDate(2024, 12, 1), QTime(0, 0))},
        {"25/12/2023", QDateTime(QDate(2023, 12, 25), QTime(0, 0))},  // the desktop's format
        {"2023-12-24", QDateTime(QDate(2023, 12, 24), QTime(0, 0))},  // the shop's default
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryConvertToDateTime(QString::fromUtf8(c.text)), c.value) << c.text;
    // The zero-date case above compares with the function's own result, so this line is what pins
    // the actual value to midnight of 29 December 1899.
    EXPECT_EQ(RegionalNoDateTime(), QDateTime(QDate(1899, 12, 29), QTime(0, 0)));
    // A text with no date in it throws. It must not turn into the no-date value, which would hide
    // the bad input.
    EXPECT_THROW(TryConvertToDateTime(QStringLiteral("soon")), ERegionalSettingsConvertError);
    // Only the time part is compared, so the test leaves open which date the result carries.
    EXPECT_EQ(TryConvertToTime(QStringLiteral("2024/03/15 10-30")).time(), QTime(10, 30));
    // Months count from 1, and -1 means no match. Mars begins with the short name Mar but is
    // refused, so a matching beginning is not enough. The names are the English ones that
    // FormatsWith starts from, whatever the desktop's language.
    EXPECT_EQ(MonthFromText(QStringLiteral("MARCH"), RegionalUserFormatSettings()), 3);
    EXPECT_EQ(MonthFromText(QStringLiteral("Mars"), RegionalUserFormatSettings()), -1);
}

// The converter works with the formats handed to its constructor and reports failure by returning
// false, where the free conversions throw. Two converters with opposite decimal separators live
// side by side here without touching the shared user record.
TEST(RegionalFormats, ConverterReadsWhatThePlainOneRefuses)
{
    const TRegionalDataConverter dots(
        FormatsWith(u'.', u',', u'.', u':', QStringLiteral("yyyy.mm.dd")));
    // The variable is used again for the second converter. After the first call it holds 12.5, so
    // the later 1234.5 can only come from the second call.
    double number = 0;
    EXPECT_TRUE(dots.TryStrToFloat(QStringLiteral("€ 12.5"), number));
    EXPECT_DOUBLE_EQ(number, 12.5);
    const TRegionalDataConverter commas(
        FormatsWith(u',', u'.', u'.', u':', QStringLiteral("dd.mm.yyyy")));
    // The grouping mark of this converter is a dot, yet the blank in 1 234,50 is removed as well.
    EXPECT_TRUE(commas.TryStrToFloat(QStringLiteral("1 234,50"), number));
    EXPECT_DOUBLE_EQ(number, 1234.5);
    EXPECT_FALSE(commas.TryStrToFloat(QStringLiteral("none"), number));

    QDateTime value;
    // ASSERT stops the test here, as the next line would otherwise compare a value that was never
    // filled.
    ASSERT_TRUE(dots.TryStrToDateTime(QStringLiteral("2024/03/15 10-30"), value));
    EXPECT_EQ(value, QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
    ASSERT_TRUE(dots.TryStrToTime(QStringLiteral("2024/03/15 10-30"), value));
    EXPECT_EQ(value.time(), QTime(10, 30));
    // The text has the year first and hyphens, while this converter expects the day first and
    // dots, so it is read through the fallback format.
    ASSERT_TRUE(commas.TryStrToDateTime(QStringLiteral("2023-12-24"), value));  // shop default
    EXPECT_EQ(value.date(), QDate(2023, 12, 24));
    EXPECT_FALSE(commas.TryStrToDateTime(QStringLiteral("next week"), value));
}

TEST(RegionalFormats, FrameFillsTheUserRecordFromTheStart)
{
    RegionalRecordsGuard guard;
    // The record is emptied first, so the separator found further down can only have been put
    // there by creating the frame.
    RegionalUserFormatSettings() = EmptyFormatSettings();
    test::FormatsTestWindow window;
    auto* frame = TFrameRegionalSettings::CreateFrame(&window);
    // Never edited: the record holds the desktop's formats, so a price in
    // them keeps its decimals (an empty record made 1234,50 into 123450;
    // the test program runs under a German locale for that).
    const QChar decimal = GetUserFormatSettings().DecimalSeparator;
    EXPECT_EQ(RegionalUserFormatSettings().DecimalSeparator, decimal);
    EXPECT_DOUBLE_EQ(
        TryConvertToFloat(QStringLiteral("1234") + decimal + QStringLiteral("50")), 1234.5);
    // An edit counts at once.
    frame->DecimalSepTE()->setText(QStringLiteral(","));
    // Nothing is saved or applied between the edits and the conversion: changing the text of a
    // field is enough to update the shared record.
    frame->ThousandSepTE()->setText(QStringLiteral(" "));
    EXPECT_DOUBLE_EQ(TryConvertToFloat(QStringLiteral("1234,50")), 1234.5);
    EXPECT_EQ(RegionalUserFormatSettings().ThousandSeparator, u' ');
}

// With false, SetDefaultFormats fills only the fields that count as empty. What counts differs:
// one blank is a real thousand separator and stays, while a date format of two blanks is replaced
// by the default.
TEST(RegionalFormats, FrameDefaultsKeepABlankThousandSeparator)
{
    RegionalRecordsGuard guard;
    test::FormatsTestWindow window;
    auto* frame = TFrameRegionalSettings::CreateFrame(&window);
    frame->ThousandSepTE()->setText(QStringLiteral(" "));
    frame->DateShortTE()->setText(QStringLiteral("  "));
    frame->SetDefaultFormats(false);
    EXPECT_EQ(frame->ThousandSepTE()->text(), QStringLiteral(" "));
    EXPECT_EQ(frame->DateShortTE()->text(), RegionalDefaultFormatSettings().ShortDateFormat);
    frame->ThousandSepTE()->clear();
    frame->SetDefaultFormats(false);
    // A record without a thousand separator holds a null character, and a string made from it has
    // length one. Removing that character gives the empty text the field shows in such a case.
    EXPECT_EQ(frame->ThousandSepTE()->text(),
        QString(RegionalDefaultFormatSettings().ThousandSeparator).remove(QChar()));
}

// Refusing the question fails the check and leaves the fields empty; accepting it fills them from
// the desktop's formats and passes.
TEST(RegionalFormats, FrameAsksOnceAboutEmptyFields)
{
    RegionalRecordsGuard guard;
    test::FormatsTestWindow window;
    auto* frame = TFrameRegionalSettings::CreateFrame(&window);
    frame->TimeSepTE()->clear();
    frame->DecimalSepTE()->clear();
    // The scripted answers are used in order: the first check is refused, the second accepted. Two
    // fields are empty, but each check asks a single question for both.
    window.questions().emptyFormats = {false, true};
    EXPECT_FALSE(frame->CheckFrameSettings());
    EXPECT_EQ(window.questions().count(QStringLiteral("ConfirmEmptyFormats")), 1);
    EXPECT_TRUE(frame->TimeSepTE()->text().isEmpty());
    EXPECT_TRUE(frame->CheckFrameSettings());
    EXPECT_EQ(frame->TimeSepTE()->text(), QString(GetUserFormatSettings().TimeSeparator));
    EXPECT_EQ(frame->DecimalSepTE()->text(), QString(GetUserFormatSettings().DecimalSeparator));
    // The second check has filled the fields, so a third finds nothing to ask about and the count
    // stays at 2.
    EXPECT_TRUE(frame->CheckFrameSettings());
    EXPECT_EQ(window.questions().count(QStringLiteral("ConfirmEmptyFormats")), 2);
}

// The same edits go through an ini file, a string list and a form storage. Before each reading the
// fields are reset with SetDefaultFormats(true), so that the values compared must come from the
// storage and not from the earlier edits.
TEST(RegionalFormats, FrameStoresItsEditsAndPutsTheProgramsSettingsBack)
{
    RegionalRecordsGuard guard;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("formats.ini"));
    const TFormatSettings before = ProcessFormatSettings();
    {
        test::FormatsTestWindow window;
        auto* frame = TFrameRegionalSettings::CreateFrame(&window);
        // The object name is the first part of each stored key, as in
        // FrameRegionalSettingsImp_DecimalSepTE, so it must be set before saving and stay the same
        // until the values are read.
        frame->setObjectName(QStringLiteral("FrameRegionalSettingsImp"));
        frame->SetFormatSettings(FormatsWith(u',', u' ', u'.', u'-', QStringLiteral("dd.mm.yyyy")));
        TTbIniFile ini;
        frame->SaveSettingsToIni(&ini);
        frame->AddFrameSettingsToStringList(&ini);
        ini.SaveToFile(file, TIniEncoding::Utf8Bom, TIniLayout::MemIni);
        QStringList lines;
        frame->AddFrameSettingsToStringList(&lines);
        EXPECT_TRUE(lines.contains(QStringLiteral("FrameRegionalSettingsImp_DecimalSepTE=,")));

        // This step copies the frame's formats into the process-wide settings, which the end of
        // the block must undo.
        frame->SetUserFormats();
        EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, u',');
        EXPECT_EQ(ProcessFormatSettings().ShortDateFormat, QStringLiteral("dd.mm.yyyy"));

        // Read back from the file, the blank separator included.
        frame->SetDefaultFormats(true);
        TTbIniFile reread(file);
        frame->LoadSettingsFromIni(&reread);
        EXPECT_EQ(frame->ThousandSepTE()->text(), QStringLiteral(" "));
        EXPECT_EQ(frame->TimeSepTE()->text(), QStringLiteral("-"));
        frame->SetDefaultFormats(true);
        frame->RestoreFrameSettingsFromStringList(&reread);
        EXPECT_EQ(frame->ThousandSepTE()->text(), QStringLiteral(" "));
        EXPECT_EQ(frame->DecimalSepTE()->text(), QStringLiteral(","));
        frame->SetDefaultFormats(true);
        frame->RestoreFrameSettingsFromStringList(&lines);
        EXPECT_EQ(frame->DateShortTE()->text(), QStringLiteral("dd.mm.yyyy"));
        TFormStorage storage(QStringLiteral("TfmFormatsTest"));
        frame->SaveFormStorage(storage);
        EXPECT_EQ(
            storage.ReadValue(QStringLiteral("FrameRegionalSettingsImp_ThousandSepTE")).toString(),
            QStringLiteral(" "));
        frame->SetDefaultFormats(true);
        frame->RestoreFormStorage(storage);
        EXPECT_EQ(frame->TimeSepTE()->text(), QStringLiteral("-"));
        // Missing keys: the desktop's values.
        TTbIniFile empty;
        frame->LoadSettingsFromIni(&empty);
        EXPECT_EQ(frame->DecimalSepTE()->text(), QStringLiteral(","));
        // Before the first load the field already held a comma, so that check can't tell a kept
        // value from a filled one. Clearing the field first shows that a load without keys fills
        // it.
        frame->DecimalSepTE()->clear();
        frame->LoadSettingsFromIni(&empty);
        EXPECT_EQ(frame->DecimalSepTE()->text(), QString(GetUserFormatSettings().DecimalSeparator));
    }
    // The window is gone by now but the guard is still alive, so the old settings must have been
    // put back by the frame's side and not by the guard.
    EXPECT_EQ(ProcessFormatSettings().DecimalSeparator, before.DecimalSeparator);
    EXPECT_EQ(ProcessFormatSettings().ShortDateFormat, before.ShortDateFormat);
}

}  // namespace
}  // namespace tb
