#pragma once
// What the cloud account tests share: the Google stand-in of the run
// (tests/support/google_peer.py) with a client id of the test's own, its
// request log, a browser that fetches the sign-in address over it and
// follows the redirect to the loopback receiver, and a waiting dialog
// without a window. Main thread.

#include "app/AppSettings.h"
#include "foundation/Log.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"
#include "sources/cloud/OAuth2.h"
#include "sources/cloud/UrlBuilder.h"
#include "support/SourcePeers.h"
#include "support/WaitUntil.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tb::cloudtest {

using test::Env;

// A client id and secret of the test's own: the stand-in keeps its scripted
// answers per client id, and the log's lines of this test are told apart by it.
inline TGoogleEndpoints CloudTestEndpoints()
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(16);
    TGoogleEndpoints e;
    e.authUrl = e.tokenUrl = e.issuer = Env("TB_TEST_GOOGLE_URL");
    e.clientId = QStringLiteral("1000%1-test.apps.example.test").arg(tag);
    e.clientSecret = QStringLiteral("client-secret-") + tag;
    e.caFile = Env("TB_TEST_CA_FILE");
    return e;
}

// The client as the deployment values of the settings (TAppManagerSettings).
inline void UseCloudTestEndpoints(const TGoogleEndpoints& AClient)
{
    ManagerSettings().SetSettings(ServiceKeys::GoogleClientId, AClient.clientId);
    ManagerSettings().SetSettings(ServiceKeys::GoogleClientSecret, AClient.clientSecret);
    ManagerSettings().SetSettings(ServiceKeys::GoogleAuthUrl, AClient.authUrl);
    ManagerSettings().SetSettings(ServiceKeys::GoogleTokenUrl, AClient.tokenUrl);
    ManagerSettings().SetSettings(ServiceKeys::GoogleIssuer, AClient.issuer);
    ManagerSettings().SetSettings(ServiceKeys::CaFile, AClient.caFile);
}

inline QByteArray CloudPeerPost(const QString& APath, const QString& AForm)
{
    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    TKqHttpSetup setup;
    setup.CaFile = Env("TB_TEST_CA_FILE");
    http.Setup(&setup);
    return http.Post(Env("TB_TEST_GOOGLE_URL") + APath, AForm.toUtf8(),
        QStringLiteral("application/x-www-form-urlencoded"));
}

// The next request of AKind ("auth", "token", "api", "email") for the client
// does what AAction says (see google_peer.py).
inline void ScriptPeer(
    const TGoogleEndpoints& AClient, const QString& AKind, const QString& AAction)
{
    CloudPeerPost(QStringLiteral("/_script"),
        TUrlBuilder(QString())
            .SetParam(QStringLiteral("client_id"), AClient.clientId)
            .SetParam(QStringLiteral("kind"), AKind)
            .SetParam(QStringLiteral("action"), AAction)
            .BuildQuery());
}

