/*
 * Holds one shared restorer for the whole program; the pointer a caller gets keeps its restorer
 * alive after another is set.
 */
#include "db/LocalCopyRestorer.h"

#include "db/RegisteredService.h"

namespace tb {

namespace {

TRegisteredService<ILocalCopyRestorer> gLocalCopyRestorer;

}  // namespace

void SetLocalCopyRestorer(std::shared_ptr<ILocalCopyRestorer> restorer)
{
    gLocalCopyRestorer.Set(std::move(restorer));
}

std::shared_ptr<ILocalCopyRestorer> LocalCopyRestorer()
{
    return gLocalCopyRestorer.Get();
}

}  // namespace tb
