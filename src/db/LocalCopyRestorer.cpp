#include "db/LocalCopyRestorer.h"

#include "db/RegisteredService.h"

namespace tb {

namespace {

TRegisteredService<ILocalCopyRestorer> gRestorer;

}  // namespace

void SetLocalCopyRestorer(std::shared_ptr<ILocalCopyRestorer> restorer)
{
    gRestorer.Set(std::move(restorer));
}

std::shared_ptr<ILocalCopyRestorer> LocalCopyRestorer()
{
    return gRestorer.Get();
}

}  // namespace tb
