/*
 * Reads, checks and writes the SEO keywords of shop records, and edits which stores a record
 * belongs to. A keyword row is tied to its record by a query text such as "product_id=42", and the
 * cache, the select statements and the posted changes all depend on that one spelling. Before
 * OpenCart 3 the keyword is a joined field of the record itself; on OpenCart 3 a child model edits
 * one row per store and language. Edits are first collected as changes, turned into inserts,
 * updates or deletes just before posting, and then fed back into the keyword cache.
 */
#include "shopmodel/ModelEditDataWithUrlAlias.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "db/SqlText.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "model/EntityChangeKinds.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelEditDataEntityLayout.h"
#include "shopmodel/ModelGetDataSetting.h"

#include <algorithm>

namespace tb {

namespace {

// Builds the lookup key of the cache: store 0 and "product_id=5" give "0|product_id=5". A number
// never contains the bar, so two different pairs cannot produce the same key.
QString StoreKey(int AStoreId, const QString& AText)
{
    return QString::number(AStoreId) + u'|' + AText;
}

// Makes keywords comparable, so " Red-Shoes " and "red-shoes" count as the same. The result is for
// comparing only; the cached rows keep the spelling they were given.
QString FoldedKeyword(const QString& AKeyword)
{
    return AKeyword.trimmed().toCaseFolded();
}

// Converts by way of the text, so a null value or text that is not a whole number gives ADefault
// instead of an error.
int IntOf(const QVariant& AValue, int ADefault = 0)
{
    bool ok = false;
    const int value = AValue.toString().toInt(&ok);
    return ok ? value : ADefault;
}

// The result points into AItem, so it must not be used once the item's changes are cleared or
// added to. Null means the field is not part of the change, which differs from a field changed to
// an empty value.
const QVariant* ChangeValue(const TDataChangeItem& AItem, const QString& AField)
{
    for (const TFieldChange& change : AItem.Changes)
        if (change.Field == AField)
            return &change.NewValue;
    return nullptr;
}

// The same lookup among the key conditions, with the same limit on how long the pointer may be
// used.
const QVariant* IdValue(const TDataChangeItem& AItem, const QString& AField)
{
    for (const TDataChangeID& id : AItem.IDs)
        if (id.Field == AField)
            return &id.Value;
    return nullptr;
}

}  // namespace

QString ThatSEOKeywordAlreadyExistsText()
{
    return QStringLiteral("That SEO Keyword already exists. Please try another.");
}

QString SEOKeywordIsEmptyText()
{
    return QStringLiteral("SEO Keyword is Empty");
}

QString SEOKeywordIsOkText()
{
    return QStringLiteral("SEO Keyword is OK");
}

// --- Read models ---------------------------------------------------------------------

TModelGetDataUrlAlias::TModelGetDataUrlAlias(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    DataFields().Add(GetIdFieldName());
    DataFields().Add(QStringLiteral("query"));
    DataFields().Add(QStringLiteral("keyword"));
    // Only the OpenCart 3 table is read with a store column; for the older table RefreshUrlAlias
    // puts every row under store 0.
    if (ci().IsOpenCart3())
        DataFields().Add(ci().fnSeoUrl_StoreId());
    // The cache compares stored keywords: the rows as the shop holds them.
    DataSet().SetReplaceHtmlCodes(false);
}

QString TModelGetDataUrlAlias::GetIdFieldName() const
{
    // seo_url has its own id column.
    return ci().IsOpenCart3() ? ci().fnSeoUrl_SeoUrlId() : ci().fnUrlAlias_UrlAliasId();
}

TModelGetDataStore::TModelGetDataStore(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    DataFields().Add(ci().fnStore_StoreId());
    DataFields().Add(ci().fnStore_Name());
    SetOrderByField(ci().fnStore_StoreId());
}

void TModelGetDataStore::AfterQueryOpened()
{
    // The default store is not taken from the query but added to the opened data as store 0. A
    // configured name "My Shop" becomes "My Shop (Default)", and without a name the row reads
    // "Default".
    TDataSet& data = DataSet().Data();
    QString name;
    try {
        name = TModelGetDataSetting::GetInstance(this).GetSettingValue(
            ci().dbv().SETTING_CONFIG_KEY.NAME);
    } catch (const std::exception&) {
        name.clear();  // a shop without settings still has its default store
    }
    // Inserting while on the first row puts store 0 ahead of the others, which keeps the order by
    // store id. The last call moves the cursor back onto it for the readers.
    data.first();
    data.insert();
    data.fieldByName(ci().fnStore_StoreId()).setValue(0);
    data.fieldByName(ci().fnStore_Name())
        .setValue(name.isEmpty() ? QStringLiteral("Default") : name + QStringLiteral(" (Default)"));
    data.post();
    data.first();
}

// --- Keyword cache -------------------------------------------------------------------

TUrlAliasManager::TUrlAliasManager(QObject* AOwner) : TOCComponent(AOwner)
{
    // The reading model exists only when the schema has the alias table. Otherwise the pointer
    // stays null, the cache stays empty, and the methods below test for that.
    if (!ci().UrlAliasTable().isEmpty() && ci().dbi()
        && ci().dbi()->GetTableWP(ci().UrlAliasTable()))
        FModelGetData = std::make_unique<TModelGetDataUrlAlias>(this);
    RefreshUrlAlias();
    PubSubEntityChange()->Subscribe(TEntityChangeEvent(this, &TUrlAliasManager::OnEntityChanged),
        {kEntityChangeUrlAliasA, kEntityChangeUrlAliasB});
}

TUrlAliasManager::~TUrlAliasManager()
{
    // The event and the kinds must match those subscribed in the constructor, or the notifier
    // would keep a callback into a destroyed object.
    PubSubEntityChange()->UnSubscribe(TEntityChangeEvent(this, &TUrlAliasManager::OnEntityChanged),
        {kEntityChangeUrlAliasA, kEntityChangeUrlAliasB});
}

TUrlAliasManager& TUrlAliasManager::GetInstance(const QObject* AOwner)
{
    return GetFromCi<TUrlAliasManager>(AOwner);
}

void TUrlAliasManager::RefreshUrlAlias()
{
    // The whole cache is replaced, so any pointer obtained earlier from FindByQuery is invalid
    // afterwards. Both lookups are rebuilt before the next free id is worked out.
    FRows.clear();
    if (FModelGetData) {
        TModelGetDataUrlAlias& model = *FModelGetData;
        model.RefreshQuery();
        const bool perStore = ci().IsOpenCart3();
        FRows.reserve(model.RecordCount());
        for (model.First(); !model.Eof(); model.Next())
            FRows.append({model.FieldAsIntDef(model.IdFieldName(), 0),
                perStore ? model.FieldAsIntDef(ci().fnSeoUrl_StoreId(), 0) : 0,
                model.FieldAsString(QStringLiteral("query")),
                model.FieldAsString(QStringLiteral("keyword"))});
        model.CloseQuery();
    }
    Index();
    RefreshIncrementId();
}

void TUrlAliasManager::RefreshIncrementId()
{
    // Without a table or a shop connection there is nobody to ask, and the counter keeps its
    // value.
    if (!FModelGetData || ci().smc() == nullptr)
        return;
    const int fresh = NextIdFromServer(ci().smc()->Connection(),
        ci().Prefix() + ci().UrlAliasTable(), FModelGetData->IdFieldName());
    // The counter only moves forward, so ids already handed out but not yet posted are not given
    // twice. If it stands at 52 and the server answers 50, it stays at 52.
    FIncrementId = std::max(FIncrementId, fresh);
}

void TUrlAliasManager::Index()
{
    // The lookups hold positions in FRows, not pointers, so they survive a reallocation of the
    // list. They still have to be rebuilt after a row is added, removed or given another keyword.
    FByQuery.clear();
    FByKeyword.clear();
    for (qsizetype i = 0; i < FRows.size(); ++i) {
        const TRow& row = FRows.at(i);
        if (row.Id == 0)
            continue;  // a removed row
        FByQuery.insert(StoreKey(row.StoreId, row.Query), i);
        FByKeyword.insert(StoreKey(row.StoreId, FoldedKeyword(row.Keyword)), i);
    }
}

int TUrlAliasManager::UseIncrementId()
{
    // Each call uses up an id, even if the change it was taken for is never posted.
    return FIncrementId++;
}

bool TUrlAliasManager::UrlAliasExists(
    const QString& AKeyword, int AStoreId, const QString& AOwnQuery) const
{
    // The rows hold the stored form; a typed keyword is stored escaped.
    const QString folded = FoldedKeyword(EscapeShopText(AKeyword));
    // A blank keyword never clashes, since many records may have none.
    if (folded.isEmpty())
        return false;
    // Several rows can share one folded keyword, so every match is looked at before the keyword is
    // declared free. With an empty AOwnQuery, as for a new record, the first match is already a
    // clash.
    const auto range = FByKeyword.equal_range(StoreKey(AStoreId, folded));
    for (auto it = range.first; it != range.second; ++it) {
        const TRow& row = FRows.at(it.value());
        // The entity's own keyword is no clash.
        if (row.Id != 0 && (AOwnQuery.isEmpty() || row.Query != AOwnQuery))
            return true;
    }
    return false;
}

bool TUrlAliasManager::CheckUrlAlias(
    const QString& AKeyword, QString& AMessage, int AStoreId, const QString& AOwnQuery) const
{
    // AMessage is filled in on both outcomes. An empty keyword is acceptable and returns true with
    // its own text, so callers must decide by the result and not by whether there is a message.
    if (UrlAliasExists(AKeyword, AStoreId, AOwnQuery)) {
        AMessage = ThatSEOKeywordAlreadyExistsText();
        return false;
    }
    AMessage = AKeyword.trimmed().isEmpty() ? SEOKeywordIsEmptyText() : SEOKeywordIsOkText();
    return true;
}

const TUrlAliasManager::TRow* TUrlAliasManager::FindByQuery(
    const QString& AQuery, int AStoreId) const
{
    // The pointer refers to an element of FRows and holds only until the cache is refreshed or a
    // row is appended. Null means the record has no keyword row in that store.
    const auto it = FByQuery.constFind(StoreKey(AStoreId, AQuery));
    return it == FByQuery.cend() ? nullptr : &FRows.at(it.value());
}

void TUrlAliasManager::ChangePosted(const TDataChangeItem& AItem)
{
    // Applies one posted change to the cache without reading the table again. Items for other
    // tables are ignored, so callers can pass on everything that was posted.
    if (AItem.Table != ci().UrlAliasTable() || !FModelGetData)
        return;
    const QString idField = FModelGetData->IdFieldName();
    const QVariant* id = IdValue(AItem, idField);
    if (AItem.Kind == TUpdateKind::ukDelete) {
        // By row id, or every row of an entity (a deleted record).
        const QVariant* query = IdValue(AItem, QStringLiteral("query"));
        // A removed row stays in the list with id 0, which Index leaves out. An unreadable id
        // becomes -1 rather than 0, so it does not match rows already removed.
        for (TRow& row : FRows)
            if ((id && row.Id == IntOf(*id, -1)) || (query && row.Query == query->toString()))
                row.Id = 0;
        Index();
        return;
    }
    if (id == nullptr)
        return;
    // A change without a keyword brings nothing to update here; this also covers rows whose other
    // columns alone were written.
    const QVariant* keyword = ChangeValue(AItem, QStringLiteral("keyword"));
    if (keyword == nullptr)
        return;
    const int rowId = IntOf(*id, -1);
    // A known row only gets its new keyword; its store and query stay as they were read.
    for (TRow& row : FRows) {
        if (row.Id == rowId) {
            row.Keyword = keyword->toString();
            Index();
            return;
        }
    }
    // An id the cache does not know is taken as a new row, with store 0 when the change names
    // none.
    const QVariant* query = ChangeValue(AItem, QStringLiteral("query"));
    const QVariant* store = ChangeValue(AItem, ci().fnSeoUrl_StoreId());
    FRows.append({rowId, store ? IntOf(*store) : 0, query ? query->toString() : QString(),
        keyword->toString()});
    // Keeps the counter beyond ids that came from elsewhere: after row 80 the next id handed out
    // is at least 81.
    FIncrementId = std::max(FIncrementId, rowId + 1);
    Index();
}

void CommitKeywordGuard(TChangesManager& AChanges, const QString& ATable, const QString& AKeyword,
    const QString& AOwnQuery, const QVariant& AStoreId)
{
    // The conditions of this item describe a conflicting row: the same keyword, but a query other
    // than the record's own. For "red-shoes" and "product_id=42" that is a row holding "red-shoes"
    // for any other query. It is committed ahead of the change it protects.
    TDataChangeItem guard;
    guard.Table = ATable;
    guard.Flags = TDataChangeFlags(1u << dcfUniqueGuard);
    guard.Changes.append(TFieldChange::Create(QStringLiteral("keyword"), {}, AKeyword));
    // The keyword is also a key condition: one guard per keyword.
    guard.IDs.append(TDataChangeID::Create(QStringLiteral("keyword"), AKeyword, OneIdCondition()));
    guard.IDs.append(TDataChangeID::Create(
        QStringLiteral("query"), AOwnQuery, QStringLiteral(":[IDFIELD] <> ':[IDVALUE]'")));
    // An invalid store value leaves the condition out, as the older table has no store column.
    // Store 0 is a valid value and does add the condition.
    if (AStoreId.isValid())
        guard.IDs.append(
            TDataChangeID::Create(QStringLiteral("store_id"), AStoreId, OneIdCondition()));
    AChanges.Commit(guard);
}

// --- Entity model with a keyword ------------------------------------------------------

TUrlAliasManager& TModelEditDataWithUrlAlias::UrlAliasManager() const
{
    // Looked up on first use and remembered, so the cache is not built for models that never touch
    // a keyword.
    if (FUrlAliasManager == nullptr)
        FUrlAliasManager = &TUrlAliasManager::GetInstance(this);
    return *FUrlAliasManager;
}

bool TModelEditDataWithUrlAlias::HasKeywordField() const
{
    // True only where the keyword is edited as a field of the record itself. On OpenCart 3 the
    // child model for SEO rows takes over, so the join and the field are left out.
    const TTableInfos* table = ci().dbi() ? ci().dbi()->GetTableWP(ci().tnUrlAlias()) : nullptr;
    return !ci().IsOpenCart3() && table != nullptr;
}

QString TModelEditDataWithUrlAlias::QueryText(const QVariant& AId) const
{
    // For the id field product_id and record 42 this gives "product_id=42", the value stored in
    // the query column.
    return IdFieldName() + u'=' + AId.toString();
}

bool TModelEditDataWithUrlAlias::IsShopTextField(const QString& AFieldName) const
{
    // The keyword is shown as a field of the record but stored in the alias table, so that table's
    // escaping rule applies and not the one of the main table.
    if (AFieldName == KeywordField() && HasKeywordField())
        return ci().StoresTextEscaped(ci().tnUrlAlias(), ci().fnUrlAlias_Keyword());
    return TOCModelEditDataBase::IsShopTextField(AFieldName);
}

void TModelEditDataWithUrlAlias::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    if (!HasKeywordField())
        return;
    const QString id = GetIdFieldName();
    // The join rebuilds the query text in SQL, for instance CONCAT('product_id', '=', id). Being a
    // left join, it keeps records without a keyword in the result, with the keyword null.
    ABuilder.AddLeftJoin(ci().tnUrlAlias(), QStringLiteral("ua"),
        QStringLiteral("(%1 = CONCAT('%2', '=', %3))")
            .arg(TSelectSQLBuilder::tf(QStringLiteral("ua"), ci().fnUrlAlias_Query()), id,
                ABuilder.mtf(id)));
    ABuilder.AddSelectFieldExp(
        TSelectSQLBuilder::tf(QStringLiteral("ua"), ci().fnUrlAlias_Keyword()), KeywordField());
}

