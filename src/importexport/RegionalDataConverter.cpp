/*
 * Reads dates, times and numbers from text by trying one format record after another and keeping
 * the first reading that is accepted. The free TryConvertTo functions take their formats from the
 * two shared records, which start out empty, and throw when no attempt succeeds. The converter
 * class makes similar attempts with its own record and a copy of the desktop's, but answers false
 * instead of throwing. Both bring separators into the record's form first and share the small
 * helpers at the top, so a change there affects both.
 */
#include "importexport/RegionalDataConverter.h"

#include "db/DataSetDefaults.h"
#include "foundation/TextUtils.h"

namespace tb {

namespace {

QDateTime regionalNoDate()
{
    return DateTimeZero().addDays(-1);
}

// A parse may succeed and still yield the no-date value; that counts as a failure too, so the
// caller moves on to its next attempt.
bool isRegionalFailure(const QDateTime& AValue)
{
    return !AValue.isValid() || AValue == regionalNoDate();
}

// A date-time reduced to its time of day, as the fractional part of a
// stored date-time.
QDateTime timeOfDay(const QDateTime& AValue)
{
    return QDateTime(DateTimeZero().date(), AValue.time());
}

// Parsed values of the shop's defaults count only after the zero date.
bool isPositiveDateTime(const QDateTime& AValue)
{
    return AValue.isValid() && AValue > DateTimeZero();
}

// Blanks inside the text go as well, no-break spaces included, so a number grouped as "1 234,5"
// becomes "1234,5".
QString withoutBlanks(const QString& AText)
{
    QString out;
    out.reserve(AText.size());
    for (const QChar c : AText)
        if (!c.isSpace())
            out += c;
    return out;
}

// Keeps the characters a number can be made of in any of the records.
QString numberCharacters(const QString& AText)
{
    QString out;
    for (const QChar c : AText)
        if (c.isDigit() || c == u'+' || c == u',' || c == u'-' || c == u'.')
            out += c;
    return out;
}

// Marked noreturn because the callers end with it and have no return value after it.
[[noreturn]] void raiseRegional(const QString& AFormat, const QString& AInput)
{
    throw ERegionalSettingsConvertError(AFormat.arg(CompactText(AInput, 50)));
}

}  // namespace

TFormatSettings EmptyFormatSettings()
{
    TFormatSettings fs;
    fs.DecimalSeparator = QChar();
    fs.ThousandSeparator = QChar();
    // A null date separator makes DateFromFormatPieces give up at once, so an unfilled record
    // cannot produce a date there.
    fs.DateSeparator = QChar();
    fs.TimeSeparator = QChar();
    fs.ListSeparator = QChar();
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames.append(QString());
        fs.LongMonthNames.append(QString());
    }
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames.append(QString());
        fs.LongDayNames.append(QString());
    }
    return fs;
}

TFormatSettings& RegionalDefaultFormatSettings()
{
    // One object for the whole program, made at the first call; what is written through the
    // reference is seen by later conversions.
    static TFormatSettings settings = EmptyFormatSettings();
    return settings;
}

TFormatSettings& RegionalUserFormatSettings()
{
    static TFormatSettings settings = EmptyFormatSettings();
    return settings;
}

QDateTime RegionalNoDateTime()
{
    return regionalNoDate();
}

QString NormalizeDateTimeSeparators(
    const QString& AText, QChar ADateSeparator, QChar ATimeSeparator)
{
    // With "." for dates and ":" for times, "2024/05/03 10-30" becomes "2024.05.03 10:30". A
    // character that is itself the other kind's separator keeps its meaning, which is why both
    // sets exclude it.
    const auto inDateSet = [&](QChar c) {
        return (c == u'.' || c == u'/' || c == ADateSeparator) && c != ATimeSeparator;
    };
    const auto inTimeSet = [&](QChar c) {
        return ((c == u'-' || c == u':') && c != ADateSeparator) || c == ATimeSeparator;
    };
    QString out = AText;
    for (QChar& c : out) {
        if (inDateSet(c))
            c = ADateSeparator;
        else if (inTimeSet(c))
            c = ATimeSeparator;
    }
    return out;
}

int MonthFromText(const QString& AText, const TFormatSettings& AFormatSettings)
{
    bool ok = false;
    const int number = AText.trimmed().toInt(&ok);
    // There is no upper limit here: "13" comes back as 13, and DateFromFormatPieces refuses it
    // through QDate::isValid. Zero and negative numbers fall through to the names and end as -1.
    if (ok && number > 0)
        return number;
    for (const QStringList* names :
        {&AFormatSettings.ShortMonthNames, &AFormatSettings.LongMonthNames})
        for (qsizetype i = 0; i < names->size() && i < 12; ++i)
            if (!names->at(i).isEmpty() && names->at(i).compare(AText, Qt::CaseInsensitive) == 0)
                return int(i) + 1;
    return -1;
}

