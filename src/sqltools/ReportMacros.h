#pragma once
// The report macros ("/*ORDERS_ID_LIST*/" and its kind): comments in a
// report's SQL that the program replaces, without regard to case, with the
// condition a caller handed in (the selected rows' ids) or with the default
// of the program's settings.
//
// A value is SQL put into the text as given, so it is accepted only in the
// forms callers produce: an id list " IN (<integers separated by commas>) ",
// " <> -1" or " = <integer>"; the language macro an integer or " <> -1 ".
// Anything else is refused with an error naming the macro.
//
// Thread: any (the defaults are read through the common services).

#include "foundation/Exception.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class EReportMacroError : public Exception {
public:
    EReportMacroError(const QString& AMacroName, const QString& AValue);
    const QString& MacroName() const { return FMacroName; }

private:
    QString FMacroName;
};

// The macros of the program's settings, in their order.
QStringList ReportMacroList();
// The key a value is kept under: the name trimmed and upper-cased.
QString ReportMacroKey(const QString& AMacroName);
// True when AValue is a form the macro accepts.
bool IsSafeReportMacroValue(const QString& AMacroName, const QString& AValue);
// The value the macro takes without a caller's value.
QString DefaultReportMacroValue(const QString& AMacroName);

// AText with each macro of AMacroList (in list order) that it holds,
// compared without regard to case, replaced by its value from AValues
// (keyed by ReportMacroKey) or its default. Throws EReportMacroError for a
// value that is not a safe form.
QString ReplaceReportMacros(
    const QString& AText, const QStringList& AMacroList, const QMap<QString, QString>& AValues);

}  // namespace tb
