/*
 * Holds the parameter rows of a report and moves them to and from a JSON file. Rebuild is the
 * usual entry: it loads the file, adds rows for names that have none, then drops what was not
 * asked for. The asker callback is kept apart from the table in one process-wide slot, which has
 * to be set before a report with parameters is run.
 */
#include "sqltools/ReportParamTable.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QSaveFile>

namespace tb {

namespace {

// A local static is made on first use, so the slot exists even when another file's static
// initialiser sets the asker.
TReportParamsAsk& ParamsAskSlotOfReportParams()
{
    static TReportParamsAsk ask;
    return ask;
}

QString ParamsFileErrorText(const QString& AFileName, const QString& AReason)
{
    return QStringLiteral("The parameter values file \"%1\" cannot be used: %2")
        .arg(QDir::toNativeSeparators(AFileName), AReason);
}

}  // namespace

const TReportParamRow* TReportParamTable::FindRow(const QString& AParamName) const
{
    for (const TReportParamRow& row : FRows) {
        if (row.ParamName.compare(AParamName, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

QString TReportParamTable::ValueOf(const QString& AParamName) const
{
    const TReportParamRow* row = FindRow(AParamName);
    return row ? row->Value : QString();
}

int TReportParamTable::Append(const QString& AParamName, const QString& AValue)
{
    TReportParamRow row;
    // The counter is not reset by Clear and the file's RecId is not read back, so numbers go on
    // rising when a table is loaded again.
    row.RecId = FNextRecId++;
    row.ParamName = AParamName.left(kParamNameSize);
    row.Value = AValue.left(kValueSize);
    FRows.append(row);
    return row.RecId;
}

void TReportParamTable::SetValue(int AIndex, const QString& AValue)
{
    if (AIndex < 0 || AIndex >= Count())
        throw EArgumentOutOfRange();
    FRows[AIndex].Value = AValue.left(kValueSize);
}

void TReportParamTable::LoadFromFile(const QString& AFileName)
{
    // Clearing comes first, so a missing or unreadable file leaves an empty table, not the earlier
    // rows.
    Clear();
    QFile file(AFileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw EReportParamsError(ParamsFileErrorText(AFileName, file.errorString()));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()
        || !document.object().value(QStringLiteral("rows")).isArray())
        throw EReportParamsError(
            ParamsFileErrorText(AFileName, QStringLiteral("not a values file")));
    const QJsonArray rows = document.object().value(QStringLiteral("rows")).toArray();
    for (const QJsonValue& value : rows) {
        // An entry that is not an object turns into an empty one, has no name, and is passed over.
        const QJsonObject row = value.toObject();
        const QString name = row.value(QStringLiteral("ParamName")).toString();
        if (!name.isEmpty())
            Append(name, row.value(QStringLiteral("Value")).toString());
    }
}

void TReportParamTable::SaveToFile(const QString& AFileName) const
{
    QJsonArray rows;
    for (const TReportParamRow& row : FRows) {
        rows.append(QJsonObject{{QStringLiteral("RecId"), row.RecId},
            {QStringLiteral("ParamName"), row.ParamName}, {QStringLiteral("Value"), row.Value}});
    }
    const QByteArray bytes = QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}}).toJson();
    QSaveFile file(AFileName);
    // The conditions run in order: commit, which replaces the old file, is reached only when the
    // full byte count was written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EReportParamsError(ParamsFileErrorText(AFileName, file.errorString()));
}

void TReportParamTable::Rebuild(const QString& AFileName, const QStringList& AParamNames)
{
    LoadFromFile(AFileName);
    for (const QString& name : AParamNames) {
        // The search sees rows appended in this loop too, so a name listed twice gets one row.
        if (!FindRow(name))
            Append(name);
    }
    // Rows of names this report does not ask for go, so the file keeps the
    // last report's values only (and one row per name).
    QList<TReportParamRow> kept;
    // With file rows A, b, B and the names B, C, the table holds A, b, B, C at this point; A was
    // not asked for and B repeats b, which leaves b and C.
    for (const TReportParamRow& row : std::as_const(FRows)) {
        const bool asked = AParamNames.contains(row.ParamName, Qt::CaseInsensitive);
        const bool first = std::none_of(kept.cbegin(), kept.cend(), [&](const TReportParamRow& k) {
            return k.ParamName.compare(row.ParamName, Qt::CaseInsensitive) == 0;
        });
        if (asked && first)
            kept.append(row);
    }
    FRows = kept;
}

const TReportParamsAsk& ReportParamsAsk()
{
    return ParamsAskSlotOfReportParams();
}

void SetReportParamsAsk(TReportParamsAsk AAsk)
{
    ParamsAskSlotOfReportParams() = std::move(AAsk);
}

QString ReportParamFileName(const QString& AReportsDir)
{
    return QDir(AReportsDir).filePath(QStringLiteral("params.prm"));
}

}  // namespace tb
