#pragma once
// The loopback receiver of the sign-in: a small HTTP listener on 127.0.0.1
// and ::1 only, one per process, whose port is found once and kept for the
// rest of the process. It hands the decoded query of a "GET /" request to
// the handler of the running sign-in and answers the browser with a short
// page; requests of another method or path are answered 404 and change
// nothing. Main thread (its sockets are served by the main event loop, which
// the waiting dialog keeps running).

#include "foundation/Exception.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtNetwork/QHostAddress>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace tb {

// The sign-in could not be run; the message says why in words.
class ECloudAuthError : public Exception {
public:
    using Exception::Exception;
};

using TRedirectQuery = QList<QPair<QString, QString>>;

class TKqWebServer : public QObject {
    Q_OBJECT
public:
    TKqWebServer();
    ~TKqWebServer() override;

    // True when it runs. Finds the port on first use, one free on both
    // loopback addresses (false when none can be found), and moves to
    // another when ::1 of the kept one is taken; throws ECloudAuthError when
    // the kept port cannot be listened on.
    bool StartServer();
    // Clears the handler and closes the listeners; true when stopped.
    bool StopServer();
    bool GetIsServerActive() const;
    // The kept port; -1 until one was found.
    int ServerPort() const { return FServerPort; }
    // The addresses the listeners are bound to (loopback ones only).
    QList<QHostAddress> ListeningAddresses() const;

    // AHandler gets the query of each "GET /" request and returns true when
    // it took a code; AOnHandled then runs (the waiting dialog closes).
    void SetHandler(
        std::function<bool(const TRedirectQuery&)> AHandler, std::function<void()> AOnHandled);

private:
    void acceptConnections(QTcpServer* server);
    void readRequest(QTcpSocket* socket);

    int FServerPort = -1;
    std::unique_ptr<QTcpServer> v4_;
    std::unique_ptr<QTcpServer> v6_;
    std::function<bool(const TRedirectQuery&)> handler_;
    std::function<void()> onHandled_;
};

TKqWebServer& GetWebServer();

}  // namespace tb
