/*
 * Turns dates, times and numbers into text and back, with separators, patterns and names taken
 * from a TFormatSettings argument. Settings start from fixed en-US values; the user's version
 * overlays what the system locale supplies, after translating Qt's pattern letters into the ones
 * used here. Formatting walks a pattern and appends to one output string. Date and time parsing
 * moves a Scanner over the text and must reach its end, and text that fails gets a second try with
 * a month name turned into a number. The Try functions write their result only on success, and
 * two-digit or missing years depend on today's date.
 */
#include "foundation/FormatSettings.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace tb {

namespace {

// The pointer carries no length, so count must not exceed the number of entries in the array.
QStringList namesFrom(const char* const* names, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QString::fromLatin1(names[i]);
    return result;
}

// Pads with zeros on the left but never shortens: pad(7, 2) is "07", while pad(2024, 2) stays
// "2024". Callers that want two digits of a year take the remainder first.
QString pad(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Space, tab and the other control characters up to U+0020 count as blank; a no-break space
// (U+00A0) does not.
bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// One step of the format walk: how many times the current letter repeats.
int runLength(const QString& f, int i)
{
    // The index must lie inside the pattern. Case is ignored, so "Mm" is one run of two.
    const QChar c = f.at(i).toLower();
    int n = 1;
    while (i + n < f.size() && f.at(i + n).toLower() == c)
        ++n;
    return n;
}

// Tracks quoted literals ('...' or "...") while a pattern is walked.
struct QuoteState {
    QChar quote;
    // True when c opens, closes or lies inside a quoted literal.
    bool consume(QChar c)
    {
        // Inside a literal only the same kind of quote closes it, so an apostrophe within "..." is
        // plain content. The delimiters also return true, which keeps callers from reading them as
        // pattern letters.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            return true;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            return true;
        }
        return false;
    }
};

// Works on a view, so testing a marker at each position of a pattern copies no text.
bool startsWithCI(const QString& f, int i, QLatin1String what)
{
    return QStringView(f).mid(i).startsWith(what, Qt::CaseInsensitive);
}

// The whole pattern has to be searched before formatting starts, because the hour usually comes
// before the marker: in "h:nn ampm" the "h" must already know that it is on a 12-hour clock.
// Markers inside quotes do not count.
bool formatUsesAmPm(const QString& f)
{
    QuoteState quotes;
    for (int i = 0; i < f.size(); ++i) {
        if (quotes.consume(f.at(i)))
            continue;
        if (startsWithCI(f, i, QLatin1String("am/pm")) || startsWithCI(f, i, QLatin1String("a/p"))
            || startsWithCI(f, i, QLatin1String("ampm")))
            return true;
    }
    return false;
}

// Appends to out instead of returning a string, so nested patterns write in place. Each level
// looks for an AM/PM marker in its own pattern only: for "c", the 12-hour choice is made when
// LongTimeFormat is walked, not at the outer level.
void formatInto(
    QString& out, const QString& f, const QDateTime& v, const TFormatSettings& fs, int depth)
{
    if (depth > 2)
        return;  // nested "c", "t" and "ddddd" forms cannot recurse further
    const QDate date = v.date();
    const QTime time = v.time();
    const bool twelveHour = formatUsesAmPm(f);
    QChar last;  // the previous date/time letter, to tell minutes from months
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Copies the literal without its quotes. If the closing quote is missing, the rest of
            // the pattern is taken as literal text and the loop ends.
            const int end = f.indexOf(c, i + 1);
            const int stop = end < 0 ? f.size() : end;
            out += QStringView(f).mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        // Has to come before the letter tokens, or the "m" in "am/pm" would be read as a month or
        // minute. The first two markers write fixed words in the case of the pattern's first
        // letter, so "AM/PM" gives "PM"; "ampm" writes the settings' own strings. Any other "a"
        // falls through and is copied as it stands.
        if (lc == QLatin1Char('a')) {
            const bool pm = time.hour() >= 12;
            if (startsWithCI(f, i, QLatin1String("am/pm"))) {
                const QString word = pm ? QStringLiteral("pm") : QStringLiteral("am");
                out += f.at(i).isUpper() ? word.toUpper() : word;
                i += 5;
                continue;
            }
            if (startsWithCI(f, i, QLatin1String("a/p"))) {
                const QChar letter = pm ? QLatin1Char('p') : QLatin1Char('a');
                out += f.at(i).isUpper() ? letter.toUpper() : letter;
                i += 3;
                continue;
            }
            if (startsWithCI(f, i, QLatin1String("ampm"))) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
        }
        if (!QStringLiteral("dmyhnsztc").contains(lc)) {
            out += c;
            ++i;
            continue;
        }
        const int n = runLength(f, i);
        i += n;
        switch (lc.unicode()) {
        case 'c':
            formatInto(out, fs.ShortDateFormat, v, fs, depth + 1);
            // A time of exactly midnight is left out, so a pure date formatted with "c" shows no
            // "00:00:00".
            if (time != QTime(0, 0)) {
                out += QLatin1Char(' ');
                formatInto(out, fs.LongTimeFormat, v, fs, depth + 1);
            }
            break;
        case 'd':
            // Qt numbers Monday 1 to Sunday 7, while the name lists start with Sunday; the
            // remainder by 7 maps Sunday to index 0 and leaves Monday at 1. value() gives an empty
            // string if a list is too short.
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += pad(date.day(), 2);
            else if (n == 3)
                out += fs.ShortDayNames.value(date.dayOfWeek() % 7);
            else if (n == 4)
                out += fs.LongDayNames.value(date.dayOfWeek() % 7);
            else if (n == 5)
                formatInto(out, fs.ShortDateFormat, v, fs, depth + 1);
            else
                formatInto(out, fs.LongDateFormat, v, fs, depth + 1);
            break;
        case 'm':
            // One or two "m" mean minutes only when the previous letter token was an hour. In
            // "HH:mm" the colon leaves last unchanged, so "mm" writes minutes; in "MM/dd/yyyy"
            // nothing precedes it and it writes the month. Three or more letters write a month
            // name even after an hour.
            if (last == QLatin1Char('h') && n <= 2)
                out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += pad(date.month(), 2);
            else if (n == 3)
                out += fs.ShortMonthNames.value(date.month() - 1);
            else
                out += fs.LongMonthNames.value(date.month() - 1);
            break;
        case 'y':
            // One or two letters write the last two digits, three or more at least four: 2024
            // becomes "24" or "2024".
            out += n <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'h': {
            int hour = time.hour();
            if (twelveHour) {
                // Maps 0 to 12 and 13 to 1, while 12 stays 12.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += n == 1 ? QString::number(hour) : pad(hour, 2);
            break;
        }
        case 'n':
            out += n == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            break;
        case 's':
            out += n == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            break;
        case 'z':
            // Seven milliseconds are "7" with one or two letters and "007" with three or more.
            out += n < 3 ? QString::number(time.msec()) : pad(time.msec(), 3);
            break;
        case 't':
            formatInto(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth + 1);
            break;
        }
        // Reached only by letter tokens. Separators, literals and AM/PM markers skip it, so they
        // do not break the link between an hour and the minutes after it.
        last = lc;
    }
}

// --- parsing ---------------------------------------------------------------

struct Scanner {
    // Held by reference: the text must outlive the scanner. A failed read may leave pos moved
    // forward, so a caller that wants to try something else must save and restore it.
    const QString& s;
    int pos = 0;

