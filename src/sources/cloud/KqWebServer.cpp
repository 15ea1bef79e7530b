/*
 * Listens on the loopback addresses for the browser's redirect and passes its query to whichever
 * handler is set at that moment. StartServer binds the listeners and keeps their port,
 * acceptConnections takes over each socket, and readRequest gathers the bytes until the headers
 * are complete, then answers and closes the connection. The accepting handler's companion callback
 * runs after the page is written, so the waiting side may stop the server from there on. Sockets
 * belong to the server object rather than to a listener, which lets an answer outlive StopServer.
 */
#include "sources/cloud/KqWebServer.h"

#include "foundation/LogFacade.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <vector>

namespace tb {

namespace {

// A browser's redirect fits easily; anything longer is no redirect of ours.
constexpr qsizetype kWebServerMaxRequest = 64 * 1024;
// Ports tried before the sign-in gives up finding one free on 127.0.0.1 and ::1.
constexpr int kWebServerPortAttempts = 20;

// Builds the whole response in memory. The text is HTML-escaped before it is encoded, so callers
// pass plain words, not markup. Any status other than 200 gets the reason "Not Found"; the callers
// here use 200 and 404.
QByteArray webServerPage(int AStatus, const QString& AText)
{
    const QByteArray body = QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                              "<title>Tillbay</title></head><body><p>")
        + AText.toHtmlEscaped().toUtf8() + QByteArrayLiteral("</p></body></html>");
    const QByteArray reason =
        AStatus == 200 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Not Found");
    // Content-Length counts the bytes of the UTF-8 body, not the characters of the text; a wrong
    // count would make the browser cut the page or wait for more.
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(AStatus) + ' ' + reason
        + QByteArrayLiteral("\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: "
                            "no-store\r\nConnection: close\r\nContent-Length: ")
        + QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body;
}

}  // namespace

TKqWebServer::TKqWebServer() = default;

// Defined here because the header only forward-declares QTcpServer, and unique_ptr needs the
// complete type to delete it.
TKqWebServer::~TKqWebServer() = default;

bool TKqWebServer::StartServer()
{
    if (GetIsServerActive())
        return true;
    // The IPv4 listener takes its port from the system itself, so no other
    // process can take it between a probe and the listen; ::1 gets the same
    // port, and a port another process holds there is left to it (that
    // process would get the browser's redirect).
    std::vector<std::unique_ptr<QTcpServer>> refused;  // kept open: not given again
    for (int attempt = 0; attempt < kWebServerPortAttempts; ++attempt) {
        // Zero asks the system for any free port; a port found earlier is asked for again. If the
        // first sign-in got 50123, the next one listens on 50123 too.
        const bool kept = FServerPort > 0;
        auto v4 = std::make_unique<QTcpServer>();
        if (!v4->listen(QHostAddress::LocalHost, kept ? quint16(FServerPort) : quint16(0))) {
            // No port at all on a first search is an ordinary false, while losing the kept port
            // throws, so the caller can show the port and the reason.
            if (!kept) {
                LogStr(v4->errorString(), QStringLiteral("TKqWebServer.StartServer"));
                return false;
            }
            throw ECloudAuthError(
                QStringLiteral("The sign-in cannot receive the browser's answer on port %1: %2")
                    .arg(FServerPort)
                    .arg(v4->errorString()));
        }
        const quint16 port = v4->serverPort();
        auto v6 = std::make_unique<QTcpServer>();
        if (!v6->listen(QHostAddress::LocalHostIPv6, port)) {
            const QAbstractSocket::SocketError error = v6->serverError();
            if (error == QAbstractSocket::AddressInUseError) {
                LogStr(QStringLiteral("Port %1 of ::1 is taken; the sign-in moves to another")
                           .arg(port),
                    QStringLiteral("TKqWebServer.StartServer"));
                // Forgetting the port makes the next round ask for 0 again. The IPv4 listener
                // stays open in the refused list until the method returns, so the system cannot
                // offer the same number twice.
                FServerPort = -1;
                refused.push_back(std::move(v4));
                continue;
            }
            // A system without IPv6 loopback keeps the IPv4 listener alone.
            if (error != QAbstractSocket::UnsupportedSocketOperationError
                && error != QAbstractSocket::SocketAddressNotAvailableError)
                throw ECloudAuthError(
                    QStringLiteral("The sign-in cannot receive the browser's answer on port "
                                   "%1 of ::1: %2")
                        .arg(port)
                        .arg(v6->errorString()));
            v6.reset();
        }
        // The members change only once both listeners are settled, so a throw above leaves no
        // half-started server behind.
        FServerPort = port;
        v4_ = std::move(v4);
        v6_ = std::move(v6);
        for (QTcpServer* server : {v4_.get(), v6_.get()})
            if (server != nullptr)
                connect(server, &QTcpServer::newConnection, this,
                    [this, server] { acceptConnections(server); });
        return true;
    }
    LogStr(QStringLiteral("No port is free on both loopback addresses"),
        QStringLiteral("TKqWebServer.StartServer"));
    return false;
}

