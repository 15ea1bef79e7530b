/*
 * Turns the reply texts of the bridge into plain records that callers can branch on.
 * ParseFromString tries JSON first and then text separated by bars, while ReadPutSqlReply reads
 * only the bar form and also sorts the code into what the client does next. A reply that cannot be
 * read is reported through the returned record, not by an exception thrown here. The two differ on
 * an empty reply: ParseFromString takes it as success, ReadPutSqlReply as a failure.
 */
#include "db/BridgeTypes.h"

#include "db/BridgeLog.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tb {

namespace {

// A JSON value that is no object: the whole text, nothing around it.
bool isJsonScalar(const QString& text)
{
    static const QRegularExpression scalar(
        QStringLiteral("\\A(?:-?(?:0|[1-9]\\d*)(?:\\.\\d+)?(?:[eE][+-]?\\d+)?|\"(?:[^\"\\\\]|\\\\.)"
                       "*\"|true|false|null)\\z"));
    return scalar.match(text).hasMatch();
}

}  // namespace

int BridgeJsonNumber(const QJsonValue& value)
{
    // toInt gives 0 for a number with a fraction or outside the int range, so 20.5 becomes 0,
    // while the text " 26 " becomes 26.
    if (value.isDouble())
        return value.toInt();
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    return 0;
}

namespace {

QString withoutTrailingBar(QString text)
{
    // One bar at most is removed: "a||" becomes "a|".
    if (text.endsWith(QLatin1Char('|')))
        text.chop(1);
    return text;
}

}  // namespace

// ------------------------------------------------------------ TBridgeResponse

TBridgeResponse TBridgeResponse::Create(int code, const QString& message)
{
    TBridgeResponse r;
    r.FResponseCode = code;
    r.FResponseMessage = message;
    return r;
}

bool TBridgeResponse::Parse(const QString& text)
{
    // Both fields are reset first, so a record used again keeps nothing of the previous reply.
    FResponseMessage.clear();
    FResponseCode = BridgeCode::NotRead;
    if (text.startsWith(QLatin1String("1|"))) {
        FResponseCode = BridgeCode::Success;
        FResponseMessage = text.mid(2);
    } else if (text.startsWith(QLatin1String("0|"))) {
        FResponseCode = 0;
        FResponseMessage = text.mid(2);
    }
    return FResponseCode == BridgeCode::Success;
}

