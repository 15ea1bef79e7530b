#include "sqltools/SelectParser.h"

namespace tb {

TSelectParseResult parseSelect(QStringView, TSqlLexOptions)
{
    TSelectParseResult r;
    r.error.message = QStringLiteral("not read yet");
    return r;
}

}  // namespace tb
