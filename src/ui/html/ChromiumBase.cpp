/*
 * Wraps a web view in a widget whose page exists only from CreateBrowser to CloseBrowser or
 * destruction. The page forwards prompts and navigations to the control, and a bridge object
 * published to scripts as "external" turns their calls into DeliverProcessMessage. An address
 * given before the page exists waits in FLateLoad until AfterCreated, which is queued so that the
 * caller can set its events first. FDestroying makes late signals and replies fall away while the
 * control is being torn down.
 */
#include "ui/html/ChromiumBase.h"

#include "foundation/DebugTrace.h"
#include "foundation/LogFacade.h"
#include "ui/html/TbCefApplication.h"

#include <QtGui/QContextMenuEvent>
#include <QtQuickWidgets/QQuickWidget>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEngineContextMenuRequest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// The page: hands prompts and navigations to the control, shows no
// JavaScript dialog and opens no window.
class TTbChromiumPage : public QWebEnginePage {
public:
    TTbChromiumPage(QWebEngineProfile* AProfile, TTbChromiumBase& AOwner)
        : QWebEnginePage(AProfile, &AOwner), FOwner(AOwner)
    {
    }

protected:
    bool javaScriptPrompt(const QUrl& AOrigin, const QString& AMessage, const QString& ADefault,
        QString* AResult) override
    {
        // An exception must not pass into the web engine; false makes the prompt look cancelled to
        // the script.
        try {
            return FOwner.JavaScriptPrompt(AOrigin, AMessage, ADefault, AResult);
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TTbChromiumBase.JSDialog"));
            return false;
        }
    }
    void javaScriptAlert(const QUrl&, const QString&) override { }
    // Scripts always see the answer Cancel, so a page action guarded by confirm() does not go
    // ahead.
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& AMessage, int ALine,
        const QString& ASource) override
    {
        // Being set is enough, even to an empty value.
        if (qEnvironmentVariableIsSet("TB_WEB_CONSOLE"))
            qInfo("web console: %s (%s:%d)", qPrintable(AMessage), qPrintable(ASource), ALine);
    }
    bool acceptNavigationRequest(const QUrl& AUrl, NavigationType, bool AIsMainFrame) override
    {
        return FOwner.AcceptNavigation(AUrl, AIsMainFrame);
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    TTbChromiumBase& FOwner;
};

class TTbChromiumView : public QWebEngineView {
public:
    TTbChromiumView(TTbChromiumBase& AOwner) : QWebEngineView(&AOwner), FOwner(AOwner) { }

protected:
    void contextMenuEvent(QContextMenuEvent* AEvent) override
    {
        // The base handler is not called, so the engine's own menu does not appear and the control
        // decides what to show.
        AEvent->accept();
        FOwner.ShowContextMenu(AEvent->globalPos());
    }

private:
    TTbChromiumBase& FOwner;
};

void PrepareTopLevelForWebViews(QWidget* ATopLevel)
{
    // The object name is the marker: a second call for the same window finds the child and adds
    // nothing.
    if (!ATopLevel || !TTbCefApplication::GlobalCEFApp()
        || ATopLevel->findChild<QQuickWidget*>(QStringLiteral("WebViewSurface")))
        return;
    // Never shown: being a child is what makes the window's surface one
    // that Qt Quick (and so the web views) can draw into.
    auto* surface = new QQuickWidget(ATopLevel);
    surface->setObjectName(QStringLiteral("WebViewSurface"));
    surface->setAttribute(Qt::WA_TransparentForMouseEvents);
    surface->setFocusPolicy(Qt::NoFocus);
    surface->resize(0, 0);
    surface->hide();
}

TTbBridgeObject::TTbBridgeObject(TTbChromiumBase& AOwner) : QObject(&AOwner), FOwner(AOwner)
{
    setObjectName(QStringLiteral("external"));
}

void TTbBridgeObject::htmlChange()
{
    DebugTrace(QStringLiteral("TKqTinyMceExtension.htmlChange"));
    FOwner.DeliverProcessMessage(QStringLiteral("htmlChange"), {});
}

