/*
 * Loads a filter group with its values and their category and product links, and splits edits into
 * changes for the tables behind them. Names are selected as one column per language; on posting,
 * SplitLanguageChanges moves them from the group or value change to the description table. The
 * link models find their rows through the filter's group, because a link row holds no group id.
 * Pending edits share one change list, from which PostLinks writes new links ahead of the rest.
 * Deleting whole groups bypasses that list and runs its own statement.
 */
#include "shopmodel/ModelEditDataFilterGroup.h"

#include "db/DeleteSQLTableBuilder.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/ScopeGuard.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlResult.h"

namespace tb {

namespace {

// One LEFT JOIN per store language of the description table as
// "fd<language>", its name selected under the language's name column.
void AddNameJoins(TSelectSQLBuilder& ABuilder, const TOCConnectionInfo& AShop,
    const QString& AMainIdField, const QString& ATable, const QString& AIdField,
    const QString& ALanguageField, const QString& ANameField)
{
    // Languages 1 and 2 give the aliases fd1 and fd2 and two name columns ending in 1 and 2. The
    // joins are left joins, so a row that lacks a name in some language is still read, with null
    // in that column.
    for (int language : StoreLanguageIds(AShop.sl())) {
        const QString alias = QStringLiteral("fd") + QString::number(language);
        ABuilder.AddLeftJoin(ATable, alias,
            QLatin1Char('(') + ABuilder.mtf(AMainIdField) + QStringLiteral(" = ")
                + TSelectSQLBuilder::tf(alias, AIdField) + QStringLiteral(") AND (")
                + TSelectSQLBuilder::tf(alias, ALanguageField) + QStringLiteral(" = ")
                + QString::number(language) + QLatin1Char(')'));
        ABuilder.AddSelectField(alias, ANameField, FilterNameField(ANameField, language));
    }
}

// A delete of the rows of ATable whose AField is AValue, committed beside AChange.
void CommitDelete(TDataChangeOperator& AChange, TChangeSender ASender, const QString& ATable,
    const QString& AField, const QVariant& AValue)
{
    // Without a changes manager there is nowhere to commit to, so nothing is deleted.
    if (AChange.ChangesManager() == nullptr)
        return;
    // A separate operator builds the delete, which leaves the change being prepared in AChange as
    // it is.
    TDataChangeOperator row;
    row.New(ASender);
    row.SetKind(TUpdateKind::ukDelete);
    row.SetTable(ATable);
    row.AddID(AField, AValue, OneIdCondition());
    AChange.ChangesManager()->Commit(row.Item);
}

}  // namespace

QString FilterNameField(const QString& ANameField, const QVariant& ALanguage)
{
    // The select and the caption both take the column name from here, so they cannot drift apart.
    return ANameField + LanguageFieldSeparator() + ALanguage.toString();
}

namespace ModelEditDataFilterGroup {

// --- Values ------------------------------------------------------------------------------

QString TModelEditDataFilter::GetIdFieldName() const
{
    return ci().fnFilter_FilterId();
}

QString TModelEditDataFilter::GetMainTableName() const
{
    return ci().tnFilter();
}

void TModelEditDataFilter::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    // The base reads every column of the values whose group is the edited one.
    TOCModelEditDataMultiRecordBase::BuildSelectSQL(ABuilder);
    // Must follow the base call's setup of the main table's columns: the joins only add the names
    // to the rows the base selects.
    AddNameJoins(ABuilder, c, c.fnFilter_FilterId(), c.tnFilterDescription(),
        c.fnFilterDescription_FilterId(), c.fnFilterDescription_LanguageId(),
        c.fnFilterDescription_Name());
    ABuilder.AddOrderCondition(QStringLiteral("t"), c.fnFilter_SortOrder(), false);
}

void TModelEditDataFilter::InitNewRecord()
{
    TOCModelEditDataMultiRecordBase::InitNewRecord();
    // The columns have no defaults; the group column also lets the editor
    // show the new value among the group's.
    SetFieldValue(ci().fnFilter_SortOrder(), 0);
    // The root's id stands in for the group until posting, when PrepareChangeForPost runs with the
    // group's id in AId.
    SetFieldValue(ci().fnFilter_FilterGroupId(), Root()->Id());
}

void TModelEditDataFilter::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    const TOCConnectionInfo& c = ci();
    // Changes to other tables take the base's path; the steps below apply to the value's own row.
    if (!AChange.TableIs(MainTableName())) {
        TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
        return;
    }
    if (AChange.KindIs(TUpdateKind::ukDelete)) {
        // The value goes with its names and links, in this same script: a
        // post that fails or is never made deletes none of them.
        if (AChange.FindID(c.fnFilter_FilterId())) {
            // FindID has just made the filter id the current one, so CurrentID is valid here.
            // Deleting value 7 commits three more deletes, for its names, category links and
            // product links.
            const QVariant id = AChange.CurrentID()->Value;
            CommitDelete(
                AChange, this, c.tnFilterDescription(), c.fnFilterDescription_FilterId(), id);
            CommitDelete(AChange, this, c.tnCategoryFilter(), c.fnCategoryFilter_FilterId(), id);
            CommitDelete(AChange, this, c.tnProductFilter(), c.fnProductFilter_FilterId(), id);
        }
        return;  // the value's own delete is the item itself
    }
    // New values get their final ids (and the group) first.
    TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
    // Read after the base call, because a new value's id is final only then and the description
    // rows have to carry the same one. It stays null if the change has no filter id.
    QVariant id;
    if (AChange.FindID(c.fnFilter_FilterId()))
        id = AChange.CurrentID()->Value;
    // Takes the name columns out of the value's change and writes them as description rows, one
    // for each changed language. Those rows also store the group's id, passed as the extra field.
    SplitLanguageChanges(AChange, c.sl(), this, c.tnFilterDescription(),
        c.fnFilterDescription_FilterId(), id, c.fnFilterDescription_LanguageId(),
        c.fnFilterDescription_Name(),
        {TFieldChange::Create(c.fnFilterDescription_FilterGroupId(), 0, AId)});
    // If only names were edited, nothing valid is left for the value's own row and the item counts
    // as handled. A changed sort order keeps it valid, and it is posted as well.
    AHandled = !AChange.IsValid();
}