bool TKqWebServer::StopServer()
{
    // The callbacks go first, since they may refer to a dialog that is about to disappear. The
    // port number is kept for the next start.
    handler_ = nullptr;
    onHandled_ = nullptr;
    v4_.reset();
    v6_.reset();
    return !GetIsServerActive();
}

bool TKqWebServer::GetIsServerActive() const
{
    // The IPv4 listener alone decides, because the IPv6 one may be absent on a running server.
    return v4_ && v4_->isListening();
}

QList<QHostAddress> TKqWebServer::ListeningAddresses() const
{
    QList<QHostAddress> addresses;
    for (const auto* server : {v4_.get(), v6_.get()})
        if (server != nullptr && server->isListening())
            addresses.append(server->serverAddress());
    return addresses;
}

void TKqWebServer::SetHandler(
    std::function<bool(const TRedirectQuery&)> AHandler, std::function<void()> AOnHandled)
{
    handler_ = std::move(AHandler);
    onHandled_ = std::move(AOnHandled);
}

void TKqWebServer::acceptConnections(QTcpServer* server)
{
    // One signal may stand for several waiting connections, so the queue is drained until it
    // returns null.
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        // The answer page still goes out after the listener has closed.
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
    }
}

void TKqWebServer::readRequest(QTcpSocket* socket)
{
    try {
        // A request can arrive in pieces. What came so far is kept in a property of the socket, so
        // parallel connections do not mix their bytes.
        QByteArray request = socket->property("tbRequest").toByteArray() + socket->readAll();
        if (request.size() > kWebServerMaxRequest) {
            socket->abort();
            return;
        }
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end < 0) {
            socket->setProperty("tbRequest", request);
            return;
        }
        // "GET /?state=a&code=b HTTP/1.1" splits into three parts; the target's mark is at 1,
        // which gives the path "/" and the query "state=a&code=b". A line without exactly three
        // parts leaves the path empty and ends in the 404 answer.
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray target = line.size() == 3 ? line.at(1) : QByteArray();
        const qsizetype mark = target.indexOf('?');
        const QByteArray path = mark < 0 ? target : target.left(mark);
        if (line.value(0) != "GET" || path != "/") {
            socket->write(webServerPage(404, QStringLiteral("Not found.")));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        const QUrlQuery query(QString::fromUtf8(mark < 0 ? QByteArray() : target.mid(mark + 1)));
        // Without a handler the request counts as not taken, and the listener goes on waiting.
        const bool taken = handler_ && handler_(query.queryItems(QUrl::FullyDecoded));
        socket->write(webServerPage(200,
            taken ? QStringLiteral("Tillbay has received the sign-in. You may close this window.")
                  : QStringLiteral("This answer was not accepted: Tillbay is still waiting for "
                                   "the sign-in. You may close this window.")));
        socket->flush();
        socket->disconnectFromHost();
        if (taken && onHandled_)
            onHandled_();
    } catch (...) {
        // Nothing may be thrown out of a slot into Qt's event loop, so a failing handler is logged
        // and costs only this connection.
        LogException(std::current_exception(), QStringLiteral("TKqWebServer.HandleRequest"));
        socket->abort();
    }
}

TKqWebServer& GetWebServer()
{
    // Created on the first call, and as a QObject it belongs to the thread that made that call.
    static TKqWebServer server;
    return server;
}

}  // namespace tb
