#pragma once
// TModelEditProduct: the product writer of the older model generation. It
// turns the change records of one product (model/ObjectInfo.h) into the
// statements of every product table, deletes products with every row that
// names them, and gives the statements that clear a product's categories,
// options, images and special prices. The product import writes each
// product through it; values arrive in the form the shop stores them
// (model/ShopText.h) and are written as literals of the connection's
// escaping; every id that enters a statement is parsed as an integer first
// (a list item that is no number is refused with EInvalidArgument).
// Thread: main thread.

#include "model/ModelEditBase.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class IProductImageUploader;

class TModelEditProduct : public TModelEditBase {
public:
    explicit TModelEditProduct(QObject* AOwner = nullptr);

    // Empty for a blank product list; a blank category list removes every
    // link to a category above 0.
    QString GetRemoveFromCategoriesSQL(
        const QString& AProductIDList, const QString& ACategoryIDList) const;
    QString GetRemoveOptionsSQL(const QString& AProductIDList) const;
    QString GetRemoveProductImages(const QString& AProductIDList) const;
    QString GetRemoveSpecialPriceSQL(const QString& AProductIDList) const;
    // Runs GetRemoveFromCategoriesSQL; false (noted in Errors()) on failure.
    bool RemoveFromCategories(const QString& AProductIDList, const QString& ACategoryIDList);
    // Deletes the products linked to any of the categories.
    bool DeleteAssignedProducts(const QString& ACategoryIDList);

    // The statements of a delete of these products (for the caller's log).
    QStringList DeleteStatements(const QList<int>& AIds) { return GetDeleteSQL(AIds); }

    // With uploads on (NeedUpLoadFiles), the "image" values of the product
    // and of its product_image rows go through this uploader before they are
    // written (not owned; null: the entity windows' image transfer).
    void SetImageUploader(IProductImageUploader* AUploader) { FImageUploader = AUploader; }
    IProductImageUploader* ImageUploader() const { return FImageUploader; }

    // Comma separated ids as "1,2,3"; throws EInvalidArgument for an item
    // that is no integer.
    static QString NormalizedIdList(const QString& AIDList);

protected:
    QString GetMainTable() const override { return QStringLiteral("product"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    QStringList GetDeletedRowsSQL(const QString& ATable, const QList<int>& AIds) override;
    QString ConvertFieldValue(
        const QString& ATable, const QString& AField, const QString& AValue) override;
    void PrepareChanges(QList<TObjectInfo>& AChanges) override;
    void BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew) override;

private:
    QStringList GetRewardSQL(const QList<TObjectInfo>& AChanges);
    QStringList GetAttributeSQL(const QList<TObjectInfo>& AChanges);
    // Links both ways between the product and each related one, as the shop keeps them.
    QStringList GetRelatedSQL(const QList<TObjectInfo>& AChanges);
    QList<TObjectInfo> WithOptionValueColumn(QList<TObjectInfo> AChanges) const;
    bool TableExists(const QString& ATable);

    IProductImageUploader* FImageUploader = nullptr;
    // The local time of the current second, read once a second: an import
    // stamps thousands of products a second.
    qint64 FNowSecond = -1;
    QDateTime FNow;
};

}  // namespace tb
