#pragma once
// The edit models of an order for the newer order editor: the order row
// (with the two address pickers the editor shows beside it) and its lines
// and total rows as child models of many rows. A post of one order also
// rewrites its totals and moves the stock when its lines changed, and
// names the countries and zones of its addresses (TOrderEditDataPostSteps).
// Thread: main thread.

#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/OCModelEditDataBase.h"

#include <memory>

namespace tb {

class TOrderEditDataPostSteps;

class TModelEditDataOrderProduct : public TOCModelEditDataMultiRecordBase {
public:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;

protected:
    QString GetIdFieldName() const override { return ci().fnOrderProduct_OrderProductId(); }
    QString GetMainTableName() const override { return ci().tnOrderProduct(); }
};

class TModelEditDataOrderTotal : public TOCModelEditDataMultiRecordBase {
public:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;

protected:
    QString GetIdFieldName() const override { return ci().fnOrderTotal_OrderTotalId(); }
    QString GetMainTableName() const override { return ci().tnOrderTotal(); }
};

class TModelEditDataOrder : public TOCModelEditDataBase {
public:
    // Made through CreateModel.
    TModelEditDataOrder(QObject* AOwner, const QVariant& ALanguage);
    ~TModelEditDataOrder() override;

    TModelEditDataOrderProduct* Products() const { return FProducts; }
    TModelEditDataOrderTotal* Totals() const { return FTotals; }
    // The recalculation and stock steps of a post (also callable to show
    // the figures before the post).
    TOrderEditDataPostSteps& PostSteps();
    // Editing of the order's lines starts with the order's.
    void Edit() override;

protected:
    QString GetIdFieldName() const override { return ci().fnOrder_OrderId(); }
    QString GetMainTableName() const override { return ci().tnOrder(); }
    QString GetCaptionFieldName() const override { return ci().fnOrder_InvoiceNo(); }
    // The address pickers start at no address.
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void CreateChildModels() override;
    void BeforeApply() override;
    void ChangesPosted(const QList<TDataChangeItem>& AChanges) override;

private:
    std::unique_ptr<TOrderEditDataPostSteps> FPostSteps;
    TModelEditDataOrderProduct* FProducts = nullptr;
    TModelEditDataOrderTotal* FTotals = nullptr;
};

}  // namespace tb
