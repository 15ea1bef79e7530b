// The product window's editor holds the HTML editor frame: the embedded
// browser's process-wide setup comes before the test program's QApplication
// (a static object of the program), as in the program's own main.
#include "ui/html/TbCefApplication.h"

namespace tb {
namespace {

const bool kCustomSqlBrowserApp = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

}  // namespace
}  // namespace tb