// --- Links ---------------------------------------------------------------------------------

void TModelEditDataFilterGroupLinkBase::CreateChildModels()
{
    TOCModelEditDataMultiRecordBase::CreateChildModels();
    // An entity can be linked to several values, so the entity's id alone does not identify a
    // link; the filter id completes the key. Both link models use this column name, product links
    // included.
    IdFieldList().append(ci().fnCategoryFilter_FilterId());
}

void TModelEditDataFilterGroupLinkBase::AddKeyCondition(TSelectSQLBuilder& ABuilder)
{
    // The links of every value of the group: the group is the filter's.
    const QString group = ci().fnFilter_FilterGroupId();
    // The alias f comes from AddFilterJoins, so a query that calls this must add those joins too.
    // The group's id is either a parameter or the loaded id written into the text.
    if (BuildingWithParam())
        ABuilder.AddWhereConditionWithParam(QStringLiteral("f"), group);
    else
        ABuilder.AddWhereCondition(QStringLiteral("f"), group, LoadedId());
}

void TModelEditDataFilterGroupLinkBase::AddFilterJoins(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    const QString filter = ABuilder.mtf(c.fnCategoryFilter_FilterId());
    // Leads from the link to its filter, whose group column AddKeyCondition tests.
    ABuilder.AddInnerJoin(c.tnFilter(), QStringLiteral("f"),
        filter + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("f"), c.fnFilter_FilterId()));
    // An inner join on the current language: a link is loaded only if its filter has a description
    // in that language. The condition allows one language, so a link is not repeated for the
    // others.
    ABuilder.AddInnerJoin(c.tnFilterDescription(), QStringLiteral("fd"),
        QLatin1Char('(') + filter + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("fd"), c.fnFilterDescription_FilterId())
            + QStringLiteral(") AND (")
            + TSelectSQLBuilder::tf(QStringLiteral("fd"), c.fnFilterDescription_LanguageId())
            + QStringLiteral(" = ") + QString::number(ci().CurrentLanguageId()) + QLatin1Char(')'));
    ABuilder.AddSelectField(
        QStringLiteral("fd"), c.fnFilterDescription_Name(), QStringLiteral("filter_name"));
}

