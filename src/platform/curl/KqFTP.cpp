#include "platform/curl/KqFTP.h"

#include <QtCore/QBuffer>
#include <QtCore/QIODevice>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <curl/curl.h>

#include <QtCore/QDeadlineTimer>

#include <poll.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tb {

namespace {

void kqFtpGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isFinalReplyLine(const QString& line)
{
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit()
        && (line.size() == 3 || line[3] == QLatin1Char(' '));
}

// What the trace may show of a line sent to the server.
QString kqFtpMaskedLine(const QByteArray& raw)
{
    QString line = QString::fromUtf8(raw).trimmed();
    if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive)
        || line.startsWith(QLatin1String("ACCT "), Qt::CaseInsensitive))
        return line.left(4) + QStringLiteral(" ****");
    if (line.startsWith(QLatin1String("Proxy-Authorization:"), Qt::CaseInsensitive))
        return QStringLiteral("Proxy-Authorization: ****");
    return line;
}

// Ends an upload's data connection the way the server expects: after our TLS
// close_notify (or the last byte on plain FTP) the write side is shut and
// whatever the server still sends is read until it closes its side. Closing
// at once would leave the server's late TLS 1.3 session tickets unread, and
// the reset the kernel then sends destroys the data the server has not read
// yet: vsftpd answers "426 Failure reading network stream".
void kqFtpCloseAfterUpload(curl_socket_t socket, int timeoutMs, const std::atomic<bool>& aborted)
{
    ::shutdown(socket, SHUT_WR);
    const QDeadlineTimer deadline(timeoutMs);
    char discard[4096];
    while (!deadline.hasExpired() && !aborted.load()) {
        pollfd ready = {socket, POLLIN, 0};
        const int waitMs = int(std::min<qint64>(100, deadline.remainingTime()));
        const int n = ::poll(&ready, 1, waitMs);
        if (n < 0 && errno != EINTR)
            return;
        if (n <= 0)
            continue;
        const ssize_t got = ::recv(socket, discard, sizeof discard, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return;
    }
}

// libcurl names no socket it waits on. A socket at or above FD_SETSIZE is
// left out of the sets: with one, waits only come out shorter.
bool kqFtpWaitsOnNoSocket(CURLM* multi)
{
    fd_set readSet;
    fd_set writeSet;
    fd_set errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    int maxFd = -1;
    if (curl_multi_fdset(multi, &readSet, &writeSet, &errorSet, &maxFd) != CURLM_OK)
        return false;
    return maxFd < 0;
}

}  // namespace

EKqFtpError::EKqFtpError(const QString& message, int replyCode, int curlCode)
    : Exception(message), replyCode_(replyCode), curlCode_(curlCode)
{
}

bool EKqFtpError::IsConnectionFailure() const
{
    switch (curlCode_) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
        return true;
    default:
        return false;
    }
}

bool EKqFtpError::IsTimeout() const
{
    return curlCode_ == CURLE_OPERATION_TIMEDOUT || curlCode_ == CURLE_FTP_ACCEPT_TIMEOUT;
}

struct TKqFtp::Request {
    QByteArray url;
    bool nobody = true;
    QByteArray customRequest;
    QList<QByteArray> quote;
    QIODevice* sink = nullptr;
    QIODevice* source = nullptr;
    const TKqFtpProgress* progress = nullptr;
    QStringList replyLines;
    QString writeError;
    // The upload's source is read to its end; the data connection's socket.
    bool sourceEnded = false;
    curl_socket_t dataSocket = CURL_SOCKET_BAD;
    char errorText[CURL_ERROR_SIZE] = {};
    TKqFtp* owner = nullptr;

    QString LastFinalReply() const
    {
        for (qsizetype i = replyLines.size() - 1; i >= 0; --i)
            if (isFinalReplyLine(replyLines[i]))
                return replyLines[i];
        return {};
    }
};

TKqFtp::TKqFtp()
{
    kqFtpGlobalInit();
}

TKqFtp::~TKqFtp()
{
    Disconnect();
}

void TKqFtp::Setup(const TKqFtpSetup& setup)
{
    Disconnect();
    setup_ = setup;
}

bool TKqFtp::HasFeature(const QString& name) const
{
    for (const QString& feature : features_)
        if (feature.section(QLatin1Char(' '), 0, 0).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray TKqFtp::UrlPath(const QString& path)
{
    QByteArray out;
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) {
        out = "%2F";  // an absolute path, not one relative to the login folder
        rest.remove(0, 1);
    }
    const QStringList parts = rest.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += QUrl::toPercentEncoding(parts[i]);
    }
    return out;
}

