/*
 * Sets up Qt WebEngine for the program: one global object registers the editor's private scheme
 * before the application object exists, then makes two in-memory profiles on demand. In the editor
 * profile, TEditorRequestFilter decides which requests may go on and TEditorSchemeHandler answers
 * those of the private scheme from the folder given to SetEditorRoot; the browser profile has
 * neither. EvaluationScript and EvaluationReplyOf form a pair: the first wraps code so that the
 * page returns a small result object, the second turns that object into text.
 */
#include "ui/html/TbCefApplication.h"

#include "foundation/LogFacade.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineSettings>
#include <QtWebEngineCore/QWebEngineUrlRequestInterceptor>
#include <QtWebEngineCore/QWebEngineUrlRequestJob>
#include <QtWebEngineCore/QWebEngineUrlScheme>
#include <QtWebEngineCore/QWebEngineUrlSchemeHandler>

#include <atomic>
#include <cmath>

#include <unistd.h>

namespace tb {

namespace {

std::unique_ptr<TTbCefApplication>& GlobalApp()
{
    static std::unique_ptr<TTbCefApplication> app;
    return app;
}

// Page, script and style types are given by hand so that they carry the UTF-8 charset. Other files
// get their type from the name alone; the content is not read.
QString ContentType(const QString& AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    if (suffix == u"html" || suffix == u"htm")
        return QStringLiteral("text/html;charset=utf-8");
    if (suffix == u"js")
        return QStringLiteral("application/javascript;charset=utf-8");
    if (suffix == u"css")
        return QStringLiteral("text/css;charset=utf-8");
    return QMimeDatabase().mimeTypeForFile(AFileName, QMimeDatabase::MatchExtension).name();
}

void ApplyQuietSettings(QWebEngineSettings* ASettings)
{
    ASettings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    ASettings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    ASettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    ASettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    ASettings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
}

}  // namespace

// Serves tbeditor://editor/<path> from the editor root (the unpacked
// TinyMCE folder), and the web channel's script from Qt's resources. A path
// that leaves the root (through "..", a link or an absolute name) is not
// found.
class TEditorSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void SetRoot(const QString& AFolder)
    {
        QMutexLocker lock(&FLock);
        FRoot = AFolder;
    }
    // Returns a copy made under the lock, so the caller can use it while SetRoot changes the
    // folder.
    QString Root() const
    {
        QMutexLocker lock(&FLock);
        return FRoot;
    }

    void requestStarted(QWebEngineUrlRequestJob* AJob) override
    {
        const QUrl url = AJob->requestUrl();
        if (AJob->requestMethod() != "GET" || url.host() != TTbCefApplication::EditorHost()) {
            AJob->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path(QUrl::FullyDecoded);
        QString fileName;
        // The web channel's script comes from Qt's resources even if the root holds a file of that
        // name.
        if (path == u"/qwebchannel.js") {
            fileName = QStringLiteral(":/qtwebchannel/qwebchannel.js");
        } else {
            // Both sides are canonical, so links and ".." are resolved before they are compared. A
            // root folder that does not exist gives an empty string; without that check, root +
            // path would name a file from the top of the disk. The slash in the prefix matters
            // too: with root /data/tinymce4, a file in /data/tinymce4x would otherwise match.
            const QString root = QDir(Root()).canonicalPath();
            const QString candidate = QFileInfo(root + path).canonicalFilePath();
            if (root.isEmpty() || candidate.isEmpty()
                || !candidate.startsWith(root + QLatin1Char('/'))) {
                AJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
                return;
            }
            fileName = candidate;
        }
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            AJob->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job owns the buffer, which must stay alive until the browser has read the reply.
        auto* buffer = new QBuffer(AJob);
        buffer->setData(file.readAll());
        AJob->reply(ContentType(fileName).toLatin1(), buffer);
    }

private:
    mutable QMutex FLock;
    QString FRoot;
};

// Lets the editor's page load only its own files: everything outside the
// editor scheme (and the editor's own data: and blob: images) is refused.
// Runs on the browser's IO thread.
class TEditorRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& AInfo) override
    {
        const QString scheme = AInfo.requestUrl().scheme();
        if (scheme == TTbCefApplication::EditorScheme() || scheme == u"data" || scheme == u"blob") {
            AInfo.setHttpHeader("Cache-Control", "no-cache");
            return;
        }
        ++FRefused;
        AInfo.block(true);
    }
    // Atomic, so that RefusedRequests can read it while the filter is counting.
    std::atomic<int> FRefused{0};
};

QUrl TTbCefApplication::EditorUrl(const QString& APath)
{
    QUrl url;
    url.setScheme(EditorScheme());
    url.setHost(EditorHost());
    url.setPath(APath.startsWith(u'/') ? APath : QLatin1Char('/') + APath);
    return url;
}