void TModelEditDataFilterGroupLinkBase::AddLink(int AEntityId, int AFilterId)
{
    TDataSet& data = DataSet().Data();
    // With a closed dataset nothing is shown and no change is recorded either.
    if (!data.isOpen())
        return;
    const QString filterField = ci().fnCategoryFilter_FilterId();
    {
        // The row is added for display with monitoring stopped, since the change is recorded
        // explicitly below. Recording the field edits as well would describe the same link twice.
        // The inner scope ends the pause before that change is built.
        cm().StopMonitoring();
        const TScopeExit resume([this] { cm().ResumeMonitoring(); });
        data.append();
        if (TDataField* key = GetField(IdFieldName()))
            key->setValue(AEntityId);
        if (TDataField* filter = GetField(filterField))
            filter->setValue(AFilterId);
        data.post();
    }
    // For AddLink(20, 7) the insert holds entity 20 and filter 7, which together are the whole
    // key. It stays pending until the group or PostLinks posts it.
    InitFilterLinkChange(cm().dco(), this, TUpdateKind::ukInsert, MainTableName(), IdFieldName(),
        AEntityId, filterField, AFilterId);
    CommitCurrentChange();
}

bool TModelEditDataFilterGroupLinkBase::LocateLink(int AEntityId, int AFilterId)
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return false;
    const QString filterField = ci().fnCategoryFilter_FilterId();
    // Record numbers start at 1. The search moves the current row: a hit leaves it on the link
    // found, and a miss leaves it on the last row, not where it was before.
    for (qsizetype recNo = 1; recNo <= data.recordCount(); ++recNo) {
        data.setRecNo(recNo);
        if (GetFieldValue(IdFieldName()).toInt() == AEntityId
            && GetFieldValue(filterField).toInt() == AFilterId)
            return true;
    }
    return false;
}

QList<int> TModelEditDataFilterGroupLinkBase::LinkedIds(int AFilterId)
{
    QList<int> ids;
    TDataSet& data = DataSet().Data();
    if (!data.isOpen() || data.isEmpty())
        return ids;
    // Unlike LocateLink, this puts the current row back after the scan, so callers can use it
    // without disturbing the selection.
    const qsizetype position = data.recNo();
    const QString filterField = ci().fnCategoryFilter_FilterId();
    for (qsizetype recNo = 1; recNo <= data.recordCount(); ++recNo) {
        data.setRecNo(recNo);
        if (GetFieldValue(filterField).toInt() == AFilterId)
            ids.append(GetFieldValue(IdFieldName()).toInt());
    }
    data.setRecNo(position);
    return ids;
}

void TModelEditDataFilterGroupLinkBase::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    // The base handles changes to other tables. A link's own change does not reach it, since the
    // base would treat the group's id as a column value.
    if (!AChange.TableIs(MainTableName())) {
        TOCModelEditDataMultiRecordBase::PrepareChangeForPost(AChange, AId, AHandled);
        return;
    }
    // A link that exists already is kept, not refused. The row carries both
    // keys already; the group's id is no column of it.
    if (AChange.KindIs(TUpdateKind::ukInsert))
        AChange.AddFlag(dcfOnKeyDublicateUpdate);
}

QString TModelEditDataCategoryFilter::GetIdFieldName() const
{
    return ci().fnCategoryFilter_CategoryId();
}

QString TModelEditDataCategoryFilter::GetMainTableName() const
{
    return ci().tnCategoryFilter();
}

void TModelEditDataCategoryFilter::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    // The base query is not used: the link's columns, the joins and the group condition are put
    // together here. AddFilterJoins supplies the alias f that AddKeyCondition needs.
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    AddFilterJoins(ABuilder);
    // Limited to the current language, so a category with names in several languages still gives
    // one row per link.
    ABuilder.AddInnerJoin(c.tnCategoryDescription(), QStringLiteral("cd"),
        QLatin1Char('(') + ABuilder.mtf(c.fnCategoryFilter_CategoryId()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("cd"), c.fnCategoryDescription_CategoryId())
            + QStringLiteral(") AND (")
            + TSelectSQLBuilder::tf(QStringLiteral("cd"), c.fnCategoryDescription_LanguageId())
            + QStringLiteral(" = ") + QString::number(ci().CurrentLanguageId()) + QLatin1Char(')'));
    ABuilder.AddSelectField(QStringLiteral("cd"), c.fnCategoryDescription_Name());
    AddKeyCondition(ABuilder);
    // LinkedIds returns ids in row order, so this is also what sorts a value's categories by name.
    ABuilder.AddOrderCondition(QStringLiteral("cd"), c.fnCategoryDescription_Name(), false);
}