QByteArray TKqFtp::BaseUrl() const
{
    const bool viaFtpProxy = setup_.ftpProxy && !setup_.ftpProxyHost.trimmed().isEmpty();
    const QString host = viaFtpProxy ? setup_.ftpProxyHost.trimmed() : setup_.host.trimmed();
    const int port = viaFtpProxy ? setup_.ftpProxyPort : setup_.port;
    QUrl url;
    url.setScheme(setup_.security == TKqFtpSecurity::Implicit ? QStringLiteral("ftps")
                                                              : QStringLiteral("ftp"));
    url.setHost(host);
    url.setPort(port > 0 ? port : (setup_.security == TKqFtpSecurity::Implicit ? 990 : 21));
    QByteArray out = url.toEncoded();
    if (out.endsWith('/'))
        out.chop(1);
    return out + '/';
}

void TKqFtp::Open()
{
    if (curl_ == nullptr)
        curl_ = curl_easy_init();
    if (multi_ == nullptr)
        multi_ = curl_multi_init();
    if (curl_ == nullptr || multi_ == nullptr)
        throw EKqFtpError(QStringLiteral("The FTP library could not be started."));
}

void TKqFtp::Connect()
{
    if (setup_.host.trimmed().isEmpty())
        throw EKqFtpError(QStringLiteral("No FTP server is set."));
    Disconnect();
    aborted_.store(false);
    Open();
    Request request;
    request.url = BaseUrl();
    Perform(request);
    char* entry = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_FTP_ENTRY_PATH, &entry);
    entryPath_ = entry != nullptr ? QString::fromUtf8(entry) : QStringLiteral("/");
    if (entryPath_.isEmpty())
        entryPath_ = QStringLiteral("/");
    connected_ = true;
    features_.clear();
    const TKqFtpReply feat = Command("FEAT", true);
    if (feat.code == 211) {
        for (qsizetype i = 1; i + 1 < feat.lines.size(); ++i) {
            const QString line = feat.lines[i].trimmed();
            if (!line.isEmpty() && !isFinalReplyLine(line))
                features_.append(line);
        }
    }
    // Names travel as UTF-8; servers that know the command switch to it.
    if (HasFeature(QStringLiteral("UTF8")))
        Command("OPTS UTF8 ON", true);
}

void TKqFtp::Disconnect()
{
    connected_ = false;
    entryPath_.clear();
    features_.clear();
    // The connection lives in the multi handle's cache: cleaning that up
    // sends QUIT on the open control connection.
    if (multi_ != nullptr) {
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
        multi_ = nullptr;
    }
    if (curl_ != nullptr) {
        curl_easy_cleanup(static_cast<CURL*>(curl_));
        curl_ = nullptr;
    }
    controlSocket_ = CURL_SOCKET_BAD;
}

TKqFtpReply TKqFtp::Command(const QList<QByteArray>& commands, bool allowFailure)
{
    if (!connected_)
        throw EKqFtpError(QStringLiteral("Not connected."));
    Request request;
    request.url = BaseUrl();
    // Sent as commands whose failure libcurl lets pass ("*"): a refused
    // command that libcurl sees fail makes it drop the control connection
    // and log in afresh at the next request, without the FEAT and OPTS UTF8
    // of Connect. Their replies are checked here instead: the last final
    // reply lines are those of the commands, in order.
    for (const QByteArray& command : commands)
        request.quote.append("*" + command);
    Perform(request);
    if (!allowFailure) {
        QStringList finals;
        for (const QString& line : request.replyLines)
            if (isFinalReplyLine(line))
                finals.append(line);
        for (const QString& line :
            finals.mid(std::max<qsizetype>(0, finals.size() - commands.size())))
            if (line.left(3).toInt() >= 400)
                throw EKqFtpError(line, line.left(3).toInt(), CURLE_QUOTE_ERROR);
    }
    TKqFtpReply reply;
    reply.text = request.LastFinalReply();
    reply.code = reply.text.left(3).toInt();
    // The lines of the last reply: from the line that opens it to its end.
    qsizetype first = request.replyLines.size();
    const QString opening = reply.text.left(3) + QLatin1Char('-');
    for (qsizetype i = request.replyLines.size() - 1; i >= 0; --i) {
        first = i;
        if (request.replyLines[i].startsWith(opening))
            break;
        if (i < request.replyLines.size() - 1 && isFinalReplyLine(request.replyLines[i])) {
            first = i + 1;
            break;
        }
    }
    reply.lines = request.replyLines.mid(first);
    return reply;
}

