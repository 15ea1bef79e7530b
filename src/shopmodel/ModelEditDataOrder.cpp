#include "shopmodel/ModelEditDataOrder.h"

#include "db/SelectSQLBuilder.h"

namespace tb {

void TModelEditDataOrder::Edit()
{
    TOCModelEditDataBase::Edit();
    if (FProducts)
        FProducts->StartEditing(false);
}

void TModelEditDataOrder::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    ABuilder.AddSelectFieldExp(QStringLiteral("0"), ci().fnDFPaymentAddressId());
    ABuilder.AddSelectFieldExp(QStringLiteral("0"), ci().fnDFShippingAddressId());
}

void TModelEditDataOrder::CreateChildModels()
{
    TOCModelEditDataBase::CreateChildModels();
    FProducts = CreateModel<TModelEditDataOrderProduct>(this);
    FTotals = CreateModel<TModelEditDataOrderTotal>(this);
}

}  // namespace tb