void TTbBridgeObject::uploadBase64Image(const QString& ABase64, const QString& AFileName)
{
    DebugTrace(QStringLiteral("TKqTinyMceExtension.uploadBase64Image"));
    // Receivers read the arguments by position: 0 is the Base64 text, 1 the file name. The call
    // returns nothing to the script, so an address must reach the page some other way.
    FOwner.DeliverProcessMessage(QStringLiteral("uploadBase64Image"), {ABase64, AFileName});
}

void TTbBridgeObject::editorReady()
{
    FOwner.DeliverProcessMessage(QStringLiteral("editorReady"), {});
}

TTbChromiumBase::TTbChromiumBase(QWidget* AOwner)
    : QWidget(AOwner), FView(new TTbChromiumView(*this))
{
    FView->setObjectName(QStringLiteral("Chromium"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
}

TTbChromiumBase::~TTbChromiumBase()
{
    // Set first, because dropping the page can still set off signals and replies; their handlers
    // test this flag.
    FDestroying = true;
    // The page goes before the view that shows it.
    FPage.reset();
}

QWebEngineProfile* TTbChromiumBase::BrowserProfile()
{
    TTbCefApplication* app = TTbCefApplication::GlobalCEFApp();
    return app ? app->BrowserProfile() : nullptr;
}

bool TTbChromiumBase::CreateBrowser()
{
    TTbCefApplication* app = TTbCefApplication::GlobalCEFApp();
    // False also when a page already exists, so a second call changes nothing.
    if (FPage || !app || !app->Initialized())
        return false;
    QWebEngineProfile* profile = BrowserProfile();
    if (!profile)
        return false;
    auto* page = new TTbChromiumPage(profile, *this);
    FPage.reset(page);
    // The channel is attached before anything loads, so the first document can already reach the
    // bridge. As a child of the page it goes when the page does.
    if (UseBridge()) {
        FChannel = new QWebChannel(page);
        FBridge = new TTbBridgeObject(*this);
        FChannel->registerObject(QStringLiteral("external"), FBridge);
        page->setWebChannel(FChannel);
    }
    // Navigations started inside the page, such as a clicked link, do not pass through
    // InternalLoad, so the flag is cleared here as well.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        FDocumentLoaded = false;
        if (OnLoadStart)
            OnLoadStart(Url());
    });
    connect(page, &QWebEnginePage::loadFinished, this, &TTbChromiumBase::LoadFinished);
    FView->setPage(page);
    // After the caller has set its events, as when a browser reports itself made.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // CloseBrowser may have run between the queueing and this call.
            if (!FDestroying && FPage)
                AfterCreated();
        },
        Qt::QueuedConnection);
    return true;
}

void TTbChromiumBase::AfterCreated()
{
    // The waiting address is loaded before OnAfterCreated, so a load started by that handler comes
    // later and replaces it.
    if (!FLateLoad.isEmpty()) {
        const QUrl url = FLateLoad;
        FLateLoad.clear();
        InternalLoad(url);
    }
    if (OnAfterCreated)
        OnAfterCreated(this);
}

void TTbChromiumBase::CloseBrowser(bool)
{
    if (!FPage)
        return;
    // Handlers of OnBeforeClose still find the page. The view lets go of it before it is
    // destroyed, and OnClose comes last, when CreateBrowser can make a new one.
    if (OnBeforeClose)
        OnBeforeClose(this);
    FView->setPage(nullptr);
    FPage.reset();
    FBridge = nullptr;
    FChannel = nullptr;
    FDocumentLoaded = false;
    if (OnClose)
        OnClose(this);
}

void TTbChromiumBase::LoadURL(const QUrl& AUrl)
{
    // Without a page only the last address is kept: of two early calls, the first is dropped.
    if (FPage)
        InternalLoad(AUrl);
    else
        FLateLoad = AUrl;
}

