/*
 * Turns a statement with macros and parameters into final SQL, runs it on the store connection and
 * presents the rows as a dataset that can write its edits back. TTbQueryBase covers the text,
 * opening and refreshing; its Open and Refresh call OpenCursor, which TTbQuery overrides to set up
 * a cache of calculated values. Once opened, TTbQuery works out from the column origins whether
 * there is one table to write to, and posts, deletes and record refreshes go by that table and the
 * key fields. Queries can also be bound, so that field changes in one are copied into another.
 */
#include "db/TbQuery.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlDataSet.h"

namespace tb {

// --- TTbQueryBase -----------------------------------------------------------

TTbQueryBase::TTbQueryBase(TTbConnection* AConnection) : FConnection(AConnection) { }

TTbQueryBase::~TTbQueryBase() = default;

// A null AConnection selects the query's default connection instead of leaving it without one.
std::unique_ptr<TTbQueryBase> TTbQueryBase::CreateAndSet(TTbConnection* AConnection)
{
    auto q = std::make_unique<TTbQueryBase>();
    q->SetConnection(AConnection ? AConnection : q->GetDefaultConnection());
    return q;
}

// Checks only that a connection is assigned, not that it is connected.
TTbConnection& TTbQueryBase::RequireStoreConnection() const
{
    if (!FConnection)
        throw TDataSetError(QStringLiteral("The query has no connection"));
    return *FConnection;
}

TMySqlConnection& TTbQueryBase::RequireConnection() const
{
    return RequireStoreConnection().Connection();
}

// Sends ASQL exactly as given: neither the macros and parameters of FSQL nor the table name
// normalisation of FinalSQL apply.
qint64 TTbQueryBase::ExecuteOwn(const QString& ASQL)
{
    return RequireConnection().execute(ASQL, this);
}

void TTbQueryBase::SetSQL(const QString& ASQL)
{
    // Rows of the old statement must not stay open under the new text.
    if (isOpen())
        close();
    FSQL = ASQL;
    // Parameters come from the raw text, before macros are expanded. Macro values are kept apart
    // in FMacros and survive a change of the text.
    FParams.parse(FSQL);
}

void TTbQueryBase::SetMacro(const QString& AName, const QString& AValue)
{
    // The check comes before the value is stored, so if it throws, the earlier value stays.
    // Without a live session to ask, backslashes are taken to be escapes.
    CheckSqlFragment(AValue,
        !FConnection || !FConnection->Connected()
            || SessionHasBackslashEscapes(FConnection->Connection()));
    // Names match without case, so setting "Where" after "where" replaces the value instead of
    // adding a second entry.
    for (auto& m : FMacros) {
        if (m.first.compare(AName, Qt::CaseInsensitive) == 0) {
            m.second = AValue;
            return;
        }
    }
    FMacros.append({AName, AValue});
}

// The order of steps matters. Macros go first, so that table names they bring in are normalised
// too; parameter values go last, so that neither step can alter text inside a value.
QString TTbQueryBase::FinalSQL() const
{
    QString text = expandSqlMacros(FSQL, FMacros);
    if (FConnection)
        text = FConnection->NormalizeSQLTableNames(text);
    if (FParams.count() == 0)
        return text;
    const ISqlLiteralRenderer* renderer = &TStandardLiteralRenderer::Instance();
    // Keeps the connection's renderer alive for the bindSqlParams call below, as renderer is only
    // a plain pointer into it.
    std::unique_ptr<TConnectionLiteralRenderer> own;
    if (FConnection && FConnection->Connected()) {
        own = std::make_unique<TConnectionLiteralRenderer>(FConnection->Connection());
        renderer = own.get();
    }
    // Needed to call findParam from a const method; the parameters are only read.
    auto& params = const_cast<TSqlParams&>(FParams);
    return bindSqlParams(text, [&](const QString& name) {
        const TSqlParam* p = params.findParam(name);
        // A name that FParams does not know is written as NULL.
        return p ? renderer->Literal(p->value) : QStringLiteral("NULL");
    });
}

void TTbQueryBase::Open()
{
    TMySqlConnection& c = RequireConnection();
    if (isOpen())
        close();
    std::unique_ptr<TMySqlResult> result = c.query(FinalSQL(), this);
    if (!result->hasResultSet())
        throw TDataSetError(QStringLiteral("The statement returned no result set"));
    // Field definitions and row count are taken while result still owns the rows; the std::move
    // below leaves it empty.
    QList<TDataFieldDef> defs = mySqlFieldDefs(result->fields());
    const qsizetype count = result->rowCount();
    // Set up before OpenCursor, so that an exception from there or from the opening itself runs
    // OpenFailed and no cache outlives a failed open.
    TScopeFail failed([this] { OpenFailed(); });
    OpenCursor(count);
    TDataSet::open(std::shared_ptr<const TDataRows>(std::move(result)), std::move(defs));
}

void TTbQueryBase::Open(const QString& ASQL)
{
    SetSQL(ASQL);
    Open();
    first();
}

qint64 TTbQueryBase::Execute()
{
    return RequireConnection().execute(FinalSQL(), this);
}

qint64 TTbQueryBase::ExecuteSQL(const QString& ASQL)
{
    SetSQL(ASQL);
    return Execute();
}

void TTbQueryBase::Refresh()
{
    // A closed query has no rows to replace, so refreshing it is a plain open.
    if (!isOpen()) {
        Open();
        return;
    }
    // Kept by number, not by key: on record 5, the cursor goes back to record 5 even if another
    // row now stands there.
    const qsizetype at = recNo();
    // Runs before anything is replaced, so a failing statement leaves the old rows and the cache
    // as they were.
    std::unique_ptr<TMySqlResult> result = RequireConnection().query(FinalSQL(), this);
    if (!result->hasResultSet())
        throw TDataSetError(QStringLiteral("The statement returned no result set"));
    OpenCursor(result->rowCount());
    replaceRows(std::shared_ptr<const TDataRows>(std::move(result)));
    setRecNo(at);
}

// --- TTbQuery -----------------------------------------------------------------

TTbQuery::TTbQuery(TTbConnection* AConnection) : TTbQueryBase(AConnection)
{
    // The default reaction to a bound query's event is to copy the changed field.
    FOnBindedDataEvent = [this](TDataEvent e, qintptr i) { BindedQueryEdit(e, i); };
    // An INSERT leaves Null columns out for the server to fill, so a required field may be empty
    // at this point.
    setCheckRequired(false);
}

// Notifications are switched off first, so that the closing below reaches neither bound queries
// nor the event's owner. Then the links are removed from both sides, as each query holds plain
// pointers to the others.
TTbQuery::~TTbQuery()
{
    FNeedSynchronize = false;
    FOnDataEvent = nullptr;  // its owner may be gone already
    for (TTbQuery* q : FBindedQueries)
        q->FBoundBy.removeAll(this);
    const QList<TTbQuery*> boundBy = FBoundBy;
    for (TTbQuery* q : boundBy)
        q->Unbind(this);
    // Closed here and not left to the base destructor, because there the virtual calls would no
    // longer reach this class's overrides such as doAfterClose.
    close();
}

// Only records the description; the field itself appears when the dataset next builds its fields.
// The type is not checked here, so an unsupported one shows up as an exception from
// calculatedFieldDefs. The returned object belongs to this query.
TCalcFieldInfo* TTbQuery::AddCalcFieldInfo(const QString& AFieldName, TFieldType AFieldType)
{
    if (!FCalcFieldInfos)
        FCalcFieldInfos = std::make_unique<TCalcFieldInfos>();
    TCalcFieldInfo* info = FCalcFieldInfos->AddCalcFieldInfo(AFieldName);
    info->FFieldType = AFieldType;
    return info;
}

void TTbQuery::RemoveCalcFieldInfo(const QString& AFieldName)
{
    if (!FCalcFieldInfos)
        return;
    FCalcFieldInfos->RemoveCalcFieldInfo(AFieldName);
    // With the last entry gone the container goes too, so later opens create no cache.
    if (FCalcFieldInfos->Count() == 0)
        FCalcFieldInfos.reset();
}

void TTbQuery::GetCalcFieldNames(QStringList& AList) const
{
    if (!FCalcFieldInfos)
        return;
    for (int i = 0; i < FCalcFieldInfos->Count(); ++i)
        AList.append(FCalcFieldInfos->Item(i)->FFieldName);
}

void TTbQuery::OpenCursor(qsizetype ARecordCount)
{
    // Cached values belong to the rows they were computed from, so the old cache goes even when no
    // new one follows.
    FCalcsFieldCache.reset();
    if (FCalcFieldInfos && FCalcFieldInfos->Count() > 0)
        FCalcsFieldCache = std::make_unique<TCalcFieldsCache>(*FCalcFieldInfos, ARecordCount);
}

void TTbQuery::OpenFailed()
{
    FCalcsFieldCache.reset();
}

QList<TDataFieldDef> TTbQuery::calculatedFieldDefs() const
{
    QList<TDataFieldDef> defs = TTbQueryBase::calculatedFieldDefs();
    if (!FCalcFieldInfos)
        return defs;
    for (int i = 0; i < FCalcFieldInfos->Count(); ++i) {
        const TCalcFieldInfo* info = FCalcFieldInfos->Item(i);
        // Integer, float and wide string are the types accepted, and only the wide string passes
        // on its size.
        if (info->FFieldType != ftInteger && info->FFieldType != ftFloat
            && info->FFieldType != ftWideString)
            throw TDataSetError(QStringLiteral("add support for this dummy field type"));
        TDataFieldDef d = fieldDef(info->FFieldName, info->FFieldType,
            info->FFieldType == ftWideString ? info->FFieldSize : 0);
        d.displayLabel = info->FFieldCaption;
        defs.append(d);
    }
    return defs;
}

void TTbQuery::afterCreateFields()
{
    if (FCalcFieldInfos) {
        for (int i = 0; i < FCalcFieldInfos->Count(); ++i) {
            TCalcFieldInfo* info = FCalcFieldInfos->Item(i);
            // These pointers are valid only while the fields exist; doAfterClose sets them back to
            // null.
            info->FField = findField(info->FFieldName);
            if (info->FField && info->FOnChange)
                info->FField->setOnChange(info->FOnChange);
        }
    }
    // Called after the calculated fields are linked, so the handler can already use them.
    if (FOnAfterCreateFields)
        FOnAfterCreateFields(*this);
}

void TTbQuery::doAfterOpen()
{
    // A table named through SetUpdatingTable holds across reopening and is not worked out again.
    if (FUpdatingTableSet)
        return;
    // Posts go back only to a single table whose primary key the result holds.
    FUpdatingTable.clear();
    QString table, database;
    bool hasKey = false;
    for (int i = 0; i < dataFieldCount(); ++i) {
        const TDataFieldDef& d = field(i).def();
        // Expressions such as COUNT(*) come from no column; they neither count as a second table
        // nor get written.
        if (d.originColumn.isEmpty())
            continue;
        if (table.isEmpty()) {
            table = d.originTable;
            database = d.originDatabase;
        } else if (d.originTable != table || d.originDatabase != database) {
            // A second origin, as in a join, leaves FUpdatingTable empty, and internalPost and
            // internalDelete then send nothing to the server.
            return;
        }
        hasKey = hasKey || d.primaryKey;
    }
    if (!table.isEmpty() && hasKey)
        FUpdatingTable = database.isEmpty() ? TMySqlConnection::quoteIdentifier(table)
                                            : TMySqlConnection::quoteIdentifier(database)
                + QLatin1Char('.') + TMySqlConnection::quoteIdentifier(table);
}

// An empty name is a choice as well: it turns write-back off and, through the flag, keeps
// doAfterOpen from finding a table by itself.
void TTbQuery::SetUpdatingTable(const QString& ATable)
{
    const QString name = FConnection ? FConnection->NormalizeSQLTableNames(ATable) : ATable;
    FUpdatingTable = name.isEmpty() ? QString() : QuoteMySQLIdentifier(name);
    FUpdatingTableSet = true;
}

void TTbQuery::doAfterClose()
{
    FCalcsFieldCache.reset();
    if (FCalcFieldInfos)
        for (int i = 0; i < FCalcFieldInfos->Count(); ++i)
            FCalcFieldInfos->Item(i)->FField = nullptr;
}

void TTbQuery::doOnCalcFields()
{
    if (!FCalcFieldInfos || !FCalcsFieldCache) {
        TTbQueryBase::doOnCalcFields();
        return;
    }
    // Three cases follow. A record in the edit buffer is computed afresh, a cached record gets its
    // stored values without a calculation, and any other is computed once and then stored. Record
    // 3 is thus computed on its first showing and read from the cache until its entry is cleared.
    const qsizetype n = calcRecNo();
    if (calcFromEditBuffer()) {
        // Values of a record not posted yet are shown, never cached: a
        // cancel would leave them behind.
        TTbQueryBase::doOnCalcFields();
        return;
    }
    if (FCalcsFieldCache->IsRecordCached(n)) {
        for (int i = 0; i < FCalcFieldInfos->Count(); ++i) {
            TCalcFieldInfo* info = FCalcFieldInfos->Item(i);
            if (info->FField)
                info->FField->setValue(FCalcsFieldCache->GetValue(n, info->FFieldName));
        }
        return;
    }
    TTbQueryBase::doOnCalcFields();
    for (int i = 0; i < FCalcFieldInfos->Count(); ++i) {
        TCalcFieldInfo* info = FCalcFieldInfos->Item(i);
        if (info->FField)
            FCalcsFieldCache->SetValue(n, info->FFieldName, info->FField->value());
    }
}

void TTbQuery::afterInternalPost(bool inserted, qsizetype recNo)
{
    if (!FCalcsFieldCache)
        return;
    if (inserted)
        FCalcsFieldCache->InsertRecordCache(recNo);  // later records move up with their values
    else
        FCalcsFieldCache->ClearRecordCache(recNo);  // recomputed from the posted values
}

void TTbQuery::afterInternalDelete(qsizetype recNo)
{
    // Entries after the removed record have to shift with their rows, or record 5 would show its
    // old values after becoming record 4.
    if (FCalcsFieldCache)
        FCalcsFieldCache->DeleteRecordCache(recNo);
}

// --- positions ------------------------------------------------------------------

void TTbQuery::SavePositon()
{
    // Cleared first, so a closed or empty query leaves Null behind, which RestorePosition takes as
    // nothing to restore.
    FSavedPosition = QVariant();
    if (!isOpen() || isEmpty())
        return;
    // With a key field named, the key is saved and the record can be found again after the order
    // changes. If the query lacks that field, nothing is saved, and the record number is not used
    // instead.
    if (!FPositionKeyFieldName.isEmpty()) {
        if (TDataField* f = findField(FPositionKeyFieldName))
            FSavedPosition = f->value();
        return;
    }
    FSavedPosition = QVariant(static_cast<qlonglong>(recNo()));
}

void TTbQuery::RestorePosition()
{
    // Taken out and cleared before any test, so each save serves one restore at most.
    const QVariant saved = FSavedPosition;
    FSavedPosition = QVariant();
    if (!isOpen() || isEmpty() || saved.isNull())
        return;
    if (!FPositionKeyFieldName.isEmpty()) {
        locate(FPositionKeyFieldName, saved);
        return;
    }
    bool ok = false;
    const qlonglong n = saved.toLongLong(&ok);
    // Numbers start at 1. With 8 saved and 5 records present, the cursor is left where it is.
    if (ok && n > 0 && n <= recordCount())
        setRecNo(n);
}

void TTbQuery::DisableControlsAndSavePos()
{
    // Only one position is held, so a second call before EnableControlsAndRestorePos replaces the
    // first.
    SavePositon();
    disableControls();
}

void TTbQuery::EnableControlsAndRestorePos()
{
    RestorePosition();
    enableControls();
}

// --- data events and bound queries ---------------------------------------------

void TTbQuery::dataEvent(TDataEvent event, qintptr info)
{
    TTbQueryBase::dataEvent(event, info);
    if (FNeedSynchronize && FSynchronization) {
        // Off while the bound queries are told, which breaks the circle between two queries bound
        // both ways: A changes a field, B copies it and reports back, and A's BindedDataEvent
        // ignores the report.
        FNeedSynchronize = false;
        // A copy, because a handler may bind or unbind queries during the loop.
        const QList<TTbQuery*> bound = FBindedQueries;
        // Runs on an exception too, and asks the list anew because the bindings may have changed
        // meanwhile.
        const TScopeExit resume([this] { FNeedSynchronize = !FBindedQueries.isEmpty(); });
        for (TTbQuery* q : bound)
            q->BindedDataEvent(event, info);
    }
    if (FOnDataEvent)
        FOnDataEvent(event, info != 0 ? info : reinterpret_cast<qintptr>(this));
}

void TTbQuery::BindedDataEvent(TDataEvent Event, qintptr Info)
{
    if (FNeedSynchronize && FSynchronization && FOnBindedDataEvent)
        FOnBindedDataEvent(Event, Info);
}

void TTbQuery::BindedQueryEdit(TDataEvent Event, qintptr Info)
{
    if (Event != deFieldChange || Info == 0 || !isOpen())
        return;
    // For deFieldChange, Info is the address of the changed field in the other query.
    const auto* source = reinterpret_cast<const TDataField*>(Info);
    TDataField* mine = findField(source->fieldName());
    // Fields are paired by name; one that this query lacks or calculates itself is passed over.
    if (!mine || mine->isCalculated())
        return;
    if (!isEditing())
        edit();
    // The current record is left in edit state; posting is up to the caller.
    mine->setValue(source->value());
}

void TTbQuery::BindWithQuery(TTbQuery* AQuery, bool AFeedBack)
{
    if (!AQuery || AQuery == this)
        return;
    // Both lists are changed together, since the destructor relies on FBoundBy to find the queries
    // that still point here. Binding twice adds nothing.
    if (!FBindedQueries.contains(AQuery)) {
        FBindedQueries.append(AQuery);
        AQuery->FBoundBy.append(this);
    }
    FNeedSynchronize = true;
    // Passing false ends the recursion after this one step back.
    if (AFeedBack)
        AQuery->BindWithQuery(this, false);
}

void TTbQuery::Unbind(TTbQuery* AQuery)
{
    FBindedQueries.removeAll(AQuery);
    FBoundBy.removeAll(AQuery);
    // Can only switch the flag off. During a pass of dataEvent, where it is off on purpose,
    // unbinding must not turn it on again.
    FNeedSynchronize = FNeedSynchronize && !FBindedQueries.isEmpty();
}

// --- write-back -------------------------------------------------------------------

QList<TDataField*> TTbQuery::KeyFields() const
{
    QList<TDataField*> keys;
    for (int i = 0; i < dataFieldCount(); ++i)
        if (field(i).def().primaryKey && !field(i).def().originColumn.isEmpty())
            keys.append(&field(i));
    // Throws instead of returning an empty list, which would give KeyCondition an empty WHERE.
    if (keys.isEmpty())
        throw TDataSetError(QStringLiteral("The query has no key fields to write by"));
    return keys;
}

// AOld picks the values from before the edit. An update needs them, because the server still holds
// the old key: changing id 7 to 9 must set 9 where id is 7. Deleting and refreshing use the
// current values. A Null needs IS NULL, as "= NULL" matches no row in SQL.
QString TTbQuery::KeyCondition(bool AOld) const
{
    const TConnectionLiteralRenderer lit(RequireConnection());
    QStringList parts;
    for (TDataField* k : KeyFields()) {
        const QVariant v = AOld ? k->oldValue() : k->value();
        const QString column = TMySqlConnection::quoteIdentifier(k->def().originColumn);
        parts.append(v.isNull() ? column + QStringLiteral(" IS NULL")
                                : column + QStringLiteral(" = ") + lit.Literal(v));
    }
    return parts.join(QStringLiteral(" AND "));
}

void TTbQuery::internalPost(bool inserting)
{
    // Without a table to write to, the change stays in the local rows.
    if (FUpdatingTable.isEmpty()) {
        TTbQueryBase::internalPost(inserting);
        return;
    }
    TMySqlConnection& c = RequireConnection();
    const TConnectionLiteralRenderer lit(c);
    QStringList columns, values;
    for (int i = 0; i < dataFieldCount(); ++i) {
        TDataField& f = field(i);
        if (f.def().originColumn.isEmpty())
            continue;
        const QVariant v = f.value();
        if (inserting) {
            // Unset columns are left out, so the server gives them their defaults.
            if (v.isNull())
                continue;
        } else if (v == f.oldValue() && v.isNull() == f.oldValue().isNull()) {
            // Unchanged means equal in value and in Null state, so going from Null to an empty or
            // zero value is still written.
            continue;
        }
        columns.append(TMySqlConnection::quoteIdentifier(f.def().originColumn));
        values.append(lit.Literal(v));
    }
    // If every column was Null, both lists are empty; MySQL accepts "() VALUES ()" and creates a
    // row of defaults.
    if (inserting) {
        c.execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(FUpdatingTable, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
            this);
        // The number made by the server goes into the edit buffer before the inherited post below
        // stores it, so the local row has the key that later updates and deletes search by.
        if (FAutoSetIdentityField) {
            for (int i = 0; i < dataFieldCount(); ++i)
                if (field(i).def().autoIncrement)
                    editBuffer()[i] = QVariant(static_cast<qlonglong>(c.lastInsertId()));
        }
    } else if (!columns.isEmpty()) {
        // Entries of columns and values pair up by index. When nothing changed, this branch is
        // skipped and no statement is sent.
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i)
            sets.append(columns[i] + QStringLiteral(" = ") + values[i]);
        c.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 LIMIT 1")
                      .arg(FUpdatingTable, sets.join(QStringLiteral(", ")), KeyCondition(true)),
            this);
    }
    // The local rows change last, so when the server refuses the statement the exception leaves
    // them as they were.
    TTbQueryBase::internalPost(inserting);
}

