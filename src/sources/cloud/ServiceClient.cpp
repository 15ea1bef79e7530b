/*
 * Builds a request's address and sends it with the account's bearer token, leaving the outcome in
 * the request's own response. An expired token is renewed before the first send, and a 401 answer
 * leads to at most one more renewal and send. HTTP errors thrown by the client end up as a status
 * and text in the response, so callers judge by ExecRequest's result.
 */
#include "sources/cloud/ServiceClient.h"

#include "foundation/LogFacade.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "sources/cloud/OAuth2.h"
#include "sources/cloud/UrlBuilder.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tb {

// Prepare must run before GetQuery, since it may add conditions to the query. An override has to
// clear FNeedPrepare, or it would run again for each address. An empty base gives an empty
// address, which DoExecRequest does not send.
QString TAPIsRequest::GetRequestUrl()
{
    if (FNeedPrepare)
        Prepare();
    QString url = GetBaseUrl();
    if (url.isEmpty())
        return {};
    // Encoding segment by segment keeps a slash inside a name from splitting the path: "a/b" is
    // added as "/a%2Fb".
    for (const QString& segment : GetPath())
        url += QLatin1Char('/') + UrlEncodeValue(segment);
    url += GetPathSuffix();
    TUrlBuilder builder(url);
    for (const auto& param : GetQuery())
        builder.SetParam(param.first, param.second);
    return builder.BuildUrl();
}

// Each step of the lookup gives an empty value when the body is no JSON or lacks the member, so no
// check is needed before the fallback.
QString GoogleErrorMessage(const TAPIsResponse& AResponse)
{
    const QString message = QJsonDocument::fromJson(AResponse.FResponseStr.toUtf8())
                                .object()
                                .value(QLatin1String("error"))
                                .toObject()
                                .value(QLatin1String("message"))
                                .toString();
    return message.isEmpty() ? AResponse.FResponseStr.trimmed().left(500) : message;
}

bool TServiceClient::ExecRequest(TAPIsRequest& ARequest)
{
    DoExecRequest(ARequest);
    return ARequest.FResponse.GetIsSuccessful();
}

void TServiceClient::DoExecRequest(TAPIsRequest& ARequest)
{
    TAPIsResponse& response = ARequest.FResponse;
    // A request object may be sent again; clearing first means an early return leaves status 0 and
    // not the previous answer.
    response.Clear();
    const QString url = ARequest.GetRequestUrl();
    if (url.isEmpty() || !FOAuth2)
        return;
    // A token stored long ago is renewed before it is sent at all.
    // A failed renewal ends the request: the stale token would only be
    // refused and renewed again.
    if (FOAuth2->Token().IsExpired() && !FOAuth2->Token().RefreshToken().isEmpty()
        && !FOAuth2->EnsureFreshToken()) {
        response.FResponseStr = FOAuth2->LastError();
        LogStr(response.FResponseStr, QStringLiteral("TServiceClient.DoExecRequest"));
        return;
    }
    const QByteArray body = ARequest.FRequestBody.toUtf8();
    // One renewal and one second send: a server that keeps refusing fresh
    // tokens ends the request instead of holding it in a loop.
    for (bool renewed = false;; renewed = true) {
        TKqHTTP http;
        SetupCloudHttp(http, FOAuth2->CaFile());
        // Kept so that EnsureFreshToken can tell whether the refused token is still the current
        // one or another thread has already replaced it.
        const QString sent = FOAuth2->Token().AccessToken();
        http.SetCustomHeaders({QByteArrayLiteral("Cache-Control: no-cache"),
            FOAuth2->GetAuthorizationHeader().toUtf8()});
        try {
            const QByteArray answer = ARequest.FRequestMethod == TRequestMethod::rmPost
                ? http.Post(url, body, QStringLiteral("application/json"))
                : http.Get(url);
            response.FCode = http.ResponseCode();
            response.FContentType = http.ResponseHeader(QStringLiteral("Content-Type"));
            response.FResponseStr = QString::fromUtf8(answer);
            return;
        } catch (const EKqHttpProtocolError& e) {
            response.FCode = e.ErrorCode();
            response.FResponseStr = QString::fromUtf8(e.ErrorBody());
            // The continue runs the loop's step, which sets renewed, so a second 401 falls through
            // to the log and ends the request.
            if (response.GetIsBadAuthHeader() && !renewed && FOAuth2->EnsureFreshToken(sent))
                continue;
            LogStr(e.Message() + QStringLiteral(" ") + response.FResponseStr,
                QStringLiteral("TServiceClient.DoExecRequest"));
            return;
        } catch (const EKqHttpError& e) {
            // Set explicitly because a second send that gets no answer would otherwise still show
            // the 401 of the first.
            response.FCode = 0;
            response.FResponseStr = e.Message();
            return;
        }
    }
}

}  // namespace tb
