/*
 * Runs HTTP requests over libcurl and turns their failures into exceptions; it also builds
 * multipart form bodies and maps connection errors to Windows socket numbers. Settings are stored
 * in the TKqHTTP object beforehand, and its Get, Head and Post calls hand over to Perform, which
 * blocks until the request ends. Perform sets up a fresh curl handle and drives it in a polling
 * loop, while the callbacks in Transfer collect headers and body and watch for aborts and silence.
 * Status code, headers and final URL stay in the object until the next request overwrites them.
 * The default user agent is shared by the whole process and guarded by a mutex.
 */
#include "platform/curl/KqHTTP.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QIODevice>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>

#include <curl/curl.h>

#include <cerrno>
#include <mutex>

namespace tb {

namespace {

QMutex gAgentLock;
// Hands out a reference to the shared string, so callers hold gAgentLock for as long as they use
// it. The function-local static is built on first use.
QString& defaultAgent()
{
    static QString agent = QStringLiteral("Mozilla/5.0 (compatible; Tillbay)");
    return agent;
}

// Windows socket numbers of the system error numbers a connection can end
// with; the connection error texts are keyed by these.
int wsaOfErrno(long error)
{
    switch (error) {
    case ECONNREFUSED:
        return 10061;
    case ECONNRESET:
    case EPIPE:
        return 10054;
    case ENETRESET:
        return 10052;
    case ECONNABORTED:
        return 10053;
    case EINVAL:
        return 10022;
    case EDESTADDRREQ:
        return 10039;
    case ETIMEDOUT:
        return 10060;
    case ENETDOWN:
        return 10050;
    case ENETUNREACH:
        return 10051;
    case EHOSTUNREACH:
        return 10065;
    default:
        return 0;
    }
}

// Keeps text from ending a quoted header value or starting a new header line: a"b becomes a%22b. A
// percent sign is left alone, so the result cannot be turned back without doubt.
QString quoted(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("%22"));
    out.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    out.replace(QLatin1Char('\n'), QLatin1String("%0A"));
    return out;
}

}  // namespace

// The curl code decides the kind of failure and the system number refines it. A failed connect
// with ETIMEDOUT gives 10060, while one with an unknown or zero number gives 10061, connection
// refused. A result of 0 means no socket failure, and Perform then chooses another exception.
int SocketErrorNumberOf(int curlCode, long osErrno)
{
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return 11004;
    case CURLE_COULDNT_CONNECT: {
        const int n = wsaOfErrno(osErrno);
        return n != 0 ? n : 10061;
    }
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
        const int n = wsaOfErrno(osErrno);
        return n != 0 ? n : 10054;
    }
    case CURLE_OPERATION_TIMEDOUT:
        return 10060;
    default:
        return 0;
    }
}

// May be called repeatedly and from several threads: the first caller runs the initialisation, and
// others arriving meanwhile wait until it is done.
void KqCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

EKqHttpError::EKqHttpError(const QString& message) : Exception(message) { }

// The prefix is fixed text, not the version the server used. Trimming removes the blank left by an
// empty status text, giving "HTTP/1.1 404".
EKqHttpProtocolError::EKqHttpProtocolError(
    int statusCode, const QString& statusText, const QByteArray& body)
    : EKqHttpError(QStringLiteral("HTTP/1.1 %1 %2").arg(statusCode).arg(statusText).trimmed()),
      statusCode_(statusCode), body_(body)
{
}

EKqSocketError::EKqSocketError(int errorCode, const QString& detail)
    : EKqHttpError(QStringLiteral("Socket Error # %1\r\n%2").arg(errorCode).arg(detail)),
      errorCode_(errorCode), detail_(detail)
{
}

EKqHttpReadTimeout::EKqHttpReadTimeout() : EKqHttpError(QStringLiteral("Read timed out.")) { }

EKqHttpAborted::EKqHttpAborted() : EKqHttpError(QStringLiteral("Operation aborted")) { }

// ---------------------------------------------------------------- form

TKqMultipartForm::TKqMultipartForm()
{
    ChooseBoundary();
}