QByteArray TKqFtp::List(const QString& folder, const QByteArray& verb)
{
    if (!connected_)
        throw EKqFtpError(QStringLiteral("Not connected."));
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    Request request;
    QByteArray path = UrlPath(folder);
    if (!path.endsWith('/'))
        path += '/';
    request.url = BaseUrl() + path;
    request.nobody = false;
    request.customRequest = verb;
    request.sink = &buffer;
    Perform(request);
    return data;
}

void TKqFtp::Download(const QString& path, QIODevice* sink, const TKqFtpProgress& progress)
{
    Transfer(path, sink, nullptr, progress);
}

void TKqFtp::Upload(const QString& path, QIODevice* source, const TKqFtpProgress& progress)
{
    Transfer(path, nullptr, source, progress);
}

void TKqFtp::Transfer(
    const QString& path, QIODevice* sink, QIODevice* source, const TKqFtpProgress& progress)
{
    if (!connected_)
        throw EKqFtpError(QStringLiteral("Not connected."));
    Request request;
    request.url = BaseUrl() + UrlPath(path);
    request.nobody = false;
    request.sink = sink;
    request.source = source;
    request.progress = progress ? &progress : nullptr;
    Perform(request);
}

void TKqFtp::Perform(Request& request)
{
    Open();
    CURL* c = static_cast<CURL*>(curl_);
    // Options start afresh each time; the open connection stays.
    curl_easy_reset(c);
    request.owner = this;
    curl_easy_setopt(c, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, request.errorText);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);

    const bool viaFtpProxy = setup_.ftpProxy && !setup_.ftpProxyHost.trimmed().isEmpty();
    QString user = setup_.user;
    if (viaFtpProxy) {
        user += QLatin1Char('@') + setup_.host.trimmed();
        if (setup_.port > 0 && setup_.port != 21)
            user += QLatin1Char(':') + QString::number(setup_.port);
    }
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = setup_.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, passwordBytes.constData());

    if (setup_.passive) {
        curl_easy_setopt(c, CURLOPT_FTPPORT, nullptr);
        // The data connection goes to the host of the control connection,
        // whatever address a server behind NAT names in its reply.
        curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    }

    if (setup_.security != TKqFtpSecurity::None) {
        // Control and data channels encrypted (PROT P); an explicit-TLS
        // server without AUTH TLS fails before the user name is sent.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(c, CURLOPT_SSLVERSION,
            long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_DEFAULT));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    // The CA file joins the system's folder of roots, which stays set.
    const QByteArray caFile = setup_.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    const QByteArray proxyHost = setup_.httpProxy.Server.trimmed().toUtf8();
    const QByteArray proxyUser = setup_.httpProxy.Username.toUtf8();
    const QByteArray proxyPassword = setup_.httpProxy.Password.toUtf8();
    if (!viaFtpProxy && setup_.httpProxy.Using && !proxyHost.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
        curl_easy_setopt(
            c, CURLOPT_PROXYPORT, long(setup_.httpProxy.Port > 0 ? setup_.httpProxy.Port : 8080));
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!proxyUser.isEmpty()) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment either
    }

    const long seconds = TimeoutSeconds();
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    curl_easy_setopt(c, CURLOPT_ACCEPTTIMEOUT_MS, seconds * 1000);
    // An idle limit: less than one byte a second for that long ends the
    // transfer; a large file that keeps moving is never cut.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
    // Larger reads than the default 16 KB: a large download makes a tenth
    // of the calls.
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
    // The same for uploads (64 KB by default): a picture of 200 KB goes in
    // one read and one send rather than four.
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 256L * 1024L);

    curl_easy_setopt(c, CURLOPT_NOBODY, request.nobody ? 1L : 0L);
    // RETR without a SIZE before it: libcurl takes a refused SIZE (550) for
    // a missing file; the end of the transfer is the server's 226.
    if (request.sink != nullptr)
        curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    if (!request.customRequest.isEmpty())
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.customRequest.constData());

    curl_slist* quote = nullptr;
    for (const QByteArray& command : request.quote)
        quote = curl_slist_append(quote, command.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> quoteList(
        quote, curl_slist_free_all);
    if (quote != nullptr)
        curl_easy_setopt(c, CURLOPT_QUOTE, quote);

    using HeaderFn = size_t (*)(char*, size_t, size_t, void*);
    HeaderFn onHeader = [](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* r = static_cast<Request*>(user);
        r->replyLines.append(QString::fromUtf8(data, qsizetype(size * count)).trimmed());
        return size * count;
    };
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &request);

    using WriteFn = size_t (*)(char*, size_t, size_t, void*);
    WriteFn onWrite = [](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* r = static_cast<Request*>(user);
        const qint64 n = qint64(size * count);
        if (r->sink == nullptr)
            return size_t(n);
        if (r->sink->write(data, n) != n) {
            r->writeError = r->sink->errorString();
            return 0;
        }
        return size_t(n);
    };
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &request);

    if (request.source != nullptr) {
        using ReadFn = size_t (*)(char*, size_t, size_t, void*);
        ReadFn onRead = [](char* data, size_t size, size_t count, void* user) -> size_t {
            auto* r = static_cast<Request*>(user);
            const qint64 n = r->source->read(data, qint64(size * count));
            if (n < 0) {
                r->writeError = r->source->errorString();
                return CURL_READFUNC_ABORT;
            }
            r->sourceEnded = n == 0 || r->source->atEnd();
            return size_t(n);
        };
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(c, CURLOPT_READDATA, &request);
        const qint64 size = request.source->size() - request.source->pos();
        if (!request.source->isSequential() && size >= 0)
            curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    }

    using ProgressFn = int (*)(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    ProgressFn onProgress = [](void* user, curl_off_t, curl_off_t dlNow, curl_off_t,
                                curl_off_t ulNow) -> int {
        auto* r = static_cast<Request*>(user);
        if (r->owner->aborted_.load())
            return 1;
        if (r->progress != nullptr && *r->progress) {
            const qint64 done = r->source != nullptr ? qint64(ulNow) : qint64(dlNow);
            if (!(*r->progress)(done))
                return 1;
        }
        return 0;
    };
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &request);

    if (trace_) {
        using DebugFn = int (*)(CURL*, curl_infotype, char*, size_t, void*);
        DebugFn onDebug = [](CURL*, curl_infotype type, char* data, size_t size,
                              void* user) -> int {
            auto* self = static_cast<TKqFtp*>(user);
            const QByteArray raw(data, qsizetype(size));
            switch (type) {
            case CURLINFO_TEXT:
                self->trace_(QStringLiteral("* ") + QString::fromUtf8(raw).trimmed());
                break;
            case CURLINFO_HEADER_IN:
                self->trace_(QStringLiteral("< ") + QString::fromUtf8(raw).trimmed());
                break;
            case CURLINFO_HEADER_OUT:
                for (const QByteArray& line : raw.split('\n'))
                    if (!line.trimmed().isEmpty())
                        self->trace_(QStringLiteral("> ") + kqFtpMaskedLine(line));
                break;
            default:
                break;
            }
            return 0;
        };
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
    }

    using SockoptFn = int (*)(void*, curl_socket_t, curlsocktype);
    SockoptFn onSocket = [](void* user, curl_socket_t socket, curlsocktype) -> int {
        auto* self = static_cast<TKqFtp*>(user);
        // The first socket is the control connection's; the data
        // connections come after it.
        if (self->controlSocket_ == CURL_SOCKET_BAD)
            self->controlSocket_ = socket;
        else if (self->running_ != nullptr)
            self->running_->dataSocket = socket;
        return CURL_SOCKOPT_OK;
    };
    curl_easy_setopt(c, CURLOPT_SOCKOPTFUNCTION, onSocket);
    curl_easy_setopt(c, CURLOPT_SOCKOPTDATA, this);
    // A connection keeps the close callback and its data from when it was
    // made, so both name this object, which outlives its connections.
    using CloseFn = int (*)(void*, curl_socket_t);
    CloseFn onClose = [](void* user, curl_socket_t socket) -> int {
        auto* self = static_cast<TKqFtp*>(user);
        const Request* r = self->running_;
        if (socket == self->controlSocket_)
            self->controlSocket_ = CURL_SOCKET_BAD;
        else if (r != nullptr && r->source != nullptr && r->sourceEnded && socket == r->dataSocket)
            kqFtpCloseAfterUpload(socket, self->TimeoutSeconds() * 1000, self->aborted_);
        return ::close(socket);
    };
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, onClose);
    curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, this);

    running_ = &request;
    const CURLcode code = CURLcode(Run());
    running_ = nullptr;
    if (code != CURLE_OK)
        Fail(int(code), request);
}

