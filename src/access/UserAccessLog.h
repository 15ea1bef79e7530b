#pragma once
// The access log: who logged in, who was refused, who logged out and what
// changed in the users and roles, kept as rows of type 12 in the shop
// database's `error_log`, so that the events of every workstation are in
// one place. The table is made when protection is switched on and outlives
// it; a table of that name with other columns is never written, dropped or
// altered: reading it says why it cannot be used. Every value goes into the
// statements as a parameter.
//
// Main thread (the connection's).

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <vector>

namespace tb {

class TTbConnection;

inline constexpr char16_t kAccessLogTable[] = u"error_log";
inline constexpr int kAccessLogErrorType = 12;

struct TAccessLogRow {
    qint64 Id = 0;
    QString SessionId;
    QString UserName;
    QString StoreName;
    QDateTime DateAdded;
    QString MethodName;
    QString ErrorMessage;
};

class TUserAccessLog {
public:
    explicit TUserAccessLog(TTbConnection& AConnection);

    // One id for this run of the program: the events of one session group.
    static QString SessionId();

    // Creates the table when there is none. Throws.
    void CreateTable();
    // Why the table cannot serve as the log (none, or columns missing),
    // naming the table; empty when it can. Throws when it cannot be asked.
    QString Unusable();
    // Writes one event; false (with a main-log line) when the table cannot
    // take it. Never throws: the event never stops what it tells of.
    bool Write(const QString& AUserName, const QString& AStoreName, const QString& AMethodName,
        const QString& AEvent);
    // The events in the order of the log's query. Throws.
    std::vector<TAccessLogRow> Read();
    // Deletes the events (other rows of the table stay); how many went. Throws.
    qint64 Clear();

private:
    TTbConnection& connection_;
};

}  // namespace tb
