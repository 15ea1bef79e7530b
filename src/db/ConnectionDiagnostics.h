#pragma once
// The checks of a direct database connection, one after the other, each
// with the text of whoever refused it: the host name is resolved, a TCP
// connection is opened to the port and the server's greeting read (a server
// that refuses the client says so there), the user logs in, and the
// server's databases are listed (less those the program never offers).
// A step that fails ends the run. Any thread; one run at a time per object.

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TDiagnosticStep {
    enum class TKind { Resolve, Connect, Login, Databases };
    TKind Kind;
    QString Name;  // what was checked, e.g. "Connect to 127.0.0.1:3306"
    bool Passed = false;
    QString Text;  // the outcome: the server's or the system's own words
};

class TConnectionDiagnostics {
public:
    // Runs every step for AOptions (a Unix socket skips resolve and the TCP
    // connection); false when one failed.
    bool Run(const TMySqlConnectOptions& AOptions);
    const QList<TDiagnosticStep>& Steps() const { return FSteps; }
    // The listed databases (after a passed last step).
    const QStringList& Databases() const { return FDatabases; }
    // The failed step; null when all passed.
    const TDiagnosticStep* Failure() const;
    // One line per step: "OK" or "FAILED", its name and its text.
    QString Report() const;

private:
    bool Resolve(const QString& AHost, QStringList& AAddresses);
    bool Connect(const QString& AAddress, unsigned APort, unsigned ATimeout);
    bool Login(const TMySqlConnectOptions& AOptions);
    TDiagnosticStep& Add(TDiagnosticStep::TKind AKind, const QString& AName);

    QList<TDiagnosticStep> FSteps;
    QStringList FDatabases;
};

}  // namespace tb