int TKqFtp::Run()
{
    CURL* c = static_cast<CURL*>(curl_);
    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(multi, c);
    CURLcode result = CURLE_FAILED_INIT;
    int running = 1;
    // Our own loop rather than curl_easy_perform: while the TLS handshake of
    // a data connection runs, libcurl 7.88 waits on that socket alone and
    // sees the server's reply on the control connection only at its next
    // timer (up to a second), once for every transfer. The loop wakes on the
    // control connection too, and at least every 100 ms, so that an abort is
    // seen even while the server is silent.
    //
    // After the server's EPSV/PASV reply libcurl 7.88 returns with no socket
    // to wait on and no timer due: it opens the data connection only at its
    // next call. Waiting the full 100 ms there would cost that much for every
    // file; while libcurl waits on nothing it is called again at once, then
    // after 1, 2, 4 ... ms up to the usual 100 ms.
    int idleWaitMs = 0;
    while (curl_multi_perform(multi, &running) == CURLM_OK && running > 0) {
        long timeoutMs = -1;
        curl_multi_timeout(multi, &timeoutMs);
        int waitMs = timeoutMs < 0 || timeoutMs > 100 ? 100 : int(timeoutMs);
        if (kqFtpWaitsOnNoSocket(multi)) {
            waitMs = std::min(waitMs, idleWaitMs);
            idleWaitMs = idleWaitMs == 0 ? 1 : std::min(100, idleWaitMs * 2);
        } else {
            idleWaitMs = 0;
        }
        curl_waitfd control = {controlSocket_, CURL_WAIT_POLLIN, 0};
        const unsigned extra = controlSocket_ == CURL_SOCKET_BAD ? 0 : 1;
        curl_multi_poll(multi, extra ? &control : nullptr, extra, waitMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
            result = msg->data.result;
    curl_multi_remove_handle(multi, c);
    return result;
}

void TKqFtp::Fail(int curlCode, const Request& request)
{
    CURL* c = static_cast<CURL*>(curl_);
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    long osErrno = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
    const QString reply = request.LastFinalReply();
    QString detail = QString::fromUtf8(request.errorText).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(CURLcode(curlCode)));
    const bool viaFtpProxy = setup_.ftpProxy && !setup_.ftpProxyHost.trimmed().isEmpty();
    const QString where = (viaFtpProxy ? setup_.ftpProxyHost.trimmed() : setup_.host.trimmed())
        + QLatin1Char(':') + QString::number(viaFtpProxy ? setup_.ftpProxyPort : setup_.port);
    int replyCode = (reply.isEmpty() || response < 100) ? -1 : int(response);
    if (EKqFtpError(QString(), -1, curlCode).IsConnectionFailure())
        replyCode = -1;  // a reply seen before the connection failed is not its cause
    QString message;
    switch (curlCode) {
    case CURLE_LOGIN_DENIED:
        if (response == 530)
            message = QStringLiteral("The user name or password is wrong (%1)").arg(reply);
        else
            message = QStringLiteral("The server refused the login: %1").arg(reply);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        message = QStringLiteral("Unknown host name \"%1\"").arg(setup_.host.trimmed());
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        message =
            QStringLiteral("Unknown proxy host name \"%1\"").arg(setup_.httpProxy.Server.trimmed());
        break;
    case CURLE_COULDNT_CONNECT:
        message =
            QStringLiteral("Cannot connect to %1: %2")
                .arg(where,
                    osErrno != 0 ? QString::fromLocal8Bit(std::strerror(int(osErrno))) : detail);
        break;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        message = QStringLiteral("The server %1 did not answer within %2 seconds")
                      .arg(where)
                      .arg(setup_.timeoutSeconds);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        message = QStringLiteral("The server's certificate was refused: %1").arg(detail);
        break;
    case CURLE_SSL_CONNECT_ERROR:
        message = QStringLiteral("The TLS connection to %1 failed: %2").arg(where, detail);
        break;
    case CURLE_USE_SSL_FAILED:
        message = QStringLiteral(
            "The server %1 offers no TLS encryption (AUTH TLS); nothing was sent without it")
                      .arg(where);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        message = QStringLiteral("The transfer was stopped.");
        break;
    case CURLE_WRITE_ERROR:
    case CURLE_READ_ERROR:
        message = QStringLiteral("The local file could not be used: %1")
                      .arg(request.writeError.isEmpty() ? detail : request.writeError);
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        message = QStringLiteral("The connection to %1 was closed: %2").arg(where, detail);
        break;
    default:
        message = reply.isEmpty() || response < 400 ? detail : reply;
        break;
    }
    EKqFtpError error(message, replyCode, curlCode);
    if (error.IsConnectionFailure())
        Disconnect();
    throw error;
}

}  // namespace tb