// Every request the stand-in logged, as it logged them.
inline QList<QJsonObject> CloudPeerLog()
{
    QList<QJsonObject> entries;
    QFile file(Env("TB_TEST_GOOGLE_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    return entries;
}

// The decoded fields of a logged request's query or form body.
inline QUrlQuery CloudQueryOf(const QJsonObject& AEntry)
{
    const QString target = AEntry.value(QLatin1String("target")).toString();
    const qsizetype mark = target.indexOf(QLatin1Char('?'));
    return QUrlQuery(mark < 0 ? QString() : target.mid(mark + 1));
}

inline QUrlQuery CloudBodyOf(const QJsonObject& AEntry)
{
    return QUrlQuery(AEntry.value(QLatin1String("body"))
                         .toString()
                         .replace(QLatin1Char('+'), QStringLiteral("%20")));
}

inline QString CloudField(const QUrlQuery& AQuery, const char* AName)
{
    return AQuery.queryItemValue(QLatin1String(AName), QUrl::FullyDecoded);
}

// The logged requests of a path that carry the client's id in query or body.
inline QList<QJsonObject> CloudPeerRequests(const TGoogleEndpoints& AClient, const QString& APath)
{
    QList<QJsonObject> found;
    for (const QJsonObject& entry : CloudPeerLog()) {
        if (entry.value(QLatin1String("path")).toString() != APath)
            continue;
        if (CloudField(CloudQueryOf(entry), "client_id") == AClient.clientId
            || CloudField(CloudBodyOf(entry), "client_id") == AClient.clientId)
            found.append(entry);
    }
    return found;
}

// The token renewals the stand-in answered for the client.
inline int CloudRefreshCount(const TGoogleEndpoints& AClient)
{
    int count = 0;
    for (const QJsonObject& entry : CloudPeerRequests(AClient, QStringLiteral("/token")))
        count += CloudField(CloudBodyOf(entry), "grant_type") == QLatin1String("refresh_token");
    return count;
}

// The revocations of the token (POSTs with the token in the body).
inline int CloudRevokeCount(const QString& AToken)
{
    int count = 0;
    for (const QJsonObject& entry : CloudPeerLog())
        count += entry.value(QLatin1String("path")).toString() == QLatin1String("/revoke")
            && entry.value(QLatin1String("method")).toString() == QLatin1String("POST")
            && CloudField(CloudBodyOf(entry), "token") == AToken;
    return count;
}

// The requests whose address holds the tag (a query of the test's own).
inline int CloudSendCount(const QString& ATag)
{
    int count = 0;
    for (const QJsonObject& entry : CloudPeerLog())
        count += entry.value(QLatin1String("target")).toString().contains(ATag);
    return count;
}

// A browser: fetches the sign-in address over the stand-in in a thread of
// its own (the receiver answers in the main thread) and follows the redirect
// to the loopback address, as a browser would. ARewrite may change the
// redirect address before it is followed.
class TCloudTestBrowser {
public:
    std::function<QString(const QString&)> rewrite;
    bool post = false;  // the redirect sent as a POST (no browser does)
    std::atomic<bool> done{false};
    QString redirect;  // the address the stand-in sent the browser to
    QString page;  // what the loopback receiver answered
    int opened = 0;

    ~TCloudTestBrowser() { join(); }

    TBrowserOpener opener()
    {
        return [this](const QString& AUrl) {
            ++opened;
            join();
            done = false;
            thread_ = std::thread([this, AUrl] { browse(AUrl); });
            return true;
        };
    }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    void browse(const QString& AUrl)
    {
        try {
            TKqHTTP http;
            TKqHTTP::SetDefaultParams(http);
            TKqHttpSetup setup;
            setup.CaFile = qEnvironmentVariable("TB_TEST_CA_FILE");
            http.Setup(&setup);
            http.SetHandleRedirects(false);
            http.Get(AUrl);
            QString location = http.ResponseHeader(QStringLiteral("Location"));
            if (rewrite)
                location = rewrite(location);
            redirect = location;
            TKqHTTP loopback;
            TKqHTTP::SetDefaultParams(loopback);
            try {
                page = QString::fromUtf8(post
                        ? loopback.Post(location, QByteArray(), QStringLiteral("text/plain"))
                        : loopback.Get(location));
            } catch (const EKqHttpProtocolError& e) {
                page = QString::fromUtf8(e.ErrorBody());
            }
        } catch (const std::exception& e) {
            page = QString::fromUtf8(e.what());
        }
        done = true;
    }

    std::thread thread_;
};

// The waiting dialog without a window: it runs the events until Close(), or
// gives up (Cancel) once the browser is done and the receiver has had time
// to close it. What it saw while it waited is kept.
class TCloudTestWaitDialog : public IAuthWaitDialog {
public:
    struct TShared {
        int shown = 0;
        int closed = 0;
        bool cancelled = false;
        QList<QHostAddress> listening;
        std::function<bool()> cancelWhen;
    };
    explicit TCloudTestWaitDialog(std::shared_ptr<TShared> shared) : shared_(std::move(shared)) { }

    bool Execute(const std::function<void()>& AOpenBrowser) override
    {
        ++shared_->shown;
        shared_->listening = GetWebServer().ListeningAddresses();
        AOpenBrowser();
        QTimer poll;
        poll.setInterval(20);
        int quietRounds = 0;
        QObject::connect(&poll, &QTimer::timeout, &loop_, [this, &quietRounds] {
            if (shared_->cancelWhen && shared_->cancelWhen() && ++quietRounds > 5) {
                shared_->cancelled = true;
                loop_.quit();
            }
        });
        poll.start();
        if (!closed_)
            loop_.exec();
        return closed_;
    }
    void Close() override
    {
        ++shared_->closed;
        closed_ = true;
        loop_.quit();
    }

private:
    std::shared_ptr<TShared> shared_;
    QEventLoop loop_;
    bool closed_ = false;
};

// Installs the test browser and waiting dialog for the object's life.
struct TCloudSignInHooks {
    TCloudTestBrowser browser;
    std::shared_ptr<TCloudTestWaitDialog::TShared> waiting =
        std::make_shared<TCloudTestWaitDialog::TShared>();

    TCloudSignInHooks()
    {
        waiting->cancelWhen = [this] { return browser.done.load(); };
        SetBrowserOpener(browser.opener());
        SetAuthWaitDialogFactory(
            [this] { return std::make_unique<TCloudTestWaitDialog>(waiting); });
    }
    ~TCloudSignInHooks()
    {
        test::SpinUntil([this] { return browser.done.load() || browser.opened == 0; });
        browser.join();
        SetBrowserOpener(nullptr);
        SetAuthWaitDialogFactory(nullptr);
    }
};

// A new sign-in object of the client, signed in over the stand-in.
inline std::shared_ptr<TGoogleOAuth2> CloudSignedIn(const TGoogleEndpoints& AClient)
{
    auto oauth = std::make_shared<TGoogleOAuth2>(AClient);
    TCloudSignInHooks hooks;
    EXPECT_TRUE(oauth->Authorize()) << oauth->LastError().toStdString();
    return oauth;
}

// The main log's text so far.
inline QString CloudMainLogText()
{
    QFile file(GetMainLog()->LogFileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace tb::cloudtest
