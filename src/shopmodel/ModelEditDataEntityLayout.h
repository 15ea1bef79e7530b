#pragma once
// The layout of an entity per store, the base of the product's, category's
// and information page's layout models, and two helpers of the models over
// store rows.
// Thread: main thread.

#include "shopmodel/OCModelEditDataBase.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <utility>

namespace tb {

// Every row of AModel's dataset gets the value, without recording it.
void SetUnrecordedForAllRows(
    TSharedModelEditDataBase& AModel, const QString& AField, const QVariant& AValue);

// The default store (id 0) is no row of the store table: it heads the
// store rows of AModel (added once, then reused), with these values,
// without recording them.
void SetUnrecordedDefaultStoreRow(TSharedModelEditDataBase& AModel, const TOCConnectionInfo& ACi,
    const QList<std::pair<QString, QVariant>>& AValues);

// The layout of an entity per store (every store plus the default store):
// the base of the product's, category's and information page's layouts.
class TModelEditDataEntityLayoutBase : public TModelEditDataBaseSecondaryOpenCart {
public:
    // The column of the layout id (the layout tab edits it).
    QString LayoutField() const { return LayoutIdFieldName(); }

protected:
    using TModelEditDataBaseSecondaryOpenCart::TModelEditDataBaseSecondaryOpenCart;

    // DF_ExistsInDb of a row not read (an existing record in batch mode).
    static constexpr int kLayoutRowUnknown = -1;

    virtual QString LayoutIdFieldName() const = 0;
    virtual QString GetEntityIdFieldName() const = 0;
    virtual QString GetStoreIdFieldName() const = 0;

    QString GetIdFieldName() const override;
    QString SelectTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void LoadIdle() override;
    void PrepareEditRecord() override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
};

}  // namespace tb
