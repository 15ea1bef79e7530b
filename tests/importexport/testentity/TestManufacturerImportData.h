#pragma once
// The per-entity import model of the test entity over the shop's
// manufacturers: the manufacturer's edit model (its row, SEO keyword and
// store rows) and read model, with typed relations for the id, the name
// (the field records are identified by), the logo and the sort order.
// Main thread.

#include "importexport/SharedModelImportDataBase.h"

namespace tb::test {

class TTestManufacturerImportData : public TSharedModelImportDataBase {
public:
    using TSharedModelImportDataBase::TSharedModelImportDataBase;

    // A model owned by AOwner (the shop's connection information or a job);
    // its name relation is the identification, fed from the column "name",
    // and the other relations from the columns of their own names.
    static TTestManufacturerImportData* Create(QObject* AOwner);

protected:
    void FillFields(sharedimport::TImportFields& AFields) override;
    TModelEditDataClass GetModelEditDataClass() const override;
    TModelGetDataClass GetModelGetDataClass() const override;
    QString GetEntityCaption() const override { return QStringLiteral("Manufacturers"); }
};

}  // namespace tb::test
