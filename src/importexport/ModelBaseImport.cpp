/*
 * Writes a portion of records into the store's tables. TImportDataSet holds the rows;
 * ExecuteImport identifies each as an existing or a new record, has its SQL made and queues it.
 * FlushBatch has a full queue planned by PlanMerge on another thread, RunPlannedBatch sends the
 * planned segments, and FinishInFlight takes the outcome of a merged one, while RunRows writes
 * rows with an outcome of their own. At most one batch is planned and one in flight, and each step
 * finishes the one before it, so batches reach the server in queue order. The key-to-id maps are
 * shared by all these steps and are corrected when a row fails.
 */
#include "importexport/ModelBaseImport.h"

#include "importexport/ImportStatementMerger.h"
#include "importexport/PreImportModel.h"

#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/TextHelpers.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTime>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tb {

namespace {

constexpr int kModelBaseImportMaxErrors = 100;
constexpr unsigned kModelBaseImportDuplicateKey = 1062;
// Joins identification values into one key; a character no cell holds, so
// that "a,b" + "c" and "a" + "b,c" stay two keys.
const QChar kModelBaseImportKeySeparator(0x1F);
// One name serves every row: setting a savepoint again replaces the earlier one, so rolling back
// to it undoes the current row alone. RunRows spells the same name in its ROLLBACK.
const QString kModelBaseImportSavepoint = QStringLiteral("SAVEPOINT tb_import_row");

// The entity's statements without a closing ";" of their own (it would make
// an empty statement between two) and without blank ones.
QStringList ModelBaseImportCleanStatements(const QStringList& AStatements)
{
    QStringList statements;
    statements.reserve(AStatements.size());
    for (const QString& statement : AStatements) {
        QString text = statement.trimmed();
        // A loop, because "a ; ;" must end as "a". RunRows finds a failed row by the statement's
        // place in the list, so each entry has to be exactly one statement; a blank one would
        // shift the count.
        while (text.endsWith(QLatin1Char(';')))
            text = text.chopped(1).trimmed();
        if (!text.isEmpty())
            statements.append(text);
    }
    return statements;
}

QString ModelBaseImportRule()
{
    return QStringLiteral("  |") + QString(65, QLatin1Char('-'));
}

}  // namespace

// --- TImportDataSet ----------------------------------------------------------

void TImportDataSet::SetFields(const QStringList& ANames, const QStringList& ADisplayLabels)
{
    // The rows go with the old columns, as their values are stored by column position. A name
    // given twice is found at its last place.
    FNames = ANames;
    FDisplayLabels = ADisplayLabels;
    FIndex.clear();
    for (int i = 0; i < FNames.size(); ++i)
        FIndex.insert(FNames.at(i), i);
    FRecords.clear();
    FEditing = false;
}

int TImportDataSet::FieldIndex(const QString& AName) const
{
    return FIndex.value(AName, -1);
}

void TImportDataSet::Open()
{
    FRecords.clear();
    FEditing = false;
    FCurrent = 0;
    FActive = true;
}

void TImportDataSet::Close()
{
    FRecords.clear();
    FEditing = false;
    FCurrent = 0;
    FActive = false;
}

// The values start as null strings, which FieldIsSet reads as "not given". The row stays apart in
// FPending until Post; a second Append before that drops it.
void TImportDataSet::Append()
{
    FPending = TRecord{};
    FPending.values = QStringList(FNames.size(), QString());
    FEditing = true;
}

void TImportDataSet::SetFieldText(int AIndex, const QString& AText)
{
    if (!FEditing)
        throw EProgrammingError(QStringLiteral("The import dataset is not in append mode."));
    if (AIndex < 0 || AIndex >= FPending.values.size())
        throw EArgumentOutOfRange();
    // An empty text is a set field, unlike the null of an unset one.
    FPending.values[AIndex] = AText.isNull() ? QStringLiteral("") : AText;
}

void TImportDataSet::SetFieldText(const QString& AName, const QString& AText)
{
    const int index = FieldIndex(AName);
    if (index < 0)
        throw EInvalidArgument(QStringLiteral("No import field \"%1\".").arg(AName));
    SetFieldText(index, AText);
}

// Belongs between Append and Post: Append starts a fresh record and would wipe the numbers set
// before it.
void TImportDataSet::SetSourceRow(qint64 ARow, qint64 ALine)
{
    FPending.row = ARow;
    FPending.line = ALine;
}

void TImportDataSet::Post()
{
    if (!FEditing)
        return;
    // The new row becomes the current one. FPending is assigned anew because a moved-from record
    // has no defined content.
    FRecords.push_back(std::move(FPending));
    FPending = TRecord{};
    FEditing = false;
    FCurrent = int(FRecords.size()) - 1;
}

void TImportDataSet::Cancel()
{
    FPending = TRecord{};
    FEditing = false;
}

void TImportDataSet::First()
{
    FCurrent = 0;
}

void TImportDataSet::Next()
{
    if (FCurrent < int(FRecords.size()))
        ++FCurrent;
}

bool TImportDataSet::Eof() const
{
    return FCurrent >= int(FRecords.size());
}

void TImportDataSet::MoveTo(int ARecNo)
{
    // ARecNo counts from 1, and the place after the last row is allowed. With three rows, 1 goes
    // to index 0, 4 and 9 both go to index 3 (Eof), and 0 goes to index 0.
    FCurrent = std::clamp(ARecNo - 1, 0, int(FRecords.size()));
}

// During an append the readers see the pending row, not the one the cursor stands on. Null at Eof,
// which they turn into a null text or 0.
const TImportDataSet::TRecord* TImportDataSet::Current() const
{
    if (FEditing)
        return &FPending;
    if (FCurrent < 0 || FCurrent >= int(FRecords.size()))
        return nullptr;
    return &FRecords[size_t(FCurrent)];
}

// An unknown field or a missing row reads as a null text, whereas SetFieldText throws for a wrong
// field.
QString TImportDataSet::FieldText(int AIndex) const
{
    const TRecord* record = Current();
    if (record == nullptr || AIndex < 0 || AIndex >= record->values.size())
        return {};
    return record->values.at(AIndex);
}

QString TImportDataSet::FieldText(const QString& AName) const
{
    return FieldText(FieldIndex(AName));
}

bool TImportDataSet::FieldIsSet(int AIndex) const
{
    const TRecord* record = Current();
    return record != nullptr && AIndex >= 0 && AIndex < record->values.size()
        && !record->values.at(AIndex).isNull();
}

qint64 TImportDataSet::SourceRow() const
{
    const TRecord* record = Current();
    return record == nullptr ? 0 : record->row;
}

