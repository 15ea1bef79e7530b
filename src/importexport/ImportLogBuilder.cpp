/*
 * Turns the state an import left in the importer's model into one plain text. Each block reads the
 * counts, errors or ids straight from that model and appends to a string the caller owns, so the
 * blocks share nothing but the text and its line breaks. The results block is written even for an
 * empty run, while the problems and id blocks add nothing when they have nothing to list. The
 * importer must have its model by then, as the pointer is dereferenced unchecked.
 */
#include "importexport/ImportLogBuilder.h"

#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"

#include <QtCore/QStringList>
#include <QtCore/QTime>

#include <cmath>

namespace tb {

namespace si = sharedimport;

namespace {
const QString kLogCrLf = QStringLiteral("\r\n");
}

void TSharedImportDataLogBuilder::BuildResults(TSharedImporterBase& AImporter, QString& AText) const
{
    TSharedModelImportDataBase& model = *AImporter.ModelImportData();
    const qint64 inserted = model.InsertedIds().Count();
    const qint64 updated = model.UpdatedIds().Count();
    const qint64 skipped = model.SkippedIds().Count();
    // Stays 0 when either time is invalid, and a finish before the start is raised to 0, so the
    // duration is never negative.
    qint64 ms = 0;
    if (model.LastStartTime().isValid() && model.LastFinishTime().isValid())
        ms = std::max<qint64>(0, model.LastStartTime().msecsTo(model.LastFinishTime()));
    // Under a millisecond there is no speed to tell.
    const qint64 speed =
        ms < 1 ? 0 : qint64(std::ceil(double(inserted + updated + skipped) / double(ms) * 1000.0));
    // QTime wraps at 24 hours, so the shown duration stops at 23:59:59; the speed above uses the
    // uncapped milliseconds. Its rounding is upwards: 1 record in 3000 ms gives 0.33 and shows as
    // 1.
    const QTime duration = QTime(0, 0).addMSecs(int(std::min<qint64>(ms, 86399999)));
    AText += kLogCrLf + QStringLiteral("--- Import results --- ") + kLogCrLf;
    AText +=
        QString::number(inserted) + QStringLiteral(" data base records were inserted") + kLogCrLf;
    AText +=
        QString::number(updated) + QStringLiteral(" data base records were updated") + kLogCrLf;
    // Counted from the skipped ids, which enter the speed; the source rows two lines further down
    // are a separate list and do not.
    AText +=
        QString::number(skipped) + QStringLiteral(" data base records were skipped") + kLogCrLf;
    AText += QString::number(model.SkippedRecords().Count())
        + QStringLiteral(" source rows were skipped") + kLogCrLf;
    AText += QStringLiteral("----------------------") + kLogCrLf;
    AText += QStringLiteral("Source File Name:  ")
        + TImportSourceDownload::UrlForLog(AImporter.SourceFileName()) + kLogCrLf;
    AText += QStringLiteral("Operation Time:  ") + duration.toString(QStringLiteral("hh:mm:ss"))
        + kLogCrLf;
    AText += QStringLiteral("Approximate Speed :  ") + QString::number(speed)
        + QStringLiteral(" records per second") + kLogCrLf;
    AText += QStringLiteral("----------------------") + kLogCrLf;
}

void TSharedImportDataLogBuilder::BuildProblems(
    TSharedImporterBase& AImporter, QString& AText) const
{
    TSharedModelImportDataBase& model = *AImporter.ModelImportData();
    const si::TImportDataErrors& errors = model.DataErrors();
    QStringList items;
    // Cell errors come first and posting errors only get the room left: after 9990 cells, at most
    // 10 of them are listed. The limit is tested in both loops because the inner break leaves only
    // the rows of one field.
    for (const QString& field : errors.FieldNames()) {
        if (items.size() >= kMaxProblems)
            break;
        for (int row : errors.Rows(field)) {
            if (items.size() >= kMaxProblems)
                break;
            const si::TImportDataErrorsInCell* cell = errors.Cell(field, row);
            if (cell == nullptr || cell->isEmpty())
                continue;
            const int id = model.RecordNumberToDbId().GetDbId(row);
            // A row of a new record has no id yet: its row in the source
            // names it.
            const QString where = id >= 1 ? QStringLiteral("ID %1").arg(id)
                                          : QStringLiteral("Row %1").arg(model.SourceRowOf(row));
            // One item per cell, however much its text holds: "ID 42, <caption>:" and the text on
            // the next line.
            items.append(QStringLiteral("%1, %2:").arg(where, model.GetFieldCaption(field))
                + kLogCrLf + cell->GetText());
        }
    }
    for (const QString& error : model.PostErrors()) {
        if (items.size() >= kMaxProblems)
            break;
        items.append(error);
    }
    // Has to be tested before the heading goes in, or a run without problems would get an empty
    // block.
    if (items.isEmpty())
        return;
    items.prepend(kLogCrLf + QStringLiteral("--- Encountered problems ---"));
    if (items.size() > kMaxProblems - 1)
        items.append(QStringLiteral("and more....."));
    items.append(kLogCrLf + QStringLiteral("----------------------------"));
    // The join leaves no line break at the end; the leading one of the processed ids' heading ends
    // this line.
    AText += items.join(kLogCrLf);
}

void TSharedImportDataLogBuilder::BuildProcessedIds(
    TSharedImporterBase& AImporter, QString& AText) const
{
    TSharedModelImportDataBase& model = *AImporter.ModelImportData();
    QStringList lines;
    // An empty id list gives no line, so the check below sees whether any of the three had ids.
    const auto add = [&lines](const QString& ACaption, TIdList& AIds) {
        if (AIds.Count() > 0)
            lines.append(ACaption + QStringLiteral(" [") + AIds.ToString() + u']');
    };
    add(QStringLiteral("Inserted IDs"), model.InsertedIds());
    add(QStringLiteral("Updated IDs"), model.UpdatedIds());
    add(QStringLiteral("Skipped IDs"), model.SkippedIds());
    if (lines.isEmpty())
        return;
    lines.prepend(kLogCrLf + QStringLiteral("--- Processed IDs ---"));
    lines.append(QStringLiteral("---------------------"));
    for (const QString& line : lines)
        AText += line + kLogCrLf;
}

QString TSharedImportDataLogBuilder::BuildLogs(TSharedImporterBase& AImporter) const
{
    QString text;
    // Virtual calls, so a subclass's block lands in its place in the same text.
    BuildResults(AImporter, text);
    BuildProblems(AImporter, text);
    BuildProcessedIds(AImporter, text);
    return text;
}

QString BuildImportLogs(TSharedImporterBase& AImporter)
{
    // Uses a temporary base builder: a subclass's blocks appear only when BuildLogs is called on
    // that subclass.
    return TSharedImportDataLogBuilder().BuildLogs(AImporter);
}

}  // namespace tb
