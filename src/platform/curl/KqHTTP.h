#pragma once
// The program's HTTP(S) client over libcurl, with the program's default
// request settings, TLS verified against the system roots (or a given CA
// file), proxies with Basic authentication and credentials taken from the URL.
//
// Threads: one object belongs to one thread at a time; Abort() may be called
// from any thread and makes the running request fail soon after (the transfer
// callback checks it, so a blocked request ends within about 100 ms).

#include "platform/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace tb {

// Proxy of a connection profile, as the HTTP client needs it.
struct TKqProxy {
    bool Using = false;
    QString Server;
    int Port = 0;  // 0 or less: 80
    QString Username;
    QString Password;
};

// TLS choices of the HTTP settings. "Auto" allows TLS 1.2 and 1.3 only.
enum class TKqTlsChoice { Auto, SSLv2, SSLv3, TLSv1, TLSv1_1, TLSv1_2 };

enum class TKqHttpVersion { Http1_0, Http1_1 };

// What Setup applies; filled from the HTTP client settings of a profile.
struct TKqHttpSetup {
    TKqTlsChoice SSLVersion = TKqTlsChoice::Auto;
    bool UseSNI = false;
    TKqProxy Proxy;
    QString CaFile;  // empty: the system's trusted roots
};

// Base of every HTTP failure; what() is the message (UTF-8).
class EKqHttpError : public Exception {
public:
    explicit EKqHttpError(const QString& message);
    QString Message() const { return message(); }
};

// The server answered with a status of 400 or more.
class EKqHttpProtocolError : public EKqHttpError {
public:
    EKqHttpProtocolError(int statusCode, const QString& statusText, const QByteArray& body);
    int ErrorCode() const { return statusCode_; }
    const QByteArray& ErrorBody() const { return body_; }

private:
    int statusCode_;
    QByteArray body_;
};

// The connection failed; ErrorCode() is the socket error number the
// connection error texts know (11004 unresolvable, 10061 refused, 10054 reset...).
class EKqSocketError : public EKqHttpError {
public:
    EKqSocketError(int errorCode, const QString& detail);
    int ErrorCode() const { return errorCode_; }
    // The failure in words, without the number ("Could not resolve host: ...").
    const QString& Detail() const { return detail_; }

private:
    int errorCode_;
    QString detail_;
};

// Nothing arrived within the read time-out.
class EKqHttpReadTimeout : public EKqHttpError {
public:
    EKqHttpReadTimeout();
};

// The peer closed the connection before the body's announced length had arrived.
class EKqHttpConnectionClosed : public EKqHttpError {
public:
    using EKqHttpError::EKqHttpError;
};

// The TLS handshake or the certificate check failed; the message says why.
class EKqHttpTlsError : public EKqHttpError {
public:
    using EKqHttpError::EKqHttpError;
};

// The request was aborted by Abort() or by the progress callback.
class EKqHttpAborted : public EKqHttpError {
public:
    EKqHttpAborted();
};

// A multipart/form-data body built in memory, so its size is known before
// sending and the value bytes go out exactly as given.
class TKqMultipartForm {
public:
    TKqMultipartForm();
    // contentType / charset / transferEncoding: headers of the part, each
    // only when not empty.
    void AddFormField(const QString& name, const QByteArray& value, const QString& contentType = {},
        const QString& charset = {}, const QString& transferEncoding = {});
    // A file part: the bytes with their file name (and a content type,
    // "application/octet-stream" when empty).
    void AddFile(const QString& name, const QString& fileName, const QByteArray& data,
        const QString& contentType = {});
    QByteArray Body() const;
    qint64 Size() const { return Body().size(); }
    QString ContentType() const;
    bool IsEmpty() const { return fields_.isEmpty(); }

    struct Field {
        QString name, contentType, charset, transferEncoding;
        QByteArray value;
        QString fileName;  // set for a file part
    };
    // The fields in the order they were added.
    const QList<Field>& Fields() const { return fields_; }

private:
    void ChooseBoundary();
    QList<Field> fields_;
    QByteArray boundary_;
};

// The transfer counters as libcurl reports them.
struct TKqTransferProgress {
    qint64 DownloadTotal = 0, Downloaded = 0, UploadTotal = 0, Uploaded = 0;
};

class TKqHTTP {
public:
    TKqHTTP();
    ~TKqHTTP();
    TKqHTTP(const TKqHTTP&) = delete;
    TKqHTTP& operator=(const TKqHTTP&) = delete;

    // The program's request defaults: redirects followed, Accept
    // "text/html, */*", the program's user agent, read time-out 60 s, HTTP/1.1.
    static void SetDefaultParams(TKqHTTP& http);
    // The user agent new clients send (set once at start by the application).
    static void SetDefaultUserAgent(const QString& agent);
    static QString DefaultUserAgent();

    // TLS versions, server name indication, CA file and proxy; null does nothing.
    void Setup(const TKqHttpSetup* setup);
    void AssignProxy(const TKqProxy& proxy);

