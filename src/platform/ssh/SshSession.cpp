/*
 * Opens an SSH session through libssh, checks the server's host key against a known-hosts file and
 * logs in. connect() runs these steps in a fixed order, so that no password or key is used before
 * the host key has been accepted. The steps share session_, which open() creates and
 * closeSession() frees; errors pass through fail() or close the session themselves before
 * throwing. A changed host key ends in its own exception carrying both fingerprints.
 * replaceHostKey() acts on the user's answer to it, with a separate session that never logs in.
 */
#include "platform/ssh/SshSession.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <libssh/libssh.h>
#include <mutex>

namespace tb {

namespace {

// Counts the first try too, so an unanswered host with a 10 second timeout is given up after about
// 30 seconds.
constexpr int kConnectAttempts = 3;

void initSshLibrary()
{
    static std::once_flag once;
    // Sessions may be created on several threads; call_once lets one of them initialise the
    // library while the others wait.
    std::call_once(once, [] { ssh_init(); });
}

QString lastError(ssh_session session)
{
    // The text lives inside the session, so it is copied here, and callers must ask for it before
    // the session is freed.
    return QString::fromUtf8(ssh_get_error(session));
}

// This test and the two below go by the wording of libssh's message. A message that none of them
// recognises is still reported, unchanged, after the last attempt.
bool isRefused(const QString& message)
{
    return message.contains(QLatin1String("refused"), Qt::CaseInsensitive);
}

bool isUnresolved(const QString& message)
{
    return message.contains(QLatin1String("resolve"), Qt::CaseInsensitive);
}

bool isTimeout(const QString& message)
{
    return message.contains(QLatin1String("timeout"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("timed out"), Qt::CaseInsensitive);
}

QString fingerprintOf(ssh_key key)
{
    unsigned char* hash = nullptr;
    size_t length = 0;
    // A missing key gives the placeholder instead of an error, because the result is only text for
    // messages and comparison.
    if (!key || ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
        return QStringLiteral("(unknown)");
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    const QString result = QString::fromUtf8(text);
    ssh_string_free_char(text);
    return result;
}

// The lines of a known-hosts file, each with its line break.
QList<QByteArray> knownHostsLines(const QString& path)
{
    QFile file(path);
    QList<QByteArray> lines;
    // A file that cannot be opened counts as one without entries, which is the normal case before
    // the first contact.
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd())
        lines.append(file.readLine());
    return lines;
}

// The stored entry of a line when it is for hostPort, else nullptr.
ssh_knownhosts_entry* entryFor(const QByteArray& hostPort, QByteArray line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
        return nullptr;
    ssh_knownhosts_entry* entry = nullptr;
    // Lines for other hosts end here as well as malformed ones. On success the caller owns the
    // entry and must free it.
    if (ssh_known_hosts_parse_line(hostPort.constData(), line.constData(), &entry) != SSH_OK) {
        ssh_knownhosts_entry_free(entry);
        return nullptr;
    }
    return entry;
}

}  // namespace

TSshHostKeyChanged::TSshHostKeyChanged(
    const QString& message, QString host, QString storedFingerprint, QString offeredFingerprint)
    : TSshError(message), host_(std::move(host)), stored_(std::move(storedFingerprint)),
      offered_(std::move(offeredFingerprint))
{
}

TSshSession::TSshSession(TSshSessionOptions options) : options_(std::move(options))
{
    initSshLibrary();
}

TSshSession::~TSshSession()
{
    closeSession();
}

QString TSshSession::knownHostsFile(const QString& folder)
{
    return QDir(folder).absoluteFilePath(QStringLiteral("ssh_known_hosts"));
}

bool TSshSession::isConnected() const
{
    return session_ && ssh_is_connected(session_);
}

void TSshSession::fail(const QString& message)
{
    // The message is already a QString of its own, so callers may build it from
    // lastError(session_) although the session is freed here. Since this never returns, the code
    // after a call can rely on the check having passed.
    closeSession();
    throw TSshError(errorPrefix() + message);
}

void TSshSession::connect()
{
    // Drops an earlier session, so connect() can also be used to reconnect.
    closeSession();
    if (options_.knownHostsFolder.isEmpty())
        fail(QStringLiteral("no folder for the known host keys"));
    connectOnce();
    verifyHostKey();
    authenticate();
}

// Returns with session_ connected but neither checked nor logged in, or throws. Each attempt gets
// a fresh session, because the failed one is freed.
void TSshSession::connectOnce()
{
    const QString host = options_.host.trimmed();
    for (int attempt = 1;; ++attempt) {
        open();
        if (ssh_connect(session_) == SSH_OK)
            return;
        // Must be read before closeSession() frees the session that holds it.
        const QString message = lastError(session_);
        closeSession();
        // A refusal or an unknown name is reported at once; other failures, time-outs included,
        // are tried again.
        if (isRefused(message))
            fail(QStringLiteral("connection refused: nothing accepts SSH connections on %1 port %2")
                     .arg(host)
                     .arg(options_.port));
        if (isUnresolved(message))
            fail(QStringLiteral("unknown host: the host name %1 cannot be found").arg(host));
        if (attempt == kConnectAttempts) {
            if (isTimeout(message))
                fail(QStringLiteral("time-out: %1 port %2 did not answer within %3 seconds")
                         .arg(host)
                         .arg(options_.port)
                         .arg(options_.timeoutSeconds));
            fail(message);
        }
    }
}

void TSshSession::open()
{
    session_ = ssh_new();
    // There is no session to close yet, so this throws directly instead of going through fail().
    if (!session_)
        throw TSshError(errorPrefix() + QStringLiteral("out of memory"));
    const QByteArray host = options_.host.trimmed().toUtf8();
    const QByteArray user = options_.user.toUtf8();
    const QByteArray knownHosts = QDir::toNativeSeparators(knownHostsFile()).toLocal8Bit();
    // libssh reads these options through untyped pointers, so each local needs the exact type its
    // option expects: unsigned int for the port, long for the timeout, bool and int for the two
    // switches.
    const unsigned port = static_cast<unsigned>(options_.port);
    // Zero or a negative number of seconds becomes 10.
    const long timeout = options_.timeoutSeconds > 0 ? options_.timeoutSeconds : 10;
    const bool noConfig = false;
    // Without it each small request waits for the delayed ACK of the last.
    const int noDelay = 1;
    // Only what the profile says: no ~/.ssh/config, no system known hosts.
    ssh_options_set(session_, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    ssh_options_set(session_, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(session_, SSH_OPTIONS_PORT, &port);
    ssh_options_set(session_, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(session_, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(session_, SSH_OPTIONS_NODELAY, &noDelay);
    ssh_options_set(session_, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(session_, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.constData());
    if (!options_.ciphers.isEmpty()) {
        const QByteArray ciphers = options_.ciphers.toLatin1();
        // The list is set for both directions, client to server and server to client; a list
        // libssh rejects ends the attempt instead of falling back to the defaults.
        if (ssh_options_set(session_, SSH_OPTIONS_CIPHERS_C_S, ciphers.constData()) != SSH_OK
            || ssh_options_set(session_, SSH_OPTIONS_CIPHERS_S_C, ciphers.constData()) != SSH_OK)
            fail(QStringLiteral("the ciphers \"%1\" are not supported").arg(options_.ciphers));
    }
}

QString TSshSession::hostPort() const
{
    // The name under which libssh stores and looks up the host's keys.
    const QString host = options_.host.trimmed();
    // Host "db" is stored as "db" on port 22 and as "[db]:2222" on port 2222, so servers on
    // different ports of one host have separate keys.
    return options_.port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(options_.port);
}

QString TSshSession::offeredFingerprint()
{
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(session_, &key) != SSH_OK)
        return QStringLiteral("(unknown)");
    const QString result = fingerprintOf(key);
    ssh_key_free(key);
    return result;
}

// Picks the fingerprint to show beside the offered one. With an RSA and an Ed25519 key stored and
// Ed25519 offered, the Ed25519 entry is returned wherever it stands; if only RSA is stored, the
// RSA one is returned as the first found.
QString TSshSession::storedFingerprint()
{
    // Prefer the stored key of the type the server offers now.
    ssh_key offered = nullptr;
    ssh_get_server_publickey(session_, &offered);
    const QByteArray name = hostPort().toUtf8();
    QString first;
    for (const QByteArray& line : knownHostsLines(knownHostsFile())) {
        ssh_knownhosts_entry* entry = entryFor(name, line);
        if (!entry)
            continue;
        // Taken before the entry is freed, because the public key belongs to the entry.
        const QString print = fingerprintOf(entry->publickey);
        const bool sameType = offered && ssh_key_type(entry->publickey) == ssh_key_type(offered);
        ssh_knownhosts_entry_free(entry);
        if (sameType) {
            ssh_key_free(offered);
            return print;
        }
        if (first.isEmpty())
            first = print;
    }
    ssh_key_free(offered);
    return first.isEmpty() ? QStringLiteral("(unknown)") : first;
}

void TSshSession::verifyHostKey()
{
    switch (ssh_session_is_known_server(session_)) {
    case SSH_KNOWN_HOSTS_OK:
        return;
    case SSH_KNOWN_HOSTS_CHANGED:
    // The host is known, but only with a key of another type. This is refused like a changed key;
    // otherwise a server could avoid the comparison by offering a different type.
    case SSH_KNOWN_HOSTS_OTHER: {
        // Possibly someone in the middle: refuse, keep the stored key.
        const QString host = options_.host.trimmed();
        // Both fingerprints need the live session, so they are collected before it is closed.
        // fail() is not used because it would throw a plain TSshError without them.
        const QString stored = storedFingerprint();
        const QString offered = offeredFingerprint();
        closeSession();
        throw TSshHostKeyChanged(errorPrefix()
                + QStringLiteral("the host key of %1 has changed since the last connection; "
                                 "the server's identity could not be verified (stored key %2, "
                                 "key offered now %3)")
                      .arg(host, stored, offered),
            host, stored, offered);
    }
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    // The file exists but has no entry for this host, whereas NOT_FOUND means there is no file
    // yet.
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        // First contact: remember this server's key, in a file only we read.
        QDir().mkpath(options_.knownHostsFolder);
        QFile file(knownHostsFile());
        // Opening in append mode creates a missing file and leaves existing entries alone, so the
        // permissions can be narrowed before libssh writes the key.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.close();
        QFile::setPermissions(knownHostsFile(), QFile::ReadOwner | QFile::WriteOwner);
        if (ssh_session_update_known_hosts(session_) != SSH_OK)
            fail(QStringLiteral("cannot store the host key: ") + lastError(session_));
        return;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    // Any result not handled above stops the connection, so login goes on only with a matching or
    // newly stored key.
    default:
        fail(lastError(session_));
    }
}

TSshKey TSshSession::loadKey()
{
    // Key text takes precedence over the file. If the text cannot be read, the file is not tried,
    // so the user learns that the stored key is at fault.
    if (!options_.privateKey.trimmed().isEmpty()) {
        try {
            return TSshKey::loadFromString(options_.privateKey, options_.passphrase);
        } catch (const TSshError&) {
            // Rethrown through fail() to close the session and add the common error prefix.
            fail(options_.passphrase.isEmpty()
                    ? QStringLiteral("the stored private key cannot be read")
                    : QStringLiteral("the stored private key cannot be read with this "
                                     "passphrase"));
        }
    }
    if (options_.privateKeyFile.isEmpty())
        fail(QStringLiteral("no private key is given"));
    const TSshKeyFile file(options_.privateKeyFile);
    // Problems a passphrase cannot cure are reported before one is tried, so a failure of import()
    // below can be put down to the passphrase.
    if (file.state() != TSshKeyFile::TState::Ready)
        fail(file.problem());
    TSshKey key = file.import(options_.passphrase);
    if (!key.isValid())
        fail(QStringLiteral("the passphrase does not open the key file %1")
                 .arg(options_.privateKeyFile));
    return key;
}

void TSshSession::authenticate()
{
    if (options_.authType == TSshAuthType::PublicKey) {
        const TSshKey key = loadKey();
        // Anything but full success is a failure here, including a server that accepts the key but
        // asks for a further method.
        if (ssh_userauth_publickey(session_, nullptr, key.handle()) != SSH_AUTH_SUCCESS)
            fail(QStringLiteral("authentication failed: the server does not accept this key "
                                "for the user %1")
                     .arg(options_.user));
        authMethod_ = QStringLiteral("publickey");
        return;
    }
    const QByteArray password = options_.password.toUtf8();
    const int rc = ssh_userauth_password(session_, nullptr, password.constData());
    if (rc == SSH_AUTH_SUCCESS) {
        authMethod_ = QStringLiteral("password");
        return;
    }
    // An error on a live connection is reported as it is. A mere denial goes on to
    // keyboard-interactive, and so does a lost connection, after reconnecting.
    if (rc == SSH_AUTH_ERROR && ssh_is_connected(session_))
        fail(lastError(session_));
    // Servers that take passwords only through keyboard-interactive
    if (!ssh_is_connected(session_)) {
        closeSession();
        open();
        if (ssh_connect(session_) != SSH_OK)
            fail(lastError(session_));
        verifyHostKey();
    }
    if (!loginKeyboardInteractive())
        fail(QStringLiteral("authentication failed: the user name or password is wrong "
                            "(user %1)")
                 .arg(options_.user));
    authMethod_ = QStringLiteral("keyboard-interactive");
}

// Answers the server's questions round by round until it stops asking. Returns false on a denial,
// on an error or when the rounds run out.
bool TSshSession::loginKeyboardInteractive()
{
    const QByteArray password = options_.password.toUtf8();
    int rc = ssh_userauth_kbdint(session_, nullptr, nullptr);
    // The limit keeps a server that goes on asking from holding the login forever.
    for (int round = 0; rc == SSH_AUTH_INFO && round < 10; ++round) {
        // The first question gets the password, any further one an empty answer.
        const int prompts = ssh_userauth_kbdint_getnprompts(session_);
        // The index restarts in each round: two questions in one round get the password and an
        // empty answer, while two rounds of one question get the password both times. A round
        // without questions is simply acknowledged by the next call.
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

void TSshSession::disconnect()
{
    closeSession();
}

void TSshSession::closeSession()
{
    // Can be called repeatedly and without a session; resetting the pointer is what lets
    // connect(), fail() and the destructor all call it freely.
    if (session_) {
        if (ssh_is_connected(session_))
            ssh_disconnect(session_);
        ssh_free(session_);
        session_ = nullptr;
    }
}

void TSshSession::replaceHostKey(
    const TSshSessionOptions& options, const QString& acceptedFingerprint)
{
    TSshSession probe(options);
    // Neither verifyHostKey() nor authenticate() runs: the first would refuse the changed key, and
    // no password is needed to read it. The probe's destructor closes the session on every way
    // out.
    probe.connectOnce();
    const QString offered = probe.offeredFingerprint();
    // This is a new connection, so the server may present a different key from the one the user
    // saw. Only the accepted fingerprint may be stored.
    if (offered != acceptedFingerprint)
        probe.fail(QStringLiteral("the host key of %1 is %2 now, not the key %3 that was "
                                  "accepted; nothing was stored")
                       .arg(options.host.trimmed(), offered, acceptedFingerprint));
    char* entry = nullptr;
    if (ssh_session_export_known_hosts_entry(probe.session_, &entry) != SSH_OK || !entry)
        probe.fail(QStringLiteral("cannot read the host key: ") + lastError(probe.session_));
    const QByteArray newLine = QByteArray(entry).trimmed() + '\n';
    ssh_string_free_char(entry);

    // Every other line stays; the host's old keys give way to the new one.
    const QString path = probe.knownHostsFile();
    const QByteArray name = probe.hostPort().toUtf8();
    QByteArray text;
    for (const QByteArray& line : knownHostsLines(path)) {
        // Every entry of this host and port is dropped, whatever its key type; a leftover one
        // could be reported as a mismatch later. Comments and other hosts' lines yield no entry
        // and are kept.
        if (ssh_knownhosts_entry* old = entryFor(name, line)) {
            ssh_knownhosts_entry_free(old);
            continue;
        }
        // The last line may lack a line break; without one the new entry would be glued to it.
        text += line.endsWith('\n') ? line : line + '\n';
    }
    text += newLine;
    QDir().mkpath(options.knownHostsFolder);
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a failed
    // write leaves the old known hosts intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        probe.fail(
            QStringLiteral("cannot store the host key in %1: %2").arg(path, file.errorString()));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace tb
