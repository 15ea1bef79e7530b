/*
 * Carries products through the clipboard as an XML document. On copying, InitData picks the
 * product fields and reads the rows of the chosen child tables for all products at once into FRows
 * and FValues; WriteDataNode then writes one product's share under its nodes. On pasting,
 * PasteDataNode sends each node by its table name to the matching part of the product edit model,
 * and PasteRecord adds the categories of the tree afterwards. Both sides rely on the same
 * description and on row elements named "Id" plus a number, so a change to the written form needs
 * the matching change in the reading.
 */
#include "importexport/products/ProductCopyPaste.h"

#include "db/DatabaseInfo.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataProduct.h"

namespace tb {

namespace {

QString Quoted(const QString& AName)
{
    return TMySqlConnection::quoteIdentifier(AName);
}

// The number after "Id" in a row element's name; 0 when there is none.
int RowNumber(const QString& AName)
{
    bool ok = false;
    // The first two characters are skipped without a look: "Id42" gives 42, a bare "Id" gives 0.
    // "Id-3" would give -3, which is why the caller tests for <= 0 and not for 0 alone.
    const int n = AName.mid(2).toInt(&ok);
    return ok ? n : 0;
}

// A whole number of 0 or more; -1 otherwise.
int NonNegative(const QString& AText)
{
    bool ok = false;
    // Blanks around the number are allowed. Empty text, as from an absent child, gives -1, which
    // keeps it apart from a real 0.
    const int n = AText.trimmed().toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

// The ids decide which per-language description fields are copied, one for each column and
// language.
QList<int> LanguageIds(TOCConnectionInfo& ACi)
{
    QList<int> ids;
    const std::unique_ptr<TMySqlResult> result =
        ACi.smc()->Query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1")
                             .arg(Quoted(ACi.fnLanguage_LanguageId()),
                                 Quoted(ACi.TableTameWithPrefix(ACi.tnLanguage()))));
    for (qsizetype row = 0; row < result->rowCount(); ++row)
        ids << result->value(row, 0).toInt();
    return ids;
}

}  // namespace

QString ProductsClipboardMimeType()
{
    return QStringLiteral("application/x-tillbayapp-products");
}

// The initialiser is positional. The option value table is left out of the child tables on purpose
// of the format: its rows travel inside the option rows and have no node of their own.
TSharedCopyPasteInfo TCopyPasteInfosOpencart::ProductCopyPasteInfo(const TOCConnectionInfo& ACi)
{
    return {ACi.tnProduct().toUpper(), ProductsClipboardMimeType(), ACi.tnProduct(),
        {ACi.tnProductDescription(), ACi.tnProductAttribute(), ACi.tnProductDiscount(),
            ACi.tnProductImage(), ACi.tnProductOption(), ACi.tnProductRelated(),
            ACi.tnProductReward(), ACi.tnProductSpecial(), ACi.tnProductToCategory(),
            ACi.tnProductToDownload(), ACi.tnProductToLayout(), ACi.tnProductToStore()}};
}

// --- Copy -----------------------------------------------------------------------------------

TModelCopyDataProduct::TModelCopyDataProduct(QObject* AOwner) : TSharedModelCopyDataBase(AOwner) { }

TModelCopyDataProduct::~TModelCopyDataProduct() = default;

TOCConnectionInfo& TModelCopyDataProduct::ci() const
{
    // The cast is unchecked: the model may only be used on a connection of this type.
    return *static_cast<TOCConnectionInfo*>(Fci);
}

TSharedCopyPasteInfo TModelCopyDataProduct::CopyPasteInfo() const
{
    return TCopyPasteInfosOpencart::ProductCopyPasteInfo(ci());
}

std::unique_ptr<TSharedModelGetDataBase> TModelCopyDataProduct::CreateModelGetData()
{
    auto model = std::make_unique<TModelGetDataProduct>(this);
    model->SetOrderByField(ci().fnProduct_ProductId());
    return model;
}

// A failure while collecting the full data does not fail the copy; the document then shrinks to
// ids and model codes. The base call stays outside the try, so its exceptions reach the caller.
void TModelCopyDataProduct::PrepareCopyModel(const TIntList& AIdList)
{
    FModelGetData->DataFields().clear();
    TSharedModelCopyDataBase::PrepareCopyModel(AIdList);
    try {
        InitData(AIdList);
    } catch (const std::exception& e) {
        // At least the products' model codes are copied.
        LogException(e, QStringLiteral("TModelCopyProduct.InitData"));
        // InitData may have added fields and rows before it threw, so fields, FRows and FValues
        // are all reset. With FRows empty, FillRecordNode adds nothing to the child nodes.
        FModelGetData->DataFields().clear();
        FModelGetData->DataFields().Add(FModelGetData->IdFieldName());
        FModelGetData->DataFields().Add(ci().fnProduct_Model());
        FRows.clear();
        FValues = {};
    }
}

void TModelCopyDataProduct::InitData(const TIntList& AIdList)
{
    TOCConnectionInfo& c = ci();
    const QStringList& selected = AdditionalData();
    QStringList excluded{c.fnProduct_DateAdded(), c.fnProduct_DateModified(), c.fnProduct_Viewed()};
    // The main picture is a column of the product itself, yet it follows the choice of the image
    // table, so a copy without pictures has none at all.
    if (!selected.contains(c.tnProductImage()))
        excluded << c.fnProduct_Image();
    TTableInfos* product = c.dbi()->GetTableWP(c.tnProduct());
    // The exception is caught in PrepareCopyModel and leads to the reduced copy.
    if (product == nullptr)
        throw Exception(QStringLiteral("The shop has no product table."));
    for (const QString& column : product->GetFieldsList(TTableInfos::ftFull))
        if (!excluded.contains(column))
            FModelGetData->DataFields().Add(column);

    const QString productId = c.fnProduct_ProductId();
    // Descriptions become extra fields of the main product read, while the other tables are read
    // here into FRows. A name that matches no branch is ignored.
    for (const QString& table : selected) {
        if (table == c.tnProductDescription()) {
            TTableInfos* description = c.dbi()->GetTableWP(table);
            if (description == nullptr)
                continue;
            const QList<int> languages = LanguageIds(c);
            for (const QString& column : description->GetFieldsList(TTableInfos::ftFull)) {
                if (column == c.fnProductDescription_ProductId()
                    || column == c.fnProductDescription_LanguageId()
                    || column == c.fnProductDescription_MetaKeyword())
                    continue;
                // Two columns and the languages 1 and 2 give four fields. The language is part of
                // the field name, which is how PasteProduct finds it again, so the language column
                // itself is not copied.
                for (int language : languages)
                    FModelGetData->DataFields().Add(c.sl()->CreateFieldName(column, language));
            }
        } else if (table == c.tnProductAttribute()) {
            // The order keeps the texts of one attribute together, language after language.
            FRows[table] = ReadRows(table,
                {c.fnProductAttribute_AttributeId(), c.fnProductAttribute_LanguageId(),
                    c.fnProductAttribute_Text()},
                c.fnProductAttribute_AttributeId() + QStringLiteral(", ")
                    + c.fnProductAttribute_LanguageId(),
                AIdList);
        } else if (table == c.tnProductDiscount()) {
            FRows[table] = ReadRows(table,
                {c.fnProductDiscount_ProductDiscountId(), c.fnProductDiscount_CustomerGroupId(),
                    c.fnProductDiscount_Quantity(), c.fnProductDiscount_Priority(),
                    c.fnProductDiscount_Price(), c.fnProductDiscount_DateStart(),
                    c.fnProductDiscount_DateEnd()},
                c.fnProductDiscount_ProductDiscountId(), AIdList);
        } else if (table == c.tnProductImage()) {
            FRows[table] = ReadRows(table,
                {c.fnProductImage_ProductImageId(), c.fnProductImage_Image(),
                    c.fnProductImage_SortOrder()},
                c.fnProductImage_SortOrder() + QStringLiteral(", ")
                    + c.fnProductImage_ProductImageId(),
                AIdList);
        } else if (table == c.tnProductOption()) {
            // The row's own id must stay the first column: FillRecordNode takes position 0 as the
            // name of the option element and as the key for its values.
            FRows[table] = ReadRows(table,
                {c.fnProductOption_ProductOptionId(), c.fnProductOption_OptionId(),
                    c.fnProductOption_OptionValue(), c.fnProductOption_Required()},
                c.fnProductOption_ProductOptionId(), AIdList);
            // The values of all copied products are read in one query and matched to their options
            // only when written. Their own id must come first here too; the option they belong to
            // is found by column name.
            FValues = ReadRows(c.tnProductOptionValue(),
                {c.fnProductOptionValue_ProductOptionValueId(),
                    c.fnProductOptionValue_ProductOptionId(),
                    c.fnProductOptionValue_OptionValueId(), c.fnProductOptionValue_Quantity(),
                    c.fnProductOptionValue_Subtract(), c.fnProductOptionValue_Price(),
                    c.fnProductOptionValue_PricePrefix(), c.fnProductOptionValue_Points(),
                    c.fnProductOptionValue_PointsPrefix(), c.fnProductOptionValue_Weight(),
                    c.fnProductOptionValue_WeightPrefix()},
                c.fnProductOptionValue_ProductOptionValueId(), AIdList);
        } else if (table == c.tnProductRelated()) {
            FRows[table] = ReadRows(
                table, {c.fnProductRelated_RelatedId()}, c.fnProductRelated_RelatedId(), AIdList);
        } else if (table == c.tnProductReward()) {
            FRows[table] = ReadRows(table,
                {c.fnProductReward_ProductRewardId(), c.fnProductReward_CustomerGroupId(),
                    c.fnProductReward_Points()},
                c.fnProductReward_ProductRewardId(), AIdList);
        } else if (table == c.tnProductSpecial()) {
            FRows[table] = ReadRows(table,
                {c.fnProductSpecial_ProductSpecialId(), c.fnProductSpecial_CustomerGroupId(),
                    c.fnProductSpecial_Priority(), c.fnProductSpecial_Price(),
                    c.fnProductSpecial_DateStart(), c.fnProductSpecial_DateEnd()},
                c.fnProductSpecial_ProductSpecialId(), AIdList);
        } else if (table == c.tnProductToCategory()) {
            // Link tables are read with one column, the id on the other side; FillRecordNode
            // writes just position 0.
            FRows[table] = ReadRows(table, {c.fnProductToCategory_CategoryId()},
                c.fnProductToCategory_CategoryId(), AIdList);
        } else if (table == c.tnProductToDownload()) {
            FRows[table] = ReadRows(table, {c.fnProductToDownload_DownloadId()},
                c.fnProductToDownload_DownloadId(), AIdList);
        } else if (table == c.tnProductToLayout()) {
            // The product id is asked for as a column because WriteRows needs it to name the
            // elements. It is not written as a child.
            FRows[table] = ReadRows(table,
                {c.fnProductToLayout_ProductId(), c.fnProductToLayout_LayoutId(),
                    c.fnProductToLayout_StoreId()},
                c.fnProductToLayout_StoreId(), AIdList);
        } else if (table == c.tnProductToStore()) {
            FRows[table] = ReadRows(
                table, {c.fnProductToStore_StoreId()}, c.fnProductToStore_StoreId(), AIdList);
        }
    }
}

// Reads one child table for all copied products and groups the rows by product id. A table the
// shop lacks gives an empty result, and a column it lacks is dropped, so positions in a row follow
// the result's own column list and not AColumns. At least one id is needed, since the ids fill an
// IN list: 5 and 7 give "IN (5, 7)".
TModelCopyDataProduct::TChildRows TModelCopyDataProduct::ReadRows(const QString& ATable,
    const QStringList& AColumns, const QString& AOrderBy, const TIntList& AIdList) const
{
    TOCConnectionInfo& c = ci();
    TChildRows rows;
    TTableInfos* info = c.dbi()->GetTableWP(ATable);
    if (info == nullptr)
        return rows;
    const QString productId = c.fnProduct_ProductId();
    QStringList select{Quoted(productId)};
    for (const QString& column : AColumns) {
        if (!info->FieldExist(column))
            continue;
        rows.columns << column;
        select << Quoted(column);
    }
    QStringList ids;
    for (qint32 id : AIdList)
        ids << QString::number(id);
    QStringList order;
    // The split needs exactly a comma and one blank between the columns, as InitData joins them.
    // Missing columns are dropped here as well, as they would make the query fail.
    for (const QString& column : AOrderBy.split(QStringLiteral(", ")))
        if (info->FieldExist(column))
            order << Quoted(column);
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 IN (%4)%5")
            .arg(select.join(QStringLiteral(", ")), Quoted(c.TableTameWithPrefix(ATable)),
                Quoted(productId), ids.join(QStringLiteral(", ")),
                order.isEmpty() ? QString()
                                : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
    const std::unique_ptr<TMySqlResult> result = c.smc()->Query(sql);
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        QStringList values;
        // Column 0 is the product id used for grouping, so the values start at 1 and line up with
        // rows.columns from 0. The raw text is kept, so a price such as 12.5000 is not reformatted
        // through a number; NULL becomes an empty string.
        for (int column = 1; column < result->columnCount(); ++column)
            values << (result->isNull(row, column)
                    ? QString()
                    : QString::fromUtf8(
                        result->raw(row, column).data(), result->raw(row, column).size()));
        // Rows are appended as they arrive, which keeps the query's order within each product.
        rows.rows[result->value(row, 0).toInt()].append(values);
    }
    return rows;
}

void TModelCopyDataProduct::WriteDataNode(int AId, TXmlNode& ANode)
{
    if (ANode.Name() == CopyPasteInfo().MainDataName)
        TSharedModelCopyDataBase::WriteDataNode(AId, ANode);
    else
        FillRecordNode(AId, ANode);
}

// Writes the rows of one product, or nothing when it has none. A discount row with the id 12
// becomes "Id12" with the other columns as children; the id is left out of them because the pasted
// row is a new one.
void TModelCopyDataProduct::WriteRows(
    const TChildRows& ARows, int AId, const QString& AIdColumn, TXmlNode& ANode) const
{
    // When the table lacks the id column the index is -1: the element is then named by the product
    // id, and each column that was read is written.
    const int idIndex = int(ARows.columns.indexOf(AIdColumn));
    for (const QStringList& row : ARows.rows.value(AId)) {
        TXmlNode& element = ANode.AddChild(
            QStringLiteral("Id") + (idIndex >= 0 ? row.at(idIndex) : QString::number(AId)));
        // The attribute id is the exception and is written as a child too, since it names a shared
        // attribute and not the row. Attribute 7 in two languages gives two elements "Id7", told
        // apart by their language child.
        for (int i = 0; i < ARows.columns.size(); ++i)
            if (i != idIndex || AIdColumn == ci().fnProductAttribute_AttributeId())
                element.AddChild(ARows.columns.at(i)).SetText(row.at(i));
    }
}

void TModelCopyDataProduct::FillRecordNode(int AId, TXmlNode& ANode)
{
    TOCConnectionInfo& c = ci();
    const QString table = ANode.Name();
    // Tables that were not chosen have no entry, nor has the description table, whose texts travel
    // with the product's own fields. Their nodes get no children here.
    if (!FRows.contains(table))
        return;
    const TChildRows& rows = FRows[table];
    if (table == c.tnProductAttribute()) {
        WriteRows(rows, AId, c.fnProductAttribute_AttributeId(), ANode);
    } else if (table == c.tnProductDiscount()) {
        WriteRows(rows, AId, c.fnProductDiscount_ProductDiscountId(), ANode);
    } else if (table == c.tnProductImage()) {
        WriteRows(rows, AId, c.fnProductImage_ProductImageId(), ANode);
    } else if (table == c.tnProductReward()) {
        WriteRows(rows, AId, c.fnProductReward_ProductRewardId(), ANode);
    } else if (table == c.tnProductSpecial()) {
        WriteRows(rows, AId, c.fnProductSpecial_ProductSpecialId(), ANode);
    } else if (table == c.tnProductToLayout()) {
        WriteRows(rows, AId, c.fnProductToLayout_ProductId(), ANode);
    } else if (table == c.tnProductOption()) {
        // The index is -1 when the values could not be read or lack this column. No value can then
        // be matched to an option, and the options are written with empty value lists.
        const int optionIndex =
            int(FValues.columns.indexOf(c.fnProductOptionValue_ProductOptionId()));
        for (const QStringList& option : rows.rows.value(AId)) {
            TXmlNode& element = ANode.AddChild(QStringLiteral("Id") + option.at(0));
            for (int i = 1; i < rows.columns.size(); ++i)
                element.AddChild(rows.columns.at(i)).SetText(option.at(i));
            TXmlNode& values = element.AddChild(c.fnDFProductOption_Values());
            // FValues holds the values of all options of this product, so each option picks its
            // own: under option 31 go only the values whose option column says "31".
            for (const QStringList& value : FValues.rows.value(AId)) {
                if (optionIndex < 0 || value.at(optionIndex) != option.at(0))
                    continue;
                TXmlNode& v = values.AddChild(QStringLiteral("Id") + value.at(0));
                // The link to the option is not written, because the nesting already expresses it
                // and the old id would mean nothing for the new option.
                for (int i = 1; i < FValues.columns.size(); ++i)
                    if (i != optionIndex)
                        v.AddChild(FValues.columns.at(i)).SetText(value.at(i));
            }
        }
    } else {
        // The link tables: one element per row, named by its key column.
        for (const QStringList& row : rows.rows.value(AId))
            ANode.AddChild(rows.columns.at(0)).SetText(row.at(0));
    }
}

// --- Paste ----------------------------------------------------------------------------------

TModelPasteDataProduct::TModelPasteDataProduct(QObject* AOwner) : TSharedModelPasteDataBase(AOwner)
{
}

TModelPasteDataProduct::~TModelPasteDataProduct() = default;

TOCConnectionInfo& TModelPasteDataProduct::ci() const
{
    return *static_cast<TOCConnectionInfo*>(Fci);
}

TModelEditDataProduct& TModelPasteDataProduct::Product() const
{
    // The cast relies on CreateModelEditData, which makes this type, so the edit model must exist
    // before the call.
    return *static_cast<TModelEditDataProduct*>(FModelEditData);
}

TSharedCopyPasteInfo TModelPasteDataProduct::GetCopyPasteInfo() const
{
    return TCopyPasteInfosOpencart::ProductCopyPasteInfo(ci());
}

std::unique_ptr<TSharedModelEditDataBase> TModelPasteDataProduct::CreateModelEditData()
{
    // CreateModel hands back a bare pointer; ownership goes to the caller with the unique_ptr at
    // the end. Link is given the address of the member list, not a copy made for the call.
    auto* model = TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(this);
    // New products land in the categories chosen in the tree.
    model->Link(&FLinkedIds);
    return std::unique_ptr<TSharedModelEditDataBase>(model);
}

// The base call comes first and the categories of the tree are added on top. Assigned is only set,
// not cleared, so 3 and 8 from the document with 8 and 12 from the tree give 3, 8 and 12. A
// category that GoToId does not find is skipped.
void TModelPasteDataProduct::PasteRecord(const TXmlNode& ARecordNode)
{
    TSharedModelPasteDataBase::PasteRecord(ARecordNode);
    TModelEditDataProductCategory& categories = *Product().Category();
    for (qint32 category : FLinkedIds)
        if (categories.GoToId(category))
            categories.SetFieldValue(ci().fnDFAssigned(), 1);
}

// The node name alone chooses the handler, and a node with an unknown name is ignored.
// Descriptions have no branch because PasteProduct takes their texts from the product node.
void TModelPasteDataProduct::PasteDataNode(const TXmlNode& ADataNode)
{
    TOCConnectionInfo& c = ci();
    const QString& name = ADataNode.Name();
    if (name == c.tnProduct())
        PasteProduct(ADataNode);
    else if (name == c.tnProductAttribute())
        PasteAttributes(ADataNode);
    else if (name == c.tnProductDiscount())
        PasteRows(*Product().Discount(), ADataNode);
    else if (name == c.tnProductImage())
        PasteRows(*Product().Image(), ADataNode);
    else if (name == c.tnProductSpecial())
        PasteRows(*Product().Special(), ADataNode);
    else if (name == c.tnProductOption())
        PasteOptions(ADataNode);
    else if (name == c.tnProductRelated()) {
        // Both the element's name and its number must fit; anything else is skipped without a
        // refusal. The name passed along is empty, as the document carries only the id.
        for (const TXmlNode& child : ADataNode.Children()) {
            const int related = NonNegative(child.Text());
            if (related >= 0 && child.Name() == c.fnProductRelated_RelatedId())
                Product().Related()->InsertRecord(related, QString());
        }
    } else if (name == c.tnProductReward())
        PasteRewards(ADataNode);
    else if (name == c.tnProductToCategory())
        PasteAssigned(*Product().Category(), ADataNode);
    else if (name == c.tnProductToDownload())
        PasteAssigned(*Product().Download(), ADataNode);
    else if (name == c.tnProductToStore())
        PasteAssigned(*Product().Stores(), ADataNode);
    else if (name == c.tnProductToLayout())
        PasteLayouts(ADataNode);
}

void TModelPasteDataProduct::PasteProduct(const TXmlNode& ANode)
{
    TOCConnectionInfo& c = ci();
    for (const TXmlNode& child : ANode.Children()) {
        // Blank values are not written, so the field keeps what the new record already has.
        if (child.Text().trimmed().isEmpty())
            continue;
        QString column = child.Name();
        QVariant language;
        // ExtractFieldName works on a copy of the name, and that copy is used from here on, not
        // child.Name(). A field is taken as a plain product column only if the call fails and also
        // leaves the language null; a name with an unusable language is dropped below rather than
        // written to the product.
        const bool bound = c.sl()->ExtractFieldName(column, language);
        if (!bound && language.isNull()) {
            SetPastedValue(Product(), column, child.Text());
            continue;
        }
        TModelEditDataProductLang* lang = nullptr;
        if (!bound || language.toInt() <= 0 || !Product().GetLanguageModel(language.toInt(), lang)
            || lang == nullptr)
            continue;  // a language the shop does not have
        // The texts travel in the shop's stored form and are written back in it.
        SetPastedValue(*lang, column, child.Text());
    }
}

// Turns the document's one element per attribute and language into one record per attribute. "Id7"
// in language 1, "Id7" in language 2 and "Id9" in language 1 give two records, the first with two
// texts.
void TModelPasteDataProduct::PasteAttributes(const TXmlNode& ANode)
{
    TOCConnectionInfo& c = ci();
    TModelEditDataProductAttribute& attributes = *Product().Attribute();
    // One row per attribute, one text per language.
    QList<int> order;
    // A QHash has no order, so the list beside it remembers in which order the attributes first
    // appeared.
    QHash<int, QList<QPair<int, QString>>> texts;
    for (const TXmlNode& child : ANode.Children()) {
        const int attribute = RowNumber(child.Name());
        const int language = NonNegative(child.ChildText(c.fnProductAttribute_LanguageId()));
        if (attribute <= 0 || language <= 0)
            continue;
        // This test must come before the append, because operator[] creates the missing entry and
        // the attribute would then never enter the order list.
        if (!texts.contains(attribute))
            order << attribute;
        texts[attribute].append({language, child.ChildText(c.fnProductAttribute_Text())});
    }
    for (int attribute : order) {
        attributes.InsertRecord(attribute);
        attributes.SetFieldValue(c.fnProductAttribute_AttributeId(), attribute);
        for (const auto& [language, text] : texts.value(attribute)) {
            const QString field = c.sl()->CreateFieldName(c.fnProductAttribute_Text(), language);
            // The field is missing when the model has none for that language. Only that text is
            // dropped; the attribute's record stays.
            if (attributes.GetField(field) != nullptr)
                attributes.SetFieldValue(field, attributes.FromStoredText(field, text));
        }
    }
}

// The cast is unchecked, so only models with several records may be passed, as PasteDataNode does
// for discounts, images and specials. The element's name, which holds the old row id, is not read.
void TModelPasteDataProduct::PasteRows(TSharedModelEditDataBase& AModel, const TXmlNode& ANode)
{
    auto& rows = static_cast<TSharedModelEditDataMultiRecordBase&>(AModel);
    for (const TXmlNode& row : ANode.Children()) {
        // The record is inserted first because the values that follow are written to the current
        // record.
        rows.InsertRecord();
        for (const TXmlNode& column : row.Children())
            SetPastedValue(rows, column.Name(), column.Text());
    }
}

// The values in the document name no option, only their nesting does. They must therefore be
// inserted while their option is the current record, before the loop inserts the next one.
void TModelPasteDataProduct::PasteOptions(const TXmlNode& ANode)
{
    const QString valuesName = ci().fnDFProductOption_Values();
    TModelEditDataProductOption& options = *Product().Options();
    TModelEditDataProductOptionValue& values = *Product().Values();
    for (const TXmlNode& option : ANode.Children()) {
        options.InsertRecord();
        // The values node is a container among the columns and must not be offered as a column
        // value.
        for (const TXmlNode& column : option.Children())
            if (column.Name() != valuesName)
                SetPastedValue(options, column.Name(), column.Text());
        if (const TXmlNode* list = option.Child(valuesName)) {
            for (const TXmlNode& value : list->Children()) {
                values.InsertRecord();
                for (const TXmlNode& column : value.Children())
                    SetPastedValue(values, column.Name(), column.Text());
            }
        }
    }
}

// Nothing is inserted: the points go to the row GoToId finds for the customer group, and a group
// that is not found is skipped. 0 points is a valid value and is written.
void TModelPasteDataProduct::PasteRewards(const TXmlNode& ANode)
{
    TOCConnectionInfo& c = ci();
    TModelEditDataProductReward& rewards = *Product().Reward();
    for (const TXmlNode& row : ANode.Children()) {
        const int group = NonNegative(row.ChildText(c.fnProductReward_CustomerGroupId()));
        const int points = NonNegative(row.ChildText(c.fnProductReward_Points()));
        if (group >= 0 && points >= 0 && rewards.GoToId(group))
            rewards.SetFieldValue(c.fnProductReward_Points(), points);
    }
}

// Works like the rewards, with the store as the key. The tests use >= 0 because 0 is OpenCart's id
// for the default store.
void TModelPasteDataProduct::PasteLayouts(const TXmlNode& ANode)
{
    TOCConnectionInfo& c = ci();
    TModelEditDataProductLayout& layouts = *Product().Layout();
    for (const TXmlNode& row : ANode.Children()) {
        const int store = NonNegative(row.ChildText(c.fnProductToLayout_StoreId()));
        const int layout = NonNegative(row.ChildText(c.fnProductToLayout_LayoutId()));
        if (store >= 0 && layout >= 0 && layouts.GoToId(store))
            layouts.SetFieldValue(c.fnProductToLayout_LayoutId(), layout);
    }
}

void TModelPasteDataProduct::PasteAssigned(TSharedModelEditDataBase& AModel, const TXmlNode& ANode)
{
    auto& links = static_cast<TModelEditDataBaseSecondaryOpenCart&>(AModel);
    for (const TXmlNode& child : ANode.Children()) {
        const int id = NonNegative(child.Text());
        // A wrong element name is reported as a refusal, unlike an id that is not found, since it
        // means the document does not have the expected form.
        if (child.Name() != links.IdFieldName()) {
            Refuse(links.MainTableName(), child.Name(), QStringLiteral("it is no link column"));
            continue;
        }
        // A row the shop does not have is left out without a word.
        if (id >= 0 && links.GoToId(id))
            links.SetFieldValue(ci().fnDFAssigned(), 1);
    }
}

// Tells which columns are set by the place of a record rather than by the document. The models are
// told apart by address, so AModel must be the very object the product model hands out. The
// product itself is nobody's child and has no such column.
bool TModelPasteDataProduct::IsLinkColumn(
    TSharedModelEditDataBase& AModel, const QString& AColumn) const
{
    TOCConnectionInfo& c = ci();
    if (&AModel == FModelEditData)
        return false;
    // Child rows belong to the new product (and values to the new option).
    if (AColumn == c.fnProduct_ProductId())
        return true;
    // The option id counts as a link only in the values, where it follows from the option above
    // them. In the options it is real data, saying which option of the shop is meant, and is let
    // through.
    if (&AModel == Product().Values())
        return AColumn == c.fnProductOptionValue_ProductOptionId()
            || AColumn == c.fnProductOptionValue_OptionId()
            || AColumn == c.fnProductOptionValue_ProductOptionValueId();
    if (&AModel == Product().Options())
        return AColumn == c.fnProductOption_ProductOptionId();
    return false;
}

bool TModelPasteDataProduct::AcceptValue(TSharedModelEditDataBase& AModel, const QString& AColumn,
    const QString& AValue, QString& AReason) const
{
    TOCConnectionInfo& c = ci();
    // Only two columns hold pictures, the product's main image and the image of an additional
    // picture; other values pass without a check. The same column name in another model does not
    // count, as the model's address is compared too.
    const bool image = (&AModel == FModelEditData && AColumn == c.fnProduct_Image())
        || (&AModel == Product().Image() && AColumn == c.fnProductImage_Image());
    // AReason is left untouched on acceptance. For pictures both tests below must pass, and a name
    // that SafeImageName would alter beyond blanks at the ends is refused whole, not pasted in
    // altered form.
    if (!image)
        return true;
    // Any program can write the clipboard: a pasted picture names a file of
    // the shop's image folder, never a local file that a post would upload.
    if (IsLocalImageFile(AValue) || SafeImageName(AValue) != AValue.trimmed()) {
        AReason = QStringLiteral("\"%1\" is no picture of the shop's image folder").arg(AValue);
        return false;
    }
    return true;
}

}  // namespace tb
