#pragma once
// The program's FTP connection over libcurl: plain FTP, FTPS (implicit TLS)
// and FTPES (explicit TLS, never falling back to plain text), one easy handle
// kept from Connect to Disconnect so that the control connection stays open.
// libcurl has no current folder of its own here: every path given is a full
// remote path ("/a/b c.txt"), sent as UTF-8 and percent-encoded segment by
// segment, so blanks, "#", "?" and "%" are parts of names, never URL syntax.
//
// Threads: one object belongs to one thread at a time; Abort() may be called
// from any thread and ends the running request within a tenth of a second.

#include "platform/Exception.h"
#include "platform/curl/KqHTTP.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace tb {

enum class TKqFtpSecurity { None, Implicit, Explicit };

struct TKqFtpSetup {
    QString host;
    int port = 21;
    QString user;
    QString password;
    TKqFtpSecurity security = TKqFtpSecurity::None;
    bool passive = true;
    // No answer and no byte for this long ends a request; never a limit on
    // the length of a whole transfer.
    int timeoutSeconds = 10;
    // Trusted besides the system's roots (empty: the system's roots alone).
    QString caFile;
    // An HTTP proxy tunnels the control and the data connections (CONNECT).
    TKqProxy httpProxy;
    // An FTP proxy: connect to it and log in as "user@host" ("user@host:port"
    // for a port other than 21).
    bool ftpProxy = false;
    QString ftpProxyHost;
    int ftpProxyPort = 21;
};

// Each line of the conversation with the server; passwords never appear.
using TKqFtpTrace = std::function<void(const QString& line)>;
// Bytes moved so far; false aborts the transfer.
using TKqFtpProgress = std::function<bool(qint64 done)>;

class EKqFtpError : public Exception {
public:
    // replyCode: the server's reply code, -1 when the failure is no reply.
    EKqFtpError(const QString& message, int replyCode = -1, int curlCode = 0);
    int ReplyCode() const { return replyCode_; }
    int CurlCode() const { return curlCode_; }
    // The connection itself failed (refused, unresolved, cut, timed out):
    // no server reply stands behind the error.
    bool IsConnectionFailure() const;
    bool IsTimeout() const;

private:
    int replyCode_;
    int curlCode_;
};

struct TKqFtpReply {
    int code = 0;
    QString text;  // the final reply line, the code included
    QStringList lines;
};

class TKqFtp {
public:
    TKqFtp();
    ~TKqFtp();
    TKqFtp(const TKqFtp&) = delete;
    TKqFtp& operator=(const TKqFtp&) = delete;

    void Setup(const TKqFtpSetup& setup);
    void SetTrace(TKqFtpTrace trace) { trace_ = std::move(trace); }

    // Logs in. Throws EKqFtpError.
    void Connect();
    // Sends QUIT when connected; never throws.
    void Disconnect();
    bool Connected() const { return connected_; }
    // The folder the server reported right after login.
    const QString& EntryPath() const { return entryPath_; }
    // FEAT lines of the server, trimmed ("MLST type*;size*;", "UTF8").
    const QStringList& Features() const { return features_; }
    bool HasFeature(const QString& name) const;

    // Commands sent one after the other; the reply to the last one. A
    // reply of 400 or more throws EKqFtpError (the first such reply) unless
    // allowFailure is set; the commands after a refused one are still sent,
    // and the control connection stays open.
    TKqFtpReply Command(const QList<QByteArray>& commands, bool allowFailure = false);
    TKqFtpReply Command(const QByteArray& command, bool allowFailure = false)
    {
        return Command(QList<QByteArray>{command}, allowFailure);
    }

    // The raw listing of a folder by LIST or MLSD. Throws EKqFtpError.
    QByteArray List(const QString& folder, const QByteArray& verb);
    // RETR into the device. Throws EKqFtpError.
    void Download(const QString& path, QIODevice* sink, const TKqFtpProgress& progress = {});
    // STOR from the device (read from its current position to its end).
    void Upload(const QString& path, QIODevice* source, const TKqFtpProgress& progress = {});

    void Abort() { aborted_.store(true); }

    // A full remote path as the path part of the URL ("/a b" gives "%2Fa%20b").
    static QByteArray UrlPath(const QString& path);

private:
    struct Request;
    // RETR into the sink, or STOR from the source (the other one null).
    void Transfer(
        const QString& path, QIODevice* sink, QIODevice* source, const TKqFtpProgress& progress);
    void Perform(Request& request);
    // One request through the multi handle, which keeps the connection from
    // one request to the next; the CURLcode.
    int Run();
    int TimeoutSeconds() const { return setup_.timeoutSeconds > 0 ? setup_.timeoutSeconds : 10; }
    void Open();
    QByteArray BaseUrl() const;
    [[noreturn]] void Fail(int curlCode, const Request& request);

    TKqFtpSetup setup_;
    TKqFtpTrace trace_;
    void* curl_ = nullptr;
    void* multi_ = nullptr;
    Request* running_ = nullptr;
    // The open control connection's socket (-1 when there is none).
    int controlSocket_ = -1;
    bool connected_ = false;
    QString entryPath_;
    QStringList features_;
    std::atomic<bool> aborted_{false};
};

}  // namespace tb
