/*
 * Shows the products in a grid whose fixed columns are named by the connection's schema
 * dictionary, with attribute columns that the user picks and a filter by category. Attribute
 * columns live in a map from key to caption and grid column, beside a separate list of the
 * selected keys. Whatever changes the attributes first refreshes the map and then lets
 * ApplyColumnVisibility add or remove grid columns to match the selection. The filter hands
 * category ids to the product model's own statement, and gives other models the base treatment.
 * The first count of the list may turn paging on.
 */
#include "products/DisplayerProduct.h"

#include "app/StringConstants.h"
#include "catalog/CatalogLookups.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/EditProperties.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ModelGetDataAttribute.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"
#include "ui/ColumnList.h"
#include "ui/DisplayerPagination.h"
#include "ui/GridThumbPreview.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace tb {

namespace {

// Attribute 12 has the key "attribute_12", which is its map key, its grid field name and its entry
// in the saved selection alike.
const QString kAttributePrefix = QStringLiteral("attribute_");
// Shown rows from which a first display of every row pages instead.
constexpr int kPagedFrom = 10001;
// A list of 10000 rows stays on one page; with 10001 it is split into pages of 300.
constexpr int kFirstPageRows = 300;
// Tag of attribute columns whose attribute may be gone.
constexpr int kStaleTag = 321;
constexpr int kThumbnailHeight = 30;
constexpr int kNameWidth = 300;
constexpr int kCodeWidth = 100;

}  // namespace

// --- The list -----------------------------------------------------------------------------

TDisplayerProduct::TDisplayerProduct(QObject* AOwner, QWidget* AParent, const QString& AName)
    : TOCDisplayerBaseGrid<TModelGetDataProduct>(AOwner, AParent, AName),
      FAttributeKinds({kEntityChangeAttributeGroup, kEntityChangeAttributeGroups,
          kEntityChangeAttribute, kEntityChangeAttributes})
{
}

TDisplayerProduct::~TDisplayerProduct()
{
    // The selection is written back here under a name built from objectName, so the object must
    // bear the same name now as when InitializeColumns read the setting.
    SetCustomSetting(SettingName(), FAttributesColumnsSelected.join(u','));
    if (FSubscribed)
        PubSubEntityChange()->UnSubscribe(
            TEntityChangeEvent(this, &TDisplayerProduct::OnAttributesChanged), FAttributeKinds);
}

QString TDisplayerProduct::SettingName() const
{
    return objectName() + QStringLiteral("AttributesColumnsSelected");
}

// Takes the keys in the given order and drops those without the attribute prefix as well as
// repeats: "attribute_5,model,attribute_5" leaves just "attribute_5".
void TDisplayerProduct::SetAttributesColumnsSelected(const QStringList& AKeys)
{
    FAttributesColumnsSelected.clear();
    for (const QString& key : AKeys)
        if (key.startsWith(kAttributePrefix) && !FAttributesColumnsSelected.contains(key))
            FAttributesColumnsSelected.append(key);
}

TSharedDisplayerBaseGrid::TFilterFactory TDisplayerProduct::DisplayerFilterClass() const
{
    return [](QObject* owner, QToolBar* bar, TTbBarManager* manager) -> TDisplayerFilterBase* {
        return new TDisplayerFilterProduct(owner, bar, manager);
    };
}

