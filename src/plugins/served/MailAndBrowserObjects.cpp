#include "plugins/served/ServedClasses.h"

namespace tb {

void AddMailAndBrowserClasses(TServedClassList& /*AList*/) { }

}  // namespace tb
