#pragma once
// The embedded browser control: a widget holding a web view whose page is
// made only by CreateBrowser, in the profile the subclass names (the
// remote-content profile by default, the editor's for the HTML editor).
// Loads asked for before the page exists wait for it (only the last one is
// kept); load ends of the main frame go to the listeners in order; a page's
// own menu (back, forward, reload, view source ...) never shows, and a menu
// of editable text only when the subclass keeps it. Popups open nothing.
//
// The page's messages to the program ("htmlChange", "uploadBase64Image")
// reach ProcessMessageReceived through the bridge object "external" of the
// page's web channel, which only a subclass that asks for it gets
// (UseBridge); JavaScript prompts reach JavaScriptPrompt.
// GUI thread (Qt WebEngine delivers everything on it).

#include "foundation/OwnedObject.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace tb {

class TTbChromiumBase;

// Gives a top-level window, before it is first shown, the kind of surface
// the web views need (a hidden Qt Quick widget: the views draw through
// one). Without it the first web view that appears in a window already on
// the screen makes Qt re-create that window's native window, which blanks
// the whole window for seconds. Nothing without the browser runtime.
void PrepareTopLevelForWebViews(QWidget* ATopLevel);

// The object the page sees as "external" (window.external in the editor's
// script): its calls become process messages of the control.
class TTbBridgeObject : public QObject {
    Q_OBJECT

public:
    explicit TTbBridgeObject(TTbChromiumBase& AOwner);
    Q_INVOKABLE void htmlChange();
    Q_INVOKABLE void uploadBase64Image(const QString& ABase64, const QString& AFileName);
    // The editor page's script: its editor is ready for text.
    Q_INVOKABLE void editorReady();

private:
    TTbChromiumBase& FOwner;
};

class TTbChromiumBase : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(TTbChromiumBase* ASender)>;
    using TLoadEndListener = std::function<void(const QUrl& AUrl, bool AOk)>;

    explicit TTbChromiumBase(QWidget* AOwner = nullptr);
    ~TTbChromiumBase() override;

    // Makes the page (false without a started browser runtime or when it
    // exists already); the deferred load runs once it is made.
    bool CreateBrowser();
    void CloseBrowser(bool AForceClose);
    bool GetInitialized() const { return FPage != nullptr; }

    void LoadURL(const QUrl& AUrl);
    // file:/// + the name; nothing for an empty name.
    void LoadFromFile(const QString& AFileName);
    // The page text as UTF-8 in a data: address.
    void LoadFromString(const QString& APageSource);
    // Runs the code in the main frame; nothing before the page exists.
    void EvaluateJavaScript(const QString& AJavaScript);
    // The same with the reply of EvaluationReplyOf (TbCefApplication.h),
    // for the code's value; AReply gets nothing without a page.
    void EvaluateForReply(
        const QString& ACode, std::function<void(bool AOk, const QString&)> AReply);

    QUrl LateLoadData() const { return FLateLoad; }
    bool IsDocumentLoaded() const { return FDocumentLoaded; }
    QUrl Url() const;

    void AddLoadEndListener(TLoadEndListener AListener);

    TNotifyEvent OnAfterCreated;
    TNotifyEvent OnBeforeClose;
    TNotifyEvent OnClose;
    std::function<void(const QUrl&)> OnLoadStart;
    std::function<void(const QUrl&, bool AOk)> OnLoadEnd;

    QWebEngineView* Chromium() const { return FView; }
    QWebEnginePage* Page() const { return FPage; }
    // Called by the bridge object: the page sent a message.
    void DeliverProcessMessage(const QString& AName, const QVariantList& AArgs);

protected:
    // The profile the page is made in.
    virtual QWebEngineProfile* BrowserProfile();
    // Whether the page gets the bridge object "external".
    virtual bool UseBridge() const { return false; }
    // Whether a right click in editable text shows cut, copy and paste.
    virtual bool KeepPlainContextMenu() const { return false; }
    // A message from the page; true when handled.
    virtual bool ProcessMessageReceived(const QString& AName, const QVariantList& AArgs);
    // A JavaScript prompt of the page: true answers it with AResult; false
    // makes window.prompt give null. Nothing is ever shown.
    virtual bool JavaScriptPrompt(const QUrl& ASecurityOrigin, const QString& AMessage,
        const QString& ADefaultValue, QString* AResult);
    // Whether the main frame may go to AUrl (every address in the base).
    virtual bool AcceptNavigation(const QUrl& AUrl, bool AIsMainFrame);
    virtual void AfterCreated();

private:
    friend class TTbChromiumPage;
    friend class TTbChromiumView;
    void InternalLoad(const QUrl& AUrl);
    void LoadFinished(bool AOk);
    void ShowContextMenu(const QPoint& APosition);

    QWebEngineView* FView;
    TOwnedObject<QWebEnginePage> FPage;
    QWebChannel* FChannel = nullptr;
    TTbBridgeObject* FBridge = nullptr;
    QUrl FLateLoad;
    bool FDocumentLoaded = false;
    bool FDestroying = false;
    std::vector<TLoadEndListener> FLoadEndListeners;
};

}  // namespace tb