QDateTime DateFromFormatPieces(const QString& AText, const TFormatSettings& AFormatSettings)
{
    const QChar separator = AFormatSettings.DateSeparator;
    if (AText.trimmed().isEmpty() || separator.isNull())
        return regionalNoDate();
    const QStringList parts = AFormatSettings.ShortDateFormat.split(separator);
    if (parts.size() != 3)
        return regionalNoDate();
    QString rest = AText;
    int day = -1;
    int month = -1;
    int year = -1;
    // The format's parts say what each piece of the text means. With "dd.MM.yyyy" and a record
    // that has the month name May, "3.May.2024" gives day 3, month 5 and year 2024. A missing
    // piece is empty and leaves its value at -1; text after a third separator is ignored.
    for (const QString& part : parts) {
        const qsizetype at = rest.indexOf(separator);
        const QString piece = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QString() : rest.mid(at + 1);
        const QString kind = part.trimmed().left(1).toLower();
        bool ok = false;
        if (kind == u"d") {
            day = piece.trimmed().toInt(&ok);
            if (!ok)
                day = -1;
        } else if (kind == u"m") {
            month = MonthFromText(piece.trimmed(), AFormatSettings);
        } else if (kind == u"y") {
            year = piece.trimmed().toInt(&ok);
            if (!ok)
                year = -1;
        }
    }
    // The year is used as typed, with no century added. A time behind the date makes the last
    // piece no number, so such a text gives no date.
    if (day > 0 && month > 0 && year > 0 && QDate::isValid(year, month, day))
        return QDateTime(QDate(year, month, day), QTime(0, 0));
    return regionalNoDate();
}

bool TextToFloatLenient(
    const QString& AText, const TFormatSettings& AFormatSettings, double& AValue)
{
    if (TryStrToFloatFS(AFormatSettings, AText, AValue))
        return true;
    QString reduced;
    bool decimalKept = false;
    // With "." as the decimal separator "1,234.50 EUR" shrinks to "1234.50". A minus counts only
    // before anything else was kept, and a second decimal separator is dropped while its digits
    // stay.
    for (const QChar c : AText) {
        if (c.isDigit())
            reduced += c;
        else if (c == u'-' && reduced.isEmpty())
            reduced += c;
        else if (!decimalKept && !reduced.isEmpty() && !AFormatSettings.DecimalSeparator.isNull()
            && c == AFormatSettings.DecimalSeparator) {
            reduced += c;
            decimalKept = true;
        }
    }
    return TryStrToFloatFS(AFormatSettings, reduced, AValue);
}

QDateTime TryConvertToDateTime(const QString& AConvertStr)
{
    // The quotes are part of the text compared. This is the one path that returns the no-date
    // value; the attempts below reject it.
    if (AConvertStr.trimmed() == u"'0000-00-00 00:00:00'")
        return regionalNoDate();
    const TFormatSettings& user = RegionalUserFormatSettings();
    const TFormatSettings& defaults = RegionalDefaultFormatSettings();
    QDateTime value;
    const QString normalized =
        NormalizeDateTimeSeparators(AConvertStr, user.DateSeparator, user.TimeSeparator);
    if (TryStrToDateTimeFS(user, normalized, value) && !isRegionalFailure(value))
        return value;
    // The text is tried again as it came, because normalising can spoil it: with "." for dates,
    // the dashes of "2024-05-03" have turned into time separators.
    if (TryStrToDateTimeFS(user, AConvertStr, value) && !isRegionalFailure(value))
        return value;
    if (TryStrToDateFS(user, AConvertStr, value) && !isRegionalFailure(value))
        return value;
    if (TryStrToDateTimeFS(defaults, AConvertStr, value) && !isRegionalFailure(value))
        return value;
    value = ParseDefaultDateTime(AConvertStr);
    if (isPositiveDateTime(value))
        return value;
    // The reading by pieces comes last, as it also understands month names; the user's format goes
    // before the default one.
    value = DateFromFormatPieces(AConvertStr, user);
    if (!isRegionalFailure(value))
        return value;
    value = DateFromFormatPieces(AConvertStr, defaults);
    if (!isRegionalFailure(value))
        return value;
    raiseRegional(QStringLiteral("Cannot convert \"%1\" to date/datetime"), AConvertStr);
}

