#pragma once
// The bulk change over the shop's manufacturers: the manufacturer's edit and
// read models with three fields (name: Set Value, Replace Text, Use
// Expression; sort order: Add, Set Value; logo: Set Value). The screenshot
// tour pictures the dialog over it; no window offers it yet.

#include "importexport/SharedMassChangerModel.h"
#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelGetDataManufacturer.h"

namespace tb {

class TMassChangerModelManufacturer : public TSharedMassChangerModel {
public:
    using TSharedMassChangerModel::TSharedMassChangerModel;

protected:
    QString ClassName() const override { return QStringLiteral("TMassChangerModelManufacturer"); }
    TModelEditDataClass GetModelEditDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelEditDataBase* {
            return TSharedModelEditDataBase::CreateModel<TModelEditDataManufacturer>(AOwner);
        };
    }
    TModelGetDataClass GetModelGetDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelGetDataBase* {
            return new TModelGetDataManufacturer(AOwner);
        };
    }
    void FillFields() override
    {
        AddField(QStringLiteral("name"))
            ->AddActions({MassChangerActionClass<TMassChangerActionSetValue>(),
                MassChangerActionClass<TMassChangerActionReplaceText>(),
                MassChangerActionClass<TMassChangerActionUseExpression>()});
        TSharedMassChangerField* sortOrder = AddField(QStringLiteral("sort_order"));
        sortOrder->AddAction(
            new TMassChangerActionArithmetic(sortOrder, TMassChangerActionArithmetic::aoAdd, true));
        sortOrder->AddAction(new TMassChangerActionSetValue(sortOrder, TValueBoxKind::vbSpin));
        AddField(QStringLiteral("image"))
            ->AddActions({MassChangerActionClass<TMassChangerActionSetValue>()});
    }
};

}  // namespace tb
