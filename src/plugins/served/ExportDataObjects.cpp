#include "plugins/served/ServedClasses.h"

namespace tb {

void AddExportDataClasses(TServedClassList& /*AList*/) { }

}  // namespace tb