void TTbCefApplication::CreateGlobalCEFApp(bool ADeleteCache)
{
    std::unique_ptr<TTbCefApplication>& app = GlobalApp();
    if (app)
        return;
    // The constructor is private, so std::make_unique cannot be used here.
    app.reset(new TTbCefApplication);
    // Qt takes custom schemes only before the application object is made. Host syntax means
    // addresses with a host but no port, hence PortUnspecified. SecureScheme makes the page a
    // secure context, and CorsEnabled lets the scheme take part in cross-origin requests.
    QWebEngineUrlScheme scheme(EditorScheme().toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Chromium will not start its sandbox as root; a user keeps it.
    app->FNoSandbox = geteuid() == 0;
    // A value already set in the environment is kept.
    if (app->FNoSandbox && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    Q_UNUSED(ADeleteCache);
}

void TTbCefApplication::DestroyGlobalCEFApp()
{
    // Pages must be gone by now, since Qt requires a profile to outlive the pages that use it.
    GlobalApp().reset();
}

TTbCefApplication* TTbCefApplication::GlobalCEFApp()
{
    return GlobalApp().get();
}

TTbCefApplication::~TTbCefApplication() = default;

bool TTbCefApplication::StartMainProcess()
{
    FStarted = true;
    if (FNoSandbox)
        LogStr(QStringLiteral("Running as root: the embedded browser runs without its sandbox"),
            QStringLiteral("TTbCefApplication.StartMainProcess"));
    return true;
}

bool TTbCefApplication::Initialized() const
{
    return QCoreApplication::instance() != nullptr;
}

QWebEngineProfile* TTbCefApplication::EditorProfile()
{
    if (!FEditorProfile) {
        // In memory (no storage name): nothing of the editor stays on disk.
        FEditorProfile.reset(new QWebEngineProfile(QCoreApplication::instance()));
        // Handler and filter are children of the profile and end with it. The plain pointers to
        // them are therefore used only after FEditorProfile has been checked or made.
        FSchemeHandler = new TEditorSchemeHandler(FEditorProfile);
        FRequestFilter = new TEditorRequestFilter(FEditorProfile);
        FEditorProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        FEditorProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        FEditorProfile->setSpellCheckEnabled(false);
        FEditorProfile->installUrlSchemeHandler(EditorScheme().toLatin1(), FSchemeHandler);
        FEditorProfile->setUrlRequestInterceptor(FRequestFilter);
        ApplyQuietSettings(FEditorProfile->settings());
    }
    return FEditorProfile;
}

// Set up like the editor's profile but without scheme handler and request filter, so its pages can
// load from the net.
QWebEngineProfile* TTbCefApplication::BrowserProfile()
{
    if (!FBrowserProfile) {
        FBrowserProfile.reset(new QWebEngineProfile(QCoreApplication::instance()));
        FBrowserProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        FBrowserProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        ApplyQuietSettings(FBrowserProfile->settings());
    }
    return FBrowserProfile;
}

void TTbCefApplication::SetEditorRoot(const QString& AFolder)
{
    // The handler exists only once the profile does, so the profile is made first. The root is
    // shared by all editors on this profile: the last folder set is the one served.
    EditorProfile();
    FSchemeHandler->SetRoot(AFolder);
}

QString TTbCefApplication::EditorRoot() const
{
    return FEditorProfile ? FSchemeHandler->Root() : QString();
}

int TTbCefApplication::RefusedRequests() const
{
    return FEditorProfile ? FRequestFilter->FRefused.load() : 0;
}

QString EvaluationScript(const QString& ACode)
{
    // The code goes in as a JSON string, so nothing in it can end the
    // wrapper early.
    QString quoted =
        QString::fromUtf8(QJsonDocument(QJsonArray{ACode}).toJson(QJsonDocument::Compact));
    // Cuts the brackets off the one-element array: ["getEditorHtml()"] leaves "getEditorHtml()"
    // with its quotes, a complete string literal. The indirect call (0,eval) runs the code in the
    // page's global scope, where the editor's functions are found.
    quoted = quoted.mid(1, quoted.size() - 2);
    return QStringLiteral(
        "(function(){try{var v=(0,eval)(%1);var t=typeof v;"
        "if(t==='string'||t==='boolean'||t==='number')return{ok:true,type:t,value:v};"
        "return{ok:false,type:t};}catch(e){"
        "return{ok:false,type:'exception',value:String(e&&e.message!==undefined?e.message:e)};}})("
        ")")
        .arg(quoted);
}

TEvaluationReply EvaluationReplyOf(const QVariant& AResult)
{
    const QVariantMap map = AResult.toMap();
    const QString type = map.value(QStringLiteral("type")).toString();
    const QVariant value = map.value(QStringLiteral("value"));
    // A missing or malformed result gives an empty map, so "ok" reads as false and the reply is an
    // error.
    if (!map.value(QStringLiteral("ok")).toBool()) {
        if (type == u"exception")
            return {false, value.toString()};
        return {false, QStringLiteral("Unknown data type!")};
    }
    if (type == u"string")
        return {true, value.toString()};
    if (type == u"boolean")
        return {true, value.toBool() ? QStringLiteral("-1") : QStringLiteral("0")};
    // Below 9.0e15 a double still holds whole numbers exactly, so they can be written as integers:
    // 1 gives "1", whereas 0.5 takes the locale's decimal sign. Code that compares replies with
    // fixed text should return strings, Booleans or whole numbers.
    const double number = value.toDouble();
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
        return {true, QString::number(static_cast<qint64>(number))};
    return {true, QLocale().toString(number, 'g', 15)};
}

}  // namespace tb