qint64 TImportDataSet::SourceLine() const
{
    const TRecord* record = Current();
    return record == nullptr ? 0 : record->line;
}

// --- TModelBaseImport --------------------------------------------------------

TModelBaseImport::TModelBaseImport() = default;

TModelBaseImport::~TModelBaseImport()
{
    // An exception leaving a destructor would end the program, so a failing finish is logged
    // instead.
    try {
        FinalizeImport();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelBaseImport.FinalizeImport"));
    }
}

void TModelBaseImport::InitFields()
{
    if (!FFieldsListClass)
        throw EProgrammingError(QStringLiteral("The entity names no field list class."));
    // The identification and every lookup by main id use this name, so InitFields must run before
    // an import.
    FMainIDField = FFieldsListClass(false)->GetImportMainIDField();
    GetFieldList();
}

QString TModelBaseImport::GetFieldList()
{
    return TFieldsListBase::GetImportFields(FFieldsListClass, FFields);
}

QString TModelBaseImport::GetIDFieldList() const
{
    if (!FFieldsListClass)
        return {};
    return FFieldsListClass(false)->GetImportIDFields();
}

QString TModelBaseImport::GetMainTableFields() const
{
    const QString mainTable = GetMainTableName();
    QStringList names;
    for (const QString& label : FFields.Labels()) {
        // Not checked for null: the label comes from the same list it is looked up in.
        const TImportFieldInfo* info = FFields.Find(label);
        if (info->Table == mainTable)
            names.append(info->FieldName);
    }
    return names.join(QLatin1Char(','));
}

QString TModelBaseImport::GetDBFieldName(const QString& ALabel) const
{
    const TImportFieldInfo* info = FFields.Find(ALabel);
    return info == nullptr ? QString() : info->FieldName;
}

TFieldType TModelBaseImport::GetFieldTypeByLabel(const QString& ALabel) const
{
    return FFieldTypeList.value(ALabel, ftString);
}

// A non-blank list replaces the dataset, rows included, and pointers returned earlier become
// invalid; a blank one returns the present dataset, which may be null. Unknown and repeated labels
// are passed over without an error. The importer keeps ownership.
TImportDataSet* TModelBaseImport::GetImportDataSet(const QString& AFields)
{
    try {
        if (!AFields.trimmed().isEmpty()) {
            QStringList names;
            QStringList labels;
            for (const QString& line : AFields.split(QLatin1Char('\n'))) {
                const QString label = line.trimmed();
                if (label.isEmpty() || !FFields.Contains(label) || names.contains(label))
                    continue;
                names.append(label);
                labels.append(HumanizeIdentifier(label));
            }
            FImportDataSet = std::make_unique<TImportDataSet>();
            FImportDataSet->SetFields(names, labels);
        }
        return FImportDataSet.get();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelBaseImport.GetImportDataSet"));
        return nullptr;
    }
}

// An empty dataset of the same columns, which can be filled apart and then put in place by
// SwapImportDataSet.
std::unique_ptr<TImportDataSet> TModelBaseImport::NewImportDataSet() const
{
    if (FImportDataSet == nullptr)
        return nullptr;
    auto dataset = std::make_unique<TImportDataSet>();
    dataset->SetFields(FImportDataSet->FieldNames(), FImportDataSet->DisplayLabels());
    return dataset;
}

void TModelBaseImport::SwapImportDataSet(
    std::unique_ptr<TImportDataSet>& ADataSet, QHash<int, qint64>& AIDMap)
{
    // Waiting rows refer to the dataset by record number, and RetryWithNewID reads them from it
    // again; after a swap that number would name another record. The caller gets the previous
    // dataset and id map back in its arguments.
    if (FQueue.size() > 0 || FPlanned || FInFlight)
        throw EProgrammingError(QStringLiteral("A portion is still being written."));
    std::swap(FImportDataSet, ADataSet);
    FPreparedIDMap.swap(AIDMap);
}

void TModelBaseImport::AddRelatedTable(const QString& ATable, const QString& ATargetTable)
{
    FRelatedTablesList.insert(ATable, ATargetTable);
}

void TModelBaseImport::InitializeImportProcess()
{
    // Taken before anything is written, since GetBeforeAfterInfo prints it as the state before the
    // import. The counters start here and not in ExecuteImport, so they add up over the portions.
    FCachedEntityInfo = GetEntityInfo();
    FImportCounters = TImportCounters{};
    FImportCounters.StartTime = QDateTime::currentDateTime();
}

TTbConnection& TModelBaseImport::Connection() const
{
    TTbConnection* connection = FConnection ? FConnection : TDataOperator::GetConnection();
    if (connection == nullptr)
        throw EProgrammingError(QStringLiteral("The import has no store connection."));
    return *connection;
}

QString TModelBaseImport::SQLText(const QString& AValue) const
{
    return Connection().Connection().quoteString(AValue);
}

QString TModelBaseImport::SQLName(const QString& AName)
{
    return TMySqlConnection::quoteIdentifier(AName);
}

QString TModelBaseImport::TableName(const QString& ATable) const
{
    // The prefix goes inside the quotes: "ps_" and "item" give `ps_item`.
    return SQLName(Connection().Prefix() + ATable);
}

QVariant TModelBaseImport::FieldValueToSQLValue(const QString& ALabel, const QString& AText)
{
    (void)ALabel;
    // Every value goes as a quoted string here, numbers included: 12 becomes '12'.
    return SQLText(AText);
}

void TModelBaseImport::ExecuteStatements(const QStringList& AStatements)
{
    if (AStatements.isEmpty())
        return;
    // One script, one round trip. The statements keep their list order, which lets RunRows turn
    // the number of completed statements into the index of the failed one.
    Connection().Connection().executeScript(AStatements.join(QStringLiteral(";\n")));
}

void TModelBaseImport::AddImportError(const QString& AText)
{
    // The first 100 errors are kept, the 101st adds one closing line, and later ones are only
    // counted.
    ++FImportErrorCalls;
    if (FImportErrorCalls <= kModelBaseImportMaxErrors)
        FImportErrors.append(AText);
    else if (FImportErrorCalls == kModelBaseImportMaxErrors + 1)
        FImportErrors.append(QStringLiteral("Too many errors ... "));
}

void TModelBaseImport::PrepareIDFields()
{
    FArrayOfIDFields.clear();
    for (const QString& item : BaseOptions().IDFields.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        if (name.isEmpty())
            continue;
        // A field that is not imported would read as a null text in every row, and rows differing
        // only there would share one key and so one record.
        if (FImportDataSet == nullptr || !FImportDataSet->HasField(name))
            throw EInvalidArgument(
                QStringLiteral("The identification field \"%1\" is not among the imported fields.")
                    .arg(name));
        FArrayOfIDFields.append(name);
    }
}