void TModelEditDataWithUrlAlias::CreateChildModels()
{
    TOCModelEditDataBase::CreateChildModels();
    if (ci().IsOpenCart3() && ci().dbi() && ci().dbi()->GetTableWP(ci().tnSeoUrl()))
        FModelSEO = CreateModel<TModelEditDataEntitySEO>(this);
}

bool TModelEditDataWithUrlAlias::InitDataChange(TDataChangeOperator& AChange)
{
    const bool result = TOCModelEditDataBase::InitDataChange(AChange);
    // A keyword edit arrives as a change of the main table and is redirected to the alias table
    // here. The key holds a placeholder for the record id, which PrepareChangeForPost replaces
    // once the real id is known.
    if (AChange.FindChange(KeywordField()) && AChange.TableIs(MainTableName())) {
        AChange.SetTable(ci().tnUrlAlias());
        AChange.ClearIDs();
        AChange.AddID(ci().fnUrlAlias_Query(), IdFieldName() + u'=' + CurrentIdPlaceholder(),
            OneIdCondition());
    }
    return result;
}

void TModelEditDataWithUrlAlias::BeforeCollectChanges()
{
    TOCModelEditDataBase::BeforeCollectChanges();
    // The server is asked for a fresh id at most once per collection, and only if a keyword change
    // is waiting.
    for (const auto& [key, item] : cm().Changes())
        if (item.Table == ci().tnUrlAlias()) {
            // Row ids other programs took since the cache was read are skipped.
            UrlAliasManager().RefreshIncrementId();
            break;
        }
}

