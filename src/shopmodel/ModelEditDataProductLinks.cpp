// The product's children over reference rows (categories, customer groups,
// downloads, stores, layouts) and its related products, attributes and
// filters.
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataProduct.h"

#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/Exception.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ProductModelSql.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// An assignment flag of a reference row turned into an item of the link
// table: "1" inserts the link (after deleting one of the same key), any
// other value deletes it, no change writes nothing. Only the two keys are
// written. A new id of batch mode (ANewInBatch) has no links to delete: a
// row of its key left by a product removed without them is taken over.
bool InitAssignmentChange(TDataChangeOperator& AChange, const QString& AFlagField,
    const QString& ATable, const QString& ARefField, const QVariant& ARefValue,
    const QString& AEntityField, bool ANewInBatch)
{
    if (!AChange.FindChange(AFlagField))
        return false;
    const TFieldChange change = *AChange.CurrentChange();
    AChange.SetTable(ATable);
    AChange.ClearIDs();
    AChange.AddID(ARefField, ARefValue, OneIdCondition());
    AChange.AddID(AEntityField, CurrentIdPlaceholder(), OneIdCondition());
    if (SameValueText(change.OldValue, change.NewValue)) {
        // A delete item (a valid one) flagged to clear: it takes back a
        // pending link of the same key and is never written itself.
        AChange.SetKind(TUpdateKind::ukDelete);
        AChange.AddFlag(dcfClear);
    } else if (ValueText(change.NewValue) == QLatin1String("1")) {
        AChange.SetKind(TUpdateKind::ukInsert);
        AChange.AddFlag(ANewInBatch ? dcfOnKeyDublicateUpdate : dcfDeleted);
    } else {
        AChange.SetKind(TUpdateKind::ukDelete);
    }
    AChange.ClearChanges();
    return true;
}

}  // namespace

// --- Reference rows with an assigned flag --------------------------------------------------

void TModelEditDataProductLinkBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TLinkNames n = Names();
    ABuilder.AddSelectField(QStringLiteral("t"), n.RefFields);
    if (!n.DescTable.isEmpty()) {
        ABuilder.JoinBuilder()
            .NewLeftJoin(n.DescTable, n.DescAlias)
            .AddEqualityCondition(n.RefId, n.DescId)
            .AddAnd()
            .AddJoinTableCondition(n.DescLanguage, ci().CurrentLanguageId())
            .CommitJoin();
        ABuilder.AddSelectField(n.DescAlias, n.DescName);
    }
    auto& join = ABuilder.JoinBuilder()
                     .NewLeftJoin(n.LinkTable, n.LinkAlias)
                     .AddEqualityCondition(n.RefId, n.LinkRef)
                     .AddAnd();
    AddEditedIdCondition(join, n.LinkEntity, BuildingWithParam(), LoadedId());
    join.CommitJoin();
    ABuilder.AddSelectFieldExp(QStringLiteral("IF(ISNULL(%1.%2),0,1)")
                                   .arg(n.LinkAlias, QuoteMySQLIdentifier(n.LinkEntity)),
        ci().fnDFAssigned());
}

void TModelEditDataProductLinkBase::LoadIdle()
{
    SetUnrecordedForAllRows(*this, ci().fnDFAssigned(), -1);
}

bool TModelEditDataProductLinkBase::InitDataChange(TDataChangeOperator& AChange)
{
    const TLinkNames n = Names();
    return InitAssignmentChange(AChange, ci().fnDFAssigned(), n.LinkTable, n.LinkRef,
        GetFieldValue(n.RefId), n.LinkEntity, IsIdle() && RootIsInserting());
}

// --- Categories ---------------------------------------------------------------------------