void TDisplayerProduct::InitializeColumns()
{
    // Read before the attribute columns are first built further down, since those are created from
    // this selection.
    SetAttributesColumnsSelected(GetCustomSetting(SettingName()).split(u',', Qt::SkipEmptyParts));
    TOCDisplayerBaseGrid::InitializeColumns();
    const TOCConnectionInfo& c = ModelGetData().ci();
    const QString product = c.tnProduct();
    const QString description = c.tnProductDescription();
    const int editable = cfImmediatePost | cfVisible | cfSearchable;
    // Both helpers pass over an empty field name, so a column that the dictionary has no name for
    // is simply not added.
    auto field = [&](TEditPropertiesClass AEditor, const QString& AField, int AFlags) {
        if (!AField.isEmpty())
            AddFieldColumn(AEditor, AField, product, AFlags);
    };
    auto language = [&](const QString& AField) {
        if (!AField.isEmpty())
            AddCurrentLanguageColumn(nullptr, AField, description, editable);
    };
    const auto price = EditPropertiesClass<TTbPriceEditProperties>();
    const auto check = EditPropertiesClass<TTbCheckBoxPropertiesNumeric>();
    const auto spin = EditPropertiesClass<TTbSpinEditIntegerProperties>();
    AddThumbPreviewColumn(
        c.fnDFThumbImagePreview(), c.FieldCaption(c.fnDFThumbImagePreview()), kThumbnailHeight);
    AddColumn(c.fnProduct_ProductId(), EditPropertiesClass<TTbIdEditProperties>(),
        GetStringConstant(QStringLiteral("cvID"), QStringLiteral("ID")), cfReadOnly | cfSearchable);
    language(c.fnProductDescription_Name());
    field(nullptr, c.fnProduct_Model(), editable);
    field(nullptr, c.fnProduct_Sku(), editable);
    // The name, the model and the SKU are what a product is found by: never
    // squeezed. The name's column is that of the current language.
    IStoreLanguages* sl = c.sl();
    // Must give the same name as the column added by the language helper, or ColumnOf finds
    // nothing and the width is not set. Without a language service the plain field name is used.
    const QString name = sl
        ? sl->CreateFieldName(c.fnProductDescription_Name(), sl->GetCurrentLanguage())
        : c.fnProductDescription_Name();
    for (const auto& [fieldName, width] : {std::pair{name, kNameWidth},
             std::pair{c.fnProduct_Model(), kCodeWidth}, std::pair{c.fnProduct_Sku(), kCodeWidth}})
        if (TTbGridColumn* column = ColumnOf(fieldName))
            TbGrid()->GridView()->SetColumnMinWidth(column, width);
    field(price, c.fnProduct_Price(), editable);
    field(spin, c.fnProduct_Quantity(), editable);
    field(check, c.fnProduct_Status(), editable);
    AddColumn(c.dfProduct_HaveSpecials(), check, c.FieldCaption(c.dfProduct_HaveSpecials()),
        cfReadOnly | cfVisible);
    AddColumn(c.dfProduct_SpecialPrice(), price, c.FieldCaption(c.dfProduct_SpecialPrice()),
        cfReadOnly | cfVisible);
    // The default group's special price: captioned with the group's name.
    QString defaultCaption = c.FieldCaption(c.dfProduct_SpecialPriceDef());
    // With a default group named "Retail" the caption becomes the special price caption followed
    // by " (Retail)"; with no name found the field's own caption stays.
    const QString groupName =
        CustomerGroupName(c, TOCCartSettings::GetInstance(this).DefaultCustomerGroupID());
    if (!groupName.isEmpty())
        defaultCaption =
            c.FieldCaption(c.dfProduct_SpecialPrice()) + QStringLiteral(" (") + groupName + u')';
    AddColumn(c.dfProduct_SpecialPriceDef(), price, defaultCaption, cfReadOnly);
    for (const QString& code : {c.fnProduct_Upc(), c.fnProduct_Ean(), c.fnProduct_Jan(),
             c.fnProduct_Isbn(), c.fnProduct_Mpn(), c.fnProduct_Location()})
        field(nullptr, code, editable);
    // The class and status columns show names and pick them from a list.
    field(EditPropertiesClass<TTbLookupComboBoxPropertiesStockStatus>(),
        c.fnProduct_StockStatusId(), editable);
    field(EditPropertiesClass<TTbLookupComboBoxPropertiesManufacturer>(),
        c.fnProduct_ManufacturerId(), editable);
    field(check, c.fnProduct_Shipping(), editable);
    field(spin, c.fnProduct_Points(), editable);
    field(EditPropertiesClass<TTbLookupComboBoxPropertiesTaxClass>(), c.fnProduct_TaxClassId(),
        editable);
    field(nullptr, c.fnProduct_DateAvailable(), editable);
    field(nullptr, c.fnProduct_DateAdded(), cfReadOnly | cfVisible);
    field(nullptr, c.fnProduct_DateModified(), cfReadOnly | cfVisible);
    field(price, c.fnProduct_Weight(), editable);
    field(nullptr, c.fnProduct_Viewed(), cfReadOnly);
    language(c.fnProductDescription_MetaTitle());
    language(c.fnProductDescription_MetaKeyword());
    language(c.fnProductDescription_Tag());
    field(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(), c.fnProduct_SortOrder(),
        editable);
    // The SEO keyword (before 3.0 the product's url_alias row, from 3.0 the
    // active store's seo_url row in the current language).
    QString keyword = c.FieldCaption(c.fnUrlAlias_Keyword(), c.tnUrlAlias());
    // FieldCaption can answer with a text that begins with "Not found", which must not end up as a
    // column heading.
    if (keyword.isEmpty() || keyword.startsWith(u"Not found"))
        keyword = QStringLiteral("SEO Keyword");
    AddColumn(TModelGetDataProduct::KeywordField(), nullptr, keyword,
        cfReadOnly | cfVisible | cfSearchable);
    // Newest first.
    if (TTbGridColumn* added = ColumnOf(c.fnProduct_DateAdded()))
        TbGrid()->GridView()->SetSortOrder(added, TGridSortOrder::Descending);

    // RefreshAttributeList reads these four fields by name, so they have to be requested before
    // its first query runs.
    FAttributes = std::make_unique<TModelGetDataAttribute>(this);
    FAttributes->DataFields().Add(c.fnAttribute_AttributeId());
    FAttributes->DataFields().Add(c.fnAttribute_AttributeGroupId());
    FAttributes->DataFields().Add(c.fnAttributeDescription_Name());
    FAttributes->DataFields().Add(c.fnAttributeGroupDescription_NameDF());
    RefreshAttributeColumnsOnChange();
    // Subscribed after FAttributes exists, because the handler refreshes that model at once.
    // FSubscribed tells the destructor whether there is a subscription to take back.
    PubSubEntityChange()->Subscribe(
        TEntityChangeEvent(this, &TDisplayerProduct::OnAttributesChanged), FAttributeKinds);
    FSubscribed = true;
    ModelGetData().SetFilterByActiveStore(true);
}

