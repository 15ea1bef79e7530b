#pragma once
// What the product editor and the product window use of the catalogue
// windows, which sit above the products: the lookups of manufacturers, tax
// classes, stock statuses, options and customer groups, the read models of
// options, categories and products, and the product list. The catalogue
// registers them at start (RegisterProductCatalogServices); without them
// the editor shows plain ids and leaves out what needs them.
// Thread: main thread.

#include "platform/grid/EditProperties.h"
#include "ui/ControllerBaseEntity.h"

#include <functional>
#include <memory>

class QObject;

namespace tb {

class TOCModelGetDataBase;

struct TProductCatalogServices {
    using TReadModelFactory = std::function<std::unique_ptr<TOCModelGetDataBase>(QObject*)>;

    TEditPropertiesClass ManufacturerLookup = nullptr;
    TEditPropertiesClass TaxClassLookup = nullptr;
    TEditPropertiesClass StockStatusLookup = nullptr;
    TEditPropertiesClass OptionLookup = nullptr;
    TEditPropertiesClass CustomerGroupLookup = nullptr;
    // The shop's options: option_id, type and the name in a language as
    // the field OptionNameField names it.
    TReadModelFactory CreateOptionModel;
    std::function<QString(const TOCModelGetDataBase&)> OptionNameField;
    // The shop's categories; CategoryPath gives a loaded category's path
    // of names joined by "/".
    TReadModelFactory CreateCategoryModel;
    std::function<QString(const TOCModelGetDataBase&, int ACategoryId)> CategoryPath;
    // The product read model (the name field in the current language is
    // ProductNameField) and the product list of the window and the search.
    TReadModelFactory CreateProductModel;
    std::function<QString(const TOCModelGetDataBase&)> ProductNameField;
    TControllerBaseEntity::TDisplayerClass ProductDisplayerClass;
    // The category tree of the product window (its controller, owned by
    // AOwner) with its editor, list and image panel in those parents.
    std::function<TControllerBaseEntity*(
        QObject* AOwner, QWidget* AEditorParent, QWidget* ADisplayerParent, QWidget* AImageParent)>
        CreateCategoryController;
};

void SetProductCatalogServices(TProductCatalogServices AServices);
const TProductCatalogServices& ProductCatalogServices();

}  // namespace tb
