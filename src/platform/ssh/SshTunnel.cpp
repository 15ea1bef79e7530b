#include "platform/ssh/SshTunnel.h"

#include "platform/ssh/SshForwarder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

constexpr int kConnectAttempts = 3;

void initSshLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { ssh_init(); });
}

QString lastError(ssh_session session)
{
    return QString::fromUtf8(ssh_get_error(session));
}

// Errors after which another attempt cannot help.
bool isFinalConnectError(const QString& message)
{
    return message.contains(QLatin1String("refused"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("resolve"), Qt::CaseInsensitive);
}

}  // namespace

TSshTunnel::TSshTunnel(TSshTunnelOptions options) : options_(std::move(options))
{
    initSshLibrary();
}

TSshTunnel::~TSshTunnel()
{
    disconnect();
}

QString TSshTunnel::knownHostsFile() const
{
    return QDir(options_.knownHostsFolder).absoluteFilePath(QStringLiteral("ssh_known_hosts"));
}

void TSshTunnel::fail(const QString& message)
{
    closeSession();
    throw TSshError(errorPrefix() + message);
}

void TSshTunnel::connect()
{
    disconnect();
    if (options_.knownHostsFolder.isEmpty())
        fail(QStringLiteral("no folder for the known host keys"));
    QString lastMessage;
    for (int attempt = 1;; ++attempt) {
        openSession();
        if (ssh_connect(session_) == SSH_OK)
            break;
        lastMessage = lastError(session_);
        closeSession();
        if (attempt == kConnectAttempts || isFinalConnectError(lastMessage))
            fail(lastMessage);
    }
    verifyHostKey();
    authenticate();
    listen();
    forwarder_ = std::make_unique<TSshForwarder>(
        session_, listenFd_, options_.remoteHost.toUtf8(), options_.remotePort, forwarding_);
}

void TSshTunnel::openSession()
{
    session_ = ssh_new();
    if (!session_)
        throw TSshError(errorPrefix() + QStringLiteral("out of memory"));
    const QByteArray host = options_.host.trimmed().toUtf8();
    const QByteArray user = options_.user.toUtf8();
    const QByteArray knownHosts = QDir::toNativeSeparators(knownHostsFile()).toLocal8Bit();
    const unsigned port = static_cast<unsigned>(options_.port);
    const long timeout = options_.timeoutSeconds > 0 ? options_.timeoutSeconds : 10;
    const bool noConfig = false;
    // Only what the profile says: no ~/.ssh/config, no system known hosts.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(session_, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData());
}

void TSshTunnel::verifyHostKey()
{
    switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        // Possibly someone in the middle: refuse, keep the stored key.
        fail(QStringLiteral("the host key of %1 has changed since the last connection; "
                            "the server's identity could not be verified")
                 .arg(options_.host.trimmed()));
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        // First contact: remember this server's key.
        QDir().mkpath(options_.knownHostsFolder);
        if (ssh_session_update_known_hosts(session_) != SSH_OK)
            fail(QStringLiteral("cannot store the host key: ") + lastError(session_));
        QFile::setPermissions(knownHostsFile(), QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        fail(lastError(session_));
    }
}

void TSshTunnel::authenticate()
{
    if (options_.authType == TSshAuthType::PublicKey) {
        TSshKey key;
        try {
            key = TSshKey::loadFromString(options_.privateKey);
        } catch (const TSshError& e) {
            fail(e.message());
        }
        if (ssh_userauth_publickey(session_, nullptr, key.handle()) != SSH_AUTH_SUCCESS)
            fail(QStringLiteral("public key authentication failed: ") + lastError(session_));
        authMethod_ = QStringLiteral("publickey");
        return;
    }
    const QByteArray password = options_.password.toUtf8();
    const int rc = ssh_userauth_password(session_, nullptr, password.constData());
    if (rc == SSH_AUTH_SUCCESS) {
        authMethod_ = QStringLiteral("password");
        return;
    }
    if (rc == SSH_AUTH_ERROR && ssh_is_connected(session_))
        fail(lastError(session_));
    // Servers that take passwords only through keyboard-interactive
    if (!ssh_is_connected(session_)) {
        closeSession();
        openSession();
        if (ssh_connect(session_) != SSH_OK)
            fail(lastError(session_));
        verifyHostKey();
    }
    if (!loginKeyboardInteractive())
        fail(QStringLiteral("authentication failed for user ") + options_.user);
    authMethod_ = QStringLiteral("keyboard-interactive");
}

bool TSshTunnel::loginKeyboardInteractive()
{
    const QByteArray password = options_.password.toUtf8();
    int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    for (int round = 0; rc == SSH_AUTH_INFO && round < 10; ++round) {
        // The first question gets the password, any further one an empty answer.
        const int prompts = ssh_userauth_kbdint_getnprompts(session_);
        for (int i = 0; i < prompts; ++i) {
            if (ssh_userauth_kbdint_setanswer(
                    session_, static_cast<unsigned>(i), i == 0 ? password.constData() : "")
                < 0)
                return false;
        }
        rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    }
    return rc == SSH_AUTH_SUCCESS;
}

void TSshTunnel::listen()
{
    // One listening socket on loopback. SO_REUSEADDR only for the preferred
    // port (so that it can be taken again right after an earlier tunnel's
    // TIME_WAIT): a socket that lets the kernel choose with SO_REUSEADDR on
    // may be given a port that an outgoing connection holds, and listen()
    // then fails with "Address already in use".
    auto open = [this](int port, bool reuse, int& error) -> int {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            fail(QStringLiteral("cannot create the local socket: ")
                + QString::fromLocal8Bit(strerror(errno)));
        if (reuse) {
            const int yes = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        return fd;
    };
    int error = 0;
    int fd = -1;
    if (options_.preferredLocalPort > 0)
        fd = open(options_.preferredLocalPort, true, error);
    for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
        fd = open(0, false, error);
        if (fd < 0 && error != EADDRINUSE)
            break;
    }
    if (fd < 0)
        fail(QStringLiteral("cannot listen on a local port: ")
            + QString::fromLocal8Bit(strerror(error)));
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    listenFd_ = fd;
    localPort_ = ntohs(bound.sin_port);
}

void TSshTunnel::disconnect()
{
    forwarder_.reset();
    closeSession();
}

void TSshTunnel::closeSession()
{
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (session_) {
        if (ssh_is_connected(session_))
            ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
    forwarding_ = false;
}

}  // namespace tb
