/*
 * Delivers a mail message through one libcurl easy handle that is kept between sends. Setup stores
 * the settings and has to come before Send, which creates the handle on first use, resets its
 * options and fills them again from those settings. During the transfer the handle borrows objects
 * on Send's stack: a cursor over the message and a collector for the server's replies. A failed
 * transfer is turned into one EKqSmtpError, chosen by a fixed order of tests over the libcurl
 * result and the last reply code.
 */
#include "platform/curl/KqSMTP.h"

#include "platform/curl/KqHTTP.h"

#include <curl/curl.h>

#include <memory>

namespace tb {

namespace {

// Read position in a message it does not own; the bytes must stay unchanged until the transfer has
// ended.
struct TSmtpUpload {
    const QByteArray* data = nullptr;
    qsizetype offset = 0;

    // libcurl calls this until it returns 0, which marks the end of the message. With 40000 bytes
    // and room for 16384, the calls return 16384, 16384, 7232 and 0.
    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        auto* upload = static_cast<TSmtpUpload*>(self);
        const qsizetype room = qsizetype(size * count);
        const qsizetype left = upload->data->size() - upload->offset;
        const qsizetype n = qMin(room, left);
        if (n > 0)
            memcpy(buffer, upload->data->constData() + upload->offset, size_t(n));
        upload->offset += n;
        return size_t(n);
    }
};

// The server's replies, as the debug callback sees them; only incoming
// lines are kept (outgoing ones carry the credentials).
struct TSmtpReplies {
    QList<QByteArray> lines;

    static int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto* replies = static_cast<TSmtpReplies*>(self);
        QByteArray text(data, qsizetype(size));
        const QByteArray trimmed = text.trimmed();
        // Blank lines are skipped and the list stops growing at 200 lines. Send can do without a
        // stored line: its message then carries the code alone.
        if (!trimmed.isEmpty() && replies->lines.size() < 200)
            replies->lines.append(trimmed);
        return 0;
    }
};

// CURLE_USE_SSL_FAILED is in this group too, so Send has to test its no-encryption case before
// asking here.
bool isTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

bool isAuthenticationReply(int code)
{
    return code == 530 || code == 534 || code == 535;
}

QByteArray bracketed(const QString& address)
{
    return '<' + address.trimmed().toUtf8() + '>';
}

}  // namespace

EKqSmtpError::EKqSmtpError(
    Kind kind, const QString& message, int replyCode, const QString& replyText)
    : Exception(message), kind_(kind), replyCode_(replyCode), replyText_(replyText)
{
}

struct TKqSMTP::Handle {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{nullptr, curl_easy_cleanup};
};

TKqSMTP::TKqSMTP()
{
    // The global start has to precede the first curl_easy_init, which Send calls.
    KqCurlGlobalInit();
}

TKqSMTP::~TKqSMTP()
{
    Disconnect();
}

void TKqSMTP::Setup(const TKqSmtpSetup& setup)
{
    // The comparison covers every field, so even a new time-out alone closes the connection.
    if (setup == setup_)
        return;
    Disconnect();
    setup_ = setup;
}

// Works without a handle too, since deleting null does nothing. The null pointer left behind is
// what makes the next Send create a new handle.
void TKqSMTP::Disconnect()
{
    delete handle_;  // the cleanup says QUIT on a live connection
    handle_ = nullptr;
}

