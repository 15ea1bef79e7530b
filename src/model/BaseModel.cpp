/*
 * Loads a page of an entity's records into memory, lets editors change them and collects the
 * changes for whoever saves them. CreateModel has to run before loading, since it fills the column
 * lists that BuildSQL turns into statements. Moving to another record starts a timer, and when it
 * fires the collected changes are cleared and the dependent data is loaded again. Field events of
 * the data sets reach the changes inspector through DataSetDataEvent, and GetPostInfo hands its
 * list over. Code that writes fields on its own account pauses monitoring first, or its writes
 * would count as edits.
 */
#include "model/BaseModel.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlFieldValues.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/mysql/MySqlConnection.h"

namespace tb {

namespace {

// In milliseconds. Each further move restarts the timer, so running quickly through a list loads
// dependent data once, after the last move.
constexpr int kScrollInterval = 300;
const QString kAssigned = QStringLiteral("Assigned");
const QString kLanguageIdInfo = QStringLiteral("language_id");
const QString kUrlAliasId = QStringLiteral("url_alias_id");
const QString kKeyword = QStringLiteral("keyword");

// Literal text of the operators' current connection (escaped by its session).
QString QuotedText(const QString& AText)
{
    // Without a connection the standard renderer quotes the text, so a statement can still be
    // built.
    if (TTbConnection* c = TDataOperator::GetConnection())
        return TConnectionLiteralRenderer(c->Connection()).QuotedString(AText);
    return TStandardLiteralRenderer::Instance().QuotedString(AText);
}

}  // namespace

// --- the editor fields ---------------------------------------------------------------------

void TDataSetFields::SetFieldValue(const QString& AFieldName, const QVariant& AValue)
{
    // The data set is asked for on each call, so these accessors follow a switch to another one.
    // With none, a closed or an empty one, the write is silently dropped.
    TDataSet* ds = FDataSet ? FDataSet() : nullptr;
    if (ds == nullptr || !ds->isOpen() || ds->isEmpty())
        return;
    TDataField* field = ds->findField(AFieldName);
    if (field == nullptr)
        return;
    ds->edit();
    field->setValue(AValue);
    ds->post();
}

QVariant TDataSetFields::GetFieldValue(const QString& AFieldName) const
{
    // An invalid variant stands for both a missing record and an unknown field.
    TDataSet* ds = FDataSet ? FDataSet() : nullptr;
    if (ds == nullptr || !ds->isOpen() || ds->isEmpty())
        return {};
    const TDataField* field = ds->findField(AFieldName);
    return field ? field->value() : QVariant();
}

TDataField* TDataSetFields::GetField(const QString& AFieldName) const
{
    // Unlike the value accessors, this also answers for an open data set without records, whose
    // columns exist already.
    TDataSet* ds = FDataSet ? FDataSet() : nullptr;
    return ds && ds->isOpen() ? ds->findField(AFieldName) : nullptr;
}

bool TDataSetFields::IdIsActive(const QVariant& AId) const
{
    // Compared as text, so the number 5 matches the string "5".
    return AId.toString() == GetId().toString();
}

// --- construction --------------------------------------------------------------------------

TBaseModel::TBaseModel(QObject* AOwner)
    : TOCComponent(AOwner), FDataOperator(std::make_unique<TDataOperator>()),
      FMultiEditDO(std::make_unique<TDataOperator>()), FRefreshDO(std::make_unique<TDataOperator>())
{
    // FRefreshDO gets no such setup: RefreshCurrentRecord just reads from it and closes it, so its
    // events need no watching.
    SetupDataSet(FDataOperator->DataSet());
    SetupDataSet(FMultiEditDO->DataSet());
    FScrollTimer.setSingleShot(true);
    FScrollTimer.setInterval(kScrollInterval);
    QObject::connect(&FScrollTimer, &QTimer::timeout, this, [this] { ScrollTimerFired(); });
    FDOList.SetChangesInspector(this);
}

TBaseModel::~TBaseModel()
{
    // Unsubscribing comes first, so that no entity event reaches a model whose data operators are
    // already gone.
    if (!FSubscribed.IsEmpty())
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TBaseModel::OnEntityChanged), FSubscribed);
    // An exception that left the destructor would end the program, so it is logged instead.
    try {
        FreeDataOperators();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBaseModel.Destroy"));
    }
}