TModelEditDataProductCategory::TModelEditDataProductCategory(
    QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataProductLinkBase(AOwner, ALanguage)
{
}

TModelEditDataProductLinkBase::TLinkNames TModelEditDataProductCategory::Names() const
{
    const TOCConnectionInfo& c = ci();
    return {c.tnCategory(), c.fnCategory_CategoryId(),
        {c.fnCategory_CategoryId(), c.fnCategory_ParentId(), c.fnCategory_Status()},
        c.tnCategoryDescription(), QStringLiteral("cd"), c.fnCategoryDescription_CategoryId(),
        c.fnCategoryDescription_LanguageId(), c.fnCategoryDescription_Name(),
        c.tnProductToCategory(), QStringLiteral("ptc"), c.fnProductToCategory_CategoryId(),
        c.fnProductToCategory_ProductId()};
}

void TModelEditDataProductCategory::PrepareEditRecord()
{
    // With several products no assignment is shown until the user sets one.
    if (!IsSingleEditMode())
        SetUnrecordedForAllRows(*this, ci().fnDFAssigned(), QVariant());
    TModelEditDataProductLinkBase::PrepareEditRecord();
}

void TModelEditDataProductCategory::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TModelEditDataProductLinkBase::PrepareChangeForPost(AChange, AId, AHandled);
    if (AChange.TableIs(ci().tnProductToCategory()))
        PubSubEntityChange()->Publish(TEntityChanges{kEntityChangeProductCategories});
}

void TModelEditDataProductCategory::SetAssigned(const TIntList& AIdList, bool AOthersToo)
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    ForEachRowFromLast(data, [&] {
        bool ok = false;
        const int id = FieldValueAsString(ci().fnCategory_CategoryId()).toInt(&ok);
        const bool listed = ok && AIdList.contains(id);
        if (!listed && !AOthersToo)
            return;
        data.edit();
        GetField(ci().fnDFAssigned())->setValue(listed && AOthersToo ? 1 : 0);
        data.post();
    });
}

void TModelEditDataProductCategory::SelectIds(const TIntList& AIdList)
{
    SetAssigned(AIdList, true);
}

void TModelEditDataProductCategory::UnSelectIds(const TIntList& AIdList)
{
    SetAssigned(AIdList, false);
}

// --- Rewards --------------------------------------------------------------------------------

TModelEditDataProductReward::TModelEditDataProductReward(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataBaseSecondaryOpenCart(AOwner, ALanguage)
{
}

QString TModelEditDataProductReward::GetIdFieldName() const
{
    return ci().fnCustomerGroup_CustomerGroupId();
}

QString TModelEditDataProductReward::GetMainTableName() const
{
    return ci().tnProductReward();
}

QString TModelEditDataProductReward::SelectTableName() const
{
    return ci().tnCustomerGroup();
}

void TModelEditDataProductReward::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    ABuilder.AddSelectField(QStringLiteral("t"), c.fnCustomerGroup_CustomerGroupId());
    ABuilder.JoinBuilder()
        .NewLeftJoin(c.tnCustomerGroupDescription(), QStringLiteral("cgd"))
        .AddEqualityCondition(
            c.fnCustomerGroup_CustomerGroupId(), c.fnCustomerGroupDescription_CustomerGroupId())
        .AddAnd()
        .AddJoinTableCondition(c.fnCustomerGroupDescription_LanguageId(), c.CurrentLanguageId())
        .CommitJoin();
    ABuilder.AddSelectField(QStringLiteral("cgd"), c.fnCustomerGroupDescription_Name());
    auto& join = ABuilder.JoinBuilder()
                     .NewLeftJoin(c.tnProductReward(), QStringLiteral("pr"))
                     .AddEqualityCondition(
                         c.fnCustomerGroup_CustomerGroupId(), c.fnProductReward_CustomerGroupId())
                     .AddAnd();
    AddEditedIdCondition(join, c.fnProductReward_ProductId(), BuildingWithParam(), LoadedId());
    join.CommitJoin();
    const QString points = QStringLiteral("pr.") + QuoteMySQLIdentifier(c.fnProductReward_Points());
    ABuilder.AddSelectFieldExp(
        QStringLiteral("IF((ISNULL(%1)),0, %1)").arg(points), c.fnProductReward_Points());
    ABuilder.AddOrderCondition(QStringLiteral("cgd"), c.fnCustomerGroupDescription_Name(), false);
}

void TModelEditDataProductReward::LoadIdle()
{
    SetUnrecordedForAllRows(*this, ci().fnProductReward_Points(), 0);
}

