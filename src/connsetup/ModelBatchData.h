#pragma once
// The changes captured on a bridge or cloud profile's local copy that wait
// for the shop (the rows of tb_batch_data), as the window of pending
// changes reads and edits them: the controller's count, one page of rows as
// a table with the fields "batch_data_id" and "batch_data_sql", and the
// edit, delete and clear of rows. It reaches the rows only through the
// profile's sync controller, which it does not own and forgets when it goes.
// Thread: the controller's thread (the main thread).

#include "db/BridgeController.h"
#include "platform/dataset/MemDataSet.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace tb {

class TModelBatchData {
public:
    static inline const QString IdField = QStringLiteral("batch_data_id");
    static inline const QString SqlField = QStringLiteral("batch_data_sql");

    explicit TModelBatchData(TBridgeController* AController = nullptr);

    TBridgeController* Controller() const { return FController; }
    // Another controller (or none): the rows read so far are dropped.
    void SetController(TBridgeController* AController);

    // False without a controller or rows; a failed count is logged and
    // counts as none.
    bool IsBatchDataExists();
    int BatchDataRecordsCount();

    // Reads ARows rows from the AOffset-th (0 rows: all from there) into
    // Rows(), in id order; throws when the local copy cannot be read.
    void Load(int ARows, int AOffset);
    // Closes Rows(): nothing to show.
    void Close();
    TMemDataSet& Rows() { return FRows; }
    bool IsOpen() const { return FRows.isOpen(); }
    qint64 IdAt(int ARow) const;
    QString SqlAt(int ARow) const;

    // Writes a changed text of one row; throws when it cannot be written.
    void UpdateSql(qint64 AId, const QString& ASql);
    // Deletes those rows (failures logged by the controller).
    void DeleteIds(const QList<qint64>& AIds);
    // Deletes every pending row (failures logged by the controller).
    void Clear();

private:
    QPointer<TBridgeController> FController;
    TMemDataSet FRows;
};

}  // namespace tb