void TModelBaseImport::FillTableAssignment()
{
    try {
        // Values are appended, so FTableAssignment has to be cleared before each row. A field that
        // was not set makes no entry, while one set to an empty text does.
        const TImportDataSet& data = *FImportDataSet;
        for (int i = 0; i < data.FieldCount(); ++i) {
            if (!data.FieldIsSet(i))
                continue;
            const QString& label = data.FieldNames().at(i);
            const TImportFieldInfo* info = FFields.Find(label);
            if (info == nullptr)
                continue;
            // A table registered with AddRelatedTable is filed under its target, any other under
            // its own name; the value info keeps the original table either way.
            const QString table = FRelatedTablesList.value(info->Table, info->Table);
            const QString text = data.FieldText(i);
            FTableAssignment[table].append(TImportValueInfo{info->Table, info->FieldName,
                info->LanguageID, FieldValueToSQLValue(label, text), text});
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TModelBaseImport.FillTableAssignment"));
    }
}

QString TModelBaseImport::IdentificationKey() const
{
    // The values follow the order of FArrayOfIDFields, as in ReadIDAssignment; keys built in two
    // orders would never match.
    QStringList values;
    for (const QString& name : FArrayOfIDFields)
        values.append(FImportDataSet->FieldText(name));
    return values.join(kModelBaseImportKeySeparator);
}

// Fills AInto with key and id of each row read. The first row of a key wins, and AOnly limits
// which keys are taken, but AMaxID is raised by every row: rows (A,5) and (A,9) give A=5 and a
// highest id of 9.
void TModelBaseImport::ReadIDAssignment(
    const QString& ASql, QHash<QString, qint64>& AInto, const QSet<QString>* AOnly, qint64* AMaxID)
{
    std::unique_ptr<TMySqlResult> result = Connection().Connection().query(ASql);
    QList<int> keyColumns;
    // A column is looked for under its database name, or under the label itself when the label is
    // not among the fields.
    for (const QString& name : FArrayOfIDFields)
        keyColumns.append(
            result->fieldIndex(GetDBFieldName(name).isEmpty() ? name : GetDBFieldName(name)));
    const int idColumn = result->fieldIndex(FMainIDField);
    if (idColumn < 0 || keyColumns.contains(-1))
        throw EProgrammingError(QStringLiteral("The id lookup lacks a column: %1").arg(ASql));
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        QStringList values;
        for (int i = 0; i < keyColumns.size(); ++i)
            values.append(
                IdentificationValue(FArrayOfIDFields.at(i), result->text(row, keyColumns.at(i))));
        const QString key = values.join(kModelBaseImportKeySeparator);
        const qint64 id = result->text(row, idColumn).toLongLong();
        if (AMaxID != nullptr)
            *AMaxID = std::max(*AMaxID, id);
        if ((AOnly == nullptr || AOnly->contains(key)) && !AInto.contains(key))
            AInto.insert(key, id);
    }
}

void TModelBaseImport::BuildIDAssignment()
{
    FIDAssignment.clear();
    FIDAssignmentBuilt = true;
    QStringList fields = FArrayOfIDFields;
    if (!fields.contains(FMainIDField))
        fields.append(FMainIDField);
    // The highest id read marks where this map ends: LookUpCreatedKeys passes it on as the bound
    // for records that came later.
    FAssignedUpTo = 0;
    ReadIDAssignment(
        GetIDAssignmentSQL(fields.join(QLatin1Char(','))), FIDAssignment, nullptr, &FAssignedUpTo);
}

void TModelBaseImport::ReadIdentificationAhead()
{
    // Reading ahead is optional. IdentifyRecord builds the map itself when it is not there, and
    // method 3 makes every row a new record and needs none.
    if (FIDAssignmentBuilt || BaseOptions().ImportMethod == 3 || FImportDataSet == nullptr)
        return;
    try {
        PrepareIDFields();
        if (!FArrayOfIDFields.isEmpty())
            BuildIDAssignment();
    } catch (const std::exception& e) {
        // Back to "not built", so that a half-read map is not taken for the whole one and
        // IdentifyRecord reads it again.
        FIDAssignment.clear();
        FIDAssignmentBuilt = false;
        LogException(e, QStringLiteral("TModelBaseImport.ReadIdentificationAhead"));
    }
}

// Returns whether the entity can look up the keys of created records, not whether any were found.
// ExecuteImport then forgets the created keys after the portion; without this lookup they must be
// kept for the whole run.
bool TModelBaseImport::LookUpCreatedKeys()
{
    QStringList fields = FArrayOfIDFields;
    if (!fields.contains(FMainIDField))
        fields.append(FMainIDField);
    // A trial call with no values: an empty text means that the entity offers no such lookup.
    if (GetCreatedIDLookupSQL(fields.join(QLatin1Char(',')), FArrayOfIDFields, {}, 0).isEmpty())
        return false;
    // A map not built yet needs no lookup, because building it reads the table as it then is,
    // earlier portions' records included.
    if (!FIDAssignmentBuilt || FArrayOfIDFields.isEmpty() || BaseOptions().ImportMethod == 3)
        return true;
    // The keys of the portion that the shop's records read at the start do not hold.
    TImportDataSet& data = *FImportDataSet;
    QSet<QString> keys;
    QList<QStringList> values(FArrayOfIDFields.size());
    QList<QSet<QString>> seen(FArrayOfIDFields.size());
    for (data.First(); !data.Eof(); data.Next()) {
        const QString key = IdentificationKey();
        if (FIDAssignment.contains(key) || keys.contains(key))
            continue;
        keys.insert(key);
        // The query gets the distinct values of each field separately, which can match mixed
        // pairs: keys (A,1) and (B,2) give the lists A,B and 1,2, and a record (A,2) may come
        // back. Passing the keys as AOnly below leaves it out.
        for (qsizetype i = 0; i < FArrayOfIDFields.size(); ++i) {
            const QString value = data.FieldText(FArrayOfIDFields.at(i));
            if (!seen[i].contains(value)) {
                seen[i].insert(value);
                values[i].append(value);
            }
        }
    }
    data.First();
    if (!keys.isEmpty())
        ReadIDAssignment(GetCreatedIDLookupSQL(fields.join(QLatin1Char(',')), FArrayOfIDFields,
                             values, FAssignedUpTo),
            FImportedIDAssignment, &keys, nullptr);
    return true;
}

