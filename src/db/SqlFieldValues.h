#pragma once
// Dataset field values turned into SQL-ready values for the change-tracking
// models: flags as 1 / 0, numbers and dates as locale-free texts, the rest
// unchanged. Pure functions: any thread.

#include "platform/dataset/FieldType.h"

#include <QtCore/QVariant>

namespace tb {

class TDataField;

// Null stays null. Boolean fields give 1 or 0; small-integer fields keep
// their number (a flag value among them gives 1 or 0). Float and currency
// fields give the number's text with "."; date, time and date-time fields
// the texts "yyyy-MM-dd hh:mm:ss", "yyyy-MM-dd" at exactly midnight,
// "hh:mm:ss" for a time of day, and "0000-00-00 00:00:00" for an empty date.
// Every other type is copied unchanged.
QVariant VariantToSQLValue(const QVariant& value, TFieldType fieldType);

// VariantToSQLValue of the field's current value and data type.
QVariant FieldValueToSQLValue(const TDataField& field);

}  // namespace tb
