#pragma once
// The small REST layer under the Sheets and Drive clients: a request knows
// its address, query, method and body; the service client sends it with the
// account's bearer token, and after a 401 answer renews the token once and
// sends it once more. Path segments and query values are percent-encoded
// each on its own. Only status 200 counts as success.
// Any thread: each call makes its own HTTP client; token renewals go through
// the sign-in object's lock.

#include "sources/cloud/KqWebServer.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TOAuth2;

enum class TRequestMethod { rmGet, rmPost };

struct TAPIsResponse {
    int FCode = 0;  // HTTP status; 0 when nothing was received
    QString FContentType;
    QString FResponseStr;  // the body, or the error text when nothing came back

    void Clear() { *this = TAPIsResponse(); }
    bool GetIsBadAuthHeader() const { return FCode == 401; }
    bool GetIsSuccessful() const { return FCode == 200; }
};

class TAPIsRequest {
public:
    virtual ~TAPIsRequest() = default;

    // Scheme and host (and any fixed path prefix), without a trailing "/".
    virtual QString GetBaseUrl() const = 0;
    // The path after the base, one unencoded segment each.
    virtual QStringList GetPath() const { return {}; }
    // Put after the encoded path as it stands: a method name such as
    // ":append", whose colon must not be encoded.
    virtual QString GetPathSuffix() const { return {}; }
    virtual TRedirectQuery GetQuery() const = 0;
    // Adds computed query conditions; runs once, before the first address.
    virtual void Prepare() { FNeedPrepare = false; }

    QString GetRequestUrl();
    TAPIsRequest& SetBody(const QString& ABody)
    {
        FRequestBody = ABody;
        return *this;
    }

    TRequestMethod FRequestMethod = TRequestMethod::rmGet;
    QString FRequestBody;
    bool FNeedPrepare = true;
    TAPIsResponse FResponse;
};

// A request whose parts are given (the Sheets and Drive requests build on it).
class TSimpleAPIsRequest : public TAPIsRequest {
public:
    TSimpleAPIsRequest(QString ABaseUrl, QStringList APath, TRedirectQuery AQuery = {},
        TRequestMethod AMethod = TRequestMethod::rmGet)
        : baseUrl_(std::move(ABaseUrl)), path_(std::move(APath)), query_(std::move(AQuery))
    {
        FRequestMethod = AMethod;
    }
    QString GetBaseUrl() const override { return baseUrl_; }
    QStringList GetPath() const override { return path_; }
    TRedirectQuery GetQuery() const override { return query_; }

private:
    QString baseUrl_;
    QStringList path_;
    TRedirectQuery query_;
};

// Google's message of an error answer ("error"."message"), else the body's
// first 500 characters; empty when there is neither.
QString GoogleErrorMessage(const TAPIsResponse& AResponse);

class TServiceClient {
public:
    // The account's sign-in object, shared so that a running call keeps it.
    explicit TServiceClient(std::shared_ptr<TOAuth2> AOAuth2) : FOAuth2(std::move(AOAuth2)) { }
    virtual ~TServiceClient() = default;

    // Sends the request; true when the answer's status is 200. The response
    // holds status and body either way (status 0 and the error text when no
    // answer came).
    bool ExecRequest(TAPIsRequest& ARequest);

protected:
    virtual void DoExecRequest(TAPIsRequest& ARequest);

private:
    std::shared_ptr<TOAuth2> FOAuth2;
};

}  // namespace tb
