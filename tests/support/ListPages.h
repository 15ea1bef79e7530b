#pragma once
// The pages of a read model as a list window reads them: the count on a
// session of its own, with what the model reads beside it (the page
// anchors), and the ids of the loaded rows and of a statement's rows, to
// hold a page against the plain statement of the same rows.
// Thread: main thread.

#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "support/WaitUntil.h"
#include "ui/ListRowCounter.h"

#include <QtCore/QStringList>

#include <gtest/gtest.h>

namespace tb::test {

// The count and the reads beside it, on AStore's own session.
inline void ReadBesideTheCount(IStoreConnection& AStore, TSharedModelGetDataBase& AModel)
{
    TListRowCounter counter(AStore, &AModel, [](const QString&, int) {});
    ASSERT_TRUE(counter.Count(AModel.BuildSQL(bstRecordCountSQL)));
    ASSERT_TRUE(SpinUntil([&] { return !counter.Pending() && !counter.ReadsPending(); }));
}

// The ids of the rows the model loaded, in their order.
inline QStringList LoadedIds(TSharedModelGetDataBase& AModel)
{
    QStringList ids;
    for (AModel.First(); !AModel.Eof(); AModel.Next())
        ids.append(AModel.FieldAsString(AModel.IdFieldName()));
    return ids;
}

// The column AColumn (the first one when empty) of the statement's rows, in
// their order.
inline QStringList StatementIds(
    TMySqlConnection& AConnection, const QString& ASQL, QStringView AColumn = {})
{
    QStringList ids;
    const auto rows = AConnection.query(ASQL);
    const int column = AColumn.isEmpty() ? 0 : rows->fieldIndex(AColumn);
    for (qsizetype r = 0; r < rows->rowCount(); ++r)
        ids.append(rows->text(r, column));
    return ids;
}

}  // namespace tb::test