QDateTime TryConvertToTime(const QString& AConvertStr)
{
    const TFormatSettings& user = RegionalUserFormatSettings();
    QDateTime value;
    // Reading a full date-time first lets a text with a date pass; timeOfDay then drops the date.
    if (TryStrToDateTimeFS(user,
            NormalizeDateTimeSeparators(AConvertStr, user.DateSeparator, user.TimeSeparator),
            value))
        return timeOfDay(value);
    if (TryStrToTimeFS(user, AConvertStr, value))
        return timeOfDay(value);
    if (TryStrToTimeFS(RegionalDefaultFormatSettings(), AConvertStr, value))
        return timeOfDay(value);
    raiseRegional(QStringLiteral("Cannot convert \"%1\" to time"), AConvertStr);
}

double TryConvertToFloat(const QString& AConvertStr)
{
    const QString text = withoutBlanks(AConvertStr);
    double value = 0;
    const TFormatSettings* records[] = {
        &RegionalUserFormatSettings(), &RegionalDefaultFormatSettings(), &ProcessFormatSettings()};
    // The order matters: the lenient reading drops characters foreign to a record, so an early
    // record may accept a text that a later one would read differently.
    for (const TFormatSettings* fs : records)
        if (TextToFloatLenient(text, *fs, value))
            return value;
    raiseRegional(QStringLiteral("Cannot convert \"%1\" to float"), AConvertStr);
}

int TryConvertToInteger(const QString& AConvertStr)
{
    const QString text = AConvertStr.trimmed();
    bool ok = false;
    // Base 10 is fixed, so "010" gives 10. Fractions such as "12.5" and values beyond the range of
    // int are refused.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        raiseRegional(QStringLiteral("Cannot convert \"%1\" to integer"), AConvertStr);
    return value;
}

TRegionalDataConverter::TRegionalDataConverter()
    : TFormatConverter(GetUserFormatSettings()), FDefaultFormatSettings(GetUserFormatSettings())
{
}

TRegionalDataConverter::TRegionalDataConverter(const TFormatSettings& AFormatSettings)
    : TFormatConverter(AFormatSettings), FDefaultFormatSettings(GetUserFormatSettings())
{
}

bool TRegionalDataConverter::TryStrToDate(const QString& S, QDateTime& Value) const
{
    return TFormatConverter::TryStrToDate(S, Value)
        || TryStrToDateFS(FDefaultFormatSettings, S, Value);
}

bool TRegionalDataConverter::TryStrToTime(const QString& S, QDateTime& Value) const
{
    const TFormatSettings& own = FormatSettings();
    QDateTime parsed;
    // Parsing into a local leaves Value alone if this step fails. Only this step sets the date to
    // the zero date; the fall-backs below pass on what their parser gives.
    if (TryStrToDateTimeFS(
            own, NormalizeDateTimeSeparators(S, own.DateSeparator, own.TimeSeparator), parsed)) {
        Value = timeOfDay(parsed);
        return true;
    }
    return TFormatConverter::TryStrToTime(S, Value)
        || TryStrToTimeFS(FDefaultFormatSettings, S, Value);
}

bool TRegionalDataConverter::TryStrToDateTime(const QString& S, QDateTime& Value) const
{
    const TFormatSettings& own = FormatSettings();
    // Unlike TryConvertToDateTime, a successful parse is accepted here without a check for the
    // no-date value.
    if (TryStrToDateTimeFS(
            own, NormalizeDateTimeSeparators(S, own.DateSeparator, own.TimeSeparator), Value))
        return true;
    if (TFormatConverter::TryStrToDateTime(S, Value) || TFormatConverter::TryStrToDate(S, Value))
        return true;
    if (TryStrToDateTimeFS(FDefaultFormatSettings, S, Value))
        return true;
    const QDateTime shopDefault = ParseDefaultDateTime(S);
    if (isPositiveDateTime(shopDefault)) {
        Value = shopDefault;
        return true;
    }
    return false;
}

bool TRegionalDataConverter::TryStrToFloat(const QString& S, double& Value) const
{
    const QString text = withoutBlanks(S);
    // The filtered text is a second chance within each record: "12.50EUR" becomes "12.50". Both
    // "." and "," survive, so the record still decides what they mean.
    const QString filtered = numberCharacters(text);
    const TFormatSettings* records[] = {
        &FormatSettings(), &FDefaultFormatSettings, &ProcessFormatSettings()};
    for (const TFormatSettings* fs : records)
        if (TryStrToFloatFS(*fs, text, Value) || TryStrToFloatFS(*fs, filtered, Value))
            return true;
    return false;
}

}  // namespace tb