void TModelEditDataWithUrlAlias::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TOCModelEditDataBase::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnUrlAlias()) || !AChange.FindChange(KeywordField()))
        return;
    const QString placeholderQuery = IdFieldName() + u'=' + CurrentIdPlaceholder();
    const QVariant* query = IdValue(AChange.Item, ci().fnUrlAlias_Query());
    // Only the change for this record's own query is taken over, with the id still a placeholder
    // or already filled in. Alias changes for other queries are left as they are.
    if (query == nullptr
        || (query->toString() != placeholderQuery && query->toString() != QueryText(AId)))
        return;
    // Read before the conditions and changes are altered, because CurrentChange and the query
    // pointer both refer to the item's own lists.
    const QString keyword = AChange.CurrentChange()->NewValue.toString();
    const QString queryText = QueryText(AId);
    const TUrlAliasManager::TRow* row = UrlAliasManager().FindByQuery(queryText);
    // The condition on the query is dropped in favour of the row id, which is what the cache uses
    // to recognise the row after posting.
    AChange.ClearIDs();
    if (!keyword.trimmed().isEmpty()) {
        if (row) {
            AChange.SetKind(TUpdateKind::ukModify);
            AChange.AddID(ci().fnUrlAlias_UrlAliasId(), row->Id, OneIdCondition());
        } else {
            // With no cached row for record 42 and the counter at 81, this inserts row 81 with the
            // query "product_id=42" and the keyword.
            AChange.SetKind(TUpdateKind::ukInsert);
            AChange.AddID(
                ci().fnUrlAlias_UrlAliasId(), UrlAliasManager().UseIncrementId(), OneIdCondition());
            AChange.AddChange(ci().fnUrlAlias_Query(), QVariant(), queryText);
        }
        // The guard has to be queued before the write itself, otherwise the new keyword would
        // already be in the table when the condition is looked at.
        if (AChange.ChangesManager())
            CommitKeywordGuard(
                *AChange.ChangesManager(), ci().tnUrlAlias(), keyword, queryText, QVariant());
        AChange.Commit();
    } else if (row) {
        // Clearing the keyword removes the whole row. A delete needs only its key, so the column
        // values are dropped.
        AChange.SetKind(TUpdateKind::ukDelete);
        AChange.ClearChanges();
        AChange.AddID(ci().fnUrlAlias_UrlAliasId(), row->Id, OneIdCondition());
        AChange.Commit();
    }
    // An empty keyword without a row writes nothing.
    AHandled = true;
}