void TBaseModel::CreateModel()
{
    FillFieldLists();
    // The set is kept, so that the destructor unsubscribes exactly what was subscribed here.
    FSubscribed = GetEntityChanges();
    if (!FSubscribed.IsEmpty())
        PubSubEntityChange()->Subscribe(
            TEntityChangeEvent(this, &TBaseModel::OnEntityChanged), FSubscribed);
    CreateDataOperators();
}

void TBaseModel::SetupDataSet(TTbQuery& ADataSet)
{
    // Local updates: posts and deletes stay in memory, only the edit model writes.
    ADataSet.SetUpdatingTable(QString());
    // Blank records are appended and posted by AddNew and RefreshMultiEdit, before their required
    // columns have values.
    ADataSet.setCheckRequired(false);
    // For a field change the number carries the field's address. A field of another data set is
    // passed on as null, which DataSetDataEvent ignores.
    ADataSet.SetOnDataEvent([this, &ADataSet](TDataEvent AEvent, qintptr AInfo) {
        TDataField* field = nullptr;
        if (AEvent == deFieldChange && AInfo != 0) {
            field = reinterpret_cast<TDataField*>(AInfo);
            if (&field->dataSet() != &ADataSet)
                field = nullptr;
        }
        DataSetDataEvent(AEvent, field);
    });
}

TDataOperator* TBaseModel::CreateDataOperator(TDORefreshInfoOperator::TRefreshEvent ARefreshEvent)
{
    auto op = std::make_unique<TDataOperator>();
    SetupDataSet(op->DataSet());
    // Taken before the move: FDependent owns the operator, and the caller gets a plain pointer
    // that it must not delete.
    TDataOperator* result = op.get();
    FDependent.push_back(std::move(op));
    FDOList.Add(result, std::move(ARefreshEvent));
    return result;
}

// Looks through the dependent and the language operators. The main and the multi-edit data sets
// give null.
TDataOperator* TBaseModel::GetDataOperatorByDataSet(const TDataSet* ADataSet) const
{
    for (const auto& op : FDependent)
        if (op->HasDataSet() && &op->DataSet() == ADataSet)
            return op.get();
    for (const auto& [language, op] : FAdditionalLanguages)
        if (op->HasDataSet() && &op->DataSet() == ADataSet)
            return op.get();
    return nullptr;
}

void TBaseModel::PauseMonitoring()
{
    if (FChangesInspector)
        FChangesInspector->StopMonitoring();
}

void TBaseModel::ResumeMonitoring()
{
    if (FChangesInspector)
        FChangesInspector->ResumeMonitoring();
}

void TBaseModel::ResumeScrollMonitor()
{
    // A counter, so two nested suspensions need two resumes; a surplus resume stops at zero.
    if (FStopDSScrollMonitor > 0)
        --FStopDSScrollMonitor;
}

// --- column lists and statements -----------------------------------------------------------

void TBaseModel::FillFieldLists()
{
    // The lists decide what BuildSQL selects. The first two name columns of the main table; a line
    // of the third is split at "=", and the part before it is the field name.
    FEtalonFields.clear();
    FAdditonalFields.clear();
    FExtraFields.clear();
}

QString TBaseModel::GetMainTableFieldsSQL() const
{
    // LIMIT 0 brings the column names without reading a row.
    return QStringLiteral("SELECT * FROM %1 LIMIT 0")
        .arg(QuoteMySQLIdentifier(ci().Prefix() + GetMainTableName()));
}

void TBaseModel::GetAdditionalFieldsList(const QStringList& AEtalon, QStringList& AAdditional)
{
    // Cleared before the query, so a table that cannot be read leaves an empty list and not the
    // previous one.
    AAdditional.clear();
    TDataOperator op;
    op.Activate(GetMainTableFieldsSQL());
    if (!op.HasDataSet() || !op.DataSet().isOpen())
        return;
    // Letter case is ignored: a column "Name" is not additional when the known list has "name".
    for (const QString& name : op.DataSet().fieldNames())
        if (!AEtalon.contains(name, Qt::CaseInsensitive))
            AAdditional.append(name);
}