void TTbChromiumBase::InternalLoad(const QUrl& AUrl)
{
    // Cleared at once, because loadStarted may come later and the previous document would count as
    // loaded until then. Callers make sure that FPage exists.
    FDocumentLoaded = false;
    FPage->load(AUrl);
}

void TTbChromiumBase::LoadFromFile(const QString& AFileName)
{
    if (!AFileName.isEmpty())
        LoadURL(QUrl(QStringLiteral("file:///") + AFileName));
}

void TTbChromiumBase::LoadFromString(const QString& APageSource)
{
    try {
        // Base64 spares the source any URL escaping of characters such as # and %; "<p>" travels
        // as "PHA+". Going through LoadURL, the text can also wait for the page.
        LoadURL(QUrl(QStringLiteral("data:text/html;charset=utf-8;base64,")
            + QString::fromLatin1(APageSource.toUtf8().toBase64())));
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TTbChromiumBase.LoadFromString"));
    }
}

void TTbChromiumBase::EvaluateJavaScript(const QString& AJavaScript)
{
    if (FPage)
        FPage->runJavaScript(AJavaScript);
}

void TTbChromiumBase::EvaluateForReply(
    const QString& ACode, std::function<void(bool AOk, const QString&)> AReply)
{
    // Without a page AReply is not called at all, nor after the control is gone, so a caller that
    // waits needs a time limit of its own.
    if (!FPage)
        return;
    QPointer<TTbChromiumBase> self(this);
    FPage->runJavaScript(EvaluationScript(ACode), [self, AReply](const QVariant& AResult) {
        if (!self || self->FDestroying)
            return;
        const TEvaluationReply reply = EvaluationReplyOf(AResult);
        AReply(reply.Ok, reply.Text);
    });
}

QUrl TTbChromiumBase::Url() const
{
    return FPage ? FPage->url() : QUrl();
}

void TTbChromiumBase::AddLoadEndListener(TLoadEndListener AListener)
{
    FLoadEndListeners.push_back(std::move(AListener));
}

void TTbChromiumBase::LoadFinished(bool AOk)
{
    if (FDestroying)
        return;
    // Marks the end of loading, not its success: it is set after a failed load too, and AOk tells
    // the two apart.
    FDocumentLoaded = true;
    const QUrl url = Url();
    if (OnLoadEnd)
        OnLoadEnd(url, AOk);
    // A listener that fails does not keep the next one from hearing it.
    for (const TLoadEndListener& listener : FLoadEndListeners) {
        try {
            listener(url, AOk);
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TTbChromium.LoadEnd"));
        }
    }
}

void TTbChromiumBase::DeliverProcessMessage(const QString& AName, const QVariantList& AArgs)
{
    if (FDestroying)
        return;
    // Calls arrive here from the web channel, so exceptions of an override are logged instead of
    // passing into it. The override's result is not used.
    try {
        ProcessMessageReceived(AName, AArgs);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TTbChromiumBase.ProcessMessage"));
    }
}

bool TTbChromiumBase::ProcessMessageReceived(const QString&, const QVariantList&)
{
    return false;
}

bool TTbChromiumBase::JavaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    // The default is a cancelled prompt, with the result string left untouched.
    return false;
}

bool TTbChromiumBase::AcceptNavigation(const QUrl&, bool)
{
    // Lets every navigation through; an override returns false to stop one.
    return true;
}

void TTbChromiumBase::ShowContextMenu(const QPoint& APosition)
{
    QWebEngineContextMenuRequest* request = FView->lastContextMenuRequest();
    // Outside editable content a right click shows nothing, since the view has already accepted
    // the event.
    if (!request || !request->isContentEditable() || !KeepPlainContextMenu())
        return;
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu must outlive this method and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QWebEnginePage::WebAction action :
        {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy,
            QWebEnginePage::Paste, QWebEnginePage::SelectAll}) {
        if (action == QWebEnginePage::Cut)
            menu->addSeparator();
        // These are the page's own actions, so they act on its current selection and follow its
        // enabled states.
        menu->addAction(FView->pageAction(action));
    }
    menu->popup(APosition);
}

}  // namespace tb
