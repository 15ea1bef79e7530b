// The connection checks of TBridgeController: is the bridge file or the
// cloud connector there, which version does it run, and (cloud) a fresh
// session key. No check raises; the outcome is the result and LastResultStr.
#include "db/BridgeCheckTexts.h"
#include "db/BridgeController.h"
#include "db/BridgeLog.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/InternetUtils.h"
#include "settings/ConfigItem.h"

namespace tb {

namespace {

const QString kTestContext = QStringLiteral("TBridgeController.TestBridgeConnection");
const QString kCloudContext = QStringLiteral("TBridgeController.CheckCloudConnection");

// CRLF has to be replaced before the lone CR; the other way round each CRLF would become two line
// ends and put an empty line between the code and the version. "0\r\n7.60\r\n" gives "0" and
// "7.60".
QStringList replyLines(const QString& reply)
{
    QString text = reply;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // An empty reply splits into one empty string. Dropping trailing empty lines turns that into
    // an empty list, which is why the caller asks isEmpty() before it takes the first line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A request that failed on the way or with an HTTP error status, as an
// error text.
bool transportFailed(const TBridgeFullResponse& r, QString& message)
{
    // One sign of failure is enough. All three are needed because a response can carry a text
    // without a code, or a code without a text.
    if (r.FExceptionStr.isEmpty() && r.FErrorCode == 0 && r.FErrorMessage.isEmpty())
        return false;
    message = r.GetErrorMessage();
    if (message.isEmpty())
        message = r.FExceptionStr;
    return true;
}

}  // namespace

bool TBridgeController::NeedsTls(const QString& url)
{
    return url.trimmed().toLower().startsWith(QLatin1String("https://"));
}

QString TBridgeController::GetBridgeErrorText(const QString& message)
{
    // The two numbers are looked for as text anywhere in the message, so this depends on the
    // message quoting its code. Other messages are shown to the user in full.
    if (message.contains(QLatin1String("404")) || message.contains(QLatin1String("11004")))
        return BridgeCheckText::UnableToResolveBridgeUrl;
    return BridgeCheckText::Format(BridgeCheckText::TestFailedError, message);
}

bool TBridgeController::TestBridgeConnection(bool showSplash, bool showMessage)
{
    // The two flags matter for the cloud check alone; the bridge check puts nothing on the screen
    // and reports through LastResultStr().
    if (isCloud_)
        return CheckCloudConnection(showSplash, showMessage);
    return CheckBridgeConnection();
}

bool TBridgeController::CheckBridgeConnection()
{
    // The results of an earlier check go first, so that a check that fails halfway cannot leave an
    // old version behind as if it had just been read.
    bridgeVersion_.clear();
    versionResponse_ = TBridgeVersionResponse::Create();
    try {
        // The version query always authenticates with MD5.
        const TBridgeFullResponse response = TGetPostPhp::GetPhpBridgeResponse(
            false, Address(), Login(), Password(), {}, &httpSettings_, TTbAuthHash::MD5, caFile_);
        QString error;
        if (transportFailed(response, error)) {
            BridgeLogException(kTestContext, error);
            lastResultStr_ = GetBridgeErrorText(error);
            return false;
        }
        QStringList lines = replyLines(response.FResponseStr);
        bool isNumber = false;
        // The reply must begin with a line holding a number, and 0 means success. An HTML error
        // page or an empty reply leaves isNumber false and is shown to the user whole.
        const int code = lines.isEmpty() ? 0 : lines.first().trimmed().toInt(&isNumber);
        if (!isNumber) {
            lastResultStr_ = BridgeCheckText::Format(
                BridgeCheckText::TestFailedResponse, response.FResponseStr.trimmed());
            return false;
        }
        lines.removeFirst();
        const QString rest = lines.join(QLatin1Char('\n')).trimmed();
        if (code != 0) {
            lastResultStr_ = BridgeCheckText::Format(BridgeCheckText::TestFailedResponse, rest);
            BridgeLog(kTestContext, lastResultStr_);
            return false;
        }
        // After the code line, "0\n8.1\nmore" gives the version "8.1", while the text for the user
        // shows "8.1\nmore". A bare "0" passes with an empty version, which PostBridgeData treats
        // as not detected.
        bridgeVersion_ = lines.isEmpty() ? QString() : lines.first().trimmed();
        lastResultStr_ = BridgeCheckText::Format(BridgeCheckText::TestSuccessful, rest);
        return true;
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        BridgeLogException(kTestContext, message);
        lastResultStr_ = GetBridgeErrorText(message);
        return false;
    }
}

bool TBridgeController::CheckCloudConnection(bool showSplash, bool showMessage)
{
    bridgeVersion_.clear();
    versionResponse_ = TBridgeVersionResponse::Create();
    TBridgeVersionResponse v;
    if (showSplash && display_)
        display_->ShowSplash(BridgeCheckText::Working);
    try {
        const TBridgeFullResponse response = TGetPostPhp::GetPhpBridgeResponse(true, Address(),
            Login(), Password(), {}, &httpSettings_, cloudSettings_.FAuthHash, caFile_);
        // Only a response without any sign of failure is parsed. An unreachable host keeps its own
        // code and message, so that the branches below can show that message unaltered.
        if (response.FErrorCode == 0 && response.FErrorMessage.isEmpty()
            && response.FExceptionStr.isEmpty())
            v = TGetPostPhp::ParseBridgeVersion(response.FResponseStr);
        else if (response.FErrorCode == BridgeCode::HostUnreachable)
            v = TBridgeVersionResponse::Create(BridgeCode::HostUnreachable, response.FErrorMessage);
    } catch (const std::exception& e) {
        v.FErrorMessage = QString::fromUtf8(e.what());
        lastResultStr_ = GetBridgeErrorText(v.FErrorMessage);
    }
    // Stands behind the handler, so the splash goes away after a failed request too. The condition
    // is the one that showed it, which keeps the two calls paired.
    if (showSplash && display_)
        display_->HideSplash();
    versionResponse_ = v;
    if (v.FResponseCode == BridgeCode::Success) {
        bridgeVersion_ = v.FModuleVersion;
        // GetHash() reads the key from the member, so a post that follows in this object uses the
        // fresh one. UpdateSessionKey gets it as well, under the profile's name, or under an empty
        // name when the host has no profile.
        cloudSessionKey_ = v.FSessionKey;
        TConfigItem* profile = host_.Profile();
        TGetPostPhp::UpdateSessionKey(v.FSessionKey, profile ? profile->Name() : QString());
        lastResultStr_ =
            BridgeCheckText::Format(BridgeCheckText::CloudTestSuccessful, bridgeVersion_);
        if (showMessage && display_)
            display_->ShowInformation(lastResultStr_);
        return true;
    }
    // The order of the tests matters: codes of zero and below get the general advice, the
    // unreachable host its own message, and what remains is the connector's answer, which is
    // quoted and logged.
    if (v.FResponseCode <= 0) {
        lastResultStr_ = BridgeCheckText::CloudTestFailedError;
    } else if (v.FResponseCode == BridgeCode::HostUnreachable) {
        lastResultStr_ = v.FErrorMessage;
    } else {
        lastResultStr_ =
            BridgeCheckText::Format(BridgeCheckText::CloudTestFailedResponse, v.FErrorMessage);
        BridgeLog(kCloudContext, lastResultStr_);
    }
    return false;
}

QString TBridgeController::GetBridgeVersion(bool showSplash, bool normalize)
{
    // Runs a whole check each time instead of using a stored version. For the cloud this also
    // replaces the session key, so a caller must read GetHash() after this call, not before.
    if (!TestBridgeConnection(showSplash, false))
        return {};
    return normalize ? TGetPostPhp::NormalizeBridgeVersion(bridgeVersion_) : bridgeVersion_;
}

bool TBridgeController::BridgeSelfTest()
{
    if (isCloud_) {
        // The connector shows its own test page in the browser; the result returned here comes
        // from a separate, silent check.
        if (display_)
            display_->OpenUrl(GetBridgeUrlBase().GenerateBridgeUrl(Address(), true).GetUrl());
        return CheckCloudConnection(false, false);
    }
    if (display_)
        display_->ShowSplash(BridgeCheckText::TestingBridge);
    bool ok = false;
    try {
        TGetPostPhp client;
        client.HTTPSettings() = httpSettings_;
        client.SetCaFile(caFile_);
        const TBridgeFullResponse response = client.DoGet(
            NormalizeUrl(Address().trimmed() + QStringLiteral("?task=self_test")), true);
        QString error;
        if (transportFailed(response, error)) {
            BridgeLogException(QStringLiteral("TBridgeController.BridgeSelfTest()"), error);
            lastResultStr_ = GetBridgeErrorText(error);
        } else {
            // The answer is passed on as it came, without looking for a result code: true means
            // that the request got through, and the text tells the user how the test went.
            lastResultStr_ = response.FResponseStr;
            ok = true;
        }
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        BridgeLogException(QStringLiteral("TBridgeController.BridgeSelfTest()"), message);
        lastResultStr_ = GetBridgeErrorText(message);
    }
    if (display_)
        display_->HideSplash();
    return ok;
}

}  // namespace tb
