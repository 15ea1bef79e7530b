/*
 * Turns a link or SQL text into one HTTP request, runs it in a short-lived worker and turns the
 * outcome into a response record, a version or an exception. Settings go from the profile through
 * HttpSetupOf into the worker's client, and ApplyProxy adjusts that client before the worker
 * starts. A worker keeps its errors as text and code in its own fields; the client reads them once
 * RunAndWait has seen the thread end, so they need no lock. DoGet hands a failure back as a
 * response, while PostDataToBridge throws it. A successful cloud version query also stores the
 * session key it brought.
 */
#include "db/PHPBridge.h"

#include "db/BridgeLog.h"
#include "db/BridgePost.h"
#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeSessionKey.h"
#include "db/ConnectionErrorTexts.h"
#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QIODevice>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

namespace tb {

namespace {

QString withoutLeadingBom(QString text)
{
    // A loop, not a single test: several marks in a row are all removed. Marks further inside the
    // text stay.
    while (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Replaces the two characters backslash and n, not a real line feed: the four characters a\nb
// become a, CR, LF, b. Line breaks already in the text are left as they are.
QString escapedLineBreaks(QString text)
{
    return text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
}

// Lines as a string list holds them: a final line break ends the last line
// and does not start an empty one.
QStringList linesOf(const QString& text)
{
    // CR LF stands first among the alternatives so that it counts as one break; otherwise it would
    // split twice and add an empty line between.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    // "a", CR LF, "b", CR LF splits into "a", "b" and an empty string, and the last is dropped.
    // One empty entry goes at most, so blank lines before it survive; an empty text gives an empty
    // list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Decoded by its byte-order mark (UTF-8 without one), every line ended by CR LF.
QString streamToText(const QByteArray& bytes)
{
    // The byte-order mark has to be looked for in the raw bytes, before decoding, because it
    // decides which decoder is used.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
    QString text = decoder(bytes);
    text = withoutLeadingBom(text);
    QString out;
    // Lone CR and lone LF also come out as CR LF, and a last line without a break gets one.
    for (const QString& line : linesOf(text))
        out += line + QStringLiteral("\r\n");
    return out;
}

TBridgeHttpOptions optionsOf(const TBridgeProfile& p)
{
    return {p.BridgeConnectionTimeout, p.IgnoreHTTPContentLength};
}

// The versions before TLS 1.2 keep their place and number in the settings,
// but the system's TLS library refuses them: such a choice connects as Auto.
// The log says so once per choice and run, not on every request.
void noteRefusedTlsChoice(TSSLVersion choice)
{
    static std::atomic<unsigned> noted{0};
    // One bit per choice. fetch_or sets it and returns the earlier bits in a single step, so when
    // several threads arrive together just one of them finds the bit clear and writes the note.
    const unsigned bit = 1u << static_cast<int>(choice);
    if ((noted.fetch_or(bit) & bit) != 0)
        return;
    // The last branch takes whatever is not named before it, so this must be called for the four
    // refused versions alone, as HttpSetupOf does.
    const QString name = choice == TSSLVersion::SSLv2 ? QStringLiteral("SSL 2.0")
        : choice == TSSLVersion::SSLv3                ? QStringLiteral("SSL 3.0")
        : choice == TSSLVersion::TLSv1                ? QStringLiteral("TLS 1.0")
                                                      : QStringLiteral("TLS 1.1");
    LogStr(QStringLiteral("The HTTPS setting \"%1\" is not offered by the system's TLS library: "
                          "connecting as \"Auto\" (TLS 1.2 or newer)")
               .arg(name),
        QStringLiteral("HttpSetupOf"));
}

}  // namespace

TKqHttpSetup HttpSetupOf(const THTTPClientSettings& settings, const QString& caFile)
{
    TKqHttpSetup s;
    switch (settings.SSLVersion) {
    case TSSLVersion::SSLv2:
    case TSSLVersion::SSLv3:
    case TSSLVersion::TLSv1:
    case TSSLVersion::TLSv1_1:
        noteRefusedTlsChoice(settings.SSLVersion);
        s.SSLVersion = TKqTlsChoice::Auto;
        break;
    case TSSLVersion::TLSv1_2:
        s.SSLVersion = TKqTlsChoice::TLSv1_2;
        break;
    // Auto and any value not listed above end here, so an unexpected number in the settings still
    // gives a usable choice.
    default:
        s.SSLVersion = TKqTlsChoice::Auto;
    }
    s.UseSNI = settings.UseSNI;
    s.Proxy = {settings.Proxy.Using, settings.Proxy.Server, settings.Proxy.Port,
        settings.Proxy.Username, settings.Proxy.Password};
    s.CaFile = caFile;
    return s;
}

// ------------------------------------------------------------------ workers

TKqHttpThread::TKqHttpThread(const TKqHttpSetup& setup, const TBridgeHttpOptions& options)
    : FHTTP(std::make_unique<TKqHTTP>()), FOptions(options)
{
    FHTTP->SetUserAgent(ProgramUserAgent());
    // The set-up already carries the proxy of the settings; a caller's proxy choice is applied
    // later, on the finished client, by SetupHTTPClient.
    FHTTP->Setup(&setup);
    FHTTP->SetProtocolVersion(TKqHttpVersion::Http1_1);
    // A priority set before the thread runs is dropped by Qt; "started" is
    // sent from the new thread itself, before run().
    connect(
        this, &QThread::started, this, [this] { setPriority(QThread::HighPriority); },
        Qt::DirectConnection);
}

// Called at the start of Execute, not in the constructor. The timeout is kept in seconds and the
// client takes milliseconds: the default 60 becomes 60000. An absent content-length choice counts
// as true; only an explicit false makes the client heed the header.
void TKqHttpThread::ApplyBridgeHttpOptions()
{
    FHTTP->SetReadTimeout(FOptions.TimeoutSeconds * 1000);
    FHTTP->SetIgnoreContentLength(
        !FOptions.IgnoreHTTPContentLength.has_value() || *FOptions.IgnoreHTTPContentLength);
}

// Must be called from inside a catch block: the bare throw raises the current exception again to
// sort it by type, and without one the program would terminate. The two specific types come before
// std::exception so that their code and detail are kept; for other errors FErrorCode stays as it
// was, 0 in a new worker. Texts that may hold a URL are masked before they are stored or logged.
void TKqHttpThread::RecordError(const QString& context)
{
    try {
        throw;
    } catch (const EKqHttpProtocolError& e) {
        FErrorCode = e.ErrorCode();
        FErrorMessage = MaskUrlSecrets(QString::fromUtf8(e.ErrorBody()));
        ExceptionStr = MaskUrlSecrets(e.Message());
        BridgeLogException(context + QStringLiteral("_EIdHTTPProtocolException"), ExceptionStr);
    } catch (const EKqSocketError& e) {
        FErrorCode = e.ErrorCode();
        FErrorMessage = GetSocketErrorMessage(e.ErrorCode());
        ExceptionStr = MaskUrlSecrets(e.Message());
        BridgeLogException(context + QStringLiteral("_EIdSocketError"), ExceptionStr);
    } catch (const std::exception& e) {
        ExceptionStr = MaskUrlSecrets(QString::fromUtf8(e.what()));
        BridgeLogException(context + QStringLiteral("_Exception"), ExceptionStr);
    }
}

// The fields that are set choose the request: a form makes it a POST, otherwise a device makes it
// a GET into that device, otherwise it is a GET into text. Errors are recorded for the owner to
// read after the run.
void TGetPostHttpThread::Execute()
{
    try {
        ApplyBridgeHttpOptions();
        if (FPostDataStream != nullptr) {
            const QByteArray reply = BridgeSend(*FHTTP, FPostDataUrl, FPostDataStream);
            // Only the POST reply has its written-out \n sequences turned into line breaks; a GET
            // reply keeps them as sent.
            if (GetResultText != nullptr)
                *GetResultText = withoutLeadingBom(escapedLineBreaks(QString::fromUtf8(reply)));
        } else if (GetResultStream != nullptr) {
            // The device receives the reply's bytes unchanged, without decoding or removal of a
            // byte-order mark.
            GetResultStream->write(BridgeSend(*FHTTP, FPostDataUrl));
        } else {
            const QString text =
                withoutLeadingBom(QString::fromUtf8(BridgeSend(*FHTTP, FPostDataUrl)));
            if (GetResultText != nullptr)
                *GetResultText = text;
        }
    } catch (...) {
        RecordError(QStringLiteral("TGetPostHttpThread.Execute"));
    }
}

void TPostHttpThread::Execute()
{
    try {
        // Checked before anything is sent, so a worker without its form or reply target makes no
        // request. The error ends in ExceptionStr with code 0, like other failures without an HTTP
        // status.
        if (GetResultText == nullptr || MultiPartFormDataStream == nullptr)
            throw ETbBridgeError(0,
                QStringLiteral("The post has no %1%2")
                    .arg(GetResultText == nullptr ? QStringLiteral("reply text ") : QString(),
                        MultiPartFormDataStream == nullptr ? QStringLiteral("form") : QString()));
        ApplyBridgeHttpOptions();
        const QByteArray reply = BridgeSend(*FHTTP, FPostLink, MultiPartFormDataStream);
        *GetResultText = escapedLineBreaks(streamToText(reply));
    } catch (const EKqHttpProtocolError&) {
        // This handler must stay ahead of the general one, which would lose the status code and
        // the body of the server's error answer.
        RecordError(QStringLiteral("TPostHttpThread.Execute"));
    } catch (const std::exception& e) {
        // Only an HTTP status is carried as a code; the poster raises a
        // plain error with the text for everything else.
        ExceptionStr = MaskUrlSecrets(QString::fromUtf8(e.what()));
        BridgeLogException(
            QStringLiteral("TPostHttpThread.Execute_CriticalException"), ExceptionStr);
    }
}

// ------------------------------------------------------------------ client

TGetPostPhp::TGetPostPhp()
{
    // The profile is read once, here. Switching the current profile later does not change an
    // existing client, whose settings can then be altered through its own setters.
    const TBridgeProfile p = BridgeProfiles()->Current();
    FIsCloud = p.IsCloud;
    FHTTPSettings = p.HTTPSettings;
    FOptions = optionsOf(p);
}

TGetPostPhp::~TGetPostPhp() = default;

TKqHttpSetup TGetPostPhp::Setup() const
{
    // Built anew for each request, so changes made through HTTPSettings() or SetCaFile() take
    // effect with the next one.
    return HttpSetupOf(FHTTPSettings, FCaFile);
}

void TGetPostPhp::SetupHTTPClient(TKqHttpThread& worker) const
{
    ApplyProxy(worker.Http());
}

void TGetPostPhp::ApplyProxy(TKqHTTP& http) const
{
    // The caller's procedure takes precedence: when it is set, the settings' proxy is not assigned
    // again here, though a worker's client already received it at construction.
    if (FSetHTTPProxyParamsProc)
        FSetHTTPProxyParamsProc(http);
    else
        http.AssignProxy(Setup().Proxy);
}

void TGetPostPhp::RunAndWait(TKqHttpThread& worker, IBridgeTransferProgress* progress)
{
    // Both flags are reset for each run, so a Cancel() made before this point does not affect it.
    FCancelRequested.store(false);
    FCancelButtonPressed = false;
    worker.start();
    // Waits in slices of 100 ms, which is also about how long a cancel or a progress step may go
    // unnoticed. Event handlers of the program can run inside this call, so the state of this
    // client may be used by them before it returns.
    while (!worker.wait(QDeadlineTimer(100))) {
        QCoreApplication::processEvents();
        // The size stays 0 until a post has set it, so no progress is shown against an unknown
        // total.
        if (progress != nullptr && FTransferContentSize.load() > 0)
            progress->Update(FTransferedBytesCount.load(), FTransferContentSize.load());
        if (FCancelRequested.load() || (progress != nullptr && progress->CancelPressed())) {
            FCancelButtonPressed = true;
            worker.Http().Abort();
            // The thread must have ended before the exception leaves, because the worker holds
            // pointers to the caller's reply and form, and both are destroyed as the stack
            // unwinds.
            while (!worker.wait(QDeadlineTimer(100)))
                QCoreApplication::processEvents();
            throw ETbBridgeAbort();
        }
    }
}

TBridgeFullResponse TGetPostPhp::DoGet(const QString& link, bool inThread)
{
    // Declared before the worker so that it outlives it; the worker writes the reply through a
    // pointer.
    QString reply;
    try {
        TGetPostHttpThread worker(Setup(), FOptions);
        SetupHTTPClient(worker);
        worker.GetResultText = &reply;
        worker.FPostDataUrl = link;
        // Without a thread the request blocks the caller, no events are processed and Cancel() is
        // not looked at.
        if (inThread)
            RunAndWait(worker, nullptr);
        else
            worker.Execute();
        // A failed request also arrives here, since the worker has already caught its error; the
        // handler below is for errors outside the worker's own handling.
        return TBridgeFullResponse::Create(
            worker.FErrorCode, worker.FErrorMessage, worker.ExceptionStr, reply);
    } catch (const std::exception& e) {
        const QString text = MaskUrlSecrets(QString::fromUtf8(e.what()));
        BridgeLogException(QStringLiteral("TGetPostPhp.DoGet"), text);
        return TBridgeFullResponse::Create(0, {}, text, reply);
    }
}

QString TGetPostPhp::GetBridgeHash()
{
    return TBridgeUrlBase::GetBridgeHash();
}

// Works on a temporary client of its own, so Cancel() on the client that asked does not reach this
// request. Null settings leave those of the current profile, which the constructor loaded; the
// timeout and content-length option come from the current profile in either case.
TBridgeFullResponse TGetPostPhp::GetPhpBridgeResponse(bool isCloud, const QString& bridgeUrl,
    const QString& login, const QString& password, const THTTPSetupProc& proxyProc,
    const THTTPClientSettings* settings, TTbAuthHash kind, const QString& caFile)
{
    TGetPostPhp client;
    if (settings != nullptr)
        client.FHTTPSettings = *settings;
    client.FCaFile = caFile;
    const QString link = TBridgeUrlBase::GetVersionURL(bridgeUrl, login, password, isCloud, kind);
    if (proxyProc)
        client.AssignSetHTTPProxyParamsProc(proxyProc);
    return client.DoGet(link, true);
}

// Asks with the current profile's own data, either the cloud or the bridge set of address, login
// and hash kind. The texts and lines of the longer overload are dropped here, leaving the result
// and the version.
bool TGetPostPhp::GetPHPBridgeVersion(TVersion& version)
{
    const TBridgeProfile p = BridgeProfiles()->Current();
    QString versionText, errorText;
    QStringList lines;
    if (p.IsCloud)
        return GetPHPBridgeVersion(p.CloudHost, p.CloudUser, p.CloudPassword, versionText,
            errorText, lines, version, {}, &p.HTTPSettings, true,
            StrToAuthHash(p.CloudAuthHash.trimmed()));
    return GetPHPBridgeVersion(p.BridgeAddress, p.BridgeLogin, p.BridgePassword, versionText,
        errorText, lines, version, {}, &p.HTTPSettings, false,
        StrToAuthHash(p.BridgeAuthHash.trimmed()));
}

bool TGetPostPhp::GetPHPBridgeVersion(const QString& bridgeUrl, const QString& login,
    const QString& password, QString& versionText, QString& errorText, QStringList& lines,
    TVersion& version, const THTTPSetupProc& proxyProc, const THTTPClientSettings* settings,
    bool isCloud, TTbAuthHash kind)
{
    // The outputs are cleared first, so a false result never leaves values of an earlier query in
    // them.
    version = TVersion();
    versionText.clear();
    errorText.clear();
    lines.clear();
    try {
        const TBridgeFullResponse response = GetPhpBridgeResponse(
            isCloud, bridgeUrl, login, password, proxyProc, settings, kind, FCaFile);
        if (response.IsSuccessfulResponse())
            lines = linesOf(response.FResponseStr);
        else
            errorText = response.GetErrorMessage();
        // The cloud answer is parsed even after a failed request, because its body may still be
        // the JSON record. An error text from the request itself wins over the message in that
        // record.
        if (isCloud) {
            const TBridgeVersionResponse v = ParseBridgeVersion(response.FResponseStr);
            if (v.FResponseCode != BridgeCode::Success) {
                if (errorText.isEmpty())
                    errorText = v.FErrorMessage;
                return false;
            }
            UpdateSessionKey(v.FSessionKey);
            versionText = v.FModuleVersion;
            version = BridgeVersionFromText(versionText);
            return true;
        }
        bool ok = false;
        // A plain bridge answers with two lines, a 0 and its version: "0" and "7.49" succeed. The
        // size test comes first so that first() is not reached on an empty list, and ok is needed
        // because toInt also gives 0 for text that is no number. On failure, lines still holds
        // what was received.
        if (lines.size() != 2 || lines.first().trimmed().toInt(&ok) != 0 || !ok)
            return false;
        versionText = lines.at(1);
        version = BridgeVersionFromText(versionText);
        return true;
    } catch (const std::exception& e) {
        errorText = MaskUrlSecrets(QString::fromUtf8(e.what()));
        BridgeLogException(QStringLiteral("TGetPostPhp.GetPHPBridgeVersion"), errorText);
        return false;
    }
}

TBridgeVersionResponse TGetPostPhp::ParseBridgeVersion(const QString& text)
{
    TBridgeVersionResponse r = TBridgeVersionResponse::Create();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Text that is no JSON returns the initial record without a log entry; a valid document that
    // is not an object is logged.
    if (error.error != QJsonParseError::NoError)
        return r;
    const QString context = QStringLiteral("TGetPostPhp.ParseBridgeVersion");
    if (!doc.isObject()) {
        BridgeLogException(context, QStringLiteral("the version reply is no JSON object"));
        return r;
    }
    const QJsonObject obj = doc.object();
    const auto missing = [&](const char* name) {
        if (obj.contains(QLatin1String(name)))
            return false;
        BridgeLogException(
            context, QStringLiteral("the version reply has no \"%1\"").arg(QLatin1String(name)));
        return true;
    };
    if (missing("response_code"))
        return r;
    r.FResponseCode = BridgeJsonNumber(obj.value(QLatin1String("response_code")));
    // The fields are read in order and the first missing one ends the reading. What was read so
    // far is kept, so the code may say Success while later fields still have their initial values.
    if (r.FResponseCode == BridgeCode::Success) {
        if (missing("revision"))
            return r;
        r.FRevision = BridgeJsonNumber(obj.value(QLatin1String("revision")));
        if (missing("module_version"))
            return r;
        // Going through a variant accepts a version sent as a number as well as one sent as a
        // string. The session key below must be a string; another type gives an empty key.
        r.FModuleVersion = obj.value(QLatin1String("module_version")).toVariant().toString();
        if (missing("session_key"))
            return r;
        r.FSessionKey = obj.value(QLatin1String("session_key")).toString();
    } else if (!missing("message")) {
        r.FErrorMessage = obj.value(QLatin1String("message")).toVariant().toString();
    }
    return r;
}

// Strips the keyword wrapping: "$Revision: 7.49 $" becomes "7.49".
QString TGetPostPhp::NormalizeBridgeVersion(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('$'));
    out.remove(QLatin1String("Revision:"));
    return out.trimmed();
}

void TGetPostPhp::RetrieveBridgeVersion(const QString& text)
{
    // A blank text keeps the version known so far, whereas a text that is no number resets it to
    // the one made from 0.0.
    if (text.trimmed().isEmpty())
        return;
    bool ok = false;
    // The C locale fixes the dot as decimal separator, whatever the user's regional settings are.
    const double number = QLocale::c().toDouble(NormalizeBridgeVersion(text), &ok);
    FBridgeVersion = TVersion::FromFloat(ok ? number : 0.0);
}

TVersion TGetPostPhp::BridgeVersionFromText(const QString& text)
{
    QString kept;
    for (QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'))
            kept += c;
    }
    TVersion v;
    const qsizetype dot = kept.indexOf(QLatin1Char('.'));
    bool ok = false;
    // "7.49" gives Major 7 and Minor 49. In "7.49.1" the part after the first dot is "49.1", which
    // is no whole number, so Minor becomes -1. Without a dot Minor keeps its default, and a text
    // without digits gives Major -1.
    const int major = kept.left(dot < 0 ? kept.size() : dot).toInt(&ok);
    v.Major = ok ? major : -1;
    if (dot >= 0) {
        const int minor = kept.mid(dot + 1).toInt(&ok);
        v.Minor = ok ? minor : -1;
    }
    return v;
}

bool TGetPostPhp::FramesPosts() const
{
    // For a bridge that is not a cloud one this rests on FBridgeVersion, which
    // RetrieveBridgeVersion sets; call that before posting.
    return FIsCloud || FBridgeVersion >= TVersion(7, 49, 0, 0);
}

// ------------------------------------------------------------- session keys

bool TGetPostPhp::RenewBridgeConnectorSessionKey()
{
    try {
        const TBridgeProfile p = BridgeProfiles()->Current();
        // Null settings are enough here because the temporary client loads those of the current
        // profile, the same one the login comes from.
        const TBridgeFullResponse response = GetPhpBridgeResponse(true, p.CloudHost, p.CloudUser,
            p.CloudPassword, {}, nullptr, StrToAuthHash(p.CloudAuthHash.trimmed()), FCaFile);
        if (!response.IsSuccessfulResponse())
            return false;
        const TBridgeVersionResponse v = ParseBridgeVersion(response.FResponseStr);
        if (v.FResponseCode != BridgeCode::Success)
            return false;
        UpdateSessionKey(v.FSessionKey);
        return true;
    } catch (const std::exception& e) {
        BridgeLogException(QStringLiteral("TGetPostPhp.RenewBridgeConnectorSessionKey"),
            QString::fromUtf8(e.what()));
        return false;
    }
}

QString TGetPostPhp::RenewBridgeConnectorSessionKey(const QString& profileName)
{
    try {
        const auto p = BridgeProfiles()->ByName(profileName);
        if (!p)
            return {};
        // The profile's settings are passed explicitly, since the temporary client would otherwise
        // use those of the current profile, which may be another one. No CA file is given, so the
        // system's roots apply.
        const TBridgeFullResponse response = GetPhpBridgeResponse(true, p->CloudHost, p->CloudUser,
            p->CloudPassword, {}, &p->HTTPSettings, StrToAuthHash(p->CloudAuthHash.trimmed()));
        if (!response.IsSuccessfulResponse())
            return {};
        const TBridgeVersionResponse v = ParseBridgeVersion(response.FResponseStr);
        if (v.FResponseCode != BridgeCode::Success)
            return {};
        UpdateSessionKey(v.FSessionKey, profileName);
        return v.FSessionKey;
    } catch (const std::exception& e) {
        BridgeLogException(QStringLiteral("TGetPostPhp.RenewBridgeConnectorSessionKey"),
            QString::fromUtf8(e.what()));
        return {};
    }
}

void TGetPostPhp::UpdateSessionKey(const QString& key, const QString& profileName)
{
    // An empty profile name means the current profile. An unknown name or an unchanged key ends
    // the call before anything is written.
    const auto source = BridgeProfiles();
    const QString name = profileName.isEmpty() ? source->Current().Name : profileName;
    const auto profile =
        profileName.isEmpty() ? std::optional(source->Current()) : source->ByName(name);
    if (!profile || profile->CloudSessionKey == key)
        return;
    // The key is tied to its login first, then stored in the profile, and the cache entry is
    // replaced last.
    RememberSessionKeyCredentials(key, profile->CloudUser, profile->CloudPassword);
    source->StoreCloudSessionKey(name, key);
    GetBridgeSessionKey().ClearCachedSessionKey(name);
    GetBridgeSessionKey().UpdateCachedSessionKey(name, key);
}

// -------------------------------------------------------------------- posts

void TGetPostPhp::PostDataToBridge(const QString& sql, const QString& postLink,
    const QString& authValue, IBridgeTransferProgress* progress, QString& reply)
{
    reply.clear();
    FPostLink = postLink;
    // Reset before the work begins and set again on the last line, so every exception on the way
    // leaves it false.
    FPostSuccesfull = false;
    TKqMultipartForm form;
    AddPostFields(form, sql, authValue, FIsCloud, FramesPosts());
    TPostHttpThread worker(Setup(), FOptions);
    SetupHTTPClient(worker);
    // Needed after construction, which set HTTP/1.1: PostTestData may have lowered this client's
    // version.
    worker.Http().SetProtocolVersion(FHTTPVersion);
    worker.GetResultText = &reply;
    worker.FPostLink = postLink;
    worker.MultiPartFormDataStream = &form;
    // Both counters are set before the worker starts, so that RunAndWait does not show the figures
    // of an earlier post.
    FTransferedBytesCount.store(0);
    FTransferContentSize.store(form.Size());
    // The transfer reports its count through an atomic and touches no window; RunAndWait reads it
    // and updates the display on the calling thread.
    worker.Http().SetOnWork([this](const TKqTransferProgress& p) {
        FTransferedBytesCount.store(p.Uploaded);
        return true;
    });
    if (progress != nullptr)
        progress->Start(QStringLiteral("Uploading... (%d of %d bytes)"), form.Size());
    RunAndWait(worker, progress);
    // The exception text, not the code, marks a failure, because errors without an HTTP status may
    // have code 0. With a code of 1 or more, such as 404, the error detail is added on a second
    // line when it is not blank.
    if (!worker.ExceptionStr.isEmpty()) {
        if (worker.FErrorCode < 1)
            throw ETbBridgeError(0, worker.ExceptionStr);
        QString message = worker.ExceptionStr;
        if (!worker.FErrorMessage.trimmed().isEmpty())
            message += QStringLiteral("\r\n") + worker.FErrorMessage.trimmed();
        throw ETbBridgeError(worker.FErrorCode, message);
    }
    // A bridge that ran the statements always answers; nothing at all means
    // the post or the script got lost on the way.
    if (reply.trimmed().isEmpty())
        throw ETbBridgeError(0, QStringLiteral("The bridge sent an empty reply"));
    FPostSuccesfull = true;
}

void TGetPostPhp::PostTestData(const QString& postLink, const QString& authValue)
{
    QString reply;
    try {
        PostDataToBridge(QStringLiteral("SELECT 1"), postLink, authValue, nullptr, reply);
    } catch (const std::exception& e) {
        BridgeLog(QStringLiteral("TGetPostPhp.PostTestData"),
            QStringLiteral("the test post failed, posting with HTTP/1.0 from now on: ")
                + QString::fromUtf8(e.what()));
        // Nothing sets the version back, so this lasts for the life of the client. It concerns
        // PostDataToBridge alone; DoGet keeps the HTTP/1.1 of the worker's constructor.
        FHTTPVersion = TKqHttpVersion::Http1_0;
    }
}

}  // namespace tb