// Eight dashes and two random 64-bit numbers in hex without leading zeros, so at most 40
// characters, within the 70 that MIME allows for a boundary.
void TKqMultipartForm::ChooseBoundary()
{
    boundary_ = "--------" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The value is stored as given: transferEncoding merely names an encoding in the part's header, so
// the caller must have applied it already.
void TKqMultipartForm::AddFormField(const QString& name, const QByteArray& value,
    const QString& contentType, const QString& charset, const QString& transferEncoding)
{
    // The last member, the file name, stays null here; Body() reads that as "not a file" and
    // writes no filename attribute.
    fields_.append({name, contentType, charset, transferEncoding, value, {}});
    // A boundary occurring inside the value would end the part early, so a new one is drawn until
    // the value does not contain it.
    while (value.contains(boundary_))
        ChooseBoundary();
}

void TKqMultipartForm::AddFile(const QString& name, const QString& fileName, const QByteArray& data,
    const QString& contentType)
{
    const QString type =
        contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType;
    fields_.append({name, type, {}, {}, data, fileName});
    while (data.contains(boundary_))
        ChooseBoundary();
}

// Adding a field can change the boundary, so take this after the last field has been added;
// otherwise it may not match the one in Body().
QString TKqMultipartForm::ContentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(boundary_);
}

// Builds the whole body in memory, parts in the order they were added. Without fields the result
// is just the closing boundary line.
QByteArray TKqMultipartForm::Body() const
{
    QByteArray out;
    for (const Field& f : fields_) {
        out += "--" + boundary_ + "\r\n";
        out += "Content-Disposition: form-data; name=\"" + quoted(f.name).toUtf8() + '"';
        // Tests for null, not for empty: a file added with an empty but non-null name still gets
        // filename="".
        if (!f.fileName.isNull())
            out += "; filename=\"" + quoted(f.fileName).toUtf8() + '"';
        out += "\r\n";
        // A charset needs a type to hang on, so a field with charset utf-8 and no type is sent as
        // "text/plain; charset=utf-8". With neither, the line is left out.
        if (!f.contentType.isEmpty() || !f.charset.isEmpty()) {
            QString type = f.contentType.isEmpty() ? QStringLiteral("text/plain") : f.contentType;
            if (!f.charset.isEmpty())
                type += QStringLiteral("; charset=") + f.charset;
            out += "Content-Type: " + quoted(type).toUtf8() + "\r\n";
        }
        if (!f.transferEncoding.isEmpty())
            out += "Content-Transfer-Encoding: " + quoted(f.transferEncoding).toUtf8() + "\r\n";
        // The empty line ends the part's headers. The line break after the value belongs to the
        // next boundary, not to the value.
        out += "\r\n" + f.value + "\r\n";
    }
    out += "--" + boundary_ + "--\r\n";
    return out;
}

// ---------------------------------------------------------------- client

TKqHTTP::TKqHTTP()
{
    KqCurlGlobalInit();
    SetDefaultParams(*this);
}

TKqHTTP::~TKqHTTP() = default;

void TKqHTTP::SetDefaultUserAgent(const QString& agent)
{
    QMutexLocker lock(&gAgentLock);
    defaultAgent() = agent;
}

// The copy is made while the lock is still held, so the caller's string is independent of later
// changes.
QString TKqHTTP::DefaultUserAgent()
{
    QMutexLocker lock(&gAgentLock);
    return defaultAgent();
}

// Resets these five settings and leaves the others, such as proxy and credentials, as they are.
// The default agent is copied here, so a later SetDefaultUserAgent does not reach objects already
// set up.
void TKqHTTP::SetDefaultParams(TKqHTTP& http)
{
    http.followRedirects_ = true;
    http.accept_ = QStringLiteral("text/html, */*");
    http.userAgent_ = DefaultUserAgent();
    http.readTimeoutMs_ = 60000;
    http.version_ = TKqHttpVersion::Http1_1;
}

// A null setup changes nothing. Otherwise the proxy is replaced too, which turns off an earlier
// one if setup->Proxy is not in use.
void TKqHTTP::Setup(const TKqHttpSetup* setup)
{
    if (setup == nullptr)
        return;
    tls_ = setup->SSLVersion;
    useSni_ = setup->UseSNI;
    caFile_ = setup->CaFile;
    AssignProxy(setup->Proxy);
}

void TKqHTTP::AssignProxy(const TKqProxy& proxy)
{
    if (proxy.Using) {
        proxy_ = proxy;
        if (proxy_.Port <= 0)
            proxy_.Port = 80;
        // A user name of blanks alone counts as none, and Perform then sends no proxy login.
        proxyBasicAuth_ = !proxy.Username.trimmed().isEmpty();
    } else {
        // User name and password stay as they were.
        proxy_.Using = false;
        proxy_.Server.clear();
        proxy_.Port = 0;
        proxyBasicAuth_ = false;
    }
}

