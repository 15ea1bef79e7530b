#pragma once
// The parameter values of a report generation: one row per parameter name
// (names compared without regard to case), kept between runs in the one
// values file "params.prm" of the reports root, so the values typed last
// are offered to the next report that asks for a parameter of that name.
//
// The file is ours: a JSON document {"rows": [{"RecId", "ParamName",
// "Value"}]}, written atomically. A name keeps at most 128 characters and a
// value 256, as the dialog's fields do.
//
// Asking the user goes through a hook: the report model opens no dialog;
// the window library registers its dialog at start (a test its own answer).
//
// Thread: main thread.

#include "foundation/Exception.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

class EReportParamsError : public Exception {
public:
    using Exception::Exception;
};

struct TReportParamRow {
    int RecId = 0;  // row number kept by the table
    QString ParamName;
    QString Value;
};

class TReportParamTable {
public:
    static constexpr int kParamNameSize = 128;
    static constexpr int kValueSize = 256;

    const QList<TReportParamRow>& Rows() const { return FRows; }
    int Count() const { return static_cast<int>(FRows.size()); }
    bool IsEmpty() const { return FRows.isEmpty(); }
    const TReportParamRow& Row(int AIndex) const { return FRows.at(AIndex); }
    // The row of that name (letter case ignored); null when there is none.
    const TReportParamRow* FindRow(const QString& AParamName) const;
    // The value of that name's row; a null string when there is no row.
    QString ValueOf(const QString& AParamName) const;

    // Appends a row (the name and value cut to their sizes); its RecId.
    int Append(const QString& AParamName, const QString& AValue = {});
    // Throws EArgumentOutOfRange for a bad index.
    void SetValue(int AIndex, const QString& AValue);
    void Clear() { FRows.clear(); }

    // The rows of the file; a missing file gives no rows. Throws
    // EReportParamsError when the file cannot be read or is not ours.
    void LoadFromFile(const QString& AFileName);
    // The rows into the file (replaced). Throws EReportParamsError.
    void SaveToFile(const QString& AFileName) const;

    // The table for these parameter names: the file's rows (when
    // AFileName exists), a new empty row for each name without one, and
    // no row of a name not asked for. Names compare without regard to case;
    // a new row is named as first found.
    void Rebuild(const QString& AFileName, const QStringList& AParamNames);

private:
    QList<TReportParamRow> FRows;
    int FNextRecId = 1;
};

// Shows the parameters to the user to fill in; true when confirmed. The
// table arrives rebuilt for the report (Rebuild); the caller saves it.
using TReportParamsAsk = std::function<bool(TReportParamTable& ATable)>;
// The process-wide asker; none set refuses every parameterised report.
const TReportParamsAsk& ReportParamsAsk();
void SetReportParamsAsk(TReportParamsAsk AAsk);

// "params.prm" in the reports root (AReportsDir, with or without its
// trailing separator).
QString ReportParamFileName(const QString& AReportsDir);

}  // namespace tb
