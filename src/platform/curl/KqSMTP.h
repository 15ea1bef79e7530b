#pragma once
// Sending mail over SMTP with libcurl. One client keeps one easy handle, and
// with it the connection, between sends while its setup stays the same; a
// changed setup closes the connection and opens a new one on the next send.
//
// TLS: the certificate and the host name are always verified. With
// authentication the password never crosses an unencrypted connection: a
// plain connection then requires STARTTLS, and a server without it fails
// with EKqSmtpError::Kind::NoEncryption before anything is sent.
//
// One thread at a time per client.

#include "platform/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

enum class TKqSmtpSecurity {
    None,  // plain; STARTTLS required when a password is sent
    StartTls,  // STARTTLS after connecting, required
    ImplicitTls,  // TLS from the first byte (smtps)
};

struct TKqSmtpSetup {
    QString Host;
    int Port = 587;
    TKqSmtpSecurity Security = TKqSmtpSecurity::None;
    // Connecting and each wait for a reply; 0 means libcurl's defaults.
    int TimeoutMs = 10000;
    bool Authenticate = false;
    QString User;
    QString Password;
    // AUTH LOGIN only (else the best mechanism the server offers).
    bool LoginMechanism = false;
    QString CaFile;  // empty: the system's trusted roots

    bool operator==(const TKqSmtpSetup&) const = default;
};

class EKqSmtpError : public Exception {
public:
    enum class Kind {
        Timeout,  // no answer within the time-out (connecting or a reply)
        Authentication,  // the server refused the login (530, 534, 535)
        Tls,  // handshake, certificate or STARTTLS failure
        NoEncryption,  // a password would have gone over a plain connection
        Reply,  // another error reply of the server (ReplyCode, ReplyText)
        Connection,  // cannot connect, connection lost
        Other,
    };
    EKqSmtpError(
        Kind kind, const QString& message, int replyCode = 0, const QString& replyText = {});
    Kind ErrorKind() const { return kind_; }
    int ReplyCode() const { return replyCode_; }
    // The server's last reply line without its code, as the server wrote it.
    const QString& ReplyText() const { return replyText_; }

private:
    Kind kind_;
    int replyCode_;
    QString replyText_;
};

class TKqSMTP {
public:
    TKqSMTP();
    ~TKqSMTP();
    TKqSMTP(const TKqSMTP&) = delete;
    TKqSMTP& operator=(const TKqSMTP&) = delete;

    // A setup equal to the current one keeps the connection; another closes it.
    void Setup(const TKqSmtpSetup& setup);
    const TKqSmtpSetup& CurrentSetup() const { return setup_; }

    // Sends one message (its bytes with CRLF line ends, headers included) from
    // the envelope sender to the recipients (bare addresses). Throws
    // EKqSmtpError.
    void Send(
        const QString& envelopeFrom, const QStringList& recipients, const QByteArray& message);

    // Closes the connection; the next send opens a new one.
    void Disconnect();
    // How many connections this client has opened so far (for callers that
    // report or check connection reuse).
    int ConnectionsOpened() const { return connectionsOpened_; }

private:
    struct Handle;
    Handle* handle_ = nullptr;
    TKqSmtpSetup setup_;
    int connectionsOpened_ = 0;
};

}  // namespace tb
