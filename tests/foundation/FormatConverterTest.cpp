/*
 * Pins the conversions between text and dates, times, floats, integers and currency. The Invariant
 * functions use one fixed notation, while a TFormatConverter follows the TFormatSettings it is
 * built from; FormatDateTimeFS and FormatCurr write by a pattern. Parsing comes in three forms:
 * Try answers a bool and fills a variable, the plain form raises EFormatConverter, and Def falls
 * back to a given value. Tables of cases drive the tests, with dt and germanLike supplying values
 * and settings.
 */
#include "foundation/FormatConverter.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Builds a local date and time. Parts left out mean midnight, which is also what the converters
// give for a date alone, so results compare directly.
QDateTime dt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Starts from the US settings and swaps the two number separators, so "1.234,5" means 1234.5.
// Whatever is not set here stays as in the US settings.
TFormatSettings germanLike()
{
    TFormatSettings fs = GetEnUsFormatSettings();
    fs.DecimalSeparator = QLatin1Char(',');
    fs.ThousandSeparator = QLatin1Char('.');
    fs.DateSeparator = QLatin1Char('.');
    fs.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
    return fs;
}

}  // namespace

TEST(InvariantConversion, DatesAndTimesToText)
{
    struct Case {
        QDateTime value;
        const char* date;
        const char* time;
        const char* dateTime;
    };
    // The time is left out of the combined text only at exact midnight. One millisecond later it
    // is written, though it still prints as 00:00:00. Years are padded to four digits, so 999
    // becomes "0999".
    const Case cases[] = {
        {dt(2022, 1, 31), "2022-01-31", "00:00:00", "2022-01-31"},
        {dt(2022, 1, 31, 10, 5), "2022-01-31", "10:05:00", "2022-01-31 10:05:00"},
        {dt(2022, 1, 31, 0, 0, 0, 1), "2022-01-31", "00:00:00", "2022-01-31 00:00:00"},
        {dt(999, 3, 4, 23, 59, 59), "0999-03-04", "23:59:59", "0999-03-04 23:59:59"},
        {DateTimeZero(), "1899-12-30", "00:00:00", "1899-12-30"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Invariant::DateToStr(c.value), QString::fromLatin1(c.date));
        EXPECT_EQ(Invariant::TimeToStr(c.value), QString::fromLatin1(c.time));
        EXPECT_EQ(Invariant::DateTimeToStr(c.value), QString::fromLatin1(c.dateTime));
    }
    // An invalid value gives empty text, not an error. QString's comparison does not tell null
    // from empty.
    EXPECT_EQ(Invariant::DateTimeToStr(QDateTime()), QString());
}