    bool UseSNI() const { return useSni_; }
    void SetUseSNI(bool value) { useSni_ = value; }
    TKqTlsChoice SSLVersion() const { return tls_; }

    int ReadTimeout() const { return readTimeoutMs_; }
    void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }
    // Time allowed for connecting; 0 or less: the read time-out.
    int ConnectTimeout() const { return connectTimeoutMs_; }
    void SetConnectTimeout(int ms) { connectTimeoutMs_ = ms; }
    bool IgnoreContentLength() const { return ignoreContentLength_; }
    void SetIgnoreContentLength(bool value) { ignoreContentLength_ = value; }
    TKqHttpVersion ProtocolVersion() const { return version_; }
    void SetProtocolVersion(TKqHttpVersion value) { version_ = value; }
    bool HandleRedirects() const { return followRedirects_; }
    void SetHandleRedirects(bool value) { followRedirects_ = value; }
    // A POST stays a POST with its body across 301, 302 and 303 redirects
    // (off: it turns into a GET without body there, as browsers do).
    bool KeepPostOnRedirect() const { return keepPostOnRedirect_; }
    void SetKeepPostOnRedirect(bool value) { keepPostOnRedirect_ = value; }
    QString Accept() const { return accept_; }
    void SetAccept(const QString& value) { accept_ = value; }
    QString UserAgent() const { return userAgent_; }
    void SetUserAgent(const QString& value) { userAgent_ = value; }
    const TKqProxy& Proxy() const { return proxy_; }
    // Whole header lines ("Authorization: Bearer ...") sent with every
    // request after the client's own.
    const QList<QByteArray>& CustomHeaders() const { return customHeaders_; }
    void SetCustomHeaders(const QList<QByteArray>& lines) { customHeaders_ = lines; }

    // User name and password towards the server (the URL's own user part is
    // better left out): sent with the first request when APreemptive, else
    // only once the server asked for them. An empty user name clears them.
    void SetCredentials(const QString& user, const QString& password, bool preemptive);
    // Basic authentication towards the proxy is sent without a challenge.
    bool ProxyBasicAuthentication() const { return proxyBasicAuth_; }

    // GET; the body of a reply with status below 400, else EKqHttpProtocolError.
    QByteArray Get(const QString& url);
    // GET into a device; nothing is written for a reply of 400 or more.
    void Get(const QString& url, QIODevice* sink);
    // HEAD: the status and headers only; a status of 400 or more throws
    // EKqHttpProtocolError as Get does.
    void Head(const QString& url);
    QByteArray Post(const QString& url, const TKqMultipartForm& form);
    QByteArray Post(const QString& url, const QByteArray& body, const QString& contentType);

    // Status, headers and protocol of the last reply.
    int ResponseCode() const { return responseCode_; }
    QString ResponseHeader(const QString& name) const;
    TKqHttpVersion ResponseVersion() const { return responseVersion_; }
    // The address the last request ended at, after the redirects it followed.
    QString EffectiveUrl() const { return effectiveUrl_; }

    // Called on the requesting thread while data moves and on the idle
    // ticks between (about once a second); returning false aborts the request.
    void SetOnWork(std::function<bool(const TKqTransferProgress&)> callback)
    {
        onWork_ = std::move(callback);
    }
    void Abort() { aborted_.store(true); }
    void ClearAbort() { aborted_.store(false); }
    bool Aborted() const { return aborted_.load(); }

private:
    struct Transfer;
    QByteArray Perform(const QString& url, const QByteArray* body, const QString& contentType,
        QIODevice* sink, bool headOnly = false);

    bool useSni_ = false;
    TKqTlsChoice tls_ = TKqTlsChoice::TLSv1_2;  // before any Setup: TLS 1.2 only
    QString caFile_;
    TKqProxy proxy_;
    bool proxyBasicAuth_ = false;
    QString user_;
    QString password_;
    bool preemptiveAuth_ = false;
    int readTimeoutMs_ = 60000;
    int connectTimeoutMs_ = 0;
    bool ignoreContentLength_ = false;
    bool followRedirects_ = true;
    bool keepPostOnRedirect_ = false;
    TKqHttpVersion version_ = TKqHttpVersion::Http1_1;
    QString accept_;
    QString userAgent_;
    QList<QByteArray> customHeaders_;
    int responseCode_ = 0;
    QString effectiveUrl_;
    TKqHttpVersion responseVersion_ = TKqHttpVersion::Http1_1;
    QList<QPair<QByteArray, QByteArray>> responseHeaders_;
    std::function<bool(const TKqTransferProgress&)> onWork_;
    std::atomic<bool> aborted_{false};
};

// libcurl's process-wide start, once, for every client of this library.
void KqCurlGlobalInit();

// Socket error number (the connection error texts' numbering) of a libcurl
// result and the system error number it reported; 0 when it is no
// connection failure.
int SocketErrorNumberOf(int curlCode, long osErrno);

}  // namespace tb