// Decides in a fixed order: method 3, the prepared ids, no identification fields, the records read
// at the start, those created in this run, and at last a new record. New ids are handed out here
// by counting FMaxMainID up, before any INSERT has run.
TImportRecordIdentity TModelBaseImport::IdentifyRecord()
{
    TImportRecordIdentity identity;
    if (BaseOptions().ImportMethod == 3) {
        identity.ID = ++FMaxMainID;
        identity.IsNew = true;
        return identity;
    }
    const int recNo = FImportDataSet->RecNo();
    // The map goes by record number, so it fits only the dataset it was swapped in with;
    // ExecuteImport clears it after the portion.
    if (FPreparedIDMap.contains(recNo)) {
        identity.ID = FPreparedIDMap.value(recNo);
        return identity;
    }
    // Without identification fields no row names an existing record (an
    // empty key would match the first one of all).
    if (FArrayOfIDFields.isEmpty()) {
        identity.ID = ++FMaxMainID;
        identity.IsNew = true;
        return identity;
    }
    if (!FIDAssignmentBuilt)
        BuildIDAssignment();
    const QString key = IdentificationKey();
    auto found = FIDAssignment.constFind(key);
    if (found != FIDAssignment.constEnd()) {
        identity.ID = found.value();
        return identity;
    }
    if (FImportedIDAssignment.contains(key)) {
        const qint64 id = FImportedIDAssignment.value(key);
        // The row that creates it may still wait for its round trip: write
        // it first, so that this row modifies a record that exists.
        const auto makes = [id](const TQueuedRow& r) {
            return r.identity.IsNew && r.identity.ID == id;
        };
        const bool pending = std::any_of(FQueue.begin(), FQueue.end(), makes)
            || (FPlanned && std::any_of(FPlanned->Rows->begin(), FPlanned->Rows->end(), makes))
            || (FInFlight && std::any_of(FInFlight->Rows.begin(), FInFlight->Rows.end(), makes));
        if (pending) {
            // All three steps are needed: FlushBatch may only plan the queue, RunPlannedBatch may
            // only start the script, and FinishInFlight brings the outcome.
            FlushBatch();
            RunPlannedBatch();
            FinishInFlight();
        }
        // Looked up again because writing may have changed the map: a failed row takes its key
        // out, and a retried one enters another id. With the key gone, this row becomes the new
        // record itself.
        if (FImportedIDAssignment.contains(key)) {
            identity.ID = FImportedIDAssignment.value(key);
            return identity;
        }
    }
    identity.ID = ++FMaxMainID;
    identity.IsNew = true;
    return identity;
}

QString TModelBaseImport::RowName(int ARecNo, qint64 ASourceRow) const
{
    if (ASourceRow > 0)
        return QStringLiteral("Row %1").arg(ASourceRow);
    return QStringLiteral("Record %1").arg(ARecNo);
}

// True only when every written table exists and is InnoDB: of three tables, two InnoDB and one
// MyISAM give false, and so does a missing one. The answer is kept (below 0 means not asked yet),
// so later calls send no query while a started script occupies the connection.
bool TModelBaseImport::TablesTransactional()
{
    if (FTransactional >= 0)
        return FTransactional == 1;
    const QStringList tables = GetWrittenTables();
    if (tables.isEmpty()) {
        FTransactional = 0;
        return false;
    }
    QStringList names;
    for (const QString& table : tables)
        names.append(SQLText(Connection().Prefix() + table));
    const auto result = Connection().Connection().query(QStringLiteral(
        "SELECT COUNT(*), SUM(UPPER(ENGINE) = 'INNODB') FROM information_schema.TABLES "
        "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (%1)")
                                                            .arg(names.join(QLatin1Char(','))));
    const qint64 count = result->text(0, 0).toLongLong();
    const qint64 innodb = result->text(0, 1).toLongLong();
    FTransactional = (count == tables.size() && innodb == count) ? 1 : 0;
    return FTransactional == 1;
}

void TModelBaseImport::RowDone(const TQueuedRow& ARow)
{
    // Called once the row's statements have run. An UPDATE that changed nothing still counts as
    // modified.
    if (ARow.identity.IsNew)
        ++FImportCounters.Added;
    else
        ++FImportCounters.Modified;
}

void TModelBaseImport::FlushBatch()
{
    // The batch before goes first.
    RunPlannedBatch();
    if (FQueue.empty())
        return;
    auto rows = std::make_unique<std::vector<TQueuedRow>>();
    rows->swap(FQueue);
    // A single row gains nothing from merging, so it is written at once, as are the rows of an
    // entity that does not merge.
    if (!MergesRowStatements() || rows->size() < 2) {
        RunRows(*rows);
        return;
    }
    // The merging is planned aside while the next rows are made.
    const bool transactional = TablesTransactional();
    // Both answers are fetched on this thread, because they come through the connection, which the
    // planning thread must not touch.
    const bool rowConstructors = RowConstructors();
    // The rows live on the heap, so this pointer stays valid when the unique_ptr moves into
    // FPlanned. Nobody may change them until the plan is ready.
    const std::vector<TQueuedRow>* batch = rows.get();
    FPlanned = TPlannedBatch{
        std::move(rows), std::async(std::launch::async, [batch, transactional, rowConstructors] {
            return PlanMerge(*batch, transactional, rowConstructors);
        })};
}

void TModelBaseImport::RunPlannedBatch()
{
    if (!FPlanned)
        return;
    TPlannedBatch planned = std::move(*FPlanned);
    FPlanned.reset();
    // Waits for the planner, which reads the rows until then; only afterwards may they be moved
    // out.
    const std::vector<TMergeSegment> plan = planned.Plan.get();
    std::vector<TQueuedRow>& rows = *planned.Rows;
    // Each row's index stands in exactly one segment, so no row is moved twice. A segment without
    // statements is one to be written row by row.
    for (const TMergeSegment& segment : plan) {
        std::vector<TQueuedRow> part;
        part.reserve(segment.Rows.size());
        for (size_t index : segment.Rows)
            part.push_back(std::move(rows[index]));
        if (segment.Statements.isEmpty())
            RunRows(part);
        else
            RunMergedSegment(part, segment.Statements);
    }
}