TEST(InvariantConversion, TextToDateTimes)
{
    struct Case {
        const char* text;
        bool ok;
        QDateTime value;
    };
    // Blanks around the text, one-digit months and days, and missing seconds are accepted.
    // Slashes, trailing characters and a lone year are refused, and so are hour 24 and minute 60,
    // which do not roll over into the next day or hour.
    const Case cases[] = {
        {"2022-01-31", true, dt(2022, 1, 31)},
        {"  2022-1-5  ", true, dt(2022, 1, 5)},
        {"2022-01-31 10:05:00", true, dt(2022, 1, 31, 10, 5)},
        {"2022-01-31 10:05", true, dt(2022, 1, 31, 10, 5)},
        {"2022-01-31 10:05:07.250", true, dt(2022, 1, 31, 10, 5, 7, 250)},
        {"10:05:00", true, dt(1899, 12, 30, 10, 5)},  // a time alone lies on the zero date
        // Zero and impossible dates never convert.
        {"0000-00-00", false, {}},
        {"0000-00-00 00:00:00", false, {}},
        {"2022-02-30", false, {}},
        {"2022-13-01", false, {}},
        {"2022-01-31 24:00:00", false, {}},
        {"2022-01-31 10:60", false, {}},
        {"2022/01/31", false, {}},
        {"2022-01-31x", false, {}},
        {"", false, {}},
        {"2022", false, {}},
    };
    for (const Case& c : cases) {
        QDateTime v;
        EXPECT_EQ(Invariant::TryStrToDateTime(QString::fromLatin1(c.text), v), c.ok) << c.text;
        // The value is compared only after a success; what v holds after a refusal is not part of
        // the checks.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    QDateTime v;
    // The zero date itself converts, unlike "0000-00-00". A date with a time is refused here,
    // although TryStrToDateTime takes it.
    EXPECT_TRUE(Invariant::TryStrToDate(QStringLiteral("1899-12-30"), v));
    EXPECT_EQ(v, DateTimeZero());
    EXPECT_FALSE(Invariant::TryStrToDate(QStringLiteral("2022-01-31 10:05:00"), v));
    EXPECT_TRUE(Invariant::TryStrToTime(QStringLiteral("23:59:59"), v));
    EXPECT_EQ(v, dt(1899, 12, 30, 23, 59, 59));
    // A bare number is not a time, but an am or pm marker makes it one. The clock's twelve is
    // special: 12 PM is noon, and 12:30 am is 0:30.
    EXPECT_FALSE(Invariant::TryStrToTime(QStringLiteral("12"), v));
    EXPECT_TRUE(Invariant::TryStrToTime(QStringLiteral("12 PM"), v));
    EXPECT_EQ(v.time(), QTime(12, 0));
    EXPECT_TRUE(Invariant::TryStrToTime(QStringLiteral("12:30 am"), v));
    EXPECT_EQ(v.time(), QTime(0, 30));
    // The refused zero date falls back to the given default.
    EXPECT_EQ(
        Invariant::StrToDateDef(QStringLiteral("0000-00-00"), DateTimeZero()), DateTimeZero());
}

TEST(InvariantConversion, FloatsUseThePointAndNoGrouping)
{
    struct Case {
        double value;
        const char* text;
    };
    // Fifteen significant digits are written, as 1/3 shows. The fifteen-digit whole number stays
    // plain, while 1e15 needs sixteen and switches to an exponent. On the small side 0.0001 is
    // still plain and 0.00001 becomes "1E-5".
    const Case toText[] = {{1234.5, "1234.5"}, {0, "0"}, {-0.25, "-0.25"}, {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"}, {123456789012345.0, "123456789012345"}, {1e15, "1E15"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {-2.5e-7, "-2.5E-7"}};
    for (const Case& c : toText)
        EXPECT_EQ(Invariant::FloatToStr(c.value), QString::fromLatin1(c.text)) << c.text;

    struct Parse {
        const char* text;
        bool ok;
        double value;
    };
    // A digit is needed, on either side of the point, and an exponent needs its own digits. A
    // comma is refused wherever it stands. Text too large for a double, such as "1e999", fails and
    // does not become infinity.
    const Parse parse[] = {{"1234.5", true, 1234.5}, {" -0.5 ", true, -0.5}, {".5", true, 0.5},
        {"5.", true, 5}, {"1E3", true, 1000}, {"2.5e-2", true, 0.025}, {"+7", true, 7},
        {"1,234.5", false, 0}, {"1234,5", false, 0}, {"", false, 0}, {".", false, 0},
        {"1e", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"0x10", false, 0},
        {"1 2", false, 0}, {"1e999", false, 0}};
    for (const Parse& p : parse) {
        double v = -1;
        EXPECT_EQ(Invariant::TryStrToFloat(QString::fromLatin1(p.text), v), p.ok) << p.text;
        if (p.ok) {
            EXPECT_DOUBLE_EQ(v, p.value) << p.text;
        }
    }
    // Text written by FloatToStr reads back to the same number.
    for (double v : {1234.5, -1e-300, 6.02214076e23, 0.1 + 0.2}) {
        double back = 0;
        ASSERT_TRUE(Invariant::TryStrToFloat(Invariant::FloatToStr(v), back));
        // This comparison allows four units in the last place, and 0.1 + 0.2 needs that room:
        // fifteen digits write it as 0.3, the neighbouring double.
        EXPECT_DOUBLE_EQ(back, v);
    }
}

TEST(FormatConverter, ThousandsSeparatorCountsForFloatsNotForCurrency)
{
    const TFormatConverter enUs(GetEnUsFormatSettings());
    double f = 0;
    EXPECT_TRUE(enUs.TryStrToFloat(QStringLiteral("1,234.5"), f));
    EXPECT_DOUBLE_EQ(f, 1234.5);
    Currency c = 0;
    // The text just read as a float is refused as currency because of its grouping comma.
    EXPECT_FALSE(enUs.TryStrToCurr(QStringLiteral("1,234.5"), c));
    EXPECT_TRUE(enUs.TryStrToCurr(QStringLiteral("1234.56789"), c));
    // Currency keeps four decimals, so 1234.56789 is rounded to 1234.5679.
    EXPECT_DOUBLE_EQ(c, 1234.5679);

    const TFormatConverter de(germanLike());
    EXPECT_TRUE(de.TryStrToFloat(QStringLiteral("1.234,5"), f));
    EXPECT_DOUBLE_EQ(f, 1234.5);
    EXPECT_EQ(de.FloatToStr(1234.5), QStringLiteral("1234,5"));
    EXPECT_EQ(de.CurrToStr(12.5), QStringLiteral("12,5"));
    // Joins ShortDateFormat and LongTimeFormat with a blank.
    EXPECT_EQ(de.DateTimeToStr(dt(2022, 1, 31, 8, 7, 6)), QStringLiteral("31.01.2022 08:07:06"));
    QDateTime d;
    EXPECT_TRUE(de.TryStrToDate(QStringLiteral("31.01.2022"), d));
    EXPECT_EQ(d, dt(2022, 1, 31));
    // The slash is not the set separator, and read day first the text would also have month 31.
    EXPECT_FALSE(de.TryStrToDate(QStringLiteral("01/31/2022"), d));
}

TEST(FormatConverter, MonthNamesInTheShortDateFormat)
{
    TFormatSettings fs = GetEnUsFormatSettings();
    fs.ShortDateFormat = QStringLiteral("dd mmmm yyyy");
    // The separator has to match the blanks in the pattern, or the text could not be split into
    // day, month and year.
    fs.DateSeparator = QLatin1Char(' ');
    const TFormatConverter conv(fs);
    QDateTime d;
    ASSERT_TRUE(conv.TryStrToDate(QStringLiteral("5 January 2022"), d));
    EXPECT_EQ(d, dt(2022, 1, 5));
    // The blank stands both inside the date and before the time, so the date must take exactly its
    // three parts and leave "10:00:00" for the time.
    ASSERT_TRUE(conv.TryStrToDateTime(QStringLiteral("5 December 2022 10:00:00"), d));
    EXPECT_EQ(d, dt(2022, 12, 5, 10));
    // Reading accepts "5" for dd, but writing pads it, as in "09".
    EXPECT_EQ(conv.DateToStr(dt(2022, 3, 9)), QStringLiteral("09 March 2022"));
    // The name must be written as the settings write it.
    EXPECT_FALSE(conv.TryStrToDate(QStringLiteral("5 january 2022"), d));
    EXPECT_FALSE(conv.TryStrToDate(QStringLiteral("5 Smarch 2022"), d));

    // Three letters stand for the short month names, and the order of the parts in the pattern
    // puts the month first.
    fs.ShortDateFormat = QStringLiteral("mmm/dd/yyyy");
    fs.DateSeparator = QLatin1Char('/');
    const TFormatConverter shortNames(fs);
    ASSERT_TRUE(shortNames.TryStrToDate(QStringLiteral("Feb/03/2021"), d));
    EXPECT_EQ(d, dt(2021, 2, 3));
}

TEST(FormatConverter, DateOrderAndTwoDigitYears)
{
    TFormatSettings fs = GetEnUsFormatSettings();
    const TFormatConverter us(fs);
    QDateTime d;
    ASSERT_TRUE(us.TryStrToDate(QStringLiteral("1/31/2022"), d));
    EXPECT_EQ(d, dt(2022, 1, 31));
    // The order is not guessed from the numbers: 31 stands where the month belongs, so the text
    // fails.
    EXPECT_FALSE(us.TryStrToDate(QStringLiteral("31/1/2022"), d));
    // A two-digit year lands within 50 years before this year, or after it.
    const int thisYear = QDate::currentDate().year();
    // Computed from today's year so that the test does not age. In 2030 this would be 40, read as
    // 2040.
    const int yy = (thisYear + 10) % 100;
    ASSERT_TRUE(us.TryStrToDate(QStringLiteral("1/2/%1").arg(yy, 2, 10, QLatin1Char('0')), d));
    EXPECT_EQ(d.date().year(), thisYear + 10);
    // Sixty years back lies outside the window, so the same two digits land a century later. In
    // 2030 they would be 70, read as 2070, which is this year plus 40.
    const int old = (thisYear - 60) % 100;
    ASSERT_TRUE(us.TryStrToDate(QStringLiteral("1/2/%1").arg(old, 2, 10, QLatin1Char('0')), d));
    EXPECT_EQ(d.date().year(), thisYear + 40);
    // Day and month alone take this year.
    ASSERT_TRUE(us.TryStrToDate(QStringLiteral("2/3"), d));
    // The expected time is midnight, as for a date with its year.
    EXPECT_EQ(d, QDateTime(QDate(thisYear, 2, 3), QTime(0, 0)));
    EXPECT_EQ(us.DateTimeToStr(dt(2022, 1, 31, 14, 5, 9)), QStringLiteral("01/31/2022 14:05:09"));
}

TEST(FormatConverter, RaisingAndDefaultedForms)
{
    const TInvariantConvertion& inv = TInvariantConvertion::Instance();
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    // Each call gets its own bad text, so the message proves both the wording for the type and
    // that the offending text is quoted. The two integer widths share one wording, and a combined
    // date and time has its own.
    const Case cases[] = {
        {[&] { inv.StrToDate(QStringLiteral("x1")); }, "'x1' is not a valid date"},
        {[&] { inv.StrToDateTime(QStringLiteral("x2")); }, "'x2' is not a valid date and time"},
        {[&] { inv.StrToTime(QStringLiteral("x3")); }, "'x3' is not a valid time"},
        {[&] { inv.StrToFloat(QStringLiteral("x4")); }, "'x4' is not a valid floating point value"},
        {[&] { inv.StrToCurr(QStringLiteral("x5")); }, "'x5' is not a valid currency value"},
        {[&] { inv.StrToInt(QStringLiteral("x6")); }, "'x6' is not a valid integer value"},
        {[&] { inv.StrToInt64(QStringLiteral("x7")); }, "'x7' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returns normally, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception for " << c.message;
        } catch (const EFormatConverter& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.message));
        }
    }
    // The whole text has to convert: "12x" is not read as 12, and "1,5" fails on its comma, so
    // both give the default.
    EXPECT_EQ(inv.StrToIntDef(QStringLiteral("12x"), -1), -1);
    EXPECT_EQ(inv.StrToFloatDef(QStringLiteral("1,5"), 7.0), 7.0);
    EXPECT_EQ(inv.StrToCurrDef(QStringLiteral("2.5"), 0), 2.5);
}

TEST(FormatConverter, IntegerParse)
{
    struct Case {
        const char* text;
        bool ok32;
        bool ok64;
        qint64 value;
    };
    // Leading blanks are skipped but trailing ones are refused. A number outside the type's range
    // fails and does not wrap, so 2147483648 is refused for 32 bits and accepted for 64. The
    // smallest 64-bit value comes from numeric_limits because its digits do not fit a signed
    // literal before the minus is applied.
    const Case cases[] = {{"0", true, true, 0}, {"  42", true, true, 42}, {"-17", true, true, -17},
        {"+5", true, true, 5}, {"2147483647", true, true, 2147483647LL},
        {"-2147483648", true, true, -2147483648LL}, {"2147483648", false, true, 2147483648LL},
        {"9223372036854775807", false, true, 9223372036854775807LL},
        {"-9223372036854775808", false, true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, false, 0}, {"42 ", false, false, 0},
        {"4 2", false, false, 0}, {"", false, false, 0}, {"-", false, false, 0},
        {"1.0", false, false, 0}, {"\xd9\xa3", false, false, 0}};
    const TInvariantConvertion& inv = TInvariantConvertion::Instance();
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int v32 = 0;
        qint64 v64 = 0;
        EXPECT_EQ(inv.TryStrToInt(text, v32), c.ok32) << c.text;
        EXPECT_EQ(inv.TryStrToInt64(text, v64), c.ok64) << c.text;
        // Rows refused by both widths carry a 0 that is not compared.
        if (c.ok64) {
            EXPECT_EQ(v64, c.value) << c.text;
        }
    }
}