QString TModelEditDataProductFilter::GetIdFieldName() const
{
    return ci().fnProductFilter_ProductId();
}

QString TModelEditDataProductFilter::GetMainTableName() const
{
    return ci().tnProductFilter();
}

void TModelEditDataProductFilter::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const TOCConnectionInfo& c = ci();
    ABuilder.AddSelectAllFields(QStringLiteral("t"));
    AddFilterJoins(ABuilder);
    // Joined for the image, which is read from the product table; the name comes from the
    // description join below.
    ABuilder.AddInnerJoin(c.tnProduct(), QStringLiteral("p"),
        ABuilder.mtf(c.fnProductFilter_ProductId()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("p"), c.fnProduct_ProductId()));
    ABuilder.AddSelectField(QStringLiteral("p"), c.fnProduct_Image());
    // The language condition keeps a link to one row; a product without a description in the
    // current language is not loaded.
    ABuilder.AddInnerJoin(c.tnProductDescription(), QStringLiteral("pd"),
        QLatin1Char('(') + ABuilder.mtf(c.fnProductFilter_ProductId()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(QStringLiteral("pd"), c.fnProductDescription_ProductId())
            + QStringLiteral(") AND (")
            + TSelectSQLBuilder::tf(QStringLiteral("pd"), c.fnProductDescription_LanguageId())
            + QStringLiteral(" = ") + QString::number(ci().CurrentLanguageId()) + QLatin1Char(')'));
    ABuilder.AddSelectField(QStringLiteral("pd"), c.fnProductDescription_Name());
    AddKeyCondition(ABuilder);
}

}  // namespace ModelEditDataFilterGroup

// --- Group ---------------------------------------------------------------------------------

void TModelEditDataFilterGroup::CreateChildModels()
{
    TOCModelEditDataBase::CreateChildModels();
    // The three accessors return null until this has run. The models are created with this group
    // as their owner, which is how the values reach the group's id through Root().
    FFilters = CreateModel<ModelEditDataFilterGroup::TModelEditDataFilter>(this);
    FCategories = CreateModel<ModelEditDataFilterGroup::TModelEditDataCategoryFilter>(this);
    FProducts = CreateModel<ModelEditDataFilterGroup::TModelEditDataProductFilter>(this);
}

QString TModelEditDataFilterGroup::GetCaptionFieldName() const
{
    // Names the column that AddNameJoins selects for the current language, so the caption needs no
    // join of its own.
    return FilterNameField(ci().fnFilterGroupDescription_Name(), ci().CurrentLanguageId());
}

void TModelEditDataFilterGroup::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    const TOCConnectionInfo& c = ci();
    // The same helper as for the values, here with the group's id as the joining column.
    AddNameJoins(ABuilder, c, c.fnFilterGroup_FilterGroupId(), c.tnFilterGroupDescription(),
        c.fnFilterGroupDescription_FilterGroupId(), c.fnFilterGroupDescription_LanguageId(),
        c.fnFilterGroupDescription_Name());
}

void TModelEditDataFilterGroup::InitNewRecord()
{
    TOCModelEditDataBase::InitNewRecord();
    // Gives a new group a sort order from the start, so it is not left null if the user never
    // edits it.
    SetFieldValue(ci().fnFilterGroup_SortOrder(), 0);
}

void TModelEditDataFilterGroup::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    const TOCConnectionInfo& c = ci();
    if (AChange.TableIs(MainTableName())) {
        if (AChange.KindIs(TUpdateKind::ukDelete)) {
            // AddDeleteChanges has its own statement for the group's rows; marking the item
            // handled keeps it from being posted a second time.
            AHandled = true;  // the group delete removes the rows itself
            return;
        }
        // AId is the group's id, so the description rows of a new group get the id it is stored
        // under.
        SplitLanguageChanges(AChange, c.sl(), this, c.tnFilterGroupDescription(),
            c.fnFilterGroupDescription_FilterGroupId(), AId,
            c.fnFilterGroupDescription_LanguageId(), c.fnFilterGroupDescription_Name(), {});
        // When only names were changed, the split leaves nothing for the group's row, and the base
        // must not be given an empty change.
        if (!AChange.IsValid()) {
            AHandled = true;
            return;
        }
    }
    TOCModelEditDataBase::PrepareChangeForPost(AChange, AId, AHandled);
}