void TModelBaseImport::RunPlannedBatchWhenServerFree()
{
    // Asks without waiting. ExecuteImport calls this after rows that do not fill a batch, so that
    // a finished plan starts as soon as the server is free instead of at the next flush. With a
    // script still running, RunPlannedBatch would block the making of rows.
    if (!FPlanned || FPlanned->Plan.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    if (FInFlight && !Connection().Connection().startedScriptEnded())
        return;
    RunPlannedBatch();
}

bool TModelBaseImport::RowConstructors() const
{
    return TImportStatementMerger::SupportsRowConstructors(
        Connection().DatabaseInfo().MySQLVersion());
}

// Cuts the batch into runs of rows whose statements merge. For mergeable rows with the ids 5, 6, 5
// the plan is one merged segment of the first two and one of the last row alone. It works on its
// arguments only, as it runs beside the import's thread.
std::vector<TModelBaseImport::TMergeSegment> TModelBaseImport::PlanMerge(
    const std::vector<TQueuedRow>& ARows, bool ATransactional, bool ARowConstructors)
{
    std::vector<TMergeSegment> plan;
    TImportStatementMerger merger(ARowConstructors);
    // The id lists of the edit models' DELETEs are of the shop's id columns.
    merger.SetKeyRanges(true);
    std::vector<size_t> segment;
    QSet<qint64> ids;
    const auto closeSegment = [&] {
        if (segment.empty())
            return;
        // A segment of one row gets no merged statements, which sends it through RunRows.
        plan.push_back(
            TMergeSegment{segment, segment.size() == 1 ? QStringList() : merger.Statements()});
        segment.clear();
        merger.Clear();
        ids.clear();
    };
    for (size_t r = 0; r < ARows.size(); ++r) {
        const TQueuedRow& row = ARows[r];
        // Two rows of one record keep their order: the second starts anew.
        if (ids.contains(row.identity.ID))
            closeSegment();
        // Without a transaction an existing record's statements may run a
        // second time, row by row, after a failed merge: only those that
        // give the same outcome twice are merged.
        const bool idempotentOnly = !ATransactional && !row.identity.IsNew;
        auto added = merger.Add(row.statements, idempotentOnly);
        // The row would take another statement order than those gathered so far. It is tried again
        // on the emptied merger, where there is no earlier order to clash with.
        if (added == TImportStatementMerger::arConflict) {
            closeSegment();
            added = merger.Add(row.statements, idempotentOnly);
        }
        if (added != TImportStatementMerger::arAdded) {
            // The rows before it are closed off first, so that this row, alone in its segment,
            // still runs after them.
            closeSegment();
            plan.push_back(TMergeSegment{{r}, {}});
            continue;
        }
        ids.insert(row.identity.ID);
        segment.push_back(r);
    }
    closeSegment();
    return plan;
}

QList<qint64> TModelBaseImport::ExistingIDs(const std::vector<TQueuedRow>& ARows)
{
    // Only new rows are asked for; the id of an existing record is expected to be in the table.
    QStringList ids;
    for (const TQueuedRow& row : ARows)
        if (row.identity.IsNew)
            ids.append(QString::number(row.identity.ID));
    if (ids.isEmpty())
        return {};
    return MainIDsWhere(
        SQLName(FMainIDField) + QStringLiteral(" IN (") + ids.join(QLatin1Char(',')) + u')');
}

QList<qint64> TModelBaseImport::MainIDsWhere(const QString& ACondition)
{
    const auto result = Connection().Connection().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(SQLName(FMainIDField), TableName(GetMainTableName()), ACondition));
    QList<qint64> ids;
    for (qsizetype r = 0; r < result->rowCount(); ++r)
        ids.append(result->text(r, 0).toLongLong());
    return ids;
}

// The sql_mode to run a merged batch under, or empty when the session's own will do.
// "STRICT_TRANS_TABLES,NO_ZERO_DATE" gets ",STRICT_ALL_TABLES" added; a mode that has it already,
// or is not strict at all, gives the empty text. The first call also fills FSessionSqlMode, which
// RunMergedSegment needs to put the session back.
const QString& TModelBaseImport::MergedSqlMode()
{
    if (!FMergedSqlMode) {
        FSessionSqlMode = Connection()
                              .Connection()
                              .query(QStringLiteral("SELECT @@SESSION.sql_mode"))
                              ->text(0, 0);
        const QStringList modes = FSessionSqlMode.toUpper().split(QLatin1Char(','));
        FMergedSqlMode = modes.contains(QStringLiteral("STRICT_TRANS_TABLES"))
                && !modes.contains(QStringLiteral("STRICT_ALL_TABLES"))
            ? FSessionSqlMode + QStringLiteral(",STRICT_ALL_TABLES")
            : QString();
    }
    return *FMergedSqlMode;
}

QString TModelBaseImport::MainInsertHead() const
{
    // Compared as text with the start of statements, so the entity must write its main INSERT in
    // just this form, with one space after the quoted table name; "INSERT IGNORE INTO" does not
    // match.
    return QStringLiteral("INSERT INTO ") + TableName(GetMainTableName()) + u' ';
}

QList<qint64> TModelBaseImport::WrittenNewIDs(const std::vector<TQueuedRow>& ARows)
{
    // A new record is ours when its row holds every value its own INSERT
    // gave: the shop may have numbered a record of its own on a free id.
    const QString id = SQLName(FMainIDField);
    const QString head = MainInsertHead();
    QStringList conditions;
    QStringList columns;
    QStringList values;
    for (const TQueuedRow& row : ARows) {
        if (!row.identity.IsNew)
            continue;
        for (const QString& statement : row.statements) {
            if (!statement.startsWith(head)
                || !TImportStatementMerger::InsertedValues(statement, columns, values))
                continue;
            QStringList parts{id + QStringLiteral(" = ") + QString::number(row.identity.ID)};
            // The null-safe comparison is needed for NULL values, as "= NULL" is never true. An
            // INSERT of (`id`,`a`) VALUES (12,NULL) becomes (`id` = 12 AND `id` <=> 12 AND `a` <=>
            // NULL).
            for (qsizetype c = 0; c < columns.size(); ++c)
                parts.append(columns.at(c) + QStringLiteral(" <=> ") + values.at(c));
            conditions.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
            // The first main INSERT that can be read is enough to recognise the record.
            break;
        }
    }
    if (conditions.isEmpty())
        return {};
    return MainIDsWhere(conditions.join(QStringLiteral(" OR ")));
}

