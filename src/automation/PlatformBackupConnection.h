#pragma once
// The backup engine's connection over the program's MySQL layer. The
// session must use a UTF-8 character set: scripts are UTF-8. Belongs to the
// thread of its MySQL connection.

#include "automation/BackupConnection.h"

#include "platform/mysql/MySqlConnection.h"

namespace tb {

// Sender of the engine's statements; the SQL change capture leaves them out
// while ignoredByCapture() is set.
class TBackupStatementSender : public TMySqlStatementSender {
public:
    bool ignoredByCapture() const { return ignored_; }
    bool isMonitorIgnored() const override { return ignored_; }
    void setIgnoredByCapture(bool ignored) { ignored_ = ignored; }

private:
    bool ignored_ = false;
};

class TPlatformBackupConnection : public TBackupConnection {
public:
    // connection: not owned. localServer: the program's private local server.
    explicit TPlatformBackupConnection(TMySqlConnection& connection, bool localServer = false);
    // Owns its connection.
    TPlatformBackupConnection(std::unique_ptr<TMySqlConnection> connection, bool localServer);

    QString host() const override;
    int port() const override;
    QString database() const override;
    bool isLocalServer() const override { return localServer_; }
    bool isConnected() override { return connection_.isConnected(); }
    TSqlError connect() override;
    TSqlError useDatabase(const QString& database) override;
    TSqlError execute(const QString& sql) override;
    TSqlError executeWatched(const QString& sql, TSqlError* dataWarning) override;
    TSqlError executeBatch(const QList<QByteArrayView>& statements, int* completed,
        QList<TSqlDataWarning>* dataWarnings = nullptr) override;
    TSqlError select(const QString& sql, TSqlRows* rows) override;
    std::unique_ptr<TBackupRowReader> stream(const QString& sql, TSqlError* error) override;
    void setMonitorIgnored(bool ignored) override { sender_.setIgnoredByCapture(ignored); }
    std::unique_ptr<TBackupConnection> clone(TSqlError* error) override;

    const TBackupStatementSender& sender() const { return sender_; }

private:
    // The first warning of lost or changed data of the last statement, when
    // the server counted any.
    TSqlError lastDataWarning();

    std::unique_ptr<TMySqlConnection> owned_;
    TMySqlConnection& connection_;
    bool localServer_;
    TBackupStatementSender sender_;
};

}  // namespace tb
