#pragma once
// The rows of a backup read on several connections at once, all under one
// consistent view of the database: while a brief global read lock holds
// every writer back, each reader opens it: a consistent snapshot for the
// transactional tables (InnoDB), a read lock on the others (MyISAM), which
// holds until that reader is done. The script is still written in table
// order: the writer takes each table's text as its reader makes it. A
// reader keeps a bounded amount of text in memory; beyond that it waits when
// the writer is at its table, else it goes on into a spill file of no name
// that the writer copies in turn. Memory stays bounded whatever the tables'
// size, and no reader waits for the tables before its own.
//
// A large table may be read by several readers at once: its rows are cut
// into ranges of its primary key (or of its first unique integer key) and
// each range is read on its own connection, under the same view. The ranges
// are written one after another in key order, each as INSERT statements of
// its own, its rows in the order the server reads them (as a table read
// whole). A table without such a key is read whole. By default only a table
// that would keep one reader busy for longer than its share of the work is
// cut, in two (on a big shop the product table, whose many columns make it
// the slowest to read); on request (TCustomBackupRestorer::SetSplitRows)
// every table of a given size is cut, or none.
//
// Made, opened and read on the engine's thread; the readers run threads of
// their own, each with a connection of its own.

#include "automation/BackupConnection.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace tb {

class TScriptOutput;

struct TBackupReadTable {
    QString name;
    bool transactional = false;
    // Size of its rows as the server estimates it (0: unknown): the largest
    // tables are started first, and the readers go where the rows are.
    qint64 bytes = 0;
    // Its rows as the server estimates them and its columns (0: unknown):
    // the server spends on every value it sends, so a table of many
    // columns takes longer to read than its size says.
    qint64 rows = 0;
    int columns = 0;
    // Every text column of it holds UTF-8 (utf8mb3, utf8mb4 or ASCII) or
    // bytes: its values are read as stored. The server would otherwise
    // convert each of them to the connection's character set (a sixth to a
    // quarter of the time of reading a table of long texts, utf8mb3 into
    // utf8mb4).
    bool utf8Text = false;

    // The work of reading the table, in bytes of rows: a value costs
    // about as much as 20 bytes of text (measured on the generated shops).
    qint64 cost() const { return std::max<qint64>(0, bytes) + 20 * rows * columns; }
};

// The integer key a table's rows are cut along: the key's name and its
// columns, the first of them an integer that is never NULL.
struct TBackupSplitKey {
    QString index;
    QStringList columns;
};

class TBackupReaders {
public:
    // Text a reader keeps in memory that the writer has not taken yet.
    static constexpr qint64 DefaultMemoryBound = 8 << 20;
    // splitRows: a table of at least twice this many rows is read in
    // ranges, one range for each such number of rows, at most one range a
    // reader; 0 reads every table whole; AutomaticSplit (the default, as
    // the engine's) reads in two ranges each table of at least cutRows rows
    // whose work is more than a reader's share of its kind's.
    static constexpr qint64 AutomaticSplit = -1;
    static constexpr qint64 DefaultSplitRows = AutomaticSplit;
    // Below this many rows a table is never cut by the automatic choice:
    // finding the bound costs more than the second reader saves.
    static constexpr qint64 DefaultCutRows = 250000;

    // connection: the engine's (not owned); the readers are clones of it.
    // spillFolder: where text that waits for its turn goes (the backup
    // file's folder; the temporary folder when empty).
    TBackupReaders(TBackupConnection* connection, QList<TBackupReadTable> tables, int readers,
        const QString& spillFolder = {}, qint64 memoryBound = DefaultMemoryBound,
        qint64 splitRows = DefaultSplitRows, qint64 cutRows = DefaultCutRows);
    ~TBackupReaders();
    TBackupReaders(const TBackupReaders&) = delete;
    TBackupReaders& operator=(const TBackupReaders&) = delete;

    // Opens the readers under one view and starts them. False, with the
    // reason, when no reader connection could be made (the caller reads on
    // its own connection). Throws when the view cannot be opened.
    bool open(QString* reason);
    // Whether the view was taken under the global read lock; without the
    // right to it, the readers open their views one right after another.
    bool atOneMoment() const { return globalLock_; }

    // Writes the rows of the table at index (in the order given) to out.
    // tick(rows so far, rows in all) is called now and then; true from it
    // cancels. False when cancelled; throws when the table's read failed.
    bool writeRows(
        qsizetype index, TScriptOutput& out, const std::function<bool(qint64, qint64)>& tick);
    // Stops the readers (cancel or error); also done by the destructor.
    void stop();
    // How many ranges the table at index was read in (1: whole); known once
    // its rows were written.
    int rangeCount(qsizetype index) const;
    // How many readers read the tables of the kind (transactional: under
    // the snapshot, else under the read lock); known once open.
    int readerCount(bool transactional) const;

    // The key a table can be cut along, if any; throws when the table's
    // keys cannot be read.
    static std::optional<TBackupSplitKey> splitKey(
        TBackupConnection* connection, const QString& table);

    struct TShared;

private:
    // Writes the text of one table or range; before: rows of the table
    // written so far, grows by the text's rows.
    bool writeText(size_t index, TScriptOutput& out,
        const std::function<bool(qint64, qint64)>& tick, qint64& before);

    TBackupConnection* connection_;
    std::unique_ptr<TShared> d_;
    int readers_;
    bool globalLock_ = false;
};

}  // namespace tb
