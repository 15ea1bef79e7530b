#pragma once
// For the list benchmarks: a list's count read as its window reads it (on a
// session of its own, with what the model reads beside it), and the ids of a
// page, loaded or of a bare statement, to hold the one against the other.
// Thread: main thread.

#include "ShopBenchMain.h"

#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "ui/ListRowCounter.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <stdexcept>

namespace tb::bench {

// The seconds until the count came and until the reads beside it did.
struct TBesideCount {
    int rows = -1;
    double count = 0;
    double all = 0;
};

inline TBesideCount ReadBesideCount(IStoreConnection& AStore, TSharedModelGetDataBase& AModel)
{
    TBesideCount read;
    QElapsedTimer t;
    t.start();
    TListRowCounter counter(AStore, &AModel, [&](const QString&, int ACount) {
        read.count = Seconds(t);
        read.rows = ACount;
    });
    if (!counter.Count(AModel.BuildSQL(bstRecordCountSQL)))
        throw std::runtime_error("the list cannot count on a session of its own");
    while (counter.Pending() || counter.ReadsPending()) {
        if (t.elapsed() > 600000)
            throw std::runtime_error("the reads beside the count did not come");
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    read.all = Seconds(t);
    if (read.rows < 0)
        throw std::runtime_error("the count failed");
    return read;
}

// The ids of the rows the model loaded, in their order.
inline QStringList LoadedIds(TSharedModelGetDataBase& AModel)
{
    QStringList ids;
    for (AModel.First(); !AModel.Eof(); AModel.Next())
        ids.append(AModel.FieldAsString(AModel.IdFieldName()));
    return ids;
}

// The column AIdField of a statement's rows, in their order (or the reverse).
inline QStringList ResultIds(
    const TMySqlResult& AResult, QStringView AIdField, bool AReversed = false)
{
    QStringList ids;
    const int column = AResult.fieldIndex(AIdField);
    for (qsizetype r = 0; r < AResult.rowCount(); ++r)
        ids.append(AResult.text(r, column));
    if (AReversed)
        std::reverse(ids.begin(), ids.end());
    return ids;
}

}  // namespace tb::bench
