#pragma once
// The scratch database of a restore that replaces a whole database: the
// script runs into a database of its own beside the target on the same
// server, and only a script that ran whole replaces the target's tables, in
// one RENAME TABLE that the server applies to every table or to none. Views,
// triggers, routines and events cannot move between databases; they are
// read from the scratch database and made again in the target. Until the
// swap the target is never touched, so a damaged script costs nothing.
// Thread: the thread of the connection.

#include "automation/BackupConnection.h"

#include <QtCore/QString>

#include <optional>

namespace tb {

class TRestoreScratch {
public:
    // connection: not owned; its current database is the target.
    explicit TRestoreScratch(TBackupConnection* connection);
    // Drops what is left of the scratch databases.
    ~TRestoreScratch();
    TRestoreScratch(const TRestoreScratch&) = delete;
    TRestoreScratch& operator=(const TRestoreScratch&) = delete;

    // Makes the scratch databases and makes the scratch one the
    // connection's database (also for a reconnect). False, with the
    // server's reason, when the account may not create them.
    bool create(QString* reason);
    const QString& target() const { return target_; }
    const QString& scratch() const { return scratch_; }

    // Replaces every table and view of the target by those of the scratch
    // database and makes the target the connection's database again. False,
    // with the reason, when the target kept its own tables. Objects that
    // could not be made again after the swap go to notes.
    bool swapIn(QString* reason, QStringList* notes);
    // Drops the scratch databases; the connection goes back to the target.
    void discard();

    // A database name beside the target: the target's name and the suffix;
    // a name that would pass 64 characters is cut and keeps eight hex digits
    // of a digest of the whole target's name before the suffix.
    static QString besideName(const QString& database, const QString& suffix);

private:
    enum class TKind { View, Trigger, Procedure, Function, Event };
    // A database object that cannot move with the tables, and how to make
    // it again: its statement runs with the database it is made in current.
    struct TObject {
        TKind kind;
        QString name;
        QString create;
        std::optional<QString> sqlMode;
    };
    // Views and triggers only (what stands in the way of the swap), or
    // every kind.
    QList<TObject> objectsOf(const QString& database, bool all);
    QStringList namesOf(const QString& sql);
    QString dropOf(const TObject& object, const QString& database, bool ifExists) const;
    bool make(const TObject& object, TSqlError* error);
    void putBack(const QList<TObject>& objects, QStringList* notes);
    void check(const TSqlError& e, const QString& sql);

    TBackupConnection* connection_;
    QString target_;
    QString scratch_;
    QString replaced_;
    bool created_ = false;
};

}  // namespace tb
