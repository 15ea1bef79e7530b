/*
 * Converts a dataset value for use in SQL, choosing the form by the field's declared type rather
 * than by the variant's own type. FieldValueToSQLValue hands value and type to VariantToSQLValue,
 * which relies on flagValue for flags and dateTimeText for dates and times. The texts carry no
 * quotes.
 */
#include "db/SqlFieldValues.h"

#include "db/SqlLiteralRenderer.h"
#include "platform/dataset/DataSet.h"

#include <QtCore/QDateTime>

namespace tb {

namespace {

const QString kZeroDateTime = QStringLiteral("0000-00-00 00:00:00");

// Text is true when it reads "true" in any case or is a nonzero number: " TRUE " and "0.5" are
// true, "yes" and "0" are false. Other types are tried as a number first.
bool flagValue(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0;
    }
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d != 0 : value.toBool();
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("hh:mm:ss")) : kZeroDateTime;
}

QString dateTimeText(const QVariant& value, TFieldType fieldType)
{
    switch (value.metaType().id()) {
    case QMetaType::QTime:
        return timeText(value.toTime());
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(Qt::ISODate) : kZeroDateTime;
    }
    default:
        break;
    }
    const QDateTime dt = value.toDateTime();
    if (!dt.isValid())
        return kZeroDateTime;
    // Must come before the midnight test, which would turn 00:00:00 in a time field into a date.
    if (fieldType == ftTime)
        return timeText(dt.time());
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(Qt::ISODate);
    return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

}  // namespace

QVariant VariantToSQLValue(const QVariant& value, TFieldType fieldType)
{
    // Nulls leave before the conversions below, which would turn them into 0 or a zero date.
    if (!value.isValid() || value.isNull())
        return value;
    switch (fieldType) {
    case ftBoolean:
        return flagValue(value) ? 1 : 0;
    case ftSmallint: {
        if (value.metaType().id() == QMetaType::Bool)
            return value.toBool() ? 1 : 0;
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(flagValue(value) ? 1 : 0);
    }
    case ftFloat:
    case ftCurrency:
        return SqlNumberText(value.toDouble());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return dateTimeText(value, fieldType);
    default:
        return value;
    }
}

QVariant FieldValueToSQLValue(const TDataField& field)
{
    return VariantToSQLValue(field.value(), field.dataType());
}

}  // namespace tb
