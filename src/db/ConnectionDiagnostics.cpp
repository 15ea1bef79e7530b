/*
 * Checks a MySQL connection in stages and records each as a step: resolve the host, connect and
 * read the greeting, log in, list the databases. Run stops at the first stage that fails, so the
 * last step then tells the cause. Add creates a step as not passed, and a stage marks it passed
 * only at its end, which lets each early return leave a failed step with its text. Failure and
 * Report only read the steps of the latest run.
 */
#include "db/ConnectionDiagnostics.h"

#include "db/DatabaseSkipList.h"
#include "platform/mysql/MySqlResult.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace tb {

namespace {

QString SystemText(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

// A socket closed on every path.
struct TSocket {
    int fd = -1;
    ~TSocket()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads the server's first packet: its greeting, or the error it sends to a
// client it refuses (e.g. a host that may not connect). Empty on success.
QString ReadGreeting(int AFd, unsigned ATimeoutSeconds, QString& AServerVersion)
{
    // A packet starts with four bytes: the payload length in three, lowest first, and a sequence
    // number. Length bytes 4A 00 00 mean 74, so reading goes on until 78 bytes are there. One recv
    // may return less than that, hence the loop.
    QByteArray packet;
    pollfd wait{AFd, POLLIN, 0};
    while (packet.size() < 4
        || packet.size()
            < 4 + int(quint8(packet[0]) | quint8(packet[1]) << 8 | quint8(packet[2]) << 16)) {
        // The timeout holds for each wait, not for the greeting as a whole.
        const int ready = ::poll(&wait, 1, int(ATimeoutSeconds) * 1000);
        if (ready <= 0)
            return ready == 0 ? QStringLiteral("The server sent no greeting") : SystemText(errno);
        char buffer[512];
        const ssize_t got = ::recv(AFd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return got == 0 ? QStringLiteral("The server closed the connection without a greeting")
                            : SystemText(errno);
        packet.append(buffer, int(got));
        // Bounds what is collected when the other side is no MySQL server and its first bytes give
        // a huge length.
        if (packet.size() > 65536)
            break;
    }
    const QByteArray payload = packet.mid(4);
    if (payload.isEmpty())
        return QStringLiteral("The server sent an empty greeting");
    if (quint8(payload[0]) == 0xFF) {
        // Error packet: code, an optional "#" and SQLSTATE, the message.
        QByteArray message = payload.mid(3);
        // The "#" and the five characters of SQLSTATE make six.
        if (message.startsWith('#'))
            message = message.mid(6);
        // Lowest byte first: 6A 04 gives 0x046A = 1130.
        const unsigned code = quint8(payload[1]) | quint8(payload[2]) << 8;
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(message)).arg(code);
    }
    // The first byte is the protocol version. Version 10 is followed by the server version as text
    // up to a zero byte.
    if (quint8(payload[0]) != 10)
        return QStringLiteral("What answers on this port is not a MySQL or MariaDB server");
    const qsizetype end = payload.indexOf('\0', 1);
    // With the zero byte at index 7 the text is the six characters from 1 to 6; without one, the
    // rest of the payload is taken.
    AServerVersion = QString::fromUtf8(payload.mid(1, end < 0 ? -1 : end - 1));
    return {};
}

}  // namespace

TDiagnosticStep& TConnectionDiagnostics::Add(TDiagnosticStep::TKind AKind, const QString& AName)
{
    // The returned reference points into FSteps, so it must not be used after the next Add, which
    // may move the steps.
    FSteps.append({AKind, AName, false, {}});
    return FSteps.last();
}

const TDiagnosticStep* TConnectionDiagnostics::Failure() const
{
    for (const TDiagnosticStep& step : FSteps)
        if (!step.Passed)
            return &step;
    return nullptr;
}

QString TConnectionDiagnostics::Report() const
{
    QStringList lines;
    // All three values go into one arg call, so a "%1" inside a step's text is not replaced in its
    // turn.
    for (const TDiagnosticStep& step : FSteps)
        lines << QStringLiteral("%1 %2: %3")
                     .arg(step.Passed ? QStringLiteral("OK") : QStringLiteral("FAILED"), step.Name,
                         step.Text);
    return lines.join(QLatin1Char('\n'));
}

bool TConnectionDiagnostics::Run(const TMySqlConnectOptions& AOptions)
{
    FSteps.clear();
    FDatabases.clear();
    // The client library uses the socket file only for an empty host or "localhost". There is no
    // address to check then, and the run starts with the login.
    const bool socket = !AOptions.unixSocket.isEmpty()
        && (AOptions.host.isEmpty() || AOptions.host == QLatin1String("localhost"));
    if (!socket) {
        QStringList addresses;
        if (!Resolve(AOptions.host, addresses))
            return false;
        // Only the first address is tried, and a timeout of 0 becomes 10 seconds.
        if (!Connect(addresses.first(), AOptions.port,
                AOptions.connectTimeout ? AOptions.connectTimeout : 10))
            return false;
    }
    return Login(AOptions);
}

bool TConnectionDiagnostics::Resolve(const QString& AHost, QStringList& AAddresses)
{
    const QString host = AHost.trimmed().isEmpty() ? QStringLiteral("localhost") : AHost.trimmed();
    TDiagnosticStep& step =
        Add(TDiagnosticStep::TKind::Resolve, QStringLiteral("Resolve %1").arg(host));
    addrinfo hints{};
    // Both IPv4 and IPv6 are asked for. Naming the stream type keeps the resolver from listing an
    // address once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int error = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (error != 0) {
        step.Text = QString::fromLocal8Bit(::gai_strerror(error));
        return false;
    }
    for (addrinfo* each = found; each; each = each->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* address = each->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(each->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(each->ai_addr)->sin6_addr);
        if (::inet_ntop(each->ai_family, address, text, sizeof text)) {
            const QString name = QString::fromLatin1(text);
            // The resolver's order is kept, since Run connects to the first entry.
            if (!AAddresses.contains(name))
                AAddresses << name;
        }
    }
    ::freeaddrinfo(found);
    if (AAddresses.isEmpty()) {
        step.Text = QStringLiteral("The name gives no address");
        return false;
    }
    step.Passed = true;
    step.Text = AAddresses.join(QStringLiteral(", "));
    return true;
}

bool TConnectionDiagnostics::Connect(const QString& AAddress, unsigned APort, unsigned ATimeout)
{
    // Only IPv6 addresses contain a colon; the brackets in the step's name set it off from the
    // port.
    const bool v6 = AAddress.contains(QLatin1Char(':'));
    TDiagnosticStep& step = Add(TDiagnosticStep::TKind::Connect,
        v6 ? QStringLiteral("Connect to [%1]:%2").arg(AAddress).arg(APort)
           : QStringLiteral("Connect to %1:%2").arg(AAddress).arg(APort));
    // Large enough for either family; length tells connect how much of it is used.
    sockaddr_storage address{};
    socklen_t length = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(quint16(APort));
        ::inet_pton(AF_INET6, AAddress.toLatin1().constData(), &in6->sin6_addr);
        length = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&address);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(quint16(APort));
        ::inet_pton(AF_INET, AAddress.toLatin1().constData(), &in4->sin_addr);
        length = sizeof(sockaddr_in);
    }
    TSocket socket;
    socket.fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket.fd < 0) {
        step.Text = SystemText(errno);
        return false;
    }
    ::fcntl(socket.fd, F_SETFL, ::fcntl(socket.fd, F_GETFL) | O_NONBLOCK);
    // The socket is non-blocking, so connect normally returns at once with EINPROGRESS and poll
    // bounds the wait, which a blocking connect would leave to the system.
    if (::connect(socket.fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        if (errno != EINPROGRESS) {
            step.Text = SystemText(errno);
            return false;
        }
        pollfd wait{socket.fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, int(ATimeout) * 1000);
        if (ready == 0) {
            // A poll that runs out of time sets no errno, so the matching code is named here.
            step.Text = SystemText(ETIMEDOUT);
            return false;
        }
        // The socket becomes writable on failure as well as on success; SO_ERROR tells which, with
        // 0 for a connection made.
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &size);
        if (ready < 0 || error != 0) {
            step.Text = SystemText(ready < 0 ? errno : error);
            return false;
        }
    }
    QString version;
    // An open port is not enough: the step passes only when a MySQL greeting arrives. The socket
    // is closed on return, and Login opens a connection of its own.
    const QString refused = ReadGreeting(socket.fd, ATimeout, version);
    if (!refused.isEmpty()) {
        step.Text = refused;
        return false;
    }
    step.Passed = true;
    step.Text = QStringLiteral("Server %1").arg(version);
    return true;
}