// Called with the list's row count. It may switch an unpaged list to pages, but goes no further
// unless the filter's TakeFirstCount agrees, so a page size of zero chosen later is not overruled
// by each new count.
void TDisplayerProduct::RecordCountKnown(int ATotal)
{
    auto* filter = dynamic_cast<TDisplayerFilterProduct*>(Filter());
    if (filter == nullptr || !filter->TakeFirstCount())
        return;
    // Only a list that shows every row on one page, and only a count that
    // was read (a failed one counts as small).
    TDisplayerPagination* pagination = Pagination();
    if (pagination == nullptr || pagination->RowsPerPage() != 0 || ATotal < kPagedFrom)
        return;
    pagination->SetRowsPerPage(kFirstPageRows);
    RefreshData();  // ignored when the count came with the refresh, before its page
}

// Gives null for a field without a grid column; callers rely on that to skip columns that were not
// added.
TTbGridColumn* TDisplayerProduct::ColumnOf(const QString& AFieldName) const
{
    const int index = TbGrid()->GridView()->GetColIdx(AFieldName);
    return index >= 0 ? TbGrid()->GridView()->Column(index) : nullptr;
}

void TDisplayerProduct::OnAttributesChanged(TEntityChanges&)
{
    RefreshAttributeColumnsOnChange();
}

// Brings the map in line with the attributes now in the store: new ones get an entry, shown
// columns get a fresh caption and entries of deleted attributes go. It adds no grid columns
// itself; that is left to ApplyColumnVisibility.
void TDisplayerProduct::RefreshAttributeList()
{
    FAttributes->RefreshQuery();
    const TOCConnectionInfo& c = ModelGetData().ci();
    QSet<QString> seen;
    for (FAttributes->First(); !FAttributes->Eof(); FAttributes->Next()) {
        const QString key = kAttributePrefix
            + QString::number(FAttributes->FieldAsIntDef(c.fnAttribute_AttributeId(), 0));
        // Group and attribute are joined by a slash, as in "Processor/Clock speed", which tells
        // apart attributes of the same name in different groups.
        const QString header = FAttributes->FieldAsString(c.fnAttributeGroupDescription_NameDF())
            + u'/' + FAttributes->FieldAsString(c.fnAttributeDescription_Name());
        seen.insert(key);
        // The subscript creates the entry when the attribute is new, so known and new attributes
        // take the same path.
        TColAttrInfo& info = FAttributesColumns[key];
        info.Header = header;
        // An attribute that is not shown needs just the stored header, which is used when its
        // column is created. For a shown one the grid model must also be told, as the caption is
        // changed on the column directly.
        if (info.Column) {
            info.Column->setCaption(header);
            const int index = TbGrid()->GridView()->GetColIdx(key);
            if (index >= 0)
                TbGrid()->GridView()->gridModel().columnChanged(index);
        }
    }
    // Columns of attributes that are gone leave the grid.
    for (auto it = FAttributesColumns.begin(); it != FAttributesColumns.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        // The grid column goes before the map entry, because the entry holds the pointer by which
        // the column is removed. The erase returns the next position, so the iterator is not
        // advanced again in this branch.
        RemoveAttributeColumn(it.value());
        it = FAttributesColumns.erase(it);
    }
}

