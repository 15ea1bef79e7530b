/*
 * Resolves sandboxed paths, formats values for display, answers the built-in script functions and
 * drives a generation. prepare() and generate() take the same path: the begin-document hook runs
 * first because it opens the data sets, then a script and a layout are built from the engine's
 * current state and the layout runs. The one keeps the finished report in prepared_, the other
 * passes pages to a sink. Function calls of a template go to the registered handler or, without
 * one, to DefaultReportFunction with the engine's sandbox.
 */
#include "sqltools/ReportEngine.h"

#include "foundation/TextUtils.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "sqltools/ReportLayout.h"
#include "sqltools/ReportScript.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

#include <optional>
#include <vector>

namespace tb {

namespace {

// DefaultReportFunction compares the upper-cased forms of these names, so a name changed here has
// to change there too.
const QString kReportFnDeleteEnter = QStringLiteral("DeleteEnter");
const QString kReportFnReplaceHtml = QStringLiteral("ReplaceHTMLCodes");
const QString kReportFnFileExists = QStringLiteral("FileExists");
const QString kReportFnFormatCurrency = QStringLiteral("FormatCurrency");

// A folder and everything below it, as the canonical path with a delimiter.
std::optional<QString> reportSandboxRoot(const QString& dir)
{
    if (dir.isEmpty())
        return std::nullopt;
    // The canonical path is empty for a folder that does not exist, which therefore gives no root.
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    // The closing delimiter keeps the prefix test to whole folder names: without it "/data/rep"
    // would also admit "/data/reports/a.png".
    return canonical.endsWith(u'/') ? canonical : canonical + u'/';
}

}  // namespace

QString ReportSandboxFile(const TReportSandbox& sandbox, const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QStringList dirs{sandbox.reportDir, sandbox.imageDir};
    QList<QString> roots;
    for (const QString& dir : dirs)
        if (auto root = reportSandboxRoot(dir))
            roots.append(*root);
    QStringList candidates;
    // An absolute path is the only candidate; a relative one is tried in each folder that is set,
    // the report's first.
    if (QFileInfo(path).isAbsolute()) {
        candidates.append(path);
    } else {
        for (const QString& dir : dirs)
            if (!dir.isEmpty())
                candidates.append(QDir(dir).filePath(path));
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (!info.isFile())
            continue;
        // Symbolic links and ".." are resolved first, so neither leads out.
        const QString canonical = info.canonicalFilePath();
        // Each root counts for each candidate: "../img/a.png" taken from the report's folder is
        // accepted when it resolves into the image folder.
        for (const QString& root : roots)
            if (canonical.startsWith(root))
                return canonical;
    }
    return {};
}

// Texts are read in the C locale whatever the user's locale is: "12.50" is a number, "12,50" is
// not. ok is written without a test, so it must not be null.
double ReportNumber(const QVariant& value, bool* ok)
{
    if (!value.isValid() || value.isNull()) {
        *ok = false;
        return 0;
    }
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().trimmed().toDouble(ok);
    return value.toDouble(ok);
}

QString FormatReportValue(const QVariant& value, const TReportDisplayFormat& format)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QLocale locale;
    switch (format.kind) {
    case TReportFormatKind::None:
        break;
    case TReportFormatKind::Number:
    case TReportFormatKind::Currency: {
        bool ok = false;
        const double d = ReportNumber(value, &ok);
        // A value that is no number leaves the switch and is shown as plain text by the last line.
        if (!ok)
            break;
        if (format.kind == TReportFormatKind::Currency)
            return locale.toCurrencyString(d,
                format.pattern.isEmpty() ? locale.currencySymbol() : format.pattern,
                format.decimals);
        QLocale grouped = locale;
        grouped.setNumberOptions(
            format.thousands ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
        return grouped.toString(d, 'f', format.decimals);
    }
    case TReportFormatKind::Date:
    case TReportFormatKind::DateTime: {
        QDateTime dt;
        // A pure date becomes midnight of that day, so that both kinds share the code below.
        if (value.metaType().id() == QMetaType::QDate)
            dt = QDateTime(value.toDate(), QTime(0, 0));
        else if (value.metaType().id() == QMetaType::QDateTime)
            dt = value.toDateTime();
        else {
            // Dates that arrive as text: the server's form, with or without a time.
            const QString text = value.toString().trimmed();
            dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime::fromString(text, Qt::ISODate);
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
        }
        // A text that none of the forms reads, such as "0000-00-00", is shown unformatted instead
        // of as an empty date.
        if (!dt.isValid())
            break;
        const bool withTime = format.kind == TReportFormatKind::DateTime;
        // A pattern decides alone what is shown; the kind matters only for the locale's short
        // form.
        if (!format.pattern.isEmpty())
            return locale.toString(dt, format.pattern);
        return withTime ? locale.toString(dt, QLocale::ShortFormat)
                        : locale.toString(dt.date(), QLocale::ShortFormat);
    }
    }
    return TDataField::textOf(value);
}

// --- the four functions ----------------------------------------------------------------------

QStringList DefaultReportFunctionNames()
{
    return {
        kReportFnDeleteEnter, kReportFnReplaceHtml, kReportFnFileExists, kReportFnFormatCurrency};
}

bool ReportFileExists(const TReportSandbox& sandbox, const QString& path)
{
    return !ReportSandboxFile(sandbox, path).isEmpty();
}

QVariant DefaultReportFunction(
    const TReportSandbox& sandbox, const QString& upperName, const QVariantList& args)
{
    // A call without arguments gives an empty text for every name, as an unknown name does at the
    // end.
    if (args.isEmpty())
        return QString();
    const QString first = args.at(0).toString();
    if (upperName == u"DELETEENTER")
        return QString(first).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    if (upperName == u"REPLACEHTMLCODES")
        return DecodeHtmlEntities(first);
    if (upperName == u"FILEEXISTS")
        return ReportFileExists(sandbox, first);
    if (upperName == u"FORMATCURRENCY") {
        bool ok = false;
        const double value = ReportNumber(args.at(0), &ok);
        // With one argument the symbol stays null, and QLocale then takes the locale's own. A
        // first argument that is no number is shown as zero.
        const QString symbol = args.size() > 1 ? args.at(1).toString() : QString();
        return QLocale().toCurrencyString(ok ? value : 0.0, symbol, 2);
    }
    return QString();
}

// --- the engine ------------------------------------------------------------------------------

TReportEngine::TReportEngine() = default;
TReportEngine::~TReportEngine() = default;

void TReportEngine::addDataSource(const TReportDataSource& source)
{
    // A source of the same name, case ignored, is overwritten in place and keeps its position in
    // the list.
    if (auto* existing = findDataSource(source.name))
        *existing = source;
    else
        sources_.append(source);
}

void TReportEngine::removeDataSource(const QString& name)
{
    sources_.removeIf(
        [&](const TReportDataSource& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
}

// The pointer leads into sources_, so it must not be kept across adding, removing or clearing
// sources.
TReportDataSource* TReportEngine::findDataSource(const QString& name)
{
    for (auto& s : sources_)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

void TReportEngine::setUserFunctions(QStringList names, TReportUserFunction handler)
{
    functionNames_ = std::move(names);
    userFunction_ = std::move(handler);
}

QVariant TReportEngine::defaultUserFunction(
    const QString& upperName, const QVariantList& args) const
{
    return DefaultReportFunction(sandbox_, upperName, args);
}

TPreparedReport TReportEngine::prepare()
{
    if (beginDocument_)
        beginDocument_();
    TReportScript script(scriptFunctionNames(), scriptHandler());
    TReportLayout layout(template_, sources_, sandbox_, script);
    // Assigned only when the run returns: if the layout throws, prepared_ still holds the previous
    // report.
    prepared_ = layout.run();
    return prepared_;
}

// Leaves prepared_ untouched, so prepared() does not show the pages sent to the sink.
int TReportEngine::generate(const std::function<void(const TPreparedPage&)>& sink)
{
    if (beginDocument_)
        beginDocument_();
    TReportScript script(scriptFunctionNames(), scriptHandler());
    TReportLayout layout(template_, sources_, sandbox_, script);
    return layout.run(sink);
}

QStringList TReportEngine::scriptFunctionNames() const
{
    // The names follow the same test as scriptHandler(), so names and handler come from the same
    // side; setting an empty handler brings the defaults back.
    return userFunction_ ? functionNames_ : DefaultReportFunctionNames();
}

TReportUserFunction TReportEngine::scriptHandler() const
{
    if (userFunction_)
        return userFunction_;
    // The lambda holds this; the script that receives it is a local of prepare() or generate() and
    // ends before the engine does.
    return [this](const QString& n, const QVariantList& a) { return defaultUserFunction(n, a); };
}

}  // namespace tb