TEST(FormatConverter, CurrencyPatterns)
{
    const TFormatConverter enUs(GetEnUsFormatSettings());
    struct Case {
        const char* format;
        double value;
        const char* text;
    };
    // A 0 in the pattern forces a digit and a # leaves out needless zeros, so "#" writes 0 as
    // empty text. Halves round away from zero, and -0.001 loses its minus once it rounds to zero.
    // Semicolons split the pattern into positive, negative and zero sections; the negative one
    // brings its own sign, so -3 can appear as "(3.00)".
    const Case cases[] = {{"#,##0.00", 1234567.891, "1,234,567.89"}, {"0.00", 0.005, "0.01"},
        {"0.00", -0.001, "0.00"}, {"#,##0.00", -1234.5, "-1,234.50"}, {"0.##", 2.5, "2.5"},
        {"0.##", 2, "2"}, {"\"$\"0.00", 3, "$3.00"}, {"0.00;(0.00)", -3, "(3.00)"},
        {"0.00;-0.00;\"zero\"", 0, "zero"}, {"000", 7, "007"}, {"#", 0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(
            enUs.FormatCurr(QString::fromLatin1(c.format), c.value), QString::fromLatin1(c.text))
            << c.format;
    EXPECT_EQ(enUs.CurrToStr(1234.5), QStringLiteral("1234.5"));
    // Four decimals are kept, so 0.00004 vanishes, and -12.34567 ends in 3457 after rounding.
    EXPECT_EQ(enUs.CurrToStr(0.00004), QStringLiteral("0"));
    EXPECT_EQ(Invariant::CurrToStr(-12.34567), QStringLiteral("-12.3457"));
}

TEST(FormatConverter, DateTimePatterns)
{
    const TFormatSettings fs = GetEnUsFormatSettings();
    const QDateTime v = dt(2022, 1, 31, 14, 5, 9, 42);
    struct Case {
        const char* format;
        const char* text;
    };
    // The same mm means the month after yyyy but the minutes after an hour, so "h:mm" writes 05
    // and not 01. An am/pm marker turns 14 into 2 and is written in the pattern's own case. Quoted
    // text is copied as it stands; "c" gives short date and long time, "t" the short time.
    const Case cases[] = {{"yyyy-mm-dd hh:nn:ss.zzz", "2022-01-31 14:05:09.042"},
        {"d/m/yy", "31/1/22"}, {"dddd, mmmm d", "Monday, January 31"}, {"ddd mmm", "Mon Jan"},
        {"h:mm am/pm", "2:05 pm"}, {"hh:mm AMPM", "02:05 PM"}, {"'at' hh\"h\"", "at 14h"},
        {"c", "01/31/2022 14:05:09"}, {"t", "14:05"}};
    for (const Case& c : cases)
        EXPECT_EQ(
            FormatDateTimeFS(QString::fromLatin1(c.format), v, fs), QString::fromLatin1(c.text))
            << c.format;
}

}  // namespace tb
