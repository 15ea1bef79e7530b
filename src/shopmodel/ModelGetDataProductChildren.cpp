/*
 * Gives the read models of a product's child tables their table, key columns and data fields, and
 * adds joins where a plain column read is not enough. The macro writes the constructor and both
 * name getters of each model from names that the connection information supplies. The constructor
 * stores the external id field in FWhereIdFieldName, which the base class hands out as the field
 * to filter by. Two models go further: one joins the store's name while the statement is built,
 * the other turns language fields into a join on the attribute descriptions.
 */
#include "shopmodel/ModelGetDataProductChildren.h"

#include "db/SelectSQLBuilder.h"

namespace tb {

// Each model names its table, id field and external id field, and adds its
// key columns to the data fields.
#define TB_PRODUCT_CHILD_MODEL(Class, Table, IdField, WhereField, ...)                             \
    Class::Class(QObject* AOwner) : TModelGetDataProductChildBase(AOwner)                          \
    {                                                                                              \
        FWhereIdFieldName = ci().WhereField();                                                     \
        for (const QString& field : QStringList{__VA_ARGS__})                                      \
            DataFields().Add(field);                                                               \
    }                                                                                              \
    QString Class::GetMainTableName() const                                                        \
    {                                                                                              \
        return ci().Table();                                                                       \
    }                                                                                              \
    QString Class::GetIdFieldName() const                                                          \
    {                                                                                              \
        return ci().IdField();                                                                     \
    }

// The third argument names the id field and the fourth the external id field, and the two can
// point at different things: the store model has the product id as its id but filters by store id.
// Arguments after the fourth become data fields; the attribute model passes none, so its list is
// empty and its constructor adds no field.
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductImage, tnProductImage, fnProductImage_ProductImageId,
    fnProductImage_ProductId, ci().fnProductImage_ProductId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductToStore, tnProductToStore, fnProductToStore_ProductId,
    fnProductToStore_StoreId, ci().fnProductToStore_StoreId())
TB_PRODUCT_CHILD_MODEL(TModelGetdataProductAttributes, tnProductAttribute,
    fnProductAttribute_AttributeId, fnProductAttribute_ProductId)
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductToSpecial, tnProductSpecial,
    fnProductSpecial_ProductSpecialId, fnProductSpecial_ProductId,
    ci().fnProductSpecial_ProductId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductToLayout, tnProductToLayout, fnProductToLayout_ProductId,
    fnProductToLayout_LayoutId, ci().fnProductToLayout_LayoutId(), ci().fnProductToLayout_StoreId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductToDiscount, tnProductDiscount,
    fnProductDiscount_ProductDiscountId, fnProductDiscount_ProductId,
    ci().fnProductDiscount_ProductId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductRelated, tnProductRelated, fnProductRelated_ProductId,
    fnProductRelated_RelatedId, ci().fnProductRelated_ProductId(),
    ci().fnProductRelated_RelatedId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductReward, tnProductReward, fnProductReward_ProductRewardId,
    fnProductReward_ProductId, ci().fnProductReward_ProductId())
TB_PRODUCT_CHILD_MODEL(TModelGetDataProductToDownload, tnProductToDownload,
    fnProductToDownload_ProductId, fnProductToDownload_DownloadId,
    ci().fnProductToDownload_DownloadId())

#undef TB_PRODUCT_CHILD_MODEL

void TModelGetDataProductToStore::DoBeforeBuildSQL(
    TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType)
{
    // The join is made just for callers that put the store's name among the data fields, and is
    // skipped when the connection information has no such column.
    const QString storeName = ci().fnStore_Name();
    if (!storeName.isEmpty() && DataFields().contains(storeName)) {
        const QString alias = QStringLiteral("T2");
        // A left join keeps the links of store 0, which find no partner in the store table; an
        // inner join would drop them.
        ABuilder.AddLeftJoin(ci().tnStore(), alias,
            QLatin1Char('(') + TSelectSQLBuilder::tf(alias, ci().fnStore_StoreId())
                + QStringLiteral(" = ") + ABuilder.mtf(FWhereIdFieldName) + QLatin1Char(')'));
        // Both %1 marks take the same column, giving IF(ISNULL(T2.name), 'Default', T2.name) where
        // the column is called name.
        const QString name = TSelectSQLBuilder::tf(alias, storeName);
        // The default store has no store row.
        ABuilder.AddSelectFieldExp(
            QStringLiteral("IF(ISNULL(%1), 'Default', %1)").arg(name), ci().fnStore_NameDF());
    }
    TModelGetDataProductChildBase::DoBeforeBuildSQL(ABuilder, ABuildSQLType);
}

QString TModelGetdataProductAttributes::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    // A name in a language comes from the attribute's description of that
    // language; a plain column of the table stays that column.
    QString column = AField;
    QVariant language;
    // ExtractFieldName may change the column and language passed to it, so it gets a copy; its
    // answer alone is used, and AField goes on unchanged.
    const bool suffixed = ci().sl() && ci().sl()->ExtractFieldName(column, language);
    if (suffixed || !IsMainTableField(AField)) {
        // The descriptions are matched on this model's id field, which is already the attribute
        // id, so no switch of the id is needed as in TModelGetDataProductOptionValue.
        const QString joined = AddLanguageFieldJoin(ABuilder, AField, ci().tnAttributeDescription(),
            QStringLiteral("ad"), ci().fnAttributeDescription_AttributeId(),
            ci().fnAttributeDescription_LanguageId());
        // A blank result means that no description column fits the field, and the base class then
        // resolves it.
        if (!joined.trimmed().isEmpty())
            return joined;
    }
    return TModelGetDataProductChildBase::GetFieldExpression(ABuilder, AField);
}

}  // namespace tb
