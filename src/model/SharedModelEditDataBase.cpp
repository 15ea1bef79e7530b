/*
 * Loads a record and its dependent rows for editing, turns each field change into a pending
 * change, and writes the pending changes as one script. Models form a tree: the root owns the
 * changes manager and the applier, and its children share these and the id list. StartEditing
 * loads the rows, field changes then pass through Check into the changes manager under a
 * placeholder id, and Post has CollectChanges put the real ids in before the applier runs. In
 * batch (idle) mode one template row stands for all the ids of the list. AfterConstruction has to
 * run before a model is used, since the constructor sets neither the names nor the SQL.
 */
#include "model/SharedModelEditDataBase.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QPointer>

#include <algorithm>
#include <stdexcept>

namespace tb {

namespace {

// The text an old value of a Null written in batch mode is recorded with,
// so that writing the Null is never dropped as no change.
const QString kBatchNullOldValue = QStringLiteral("'NULL'");

QString IdListText(const QList<int>& AIds)
{
    // An empty list gives an empty text; ids 3, 7 and 9 give "3,7,9", a form the applier accepts
    // unquoted in a key condition.
    QStringList parts;
    parts.reserve(AIds.size());
    for (int id : AIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

}  // namespace

// A model whose owner is another edit model joins that model's tree and borrows the shared objects
// as plain pointers, so the root has to outlive it. With another owner, or none, it becomes a root
// and creates them. The id list is one object for the whole tree: changing it in one model changes
// it for the others.
TSharedModelEditDataBase::TSharedModelEditDataBase(QObject* AOwner, const QVariant& ALanguage)
    : TConnectionInfoComponent(AOwner), FLanguage(ALanguage)
{
    // Checked first because the root branch reads the prefix and the store connection through it.
    if (Fci == nullptr)
        throw EProgrammingError(QStringLiteral("an edit model needs a connection information"));
    if (auto* parent = dynamic_cast<TSharedModelEditDataBase*>(AOwner)) {
        FParent = parent;
        FRoot = parent->FRoot;
        FChangesManager = parent->FChangesManager;
        FIdList = parent->FIdList;
        FApplier = parent->FApplier;
        parent->FChildren.append(this);
    } else {
        FRoot = this;
        FOwnChangesManager = std::make_unique<TChangesManager>();
        FChangesManager = FOwnChangesManager.get();
        FIdList = std::make_shared<QList<int>>();
        FOwnApplier = std::make_unique<TSharedApplierBase>(Store(), Fci->Prefix());
        FApplier = FOwnApplier.get();
    }
    FDataSet = std::make_unique<TTbModelQuery>(ALanguage);
    // The rows are edited, never shown as HTML: only the columns the shop
    // keeps escaped read decoded, exactly.
    FDataSet->SetReplaceHtmlCodes(false);
    // The callback asks for the column when it is called, so it may refer to the main table name,
    // which AfterConstruction sets later.
    FDataSet->SetShopTextColumns([this](const QString& AField) { return IsShopTextField(AField); });
}

// The order matters: the SQL needs the id field and table names, and the children come last
// because their key column is this model's id field.
void TSharedModelEditDataBase::AfterConstruction()
{
    FIdFieldName = GetIdFieldName();
    FMainTableName = GetMainTableName();
    RebuildSql();
    CreateChildModels();
}

TSharedModelEditDataBase::~TSharedModelEditDataBase()
{
    // Nothing that happens to the rows during teardown may be recorded as an edit.
    cm().StopMonitoring();
    BeforeFreeChildren();
    // Deleting from the end works without an iterator, because each child's destructor removes it
    // from this list; that removal is also what ends the loop.
    while (!FChildren.isEmpty())
        delete FChildren.last();  // each leaves the list itself
    // A child resumes recording because the root's changes manager lives on after it. A root does
    // not, as its manager is destroyed with it.
    if (FParent) {
        FParent->FChildren.removeOne(this);
        cm().ResumeMonitoring();
    }
}

IStoreConnection& TSharedModelEditDataBase::Store() const
{
    if (Fci->smc() == nullptr)
        throw EProgrammingError(
            QStringLiteral("the connection information has no store connection"));
    return *Fci->smc();
}

// Null unless exactly one record is selected: {5} gives 5, while {}, {5, 7} and {0} give Null.
QVariant TSharedModelEditDataBase::Id() const
{
    if (FIdList->size() != 1 || FIdList->first() == 0)
        return {};
    return FIdList->first();
}

void TSharedModelEditDataBase::SetIsIdle(bool AValue)
{
    // An unchanged value stops here, so the children are not visited either.
    if (FIsIdle == AValue)
        return;
    FIsIdle = AValue;
    for (TSharedModelEditDataBase* child : FChildren)
        child->SetIsIdle(AValue);
}

// --- SQL ------------------------------------------------------------------------

QString TSharedModelEditDataBase::KeyColumn() const
{
    // Child rows are looked up by the id column of their direct parent, not of the root.
    return FParent ? FParent->FIdFieldName : FIdFieldName;
}

void TSharedModelEditDataBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    AddKeyCondition(ABuilder);
}

void TSharedModelEditDataBase::AddKeyCondition(TSelectSQLBuilder& ABuilder)
{
    // One select serves two uses: with a parameter for the dataset's SQL, and with the id written
    // in for the query LoadRecords sends.
    if (FBuildingWithParam) {
        ABuilder.AddWhereConditionWithParam(QStringLiteral("t"), KeyColumn());
        return;
    }
    // Several or no ids load no row: "= NULL" is never true.
    ABuilder.AddWhereCondition(QStringLiteral("t"), KeyColumn(), LoadedId());
}

QVariant TSharedModelEditDataBase::LoadedId() const
{
    // A typed Null integer stands for "no single id", so {3, 7} selects nothing and
    // PrepareEditRecord then adds the row to edit.
    return FActiveIds.size() == 1 ? QVariant(FActiveIds.first())
                                  : QVariant(QMetaType::fromType<int>());
}

QString TSharedModelEditDataBase::BuildSql(bool AWithParam)
{
    // The flag travels to AddKeyCondition through BuildSelectSQL, which takes no such argument; it
    // goes back to true once the select is built.
    FBuildingWithParam = AWithParam;
    TSelectSQLBuilder builder(SelectTableName(), Fci->Prefix(), QStringLiteral("t"));
    BuildSelectSQL(builder);
    FBuildingWithParam = true;
    return builder.ToString();
}

void TSharedModelEditDataBase::RebuildSql()
{
    FDataSet->SetSQL(BuildSql(true));
    TSelectSQLBuilder builder(FMainTableName, Fci->Prefix(), QStringLiteral("t"));
    builder.AddSelectAllFields(QStringLiteral("t"));
    // A limit of 0 returns the column list without any row, which is all GetFieldNames needs.
    builder.SetLimit(0);
    FSelectFieldsOnlySQL = builder.ToString();
    // The names belong to the former SQL; emptying them makes the next GetFieldNames ask the
    // server again.
    FFieldsNames.clear();
}

const QStringList& TSharedModelEditDataBase::GetFieldNames()
{
    // Asked once and then kept until RebuildSql empties the list. The table's columns come first,
    // then the dataset's fields beyond its data fields, each name once.
    if (FFieldsNames.isEmpty()) {
        const auto result = Store().Connection().query(FSelectFieldsOnlySQL);
        for (int i = 0; i < result->columnCount(); ++i)
            if (!FFieldsNames.contains(result->fields().at(i).name))
                FFieldsNames.append(result->fields().at(i).name);
        const TDataSet& data = FDataSet->Data();
        for (int i = data.dataFieldCount(); i < data.fieldCount(); ++i)
            if (!FFieldsNames.contains(data.field(i).fieldName()))
                FFieldsNames.append(data.field(i).fieldName());
    }
    return FFieldsNames;
}

bool TSharedModelEditDataBase::HasField(const QString& AFieldName)
{
    return GetFieldNames().contains(AFieldName, Qt::CaseInsensitive);
}

// --- Loading -------------------------------------------------------------------------

void TSharedModelEditDataBase::StartEditing(bool AForce)
{
    // The ids are sorted so that the same selection made in another order, {7, 3} after {3, 7},
    // does not count as new and reload the rows. Batch mode loads afresh on every call.
    std::sort(FIdList->begin(), FIdList->end());
    if (AForce || !SameIds(*FIdList, FActiveIds) || FIsIdle) {
        ResetEditState();
        LoadData();
        PrepareEditRecord();
    }
}

void TSharedModelEditDataBase::StartEditing(int AID, bool AForce)
{
    *FIdList = {AID};
    StartEditing(AForce);
}

// Runs before LoadData, which reads the active ids to build its condition. Old values kept from
// the rows loaded before must not be compared with the new ones.
void TSharedModelEditDataBase::ResetEditState()
{
    FCurrentUK = TUpdateKind::ukModify;
    FActiveIds = *FIdList;
    FOldValues.clear();
    FFreshBatchRow = false;
}

void TSharedModelEditDataBase::LoadData()
{
    // Filling fields fires their change handlers; with recording stopped, loaded values do not
    // become pending changes. The scope guard resumes it even when the query throws.
    cm().StopMonitoring();
    const TScopeExit resume([this] { cm().ResumeMonitoring(); });
    // Batch mode needs one real query to give the dataset its fields; after that the open dataset
    // is emptied and refilled without asking the server.
    if (FIsIdle && FDataSet->Active())
        LoadIdle();
    else
        LoadRecords();
}

void TSharedModelEditDataBase::LoadIdle()
{
    TDataSet& data = FDataSet->Data();
    while (!data.isEmpty()) {
        data.first();
        data.deleteRecord();
    }
    // For an insert the dataset stays empty on purpose: PrepareEditRecord takes an empty dataset
    // as the sign to append a row and switch to the insert kind. The flag is read from the root,
    // since the children are loaded in the same pass.
    if (!FRoot->FInsertCalled) {
        data.append();
        // With several ids selected Id() is Null, and so is the key of the template row.
        if (TDataField* key = data.findField(KeyColumn()))
            key->setValue(Id());
        data.post();
    }
    // Tells GetOldValue that the other columns of this row have no earlier value.
    FFreshBatchRow = true;
}

void TSharedModelEditDataBase::LoadRecords()
{
    FDataSet->Open(Store().Connection().query(BuildSql(false)));
    // The handlers go onto the fields after each opening of the dataset, before anyone edits the
    // row.
    AttachFields();
}

void TSharedModelEditDataBase::AttachFields()
{
    TDataSet& data = FDataSet->Data();
    // A row may be posted here while required columns are still empty, as the template row of
    // batch mode is.
    data.setCheckRequired(false);
    for (int i = 0; i < data.dataFieldCount(); ++i)
        data.field(i).setOnChange([this](TDataField& AField) { FieldChanged(AField); });
}

// Makes sure there is a row to edit. An empty dataset gets one, which in single editing is a new
// record; otherwise it is a template for the selected ids. The children are started afterwards,
// once this model's row exists.
void TSharedModelEditDataBase::PrepareEditRecord()
{
    TDataSet& data = FDataSet->Data();
    if (data.isEmpty()) {
        data.append();
        // The key is written with recording stopped, as it identifies the row and is not an edit
        // by the user.
        cm().StopMonitoring();
        if (TDataField* key = data.findField(KeyColumn()))
            key->setValue(Id());
        cm().ResumeMonitoring();
        if (IsSingleEditMode()) {
            // Set before InitDataChange, which copies it into the change; set later, the new
            // record would be recorded as an update.
            FCurrentUK = TUpdateKind::ukInsert;
            if (IsRoot()) {
                // The new record is written even when no column changes.
                TDataChangeOperator& dco = cm().dco();
                dco.New(this);
                if (InitDataChange(dco))
                    CommitCurrentChange();
            }
            // Runs with recording on again, so default values set here are recorded with the new
            // record.
            InitNewRecord();
        }
        data.post();
    }
    // The children follow the same ids (in mass editing with a template row).
    for (TSharedModelEditDataBase* child : FChildren)
        if (!child->LeftOutOfBatch())
            child->StartEditing(false);
}

// --- Recording -------------------------------------------------------------------------

void TSharedModelEditDataBase::FieldChanged(TDataField& AField)
{
    // Handlers fire for loaded values too; those arrive while recording is stopped and are ignored
    // here.
    if (cm().IsActive())
        Check(AField.fieldName());
}

QString TSharedModelEditDataBase::OldValueKey(const QString& AFieldName) const
{
    // The row's key: the parent's key column, or for child rows that do not
    // carry it (one row per store, per store and language) their own id, so
    // that every row keeps the old values of its own columns.
    // Rows of several per parent (images, options) add their own id: they
    // share the parent's key, and one row's old value is not another's.
    const bool open = FDataSet->Data().isOpen();
    // A root row with id 12 gives "12|name". A child row 40 under parent 12 gives "12|40|name",
    // and if it does not carry the parent's column, "40|40|name". With the dataset closed the key
    // is "|name".
    const TDataField* key = open ? GetField(KeyColumn()) : nullptr;
    if (key == nullptr && open)
        key = GetField(FIdFieldName);
    const TDataField* own =
        open && key != nullptr && FIdFieldName != KeyColumn() ? GetField(FIdFieldName) : nullptr;
    return (key ? key->asString() : QString()) + u'|' + (own ? own->asString() + u'|' : QString())
        + AFieldName;
}

QVariant TSharedModelEditDataBase::GetOldValue(const QString& AFieldName)
{
    // The row batch mode made for the record holds its key and nothing else:
    // every other column's old value is Null, as the first one recorded would
    // be, and none is kept (unless one was set, SetOldValue).
    if (FFreshBatchRow && FIsIdle && FOldValues.isEmpty()
        && AFieldName.compare(KeyColumn(), Qt::CaseInsensitive) != 0)
        return {};
    // The first old value asked for is kept, so later edits of the same field are still compared
    // with the value from before the first one.
    const QString key = OldValueKey(AFieldName);
    const auto it = FOldValues.constFind(key);
    if (it != FOldValues.cend())
        return it.value();
    const TDataField* field = GetField(AFieldName);
    const QVariant value = field ? field->oldValue() : QVariant();
    FOldValues.insert(key, value);
    return value;
}

void TSharedModelEditDataBase::SetOldValue(const QString& AFieldName, const QVariant& AValue)
{
    // Replaces whatever old value was kept, and the next Check of this field in this row compares
    // with it.
    FOldValues.insert(OldValueKey(AFieldName), AValue);
}

void TSharedModelEditDataBase::Check(const QString& AFieldName)
{
    const TDataField* field = GetField(AFieldName);
    if (!field)
        return;
    const QVariant newValue = field->value();
    QVariant oldValue = GetOldValue(AFieldName);
    // The old value is replaced for this comparison alone; the one kept by GetOldValue stays as it
    // was.
    if (FIsIdle && newValue.isNull())
        oldValue = kBatchNullOldValue;
    Check(AFieldName, oldValue, newValue);
}

void TSharedModelEditDataBase::Check(
    const QString& AFieldName, const QVariant& AOldValue, const QVariant& ANewValue)
{
    TDataChangeOperator& dco = cm().dco();
    // The operator belongs to the shared changes manager and is reused for each change, so this
    // change is committed before the children get their turn and may fill it with their own.
    dco.New(this);
    dco.AddChange(AFieldName, AOldValue, ANewValue);
    if (InitDataChange(dco))
        CommitCurrentChange();
    for (TSharedModelEditDataBase* child : FChildren)
        if (!child->LeftOutOfBatch())
            child->OnParentCheck(AFieldName, AOldValue, ANewValue);
}

bool TSharedModelEditDataBase::InitDataChange(TDataChangeOperator& AChange)
{
    // The id is recorded as a placeholder. CollectChanges puts each selected id in its place, so
    // one edit made on the template row becomes a change for each of the records, and a new
    // record's id can still move before the post. A false result makes the callers drop the
    // change.
    AChange.SetKind(FCurrentUK);
    AChange.SetTable(FMainTableName);
    AChange.AddID(FIdFieldName, CurrentIdPlaceholder(), OneIdCondition());
    return true;
}

void TSharedModelEditDataBase::OnParentCheck(const QString&, const QVariant&, const QVariant&) { }

QString TSharedModelEditDataBase::GetChangeKey(const QString& AFieldName) const
{
    auto* self = const_cast<TSharedModelEditDataBase*>(this);
    const TDataField* field = GetField(AFieldName);
    // A local operator is used, so a change being prepared in the shared one is not disturbed.
    // GetOldValue may store an old value on the way, hence the cast from const.
    TDataChangeOperator dco;
    dco.New(this);
    dco.AddChange(AFieldName, self->GetOldValue(AFieldName), field ? field->value() : QVariant());
    if (!self->InitDataChange(dco))
        return {};
    return dco.Key();
}

bool TSharedModelEditDataBase::FieldIsChanged(const QString& AFieldName) const
{
    const QString key = GetChangeKey(AFieldName);
    if (key.isEmpty())
        return false;
    const auto it = cm().Changes().find(key);
    if (it == cm().Changes().end())
        return false;
    // The item found can hold several fields of the row, so its presence alone does not show that
    // this field changed.
    return std::any_of(it->second.Changes.cbegin(), it->second.Changes.cend(),
        [&](const TFieldChange& c) { return c.Field == AFieldName; });
}

void TSharedModelEditDataBase::SetValueForAllRecords(
    const QString& AFieldName, const QVariant& AValue)
{
    TDataSet& data = FDataSet->Data();
    TDataField* field = GetField(AFieldName);
    if (!field)
        return;
    data.disableControls();
    const qsizetype position = data.recNo();
    // Puts back the current row and the screen updates. It runs once either way: through the guard
    // when the loop throws, else through the call after the block.
    const auto restore = [&] {
        data.setRecNo(position);
        data.enableControls();
    };
    {
        TScopeFail restoreAfterError(restore);
        for (data.first(); !data.eof(); data.next()) {
            data.edit();
            field->setValue(AValue);
            data.post();
        }
    }
    restore();
}

// --- Values ------------------------------------------------------------------------------

TDataField* TSharedModelEditDataBase::GetField(const QString& AFieldName) const
{
    const TDataSet& data = FDataSet->Data();
    return data.isOpen() ? data.findField(AFieldName) : nullptr;
}

QVariant TSharedModelEditDataBase::GetFieldValue(const QString& AFieldName) const
{
    const TDataField* field = GetField(AFieldName);
    return field ? field->value() : QVariant();
}

void TSharedModelEditDataBase::SetFieldValue(const QString& AFieldName, const QVariant& AValue)
{
    TDataSet& data = FDataSet->Data();
    TDataField* field = GetField(AFieldName);
    // Only on a current row (a new one being appended counts).
    if (!field || (data.isEmpty() && !data.isEditing()))
        return;
    // A row already in edit or insert state belongs to the caller, who posts it; otherwise the
    // edit is opened and posted here, so that no half-open row is left behind.
    const bool wasEditing = data.isEditing();
    if (!wasEditing)
        data.edit();
    field->setValue(AValue);
    if (!wasEditing)
        data.post();
}

bool TSharedModelEditDataBase::TakeListValue(const QString& AListField, const QVariant& AValue)
{
    if (!IsSingleEditMode())
        return false;
    bool taken = false;
    // An empty name means the field is a column of another language, which this model does not
    // hold.
    const QString field = CanBindWithQuery() ? GetLanguageFieldName(AListField) : QString();
    if (!field.isEmpty() && field.compare(FIdFieldName, Qt::CaseInsensitive) != 0
        && HasField(field)) {
        // The record has to be loaded before its field can be set; when it already is, the call
        // changes nothing outside batch mode.
        StartEditing(false);
        SetFieldValue(field, AValue);
        taken = true;
    }
    for (TSharedModelEditDataBase* child : std::as_const(FChildren))
        taken = child->TakeListValue(AListField, AValue) || taken;
    return taken;
}

bool TSharedModelEditDataBase::IdIsActive(const QVariant& AId) const
{
    bool ok = false;
    // A Null or a text that is no whole number is looked up as -1.
    const int id = AId.toString().toInt(&ok);
    return FIdList->contains(ok ? id : -1);
}

QString TSharedModelEditDataBase::FieldValueAsString(
    const QString& AFieldName, const QString& ADefault) const
{
    const TDataField* field = GetField(AFieldName);
    // The default is for a missing field or a closed dataset; a field that holds Null gives its
    // own text.
    return field ? field->asString() : ADefault;
}

double TSharedModelEditDataBase::FieldAsFloatDef(const QString& AFieldName, double ADefault) const
{
    const QVariant value = GetFieldValue(AFieldName);
    bool ok = false;
    const double d = value.toDouble(&ok);
    // Null is tested separately, because a conversion may turn it into 0 and report success.
    return value.isNull() || !ok ? ADefault : d;
}

QString TSharedModelEditDataBase::GetRecordCaption() const
{
    const QString captionField = GetCaptionFieldName();
    const TDataField* field = FDataSet->Data().isEmpty() ? nullptr : GetField(captionField);
    if (!field)
        return QStringLiteral("Selected Record");
    if (captionField.compare(FIdFieldName, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Record With ID :") + field->asString();
    return field->asString();
}

// Maps a column to the name this model uses. Without a model language, or for a column without
// one, the name stays as it is. A column of the model's language gives its base name and one of
// another language an empty string, so callers must test for empty.
QString TSharedModelEditDataBase::GetLanguageFieldName(const QString& AFieldName) const
{
    if (FLanguage.isNull() || !Fci->sl())
        return AFieldName;
    QString base = AFieldName;
    QVariant language;
    if (!Fci->sl()->ExtractFieldName(base, language))
        return AFieldName;
    return language.toString() == FLanguage.toString() ? base : QString();
}

QList<QVariant> TSharedModelEditDataBase::LanguagesForChildren(bool ASkipCurrent) const
{
    QList<QVariant> languages;
    IStoreLanguages* sl = Fci->sl();
    if (!sl)
        return languages;
    // Read before the walk, which moves the cursor of the shared language list.
    const QString current = sl->GetCurrentLanguage().toString();
    for (sl->First(); !sl->GetEof(); sl->Next()) {
        const QVariant language = sl->GetId();
        if (!(ASkipCurrent && language.toString() == current))
            languages.append(language);
    }
    // The cursor ends on the first language, not where the caller may have had it.
    sl->First();
    return languages;
}

// --- Posting --------------------------------------------------------------------------------

void TSharedModelEditDataBase::BeforeCollectChanges()
{
    for (TSharedModelEditDataBase* child : FChildren)
        if (!child->LeftOutOfBatch())
            child->BeforeCollectChanges();
}

void TSharedModelEditDataBase::BeforeApply()
{
    // Unlike BeforeCollectChanges, this reaches children left out of the batch as well.
    for (TSharedModelEditDataBase* child : FChildren)
        child->BeforeApply();
}

void TSharedModelEditDataBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    for (TSharedModelEditDataBase* child : FChildren) {
        if (child->LeftOutOfBatch())
            continue;
        child->PrepareChangeForPost(AChange, AId, AHandled);
        // The first child that reports the change as handled ends the search, and CollectChanges
        // then does not commit the copy itself.
        if (AHandled)
            return;
    }
}

QList<TDataChangeItem> TSharedModelEditDataBase::GetChanges()
{
    return GetChanges({});
}

QList<TDataChangeItem> TSharedModelEditDataBase::GetChanges(
    const std::function<bool(const TDataChangeItem&)>& AWhich, QStringList* AKeys)
{
    // Comes before the pending changes are read, so that what the models record in this step is
    // collected too.
    BeforeCollectChanges();
    return CollectChanges(cm().Changes(), AWhich, AKeys);
}

// Multiplies the pending changes by the selected ids: with ids {3, 7} and two pending items, four
// copies are prepared, each with its real id in place of the placeholder. They go into a local
// manager, so the pending ones keep their placeholders and can be collected again after a failed
// post. An empty id list gives no items.
QList<TDataChangeItem> TSharedModelEditDataBase::CollectChanges(
    const TChangesManager::TChanges& APending,
    const std::function<bool(const TDataChangeItem&)>& AWhich, QStringList* AKeys)
{
    TChangesManager collected;
    TDataChangeOperator& dco = collected.dco();
    for (int id : *FIdList) {
        for (const auto& [key, pending] : APending) {
            if (AWhich && !AWhich(pending))
                continue;
            // Each pending item comes round once per id, but its key is listed once.
            if (AKeys && !AKeys->contains(key))
                AKeys->append(key);
            dco.New();
            dco.CopyFrom(pending, CurrentIdPlaceholder(), id);
            bool handled = false;
            // The models may alter the copy before it is committed, or take it over entirely.
            PrepareChangeForPost(dco, id, handled);
            if (!handled)
                collected.Commit();
        }
    }
    QList<TDataChangeItem> items;
    items.reserve(static_cast<qsizetype>(collected.Changes().size()));
    for (const auto& [key, item] : collected.Changes()) {
        items.append(item);
        // Here, once per row written, whatever model prepared it; a key
        // value of such a column (a keyword's uniqueness guard) names the
        // stored form too.
        for (TFieldChange& change : items.last().Changes)
            if (change.NewValue.typeId() == QMetaType::QString && !change.NewValue.isNull()
                && Fci->StoresTextEscaped(item.Table, change.Field))
                change.NewValue = EscapeShopText(change.NewValue.toString());
        for (TDataChangeID& id : items.last().IDs)
            if (id.Value.typeId() == QMetaType::QString && !id.Value.isNull()
                && Fci->StoresTextEscaped(item.Table, id.Field))
                id.Value = EscapeShopText(id.Value.toString());
    }
    return items;
}

// Makes the items of one record from plain values, without going through the dataset. False means
// the values do not fit this way and AItems is left as it was; the caller then has to set them
// through the fields. Names with no field are passed over. On success the shared id list holds
// AId.
bool TSharedModelEditDataBase::BatchUpdateChanges(
    int AId, const QList<std::pair<QString, QVariant>>& AValues, QList<TDataChangeItem>& AItems)
{
    if (!FIsIdle || !IsRoot() || !FDataSet->Active() || AId <= 0)
        return false;
    // A child that takes part would have to see each change through OnParentCheck, which is not
    // called here.
    for (const TSharedModelEditDataBase* child : std::as_const(FChildren))
        if (!child->LeftOutOfBatch())
            return false;
    // What Check records for each value set into the row LoadIdle made
    // (its other columns Null, no old value kept): one item of the row, each
    // value merged into it as the pending changes merge them.
    const TUpdateKind kind = FCurrentUK;
    // InitDataChange reads the kind from this member, so it is switched for the duration and put
    // back on every way out.
    FCurrentUK = TUpdateKind::ukModify;
    const TScopeExit restoreKind([&] { FCurrentUK = kind; });
    TDataChangeOperator row;
    TDataChangeOperator one;
    // Values merge into one item when they name the same row: equal flags and the same ids,
    // conditions and key values in the same order.
    const auto sameRow = [&] {
        if (one.Item.Flags != row.Item.Flags || one.Item.IDs.size() != row.Item.IDs.size())
            return false;
        for (qsizetype i = 0; i < one.Item.IDs.size(); ++i) {
            const TDataChangeID& a = one.Item.IDs.at(i);
            const TDataChangeID& b = row.Item.IDs.at(i);
            if (a.Field != b.Field || a.Condition != b.Condition
                || !SameValueText(a.Value, b.Value))
                return false;
        }
        return true;
    };
    for (const auto& [name, value] : AValues) {
        const TDataField* field = GetField(name);
        if (field == nullptr)
            continue;
        if (name.compare(KeyColumn(), Qt::CaseInsensitive) == 0)
            return false;
        // Converted as the field would store it, so the recorded value matches one set through the
        // dataset.
        const QVariant newValue = field->converted(value);
        if (newValue.isNull())
            return false;  // no change of the fresh row: Check would not run
        one.New(this);
        one.AddChange(field->fieldName(), QVariant(), newValue);
        if (!InitDataChange(one))
            continue;
        if (!one.TableIs(FMainTableName) || !one.KindIs(TUpdateKind::ukModify))
            return false;
        if (row.Item.Table.isEmpty())
            row.Item = std::move(one.Item);
        else if (sameRow())
            row.AddChangesFrom(one.Item);
        else
            return false;
    }
    // With no usable value the row stays invalid, nothing is pending, and the result is true with
    // an empty list.
    TChangesManager::TChanges pending;
    if (row.IsValid())
        pending.emplace(row.Key(), std::move(row.Item));
    *FIdList = {AId};
    AItems = CollectChanges(pending, {}, nullptr);
    return true;
}

bool TSharedModelEditDataBase::IsShopTextField(const QString& AFieldName) const
{
    QString column = AFieldName;
    QVariant language;
    // ExtractFieldName cuts the column to its base name, so a language column is looked up under
    // that name in the table of the language columns.
    const bool perLanguage = Fci->sl() && Fci->sl()->ExtractFieldName(column, language);
    if (!perLanguage && !language.isNull())
        return false;  // a damaged language column
    return Fci->StoresTextEscaped(perLanguage ? LanguageColumnsTable() : FMainTableName, column);
}

QString TSharedModelEditDataBase::FromStoredText(
    const QString& AFieldName, const QString& AStored) const
{
    return IsShopTextField(AFieldName) ? DecodeShopText(AStored) : AStored;
}

void TSharedModelEditDataBase::SetActiveIdsInTree(const QList<int>& AIds)
{
    // Without this the children's active ids would differ from the shared list after a new id is
    // given, and the next StartEditing would reload the rows.
    FActiveIds = AIds;
    for (TSharedModelEditDataBase* child : FChildren)
        child->SetActiveIdsInTree(AIds);
}

void TSharedModelEditDataBase::RefreshInsertId()
{
    // The id a new record got when editing began may have been taken since:
    // read the largest id again and move the record past it.
    if (!IsRoot() || FIsIdle || !IsInserting() || !IsSingleEditMode()
        || FIdList->first() != FIdFromServer)
        return;
    const int current = FIdList->first();
    const int fresh =
        NextIdFromServer(Store().Connection(), Fci->Prefix() + FMainTableName, FIdFieldName);
    // If editing began with 101 and another client has since used it, the server now gives 102 and
    // the record moves there. If it still gives 101, nothing changes.
    if (fresh <= current)
        return;
    *FIdList = {fresh};
    FIdFromServer = fresh;
    SetActiveIdsInTree(*FIdList);
}

void TSharedModelEditDataBase::Post()
{
    // A post from an event handled while an earlier one waits for its
    // worker would send the same pending changes again.
    if (Applier().IsRunning())
        throw EApplierBusy();
    // The new id must be settled before GetChanges, which writes the ids of the list into the
    // changes.
    BeforeApply();
    RefreshInsertId();
    ApplyChanges(GetChanges(), true);
}

// Runs the items and, on success, starts the tree afresh. With AKeepLateChanges, edits recorded
// during the wait are set aside and put back as pending at the end; Delete passes false. If the
// script fails, the exception passes on and the pending changes stay for another try.
void TSharedModelEditDataBase::ApplyChanges(
    const QList<TDataChangeItem>& AChanges, bool AKeepLateChanges)
{
    TSharedApplierBase& applier = Applier();
    // The worker's wait handles events, and one may free this model, or
    // record further changes: those were not written and stay pending.
    const QPointer<TSharedModelEditDataBase> self(this);
    const QPointer<TSharedModelEditDataBase> root(FRoot);  // it owns the changes
    // The manager belongs to the root, so this reference may be used after the wait only while the
    // root pointer still holds.
    TChangesManager& changes = cm();
    if (AKeepLateChanges)
        changes.Hold();
    qint64 result = -1;
    {
        TScopeFail release([&] {
            if (root)
                changes.TakeHeld();  // nothing is cleared: they are among the pending ones
        });
        result = FRoot->FApplyInThread ? applier.ApplyInThreadOrThrow(AChanges)
                                       : applier.Apply(AChanges);
    }
    // No member may be touched from here on when the model is gone. The script itself has run
    // without an error, so the exception carries an empty text.
    if (!self) {
        if (root)
            changes.TakeHeld();
        throw EApplierGone(QString());
    }
    const QList<TDataChangeItem> late = changes.TakeHeld();
    // A result of -1 means there were no statements, so the models are not told of a write; the
    // event and the reset below still follow.
    if (result >= 0)
        ChangesPosted(applier.LastChanges());
    if (FOnPostChangesEvent)
        FOnPostChangesEvent(*this);
    // Clears the pending changes, so the late ones are committed again after it, not before.
    ResetEditing(false);
    for (const TDataChangeItem& item : late)
        changes.Commit(item);
}

void TSharedModelEditDataBase::ChangesPosted(const QList<TDataChangeItem>& AChanges)
{
    for (TSharedModelEditDataBase* child : FChildren)
        child->ChangesPosted(AChanges);
}

void TSharedModelEditDataBase::ResetEditing(bool ACancel)
{
    // The changes belong to the whole tree, so the root alone clears them.
    if (IsRoot())
        cm().Clear();
    // An empty list differs from any selection, so the next StartEditing loads the rows again.
    FActiveIds.clear();
    FCurrentUK = TUpdateKind::ukModify;
    FIdFromServer = 0;
    for (TSharedModelEditDataBase* child : FChildren)
        child->ResetEditing(ACancel);
}

void TSharedModelEditDataBase::DiscardChanges()
{
    // The keys are gathered first, since removing an item while walking the container would
    // invalidate the walk. Items recorded by other models of the tree stay pending.
    QStringList keys;
    for (const auto& [key, item] : cm().Changes())
        if (item.Sender == this)
            keys.append(key);
    for (const QString& key : keys)
        cm().RemoveChange(key);
    StartEditing(true);
}

// --- Inserting and deleting --------------------------------------------------------------------

int TSharedModelEditDataBase::GetIdForInsert()
{
    // In batch mode new records may not be written yet, so the server would give the same id
    // again. The first id comes from it and the next are counted on: 101, then 102, 103.
    if (FIsIdle && FIdForInsert > 0)
        return ++FIdForInsert;
    FIdForInsert =
        NextIdFromServer(Store().Connection(), Fci->Prefix() + FMainTableName, FIdFieldName);
    return FIdForInsert;
}

// A negative id asks for a new one. A given id that already exists loads that row outside batch
// mode, and the record is then edited as an update.
void TSharedModelEditDataBase::Insert(int AId)
{
    *FIdList = {AId < 0 ? GetIdForInsert() : AId};
    FIdFromServer = AId < 0 ? FIdList->first() : 0;
    FInsertCalled = true;
    // Reset even when loading throws, or a later batch load would leave out its template row.
    const TScopeExit inserted([this] { FInsertCalled = false; });
    StartEditing(FIsIdle);
}

void TSharedModelEditDataBase::DoBeforeDeleteRecord()
{
    if (FOnBeforeDeleteRecord)
        FOnBeforeDeleteRecord(*this);
}

// Records one delete per table for the whole list of ids, down the tree. A child's false leaves
// the deletes recorded so far in place, and the caller has to clear them.
bool TSharedModelEditDataBase::AddDeleteChanges(const QList<int>& AIds)
{
    TDataChangeOperator& dco = cm().dco();
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(FMainTableName);
    // Each table is searched by the root's id column, also at the deeper levels of the tree.
    dco.AddID(FRoot->FIdFieldName, IdListText(AIds), IdListCondition());
    CommitCurrentChange();
    for (TSharedModelEditDataBase* child : FChildren)
        if (!child->AddDeleteChanges(AIds))
            return false;
    return true;
}

// Deletes the selected records in chunks, each its own script, so chunks already written stay
// deleted when a later one fails. Pending edits are dropped first. Errors are logged and returned
// as false with the last error set; an exception leaves only when the model itself was freed.
bool TSharedModelEditDataBase::Delete()
{
    if (Applier().IsRunning()) {
        const EApplierBusy busy;
        LogException(busy, QStringLiteral("TSharedModelEditDataBase.Delete"));
        FLastError = busy.message();
        return false;
    }
    FLastError.clear();
    const QPointer<TSharedModelEditDataBase> self(this);
    // A copy, because the shared list may change or go away while events are handled during a
    // write.
    const QList<int> ids = *FIdList;
    qsizetype done = 0;  // ids of the scripts written, and of the one under way
    try {
        BeforeApply();
        cm().Clear();
        QList<int> chunk;
        for (qsizetype i = 0; i < ids.size(); ++i) {
            chunk.append(ids.at(i));
            // Goes on when the chunk is full or the ids have run out. With a chunk size of 2, ids
            // 3, 7 and 9 go out as "3,7" and then "9".
            if (chunk.size() < kDeleteChunkSize && i + 1 < ids.size())
                continue;
            if (AddDeleteChanges(chunk)) {
                QList<TDataChangeItem> items;
                for (const auto& [key, item] : cm().Changes())
                    items.append(item);
                // Counted before the write: if the model is freed during it, the exception handler
                // needs a number that includes this chunk.
                done += chunk.size();
                ApplyChanges(items, false);
            } else {
                // A model refused the delete, so the whole chunk is dropped and its ids are not
                // counted; the next chunk is still tried.
                cm().Clear();
            }
            chunk.clear();
        }
    } catch (const std::exception& e) {
        // Tested before anything else, since logging into the last error would touch a freed
        // model.
        if (!self) {
            // Freed while a chunk was written: nothing here to report to, and
            // the chunks after it are not written.
            const auto* gone = dynamic_cast<const EApplierGone*>(&e);
            // The message is replaced when this chunk was written but others remain: of 5 ids with
            // 2 done, it reports 2 deleted and 3 not. Otherwise the original exception passes on.
            if (gone && gone->Written() && done < ids.size())
                throw EApplierGone(
                    QStringLiteral("%1 of the %2 records were deleted; the other %3 were not")
                        .arg(done)
                        .arg(ids.size())
                        .arg(ids.size() - done));
            throw;
        }
        LogException(e, QStringLiteral("TSharedModelEditDataBase.Delete"));
        FLastError = ExceptionText(e);
        return false;
    }
    FLastError.clear();  // a refusal of a delete asked for meanwhile is not this one's
    return true;
}

}  // namespace tb
