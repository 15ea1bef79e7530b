#pragma once
// TReportEngine: generates a report from a template and named data sets.
// The data sets are the report's queries, given by name ("<query>_DS") with
// their master/detail links; a detail's rows are those whose detail fields
// equal the master fields of the master's current row, filtered in memory.
// The engine only reads the data sets (by position; their cursors are left
// where they are) and never opens or closes them: the begin-document hook
// does that before the first page of every generation.
//
// Expressions run in a sandboxed script engine (ReportScript.h) that knows
// only the report's values and the registered functions.
//
// Generation takes two passes when a text uses "[TotalPages]": the first
// counts the pages, the second draws them with the count.
// Thread: the thread that owns the data sets.

#include "sqltools/PreparedReport.h"
#include "sqltools/ReportTemplate.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace tb {

class TDataSet;

class EReportError : public Exception {
public:
    using Exception::Exception;
};

// One named data set of a report and its link to a master.
struct TReportDataSource {
    QString name;  // "<query>_DS"
    TDataSet* dataSet = nullptr;  // not owned; read only while open
    QString masterName;  // the master's name ("<query>_DS"), empty for none
    // Field names separated by ";": the detail row's fields must equal the
    // master row's, pair by pair.
    QString masterFields;
    QString detailFields;
};

// A registered script function: the name the template calls, upper-cased
// for the handler, and the arguments as given.
using TReportUserFunction =
    std::function<QVariant(const QString& upperName, const QVariantList& args)>;

struct TReportSandbox {
    // FileExists answers only for paths inside these folders (relative
    // paths are taken from the first); pictures are read only from them.
    QString reportDir;
    QString imageDir;
};

class TReportEngine {
public:
    TReportEngine();
    ~TReportEngine();
    TReportEngine(const TReportEngine&) = delete;
    TReportEngine& operator=(const TReportEngine&) = delete;

    TReportTemplate& reportTemplate() { return template_; }
    const TReportTemplate& reportTemplate() const { return template_; }
    void setTemplate(TReportTemplate value) { template_ = std::move(value); }

    // The data sets a template may use: only those registered here.
    void addDataSource(const TReportDataSource& source);  // replaces one of that name
    void removeDataSource(const QString& name);
    void clearDataSources() { sources_.clear(); }
    const QList<TReportDataSource>& dataSources() const { return sources_; }
    TReportDataSource* findDataSource(const QString& name);  // case ignored

    void setSandbox(TReportSandbox value) { sandbox_ = std::move(value); }
    const TReportSandbox& sandbox() const { return sandbox_; }

    // The functions a template may call. By default "DeleteEnter",
    // "ReplaceHTMLCodes", "FileExists" and "FormatCurrency" answered by
    // DefaultUserFunction; a report object routes them to its own handler.
    void setUserFunctions(QStringList names, TReportUserFunction handler);
    QVariant defaultUserFunction(const QString& upperName, const QVariantList& args) const;

    // Runs before the first page of every generation: opens the data sets.
    // What it throws ends the generation with that error.
    void setBeginDocument(std::function<void()> hook) { beginDocument_ = std::move(hook); }

    // Runs the begin-document hook and generates. Throws EReportError for a
    // template that names an unknown data set or field, or an expression
    // that fails (with the object's name and the script's message).
    TPreparedReport prepare();
    // The same, but each page goes to the sink as soon as it is complete and
    // none is kept: a long report prints or exports in the memory of one
    // page. Answers the number of pages.
    int generate(const std::function<void(const TPreparedPage&)>& sink);
    // The last prepared report (empty before the first prepare).
    const TPreparedReport& prepared() const { return prepared_; }

private:
    QStringList scriptFunctionNames() const;
    TReportUserFunction scriptHandler() const;

    TReportTemplate template_;
    QList<TReportDataSource> sources_;
    TReportSandbox sandbox_;
    QStringList functionNames_;
    TReportUserFunction userFunction_;
    std::function<void()> beginDocument_;
    TPreparedReport prepared_;
};

// The four functions every report may call, with their results:
// DeleteEnter (each CR LF to one space), ReplaceHTMLCodes (references
// decoded), FileExists (only inside the sandbox's folders), FormatCurrency
// (two decimals in the locale's currency form, the symbol replaced).
QStringList DefaultReportFunctionNames();
QVariant DefaultReportFunction(
    const TReportSandbox& sandbox, const QString& upperName, const QVariantList& args);
// Whether path names an existing file inside one of the sandbox's folders.
bool ReportFileExists(const TReportSandbox& sandbox, const QString& path);
// The canonical path of that file (a relative path is looked for in the
// report's folder, then in the image folder); empty when it does not exist
// or lies outside both, after links and ".." are resolved.
QString ReportSandboxFile(const TReportSandbox& sandbox, const QString& path);

// A value as a text object with that display format shows it: numbers and
// dates formatted, anything else (and Null as an empty text) as it is.
QString FormatReportValue(const QVariant& value, const TReportDisplayFormat& format);
// A number from a value that may be a text (DECIMAL columns); ok false when it is none.
double ReportNumber(const QVariant& value, bool* ok);

}  // namespace tb