void TModelBaseImport::RunMergedSegment(std::vector<TQueuedRow>& ARows, QStringList AStatements)
{
    // The batch before first: its ids and its failures come before these.
    FinishInFlight();
    const bool transactional = TablesTransactional();
    // Without a transaction a failed merge is undone by deleting the new
    // records again: their ids must be free before (a taken one goes row by
    // row, where it gets another id).
    if (!transactional && !ExistingIDs(ARows).isEmpty()) {
        RunRows(ARows);
        return;
    }
    if (transactional) {
        // The transaction's own lines become part of the list, so a failure anywhere in it is
        // undone by the ROLLBACK below.
        AStatements.prepend(QStringLiteral("START TRANSACTION"));
        AStatements.append(QStringLiteral("COMMIT"));
    }
    // A session strict for transactional tables only refuses a bad value of
    // a MyISAM table in a statement's first row but adjusts it in a later
    // one: merged, the rows are strict for every table, as each is alone.
    const QString strictMode = transactional ? QString() : MergedSqlMode();
    // What puts the session back, at the end of the batch and at once
    // when it fails (before any other statement reaches the session).
    QStringList afterFailure;
    if (transactional)
        afterFailure.append(QStringLiteral("ROLLBACK"));
    if (!strictMode.isEmpty()) {
        const QString restore =
            QStringLiteral("SET SESSION sql_mode = ") + SQLText(FSessionSqlMode);
        // The SET comes first and the restore last, so the merged statements alone run under the
        // stricter mode. When one fails, the restore at the end is not reached, hence its copy in
        // afterFailure.
        AStatements.prepend(QStringLiteral("SET SESSION sql_mode = ") + SQLText(strictMode));
        AStatements.append(restore);
        afterFailure.append(restore);
    }
    // The server runs the batch while the next rows are made.
    Connection().Connection().startScript(
        AStatements.join(QStringLiteral(";\n")), afterFailure.join(QStringLiteral(";\n")));
    // The list is kept with the added lines in it: MergedSegmentFailed uses the number of
    // completed statements as an index into it, and with a leading SET the first merged statement
    // is number 1.
    FInFlight = TBatchInFlight{std::move(ARows), std::move(AStatements), strictMode};
}

void TModelBaseImport::FinishInFlight()
{
    if (!FInFlight)
        return;
    TBatchInFlight batch = std::move(*FInFlight);
    // Emptied before the outcome is known, because handling a failure leads to RunRows, which
    // calls this method again and must find nothing to wait for.
    FInFlight.reset();
    try {
        Connection().Connection().finishScript();
    } catch (const TMySqlError& e) {
        // With the connection gone nothing can be undone or repeated row by row, so the error goes
        // up and ends the portion.
        if (e.isConnectionLost())
            throw;
        MergedSegmentFailed(batch.Rows, batch.Statements, e);
        return;
    }
    for (const TQueuedRow& row : batch.Rows)
        RowDone(row);
}

void TModelBaseImport::MergedSegmentFailed(
    std::vector<TQueuedRow>& ARows, const QStringList& AStatements, const TMySqlError& AError)
{
    // With transactional tables the ROLLBACK handed to startScript has undone the whole batch, and
    // there is nothing to remove.
    if (!TablesTransactional()) {
        // What the merged statements wrote of the new records goes again.
        // A key taken meanwhile (the shop numbering a record of its own
        // beside us) stopped the insert at that id: the ids from it on
        // are not ours.
        qint64 taken = -1;
        // The number of completed statements is also the index of the one that failed.
        const int failed = AError.completedStatements();
        const bool mainInsert = failed >= 0 && failed < AStatements.size()
            && AStatements.at(failed).startsWith(MainInsertHead());
        if (AError.code() == kModelBaseImportDuplicateKey && mainInsert) {
            // Only a clash on the primary key tells which id was taken. "Duplicate entry '120' for
            // key 'PRIMARY'" gives 120: of the new ids 118 to 121, 118 and 119 may be ours and are
            // deleted if found, while 120 and 121 are left alone. For another key taken stays -1
            // and every new record found counts as ours.
            static const QRegularExpression duplicate(
                QStringLiteral("^Duplicate entry '(-?\\d+)' for key '(PRIMARY|[^']*\\.PRIMARY)'"));
            const auto match = duplicate.match(AError.message());
            if (match.hasMatch())
                taken = match.captured(1).toLongLong();
        }
        if (OnMergedBatchUndo)
            OnMergedBatchUndo();
        QSet<qint64> written;
        bool known = false;
        QString failure;
        try {
            for (qint64 id : WrittenNewIDs(ARows))
                if (taken < 0 || id < taken)
                    written.insert(id);
            // Tells a failed removal from a failed lookup. Without the lookup each new record of
            // the batch may be half written, and the loop below leaves all of them out.
            known = true;
            QStringList statements;
            for (qint64 id : std::as_const(written))
                statements += ModelBaseImportCleanStatements(GetDeleteSQL(id));
            ExecuteStatements(statements);
        } catch (const TMySqlError& undo) {
            if (undo.isConnectionLost())
                throw;
            failure = undo.message();
        }
        if (!failure.isEmpty()) {
            // A new record that may stay half written is named and left
            // out (written again it would be a second copy); the others
            // go row by row.
            std::vector<TQueuedRow> rest;
            // Existing records stay in the running: without a transaction PlanMerge merges only
            // those of their statements that may run twice.
            for (TQueuedRow& row : ARows) {
                if (row.identity.IsNew && (!known || written.contains(row.identity.ID))) {
                    AddImportError(
                        QStringLiteral("%1: the new record of a failed batch could not be "
                                       "removed again: %2")
                            .arg(RowName(row.recNo, row.sourceRow), failure));
                    RowRejected(row.RowNumber());
                } else {
                    rest.push_back(std::move(row));
                }
            }
            RunRows(rest);
            return;
        }
    }
    // Row by row, so that the bad row is named and the others land.
    RunRows(ARows);
}

