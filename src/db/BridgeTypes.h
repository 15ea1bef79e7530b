#pragma once
// Reply records and the error type shared by every user of the bridge, and
// the readers of the bridge's reply forms. Plain values: any thread.

#include "foundation/Exception.h"

#include <QtCore/QString>

class QJsonValue;

namespace tb {

// Reply codes of the bridge and the cloud connector.
namespace BridgeCode {
inline constexpr int Success = 20;
inline constexpr int DoNotRetry = 19;
inline constexpr int RetryBatch = 21;
inline constexpr int StatementFailed = 22;
inline constexpr int SessionKeyRejected = 26;
inline constexpr int HostUnreachable = 11004;
inline constexpr int NotRead = -1;
}  // namespace BridgeCode

// A "1|"/"0|" prefixed reply, or a code-and-text / JSON reply.
struct TBridgeResponse {
    int FResponseCode = BridgeCode::NotRead;
    QString FResponseMessage;

    static TBridgeResponse Create(int code, const QString& message);
    // "1|payload" gives 20 and the payload, "0|text" gives 0 and the text,
    // anything else -1; true for 20.
    bool Parse(const QString& text);
    // A JSON object with "response_code" / "message", or "code|text...".
    static TBridgeResponse ParseFromString(const QString& text, int defaultCode);
};

// The transport outcome of one request.
struct TBridgeFullResponse {
    int FErrorCode = 0;  // HTTP status of a protocol error, or socket error number
    QString FErrorMessage;
    QString FExceptionStr;
    QString FResponseStr;

    static TBridgeFullResponse Create(int errorCode, const QString& errorMessage,
        const QString& exceptionStr, const QString& responseStr);
    bool IsSuccessfulResponse() const;
    QString ToString() const;
    QString GetErrorMessage() const;
};

// The cloud connector's JSON reply to get_version.
struct TBridgeVersionResponse {
    int FResponseCode = 0;
    int FRevision = 0;
    QString FModuleVersion;
    QString FSessionKey;
    QString FErrorMessage;

    static TBridgeVersionResponse Create() { return {}; }
    static TBridgeVersionResponse Create(int responseCode, const QString& errorMessage);
    bool IsSuccessfulResponse() const { return FResponseCode == BridgeCode::Success; }
    bool IsEmpty() const { return FResponseCode < 1 && FErrorMessage.isEmpty(); }
};

class ETbBridgeError : public Exception {
public:
    ETbBridgeError(int errorCode, const QString& message);
    virtual ~ETbBridgeError() = default;
    static ETbBridgeError CreateError(int errorCode, const QString& message)
    {
        return ETbBridgeError(errorCode, message);
    }
    int ErrorCode() const { return errorCode_; }
    QString Message() const { return message(); }

private:
    int errorCode_;
};

// The user cancelled a bridge transfer; ends the operation without a message.
class ETbBridgeAbort : public ETbBridgeError {
public:
    ETbBridgeAbort();
};

// A JSON member read as a number: 0 when it is none (a text of digits counts).
int BridgeJsonNumber(const QJsonValue& value);

// What the client does with the reply to a put_sql post.
struct TPutSqlReply {
    enum Kind {
        Done,  // every statement ran
        RetryBatch,  // 21: post the same batch again
        StatementFailed,  // 22: statements before FailedStatement ran
        SessionKeyRejected,  // 26: renew the session key
        Failed,  // nothing to retry: not a reply of the bridge
        Other  // another number: post again, up to three attempts
    };
    Kind kind = Failed;
    int code = BridgeCode::NotRead;
    int failedStatement = 0;  // 1-based, for StatementFailed
    QString message;
};
// An empty reply is a failure: a bridge that ran the statements always
// answers, so silence means the post was lost or the script died.
TPutSqlReply ReadPutSqlReply(const QString& reply);

}  // namespace tb
