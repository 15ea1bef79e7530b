/*
 * Builds the store list from two queries. The settings are read first, because a name found there
 * takes precedence over the one in the store table.
 */
#include "app/StoreList.h"

#include "app/MainConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QHash>

namespace tb {

QList<TStoreRow> LoadStores(IMainConnection& AConnection)
{
    QHash<int, QString> names;
    QString defaultUrl;
    const auto settings = AConnection.Query(
        QStringLiteral("SELECT `store_id`, `key`, `value` FROM /*PREFIX*/setting "
                       "WHERE `key` IN ('config_name', 'config_url') ORDER BY `store_id`"));
    for (qsizetype row = 0; row < settings->rowCount(); ++row) {
        const int store = settings->value(row, 0).toInt();
        if (settings->text(row, 1) == QLatin1String("config_name"))
            names.insert(store, settings->text(row, 2));
        else if (store == 0)
            defaultUrl = settings->text(row, 2);
    }
    // The default store comes first even when no setting was found; it is then called "Default"
    // and has an empty URL.
    QList<TStoreRow> rows{{0, names.value(0, QStringLiteral("Default")), defaultUrl}};
    const auto stores = AConnection.Query(QStringLiteral("SELECT `store_id`, `name`, `url` FROM "
                                                         "/*PREFIX*/store ORDER BY `store_id`"));
    for (qsizetype row = 0; row < stores->rowCount(); ++row) {
        const int id = stores->value(row, 0).toInt();
        // Store 0 is already in the list, so a row for it here would show it twice.
        if (id == 0)
            continue;
        // A store without the setting gives an empty string, so missing and empty names both fall
        // back to the table's.
        const QString name = names.value(id);
        rows.append({id, name.isEmpty() ? stores->text(row, 1) : name, stores->text(row, 2)});
    }
    return rows;
}

}  // namespace tb
