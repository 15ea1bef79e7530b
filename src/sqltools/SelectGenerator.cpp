#include "sqltools/SelectGenerator.h"

namespace tb {

QString generateSelect(const TSelectStatement&)
{
    return {};
}

QString generateSelectQuery(const TSelectQuery&)
{
    return {};
}

QString quoteSelectName(const QString& name)
{
    return name;
}

}  // namespace tb
