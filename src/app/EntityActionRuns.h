#pragma once
// What the shop's entity commands run where the window or wizard lies in a
// higher subsystem than the actions module: the product import/export
// wizard, the orders window and the point of sale register their run under
// the command's action name at start ("acImportExportProductsWizard",
// "acOrder", "acPOS"); the products window registers what the commands need
// of it (its editor's ids, a reload, a product located). A command whose run
// is not registered does what it did before: it runs the opener registered
// under its name (MainCommands.h), or shows "Not available yet".
// Main thread.

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

// What a command hands its run.
struct TEntityActionRequest {
    // The id list text of the products window's product editor ("1,5,7"),
    // empty when that window is not open.
    QString ProductIdList;
    // The orders window's go-to-product event: opens or activates the
    // products window and locates the product with that id; true.
    std::function<bool(int AProductId)> GoToProduct;
};

class IEntityActionRun {
public:
    virtual ~IEntityActionRun() = default;
    virtual void Execute(const TEntityActionRequest& ARequest) = 0;
};

// A later registration under the same name replaces the earlier one; null
// removes it.
void RegisterEntityActionRun(const QString& AActionName, std::shared_ptr<IEntityActionRun> ARun);
// The registered run, null when none.
std::shared_ptr<IEntityActionRun> EntityActionRun(const QString& AActionName);

// The products window as the commands see it.
class IProductsWindowAccess {
public:
    virtual ~IProductsWindowAccess() = default;
    virtual bool IsOpen() const = 0;
    // The id list text of its product editor; empty when it is not open.
    virtual QString EditorIdList() const = 0;
    // Its category list and product list load again; nothing when it is not open.
    virtual void Reload() = 0;
    // Its product list focuses the row of that product; false when the
    // window is not open or the list has no such row.
    virtual bool LocateProduct(int AProductId) = 0;
};

void RegisterProductsWindowAccess(std::shared_ptr<IProductsWindowAccess> AAccess);
// Null when the products window is not part of this program.
IProductsWindowAccess* ProductsWindowAccess();

}  // namespace tb