// An empty user turns authentication off: Perform tests the user name, and the password is dropped
// here rather than kept.
void TKqHTTP::SetCredentials(const QString& user, const QString& password, bool preemptive)
{
    user_ = user;
    password_ = user.isEmpty() ? QString() : password;
    preemptiveAuth_ = preemptive;
}

// Names compare without regard to case. If a header occurs several times, the first one wins; a
// missing header gives a null string.
QString TKqHTTP::ResponseHeader(const QString& name) const
{
    const QByteArray key = name.toLatin1().toLower();
    for (const auto& h : responseHeaders_) {
        if (h.first.toLower() == key)
            return QString::fromLatin1(h.second);
    }
    return {};
}

QByteArray TKqHTTP::Get(const QString& url)
{
    return Perform(url, nullptr, {}, nullptr);
}

// The sink receives the body of replies below 400. The page sent with a 404, for instance, does
// not reach it but travels in the EKqHttpProtocolError.
void TKqHTTP::Get(const QString& url, QIODevice* sink)
{
    Perform(url, nullptr, {}, sink);
}

void TKqHTTP::Head(const QString& url)
{
    Perform(url, nullptr, {}, nullptr, true);
}

QByteArray TKqHTTP::Post(const QString& url, const TKqMultipartForm& form)
{
    const QByteArray body = form.Body();
    return Perform(url, &body, form.ContentType(), nullptr);
}

QByteArray TKqHTTP::Post(const QString& url, const QByteArray& body, const QString& contentType)
{
    return Perform(url, &body, contentType, nullptr);
}

// The state of one request, living on Perform's stack. curl takes plain function pointers, so the
// callbacks are static and get this object back through their void pointer.
struct TKqHTTP::Transfer {
    TKqHTTP* http = nullptr;
    CURL* curl = nullptr;
    QIODevice* sink = nullptr;
    QByteArray body;  // reply body (or the error page when a sink is given)
    bool sinkFailed = false;
    bool timedOut = false;
    QElapsedTimer sinceActivity;
    // Starting at -1 makes the first progress call differ from any real count, so it restarts the
    // silence clock.
    curl_off_t lastDown = -1, lastUp = -1;
    QByteArray statusLine;