// Writes the rows in one script per pass and starts a new pass after each failed row. If row 2 of
// 0 to 4 fails, 0 and 1 are kept and counted, 2 goes to RowFailed, and the next pass begins at 3.
void TModelBaseImport::RunRows(std::vector<TQueuedRow>& ARows)
{
    FinishInFlight();
    const bool transactional = TablesTransactional();
    size_t start = 0;
    while (start < ARows.size()) {
        // The statements of the rows from start on, each remembered with its
        // row and its place in the row (-1 for the transaction's own).
        QStringList statements;
        // Runs parallel to the statements. In a transaction a first row of two statements gives
        // (-1,-1), (0,-1), (0,0), (0,1), then (-1,-1) for the COMMIT; an error after three
        // completed statements therefore belongs to statement 1 of row 0.
        QList<QPair<int, int>> owners;
        if (transactional) {
            statements.append(QStringLiteral("START TRANSACTION"));
            owners.append({-1, -1});
        }
        for (size_t r = start; r < ARows.size(); ++r) {
            if (transactional) {
                statements.append(kModelBaseImportSavepoint);
                owners.append({int(r), -1});
            }
            for (int s = 0; s < ARows[r].statements.size(); ++s) {
                statements.append(ARows[r].statements.at(s));
                owners.append({int(r), s});
            }
        }
        if (transactional) {
            statements.append(QStringLiteral("COMMIT"));
            owners.append({-1, -1});
        }
        try {
            ExecuteStatements(statements);
            for (size_t r = start; r < ARows.size(); ++r)
                RowDone(ARows[r]);
            return;
        } catch (const TMySqlError& e) {
            // Without a usable place in the list no row can be blamed, so the whole portion ends
            // with this error.
            if (e.isConnectionLost() || e.completedStatements() < 0
                || e.completedStatements() >= owners.size())
                throw;
            const auto [failedRow, failedStatement] = owners.at(e.completedStatements());
            if (failedRow < 0 || failedStatement < 0) {
                // The transaction or a savepoint failed: nothing of these rows stays.
                if (transactional)
                    Connection().Connection().execute(QStringLiteral("ROLLBACK"));
                for (size_t r = start; r < ARows.size(); ++r) {
                    AddImportError(QStringLiteral("%1: %2").arg(
                        RowName(ARows[r].recNo, ARows[r].sourceRow), e.message()));
                    RowRejected(ARows[r].RowNumber());
                }
                return;
            }
            // The failed row is undone and the rows before it are committed in one go. This comes
            // before RowFailed, which may run a transaction of its own for a retry. Without
            // transactions the failed row's earlier statements stay, and RowFailed is told so.
            if (transactional)
                Connection().Connection().executeScript(
                    QStringLiteral("ROLLBACK TO SAVEPOINT tb_import_row;\nCOMMIT"));
            for (int r = int(start); r < failedRow; ++r)
                RowDone(ARows[size_t(r)]);
            RowFailed(
                ARows[size_t(failedRow)], failedStatement, e.code(), e.message(), transactional);
            start = size_t(failedRow) + 1;
        }
    }
}

void TModelBaseImport::RowFailed(
    TQueuedRow& ARow, int AStatement, unsigned ACode, const QString& AError, bool ARolledBack)
{
    const QString name = RowName(ARow.recNo, ARow.sourceRow);
    // The index equals the number of this row's statements that ran: with 0 nothing of the row was
    // written and there is nothing to remove.
    const bool partlyWritten = !ARolledBack && AStatement > 0;
    if (partlyWritten && ARow.identity.IsNew) {
        // Without a transaction the first statements of a new record stay:
        // remove the record again, as the shop's own delete does.
        try {
            ExecuteStatements(ModelBaseImportCleanStatements(GetDeleteSQL(ARow.identity.ID)));
        } catch (const TMySqlError& e) {
            if (e.isConnectionLost())
                throw;
            AddImportError(QStringLiteral("%1: the new record %2 could not be removed again: %3")
                               .arg(name)
                               .arg(ARow.identity.ID)
                               .arg(e.message()));
        }
    }
    // After the clean-up, so that what the row made is no longer referenced.
    RowRejected(ARow.RowNumber());
    // One retry per row: the copy is marked, so a second clash, for instance on another unique
    // key, is reported as an ordinary error.
    if (ACode == kModelBaseImportDuplicateKey && ARow.identity.IsNew && !ARow.retried) {
        // The id was taken meanwhile (the shop inserting beside us).
        RetryWithNewID(ARow);
        return;
    }
    // Forgotten so that a later row with this key does not modify a record that was not created.
    // The id is compared because the key may meanwhile stand for another one.
    if (ARow.identity.IsNew && !ARow.key.isEmpty()
        && FImportedIDAssignment.value(ARow.key, -1) == ARow.identity.ID)
        FImportedIDAssignment.remove(ARow.key);
    // An existing record is not deleted, so its earlier statements stay, and the message says
    // which one stopped it.
    if (partlyWritten && !ARow.identity.IsNew)
        AddImportError(QStringLiteral("%1 was partly written: the statement \"%2\" failed: %3")
                           .arg(name, ARow.statements.value(AStatement), AError));
    else
        AddImportError(QStringLiteral("%1: %2").arg(name, AError));
}

void TModelBaseImport::RetryWithNewID(TQueuedRow& ARow)
{
    // The loop stands on a later row and may be half-way through one: put
    // its place and its table assignment back afterwards.
    const int recNo = FImportDataSet->RecNo();
    const auto assignment = FTableAssignment;
    // The new id must lie above both the ids handed out here and those in the table: with 120 here
    // and 125 there the row gets 126.
    FMaxMainID = std::max(FMaxMainID, GetMaxMainID());
    TQueuedRow retry = ARow;
    retry.retried = true;
    retry.identity.ID = ++FMaxMainID;
    // The statements are made from the current dataset row and its table assignment, so both are
    // brought back to the failed row first.
    FImportDataSet->MoveTo(ARow.recNo);
    FTableAssignment.clear();
    FillTableAssignment();
    // Entered before the statements are made, since MakeStatements takes the key out again if the
    // row is refused.
    if (!retry.key.isEmpty())
        FImportedIDAssignment.insert(retry.key, retry.identity.ID);
    const bool made = MakeStatements(retry);
    FImportDataSet->MoveTo(recNo);
    FTableAssignment = assignment;
    // A refused row is already counted as skipped and rejected by MakeStatements.
    if (!made)
        return;
    std::vector<TQueuedRow> rows{retry};
    RunRows(rows);
}

// Returns false when the row was refused while GetRecordSQL ran; the row then counts as skipped
// and its key is forgotten. An empty list without a refusal is no failure: the row is queued and
// counted like any other.
bool TModelBaseImport::MakeStatements(TQueuedRow& ARow)
{
    FRowRefused = false;
    ARow.statements = ModelBaseImportCleanStatements(GetRecordSQL(ARow.identity));
    if (!FRowRefused)
        return true;
    FRowRefused = false;
    ARow.statements.clear();
    ++FImportCounters.Skipped;
    if (ARow.identity.IsNew && !ARow.key.isEmpty()
        && FImportedIDAssignment.value(ARow.key, -1) == ARow.identity.ID)
        FImportedIDAssignment.remove(ARow.key);
    RowRejected(ARow.RowNumber());
    return false;
}