bool TModelEditDataWithUrlAlias::AddDeleteChanges(const QList<int>& AIds)
{
    const QString table = ci().IsOpenCart3() ? ci().tnSeoUrl() : ci().tnUrlAlias();
    // Rows are deleted by query text, so one change per record covers the keywords of all stores
    // and languages. They are queued before the base class adds its own deletions.
    if (TableHasField(table, QStringLiteral("query"))) {
        for (int id : AIds) {
            TDataChangeOperator& dco = cm().dco();
            dco.New(this);
            dco.SetKind(TUpdateKind::ukDelete);
            dco.SetTable(table);
            dco.AddID(QStringLiteral("query"), QueryText(id), OneIdCondition());
            CommitCurrentChange();
        }
    }
    return TOCModelEditDataBase::AddDeleteChanges(AIds);
}

void TModelEditDataWithUrlAlias::ChangesPosted(const QList<TDataChangeItem>& AChanges)
{
    TOCModelEditDataBase::ChangesPosted(AChanges);
    // ChangePosted picks out the alias items itself; this keeps the cache current, so the next
    // check sees keywords that were just saved.
    for (const TDataChangeItem& item : AChanges)
        UrlAliasManager().ChangePosted(item);
}

bool TModelEditDataWithUrlAlias::CheckUrlAlias(
    const QString& AKeyword, QString& AMessage, const QString& AKeyToIgnore)
{
    // A record without an id has no query of its own yet, so any saved row with the same keyword
    // counts as a clash.
    const QVariant id = Id();
    const QString ownQuery = id.isNull() ? QString() : QueryText(id);
    if (!UrlAliasManager().CheckUrlAlias(AKeyword, AMessage, 0, ownQuery))
        return false;
    const QString folded = FoldedKeyword(AKeyword);
    if (folded.isEmpty())
        return true;
    // The cache knows only posted rows, so keywords still waiting to be saved are compared as
    // well. AKeyToIgnore leaves out the change of the field being checked, which would otherwise
    // clash with itself.
    for (const auto& [key, item] : cm().Changes()) {
        if (key == AKeyToIgnore || item.Table != ci().tnUrlAlias())
            continue;
        const QVariant* other = ChangeValue(item, KeywordField());
        if (other && FoldedKeyword(other->toString()) == folded) {
            AMessage = ThatSEOKeywordAlreadyExistsText();
            return false;
        }
    }
    return true;
}

