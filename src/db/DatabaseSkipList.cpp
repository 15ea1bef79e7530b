/*
 * Matches a database name, ignoring case, against a fixed list and one name prefix.
 */
#include "db/DatabaseSkipList.h"

#include <QtCore/QStringList>

namespace tb {

bool IsSkippedDatabase(const QString& AName)
{
    static const QStringList skipped{QStringLiteral("mysql"), QStringLiteral("mysqlhelp"),
        QStringLiteral("information_schema"), QStringLiteral("batchupdatedb"),
        QStringLiteral("errorlogdb"), QStringLiteral("batchupdatesdb"), QStringLiteral("icecat")};
    const QString lower = AName.toLower();
    // The 14 characters compared are exactly the prefix's length, so AUTOIMPORT_DB_7 matches too.
    return skipped.contains(lower) || lower.left(14) == QLatin1String("autoimport_db_");
}

}  // namespace tb
