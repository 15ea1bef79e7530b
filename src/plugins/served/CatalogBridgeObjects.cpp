#include "plugins/served/ServedClasses.h"

namespace tb {

void AddCatalogBridgeClasses(TServedClassList& /*AList*/) { }

}  // namespace tb
