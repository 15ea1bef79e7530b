#pragma once
// The product import engine as the product controller takes it: the
// product import model registers its maker here at start; until then the
// product wizard's import branch and the saved imports stay disabled. The
// options of the import's product page go to a model that holds them
// (IProductImportOptionsHolder). Main thread.

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TModelBaseImport;

// How the import finds the categories a file names.
enum TCategoryIDMethod { cimPath = 0, cimName = 1, cimID = 2 };

struct TImportProductOptions {
    TCategoryIDMethod CategoryImportMethod = cimPath;
    int DefaultCategory = -1;
    bool CreateCategoryIfNeed = true;
    int DefaultManufacturer = 0;
    bool CreateManufacturerIfNeed = true;
    bool UploadImages = true;
    QString DefaultImagesPath;
    bool DeleteCurrentCategories = false;
    bool DeleteCurrentOptions = false;
    bool DeleteCurrentSpecialPrice = true;
    bool DeleteProductImages = false;
};

// A product import model that reads the product options.
class IProductImportOptionsHolder {
public:
    virtual ~IProductImportOptionsHolder() = default;
    virtual TImportProductOptions& ProductImportOptions() = 0;
};

using TProductImportModelMaker = std::function<std::unique_ptr<TModelBaseImport>()>;
// A later registration replaces the earlier one; an empty one empties the slot.
void SetProductImportModelMaker(TProductImportModelMaker AMaker);
const TProductImportModelMaker& ProductImportModelMaker();
inline bool ProductImportModelAvailable()
{
    return bool(ProductImportModelMaker());
}

}  // namespace tb