QString TBaseModel::GetFieldExpression(
    const TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    // An empty expression means that the field is unknown, and AddSelectField then leaves it out
    // of the statement.
    if (AField.isEmpty())
        return {};
    if (FEtalonFields.contains(AField) || FAdditonalFields.contains(AField))
        return ABuilder.mtf(AField);
    return GetExtraFieldExpression(ABuilder, AField);
}

void TBaseModel::AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField) const
{
    const QString expression = GetFieldExpression(ABuilder, AField);
    if (!expression.isEmpty())
        ABuilder.AddSelectFieldExp(expression, AField);
}

bool TBaseModel::CanOrderByField(const QString& AField) const
{
    // The name goes into the statement: only columns the model selects.
    if (AField.trimmed().isEmpty())
        return false;
    if (FEtalonFields.contains(AField) || FAdditonalFields.contains(AField))
        return true;
    for (const QString& line : FExtraFields)
        if (line.section(u'=', 0, 0) == AField)
            return true;
    return false;
}

QString TBaseModel::BuildSQL(TSQLMode AMode) const
{
    TSelectSQLBuilder b(GetMainTableName(), ci().Prefix(), QStringLiteral("t"));
    // Shared by the modes, so that a re-read record has the same columns as the page it is copied
    // into.
    const auto addColumns = [this, &b] {
        for (const QString& f : FEtalonFields)
            AddSelectField(b, f);
        for (const QString& f : FAdditonalFields)
            AddSelectField(b, f);
        for (const QString& line : FExtraFields)
            AddSelectField(b, line.section(u'=', 0, 0));
    };
    // No filter here: a record that no longer matches the filter after an edit can still be read
    // again by its key.
    if (AMode == smRefresh) {
        const QString key = GetKeyFieldName();
        addColumns();
        // The parameter has the key's own name, a key product_id giving ":product_id".
        // RefreshCurrentRecord binds the id under that same name.
        b.AddWhereCondition(GetFieldExpression(b, key) + QStringLiteral(" = :") + key);
        return b.ToString();
    }
    AddFilterConditions(b);
    addColumns();
    // Returns before paging and order are added, so the count covers the records of all pages.
    if (AMode == smRecordCount)
        return b.ToRecordCountString();
    if (AMode == smMultiEdit) {
        // Columns without rows, for RefreshMultiEdit and for AddNew on a closed list, which then
        // append a blank record.
        b.SetLimit(0, 0);
        return b.ToString();
    }
    // Page 3 at 50 rows skips 100. Page 0 or less counts as the first, and 0 rows per page means
    // no limit.
    if (FRowsPerPage > 0)
        b.SetLimit(FRowsPerPage * qMax(0, FPageNumber - 1), FRowsPerPage);
    // An order field that the model does not select is ignored and raises no error.
    if (CanOrderByField(FOrderByField)) {
        QString orderField = FOrderByField;
        // As text "10" sorts before "9". The cast value is selected under a second name, such as
        // modelAsNumericField, and the order goes by that name.
        if (FOrderAsNumeric) {
            orderField += QStringLiteral("AsNumericField");
            b.AddSelectFieldExp(QStringLiteral("CAST(") + GetFieldExpression(b, FOrderByField)
                    + QStringLiteral(" AS UNSIGNED INTEGER)"),
                orderField);
        }
        b.AddOrderCondition(QuoteMySQLIdentifier(orderField), FOrderByDescending);
    }
    return b.ToString();
}

// --- loading -------------------------------------------------------------------------------

void TBaseModel::Refresh()
{
    FIsNew = false;
    FDataOperator->Activate(BuildSQL(smPage));
}

void TBaseModel::HardRefresh()
{
    // The column lists are filled again before Refresh builds its statement from them. Language
    // operators are remade only if something has asked for them already.
    FillFieldLists();
    if (FLanguagesMade)
        CreateAndFillAdditionalLanguagesData();
    Refresh();
}