void TKqSMTP::Send(
    const QString& envelopeFrom, const QStringList& recipients, const QByteArray& message)
{
    // Both argument checks come before the handle is touched, so a refused call leaves an open
    // connection as it was.
    if (setup_.Host.trimmed().isEmpty())
        throw EKqSmtpError(EKqSmtpError::Kind::Other, QStringLiteral("No SMTP server is given"));
    if (recipients.isEmpty())
        throw EKqSmtpError(
            EKqSmtpError::Kind::Other, QStringLiteral("The message has no recipient"));
    if (!handle_) {
        handle_ = new Handle;
        handle_->easy.reset(curl_easy_init());
        if (!handle_->easy) {
            // Removes the empty Handle, so a later Send tries curl_easy_init again instead of
            // using a null handle.
            Disconnect();
            throw EKqSmtpError(
                EKqSmtpError::Kind::Other, QStringLiteral("Cannot create an SMTP session"));
        }
    }
    CURL* c = handle_->easy.get();
    // A reset keeps the live connection; the options are set afresh below.
    curl_easy_reset(c);

    const bool implicitTls = setup_.Security == TKqSmtpSecurity::ImplicitTls;
    const QString host = setup_.Host.trimmed();
    const QString hostPart = host.contains(u':') && !host.startsWith(u'[')
        ? QLatin1Char('[') + host + QLatin1Char(']')
        : host;
    const QByteArray url =
        (implicitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
        + hostPart.toUtf8() + ':' + QByteArray::number(setup_.Port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its time-outs, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    // The password is only ever sent encrypted: a plain connection with a
    // login must be upgraded by STARTTLS or fail.
    long useSsl = CURLUSESSL_NONE;
    // Implicit TLS stays at CURLUSESSL_NONE because the smtps scheme already encrypts from the
    // start; only a plain connection without a login goes unencrypted.
    if (setup_.Security == TKqSmtpSecurity::StartTls
        || (setup_.Security == TKqSmtpSecurity::None && setup_.Authenticate))
        useSsl = CURLUSESSL_ALL;
    curl_easy_setopt(c, CURLOPT_USE_SSL, useSsl);
    // This value is a minimum: TLS 1.2 or later.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = setup_.CaFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());

    const QByteArray user = setup_.User.toUtf8();
    const QByteArray password = setup_.Password.toUtf8();
    if (setup_.Authenticate) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        if (setup_.LoginMechanism)
            curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    // For 10000 ms the reply limit is 10 s, for 1500 ms it is 2 s. At 0 neither option is set.
    if (setup_.TimeoutMs > 0) {
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(setup_.TimeoutMs));
        // Whole seconds only in this libcurl; a part of a second counts as one.
        curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((setup_.TimeoutMs + 999) / 1000));
    }

    const QByteArray from = bracketed(envelopeFrom);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcpt(nullptr, curl_slist_free_all);
    for (const QString& recipient : recipients) {
        const QByteArray one = bracketed(recipient);
        curl_slist* list = curl_slist_append(rcpt.get(), one.constData());
        if (!list)
            throw EKqSmtpError(EKqSmtpError::Kind::Other, QStringLiteral("Out of memory"));
        // Appending to a non-empty list returns the same head, so reset without release would free
        // the list just extended. If the append fails, rcpt still owns the old list and frees it
        // during the throw.
        rcpt.release();
        rcpt.reset(list);
    }
    // libcurl keeps only the pointer to this list, so rcpt must live until the transfer is over.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    TSmtpUpload upload;
    upload.data = &message;
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &TSmtpUpload::onRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    TSmtpReplies replies;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &TSmtpReplies::onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    // Without verbose mode libcurl never calls the debug function, and no reply text would be
    // collected.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);

    const CURLcode result = curl_easy_perform(c);
    // Counted before the result is examined, so a failed send counts as well. A send over the kept
    // connection adds 0.
    long connects = 0;
    if (curl_easy_getinfo(c, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
        connectionsOpened_ += int(connects);
    // Nothing of the credentials stays in the handle between sends.
    curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
    // The list is freed when Send returns while the handle lives on, so its pointer is removed.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    if (result == CURLE_OK)
        return;

    long code = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    const QString detail =
        QString::fromUtf8(errorText[0] != 0 ? errorText : curl_easy_strerror(result)).trimmed();
    // The reply that failed: the last one with the failing code (a QUIT's
    // "221" may follow it when the connection closes).
    QString replyText;
    // With the code 535 and the lines "535 Bad login" and "221 Bye", the search from the end skips
    // 221 and yields "Bad login". A code of 0 means no reply, and the loop does not run.
    for (qsizetype i = replies.lines.size() - 1; i >= 0 && code > 0; --i) {
        const QByteArray& line = replies.lines.at(i);
        if (line.size() > 3 && line.left(3).toInt() == code) {
            replyText = QString::fromUtf8(line.mid(4)).trimmed();
            break;
        }
    }
    const QString replyLine = code > 0
        ? (replyText.isEmpty() ? QString::number(code) : QString::number(code) + u' ' + replyText)
        : QString();

    using K = EKqSmtpError::Kind;
    // The time-out is tested first because the code may still be that of an earlier, successful
    // reply.
    if (result == CURLE_OPERATION_TIMEDOUT)
        throw EKqSmtpError(K::Timeout, detail);
    // With this security setting encryption is demanded only for a login, so the failure means
    // that a password was held back.
    if (result == CURLE_USE_SSL_FAILED && setup_.Security == TKqSmtpSecurity::None)
        throw EKqSmtpError(K::NoEncryption,
            QStringLiteral("The server offers no encryption; the password was not sent"));
    if (isTlsFailure(result))
        throw EKqSmtpError(K::Tls, detail);
    // libcurl can report a denied login without a usable reply code; the message then falls back
    // to its own error text.
    if (result == CURLE_LOGIN_DENIED || (code >= 400 && isAuthenticationReply(int(code))))
        throw EKqSmtpError(
            K::Authentication, replyLine.isEmpty() ? detail : replyLine, int(code), replyText);
    if (code >= 400)
        throw EKqSmtpError(K::Reply, replyLine, int(code), replyText);
    // Reached only with a code below 400, so the server gave no error reply that would explain the
    // failure better.
    if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST
        || result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING)
        throw EKqSmtpError(K::Connection, detail);
    throw EKqSmtpError(K::Other, detail);
}

}  // namespace tb
