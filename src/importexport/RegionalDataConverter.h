#pragma once
// Dates, times and numbers of imported and exported text in the formats of
// the shop owner's data rather than of the desktop's locale: the converter
// that the import and export models hold, and the lenient conversions the
// expressions use (they read the two shared records below, which the
// regional settings frames fill). GUI thread (the shared records are not
// guarded); a converter itself may be used from any thread.

#include "foundation/Exception.h"
#include "foundation/FormatConverter.h"
#include "foundation/FormatSettings.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tb {

// A text that the lenient conversions cannot read.
class ERegionalSettingsConvertError : public Exception {
public:
    using Exception::Exception;
};

// A record of empty formats and null separators: what the user record holds
// before any frame filled it.
TFormatSettings EmptyFormatSettings();

// The desktop locale's separators and formats as the last regional frame
// made found them; the frames write them back into the program's settings
// when they go.
TFormatSettings& RegionalDefaultFormatSettings();
// The formats the user set in the regional frame (filled whenever a frame
// is made and whenever its edits change).
TFormatSettings& RegionalUserFormatSettings();

// -1 as a stored date-time: 29 December 1899, the "no date" of the shop's
// zero dates.
QDateTime RegionalNoDateTime();

// Date characters ("." "/" and D, not T) become D, time characters ("-" ":"
// and T, not D) become T.
QString NormalizeDateTimeSeparators(
    const QString& AText, QChar ADateSeparator, QChar ATimeSeparator);
// A month as a positive number, else its short, then its long name (letter
// case ignored); -1 when neither.
int MonthFromText(const QString& AText, const TFormatSettings& AFormatSettings);
// The input split by the short date format's parts (day, month, year in
// that format's order); RegionalNoDateTime() when it does not make a date.
QDateTime DateFromFormatPieces(const QString& AText, const TFormatSettings& AFormatSettings);
// The plain number form, else the text reduced to its digits, a leading "-"
// and the first decimal separator; false when neither reads.
bool TextToFloatLenient(
    const QString& AText, const TFormatSettings& AFormatSettings, double& AValue);

// The lenient conversions; each throws ERegionalSettingsConvertError
// ("Cannot convert "<text>" to ...") when no attempt reads the text.
// "'0000-00-00 00:00:00'" gives RegionalNoDateTime().
QDateTime TryConvertToDateTime(const QString& AConvertStr);
// The time of day (on 30 December 1899).
QDateTime TryConvertToTime(const QString& AConvertStr);
double TryConvertToFloat(const QString& AConvertStr);
int TryConvertToInteger(const QString& AConvertStr);

// A converter bound to one record, lenient where the plain one is strict:
// separators normalised, month names, the desktop's own formats and the
// shop's date defaults as fall-backs, numbers with stray characters.
class TRegionalDataConverter : public TFormatConverter {
public:
    // The desktop locale's record for both.
    TRegionalDataConverter();
    explicit TRegionalDataConverter(const TFormatSettings& AFormatSettings);

    bool TryStrToDate(const QString& S, QDateTime& Value) const override;
    bool TryStrToTime(const QString& S, QDateTime& Value) const override;
    bool TryStrToDateTime(const QString& S, QDateTime& Value) const override;
    bool TryStrToFloat(const QString& S, double& Value) const override;

    const TFormatSettings& DefaultFormatSettings() const { return FDefaultFormatSettings; }

private:
    TFormatSettings FDefaultFormatSettings;
};

}  // namespace tb
