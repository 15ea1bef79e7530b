#include "sqltools/SelectModel.h"

namespace tb {

qsizetype TSelectQuery::tableIndex(const QString&) const
{
    return -1;
}

QString TSelectQuery::addTable(const QString&, const QString& name)
{
    return name;
}

bool TSelectQuery::removeTable(const QString&)
{
    return false;
}

QList<TSelectLink> TSelectQuery::links() const
{
    return {};
}

bool TSelectQuery::addLink(const QString&, const QString&, const QString&, const QString&)
{
    return false;
}

bool TSelectQuery::removeLink(const TSelectLink&)
{
    return false;
}

bool TSelectQuery::isColumnTicked(const QString&, const QString&) const
{
    return false;
}

bool TSelectQuery::setColumnTicked(const QString&, const QString&, bool)
{
    return false;
}

QList<TSelectTableColumns> TSelectQuery::tableColumns() const
{
    return {};
}

}  // namespace tb
