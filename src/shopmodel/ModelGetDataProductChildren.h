#pragma once
// Read models of the product's child tables for a set of products (or of
// stores, layouts, downloads, related products: each filters by its own
// external id field). The product copy reads the rows of the products it
// copies through them, and add-ons get product images and attributes.
// Table and field names come from the shop connection information.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

// One read model over a child table: its main table, id field and external
// id field, and the data fields it adds at construction.
class TModelGetDataProductChildBase : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetExternalIdFieldName() const override { return FWhereIdFieldName; }

    QString FWhereIdFieldName;
};

class TModelGetDataProductImage : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductImage(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

// With the store's name among the data fields, the default store (id 0,
// which has no store row) reads as "Default".
class TModelGetDataProductToStore : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductToStore(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType) override;
};

// A per-language field reads the attribute's name in that language
// (attribute_description); any other field is the product_attribute column.
class TModelGetdataProductAttributes : public TModelGetDataProductChildBase {
public:
    explicit TModelGetdataProductAttributes(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataProductToSpecial : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductToSpecial(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

class TModelGetDataProductToLayout : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductToLayout(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

class TModelGetDataProductToDiscount : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductToDiscount(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

class TModelGetDataProductRelated : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductRelated(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

class TModelGetDataProductReward : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductReward(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

class TModelGetDataProductToDownload : public TModelGetDataProductChildBase {
public:
    explicit TModelGetDataProductToDownload(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override;
    QString GetIdFieldName() const override;
};

}  // namespace tb
