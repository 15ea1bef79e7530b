#pragma once
// TModelGetDataCustomer: the shop's customers as their list shows them,
// filtered by the customer groups selected in the group list (the
// external id is the customer's group). "DF_Customer" reads
// "First Last (e-mail)", for lists that pick a customer.
// CustomerGroupName reads one group's name.
//
// A page of a paged list reads its keys first (model/PagedKeys.h, keyed by
// the customer id): a page deep in a list of a million customers walks from
// the end or from a kept anchor instead of passing every row before it, and
// customers of the same name keep one order, by the id, from page to page.
// Thread: main thread.

#include "model/OCModelGetDataBase.h"

namespace tb {

class TModelGetDataCustomer : public TOCModelGetDataBase {
public:
    explicit TModelGetDataCustomer(QObject* AOwner = nullptr);

protected:
    QString GetMainTableName() const override { return ci().tnCustomer(); }
    QString GetIdFieldName() const override { return ci().fnCustomer_CustomerId(); }
    QString GetExternalIdFieldName() const override { return ci().fnCustomer_CustomerGroupId(); }
    QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField) override;
};

// The name of the customer group AGroupId in the current store language;
// empty when the shop has none or cannot be asked.
QString CustomerGroupName(const TOCConnectionInfo& AShop, int AGroupId);

}  // namespace tb