bool TModelEditDataProductReward::InitDataChange(TDataChangeOperator& AChange)
{
    const TOCConnectionInfo& c = ci();
    if (!AChange.FindChange(c.fnProductReward_Points()))
        return false;
    const TFieldChange change = *AChange.CurrentChange();
    AChange.SetTable(c.tnProductReward());
    AChange.ClearIDs();
    AChange.AddID(c.fnProductReward_CustomerGroupId(),
        GetFieldValue(c.fnCustomerGroup_CustomerGroupId()), OneIdCondition());
    AChange.AddID(c.fnProductReward_ProductId(), CurrentIdPlaceholder(), OneIdCondition());
    AChange.ClearChanges();
    if (change.NewValue.toString().toDouble() > 0) {
        AChange.SetKind(TUpdateKind::ukInsert);
        AChange.AddFlag(dcfDeleted);
        AChange.AddChange(change);
    } else {
        AChange.SetKind(TUpdateKind::ukDelete);
    }
    return true;
}

// --- Downloads --------------------------------------------------------------------------------

TModelEditDataProductDownload::TModelEditDataProductDownload(
    QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataProductLinkBase(AOwner, ALanguage)
{
}

TModelEditDataProductLinkBase::TLinkNames TModelEditDataProductDownload::Names() const
{
    const TOCConnectionInfo& c = ci();
    return {c.tnDownload(), c.fnDownload_DownloadId(), {c.fnDownload_DownloadId()},
        c.tnDownloadDescription(), QStringLiteral("dd"), c.fnDownloadDescription_DownloadId(),
        c.fnDownloadDescription_LanguageId(), c.fnDownloadDescription_Name(),
        c.tnProductToDownload(), QStringLiteral("ptd"), c.fnProductToDownload_DownloadId(),
        c.fnProductToDownload_ProductId()};
}

// --- Layouts ------------------------------------------------------------------------------------

TModelEditDataProductLayout::TModelEditDataProductLayout(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataEntityLayoutBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductLayout::GetMainTableName() const
{
    return ci().tnProductToLayout();
}

QString TModelEditDataProductLayout::LayoutIdFieldName() const
{
    return ci().fnProductToLayout_LayoutId();
}

QString TModelEditDataProductLayout::GetEntityIdFieldName() const
{
    return ci().fnProductToLayout_ProductId();
}

QString TModelEditDataProductLayout::GetStoreIdFieldName() const
{
    return ci().fnProductToLayout_StoreId();
}

void TModelEditDataProductLayout::LoadIdle()
{
    // A new id has no rows; those of an existing product are not read.
    SetUnrecordedForAllRows(*this, ci().fnDFExistsInDb(), NewInBatch() ? 0 : kLayoutRowUnknown);
}

// --- Stores -------------------------------------------------------------------------------------

TModelEditDataProductStore::TModelEditDataProductStore(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataProductLinkBase(AOwner, ALanguage)
{
}

TModelEditDataProductLinkBase::TLinkNames TModelEditDataProductStore::Names() const
{
    const TOCConnectionInfo& c = ci();
    return {c.tnStore(), c.fnStore_StoreId(), {c.fnStore_StoreId(), c.fnStore_Name()}, {}, {}, {},
        {}, {}, c.tnProductToStore(), QStringLiteral("ets"), c.fnProductToStore_StoreId(),
        c.fnProductToStore_ProductId()};
}

void TModelEditDataProductStore::PrepareEditRecord()
{
    const TOCConnectionInfo& c = ci();
    QVariant assigned;  // undecided for several products
    const QVariant id = Id();
    if (IsSingleEditMode() && !id.isNull() && NewInBatch()) {
        assigned = 0;
    } else if (IsIdle()) {
        // Batch mode reads no rows: an assignment set is written whatever
        // the row held, as for the other stores (LoadIdle).
        assigned = -1;
    } else if (IsSingleEditMode() && !id.isNull()) {
        TSelectSQLBuilder query(c.tnProductToStore(), c.Prefix(), QStringLiteral("t"));
        query.AddSelectField(QStringLiteral("t"), c.fnProductToStore_StoreId());
        query.AddWhereCondition(QStringLiteral("t"), c.fnProductToStore_StoreId(), 0);
        query.AddWhereCondition(QStringLiteral("t"), c.fnProductToStore_ProductId(), id);
        const auto result = TSharedModelEditDataBase::Store().Connection().query(query.ToString());
        assigned = result->rowCount() > 0 ? 1 : 0;
    }
    SetUnrecordedDefaultStoreRow(*this, c, {{c.fnDFAssigned(), assigned}});
    TModelEditDataProductLinkBase::PrepareEditRecord();
}

void TModelEditDataProductStore::SetAssignedDefaultStore()
{
    if (GoToId(0))
        SetFieldValue(ci().fnDFAssigned(), 1);
}

// --- Related products
// -------------------------------------------------------------------------------

TModelEditDataProductRelated::TModelEditDataProductRelated(
    QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataBaseSecondaryOpenCart(AOwner, ALanguage)
{
}

QString TModelEditDataProductRelated::GetIdFieldName() const
{
    return ci().fnProductRelated_RelatedId();
}

QString TModelEditDataProductRelated::GetMainTableName() const
{
    return ci().tnProductRelated();
}

void TModelEditDataProductRelated::SetRetrieveNames(bool AValue)
{
    if (FRetrieveNames == AValue)
        return;
    FRetrieveNames = AValue;
    RebuildSql();
}

void TModelEditDataProductRelated::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    if (FRetrieveNames) {
        ABuilder.JoinBuilder()
            .NewLeftJoin(c.tnProductDescription(), QStringLiteral("p"))
            .AddEqualityCondition(
                c.fnProductRelated_RelatedId(), c.fnProductDescription_ProductId())
            .AddAnd()
            .AddJoinTableCondition(c.fnProductDescription_LanguageId(), c.CurrentLanguageId())
            .CommitJoin();
        ABuilder.AddSelectField(QStringLiteral("p"), c.fnProductDescription_Name());
    }
    AddKeyCondition(ABuilder);
}

bool TModelEditDataProductRelated::InitDataChange(TDataChangeOperator&)
{
    // Rows are added and removed as a whole (InsertRecord, DeleteRecord).
    return false;
}

void TModelEditDataProductRelated::InsertRecord(int ARelatedId, const QString& AName)
{
    const TOCConnectionInfo& c = ci();
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    {
        cm().StopMonitoring();
        const TScopeExit resume([this] { cm().ResumeMonitoring(); });
        data.append();
        GetField(c.fnProductRelated_RelatedId())->setValue(ARelatedId);
        GetField(c.fnProductRelated_ProductId())->setValue(Id());
        if (TDataField* name = GetField(c.fnProductDescription_Name()))
            name->setValue(AName);
        data.post();
    }
    TDataChangeOperator& dco = cm().dco();
    dco.New(this);
    dco.SetKind(TUpdateKind::ukInsert);
    dco.SetTable(c.tnProductRelated());
    dco.AddID(c.fnProductRelated_RelatedId(), ARelatedId, OneIdCondition());
    CommitCurrentChange();
}

void TModelEditDataProductRelated::DeleteRecord()
{
    const TOCConnectionInfo& c = ci();
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return;
    TDataChangeOperator& dco = cm().dco();
    dco.New(this);
    dco.SetKind(TUpdateKind::ukDelete);
    dco.SetTable(c.tnProductRelated());
    dco.AddID(c.fnProductRelated_RelatedId(), GetFieldValue(c.fnProductRelated_RelatedId()),
        OneIdCondition());
    CommitCurrentChange();
    cm().StopMonitoring();
    data.deleteRecord();
    cm().ResumeMonitoring();
}

void TModelEditDataProductRelated::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TModelEditDataBaseSecondaryOpenCart::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnProductRelated()))
        return;
    if (!AChange.FindID(ci().fnProductRelated_RelatedId())) {
        AHandled = true;  // nothing to write without the related product
        return;
    }
    const QVariant related = AChange.CurrentID()->Value;
    AChange.AddID(ci().fnProductRelated_ProductId(), AId, OneIdCondition());
    AChange.ClearChanges();
    // The shop links related products both ways: the related product lists
    // this one too, and a link removed goes from both. A row either way may
    // be there already (a one-way link of before): the new one replaces it.
    if (AChange.KindIs(TUpdateKind::ukInsert))
        AChange.AddFlag(dcfDeleted);
    TChangesManager* target = AChange.ChangesManager();
    if (target == nullptr)
        return;
    TDataChangeOperator reverse;
    reverse.New(this);
    reverse.SetKind(AChange.Item.Kind);
    reverse.SetTable(ci().tnProductRelated());
    reverse.AddID(ci().fnProductRelated_RelatedId(), AId, OneIdCondition());
    reverse.AddID(ci().fnProductRelated_ProductId(), related, OneIdCondition());
    reverse.Item.Flags = AChange.Item.Flags;
    target->Commit(reverse.Item);
}

