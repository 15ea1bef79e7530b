#pragma once
// Conversions between text and numbers or dates under one fixed set of
// locale settings. A converter never changes after construction, so one
// instance may be shared by any number of threads.

#include "foundation/Exception.h"
#include "foundation/FormatSettings.h"

#include <QtCore/QString>

namespace tb {

struct TResourceString;

// The built-in texts of the conversion errors ("'%s' is not a valid
// integer value" ...); the program may replace them with translations.
extern const TResourceString SInvalidDate;
extern const TResourceString SInvalidDateTime;
extern const TResourceString SInvalidTime;
extern const TResourceString SInvalidFloat;
extern const TResourceString SInvalidCurrency;
extern const TResourceString SInvalidInteger;

// A text that does not convert to the requested type.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EFormatConverter : public EConvertError {
public:
    using EConvertError::EConvertError;
};

// Currency values are kept as doubles rounded to four decimals.
using Currency = double;

class TFormatConverter {
public:
    explicit TFormatConverter(const TFormatSettings& settings);
    virtual ~TFormatConverter() = default;

    const TFormatSettings& FormatSettings() const { return FFormatSettings; }

    virtual QString DateToStr(const QDateTime& value) const;
    virtual bool TryStrToDate(const QString& s, QDateTime& value) const;
    virtual QString TimeToStr(const QDateTime& value) const;
    virtual bool TryStrToTime(const QString& s, QDateTime& value) const;
    // The time part is left out when it is exactly midnight.
    virtual QString DateTimeToStr(const QDateTime& value) const;
    virtual bool TryStrToDateTime(const QString& s, QDateTime& value) const;
    virtual QString FloatToStr(double value) const;
    // Every thousands separator is removed before parsing.
    virtual bool TryStrToFloat(const QString& s, double& value) const;
    virtual QString CurrToStr(Currency value) const;
    // Thousands separators are not accepted here.
    virtual bool TryStrToCurr(const QString& s, Currency& value) const;
    virtual QString FormatCurr(const QString& format, Currency value) const;
    virtual QString IntToStr(int value) const;
    virtual QString IntToStr(qint64 value) const;
    virtual bool TryStrToInt(const QString& s, int& value) const;
    virtual bool TryStrToInt64(const QString& s, qint64& value) const;

    // Raising forms: throw EFormatConverter through RaiseError.
    QDateTime StrToDate(const QString& s) const;
    QDateTime StrToTime(const QString& s) const;
    QDateTime StrToDateTime(const QString& s) const;
    double StrToFloat(const QString& s) const;
    Currency StrToCurr(const QString& s) const;
    int StrToInt(const QString& s) const;
    qint64 StrToInt64(const QString& s) const;

    QDateTime StrToDateDef(const QString& s, const QDateTime& def) const;
    QDateTime StrToTimeDef(const QString& s, const QDateTime& def) const;
    QDateTime StrToDateTimeDef(const QString& s, const QDateTime& def) const;
    double StrToFloatDef(const QString& s, double def) const;
    Currency StrToCurrDef(const QString& s, Currency def) const;
    int StrToIntDef(const QString& s, int def) const;
    qint64 StrToInt64Def(const QString& s, qint64 def) const;

protected:
    // messageFormat holds "%s" for the input text.
    [[noreturn]] virtual void RaiseError(const QString& messageFormat, const QString& input) const;

private:
    TFormatSettings FFormatSettings;
};

// Dates "yyyy-mm-dd", times "hh:mm:ss", decimal point ".", no thousands
// separator: the forms exchanged with the bridge and stored in files.
class TInvariantConvertion : public TFormatConverter {
public:
    TInvariantConvertion();
    static TFormatSettings InvariantSettings();
    // The process-wide instance.
    static const TInvariantConvertion& Instance();
};

// The standard integer parse shared by the converters: optional blanks in
// front, an optional sign and decimal digits, within the type's range.
bool TryParseInt64(const QString& s, qint64& value);
bool TryParseInt32(const QString& s, int& value);

// The process-wide invariant converter's operations.
namespace Invariant {
QString DateToStr(const QDateTime& value);
QDateTime StrToDate(const QString& s);
QDateTime StrToDateDef(const QString& s, const QDateTime& def);
bool TryStrToDate(const QString& s, QDateTime& value);
QString TimeToStr(const QDateTime& value);
QDateTime StrToTime(const QString& s);
QDateTime StrToTimeDef(const QString& s, const QDateTime& def);
bool TryStrToTime(const QString& s, QDateTime& value);
QString DateTimeToStr(const QDateTime& value);
QDateTime StrToDateTime(const QString& s);
QDateTime StrToDateTimeDef(const QString& s, const QDateTime& def);
bool TryStrToDateTime(const QString& s, QDateTime& value);
QString FloatToStr(double value);
double StrToFloat(const QString& s);
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& value);
QString CurrToStr(Currency value);
Currency StrToCurr(const QString& s);
bool TryStrToCurr(const QString& s, Currency& value);
QString FormatCurr(const QString& format, Currency value);
}  // namespace Invariant

}  // namespace tb
