#include "shopmodel/ModelEditDataManufacturer.h"

namespace tb {

namespace {

// Where the shop keeps manufacturers' pictures, under its image folder.
const QString kManufacturerImagePrefix = QStringLiteral("manufacturer/");

}  // namespace

void TModelEditDataManufacturer::CreateChildModels()
{
    TModelEditDataWithUrlAlias::CreateChildModels();
    FStore = CreateModel<TModelEditDataManufacturerStore>(this);
}

void TModelEditDataManufacturer::Insert(int AId)
{
    TModelEditDataWithUrlAlias::Insert(AId);
    // A new manufacturer appears in the default store.
    FStore->SetAssignedDefaultStore();
}

void TModelEditDataManufacturer::InitNewRecord()
{
    TModelEditDataWithUrlAlias::InitNewRecord();
    // The column has no default: a new row must name it.
    SetFieldValue(ci().fnManufacturer_SortOrder(), 0);
}

void TModelEditDataManufacturer::PrepareChangeForPost(
    TDataChangeOperator& AChange, int AId, bool& AHandled)
{
    TModelEditDataWithUrlAlias::PrepareChangeForPost(AChange, AId, AHandled);
    if (AHandled || !AChange.TableIs(ci().tnManufacturer()))
        return;
    UploadChangedImage(AChange, ci().fnManufacturer_Image(), kManufacturerImagePrefix);
}

}  // namespace tb