void TTbQuery::internalDelete()
{
    // The server's row goes first; if that throws, the local record stays.
    if (!FUpdatingTable.isEmpty())
        ExecuteOwn(QStringLiteral("DELETE FROM %1 WHERE %2 LIMIT 1")
                       .arg(FUpdatingTable, KeyCondition(false)));
    TTbQueryBase::internalDelete();
}

void TTbQuery::RefreshRecord()
{
    if (!isOpen() || isEmpty())
        return;
    if (FUpdatingTable.isEmpty())
        throw TDataSetError(QStringLiteral("The query has no table to refresh the record from"));
    if (FCalcsFieldCache)
        FCalcsFieldCache->ClearRecordCache(recNo());
    // indexes remembers which field each selected column belongs to. With the fields id, an
    // expression and name, it holds 0 and 2, so result column 1 goes into field 2 and the
    // expression keeps its value.
    QStringList columns;
    QList<int> indexes;
    for (int i = 0; i < dataFieldCount(); ++i) {
        if (field(i).def().originColumn.isEmpty())
            continue;
        columns.append(TMySqlConnection::quoteIdentifier(field(i).def().originColumn));
        indexes.append(i);
    }
    auto result = RequireConnection().query(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1")
            .arg(columns.join(QLatin1Char(',')), FUpdatingTable, KeyCondition(false)),
        this);
    // The row is gone from the server; the exception comes before the local record is touched.
    if (result->rowCount() == 0)
        throw TDataSetError(QStringLiteral("Record not found"));
    // recNo() counts from 1 and recordValues from 0.
    QList<QVariant> values = recordValues(recNo() - 1);
    for (int k = 0; k < indexes.size(); ++k)
        values[indexes[k]] = result->value(0, k);
    replaceCurrentRecord(values);
    // Cleared a second time, as anything cached for this record since the first clearing was
    // computed from the old values.
    if (FCalcsFieldCache)
        FCalcsFieldCache->ClearRecordCache(recNo());
    if (FAfterRecordRefresh)
        FAfterRecordRefresh(*this);
}

}  // namespace tb
