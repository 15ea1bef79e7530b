/*
 * Gives typed access to one field of a dataset. Reads and writes pass through to the owning
 * TDataSet, and each as... reader fetches the value once and interprets that copy. The readers
 * answer null or unusable content with a default or an empty result, while converted throws
 * TDataSetError for what does not fit the field's type. setValue hands the value on as it came,
 * without calling converted itself.
 */
#include "platform/dataset/DataField.h"

#include "platform/dataset/DataSet.h"

#include <QtCore/QTimeZone>

namespace tb {

TDataSetError::TDataSetError(const QString& message) : Exception(message) { }

TDataField::TDataField(TDataSet& owner, int index, TDataFieldDef def)
    : owner_(owner), index_(index), def_(std::move(def))
{
}

bool TDataField::isTextType() const
{
    return def_.dataType == ftString || def_.dataType == ftWideString
        || def_.dataType == ftFixedChar || def_.dataType == ftFixedWideChar;
}

bool TDataField::isMemoType() const
{
    return def_.dataType == ftMemo || def_.dataType == ftWideMemo;
}

bool TDataField::isIntegerType() const
{
    return isIntegerFieldType(def_.dataType);
}

// The BCD types count as floating point, so converted gives a double for them.
bool TDataField::isFloatType() const
{
    return def_.dataType == ftFloat || def_.dataType == ftCurrency || def_.dataType == ftBCD
        || def_.dataType == ftFMTBcd || def_.dataType == ftExtended || def_.dataType == ftSingle;
}

bool TDataField::isDateTimeType() const
{
    return def_.dataType == ftDate || def_.dataType == ftTime || def_.dataType == ftDateTime
        || def_.dataType == ftTimeStamp;
}

QVariant TDataField::value() const
{
    return owner_.fieldValue(*this);
}

bool TDataField::isNull() const
{
    return value().isNull();
}

QVariant TDataField::oldValue() const
{
    return owner_.fieldOldValue(*this);
}

// A new value has no source of its own here; only oldValue asks the owner for something different.
QVariant TDataField::newValue() const
{
    return value();
}

// The formats are fixed and independent of the locale, and fractions of a second are dropped.
// Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
QString TDataField::textOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString TDataField::asString() const
{
    return textOf(value());
}

qlonglong TDataField::asInteger(qlonglong def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const qlonglong r = v.toLongLong(&ok);
    if (ok)
        return r;
    // Text with a fraction fails as an integer, so it is read as a double and cut towards zero:
    // "12.7" gives 12.
    const double f = v.toString().trimmed().toDouble(&ok);
    return ok ? static_cast<qlonglong>(f) : def;
}

double TDataField::asFloat(double def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const double r = v.toDouble(&ok);
    return ok ? r : def;
}

// Numbers come first, so "2" is true and "0" false. After that only the words true and false
// count, in any case; "yes" gives the default.
bool TDataField::asBoolean(bool def) const
{
    const QVariant v = value();
    if (v.isNull())
        return def;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n != 0;
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return def;
}

QDateTime TDataField::asDateTime() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    // A time alone needs some date; 1899-12-30 is day zero of OLE automation dates. A date alone
    // gets midnight above, and both are in UTC.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime(), Qt::UTC);
    QDateTime dt = v.toDateTime();
    if (!dt.isValid() && v.typeId() == QMetaType::QString)
        dt = QDateTime::fromString(v.toString(), Qt::ISODate);
    return dt;
}

// A handler, when set, replaces the standard text entirely and has to deal with null itself.
QString TDataField::displayText() const
{
    return onGetText_ ? onGetText_(*this) : asString();
}

QVariant TDataField::converted(const QVariant& v) const
{
    // The null keeps the field's type, so its metatype still matches the column.
    if (v.isNull())
        return QVariant(fieldTypeMetaType(def_.dataType));
    const QMetaType target = fieldTypeMetaType(def_.dataType);
    // A value already of the target type returns here untouched, so text for a text field keeps
    // its outer blanks.
    if (!target.isValid() || v.metaType() == target)
        return v;
    // Only builds the exception; each caller throws it.
    const auto refuse = [&] {
        return TDataSetError(
            QStringLiteral("'%1' is not a valid value for field '%2'").arg(textOf(v), def_.name));
    };
    QVariant text = v;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.isEmpty() && (isIntegerType() || isFloatType() || isDateTimeType()))
            return QVariant(target);  // an empty text is no number or date: Null
        text = s;
    }
    if (isIntegerType() || isFloatType()) {
        bool ok = false;
        if (isFloatType()) {
            // The double is returned directly, without a further conversion to the target type.
            const double d = text.toDouble(&ok);
            if (!ok)
                throw refuse();
            return QVariant(d);
        }
        const qlonglong n = text.toLongLong(&ok);
        if (!ok) {
            // Text such as "12.0" is no integer to toLongLong but is accepted as 12, because
            // nothing is lost. "12.5" differs from its whole part and is refused.
            const double d = text.toDouble(&ok);
            if (!ok || d != static_cast<double>(static_cast<qlonglong>(d)))
                throw refuse();
            QVariant r = QVariant(static_cast<qlonglong>(d));
            r.convert(target);
            return r;
        }
        QVariant r = QVariant(n);
        if (!r.convert(target))
            throw refuse();
        return r;
    }
    // Only text is parsed here; date and time values of another type go to the general conversion
    // at the end.
    if (isDateTimeType() && text.typeId() == QMetaType::QString) {
        const QString s = text.toString();
        if (def_.dataType == ftDate) {
            // The first ten characters hold the date, so "2024-05-01T10:00:00" is accepted and
            // loses its time.
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (!d.isValid())
                throw refuse();
            return d;
        }
        if (def_.dataType == ftTime) {
            const QTime t = QTime::fromString(s, Qt::ISODate);
            if (!t.isValid())
                throw refuse();
            return t;
        }
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            throw refuse();
        // Relabels the clock time as UTC without shifting it: 10:00 stays 10:00 whatever the local
        // zone is.
        dt.setTimeZone(QTimeZone::utc());
        return dt;
    }
    // Uses the same formatting as asString, so a date put into a text field reads the same as in a
    // date field.
    if (target.id() == QMetaType::QString)
        return textOf(v);
    QVariant r = v;
    if (!r.convert(target))
        throw refuse();
    return r;
}

void TDataField::setValue(const QVariant& v)
{
    owner_.setFieldValue(*this, v);
}

}  // namespace tb
