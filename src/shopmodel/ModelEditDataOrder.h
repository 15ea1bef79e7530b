#pragma once
// The edit models of an order for the newer order editor: the order row
// (with the two address pickers the editor shows beside it) and its lines
// and total rows as child models of many rows.
// Thread: main thread.

#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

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
    using TOCModelEditDataBase::TOCModelEditDataBase;

    TModelEditDataOrderProduct* Products() const { return FProducts; }
    TModelEditDataOrderTotal* Totals() const { return FTotals; }
    // Editing of the order's lines starts with the order's.
    void Edit() override;

protected:
    QString GetIdFieldName() const override { return ci().fnOrder_OrderId(); }
    QString GetMainTableName() const override { return ci().tnOrder(); }
    QString GetCaptionFieldName() const override { return ci().fnOrder_InvoiceNo(); }
    // The address pickers start at no address.
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void CreateChildModels() override;

private:
    TModelEditDataOrderProduct* FProducts = nullptr;
    TModelEditDataOrderTotal* FTotals = nullptr;
};

}  // namespace tb
