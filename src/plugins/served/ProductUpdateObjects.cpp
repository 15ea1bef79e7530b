#include "plugins/served/ServedClasses.h"

namespace tb {

void AddProductUpdateClasses(TServedClassList& /*AList*/) { }

}  // namespace tb
