#pragma once
// The stores of the connected shop for the store selector: the default
// store (id 0) and every row of the store table, each named by its
// "config_name" setting (the store table's name when it has none). Main
// thread (it reads on the main connection).

#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

class IMainConnection;

struct TStoreRow {
    int id = 0;
    QString name;
    QString url;
};

// Throws TMySqlError when a read fails.
QList<TStoreRow> LoadStores(IMainConnection& AConnection);

}  // namespace tb