TBridgeResponse TBridgeResponse::ParseFromString(const QString& text, int defaultCode)
{
    TBridgeResponse r;
    const QString context = QStringLiteral("TBridgeResponse.ParseFromString");
    // Without this test a reply of just 26 would reach the bar-separated reading below and count
    // as a code. "26|" does not match and still gets there.
    if (isJsonScalar(text)) {
        BridgeLogException(
            context, QStringLiteral("the reply is a JSON value, not an object: ") + text);
        return r;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && doc.isArray()) {
        BridgeLogException(context, QStringLiteral("the reply is a JSON array: ") + text);
        return r;
    }
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject obj = doc.object();
        if (!obj.contains(QLatin1String("response_code"))) {
            BridgeLogException(context, QStringLiteral("no \"response_code\" in ") + text);
            return r;
        }
        r.FResponseCode = BridgeJsonNumber(obj.value(QLatin1String("response_code")));
        if (r.FResponseCode != BridgeCode::Success) {
            // The code is already set at this point, so a refusal without a message still returns
            // its code, with an empty text.
            if (!obj.contains(QLatin1String("message"))) {
                BridgeLogException(context, QStringLiteral("no \"message\" in ") + text);
                return r;
            }
            r.FResponseMessage = obj.value(QLatin1String("message")).toVariant().toString();
        }
        return r;
    }

    // Text that is not valid JSON, a damaged object included, is read here. "19|disk full|" splits
    // into 19, "disk full" and an empty last piece, which is dropped, giving code 19 and the
    // message "disk full".
    QStringList pieces = text.trimmed().split(QLatin1Char('|'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    if (pieces.isEmpty()) {
        r.FResponseCode = BridgeCode::Success;
        return r;
    }
    bool ok = false;
    const int code = pieces.first().trimmed().toInt(&ok);
    r.FResponseCode = ok ? code : defaultCode;
    // A lone piece stays and becomes the message, so "abc" keeps its text under defaultCode. With
    // more pieces the first is dropped even when it was no number: "abc|def" leaves "def".
    if (pieces.size() > 1)
        pieces.removeFirst();
    if (r.FResponseCode != BridgeCode::Success && !pieces.isEmpty())
        r.FResponseMessage = pieces.join(QLatin1Char('|'));
    // In the bar form 0 also means success, unlike in Parse and in the JSON branch. This comes
    // after the message is taken, so "0|text" ends as code 20 with "text" kept. A defaultCode of 0
    // turns into success in the same way.
    if (r.FResponseCode == 0)
        r.FResponseCode = BridgeCode::Success;
    return r;
}

// -------------------------------------------------------- TBridgeFullResponse

TBridgeFullResponse TBridgeFullResponse::Create(int errorCode, const QString& errorMessage,
    const QString& exceptionStr, const QString& responseStr)
{
    return {errorCode, errorMessage, exceptionStr, responseStr};
}

bool TBridgeFullResponse::IsSuccessfulResponse() const
{
    return FErrorCode == 0 && FErrorMessage.isEmpty() && FExceptionStr.isEmpty();
}

QString TBridgeFullResponse::ToString() const
{
    if (IsSuccessfulResponse())
        return QStringLiteral("Response Successful: ") + FResponseStr;
    QString out = QStringLiteral("Response ErrorCode: ") + QString::number(FErrorCode);
    if (!FErrorMessage.isEmpty())
        out += QStringLiteral(" ErrorMessage: ") + FErrorMessage;
    if (!FExceptionStr.isEmpty())
        out += QStringLiteral(" ExceptionStr: ") + FExceptionStr;
    if (!FResponseStr.isEmpty())
        out += QStringLiteral(" ResponseStr: ") + FResponseStr;
    return out;
}

QString TBridgeFullResponse::GetErrorMessage() const
{
    // FErrorMessage is used only for an unreachable host. For other codes the result is
    // FExceptionStr, even when that is empty; ToString shows both.
    return FErrorCode == BridgeCode::HostUnreachable ? FErrorMessage : FExceptionStr;
}

// ----------------------------------------------------- TBridgeVersionResponse

TBridgeVersionResponse TBridgeVersionResponse::Create(int responseCode, const QString& errorMessage)
{
    TBridgeVersionResponse r;
    r.FResponseCode = responseCode;
    r.FErrorMessage = errorMessage;
    return r;
}

// -------------------------------------------------------------------- errors

ETbBridgeError::ETbBridgeError(int errorCode, const QString& message)
    : Exception(message), errorCode_(errorCode)
{
}

// Derived from ETbBridgeError, so a handler for the cancel must stand before one for the base
// class.
ETbBridgeAbort::ETbBridgeAbort() : ETbBridgeError(0, QStringLiteral("Operation aborted")) { }

// ------------------------------------------------------------ put_sql replies

TPutSqlReply ReadPutSqlReply(const QString& reply)
{
    TPutSqlReply r;
    const QString text = reply.trimmed();
    if (text.isEmpty()) {
        r.message = QStringLiteral("The bridge sent an empty reply");
        return r;
    }
    const QStringList pieces = text.split(QLatin1Char('|'));
    bool ok = false;
    r.code = pieces.first().trimmed().toInt(&ok);
    // kind is still Failed here, so text without a leading number, such as an HTML page, is not
    // posted again and is shown whole.
    if (!ok) {
        r.code = BridgeCode::NotRead;
        r.message = text;
        return r;
    }
    const QString rest = withoutTrailingBar(pieces.mid(1).join(QLatin1Char('|')));
    switch (r.code) {
    case 0:
    case BridgeCode::Success:
        r.kind = TPutSqlReply::Done;
        break;
    case BridgeCode::RetryBatch:
        r.kind = TPutSqlReply::RetryBatch;
        r.message = rest;
        break;
    case BridgeCode::StatementFailed: {
        // ok is still true from reading the code, so it has to be cleared by hand when there is no
        // second piece. The reply then stays Failed, though code remains 22.
        const int n = pieces.size() > 1 ? pieces.at(1).trimmed().toInt(&ok) : (ok = false, 0);
        if (!ok) {
            r.message = QStringLiteral("Incorrect bridge response 1");
            break;
        }
        r.kind = TPutSqlReply::StatementFailed;
        r.failedStatement = n;
        // The message starts after the statement number: "22|3|Duplicate entry|" gives
        // failedStatement 3 and "Duplicate entry". Bars inside the message survive, because the
        // pieces are joined again.
        r.message = withoutTrailingBar(pieces.mid(2).join(QLatin1Char('|')));
        break;
    }
    case BridgeCode::SessionKeyRejected:
        r.kind = TPutSqlReply::SessionKeyRejected;
        r.message = rest;
        break;
    default:
        r.kind = TPutSqlReply::Other;
        r.message = rest;
    }
    return r;
}

}  // namespace tb
