/*
 * Runs an export as a loop over portions of entity ids: NextPortion picks the ids,
 * CreateExportDataContainers opens the containers over them, and ExecuteExport walks the main
 * container and writes one CSV row per record. The portion's ids are shared state that the SQL
 * helpers read, so they must be filled before a container is opened. With fetching ahead,
 * FetchPortion does the first two steps on another thread while the current portion is written,
 * and TakeFetched then puts the rows in place. ExecuteExport resets the run's state at its start,
 * so one object can export again.
 */
#include "importexport/ModelBaseExport.h"

#include "importexport/RegionalDataConverter.h"

#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QSet>

#include <algorithm>
#include <future>
#include <limits>
#include <vector>

namespace tb {

TModelBaseExport::TModelBaseExport()
    : FRegionalDataConverter(std::make_unique<TRegionalDataConverter>())
{
}

// Defined here because the header only forward-declares TRegionalDataConverter, and the unique_ptr
// needs the complete type to delete it.
TModelBaseExport::~TModelBaseExport() = default;

QString TModelBaseExport::GetFieldList()
{
    return TFieldsListBase::GetExportFields(FFieldsListClass, FFields, FContainerByTable);
}

QString TModelBaseExport::GetDBFieldName(const QString& ALabel) const
{
    const TExportFieldInfo* info = FFields.Find(ALabel);
    return info == nullptr ? QString() : info->FieldName;
}

TTbConnection& TModelBaseExport::Connection() const
{
    TTbConnection* connection = FConnection ? FConnection : TDataOperator::GetConnection();
    if (connection == nullptr)
        throw EProgrammingError(QStringLiteral("The export has no store connection."));
    return *connection;
}

// Order and duplicates are kept: " 7, ,3,7" gives 7, 3, 7.
QList<qint64> TModelBaseExport::ParseIDList(const QString& AIDList)
{
    QList<qint64> ids;
    for (const QString& item : AIDList.split(QLatin1Char(','))) {
        const QString text = item.trimmed();
        if (text.isEmpty())
            continue;
        bool ok = false;
        // ok is also false for a number that does not fit 64 bits, so such an id is refused
        // instead of cut.
        const qint64 id = text.toLongLong(&ok);
        if (!ok)
            throw EInvalidArgument(QStringLiteral("\"%1\" in the id list is not an id.").arg(text));
        ids.append(id);
    }
    return ids;
}

QString TModelBaseExport::PortionIDsSQLList() const
{
    if (FPortionIDs.isEmpty())
        return QStringLiteral("-1");
    QStringList items;
    items.reserve(FPortionIDs.size());
    for (qint64 id : FPortionIDs)
        items.append(QString::number(id));
    return items.join(QLatin1Char(','));
}

QString TModelBaseExport::PortionSQLCondition(const QString& AColumn, bool AExact) const
{
    if (FPortionIDs.isEmpty())
        return QStringLiteral("%1 IN (-1)").arg(AColumn);
    // Given ids stand in the user's order, so the bounds are searched for, not taken from the
    // ends. Ids 40,7,19 give "col BETWEEN 7 AND 40 AND col IN (40,7,19)"; read by key, 7,19,40
    // give the BETWEEN part alone unless AExact.
    const auto [low, high] = std::minmax_element(FPortionIDs.cbegin(), FPortionIDs.cend());
    const QString range = QStringLiteral("%1 BETWEEN %2 AND %3").arg(AColumn).arg(*low).arg(*high);
    if (!FUseGivenIDs && !AExact)
        return range;
    return QStringLiteral("%1 AND %2 IN (%3)").arg(range, AColumn, PortionIDsSQLList());
}

bool TModelBaseExport::NextPortion()
{
    FPortionIDs.clear();
    // A PortionSize below 1 counts as 1; with 0 a list of given ids would yield an empty portion
    // and the export would end at once.
    const int size = std::max(1, BaseOptions().PortionSize);
    if (FUseGivenIDs) {
        while (FGivenPos < FGivenIDs.size() && FPortionIDs.size() < size)
            FPortionIDs.append(FGivenIDs.at(FGivenPos++));
        return !FPortionIDs.isEmpty();
    }
    if (FIDsExhausted)
        return false;
    // By key: the next ids above the last one, so that no list of every id
    // is held for the whole run.
    std::unique_ptr<TMySqlResult> result = Connection().Connection().query(
        Connection().NormalizeSQLTableNames(GetIDsAboveSQL(FLastID, size)));
    for (qsizetype row = 0; row < result->rowCount(); ++row)
        FPortionIDs.append(result->text(row, 0).toLongLong());
    // A short portion is the last one. With 12000 ids and a size of 5000 the third portion holds
    // 2000 and no fourth query is sent; with exactly 10000 the third query comes back empty and
    // ends the run.
    if (FPortionIDs.size() < size)
        FIDsExhausted = true;
    // The last id is the highest only because GetIDsAboveSQL sorts ascending; in another order the
    // next portion would repeat or skip ids.
    if (!FPortionIDs.isEmpty())
        FLastID = FPortionIDs.last();
    return !FPortionIDs.isEmpty();
}

void TModelBaseExport::WriteHeader(TCSVWriter& AWriter)
{
    // The header comes from FieldLabelList and the cells from FieldList, so both must be in the
    // same order.
    for (const QString& label : BaseOptions().FieldLabelList)
        AWriter.WriteValue(label);
}

void TModelBaseExport::PrepareContainers(QHash<TExportCustomContainer*, QStringList>& AFields)
{
    (void)AFields;
}

void TModelBaseExport::CreateExportDataContainers()
{
    QHash<TExportCustomContainer*, QStringList> fields;
    // The hash has no order of its own; this list keeps the containers in the order their first
    // field was chosen.
    QList<TExportCustomContainer*> order;
    for (const QString& label : BaseOptions().FieldList) {
        const TExportFieldInfo* info = FFields.Find(label);
        if (info == nullptr || info->Containter == nullptr)
            continue;
        if (!fields.contains(info->Containter))
            order.append(info->Containter);
        fields[info->Containter].append(info->FieldName);
    }
    // The entity may add columns here, or whole containers that no chosen field names; the loop
    // below appends the latter to the order.
    PrepareContainers(fields);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    // The main container first: the others are keyed by its rows.
    if (FMainDataContainer != nullptr && order.removeAll(FMainDataContainer) > 0)
        order.prepend(FMainDataContainer);
    // ExecuteExport calls TakeFetched on this list. With fetching ahead it is filled on the fetch
    // thread and read only after that fetch has ended.
    FOpenedContainers = order;
    for (TExportCustomContainer* container : order) {
        QStringList names;
        QSet<QString> seen;
        // Names are trimmed, repeats dropped and the rest quoted unless they already start with a
        // backquote: "id", " id ", "`name`" become "`id`", "`name`".
        for (const QString& raw : fields.value(container)) {
            const QString name = raw.trimmed();
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.insert(name);
            names.append(
                name.startsWith(QLatin1Char('`')) ? name : TMySqlConnection::quoteIdentifier(name));
        }
        OpenContainer(*container, names);
    }
}

bool TModelBaseExport::FetchPortion()
{
    // No container is opened once the ids have run out. An exception thrown here on the fetch
    // thread is carried by the future and comes out of get() in ExecuteExport.
    if (!NextPortion())
        return false;
    CreateExportDataContainers();
    return true;
}

void TModelBaseExport::SetFetchingAhead(bool AValue)
{
    if (FMainDataContainer != nullptr)
        FMainDataContainer->SetFetchingAhead(AValue);
    for (TExportCustomContainer* container : std::as_const(FContainerByTable))
        container->SetFetchingAhead(AValue);
}

void TModelBaseExport::ClearMainContainer()
{
    // The check matters to the last clean-up of ExecuteExport, which also runs after an export
    // that failed for want of a main container.
    if (FMainDataContainer != nullptr)
        FMainDataContainer->Clear();
}

QString TModelBaseExport::GetFieldValue(const QString& ALabel)
{
    const TExportFieldInfo* info = FFields.Find(ALabel);
    if (info == nullptr || info->Containter == nullptr)
        throw EInvalidArgument(QStringLiteral("The field \"%1\" is not offered.").arg(ALabel));
    return info->Containter->GetValue(info->FieldName, info->LanguageID);
}

TExportResult TModelBaseExport::ExecuteExport()
{
    TExportResult result;
    TExportBaseOptions& options = BaseOptions();
    try {
        // Assigned in place: the containers hold the converter.
        *FRegionalDataConverter = TRegionalDataConverter(options.RegionalSettigs);
        FCurrentPortionNumber = 0;
        FPortionIDs.clear();
        FGivenPos = 0;
        // The lowest possible value, so that "above the last id" takes in every id the table can
        // hold.
        FLastID = std::numeric_limits<qint64>::min();
        FIDsExhausted = false;
        // "Selected" with nothing selected writes the header alone, never
        // every record.
        FUseGivenIDs = options.ExportMethod == 1 || !options.IDList.trimmed().isEmpty();
        FGivenIDs = FUseGivenIDs ? ParseIDList(options.IDList) : QList<qint64>();
        if (FMainDataContainer == nullptr)
            throw EProgrammingError(QStringLiteral("The export has no main container."));
        // The total counts ids while the progress counts rows, so the two need not meet.
        const qint64 total = FUseGivenIDs
            ? FGivenIDs.size()
            : Connection()
                  .Connection()
                  .query(Connection().NormalizeSQLTableNames(GetAllIDsCountSQL()))
                  ->text(0, 0)
                  .toLongLong();
        bool cancel = options.OnExportStart && options.OnExportStart(total);
        TCSVWriter writer(options.FileName, options.DelimiterSettings, fcsUtf8);
        bool rowOpen = false;
        if (options.NamesInFirstRow && !options.FieldLabelList.isEmpty()) {
            WriteHeader(writer);
            rowOpen = true;
        }
        // The fields of the output columns, found once for every row.
        std::vector<const TExportFieldInfo*> columns;
        columns.reserve(static_cast<size_t>(options.FieldList.size()));
        for (const QString& label : options.FieldList) {
            const TExportFieldInfo* info = FFields.Find(label);
            // Null marks a label without a container. The pointers lead into FFields, which must
            // not change while the export runs.
            columns.push_back(info != nullptr && info->Containter != nullptr ? info : nullptr);
        }
        qint64 done = 0;
        // Reading ahead: the containers keep what the fetch thread reads
        // aside until the portion before it is written. The fetch is waited
        // for however the loop ends (the future's destructor), and only then
        // are the rows kept aside dropped.
        const bool ahead = !cancel && CanFetchAhead();
        struct TFetchAhead {
            TModelBaseExport& Export;
            bool On;
            std::future<bool> Next;
            ~TFetchAhead()
            {
                // The future is still valid only when the loop ended by a cancel or an exception,
                // since get() uses it up. wait() does not rethrow, so the error of a portion
                // nobody wants is dropped.
                if (Next.valid())
                    Next.wait();
                if (On)
                    Export.SetFetchingAhead(false);
            }
        } fetch{*this, ahead, {}};
        if (ahead)
            SetFetchingAhead(true);
        // The first portion on this thread: a streamed result still open on
        // the connection is read away here, by its owner's thread.
        bool fetched = ahead && FetchPortion();
        while (!cancel && (ahead ? fetched : NextPortion())) {
            if (ahead) {
                // The rows must be taken before the next fetch is launched, because that fetch
                // fills the same containers and rewrites FOpenedContainers.
                for (TExportCustomContainer* container : std::as_const(FOpenedContainers))
                    container->TakeFetched();
                // From here until get() the connection and FPortionIDs belong to the fetch thread,
                // and the ids are already those of the next portion: writing a row must use
                // neither.
                fetch.Next = std::async(std::launch::async, [this] { return FetchPortion(); });
            } else {
                CreateExportDataContainers();
            }
            TExportCustomContainer& main = *FMainDataContainer;
            for (main.First(); !main.IsEnd() && !cancel; main.Next()) {
                // Line breaks only between rows.
                if (rowOpen)
                    writer.NewRow();
                rowOpen = true;
                for (size_t column = 0; column < columns.size(); ++column) {
                    const TExportFieldInfo* info = columns[column];
                    // GetFieldValue throws for exactly the labels marked null, so an unknown field
                    // fails the export at its first row, named in the error, instead of leaving a
                    // blank column.
                    if (info != nullptr)
                        info->Containter->WriteValue(info->FieldName, info->LanguageID, writer);
                    else
                        writer.WriteValue(GetFieldValue(options.FieldList.at(qsizetype(column))));
                }
                ++result.RowsWritten;
                ++done;
                cancel = options.OnExportProcess && options.OnExportProcess(done);
            }
            ++FCurrentPortionNumber;
            ++result.Portions;
            ClearMainContainer();
            // The next portion's error is the export's, unless it was cancelled.
            if (ahead && !cancel)
                fetched = fetch.Next.get();
        }
        if (cancel) {
            // The writer goes without Commit: the earlier file stays.
            result.Cancelled = true;
        } else {
            writer.Commit();
            result.Success = true;
        }
    } catch (const std::exception& e) {
        // RowsWritten and Portions keep what was counted up to the failure, although the file is
        // not put in place.
        LogException(e, QStringLiteral("TModelBaseExport.ExecuteExport"));
        result.Success = false;
        result.Error = ExceptionText(e);
    }
    // A failure here is only logged, as the outcome of the export is settled by now.
    try {
        ClearMainContainer();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelBaseExport.ClearMainContainer"));
    }
    FLastResult = result;
    return result;
}

}  // namespace tb
