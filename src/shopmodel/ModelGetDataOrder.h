#pragma once
// The read models of the newer orders window: TModelGetDataOrder, the
// shop's orders as the list shows them (paged by the order id), and the
// address books a customer's order may take an address from:
// TModelGetDataAddress (every address) and TModelGetDataAddressByCustomer
// (the addresses of the customers of its external-id filter). "DF_Address"
// reads "First Last (first address line)".
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataOrder : public TOCModelGetDataBase {
public:
    explicit TModelGetDataOrder(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().tnOrder(); }
    QString GetIdFieldName() const override { return ci().fnOrder_OrderId(); }
};

class TModelGetDataAddress : public TOCModelGetDataBase {
public:
    using TOCModelGetDataBase::TOCModelGetDataBase;

protected:
    QString GetMainTableName() const override { return ci().tnAddress(); }
    QString GetIdFieldName() const override { return ci().fnAddress_AddressId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

class TModelGetDataAddressByCustomer : public TModelGetDataAddress {
public:
    using TModelGetDataAddress::TModelGetDataAddress;

protected:
    QString GetExternalIdFieldName() const override { return ci().fnAddress_CustomerId(); }
};

}  // namespace tb