// Undoes what adding the column brought about. The selected keys are left alone, so an attribute
// that is in the selection gets its column back if its key turns up again.
void TDisplayerProduct::RemoveAttributeColumn(TColAttrInfo& AInfo)
{
    if (!AInfo.Column)
        return;
    // Copied before the removal, since the column must not be used after the grid has let go of
    // it.
    const QString field = AInfo.Column->fieldName();
    TbGrid()->GridView()->RemoveColumn(AInfo.Column);
    AInfo.Column = nullptr;
    // The field leaves the model's field list and the displayer's virtual and searchable lists
    // too; otherwise they would still name a column that the grid no longer has.
    ModelGetData().DataFields().removeAll(field);
    FVirtualColumns.removeAll(field);
    FSearchableFields.removeAll(field);
}

void TDisplayerProduct::RefreshAttributeColumnsOnChange()
{
    // The list comes first: it removes columns of deleted attributes and provides the headers from
    // which the next step creates columns.
    RefreshAttributeList();
    ApplyColumnVisibility();
}

void TDisplayerProduct::ApplyColumnVisibility()
{
    // After the base has treated its own columns, each known attribute is compared with the
    // selection. Repeated calls change nothing more: removal returns at once without a column, and
    // a column is added just where there is none yet.
    TOCDisplayerBaseGrid::ApplyColumnVisibility();
    for (auto it = FAttributesColumns.begin(); it != FAttributesColumns.end(); ++it) {
        const bool selected = FAttributesColumnsSelected.contains(it.key());
        if (!selected) {
            RemoveAttributeColumn(it.value());
        } else if (!it->Column) {
            AddColumn(it.key(), nullptr, it->Header, cfReadOnly | cfVisible | cfVirtual);
            // The pointer is kept for later caption changes and for the removal.
            it->Column = ColumnOf(it.key());
        }
    }
}

// Offers the known attributes in the column chooser, shown or not, with the selected ones ticked.
// Unselected keys are put among the skipped columns for as long as the chooser is open;
// ColumnListAfterHide takes them out again.
void TDisplayerProduct::FillColumnList(QObject* Sender)
{
    TOCDisplayerBaseGrid::FillColumnList(Sender);
    // Read anew so that the chooser does not offer attributes deleted since the last refresh.
    RefreshAttributeList();
    for (auto it = FAttributesColumns.cbegin(); it != FAttributesColumns.cend(); ++it) {
        const bool selected = FAttributesColumnsSelected.contains(it.key());
        if (!selected && !ColumnList()->IsSkipped(it.key()))
            ColumnList()->SkippedColumns().append(it.key());
        ColumnList()->AddColumn(it.key(), it->Header);
        ColumnList()->SetChecked(it.key(), selected);
    }
}

// Reads the ticks back into the selection. A key is removed before it may be appended, so it
// cannot occur twice, and keys of attributes not in the map keep their place in the selection.
void TDisplayerProduct::ColumnListAfterHide(QObject* Sender)
{
    for (auto it = FAttributesColumns.cbegin(); it != FAttributesColumns.cend(); ++it) {
        const bool ticked = !ColumnList()->IsSkipped(it.key());
        FAttributesColumnsSelected.removeAll(it.key());
        if (ticked)
            FAttributesColumnsSelected.append(it.key());
        // Attribute visibility is kept in the selection, so the keys must be out of the skipped
        // columns before the base handles that list.
        ColumnList()->SkippedColumns().removeAll(it.key());
    }
    TOCDisplayerBaseGrid::ColumnListAfterHide(Sender);
}

// Tries the cheap ways first: the product may already be the current record or be found among the
// loaded ones. Just when both fail is the filter opened up and the list read again. A product that
// is still not found leaves the widened list in place.
void TDisplayerProduct::GoToProduct(int AProductId)
{
    if (ModelGetData().Active() && ModelGetData().Id().toInt() == AProductId)
        return;
    if (LocateRecordById(AProductId))
        return;
    // Hidden by the filter: show every product and look again.
    if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(Filter()))
        filter->ShowAllRecords();
    RefreshData();
    LocateRecordById(AProductId);
}

// --- The category filter ----------------------------------------------------------------------

