#pragma once
// Shared pieces of the engine tests: a connection of the program's MySQL
// layer to the test server, the peers (the mariadb and mariadb-dump
// clients), and comparison of two databases by CHECKSUM TABLE.

#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"

#include "support/TestServer.h"

#include <QtCore/QMap>

#include <memory>

namespace tb::backuptest {

std::unique_ptr<tb::TMySqlConnection> connectTo(const QString& database);

// A database, a program connection to it and an engine over that.
struct TEngineOn {
    explicit TEngineOn(const QString& database, bool localServer = false);
    std::unique_ptr<tb::TMySqlConnection> mysql;
    std::unique_ptr<tb::TPlatformBackupConnection> connection;
    std::unique_ptr<tb::TCustomBackupRestorer> engine;
};

// Runs a client program with the test server's socket and user; throws
// with its output when it fails or is missing.
QByteArray runClient(
    const QString& program, const QStringList& args, const QString& inputFile = {});

// Table name -> "rows/checksum" of every base table.
QMap<QString, QString> tableChecksums(tb::test::RawConnection& db);

// Extra tables beside the shop's: 1234 rows, every byte value in a BLOB,
// hard text, NULLs and zero dates, and a view.
void addEdgeTables(tb::test::ScratchDatabase& db);

QString tempPath(const QString& name);

// Inserts rows numbered n = 1 .. count into table: values is the SELECT list
// over n ("n, REPEAT('x', 150)").
void insertNumberedRows(
    tb::test::ScratchDatabase& db, const QString& table, int count, const QString& values);

}  // namespace tb::backuptest