bool TModelEditDataFilterGroup::AddDeleteChanges(const QList<int>& AIds)
{
    // An empty list would produce IN (), which MySQL rejects as a syntax error; deleting nothing
    // counts as success.
    if (AIds.isEmpty())
        return true;
    const TOCConnectionInfo& c = ci();
    // One statement for the groups and all that hangs on them, so that no
    // value or link is left behind by a delete that stopped half way.
    TDeleteSQLTableBuilder groups(c.tnFilterGroup(), c.fnFilterGroup_FilterGroupId());
    groups.SetTablePrefix(c.Prefix());
    groups.SetTableAlias(QStringLiteral("FG"));
    // Descriptions hang directly on the group, so they are joined to it and not to the filters.
    groups.AddJoin(c.tnFilterGroupDescription(), c.fnFilterGroupDescription_FilterGroupId())
        ->SetTableAlias(QStringLiteral("FGD"));
    // The second field is the group column that ties a filter to FG; the third is the filter's own
    // id, on which the joins added to filters below are matched.
    TDeleteSQLTableBuilder* filters =
        groups.AddJoin(c.tnFilter(), c.fnFilter_FilterGroupId(), c.fnFilter_FilterId());
    filters->SetTableAlias(QStringLiteral("F"));
    filters->AddJoin(c.tnFilterDescription(), c.fnFilterDescription_FilterId())
        ->SetTableAlias(QStringLiteral("FD"));
    // Links are joined under the filters because they carry a filter id and no group id.
    filters->AddJoin(c.tnCategoryFilter(), c.fnCategoryFilter_FilterId())
        ->SetTableAlias(QStringLiteral("CF"));
    filters->AddJoin(c.tnProductFilter(), c.fnProductFilter_FilterId())
        ->SetTableAlias(QStringLiteral("PF"));
    QStringList ids;
    for (int id : AIds)
        ids.append(QString::number(id));
    // The alias has to match the one set above. Groups 3 and 7 give the list (3,7); the ids are
    // integers, so they need no quoting.
    groups.SetWhereCondition(
        QStringLiteral("FG.%1 IN (%2)")
            .arg(QuoteMySQLIdentifier(c.fnFilterGroup_FilterGroupId()), ids.join(u',')));
    // Runs immediately on the connection and does not wait for a post. The base version is not
    // called, as this statement already covers the group's own table.
    c.smc()->Query(groups.ToString());
    return true;
}

bool TModelEditDataFilterGroup::IsLinkItem(const TDataChangeItem& AItem) const
{
    // Goes by table alone, so removed links count as link items too; PostLinks adds the test for
    // inserts itself.
    return AItem.Table == ci().tnCategoryFilter() || AItem.Table == ci().tnProductFilter();
}

bool TModelEditDataFilterGroup::HasPendingEditsBesideLinks() const
{
    // Stops at the first change outside the link tables. A pending removal of a link does not make
    // this true, although PostLinks leaves it pending.
    for (const auto& [key, item] : cm().Changes())
        if (!IsLinkItem(item))
            return true;
    return false;
}

void TModelEditDataFilterGroup::PostLinks()
{
    // Checked before changes are collected, so a busy applier leaves the pending list untouched.
    if (Applier().IsRunning())
        throw EApplierBusy();
    QStringList keys;
    // GetChanges takes the items the filter accepts and puts their keys in keys, so that exactly
    // those can be removed afterwards.
    Applier().Apply(GetChanges(
        [this](const TDataChangeItem& AItem) {
            return IsLinkItem(AItem) && AItem.Kind == TUpdateKind::ukInsert;
        },
        &keys));
    // Reached only if Apply did not throw. Removing the keys earlier would lose the new links when
    // the script fails; leaving them in would post the links again with the group.
    for (const QString& key : std::as_const(keys))
        cm().RemoveChange(key);
}

}  // namespace tb
