#pragma once
// Field, cell and settings values arrive as QVariant: an invalid QVariant is
// "empty", a valid one whose isNull() is true (a typed null, as the dataset
// layer gives for SQL NULL, or std::nullptr_t) is "null". These helpers
// turn such values into plain ones with a fallback and never throw. Pure:
// any thread.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

inline bool VarIsEmpty(const QVariant& v)
{
    return !v.isValid();
}
inline bool VarIsNull(const QVariant& v)
{
    return v.isValid() && v.isNull();
}
inline QVariant VarNull()
{
    return QVariant::fromValue(nullptr);
}
// Integers of any width, and floating-point numbers; null gives false.
bool VarIsInteger(const QVariant& v);
bool VarIsFloat(const QVariant& v);
// Numbers (integers, floats) and Booleans.
bool VarIsNumeric(const QVariant& v);
// The text a value reads as: null and empty give the empty text, Booleans
// "True"/"False", floats in the invariant form.
QString VarToStr(const QVariant& v);

// The value's text read as an integer; the default when it is not one.
int VarToIntDef(const QVariant& value, int def);
qint64 VarToInt64Def(const QVariant& value, qint64 def);
// Numeric values only; the default for texts and everything else.
double VarToFloatDef(const QVariant& value, double def);
// Booleans as they are; numbers true when not 0; texts "true"/"false" in
// any case or a number; the default otherwise.
bool VarToBoolDef(const QVariant& value, bool def);
// The default for null and empty; the empty text when no text conversion exists.
QString VarToTextDef(const QVariant& value, const QString& def);
// The default for null; empty values come back as they are.
QVariant NullToDefault(const QVariant& value, const QVariant& def);
// Lists: their elements' texts joined by "," with null as "NULL"; other
// values: their text, or "NULL".
QString VarArrayToCommaText(const QVariant& value);
// Blanks removed, read with the user's decimal separator, then with the
// other of "." and ","; the default when neither reads.
double StrToFloatAnySeparator(const QString& text, double def);
double StrToFloatAnySeparator(const QString& text, double def, QChar userDecimalSeparator);

}  // namespace tb