// --- SEO rows per store and language --------------------------------------------------

TModelEditDataEntitySEO::TModelEditDataEntitySEO(QObject* AOwner, const QVariant& ALanguage)
    : TModelEditDataBaseSecondaryOpenCart(AOwner, ALanguage)
{
}

TModelEditDataEntitySEO::~TModelEditDataEntitySEO() = default;

QString TModelEditDataEntitySEO::EntityIdFieldName() const
{
    return Parent() ? Parent()->IdFieldName() : QString();
}

void TModelEditDataEntitySEO::CreateChildModels()
{
    TModelEditDataBaseSecondaryOpenCart::CreateChildModels();
    // PrepareEditRecord dereferences this list without a test, so it has to be created and read
    // before any record is prepared.
    FStoreDS = std::make_unique<TModelGetDataStore>(this);
    FStoreDS->RefreshQuery();
}

void TModelEditDataEntitySEO::ResetEditState()
{
    TModelEditDataBaseSecondaryOpenCart::ResetEditState();
    FIdForInsert = 0;
    // The statement names the record's id; batch mode reads no rows once
    // the columns are known (LoadIdle), and builds none for every record.
    if (!IsIdle() || !DataSet().Active())
        RebuildSql();
}

void TModelEditDataEntitySEO::BeforeCollectChanges()
{
    TModelEditDataBaseSecondaryOpenCart::BeforeCollectChanges();
    FIdForInsert = 0;  // asked of the server at every post
}

