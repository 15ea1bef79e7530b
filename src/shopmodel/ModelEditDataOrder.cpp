/*
 * Ties the saving of an order to its recalculation and stock steps. One step object, built on
 * first use, runs before the post and again with the posted changes, each time after the base
 * class has done its part. Starting to edit the order opens its lines as well.
 */
#include "shopmodel/ModelEditDataOrder.h"

#include "db/SelectSQLBuilder.h"
#include "shopmodel/OrderEditModel.h"

namespace tb {

TModelEditDataOrder::TModelEditDataOrder(QObject* AOwner, const QVariant& ALanguage)
    : TOCModelEditDataBase(AOwner, ALanguage)
{
}

TModelEditDataOrder::~TModelEditDataOrder() = default;

TOrderEditDataPostSteps& TModelEditDataOrder::PostSteps()
{
    if (!FPostSteps)
        FPostSteps = std::make_unique<TOrderEditDataPostSteps>(*this);
    return *FPostSteps;
}

void TModelEditDataOrder::BeforeApply()
{
    TOCModelEditDataBase::BeforeApply();
    PostSteps().BeforePost();
}

void TModelEditDataOrder::ChangesPosted(const QList<TDataChangeItem>& AChanges)
{
    TOCModelEditDataBase::ChangesPosted(AChanges);
    PostSteps().AfterPost(AChanges);
}

void TModelEditDataOrder::Edit()
{
    TOCModelEditDataBase::Edit();
    // The lines exist only after CreateChildModels has run.
    if (FProducts)
        FProducts->StartEditing(false);
}

void TModelEditDataOrder::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // Both pickers are selected as the constant 0, so the row has these fields without a stored
    // column behind them.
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
