#pragma once
// Locale settings for text <-> number/date conversions, with our own parse and
// format routines so that results never depend on the user's system locale.
// Value types and pure functions: any thread.

#include <QtCore/QChar>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TFormatSettings {
    QString CurrencyString;
    int CurrencyFormat = 0;
    int NegCurrFormat = 0;
    int CurrencyDecimals = 2;
    QChar ThousandSeparator;  // a null QChar means "no thousands separator"
    QChar DecimalSeparator = QLatin1Char('.');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar ListSeparator = QLatin1Char(',');
    QString ShortDateFormat;
    QString LongDateFormat;
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QStringList ShortMonthNames;  // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;  // 7 entries, Sunday first
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
};

// The fixed en-US settings every invariant conversion starts from.
TFormatSettings GetEnUsFormatSettings();
// The user's locale: its separators, date and time formats and names.
TFormatSettings GetUserFormatSettings();
// The program's own settings that texts are shown and read with, seeded
// from the user's locale on first use; import and export frames change
// their separators and formats for the time they are open. GUI thread only.
TFormatSettings& ProcessFormatSettings();

// 30 December 1899 00:00, the zero of the stored date-time values.
QDateTime DateTimeZero();

// Formats a date-time with a pattern of d/m/y/h/n/s/z/t/c/am-pm tokens
// (letters in any case; "/" and ":" stand for the settings' separators;
// quoted text is copied). An invalid date-time gives an empty text.
QString FormatDateTimeFS(const QString& format, const QDateTime& value, const TFormatSettings& fs);

// The date part with the short date format.
QString DateToStrFS(const TFormatSettings& fs, const QDateTime& value);

// Parses day, month and year in the order of the short date format; month
// names are accepted when that format names months.
bool TryStrToDateFS(const TFormatSettings& fs, const QString& text, QDateTime& value);
bool TryStrToTimeFS(const TFormatSettings& fs, const QString& text, QDateTime& value);
bool TryStrToDateTimeFS(const TFormatSettings& fs, const QString& text, QDateTime& value);

// General format, 15 significant digits, the settings' decimal separator.
QString FloatToStrFS(double value, const TFormatSettings& fs);
// The same with the given number of significant digits (1 to 17).
QString FloatToStrGeneralFS(double value, int precision, const TFormatSettings& fs);
// Blanks around, optional sign, digits with the settings' decimal separator,
// optional exponent; no thousands separators.
bool TryStrToFloatFS(const TFormatSettings& fs, const QString& text, double& value);
// A pattern of "0", "#", ".", "," and literals, with up to three sections
// (positive;negative;zero) split by ";".
QString FormatFloatFS(const QString& format, double value, const TFormatSettings& fs);

}  // namespace tb
