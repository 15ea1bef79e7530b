#pragma once
// What the backup engine needs of a MySQL connection. The engine is written
// against this interface; PlatformBackupConnection adapts the program's own
// MySQL layer to it. A connection belongs to one thread.

#include "automation/BackupTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

namespace tb {

// How the writer renders a column's values.
enum class TBackupFieldKind {
    Text,  // escaped string literal
    Binary,  // hex literal: binary strings, BLOBs, BIT, geometry
};

struct TBackupField {
    QByteArray name;
    TBackupFieldKind kind = TBackupFieldKind::Text;
};

// A result read row by row from the server, never held whole.
class TBackupRowReader {
public:
    virtual ~TBackupRowReader() = default;
    virtual const QList<TBackupField>& fields() const = 0;
    // Moves to the next row; false at the end or on an error (see error()).
    virtual bool next() = 0;
    // The current row's value of a column: nullptr for NULL.
    virtual const char* value(int column) const = 0;
    virtual qsizetype length(int column) const = 0;
    // The current row's values and their lengths, every column at once, as
    // value() and length() give them (nullptr and 0 for NULL).
    virtual void cells(const char** values, qsizetype* lengths) const
    {
        for (int c = 0; c < int(fields().size()); ++c) {
            values[c] = value(c);
            lengths[c] = values[c] ? length(c) : 0;
        }
    }
    virtual TSqlError error() const = 0;
};

using TSqlRows = QList<QList<QByteArray>>;  // a NULL value is a null QByteArray

// A statement of a batch that ran, though its server warnings tell of lost
// or changed data (isDataLossWarning): the first such warning, its code and
// a text that names it.
struct TSqlDataWarning {
    int statement = 0;  // index in the batch
    TSqlError warning;
};

class TBackupConnection {
public:
    virtual ~TBackupConnection() = default;

    virtual QString host() const = 0;
    virtual int port() const = 0;  // 0 when not a network connection
    virtual QString database() const = 0;
    // The program's private local server (the local copy).
    virtual bool isLocalServer() const = 0;

    virtual bool isConnected() = 0;
    virtual TSqlError connect() = 0;  // (re)opens the connection

    // Makes the database the session's current one, also for a reconnect.
    virtual TSqlError useDatabase(const QString& database) = 0;
    // Runs one statement (several when the text holds several) and discards
    // any result.
    virtual TSqlError execute(const QString& sql) = 0;
    // As execute; when the server warned about the statement, its warnings
    // are read (a second round trip only then) and the first that tells of
    // lost or changed data goes to dataWarning (left ok when none). The
    // statement ran either way.
    virtual TSqlError executeWatched(const QString& sql, TSqlError* dataWarning) = 0;
    // Runs the statements (UTF-8, each without its delimiter) in one round
    // trip. On an error, completed tells how many statements before the
    // failing one ran (they stay applied); -1 when that is not known (the
    // link broke). With dataWarnings, the statements that ran with warnings
    // of lost or changed data are listed there in their order; the server
    // ran the ones after them too. Each statement's warnings are read in the
    // same round trip.
    virtual TSqlError executeBatch(const QList<QByteArrayView>& statements, int* completed,
        QList<TSqlDataWarning>* dataWarnings = nullptr) = 0;
    // Runs a query and returns its rows in memory: for small results only.
    virtual TSqlError select(const QString& sql, TSqlRows* rows) = 0;
    // Starts a streaming read; the connection takes no other statement until
    // the reader is gone.
    virtual std::unique_ptr<TBackupRowReader> stream(const QString& sql, TSqlError* error) = 0;
    // Statements from now on are (not) seen by the SQL change capture.
    virtual void setMonitorIgnored(bool ignored) = 0;
    // A new connection with the same server, login and database, for a
    // reader of its own; null, with the reason, when it cannot be opened.
    virtual std::unique_ptr<TBackupConnection> clone(TSqlError* error) = 0;
};

}  // namespace tb