int TBaseModel::CurrentID()
{
    TTbQuery& ds = MainDataSet();
    // -1 stands for no open list, no record or no id column.
    if (!ds.isOpen() || ds.isEmpty())
        return -1;
    const TDataField* f = ds.findField(GetIDFieldName());
    return f ? static_cast<int>(f->asInteger(-1)) : -1;
}

bool TBaseModel::IsEmpty()
{
    TTbQuery& ds = MainDataSet();
    return !ds.isOpen() || ds.isEmpty();
}

void TBaseModel::RefreshCurrentRecord()
{
    FIsNew = false;
    PauseMonitoring();
    SuspendScrollMonitor();
    // The copied values are no edits and the post is no move to another record. The guard lifts
    // both pauses on an exception too.
    const TScopeExit resume([this] {
        ResumeMonitoring();
        ResumeScrollMonitor();
    });
    TTbQuery& ds = MainDataSet();
    const int id = CurrentID();
    // A record without a valid id skips the query, but its dependent data is still reset below.
    if (id >= 0) {
        TTbQuery& fresh = FRefreshDO->DataSet();
        fresh.SetSQL(BuildSQL(smRefresh));
        fresh.ParamByName(GetKeyFieldName()).setValue(id);
        if (TDataOperator::OpenDataSet(fresh) && !fresh.isEmpty()) {
            ds.edit();
            // Matched by name, not by position; a column that the page lacks is skipped.
            for (int i = 0; i < fresh.fieldCount(); ++i)
                if (TDataField* target = ds.findField(fresh.field(i).fieldName()))
                    target->setValue(fresh.field(i).value());
            ds.post();
        }
        fresh.close();
    }
    // Runs before the guard ends, so fields written while dependent data loads are not tracked.
    AfterRecordChanged();
}

void TBaseModel::RefreshMultiEdit()
{
    FMultiEditDO->Activate(BuildSQL(smMultiEdit));
    TTbQuery& ds = FMultiEditDO->DataSet();
    if (!ds.isOpen())
        return;
    PauseMonitoring();
    const TScopeExit resume([this] { ResumeMonitoring(); });
    // The statement returns no rows, so the editors get this one blank record to work on.
    ds.append();
    ds.post();
}

void TBaseModel::SetMultiEditMode(bool AValue)
{
    if (AValue == FMultiEditMode)
        return;
    // The blank record is ready before the flag and the callback, so that editors switching over
    // find an open data set.
    if (AValue)
        RefreshMultiEdit();
    FMultiEditMode = AValue;
    if (FOnEditorDataSetChanged)
        FOnEditorDataSetChanged();
    FScrollTimer.start();
}

void TBaseModel::RefreshDO(TDataOperator* ADataOperator, bool AForce)
{
    if (ADataOperator == nullptr)
        return;
    // Language operators are not kept in FDOList, so they are loaded directly, whether or not a
    // refresh is forced.
    for (const auto& [language, op] : FAdditionalLanguages)
        if (op.get() == ADataOperator) {
            PauseMonitoring();
            const TScopeExit resume([this] { ResumeMonitoring(); });
            RefreshAdditionalLanguageData(ADataOperator);
            return;
        }
    if (AForce)
        FDOList.ForceRefresh(ADataOperator);
    else
        FDOList.RefreshIfNeeded(ADataOperator);
}

