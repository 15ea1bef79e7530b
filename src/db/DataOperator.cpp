/*
 * Runs SQL text through one query that is created on first use, and keeps the helpers built on its
 * rows. Activate sets the order: before-open observers, prefix expansion on the query's own
 * connection, the opening, then clearing of the record objects and the after-open observers. The
 * connection comes from two pointers shared by all operators; an operator reads the current one
 * only when its query is made, so it has to be set before the first DataSet() call. Lookups hold a
 * pointer to that query and give an empty answer while they are not enabled.
 */
#include "db/DataOperator.h"

#include "db/ConnectionSetup.h"
#include "db/InstantLocate.h"
#include "db/SqlFieldValues.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "foundation/Observable.h"
#include "foundation/ScopeGuard.h"

namespace tb {

namespace {

// Neither pointer owns its connection. The default is remembered separately so that
// ResetConnection can undo any number of ChangeConnection calls.
TTbConnection* gCurrentConnection = nullptr;
TTbConnection* gDefaultConnection = nullptr;

}  // namespace

// --- TDataSetRecordObject -------------------------------------------------------

qsizetype TDataSetRecordObject::CurrentSlot() const
{
    // A missing query, a closed one and a negative record number all end in slot 0, so callers can
    // index without further checks.
    const qsizetype n = FQuery && FQuery->isOpen() ? FQuery->recNo() : 0;
    return n < 0 ? 0 : n;
}

TRecordObject* TDataSetRecordObject::GetRecordObject()
{
    const auto slot = static_cast<size_t>(CurrentSlot());
    // The list grows to reach the slot, with null in the gaps: from 3 slots, record 5 makes it 6
    // long and only slot 5 then gets an object.
    if (FObjectList.size() <= slot)
        FObjectList.resize(slot + 1, nullptr);
    if (!FObjectList[slot]) {
        // FFullList owns the object and FObjectList only points to it. That split lets a slot be
        // dropped while the object stays alive for whoever still holds its pointer.
        FFullList.push_back(std::make_unique<TRecordObject>());
        FObjectList[slot] = FFullList.back().get();
    }
    return FObjectList[slot];
}

void TDataSetRecordObject::DeleteRecordObject()
{
    // The slot follows the cursor at the moment of the call, so the record to drop must still be
    // the current one. Erasing slot 2 moves the object of record 3 into slot 2, in step with the
    // record numbers once the row is gone.
    const auto slot = static_cast<size_t>(CurrentSlot());
    if (slot < FObjectList.size())
        FObjectList.erase(FObjectList.begin() + static_cast<std::ptrdiff_t>(slot));
}

void TDataSetRecordObject::Clear()
{
    // The plain pointers go before their owners. Pointers handed out earlier are dangling after
    // this call.
    FObjectList.clear();
    FFullList.clear();
}

// --- TDataOperator: the process-wide connection --------------------------------------

void TDataOperator::SetConnection(TTbConnection* AConnection)
{
    gCurrentConnection = AConnection;
    gDefaultConnection = AConnection;
}

void TDataOperator::ChangeConnection(TTbConnection* AConnection)
{
    if (AConnection)
        gCurrentConnection = AConnection;
}

void TDataOperator::ResetConnection()
{
    gCurrentConnection = gDefaultConnection;
}

TTbConnection* TDataOperator::GetConnection()
{
    return gCurrentConnection;
}

// --- TDataOperator ----------------------------------------------------------------

TDataOperator::TDataOperator(QObject* AOwner) : QObject(AOwner) { }

// No observer can be registered before this opening, and a failed open still leaves a constructed
// operator.
TDataOperator::TDataOperator(const QString& ASQL, QObject* AOwner) : QObject(AOwner)
{
    Activate(ASQL);
}

TDataOperator::~TDataOperator()
{
    // The lookups and record objects refer to the dataset: they go first.
    FInstantLocate.reset();
    FInstantLocateValue.reset();
    FRecNoAssignment.reset();
    FDSRecordObject.reset();
}

TTbQuery& TDataOperator::DataSet()
{
    // A null current connection is passed on as it is; Activate allows for a query without one.
    if (!FDataSet)
        FDataSet = std::make_unique<TTbQuery>(gCurrentConnection);
    return *FDataSet;
}

TObservable& TDataOperator::BeforeOpenEvents()
{
    if (!FBeforeOpenEvents)
        FBeforeOpenEvents = std::make_unique<TObservable>();
    return *FBeforeOpenEvents;
}

TObservable& TDataOperator::AfterOpenEvent()
{
    if (!FAfterOpenEvent)
        FAfterOpenEvent = std::make_unique<TObservable>();
    return *FAfterOpenEvent;
}

void TDataOperator::Activate(const QString& ASQL)
{
    if (FBeforeOpenEvents)
        FBeforeOpenEvents->ExecuteAllEvents(this);
    // Record objects are cleared before the observers run, so an observer that asks for one gets
    // an object of the new opening.
    const auto afterOpen = [this] {
        if (FDSRecordObject)
            FDSRecordObject->Clear();
        if (FAfterOpenEvent)
            FAfterOpenEvent->ExecuteAllEvents(this);
    };
    // The events may throw: only a failed open leaves their errors unheard.
    TScopeFail afterFailedOpen(afterOpen);
    TTbQuery& q = DataSet();
    // The prefix is the query's own connection's; without a profile the
    // macro stands for no prefix.
    const QString sql = q.Connection() ? q.Connection()->NormalizeSQLTableNames(ASQL) : ASQL;
    q.SetSQL(ExpandPrefixMacro(sql, QString()));
    // The result is not used: after a failed open the observers are still told, and they have to
    // test the dataset themselves.
    OpenDataSet(q);
    // Dismissed before the direct call; otherwise an observer that throws would set off the guard
    // and run afterOpen a second time.
    afterFailedOpen.dismiss();
    afterOpen();
}

void TDataOperator::ActivateWithPosSaving(const QString& ASQL)
{
    TTbQuery& q = DataSet();
    // A closed dataset has no position to keep, so it is simply opened.
    if (!q.isOpen()) {
        Activate(ASQL);
        return;
    }
    q.DisableControlsAndSavePos();
    // If Activate throws, the guard turns the controls back on. On the normal path it is dismissed
    // first, so the restore happens once.
    TScopeFail restore([&q] { q.EnableControlsAndRestorePos(); });
    Activate(ASQL);
    restore.dismiss();
    q.EnableControlsAndRestorePos();
}

bool TDataOperator::OpenDataSet(TTbQueryBase& ADataSet)
{
    // A blank text returns before the close below, so a dataset that was open keeps its old rows.
    if (ADataSet.SQL().trimmed().isEmpty())
        return false;
    try {
        if (ADataSet.isOpen())
            ADataSet.close();
        ADataSet.Open();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TDataOperator.OpenDataSet -> ") + ADataSet.SQL());
    } catch (...) {
        LogException(std::current_exception(),
            QStringLiteral("TDataOperator.OpenDataSet -> ") + ADataSet.SQL());
    }
    return false;
}

void TDataOperator::AppendRecord()
{
    DataSet().append();
    DataSet().post();
}

void TDataOperator::Edit()
{
    // Only dsEdit skips the call; an insert under way still reaches edit().
    if (DataSet().state() != dsEdit)
        DataSet().edit();
}

void TDataOperator::Post()
{
    DataSet().post();
}

TDataField& TDataOperator::Field(const QString& AName)
{
    return DataSet().fieldByName(AName);
}

TDataField& TDataOperator::Field(int AIndex)
{
    return DataSet().field(AIndex);
}

TDataField* TDataOperator::FindField(const QString& AName)
{
    return DataSet().findField(AName);
}

bool TDataOperator::IncludesField(const TDataField* AField) const
{
    // Tests the pointer instead of calling DataSet(), so that asking does not create a query.
    // Fields are then compared by address, and a field of the same name in another dataset does
    // not count.
    if (!AField || !FDataSet || !FDataSet->isOpen())
        return false;
    for (int i = 0; i < FDataSet->fieldCount(); ++i)
        if (&FDataSet->field(i) == AField)
            return true;
    return false;
}

QStringList TDataOperator::GetDataSetRecord(TDataSet& ADataSet, TFieldValueGrade AValueGrade)
{
    QStringList r;
    // Field i has its name at entry 2i and its value at 2i + 1, so two records of one dataset can
    // be compared entry by entry.
    r.reserve(ADataSet.fieldCount() * 2);
    for (int i = 0; i < ADataSet.fieldCount(); ++i) {
        const TDataField& f = ADataSet.field(i);
        QVariant v;
        switch (AValueGrade) {
        case fvgOld:
            v = VariantToSQLValue(f.oldValue(), f.dataType());
            break;
        case fvgNew:
            v = VariantToSQLValue(f.newValue(), f.dataType());
            break;
        case fvgCurrent:
            v = FieldValueToSQLValue(f);
            break;
        }
        r.append(f.fieldName());
        // A Null value and an empty text both read as empty in the result.
        r.append(v.isNull() ? QString() : v.toString());
    }
    return r;
}

// --- lookups ------------------------------------------------------------------------

void TDataOperator::EnableInstantLocate(const QStringList& AFields)
{
    // The old lookup goes first; if building the new one throws, none is left and InstantLocate
    // answers false.
    FInstantLocate.reset();
    FInstantLocate = std::make_unique<TInstantLocate>(&DataSet(), true, AFields);
}

bool TDataOperator::InstantLocate(const QVariantList& AValues, bool AGoToRecord)
{
    return FInstantLocate && FInstantLocate->InstantLocateEx(AValues, AGoToRecord);
}

void TDataOperator::DisableInstantLocate()
{
    FInstantLocate.reset();
}

void TDataOperator::EnableInstantLocateValue(
    const QStringList& AFields, int ADefValue, const QString& AField)
{
    FInstantLocateValue.reset();
    // The lookup is prepared in a local and stored only after ReBuild has succeeded, so a
    // half-built one cannot be queried.
    auto lookup = std::make_unique<TInstantLocateValue>(&DataSet(), AField, AFields, false);
    lookup->SetDefValue(ADefValue);
    lookup->ReBuild();
    FInstantLocateValue = std::move(lookup);
}

QVariant TDataOperator::InstantLocateValue(const QVariantList& AValues) const
{
    return FInstantLocateValue ? FInstantLocateValue->InstantLocateValue(VarRecToStrings(AValues))
                               : QVariant();
}

void TDataOperator::DisableInstantLocateValue()
{
    FInstantLocateValue.reset();
}

void TDataOperator::EnableRecNoAssignment(const QStringList& AFields, const QString& AIntField)
{
    FRecNoAssignment.reset();
    FRecNoAssignment =
        std::make_unique<TInstantLocateMultiValue>(&DataSet(), AIntField, AFields, true);
}

QList<qint32> TDataOperator::GetRecNumbers(const QVariantList& AValues) const
{
    return FRecNoAssignment ? FRecNoAssignment->GetValuesEx(AValues) : QList<qint32>();
}

void TDataOperator::DisableRecNoAssignment()
{
    FRecNoAssignment.reset();
}

// --- record objects ---------------------------------------------------------------------

TDataSetRecordObject& TDataOperator::RecordObjects()
{
    // The store keeps a plain pointer to the query. This holds because DataSet() never replaces
    // the query once made, and the destructor drops the store first.
    if (!FDSRecordObject)
        FDSRecordObject = std::make_unique<TDataSetRecordObject>(&DataSet());
    return *FDSRecordObject;
}

TRecordObject* TDataOperator::GetRecordObject()
{
    return RecordObjects().GetRecordObject();
}

void TDataOperator::DeleteRecordObject()
{
    RecordObjects().DeleteRecordObject();
}

}  // namespace tb