bool TConnectionDiagnostics::Login(const TMySqlConnectOptions& AOptions)
{
    TDiagnosticStep& login =
        Add(TDiagnosticStep::TKind::Login, QStringLiteral("Log in as %1").arg(AOptions.user));
    TMySqlConnectOptions options = AOptions;
    // The server's own answer to the user and password, before any database.
    options.database.clear();
    TMySqlConnection connection;
    try {
        connection.connect(options);
    } catch (const TMySqlError& e) {
        login.Text = QStringLiteral("%1 (%2)").arg(e.message()).arg(e.code());
        return false;
    }
    // Filled in before the next Add, after which this reference may no longer be valid.
    login.Passed = true;
    login.Text = QStringLiteral("Logged in");

    // The size before Add is the position of the new step: 3 after resolve, connect and login, or
    // 1 when a socket file is used.
    const int index = int(FSteps.size());
    Add(TDiagnosticStep::TKind::Databases, QStringLiteral("List the databases"));
    try {
        const auto result = connection.query(QStringLiteral("SHOW DATABASES"));
        for (qsizetype row = 0; row < result->rowCount(); ++row) {
            const QString name = result->value(row, 0).toString();
            if (!IsSkippedDatabase(name))
                FDatabases << name;
        }
    } catch (const TMySqlError& e) {
        FSteps[index].Text = QStringLiteral("%1 (%2)").arg(e.message()).arg(e.code());
        return false;
    }
    TDiagnosticStep& list = FSteps[index];
    // The names of IsSkippedDatabase were left out above, so asking for one of them fails here
    // too. FDatabases stays filled on this failure, and the text lists what the user can choose
    // instead. An empty database name asks for no check.
    if (!AOptions.database.isEmpty() && !FDatabases.contains(AOptions.database)) {
        list.Text = QStringLiteral("The server has no database \"%1\" for this user; it offers: %2")
                        .arg(AOptions.database, FDatabases.join(QStringLiteral(", ")));
        return false;
    }
    list.Passed = true;
    list.Text = QStringLiteral("%1 databases").arg(FDatabases.size());
    return true;
}

}  // namespace tb