void TBaseModel::AddNew()
{
    // A second call while a new record is pending does not append another one.
    if (FIsNew)
        return;
    SuspendScrollMonitor();
    const TScopeExit resume([this] { ResumeScrollMonitor(); });
    TTbQuery& ds = MainDataSet();
    // A closed list is opened with columns but no rows, so that there is something to append to.
    if (!ds.isOpen())
        FDataOperator->Activate(BuildSQL(smMultiEdit));
    FIsNew = true;
    PauseMonitoring();
    {
        const TScopeExit resumeMonitoring([this] { ResumeMonitoring(); });
        ds.append();
        ds.post();
    }
    // This clears the changes inspector, so it has to come before the first values are registered
    // further down.
    AfterRecordChanged();
    {
        PauseMonitoring();
        const TScopeExit resumeMonitoring([this] { ResumeMonitoring(); });
        ds.edit();
        InitNewRecord();
        ds.post();
    }
    // What shows the record shows its first values too.
    if (FOnDSScrollAction)
        FOnDSScrollAction();
    // The values the entity gives a new record are edits of it: a save
    // writes them even when the user types nothing more.
    if (!FChangesInspector)
        return;
    // InitNewRecord wrote with monitoring paused, so its values are registered here by hand,
    // together with those of the open language data sets.
    QList<TDataSet*> sets{&ds};
    for (const auto& [language, op] : FAdditionalLanguages)
        if (op->HasDataSet() && op->DataSet().isOpen() && !op->DataSet().isEmpty())
            sets.append(&op->DataSet());
    for (TDataSet* set : sets)
        for (int i = 0; i < set->fieldCount(); ++i) {
            TDataField* field = &set->field(i);
            if (field->fieldName() == GetIDFieldName() || field->isNull()
                || field->asString().isEmpty())
                continue;
            TObjectInfoOperator op;
            const TChangesInspector::TThing thing = FillObjectInfo(op, *field);
            if (!thing)
                continue;
            // The old value is forced to empty, so that a first value of 1 is registered as a
            // change from "" to "1".
            op.SetOldValue(QString());
            FChangesInspector->AddOrCheck(thing, op.ObjectInfo());
        }
}

void TBaseModel::SetNewRecordId(int AId)
{
    TTbQuery& ds = MainDataSet();
    TDataField* f = ds.isOpen() && !ds.isEmpty() ? ds.findField(GetIDFieldName()) : nullptr;
    if (f == nullptr || AId <= 0)
        return;
    // The id is assigned to the record, not typed by the user, so it must not show up as a change.
    // FIsNew stays as it is.
    PauseMonitoring();
    const TScopeExit resume([this] { ResumeMonitoring(); });
    ds.edit();
    f->setValue(AId);
    ds.post();
}

bool TBaseModel::MoveTo(qsizetype ARecNo)
{
    TTbQuery& ds = MainDataSet();
    // Record numbers start at 1. A number out of range or the current one moves nothing and still
    // returns true; false means that the move was refused or its target is gone.
    if (!ds.isOpen() || ARecNo < 1 || ARecNo > ds.recordCount() || ARecNo == ds.recNo())
        return true;
    if (!StopScrollMonitor() && FBeforeScrollActions && !FBeforeScrollActions())
        return false;
    // The automatic post may have re-read the list.
    if (ARecNo > ds.recordCount())
        return false;
    ds.setRecNo(ARecNo);
    // While scroll monitoring is suspended, neither the question before the move nor the later
    // reload takes place.
    if (!StopScrollMonitor())
        FScrollTimer.start();
    return true;
}

void TBaseModel::ScrollTimerFired()
{
    FScrollTimer.stop();
    // Called from the event loop, where no caller could handle an exception.
    try {
        AfterRecordChanged();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBaseModel.AfterRecordChanged"));
    }
}

void TBaseModel::AfterRecordChanged()
{
    // The order matters: changes of the record just left are dropped before data of the next one
    // loads, or they would be listed under the wrong id.
    FDOList.ResetAll();
    if (FChangesInspector)
        FChangesInspector->Clear();
    LoadDependentData();
    if (FOnDSScrollAction)
        FOnDSScrollAction();
}

// --- edit tracking -------------------------------------------------------------------------

void TBaseModel::DataSetDataEvent(TDataEvent AEvent, TDataField* AField)
{
    if (AEvent == deFieldChange && AField && FChangesInspector
        && !FChangesInspector->IsStopMonitoring())
        CheckField(*AField);
}

QString TBaseModel::FieldText(const QVariant& AValue, const TDataField& AField)
{
    // Old and new values both pass through the column's type, so that equal values give equal
    // text. Null becomes an empty text.
    const QVariant v = VariantToSQLValue(AValue, AField.dataType());
    return v.isNull() ? QString() : v.toString();
}