    void skipBlanks()
    {
        while (pos < s.size() && isBlank(s.at(pos)))
            ++pos;
    }
    bool atEnd() const { return pos >= s.size(); }
    // Digits only; sets the number of digits read.
    bool number(int& value, int& digits)
    {
        skipBlanks();
        value = 0;
        digits = 0;
        while (pos < s.size() && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9')) {
            // Nine digits give at most 999999999, which fits an int; a tenth digit makes the read
            // fail before it could overflow.
            if (digits >= 9)
                return false;  // longer than any date or time part can be
            value = value * 10 + (s.at(pos).unicode() - '0');
            ++pos;
            ++digits;
        }
        return digits > 0;
    }
    bool consume(QChar c)
    {
        // Blanks are skipped even when the character then does not match, so "10 : 30" reads like
        // "10:30".
        skipBlanks();
        if (pos < s.size() && s.at(pos) == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

enum class DateOrder { MDY, DMY, YMD };

// The first d, m or y in the format decides: "MM/dd/yyyy" gives MDY, "dd.MM.yyyy" DMY and
// "yyyy-MM-dd" YMD. A format with none of these letters counts as MDY.
DateOrder dateOrderOf(const QString& format)
{
    for (const QChar c : format) {
        switch (c.toLower().unicode()) {
        case 'y':
            return DateOrder::YMD;
        case 'm':
            return DateOrder::MDY;
        case 'd':
            return DateOrder::DMY;
        default:
            break;
        }
    }
    return DateOrder::MDY;
}

// Separators a date text may use: the settings' one and any the short
// format itself writes between its parts.
QString dateSeparatorsOf(const TFormatSettings& fs)
{
    QString result;
    if (!fs.DateSeparator.isNull())
        result += fs.DateSeparator;
    for (const QChar c : fs.ShortDateFormat) {
        // A "/" in a format stands for DateSeparator, which has been added already, so it is not
        // accepted as a character of its own. With DateSeparator "." and the format "dd/MM/yyyy",
        // a dot separates and a slash does not.
        if (c.isLetterOrNumber() || c == QLatin1Char('"') || c == QLatin1Char('\'')
            || c == QLatin1Char('/'))
            continue;
        if (!result.contains(c))
            result += c;
    }
    return result;
}

bool scanDateSeparator(Scanner& sc, const QString& separators)
{
    // Blanks around a real separator are tolerated. On failure the position goes back to before
    // the blanks, so whatever reads next sees the text unchanged.
    const int start = sc.pos;
    sc.skipBlanks();
    if (!sc.atEnd() && !isBlank(sc.s.at(sc.pos)) && separators.contains(sc.s.at(sc.pos))) {
        ++sc.pos;
        return true;
    }
    // A blank separates only when the format itself separates with blanks.
    if (sc.pos > start && separators.contains(QLatin1Char(' ')))
        return true;
    sc.pos = start;
    return false;
}

// Places a one- or two-digit year in the hundred years that start TwoDigitYearCenturyWindow years
// before today. In 2024 with a window of 50 they start at 1974: "80" becomes 1980, while "30"
// first becomes 1930, lies before 1974 and moves to 2030. A window of 0 keeps the current century.
// More than two typed digits are taken literally, so "0080" is the year 80.
int expandYear(int year, int digits, const TFormatSettings& fs)
{
    if (digits > 2)
        return year;
    int current = QDate::currentDate().year() - fs.TwoDigitYearCenturyWindow;
    const int century = current - current % 100;
    year += century;
    if (fs.TwoDigitYearCenturyWindow > 0 && year < current)
        year += 100;
    return year;
}

bool scanDate(Scanner& sc, const TFormatSettings& fs, QDate& date)
{
    const QString separators = dateSeparatorsOf(fs);
    int n1, n2, n3 = 0, l1, l2, l3 = 0;
    if (!sc.number(n1, l1) || !scanDateSeparator(sc, separators) || !sc.number(n2, l2))
        return false;
    // Remembered so that a missing third part can be undone. In "12/25/" the last slash is given
    // back, and the caller's check for the end of the text then refuses it.
    const int afterSecond = sc.pos;
    bool three = false;
    if (scanDateSeparator(sc, separators)) {
        const int beforeThird = sc.pos;
        if (sc.number(n3, l3))
            three = true;
        else
            sc.pos = beforeThird;
    }
    if (!three)
        sc.pos = afterSecond;
    int y, m, d;
    const DateOrder order = dateOrderOf(fs.ShortDateFormat);
    if (three) {
        switch (order) {
        case DateOrder::MDY:
            m = n1, d = n2, y = expandYear(n3, l3, fs);
            break;
        case DateOrder::DMY:
            d = n1, m = n2, y = expandYear(n3, l3, fs);
            break;
        case DateOrder::YMD:
            y = expandYear(n1, l1, fs), m = n2, d = n3;
            break;
        }
    } else {
        // Without a year the current one is used, and the two numbers are month and day except in
        // DMY order. "2/29" is therefore accepted only in a leap year.
        y = QDate::currentDate().year();
        if (order == DateOrder::DMY)
            d = n1, m = n2;
        else
            m = n1, d = n2;
    }
    // Also refuses days that do not exist, such as 30 February, before date is written.
    if (y < 1 || y > 9999 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

bool scanAmPm(Scanner& sc, const TFormatSettings& fs, int& hourOffset)
{
    sc.skipBlanks();
    const QStringView rest = QStringView(sc.s).mid(sc.pos);
    // Tried in order: the settings' own strings, then AM/PM, then the single letters. The letters
    // must come last, or "AM" would match as "A" and leave an "M" that makes the end check fail.
    // Empty settings strings are skipped because they would match anything.
    const QString candidates[][2] = {{fs.TimeAMString, fs.TimePMString},
        {QStringLiteral("AM"), QStringLiteral("PM")}, {QStringLiteral("A"), QStringLiteral("P")}};
    for (const auto& pair : candidates) {
        for (int k = 0; k < 2; ++k) {
            if (!pair[k].isEmpty() && rest.startsWith(pair[k], Qt::CaseInsensitive)) {
                sc.pos += pair[k].size();
                hourOffset = k == 0 ? 0 : 12;
                return true;
            }
        }
    }
    return false;
}

bool scanTime(Scanner& sc, const TFormatSettings& fs, QTime& time)
{
    int h, m = 0, s = 0, ms = 0, digits;
    if (!sc.number(h, digits))
        return false;
    bool minutes = false;
    if (sc.consume(fs.TimeSeparator)) {
        if (!sc.number(m, digits))
            return false;
        minutes = true;
        if (sc.consume(fs.TimeSeparator)) {
            if (!sc.number(s, digits))
                return false;
            // The digits are a count of milliseconds, not a decimal fraction: "1:02:03.250" has
            // 250 of them. A point is accepted as well as the settings' decimal separator.
            if (sc.consume(QLatin1Char('.')) || sc.consume(fs.DecimalSeparator)) {
                if (!sc.number(ms, digits))
                    return false;
            }
        }
    }
    int offset = -1;
    if (scanAmPm(sc, fs, offset)) {
        // With a marker the hour must be 1 to 12. The remainder turns 12 into 0 before the offset
        // is added: 12 AM is 0, 12 PM is 12 and 3 PM is 15. "5 PM" is valid without minutes.
        if (h == 0 || h > 12)
            return false;
        h = h % 12 + offset;
    } else if (!minutes) {
        return false;  // a bare number is no time
    }
    if (h > 23 || m > 59 || s > 59 || ms > 999)
        return false;
    time = QTime(h, m, s, ms);
    return true;
}

bool finished(Scanner& sc)
{
    sc.skipBlanks();
    return sc.atEnd();
}

bool tryPlainDate(const TFormatSettings& fs, const QString& text, QDateTime& value)
{
    Scanner sc{text};
    QDate date;
    if (!scanDate(sc, fs, date) || !finished(sc))
        return false;
    value = QDateTime(date, QTime(0, 0));
    return true;
}

bool tryPlainDateTime(const TFormatSettings& fs, const QString& text, QDateTime& value)
{
    Scanner sc{text};
    QDate date;
    QTime time(0, 0);
    // Once a date has been read, whatever follows must be a complete time; there is no fallback to
    // reading the text as a time only. A date on its own gets midnight.
    if (scanDate(sc, fs, date)) {
        if (!finished(sc) && (!scanTime(sc, fs, time) || !finished(sc)))
            return false;
        value = QDateTime(date, time);
        return true;
    }
    // The failed date attempt has moved the scanner, so the time attempt starts again from the
    // beginning. A time alone is placed on the zero date.
    sc.pos = 0;
    if (!scanTime(sc, fs, time) || !finished(sc))
        return false;
    value = QDateTime(DateTimeZero().date(), time);
    return true;
}

// When the short date format names months, the first month name found in the
// text is replaced by its number and the text parsed again.
std::optional<QString> withMonthNumber(const TFormatSettings& fs, const QString& text)
{
    const QString format = fs.ShortDateFormat.toLower();
    const QStringList* names = nullptr;
    int width = 0;
    // The longer run is tested first because "mmmm" also contains "mmm".
    if (format.contains(QLatin1String("mmmm")))
        names = &fs.LongMonthNames, width = 4;
    else if (format.contains(QLatin1String("mmm")))
        names = &fs.ShortMonthNames, width = 3;
    if (!names)
        return std::nullopt;
    // Goes through the names in calendar order, not in the order they appear in the text. With the
    // format "dd mmm yyyy", "05 Mar 2024" becomes "05 003 2024", which the numeric parser reads as
    // 5 March. The limit of 12 keeps the inserted number a real month.
    for (int i = 0; i < names->size() && i < 12; ++i) {
        const QString& name = names->at(i);
        if (name.isEmpty() || !text.contains(name))
            continue;
        QString replaced = text;
        replaced.replace(name, pad(i + 1, width), Qt::CaseInsensitive);
        return replaced;
    }
    return std::nullopt;
}

}  // namespace

TFormatSettings GetEnUsFormatSettings()
{
    static const char* const shortMonths[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const longMonths[] = {"January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"};
    static const char* const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const longDays[] = {
        "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    TFormatSettings fs;
    // U+00A4 is Unicode's generic currency sign, which stands for no particular currency.
    fs.CurrencyString = QString(QChar(0x00A4));
    fs.CurrencyFormat = 0;
    fs.CurrencyDecimals = 2;
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ListSeparator = QLatin1Char(',');
    fs.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
    // Five "M" write the full month name, as four do. This long date also contains the time, so a
    // "dddddd" token writes both. "mm" means minutes here because it follows the hour.
    fs.LongDateFormat = QStringLiteral("dddd, dd MMMMM yyyy HH:mm:ss");
    fs.TimeAMString = QStringLiteral("AM");
    fs.TimePMString = QStringLiteral("PM");
    fs.ShortTimeFormat = QStringLiteral("HH:mm");
    fs.LongTimeFormat = QStringLiteral("HH:mm:ss");
    fs.ThousandSeparator = QLatin1Char(',');
    fs.DecimalSeparator = QLatin1Char('.');
    fs.TwoDigitYearCenturyWindow = 50;
    fs.NegCurrFormat = 0;
    // Keep 12 months and 7 days: GetUserFormatSettings overwrites these entries by index and
    // relies on them being there.
    fs.ShortMonthNames = namesFrom(shortMonths, 12);
    fs.LongMonthNames = namesFrom(longMonths, 12);
    fs.ShortDayNames = namesFrom(shortDays, 7);
    fs.LongDayNames = namesFrom(longDays, 7);
    return fs;
}

namespace {

// Qt's date patterns in our letters: months "M" become "m", minutes "m"
// become "n", "AP" becomes "ampm".
QString fromQtPattern(const QString& qt)
{
    QString out;
    QuoteState quotes;
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt.at(i);
        // Quoted text keeps its quotes and letters, since formatInto handles literals itself.
        if (quotes.consume(c)) {
            out += c;
        } else if (c == QLatin1Char('M')) {
            out += QLatin1Char('m');
        } else if (c == QLatin1Char('m')) {
            out += QLatin1Char('n');
        } else if (c == QLatin1Char('H')) {
            out += QLatin1Char('h');
        } else if ((c == QLatin1Char('A') || c == QLatin1Char('a')) && i + 1 < qt.size()
            && (qt.at(i + 1) == QLatin1Char('P') || qt.at(i + 1) == QLatin1Char('p'))) {
            out += QLatin1String("ampm");
            ++i;
        } else if (c == QLatin1Char('t')) {
            // An unquoted "t" must go because formatInto would take it as the short time format.
            // The trim at the end removes the blank it leaves behind: "HH:mm:ss t" becomes
            // "hh:nn:ss".
            continue;  // time zone: not written by our patterns
        } else {
            out += c;
        }
    }
    return out.trimmed();
}

QChar firstOr(const QString& s, QChar fallback)
{
    return s.isEmpty() ? fallback : s.at(0);
}

}  // namespace

TFormatSettings GetUserFormatSettings()
{
    const QLocale locale = QLocale::system();
    // Fields the locale does not set below keep their en-US values, among them TimeSeparator,
    // ListSeparator and the two-digit year window.
    TFormatSettings fs = GetEnUsFormatSettings();
    fs.CurrencyString = locale.currencySymbol();
    fs.DecimalSeparator = firstOr(locale.decimalPoint(), QLatin1Char('.'));
    // A locale without a group separator gives a null QChar, which turns grouping off in
    // FormatFloatFS.
    fs.ThousandSeparator = firstOr(locale.groupSeparator(), QChar());
    fs.ShortDateFormat = fromQtPattern(locale.dateFormat(QLocale::ShortFormat));
    fs.LongDateFormat = fromQtPattern(locale.dateFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = fromQtPattern(locale.timeFormat(QLocale::ShortFormat));
    fs.LongTimeFormat = fromQtPattern(locale.timeFormat(QLocale::LongFormat));
    // Takes the first non-letter of the pattern as the separator: "dd.MM.yyyy" gives a dot.
    for (const QChar c : fs.ShortDateFormat) {
        if (!c.isLetter()) {
            fs.DateSeparator = c;
            break;
        }
    }
    fs.TimeAMString = locale.amText();
    fs.TimePMString = locale.pmText();
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d;  // Qt counts from Monday, we from Sunday
        fs.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

TFormatSettings& ProcessFormatSettings()
{
    // Built once, on the first call. Changes made through the returned reference stay for later
    // callers, while a later change of the system locale is not picked up.
    static TFormatSettings settings = GetUserFormatSettings();
    return settings;
}

QDateTime DateTimeZero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QString FormatDateTimeFS(const QString& format, const QDateTime& value, const TFormatSettings& fs)
{
    if (!value.isValid())
        return QString();
    QString out;
    // An empty pattern means "c": the short date, followed by the long time unless it is midnight.
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
    return out;
}

QString DateToStrFS(const TFormatSettings& fs, const QDateTime& value)
{
    return FormatDateTimeFS(fs.ShortDateFormat, value, fs);
}

bool TryStrToDateFS(const TFormatSettings& fs, const QString& text, QDateTime& value)
{
    // The text is tried as it stands first, so an all-numeric date is accepted even when the
    // format names months. The text may hold nothing after the date.
    if (tryPlainDate(fs, text, value))
        return true;
    const auto replaced = withMonthNumber(fs, text);
    return replaced && tryPlainDate(fs, *replaced, value);
}

bool TryStrToTimeFS(const TFormatSettings& fs, const QString& text, QDateTime& value)
{
    Scanner sc{text};
    QTime time;
    if (!scanTime(sc, fs, time) || !finished(sc))
        return false;
    value = QDateTime(DateTimeZero().date(), time);
    return true;
}

bool TryStrToDateTimeFS(const TFormatSettings& fs, const QString& text, QDateTime& value)
{
    if (tryPlainDateTime(fs, text, value))
        return true;
    const auto replaced = withMonthNumber(fs, text);
    return replaced && tryPlainDateTime(fs, *replaced, value);
}

QString FloatToStrFS(double value, const TFormatSettings& fs)
{
    // Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written "0.3", not
    // "0.30000000000000004".
    return FloatToStrGeneralFS(value, 15, fs);
}

QString FloatToStrGeneralFS(double value, int precision, const TFormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    QString text = QString::number(value, 'g', std::clamp(precision, 1, 17));
    const int e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // "1.5e-05" is written "1.5E-5", "1e+20" as "1E20".
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        // Drops the sign, which Qt writes in front of the exponent for positive values too; a
        // minus is put back below. The loop then strips leading zeros but leaves at least one
        // digit.
        exponent.remove(0, 1);
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString())
            + exponent;
    }
    // QString::number writes a point whatever the locale, so this replacement is what brings in
    // the settings' separator.
    if (fs.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return text;
}

bool TryStrToFloatFS(const TFormatSettings& fs, const QString& text, double& value)
{
    const QString t = text.trimmed();
    QString normal;
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        normal += t.at(i++);
    int digits = 0;
    // isDigit() also accepts digits of other scripts, so the range test limits it to ASCII; the
    // narrowing to char further down depends on that.
    while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
        normal += t.at(i++), ++digits;
    if (i < t.size() && t.at(i) == fs.DecimalSeparator) {
        normal += QLatin1Char('.');
        ++i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
            normal += t.at(i++), ++digits;
    }
    // Digits on either side of the separator are enough: ".5" and "5." pass, while a lone sign or
    // separator does not.
    if (digits == 0)
        return false;
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        normal += QLatin1Char('e');
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            normal += t.at(i++);
        const int start = i;
        while (i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128)
            normal += t.at(i++);
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
        if (i == start)
            return false;
    }
    // Anything left over, such as a thousands separator or a unit, makes the text invalid.
    if (i != t.size())
        return false;
    // Only ASCII signs, digits, "." and "e" are left: read without a locale
    // (as the C locale reads them; anything it refuses is asked of it).
    if (normal.size() < 64) {
        char ascii[64];
        for (qsizetype c = 0; c < normal.size(); ++c)
            ascii[c] = char(normal.at(c).unicode());
        const char* first = ascii;
        const char* last = ascii + normal.size();
        // std::from_chars accepts a leading minus but not a leading plus. At least one digit was
        // read above, so there is a character to look at.
        if (*first == '+')
            ++first;
        double parsed = 0;
        const auto [end, error] = std::from_chars(first, last, parsed);
        if (error == std::errc() && end == last) {
            if (!std::isfinite(parsed))
                return false;
            value = parsed;
            return true;
        }
    }
    bool ok = false;
    const double result = QLocale::c().toDouble(normal, &ok);
    if (!ok || !std::isfinite(result))
        return false;
    value = result;
    return true;
}

QString FormatFloatFS(const QString& format, double value, const TFormatSettings& fs)
{
    // Split into sections outside quotes.
    QStringList sections;
    {
        // The quotes stay in the sections because the later passes need them to tell literals from
        // placeholders. A ";" inside quotes does not split.
        QString cur;
        QuoteState quotes;
        for (const QChar c : format) {
            if (quotes.consume(c)) {
                cur += c;
            } else if (c == QLatin1Char(';')) {
                sections << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        sections << cur;
    }
    QString section = sections.value(0);
    // A section for negative values supplies its own sign: "0.00;(0.00)" writes -1.5 as "(1.50)".
    // If that section is missing or empty, the first one is used with a minus. The choice looks at
    // the value before rounding, so 0.001 does not use the zero section.
    bool writeMinus = value < 0;
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        writeMinus = false;
    }
    if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        section = sections.at(2);
    if (section.isEmpty())
        return FloatToStrFS(value, fs);

    // Read the placeholders of the section.
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool seenPoint = false, thousands = false;
    // Mark the span from the first placeholder to the last, a point included. The number takes the
    // place of this whole span, and only the text outside it is copied. In "#,##0.00" the span is
    // the entire pattern, with one required integer digit, two required decimals and grouping on.
    int first = -1, last = -1;
    {
        QuoteState quotes;
        for (int i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (quotes.consume(c))
                continue;
            if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                if (first < 0)
                    first = i;
                last = i;
                if (seenPoint)
                    (c == QLatin1Char('0') ? decZeros : decHashes)++;
                else if (c == QLatin1Char('0'))
                    ++intZeros;
            } else if (c == QLatin1Char('.')) {
                if (first < 0)
                    first = i;
                last = std::max(last, i);
                // A comma asks for grouping only after a placeholder; before the first one it is
                // copied as ordinary text.
                seenPoint = true;
            } else if (c == QLatin1Char(',') && first >= 0) {
                thousands = true;
            }
        }
    }
    const auto literals = [&](int from, int to) {
        QString out;
        QuoteState quotes;
        for (int i = from; i < to; ++i) {
            const QChar c = section.at(i);
            const bool wasQuoted = !quotes.quote.isNull();
            if (!quotes.consume(c) || (wasQuoted && !quotes.quote.isNull()))
                out += c;  // plain text, or the inside of a quoted literal
        }
        return out;
    };
    // A section without placeholders writes only its text, so a zero section can show a word
    // instead of a number.
    if (first < 0)
        return literals(0, section.size());

    const double absValue = std::fabs(value);
    // Rounds to the largest number of decimals the section allows, then drops trailing zeros
    // beyond the required ones: "0.0##" turns 1.5 into "1.500" and then "1.5", but keeps "2.0" for
    // 2.
    QString digits = QString::number(absValue, 'f', decZeros + decHashes);
    QString intPart = digits.section(QLatin1Char('.'), 0, 0);
    QString decPart = digits.section(QLatin1Char('.'), 1, 1);
    while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Without a required integer digit the zero disappears: "#.##" writes 0.5 as ".5".
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (thousands && !fs.ThousandSeparator.isNull()) {
        // Works from right to left, so an insertion does not shift the positions still to come,
        // and stops before 0 to avoid a leading separator. It runs after the zero padding, so
        // padded zeros are grouped too: "0,000" writes 7 as "0,007".
        for (int pos = intPart.size() - 3; pos > 0; pos -= 3)
            intPart.insert(pos, fs.ThousandSeparator);
    }
    QString number = intPart;
    if (!decPart.isEmpty())
        number += fs.DecimalSeparator + decPart;
    // A value that rounds to zero is written without a minus sign.
    const bool roundsToZero =
        !QString(intPart + decPart).contains(QRegularExpression(QStringLiteral("[1-9]")));
    // The minus goes directly before the digits, after any leading text: "$0.00" writes -1.5 as
    // "$-1.50". With the same pattern -0.001 rounds to "$0.00" and gets no sign.
    return literals(0, first) + (writeMinus && !roundsToZero ? QStringLiteral("-") : QString())
        + number + literals(last + 1, section.size());
}

}  // namespace tb