void TModelEditDataEntitySEO::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const QString t = ABuilder.MainTableAlias();
    for (const QString& field : {ci().fnSeoUrl_SeoUrlId(), ci().fnSeoUrl_StoreId(),
             ci().fnSeoUrl_LanguageId(), ci().fnSeoUrl_Query(), ci().fnSeoUrl_Keyword()})
        ABuilder.AddSelectField(t, field);
    // The default store is written as store 0 and is named here directly, since its name does not
    // come from the joined store row.
    ABuilder.AddSelectFieldExp(
        QStringLiteral("IF(%1 = 0, 'Default', %2)")
            .arg(ABuilder.mtf(ci().fnSeoUrl_StoreId()),
                TSelectSQLBuilder::tf(QStringLiteral("s"), ci().fnStore_Name())),
        ci().fnStore_Name());
    ABuilder.AddLeftJoin(ci().tnStore(), QStringLiteral("s"),
        QStringLiteral("%1 = %2").arg(ABuilder.mtf(ci().fnSeoUrl_StoreId()),
            TSelectSQLBuilder::tf(QStringLiteral("s"), ci().fnStore_StoreId())));
    const QList<int>& ids = IdList();
    // With no record or several records selected, the statement asks for id 0, for example
    // "product_id=0", instead of mixing the rows of different records.
    const int id = ids.size() == 1 ? ids.first() : 0;
    ABuilder.AddWhereCondition(ABuilder.mtf(ci().fnSeoUrl_Query()) + QStringLiteral(" = ")
        + ABuilder.Renderer().QuotedString(EntityIdFieldName() + u'=' + QString::number(id)));
    // Rows whose store is no longer in the store table are left out; store 0 is let through
    // although it has no match there.
    ABuilder.AddWhereCondition(
        QStringLiteral("((%1 = 0) OR (NOT ISNULL(%2)))")
            .arg(ABuilder.mtf(ci().fnSeoUrl_StoreId()),
                TSelectSQLBuilder::tf(QStringLiteral("s"), ci().fnStore_StoreId())));
    ABuilder.AddOrderCondition(t, ci().fnSeoUrl_StoreId(), false);
    ABuilder.AddOrderCondition(t, ci().fnSeoUrl_LanguageId(), false);
}

void TModelEditDataEntitySEO::PrepareEditRecord()
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    const QList<int>& ids = IdList();
    const int id = ids.size() == 1 ? ids.first() : 0;
    // Completes the grid to one row per store and language. With 2 stores, 3 languages and 2 saved
    // rows among them, 4 rows are added. Monitoring is off meanwhile, so that filling the grid is
    // not recorded as edits by the user.
    cm().StopMonitoring();
    data.disableControls();
    {
        // Runs only when an exception leaves the block; on the normal path the same two calls
        // follow at the end, after the cursor is back on the first row.
        TScopeFail restore([&] {
            data.enableControls();
            cm().ResumeMonitoring();
        });
        TModelGetDataStore& stores = *FStoreDS;
        int temporary = 0;
        QList<QVariant> languages;
        if (IStoreLanguages* sl = ci().sl()) {
            for (sl->First(); !sl->GetEof(); sl->Next())
                languages.append(sl->GetId());
            // The language list is shared, so its cursor is put back on the first entry after the
            // loop.
            sl->First();
        }
        for (stores.First(); !stores.Eof(); stores.Next()) {
            const int store = stores.FieldAsIntDef(ci().fnStore_StoreId(), 0);
            const QString name = stores.FieldAsString(ci().fnStore_Name());
            for (const QVariant& language : languages) {
                if (data.locate(QStringLiteral("%1;%2").arg(
                                    ci().fnSeoUrl_StoreId(), ci().fnSeoUrl_LanguageId()),
                        {store, language})) {
                    // The stores are named as the store list names them.
                    data.edit();
                    data.fieldByName(ci().fnStore_Name()).setValue(name);
                    data.post();
                    continue;
                }
                data.append();
                // Added rows get the ids -1, -2 and so on. They are unique within the grid, and
                // PrepareChangeForPost recognises by the sign that the row is not in the table
                // yet.
                data.fieldByName(ci().fnSeoUrl_SeoUrlId()).setValue(--temporary);
                data.fieldByName(ci().fnSeoUrl_StoreId()).setValue(store);
                data.fieldByName(ci().fnSeoUrl_LanguageId()).setValue(language);
                data.fieldByName(ci().fnStore_Name()).setValue(name);
                data.fieldByName(ci().fnSeoUrl_Query())
                    .setValue(EntityIdFieldName() + u'=' + QString::number(id));
                data.post();
            }
        }
    }
    data.first();
    data.enableControls();
    cm().ResumeMonitoring();
}