bool TModelEditDataProductRelated::AddDeleteChanges(const QList<int>& AIds)
{
    // Rows that name a deleted product as related go with it: the shop
    // would show a link to a product that is no more.
    DeleteByField(ci().tnProductRelated(), ci().fnProductRelated_RelatedId(), IdListSql(AIds));
    return TModelEditDataBaseSecondaryOpenCart::AddDeleteChanges(AIds);
}

// --- Attributes ---------------------------------------------------------------------------------

TModelEditDataProductAttribute::TModelEditDataProductAttribute(
    QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataMultiRecordBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductAttribute::GetIdFieldName() const
{
    return ci().fnProductAttribute_AttributeId();
}

QString TModelEditDataProductAttribute::GetMainTableName() const
{
    return ci().tnProductAttribute();
}

void TModelEditDataProductAttribute::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    ABuilder.AddSelectField(QStringLiteral("t"), c.fnProductAttribute_AttributeId());
    if (IStoreLanguages* sl = c.sl()) {
        for (sl->First(); !sl->GetEof(); sl->Next()) {
            const QVariant language = sl->GetId();
            const QString alias = QStringLiteral("t") + language.toString();
            ABuilder.JoinBuilder()
                .NewLeftJoin(c.tnProductAttribute(), alias)
                .AddEqualityCondition(
                    c.fnProductAttribute_AttributeId(), c.fnProductAttribute_AttributeId())
                .AddAnd()
                .AddEqualityCondition(
                    c.fnProductAttribute_ProductId(), c.fnProductAttribute_ProductId())
                .AddAnd()
                .AddJoinTableCondition(c.fnProductAttribute_LanguageId(), language)
                .CommitJoin();
            ABuilder.AddSelectField(alias, c.fnProductAttribute_Text(),
                sl->CreateFieldName(c.fnProductAttribute_Text(), language));
        }
        sl->First();
    }
    if (Parent() != nullptr)
        AddKeyCondition(ABuilder);
    else
        ABuilder.AddSelectField(QStringLiteral("t"), c.fnProductAttribute_ProductId());
    ABuilder.AddGroupCondition(QStringLiteral("t"), c.fnProductAttribute_AttributeId());
    ABuilder.JoinBuilder()
        .NewLeftJoin(c.tnAttribute(), QStringLiteral("a"))
        .AddEqualityCondition(c.fnProductAttribute_AttributeId(), c.fnAttribute_AttributeId())
        .CommitJoin();
    ABuilder.JoinBuilder()
        .NewLeftJoin(c.tnAttributeGroupDescription(), QStringLiteral("agd"))
        .AddJoinTableCondition(c.fnAttributeGroupDescription_AttributeGroupId(),
            QStringLiteral("a"), c.fnAttribute_AttributeGroupId())
        .AddAnd()
        .AddJoinTableCondition(c.fnAttributeGroupDescription_LanguageId(), c.CurrentLanguageId())
        .CommitJoin();
    ABuilder.AddSelectField(QStringLiteral("agd"), c.fnAttributeGroupDescription_Name(),
        c.fnAttributeGroupDescription_NameDF());
}

