/*
 * Keeps the runs registered by action name and one products window access in function-local
 * statics, which are built on first use and so are ready even for a registration made during
 * static initialization.
 */
#include "app/EntityActionRuns.h"

#include <QtCore/QHash>

namespace tb {

namespace {

QHash<QString, std::shared_ptr<IEntityActionRun>>& EntityActionRunRegistry()
{
    static QHash<QString, std::shared_ptr<IEntityActionRun>> runs;
    return runs;
}

std::shared_ptr<IProductsWindowAccess>& ProductsWindowAccessSlot()
{
    static std::shared_ptr<IProductsWindowAccess> access;
    return access;
}

}  // namespace

// Registering a name again replaces its run; a null run removes it.
void RegisterEntityActionRun(const QString& AActionName, std::shared_ptr<IEntityActionRun> ARun)
{
    if (ARun)
        EntityActionRunRegistry().insert(AActionName, std::move(ARun));
    else
        EntityActionRunRegistry().remove(AActionName);
}

// Null for an unknown name.
std::shared_ptr<IEntityActionRun> EntityActionRun(const QString& AActionName)
{
    return EntityActionRunRegistry().value(AActionName);
}

void RegisterProductsWindowAccess(std::shared_ptr<IProductsWindowAccess> AAccess)
{
    ProductsWindowAccessSlot() = std::move(AAccess);
}

// The caller gets no ownership: registering another access may free this one.
IProductsWindowAccess* ProductsWindowAccess()
{
    return ProductsWindowAccessSlot().get();
}

}  // namespace tb
