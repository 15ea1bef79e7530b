#pragma once
// TModelExportDataCategory: the export model of the shop's categories: the
// columns of the category table in schema order, then per store language
// its name, description, meta description and meta keyword (the meta title
// is not exported), read through the category read model.
// RegisterCatalogExportModels registers it under the name the category
// window's export button asks for.
// Thread: main thread.

#include "importexport/catalog/OCModelExportDataBase.h"

namespace tb {

class TModelExportDataCategory : public TOCModelExportDataBase {
public:
    explicit TModelExportDataCategory(QObject* AOwner = nullptr);

    static QString ClassName() { return QStringLiteral("TModelExportDataCategory"); }
    static TModelExportDataCategory* Create(QObject* AOwner)
    {
        return CreateExportModel<TModelExportDataCategory>(AOwner);
    }

protected:
    void FillExportFields(sharedexport::TExportFields& AFields) override;
    TModelGetDataClass GetModelGetDataClass() const override;
    QString GetEntityCaption() const override;
};

// Registers the catalogue's export models by class name (at start).
void RegisterCatalogExportModels();

}  // namespace tb