void TBaseModel::CheckField(TDataField& AField)
{
    if (!FChangesInspector)
        return;
    TObjectInfoOperator op;
    const TChangesInspector::TThing thing = FillObjectInfo(op, AField);
    if (thing)
        FChangesInspector->AddOrCheck(thing, op.ObjectInfo());
}

TChangesInspector::TThing TBaseModel::FillFieldObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField, const QString& ATable)
{
    AOperator.SetName(AField.fieldName());
    AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
    AOperator.SetNewValue(FieldText(AField.value(), AField));
    AOperator.SetTable(ATable);
    int language = -1;
    GetFieldLanguageId(AField, language);
    AOperator.SetLanguage(language);
    // The field's address identifies the change, so a later edit of the same field meets the same
    // entry.
    return &AField;
}

TChangesInspector::TThing TBaseModel::FillDetailRowObjectInfo(
    TObjectInfoOperator& AOperator, TDataOperator& ADataOperator, const QString& ATable)
{
    TTbQuery& rows = ADataOperator.DataSet();
    AOperator.SetTable(ATable);
    AOperator.SetLanguage(-1);
    const TDataField* key = rows.findField(GetDOKeyFieldName(&ADataOperator));
    // A row without a key, or with a key of 0 or less, counts as added and is named "-1". A row
    // with key 7 is named "7" and carries its original values as the old value.
    const bool added = !key || key->isNull() || key->asInteger(0) <= 0;
    AOperator.SetName(added ? QStringLiteral("-1") : key->asString());
    if (added)
        AOperator.SetOldValue(QString());
    else
        AOperator.SetOldValueAsArray(ADataOperator.OriginRecord());
    AOperator.SetNewValueAsArray(ADataOperator.CurrentRecord());
    return ADataOperator.GetRecordObject();
}

TChangesInspector::TThing TBaseModel::FillUrlAliasObjectInfo(
    TObjectInfoOperator& AOperator, TDataField& AField)
{
    AOperator.SetTable(ci().UrlAliasTable());
    AOperator.SetOldValue(FieldText(AField.oldValue(), AField));
    AOperator.SetNewValue(FieldText(AField.value(), AField));
    const TDataField* id = AField.dataSet().findField(kUrlAliasId);
    const QString name = id ? id->asString().trimmed() : QString();
    // The blank row that OpenUrlAliasData appends has no id, so its keyword is reported as an
    // addition.
    AOperator.SetName(name.isEmpty() ? QStringLiteral("-1") : name);
    AOperator.SetLanguage(-1);
    return &AField;
}

void TBaseModel::DeleteDetailRow(TDataOperator& ADataOperator)
{
    TTbQuery& ds = ADataOperator.DataSet();
    if (!ds.isOpen() || ds.isEmpty())
        return;
    // Three cases: a row added in this edit, a row not touched so far, and a row with changes
    // already registered. The last two end as an entry named "-2", whose new value is the id of
    // the deleted row.
    if (FChangesInspector && !FChangesInspector->IsStopMonitoring()) {
        TRecordObject* thing = ADataOperator.GetRecordObject();
        TObjectInfoOperator record(FChangesInspector->GetObjectInfo(thing));
        bool add = true;
        if (record.NameAsString() == QStringLiteral("-1")) {
            // Added in this edit: the addition is undone.
            record.SetNewValue(record.OldValue());
        } else if (record.IsEmpty()) {
            // Fills in the table and the language; the name and both values are then replaced.
            if (ds.fieldCount() > 0)
                FillObjectInfo(record, ds.field(0));
            // The old value of a detail row is its name/value list.
            record.SetOldValueAsArray(ADataOperator.OriginRecord());
            const TDataField* key = ds.findField(GetDOKeyFieldName(&ADataOperator));
            const int id = key ? static_cast<int>(key->asInteger(0)) : 0;
            record.SetNewValue(QString::number(id));
            record.SetName(QStringLiteral("-2"));
            // A row without an id has nothing to delete in the database, so no entry is made.
            add = id != 0;
        } else {
            // Read from the name before the name is overwritten: an edited row named "7" becomes
            // "-2" with new value "7".
            const int id = record.NameAsInteger();
            FChangesInspector->RemoveControl(thing, true);
            record.SetNewValue(QString::number(id));
            record.SetName(QStringLiteral("-2"));
        }
        if (add)
            FChangesInspector->AddOrCheck(thing, record.ObjectInfo());
    }
    // Comes after the registration above, which uses the record object as the identity of the
    // entry.
    ADataOperator.DeleteRecordObject();
    PauseMonitoring();
    const TScopeExit resume([this] { ResumeMonitoring(); });
    ds.deleteRecord();
}