QString TModelEditDataProductAttribute::AttributeConflict(
    const std::function<QString(int)>& AName, int* ARow)
{
    const TOCConnectionInfo& c = ci();
    // The attributes rows give up in this edit.
    QSet<QString> movedAway;
    for (const auto& [key, item] : cm().Changes()) {
        if (item.Table != c.tnProductAttribute() || item.Kind != TUpdateKind::ukModify)
            continue;
        for (const TFieldChange& change : item.Changes)
            if (change.Field == c.fnProductAttribute_AttributeId()
                && !SameValueText(change.OldValue, change.NewValue))
                movedAway.insert(ValueText(change.OldValue));
    }
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return {};
    const qsizetype at = data.recNo();
    QSet<int> seen;
    QString message;
    int row = 0;
    for (data.first(); !data.eof() && message.isEmpty(); data.next(), ++row) {
        bool ok = false;
        const int id = data.fieldByName(c.fnProductAttribute_AttributeId()).value().toInt(&ok);
        if (!ok)
            continue;
        const QString name = AName ? AName(id) : QString();
        const QString shown = name.isEmpty() ? QString::number(id) : name;
        if (seen.contains(id))
            message = QStringLiteral("The product already has the attribute \"%1\": pick another "
                                     "one for this row.")
                          .arg(shown);
        else if (movedAway.contains(QString::number(id)))
            message = QStringLiteral("The attribute \"%1\" is taken from another row in this "
                                     "edit: save that change first, then give it to this row.")
                          .arg(shown);
        else
            seen.insert(id);
        if (!message.isEmpty() && ARow)
            *ARow = row;
    }
    data.setRecNo(at);
    return message;
}