bool TModelEditDataEntitySEO::InitDataChange(TDataChangeOperator& AChange)
{
    TModelEditDataBaseSecondaryOpenCart::InitDataChange(AChange);
    // The key is the row's own id, negative for an added row. Store, language and query go along
    // because an insert needs them, whatever column was edited.
    AChange.ClearIDs();
    AChange.AddID(
        ci().fnSeoUrl_SeoUrlId(), GetFieldValue(ci().fnSeoUrl_SeoUrlId()), OneIdCondition());
    // An insert writes every column (old values Null: never dropped as no change).
    AChange.AddChange(ci().fnSeoUrl_StoreId(), QVariant(), GetFieldValue(ci().fnSeoUrl_StoreId()));
    AChange.AddChange(
        ci().fnSeoUrl_LanguageId(), QVariant(), GetFieldValue(ci().fnSeoUrl_LanguageId()));
    AChange.AddChange(ci().fnSeoUrl_Query(), QVariant(), GetFieldValue(ci().fnSeoUrl_Query()));
    return true;
}

void TModelEditDataEntitySEO::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TModelEditDataBaseSecondaryOpenCart::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnSeoUrl())
        || !AChange.FindChange(ci().fnSeoUrl_Keyword()))
        return;
    const QString keyword = AChange.CurrentChange()->NewValue.toString();
    const QVariant* idValue = IdValue(AChange.Item, ci().fnSeoUrl_SeoUrlId());
    if (idValue == nullptr)
        return;
    const int rowId = IntOf(*idValue);
    const QString query = EntityIdFieldName() + u'=' + QString::number(AId);
    const QVariant* store = ChangeValue(AChange.Item, ci().fnSeoUrl_StoreId());
    // The record's own query (several records edited at once share the rows).
    if (AChange.FindChange(ci().fnSeoUrl_Query()))
        AChange.CurrentChange()->NewValue = query;
    // The id's sign and the keyword decide: -3 with "red-shoes" is an insert, 17 with "red-shoes"
    // an update, 17 with an empty keyword a delete, and -3 with an empty keyword is skipped.
    if (!keyword.trimmed().isEmpty() && rowId < 0) {
        // The first insert of a post asks the server and later ones count on from it: after 120
        // come 121 and 122. Asking each time could return the same id again, as the earlier
        // inserts are still waiting.
        FIdForInsert = FIdForInsert == 0 ? NextIdFromServer(ci().smc()->Connection(),
                           ci().Prefix() + ci().tnSeoUrl(), ci().fnSeoUrl_SeoUrlId())
                                         : FIdForInsert + 1;
        AChange.ClearIDs();
        AChange.AddID(ci().fnSeoUrl_SeoUrlId(), FIdForInsert, OneIdCondition());
        AChange.SetKind(TUpdateKind::ukInsert);
    } else if (keyword.trimmed().isEmpty() && rowId > 0) {
        AChange.SetKind(TUpdateKind::ukDelete);
        AChange.ClearChanges();
    } else if (keyword.trimmed().isEmpty()) {
        AHandled = true;  // a made-up row left empty: nothing to write
        return;
    } else {
        AChange.SetKind(TUpdateKind::ukModify);
    }
    // The store pointer refers to the change's own list. ClearChanges runs only for an empty
    // keyword, and in that case the guard is not built.
    if (!keyword.trimmed().isEmpty() && AChange.ChangesManager())
        CommitKeywordGuard(*AChange.ChangesManager(), ci().tnSeoUrl(), keyword, query,
            store ? *store : QVariant(0));
    AChange.Commit();
    AHandled = true;
}

// --- Store assignment -----------------------------------------------------------------