TPostInfo TBaseModel::GetPostInfo()
{
    TPostInfo info;
    info.IDFieldName = GetIDFieldName();
    info.ID = CurrentID();
    info.IsNew = FIsNew;
    if (FChangesInspector) {
        QStringList tables;
        info.Changes = FChangesInspector->GetChanges(&tables);
        info.ChangedTables = tables.join(u'\n');
    }
    return info;
}

int TBaseModel::GetAllPagesRecordCount()
{
    try {
        // -1 means that the count is unknown, which differs from a count of 0.
        return FSQLProcessor.GetSQLResultAsInteger(BuildSQL(smRecordCount), -1);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TBaseModel.GetAllPagesRecordCount"));
        return -1;
    }
}

QVariant TBaseModel::GetValue(const QString& AField, const QVariant& ADefault)
{
    TTbQuery& ds = MainDataSet();
    // In multi-edit mode there is no single current record to read from, so the default is
    // returned.
    if (FMultiEditMode || !ds.isOpen() || ds.isEmpty())
        return ADefault;
    const TDataField* f = ds.findField(AField);
    if (f == nullptr || f->isNull())
        return ADefault;
    return f->value();
}

QString TBaseModel::GetValueAsString(const QString& AField, const QString& ADefault)
{
    return GetValue(AField, ADefault).toString();
}

bool TBaseModel::IsMainDataSetField(const TDataField& AField) const
{
    return &AField.dataSet() == &FDataOperator->DataSet()
        || &AField.dataSet() == &FMultiEditDO->DataSet();
}

bool TBaseModel::GetFieldLanguageId(const TDataField& AField, int& ALanguageId) const
{
    // The result tells whether the field belongs to a language data set; the id stays -1 if its
    // entry cannot be read. An entry "language_id=2" gives 2.
    ALanguageId = -1;
    for (const auto& [language, op] : FAdditionalLanguages) {
        if (!op->HasDataSet() || &op->DataSet() != &AField.dataSet())
            continue;
        bool ok = false;
        for (const QString& line : op->DataInfo())
            if (line.section(u'=', 0, 0) == kLanguageIdInfo) {
                const int id = line.section(u'=', 1).toInt(&ok);
                ALanguageId = ok ? id : -1;
            }
        return true;
    }
    return false;
}

// --- languages -----------------------------------------------------------------------------

const std::map<int, std::unique_ptr<TDataOperator>>& TBaseModel::AdditionalLanguagesData()
{
    // Made on first use and kept until ClearAdditionalLanguagesData drops them.
    if (!FLanguagesMade)
        CreateAndFillAdditionalLanguagesData();
    return FAdditionalLanguages;
}

void TBaseModel::ClearAdditionalLanguagesData()
{
    FAdditionalLanguages.clear();
    FLanguagesMade = false;
}

void TBaseModel::CreateAndFillAdditionalLanguagesData()
{
    FAdditionalLanguages.clear();
    // Set before the early return, so a shop without a language list is not asked again on each
    // access.
    FLanguagesMade = true;
    IStoreLanguages* languages = ci().sl();
    if (languages == nullptr)
        return;
    const int current = languages->GetCurrentLanguage().toInt();
    for (languages->First(); !languages->GetEof(); languages->Next()) {
        bool ok = false;
        const int id = languages->GetFieldValue(QStringLiteral("language_id")).toInt(&ok);
        // With languages 1, 2 and 3 and 1 as the current one, operators are made for 2 and 3.
        if (!ok || id == current)
            continue;
        auto op = std::make_unique<TDataOperator>();
        SetupDataSet(op->DataSet());
        // GetFieldLanguageId reads this entry back to tell which language a changed field belongs
        // to.
        op->DataInfo().append(kLanguageIdInfo + u'=' + QString::number(id));
        FAdditionalLanguages[id] = std::move(op);
    }
}