void TModelEditDataProductAttribute::BeforeApply()
{
    TOCModelEditDataMultiRecordBase::BeforeApply();
    const QString conflict = AttributeConflict({});
    if (!conflict.isEmpty())
        throw EInvalidArgument(conflict);
}

void TModelEditDataProductAttribute::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    const TOCConnectionInfo& c = ci();
    if (AHandled || !AChange.TableIs(c.tnProductAttribute()))
        return;
    AHandled = true;  // written as the rows per language below
    TChangesManager* target = AChange.ChangesManager();
    if (!target || !AChange.FindID(c.fnProductAttribute_AttributeId()))
        return;
    QVariant attribute = AChange.CurrentID()->Value;
    QVariant product = AId;
    if (AChange.FindChange(c.fnProductAttribute_ProductId()))
        product = AChange.CurrentChange()->NewValue;
    TDataChangeOperator row;
    // Another attribute picked for an assigned one: its rows of every
    // language move to the new attribute first, the texts typed follow.
    if (AChange.KindIs(TUpdateKind::ukModify)
        && AChange.FindChange(c.fnProductAttribute_AttributeId())
        && AChange.CurrentChange()->OldValue.toString()
            != AChange.CurrentChange()->NewValue.toString()) {
        const TFieldChange moved = *AChange.CurrentChange();
        row.New(this);
        row.SetKind(TUpdateKind::ukModify);
        row.SetTable(c.tnProductAttribute());
        row.AddID(c.fnProductAttribute_ProductId(), product, OneIdCondition());
        row.AddID(c.fnProductAttribute_AttributeId(), moved.OldValue, OneIdCondition());
        row.AddChange(c.fnProductAttribute_AttributeId(), moved.OldValue, moved.NewValue);
        target->Commit(row.Item);
        // The script writes inserts before updates: the texts typed go to
        // the old attribute's rows, which the move then takes along.
        attribute = moved.OldValue;
    }
    if (AChange.KindIs(TUpdateKind::ukDelete)) {
        row.New(this);
        row.SetKind(TUpdateKind::ukDelete);
        row.SetTable(c.tnProductAttribute());
        row.AddID(c.fnProductAttribute_ProductId(), product, OneIdCondition());
        row.AddID(c.fnProductAttribute_AttributeId(), attribute, OneIdCondition());
        target->Commit(row.Item);
        return;
    }
    IStoreLanguages* sl = c.sl();
    if (!sl)
        return;
    for (const TFieldChange& change : AChange.Item.Changes) {
        QString field = change.Field;
        QVariant language;
        if (!sl->ExtractFieldName(field, language) || field != c.fnProductAttribute_Text())
            continue;
        row.New(this);
        row.SetKind(AChange.Item.Kind);
        row.AddFlag(dcfOnKeyDublicateUpdate);
        row.SetTable(c.tnProductAttribute());
        row.AddID(c.fnProductAttribute_ProductId(), product, OneIdCondition());
        row.AddID(c.fnProductAttribute_LanguageId(), language, OneIdCondition());
        row.AddID(c.fnProductAttribute_AttributeId(), attribute, OneIdCondition());
        row.AddChange(c.fnProductAttribute_Text(), change.OldValue, change.NewValue);
        target->Commit(row.Item);
    }
}

// --- Filters ------------------------------------------------------------------------------------

TModelEditDataProductFilter::TModelEditDataProductFilter(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataFilterLinkBase(AOwner, ALanguage)
{
}

QString TModelEditDataProductFilter::GetIdFieldName() const
{
    return ci().fnProductFilter_FilterId();
}

QString TModelEditDataProductFilter::GetMainTableName() const
{
    return ci().tnProductFilter();
}

QString TModelEditDataProductFilter::GetOwnerFieldName() const
{
    return ci().fnProductFilter_ProductId();
}

}  // namespace tb