    // Sorts the body by status: to the sink below 400, otherwise into memory. Returning fewer
    // bytes than were offered makes curl end the transfer with a write error, and sinkFailed lets
    // Perform tell the reason.
    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        long code = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
        if (t->sink != nullptr && code < 400) {
            if (t->sink->write(data, qint64(n)) != qint64(n)) {
                t->sinkFailed = true;
                return 0;
            }
        } else {
            t->body.append(data, qsizetype(n));
        }
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        // A status line opens a new reply, as after a redirect or a login challenge. Clearing the
        // list here leaves the headers of the last reply alone.
        if (line.startsWith("HTTP/")) {
            t->statusLine = line;
            t->http->responseHeaders_.clear();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            t->http->responseHeaders_.append(
                {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return n;
    }

    // A non-zero return makes curl end the transfer as aborted by callback. A time-out found here
    // ends the same way, so timedOut is what tells the two apart.
    static int onProgress(
        void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* t = static_cast<Transfer*>(self);
        if (t->http->aborted_.load())
            return 1;
        // Activity means that a byte count has changed. A tick with unchanged counts leaves the
        // clock running, and a time-out setting of 0 switches the check off.
        if (dlNow != t->lastDown || ulNow != t->lastUp) {
            t->lastDown = dlNow;
            t->lastUp = ulNow;
            t->sinceActivity.restart();
        } else if (t->http->readTimeoutMs_ > 0
            && t->sinceActivity.elapsed() > t->http->readTimeoutMs_) {
            t->timedOut = true;
            return 1;
        }
        // Every tick, idle ones too: a server that sends nothing can be
        // cancelled without waiting for the read time-out.
        if (t->http->onWork_ && !t->http->onWork_({dlTotal, dlNow, ulTotal, ulNow})) {
            t->http->aborted_.store(true);
            return 1;
        }
        return 0;
    }
};

// Null body means no POST, null sink means the reply is returned, and headOnly wins over a body.
// One object can run one request at a time, since the results go into its members.
QByteArray TKqHTTP::Perform(const QString& url, const QByteArray* body, const QString& contentType,
    QIODevice* sink, bool headOnly)
{
    responseCode_ = 0;
    effectiveUrl_.clear();
    responseHeaders_.clear();
    // A new handle for each request, freed at the end, so no connection or curl setting carries
    // over to the next one.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        throw EKqHttpError(QStringLiteral("Cannot create an HTTP session"));
    CURL* c = curl.get();
    Transfer t;
    t.http = this;
    t.curl = c;
    t.sink = sink;
    t.sinceActivity.start();
    char errorText[CURL_ERROR_SIZE] = {0};

    const QByteArray urlBytes = url.trimmed().toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    // Keeps curl from using signals for its time-outs, which would not work well in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects: never from https down to http; curl sends URL and
    // authentication credentials only to the host they were given for.
    const bool secure = url.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    // A sixteenth redirect ends the request with an error, which surfaces as a plain EKqHttpError.
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 15L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_UNRESTRICTED_AUTH, 0L);

    // TLS: chain and host name always verified.
    const auto range = [](long min, long max) { return min | max; };
    long tls = range(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_TLSv1_2);
    switch (tls_) {
    // Version 1.2 at least, and upwards as far as the TLS library goes. The named TLS choices
    // below set both limits to the same version.
    case TKqTlsChoice::Auto:
        tls = range(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_DEFAULT);
        break;
    case TKqTlsChoice::TLSv1_2:
        break;
    case TKqTlsChoice::TLSv1_1:
        tls = range(CURL_SSLVERSION_TLSv1_1, CURL_SSLVERSION_MAX_TLSv1_1);
        break;
    case TKqTlsChoice::TLSv1:
        tls = range(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_0);
        break;
    case TKqTlsChoice::SSLv3:
        tls = CURL_SSLVERSION_SSLv3;
        break;
    case TKqTlsChoice::SSLv2:
        tls = CURL_SSLVERSION_SSLv2;
        break;
    }
    curl_easy_setopt(c, CURLOPT_SSLVERSION, tls);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = caFile_.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    const QByteArray proxyHost = proxy_.Server.trimmed().toUtf8();
    const QByteArray proxyUser = proxy_.Username.toUtf8();
    const QByteArray proxyPassword = proxy_.Password.toUtf8();
    // A proxy switched on without a server name is treated as no proxy, and the request goes out
    // directly.
    if (proxy_.Using && !proxyHost.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_PROXY, proxyHost.constData());
        curl_easy_setopt(c, CURLOPT_PROXYPORT, long(proxy_.Port));
        curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        if (proxyBasicAuth_) {
            curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
        }
    } else {
        curl_easy_setopt(c, CURLOPT_PROXY, "");  // no proxy from the environment either
    }

    const QByteArray user = user_.toUtf8();
    const QByteArray password = password_.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        // With more than one method allowed curl asks first and answers the
        // server's challenge; with Basic alone it sends them at once.
        curl_easy_setopt(c, CURLOPT_HTTPAUTH,
            preemptiveAuth_ ? long(CURLAUTH_BASIC) : long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }

    curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
        version_ == TKqHttpVersion::Http1_0 ? long(CURL_HTTP_VERSION_1_0)
                                            : long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_IGNORE_CONTENT_LENGTH, ignoreContentLength_ ? 1L : 0L);
    // Without a connect time-out of its own, connecting gets the read time-out. The silence clock
    // runs during connecting as well, so a connect limit of 90000 ms with a read time-out of 60000
    // ms is cut off at about 60000.
    if (connectTimeoutMs_ > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(connectTimeoutMs_));
    else if (readTimeoutMs_ > 0)
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(readTimeoutMs_));

    QList<QByteArray> headerLines;
    if (!accept_.isEmpty())
        headerLines.append("Accept: " + accept_.toUtf8());
    // A header name without a value removes curl's own header. This one would make curl hold back
    // larger bodies while it waits for a "100 Continue".
    headerLines.append("Expect:");
    // Without Content-Length the reply ends when the connection does: ask
    // the server to close it rather than keep it open for the next request.
    if (ignoreContentLength_)
        headerLines.append("Connection: close");
    if (body != nullptr && !contentType.isEmpty())
        headerLines.append("Content-Type: " + contentType.toUtf8());
    headerLines.append(customHeaders_);
    curl_slist* headers = nullptr;
    for (const QByteArray& line : headerLines)
        headers = curl_slist_append(headers, line.constData());
    // curl keeps the pointer to this list instead of copying it, so the list has to outlive the
    // transfer. The owner frees it on exceptions too.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(
        headers, curl_slist_free_all);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    const QByteArray agent = userAgent_.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());

    if (headOnly) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (body != nullptr) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        // curl does not copy the body, so the caller's array must stay unchanged until the loop
        // has ended. With the size given above, zero bytes in it are sent like others.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->constData());
        // By default curl turns a POST into a GET after a 301, 302 or 303; this keeps it a POST
        // for all three.
        if (keepPostOnRedirect_)
            curl_easy_setopt(c, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
    }

    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    // curl calls the progress function only while this option is off; without it onWork_ would not
    // be called.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    // The multi interface lets the loop look at the abort flag and the read
    // time-out every 100 ms, even while the peer sends nothing.
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(
        curl_multi_init(), curl_multi_cleanup);
    if (!multi)
        throw EKqHttpError(QStringLiteral("Cannot create an HTTP session"));
    curl_multi_add_handle(multi.get(), c);
    CURLcode result = CURLE_OK;
    int running = 1;
    while (running > 0) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0)
            break;
        // Returns as soon as the socket has work, or after 100 ms at the latest, which bounds how
        // late an Abort is noticed.
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
        if (aborted_.load()) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (readTimeoutMs_ > 0 && t.sinceActivity.elapsed() > readTimeoutMs_) {
            t.timedOut = true;
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
    }
    // curl's own verdict counts only when the transfer has finished. After an early break the code
    // set in the loop stands.
    if (running == 0) {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == c)
                result = msg->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), c);
    // These values are stored before anything is thrown, so the caller can read them after a
    // failure as well. The code is 0 when no reply arrived.
    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    responseCode_ = int(code);
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        effectiveUrl_ = QString::fromUtf8(effective);
    long httpVersion = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_VERSION, &httpVersion);
    // Anything other than 1.0 is reported as 1.1, including a request that got no reply.
    responseVersion_ =
        httpVersion == CURL_HTTP_VERSION_1_0 ? TKqHttpVersion::Http1_0 : TKqHttpVersion::Http1_1;

    if (result != CURLE_OK) {
        const QString detail =
            QString::fromUtf8(errorText[0] != 0 ? errorText : curl_easy_strerror(result)).trimmed();
        // The order matters. A read time-out seen by onProgress carries the abort code, so
        // timedOut must be tested before it. A connect time-out raised by curl itself leaves
        // timedOut false and becomes socket error 10060 further down.
        if (t.timedOut)
            throw EKqHttpReadTimeout();
        if (result == CURLE_ABORTED_BY_CALLBACK)
            throw EKqHttpAborted();
        if (t.sinkFailed)
            throw EKqHttpError(
                QStringLiteral("Cannot write the downloaded data: ") + sink->errorString());
        long osErrno = 0;
        curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
        if (const int number = SocketErrorNumberOf(result, osErrno); number != 0)
            throw EKqSocketError(number, detail);
        switch (result) {
        // The connection ended before the announced length had arrived.
        case CURLE_PARTIAL_FILE:
            throw EKqHttpConnectionClosed(detail);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            throw EKqHttpTlsError(detail);
        default:
            throw EKqHttpError(detail);
        }
    }
    // An error status is no failure to curl, so it is checked here, once the whole error page is
    // in t.body.
    if (code >= 400) {
        // The reason is what follows the second blank: in "HTTP/1.1 404 Not Found" the blanks are
        // at 8 and 12, so the text from 13 on is taken. A line without a reason gives an empty
        // string.
        const qsizetype sp = t.statusLine.indexOf(' ');
        const qsizetype sp2 = sp < 0 ? -1 : t.statusLine.indexOf(' ', sp + 1);
        const QString reason = sp2 < 0 ? QString() : QString::fromLatin1(t.statusLine.mid(sp2 + 1));
        throw EKqHttpProtocolError(int(code), reason, t.body);
    }
    // Empty when a sink was given, as the data went there.
    return t.body;
}

}  // namespace tb