// Imports the dataset's rows and returns whether a callback cancelled. A cancel stops the reading
// of rows, but those already queued are still written. Errors do not leave this method: they go to
// the error list and the log, and the result is then false.
bool TModelBaseImport::ExecuteImport()
{
    bool cancel = false;
    bool forgetCreatedKeys = false;
    try {
        BeforeImport();
        PrepareIDFields();
        FImportErrors.clear();
        FImportErrorCalls = 0;
        FQueue.clear();
        TImportBaseOptions& options = BaseOptions();
        if (options.NumberOfRecordToPost < 1)
            options.NumberOfRecordToPost = 1;
        if (FImportDataSet == nullptr)
            throw EProgrammingError(QStringLiteral("The import has no dataset."));
        TImportDataSet& data = *FImportDataSet;
        // The records this run created in earlier portions are looked up by
        // the keys of this one: memory stays that of a portion, whatever the
        // size of the file.
        forgetCreatedKeys = LookUpCreatedKeys();
        if (options.OnImportStart)
            cancel = options.OnImportStart(data.RecordCount());
        data.First();
        // The portion's first batch is a smaller one: the server, idle since
        // the portion before ended, starts on it after a few rows' work
        // instead of a whole batch's.
        int batchRows = std::min(options.NumberOfRecordToPost, 50);
        while (!data.Eof() && !cancel) {
            FTableAssignment.clear();
            FillTableAssignment();
            const TImportRecordIdentity identity = IdentifyRecord();
            // Method 1 writes new records only, method 2 existing ones only. A new row skipped
            // here has used up an id, which leaves a gap and does no harm.
            if ((identity.IsNew && options.ImportMethod == 2)
                || (!identity.IsNew && options.ImportMethod == 1)) {
                ++FImportCounters.Skipped;
                data.Next();
                continue;
            }
            // Taken before data.Next(), as the progress callback below reports this row.
            const int recNo = data.RecNo();
            TQueuedRow row;
            row.recNo = recNo;
            row.sourceRow = data.SourceRow();
            row.identity = identity;
            // The key is entered before the row is written, so a repeat in the file finds it: of
            // two rows with key A the first creates id 121 and the second modifies 121.
            if (identity.IsNew && options.ImportMethod != 3 && !FArrayOfIDFields.isEmpty()) {
                row.key = IdentificationKey();
                FImportedIDAssignment.insert(row.key, identity.ID);
            }
            if (MakeStatements(row))
                FQueue.push_back(std::move(row));
            data.Next();
            // Counts queued rows only, so skipped and refused ones do not fill a batch. With 500
            // records to post, the first flush comes at 50 rows and the later ones at 500 each.
            if (int(FQueue.size()) >= batchRows) {
                FlushBatch();
                batchRows = options.NumberOfRecordToPost;
            } else
                RunPlannedBatchWhenServerFree();
            if (options.OnImportProcess)
                cancel = options.OnImportProcess(recNo);
        }
        // In this order the rest of the queue is planned, sent and waited for; only then do the
        // counters and errors cover every row.
        FlushBatch();
        RunPlannedBatch();
        FinishInFlight();
    } catch (const std::exception& e) {
        AddImportError(ExceptionText(e));
        LogException(e, QStringLiteral("TModelBaseImport.ExecuteImport"));
        // A batch still in flight is waited for: its rows count as they ran.
        try {
            FinishInFlight();
        } catch (const std::exception& inFlight) {
            FInFlight.reset();
            LogException(inFlight, QStringLiteral("TModelBaseImport.FinishInFlight"));
        }
        // A planned batch never reached the server: its rows are the queue's.
        if (FPlanned) {
            // The planning thread may still be reading these rows, so they must not be moved
            // before it is done.
            FPlanned->Plan.wait();
            std::vector<TQueuedRow>& planned = *FPlanned->Rows;
            // Put in front, because planned rows are older than the queued ones; the rejections
            // then follow the order of the file.
            FQueue.insert(FQueue.begin(), std::make_move_iterator(planned.begin()),
                std::make_move_iterator(planned.end()));
            FPlanned.reset();
        }
        // Rows that never reached the server created nothing to find again.
        for (const TQueuedRow& row : FQueue) {
            if (!row.key.isEmpty() && FImportedIDAssignment.value(row.key, -1) == row.identity.ID)
                FImportedIDAssignment.remove(row.key);
            try {
                RowRejected(row.RowNumber());
            } catch (const std::exception& undo) {
                LogException(undo, QStringLiteral("TModelBaseImport.RowRejected"));
            }
        }
        FQueue.clear();
        // A failure is told by the error list, not as a cancel.
        cancel = false;
    }
    FPreparedIDMap.clear();
    // Possible only where LookUpCreatedKeys can find these records in the shop again for the next
    // portion.
    if (forgetCreatedKeys)
        FImportedIDAssignment.clear();
    return cancel;
}

QString TModelBaseImport::GetResultsInfo(const TImportFileInfo& AFileInfo)
{
    const TImportCounters& c = FImportCounters;
    const qint64 total = qint64(c.Added) + c.Modified + c.Skipped;
    // A clock set back during the run gives 0 instead of a negative time.
    const qint64 ms = std::max<qint64>(0, c.StartTime.msecsTo(QDateTime::currentDateTime()));
    const QString elapsed = QTime(0, 0)
                                .addMSecs(int(std::min<qint64>(ms, 86399999)))
                                .toString(QStringLiteral("hh:mm:ss"));
    // Within the first millisecond there is no rate to measure: every row
    // counts as done in one second.
    const qint64 speed = ms == 0 ? total : qint64(std::ceil(double(total) * 1000.0 / double(ms)));
    const QString rule = ModelBaseImportRule();
    const QStringList lines{QString(),
        QString(12, QLatin1Char(' ')) + QStringLiteral("-- Results --"), rule,
        QStringLiteral("  |  Created  :  %1").arg(c.Added),
        QStringLiteral("  |  Modified :  %1").arg(c.Modified),
        QStringLiteral("  |  Skipped  :  %1").arg(c.Skipped), QStringLiteral("  |"),
        QStringLiteral("  |  Total    :  %1").arg(total), rule,
        QStringLiteral("  |  File Name :  %1").arg(AFileInfo.Source),
        QStringLiteral("  |  Operation Time :  %1").arg(elapsed),
        QStringLiteral("  |  Approximate Speed :  %1 records per second").arg(speed), rule};
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TModelBaseImport::GetBeforeAfterInfo(const TImportFileInfo& AFileInfo)
{
    const QString rule = ModelBaseImportRule();
    const QString indent(12, QLatin1Char(' '));
    // The first block prints the text cached by InitializeImportProcess, the second asks for the
    // entity's state now, so this belongs after the last portion.
    const QStringList lines{QString(), indent + QStringLiteral("-- Before Import --"), rule,
        FCachedEntityInfo, rule, QString(), indent + QStringLiteral("-- After  Import --"), rule,
        GetEntityInfo(), rule, GetResultsInfo(AFileInfo)};
    return lines.join(QStringLiteral("\r\n"));
}

}  // namespace tb