// --- stores and keywords -------------------------------------------------------------------

void TBaseModel::GetStoresList(TDataOperator& ADataOperator, bool AForAssignment)
{
    if (AForAssignment) {
        // The default store is added by the UNION with id 0. Assigned starts at 0 and is set by
        // SetAssignedByIdList.
        ADataOperator.Activate(QStringLiteral(
            "SELECT `store_id`, `name`, 0 AS Assigned FROM /*PREFIX*/store UNION SELECT 0, "
            "'Default', 0; "));
    } else {
        ADataOperator.Activate(QStringLiteral("SELECT `store_id`, `name`, `url` FROM "
                                              "/*PREFIX*/store UNION SELECT 0, 'Default', ")
            + QuotedText(ci().StoreUrl()) + QStringLiteral("; "));
    }
    ADataOperator.DataSet().SetUpdatingTable(QString());
    ADataOperator.DataSet().setCheckRequired(false);
}

void TBaseModel::SetAssignedByIdList(
    TDataOperator& ADataOperator, const QString& AIdList, const QString& AKeyField)
{
    QStringList ids;
    for (const QString& id : AIdList.split(u',', Qt::SkipEmptyParts))
        ids.append(id.trimmed());
    // The trimmed ids, "1, 3" giving 1 and 3, are kept even if the data set is closed and no row
    // can be marked.
    ADataOperator.DataInfo() = ids;
    TTbQuery& ds = ADataOperator.DataSet();
    if (!ds.isOpen())
        return;
    TDataField* assigned = ds.findField(kAssigned);
    TDataField* key = ds.findField(AKeyField);
    if (assigned == nullptr || key == nullptr)
        return;
    HIterate(
        ds,
        [&](TDataSet& d) {
            d.edit();
            // Rows that are not in the list get 0, so marks from an earlier list do not remain.
            assigned->setValue(ids.contains(key->asString().trimmed()) ? 1 : 0);
            d.post();
            return false;
        },
        true, true);
}

void TBaseModel::OpenUrlAliasData(TDataOperator& ADataOperator, const QString& AQueryPrefix)
{
    const int id = CurrentID();
    // The prefix and the id form the lookup text: "product_id=" and 42 give "product_id=42".
    // Without a current record the id is -1.
    const QString query = QuotedText(AQueryPrefix + QString::number(id));
    const QString table = QuoteMySQLIdentifier(ci().Prefix() + ci().UrlAliasTable());
    QString sql;
    if (ci().IsOpenCart3()) {
        // One keyword per store and language from 3.0 on: the default
        // store's in the current language.
        const int language = ci().sl() ? ci().sl()->GetCurrentLanguage().toInt() : 1;
        // The id is selected under the older column name, so FillUrlAliasObjectInfo finds it with
        // either table.
        sql = QStringLiteral("SELECT `seo_url_id` AS `url_alias_id`, `keyword` FROM %1 WHERE "
                             "`query` = %2 AND `store_id` = 0 AND `language_id` = %3 LIMIT 1")
                  .arg(table, query)
                  .arg(language);
    } else {
        sql = QStringLiteral("SELECT `url_alias_id`, `keyword` FROM %1 WHERE `query` = %2 LIMIT 1")
                  .arg(table, query);
    }
    ADataOperator.Activate(sql);
    TTbQuery& ds = ADataOperator.DataSet();
    // A record without a keyword still needs a row for the editor to write into; adding it is not
    // an edit.
    if (ds.isOpen() && ds.isEmpty()) {
        PauseMonitoring();
        const TScopeExit resume([this] { ResumeMonitoring(); });
        ds.append();
        ds.post();
    }
}

}  // namespace tb