TDisplayerFilterProduct::TDisplayerFilterProduct(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterProductBase(AOwner, ABar, ABarManager), FOwner(AOwner)
{
    SetCurrentFilter(QStringLiteral("AssignedToSelectedAndNested"));
    FFirstApplyFilter = true;
}

TDisplayerFilterProduct::~TDisplayerFilterProduct() = default;

// Returns the given categories followed by their descendants, depth first and without repeats.
// With 2 under 1 and 3 under 2, the input {1, 2} gives {1, 2, 3}: the visit of 1 already reaches 2
// and 3, so the second visit of 2 ends at once.
TIntList TDisplayerFilterProduct::CategoriesWithDescendants(const TIntList& ACategoryIds)
{
    if (!FCategories)
        FCategories = new TModelGetDataProductListCategories(FOwner);
    // The model is kept between calls but queried each time, so that moved or new categories
    // count.
    FCategories->RefreshQuery();
    const TOCConnectionInfo& c = FCategories->ci();
    QHash<int, QList<int>> children;
    for (FCategories->First(); !FCategories->Eof(); FCategories->Next())
        children[FCategories->FieldAsIntDef(c.fnCategory_ParentId(), 0)].append(
            FCategories->FieldAsIntDef(c.fnCategory_CategoryId(), 0));
    TIntList result;
    QSet<int> seen;
    std::function<void(int)> visit = [&](int AId) {
        if (seen.contains(AId))
            return;  // a damaged tree with a cycle ends here
        seen.insert(AId);
        result.append(AId);
        for (int child : children.value(AId))
            visit(child);
    };
    for (qint32 id : ACategoryIds)
        visit(id);
    return result;
}

// Appends to AIdList the products found through the product-to-category rows. A product linked to
// categories 3 and 5 has two rows but is appended once. Ids already in the list on entry are
// neither removed nor compared.
void TDisplayerFilterProduct::FillAssignedIds(
    const TIntList& ALinkedIds, TIntList& AIdList, int AMode)
{
    if (!FProdToCat)
        FProdToCat = new TModelGetDataProductToCategory(FOwner);
    TFilterById& external = FProdToCat->FilterByExternalIds();
    // The model is reused, so the ids of the previous selection must go before new ones are added.
    external.Reset();
    external.SetForce(AMode != amAnyCategory);
    if (AMode == amSelected || AMode == amSelectedAndNested) {
        const TIntList categories =
            AMode == amSelectedAndNested ? CategoriesWithDescendants(ALinkedIds) : ALinkedIds;
        for (qint32 id : categories)
            external.IdList().Add(id);
    }
    FProdToCat->RefreshQuery();
    QSet<int> seen;
    const QString productId = FProdToCat->ci().fnProductToCategory_ProductId();
    for (FProdToCat->First(); !FProdToCat->Eof(); FProdToCat->Next()) {
        const int id = FProdToCat->FieldAsIntDef(productId, 0);
        if (!seen.contains(id)) {
            seen.insert(id);
            AIdList.append(id);
        }
    }
}

void TDisplayerFilterProduct::ApplyCurrentFilter(
    const TFilter& AFilter, TSharedModelGetDataBase& AModel)
{
    auto* products = dynamic_cast<TModelGetDataProduct*>(&AModel);
    if (products == nullptr) {
        TDisplayerFilterProductBase::ApplyCurrentFilter(AFilter, AModel);
        return;
    }
    // The product list filters on the server: the categories go into the
    // statement, not the ids of their (maybe hundreds of thousands of)
    // products.
    TDisplayerFilterAssignmentBase::ApplyCurrentFilter(AFilter, AModel);
    // Cleared before the mode is looked at: a filter name that ModeOf answers with a negative
    // number sets no categories, and those of the previous filter would otherwise stay in force.
    products->ClearCategoryFilter();
    const int mode = ModeOf(AFilter.FilterName);
    if (mode >= 0) {
        // Without linked ids the list is empty but the filter is still set; the second argument
        // below then carries the difference between "any category" and a selection that holds
        // nothing.
        const TIntList linked = FLinkedIDs ? FLinkedIDs->Ids() : TIntList();
        products->SetCategoryFilter(
            mode == amSelectedAndNested ? CategoriesWithDescendants(linked) : linked,
            mode != amAnyCategory);
    }
    // The first application is judged by the list's count of it, which the
    // list reads beside its first page (no count of its own here).
    if (FFirstApplyFilter)
        FJudgeFirstCount = dynamic_cast<TDisplayerProduct*>(FOwner) != nullptr;
    // Reset on the first pass for a product model; calls with another model return earlier and do
    // not use it up.
    FFirstApplyFilter = false;
}

// Supplies the controller with a function that makes the product list, so that the controller
// needs no knowledge of the concrete class.
TControllerBaseEntity::TDisplayerClass ProductDisplayerClass()
{
    return [](QObject* AOwner, QWidget* AParent, const QString& AName) -> TSharedDisplayerBase* {
        return MakeDisplayer<TDisplayerProduct>(AOwner, AParent, AName);
    };
}

}  // namespace tb
