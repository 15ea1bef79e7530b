#pragma once
// TModelImportDataProduct: the per-entity import of products. It offers
// the identifiers (product_id, model and the shop's other codes, the name
// and meta keyword of each store language), every column of the product
// table but the dates and the view counter, every description column per
// language, and the store name. A product is identified by its model
// unless the configuration says otherwise; a text of a description column
// goes into that language's description row.
//
// The store name assigns the product to the store of that name (the
// default store also by the shop's own name or "Default"; letter case
// ignored); continuation rows may name further stores. A name no store has
// is a warning of its row and assigns nothing. A new product that names no
// known store is put into the default store, as the shop's form does.
// Thread: main thread.

#include "importexport/SharedModelImportDataBase.h"

#include <QtCore/QHash>

#include <memory>
#include <utility>

namespace tb {

class TModelGetDataStore;
class TOCConnectionInfo;

class TModelImportDataProduct : public TSharedModelImportDataBase {
public:
    explicit TModelImportDataProduct(QObject* AOwner = nullptr);
    ~TModelImportDataProduct() override;

    // The field of the store name.
    QString StoreNameField() const;
    QString GetFieldCaption(const QString& AField) const override;

protected:
    void FillFields(sharedimport::TImportFields& AFields) override;
    TModelEditDataClass GetModelEditDataClass() const override;
    TModelGetDataClass GetModelGetDataClass() const override;
    QString GetEntityCaption() const override;
    TAfterImportCustomSqlManagerClass GetAfterImportCustomSqlManagerClass() const override;
    void InitializeImport() override;
    // The import writes the product's own columns, its descriptions and its
    // stores: the descriptions take part when a column of a language is
    // linked or the record is a new product (its name), the stores when the
    // store name is linked or the record is a new product (the default
    // store); every other child is left out.
    void LeaveOutUnusedChildren() override;
    bool StartEditRow() override;
    bool PrepareOwnRowUpdate() override;
    bool ConvertValue(const QString& AField, int ARow, QString& AError, QVariant& AValue,
        const QString& AText) override;
    void SetCurrentFieldValue(const QString& AField, const QVariant& AValue) override;
    void GetChanges(QList<TDataChangeItem>& AChanges) override;

private:
    TOCConnectionInfo& ci() const;
    // The store id of a name; -1 when no store has it.
    int FindStore(const QString& AName);

    std::unique_ptr<TModelGetDataStore> FStore;
    QHash<QString, int> FStoreByName;  // lower-case name -> store id
    bool FStoreAssigned = false;  // the record being gathered named a known store
    bool FDescriptionsLinked = false;  // a column of a language is linked
    bool FStoreLinked = false;  // the store name is linked
    // The children left out for a new product or for an update; done again
    // only when the kind of record changes (or the links did, -1).
    void LeaveOutChildrenFor(bool AInserting);
    int FChildrenLeftOutFor = -1;
    // Per field set in a run: its column and language where it is a
    // language's column (ExtractFieldName), else no language (-1).
    QHash<QString, std::pair<QString, int>> FLanguageColumns;
};

}  // namespace tb