void TModelEditDataEntityStoreBase::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    const QString t = ABuilder.MainTableAlias();
    // Selects from the store table rather than the assignment table, so stores the record is not
    // assigned to are listed too.
    ABuilder.SetFromSQL(
        QStringLiteral("SELECT * FROM ") + QuoteMySQLIdentifier(Fci->Prefix() + ci().tnStore()));
    ABuilder.AddSelectField(t, ci().fnStore_StoreId());
    ABuilder.AddSelectField(t, ci().fnStore_Name());
    const QList<int>& ids = IdList();
    const QString ets = QStringLiteral("ets");
    if (ids.size() == 1) {
        // An assignment is the mere existence of a row: the flag is 1 if the join finds one for
        // this store and record, and 0 if not.
        ABuilder.AddLeftJoin(GetMainTableName(), ets,
            QStringLiteral("(%1 = %2) AND (%3 = %4)")
                .arg(ABuilder.mtf(ci().fnStore_StoreId()),
                    TSelectSQLBuilder::tf(ets, GetStoreIdFieldName()),
                    TSelectSQLBuilder::tf(ets, GetEntityIdFieldName()))
                .arg(ids.first()));
        ABuilder.AddSelectFieldExp(QStringLiteral("IF(ISNULL(%1), 0, 1)")
                                       .arg(TSelectSQLBuilder::tf(ets, GetEntityIdFieldName())),
            AssignedField());
    } else {
        // Several records: each store's flag is undecided.
        ABuilder.AddSelectFieldExp(QStringLiteral("CAST(NULL AS SIGNED)"), AssignedField());
    }
    ABuilder.AddOrderCondition(t, ci().fnStore_StoreId(), false);
}

void TModelEditDataEntityStoreBase::PrepareEditRecord()
{
    TDataSet& data = DataSet().Data();
    if (!data.isOpen())
        return;
    // Store 0 does not come from the store table, so its assignment is queried separately. A
    // failed query counts as not assigned, and for several records the value stays invalid, which
    // means undecided.
    const QList<int>& ids = IdList();
    QVariant assigned;
    if (ids.size() == 1) {
        const auto result = Store().Connection().query(
            QStringLiteral("SELECT 1 FROM %1 WHERE %2 = 0 AND %3 = %4 LIMIT 1")
                .arg(QuoteMySQLIdentifier(Fci->Prefix() + GetMainTableName()),
                    QuoteMySQLIdentifier(GetStoreIdFieldName()),
                    QuoteMySQLIdentifier(GetEntityIdFieldName()))
                .arg(ids.first()));
        assigned = result && result->rowCount() > 0 ? 1 : 0;
    }
    SetUnrecordedDefaultStoreRow(*this, ci(), {{AssignedField(), assigned}});
}

void TModelEditDataEntityStoreBase::LoadIdle()
{
    TDataSet& data = DataSet().Data();
    // The value -1 is neither assigned nor unassigned, so choosing either 1 or 0 later differs
    // from it and counts as a change. Monitoring is off so that setting it is not recorded as an
    // edit.
    cm().StopMonitoring();
    for (data.first(); !data.eof(); data.next()) {
        data.edit();
        data.fieldByName(AssignedField()).setValue(-1);
        data.post();
    }
    cm().ResumeMonitoring();
}

bool TModelEditDataEntityStoreBase::InitDataChange(TDataChangeOperator& AChange)
{
    if (!AChange.FindChange(AssignedField()))
        return false;
    // Copied, because the changes are cleared further down while the old and new values are still
    // needed.
    const TFieldChange change = *AChange.CurrentChange();
    AChange.SetTable(GetMainTableName());
    AChange.ClearIDs();
    AChange.AddID(GetStoreIdFieldName(), GetFieldValue(ci().fnStore_StoreId()), OneIdCondition());
    AChange.AddID(GetEntityIdFieldName(), CurrentIdPlaceholder(), OneIdCondition());
    // Turns the flag into a row operation: from 0 to 1 inserts the assignment row, from 1 to 0
    // deletes it. When the value is back at its old state, the change is marked with dcfClear
    // instead.
    if (!SameValueText(change.OldValue, change.NewValue)) {
        if (change.NewValue.toString() == u"1") {
            AChange.SetKind(TUpdateKind::ukInsert);
            AChange.AddFlag(dcfDeleted);
        } else {
            AChange.SetKind(TUpdateKind::ukDelete);
        }
    } else {
        AChange.AddFlag(dcfClear);
    }
    // The flag is not a column of the assignment table; the store id and the record id in the key
    // are all that is needed.
    AChange.ClearChanges();
    return true;
}

void TModelEditDataEntityStoreBase::SetAssignedDefaultStore()
{
    TDataSet& data = DataSet().Data();
    // Does nothing if the data is closed or has no row for store 0. Otherwise locate also makes
    // that row current, which SetFieldValue relies on.
    if (!data.isOpen() || !data.locate(ci().fnStore_StoreId(), 0, {}))
        return;
    SetFieldValue(AssignedField(), 1);
}

}  // namespace tb
