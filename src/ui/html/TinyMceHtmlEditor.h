#pragma once
// The visual HTML editor: the TinyMCE 4 page in the embedded browser. The
// page and TinyMCE are packed into the program (resource ":/tinymce4") and
// unpacked into "tinymce4" of the data folder on the first start (and again
// when the packed files change); the editor's profile serves only that
// folder, under tbeditor://editor/.
//
// The owner makes the browser, sets the options and calls LoadEditor:
//
//     auto* editor = new TTinyMceHtmlEditor(panel, GetUserDataDir(true));
//     editor->CreateBrowser();
//     editor->IsAdvancedEditor = true;
//     editor->LoadEditor();
//     editor->SetHtmlString(html);           // shown once the editor is ready
//     editor->GetHtmlString_([](bool AOk, const QString& AText) { ... });
//
// The HTML comes back only asynchronously: every request gets exactly one
// answer, the text, or AOk false with the reason (the page could not give
// its content). OnHtmlChange runs once per burst of edits (300 ms quiet);
// HasUntakenChange asks the page at once whether the user changed the text
// since it was last set or taken, and only after the user's input reached
// the view since the last answer.
// The page's prompts "selectFileFromFtp" and "uploadBase64Image" are
// answered only for the editor's own page and only while the matching
// event is set. GUI thread.

#include "ui/html/ChromiumBase.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <optional>

class QLabel;

namespace tb {

class TTinyMceHtmlEditor : public TTbChromiumBase {
    Q_OBJECT

public:
    // AOk false: AHtmlText is why there is no HTML.
    using TOnGetEditorHtml = std::function<void(bool AOk, const QString& AHtmlText)>;
    using TInsertImageEvent = std::function<bool(QString& AUrlToImage)>;
    using TUploadBase64ImageEvent =
        std::function<bool(const QString& ABase64, const QString& AFileName, QString& AUrlToImage)>;

    // The packed files' version; "version.ini" keeps the one unpacked.
    static constexpr int kRequiredVersion = 5;
    static constexpr int kHideLoadingDelayMs = 250;

    // Unpacks the files into AProgramDataDirectoryPath + "tinymce4/" when
    // needed; the browser is made by CreateBrowser.
    TTinyMceHtmlEditor(QWidget* AParent, const QString& AProgramDataDirectoryPath);
    ~TTinyMceHtmlEditor() override;

    // Unpacks the packed files into ATinyMceDir unless "version.ini" there
    // names this version of them: empties the folder, copies the files,
    // writes "version.ini". True when it unpacked; false when nothing was
    // needed or it failed (the folder keeps what it had).
    static bool UnpackTinyMce(const QString& ATinyMceDir);
    QString TinyMceDir() const { return FTinyMceDir; }

    // Stores the text; once the editor is ready it is shown. Not a change.
    void SetHtmlString(const QString& AText);
    // The last HTML set or received (empty while a request is on its way).
    QString HtmlString() const { return FHtmlString; }
    bool IsHtmlChanged() const { return FIsHtmlChanged; }
    // The page has loaded and its editor is ready.
    bool IsTinyMceLoaded() const { return FIsTinyMceLoaded; }

    // Asks the page for its HTML; ACallback gets the answer. Returns the
    // stored HTML, which the request has just cleared (an empty text).
    QString GetHtmlString_(TOnGetEditorHtml ACallback);
    int PendingRequests() const { return int(FGetHtmlMsgEvents.size()); }
    // Whether the user changed the text since it was last set or taken
    // (also in the 300 ms before OnHtmlChange): false at once when the
    // editor is not ready or the view has had no key, mouse or drop of the
    // user since the last answer; else the page is asked, waiting at most
    // ATimeoutMs (events keep turning). Nothing when it did not answer.
    std::optional<bool> HasUntakenChange(int ATimeoutMs);

    // The page's address with the options as its query.
    QUrl EditorAddress() const;
    void LoadEditor();
    void AddMacrosesToContextMenu(const QStringList& AMacroList);
    QStringList MacroList() const { return FMacroList; }

    // A folder or file name (or a web address) as the page's query takes it.
    static QString EncodeQueryValue(const QString& AValue, bool AIsFolder);
    // AText as a JavaScript string literal.
    static QString JavaScriptString(const QString& AText);

    bool IsAdvancedEditor = false;
    bool IsFullPageEditor = false;
    bool IsRawEntityEncoding = true;
    bool IsHideMedia = false;
    bool IsAutoP = false;
    QString BaseUrl;
    QString CssUrl;

    std::function<void()> OnHtmlChange;
    // The page's editor has become ready (IsTinyMceLoaded).
    std::function<void()> OnEditorReady;
    TInsertImageEvent OnInsertImageFromFtp;
    TUploadBase64ImageEvent OnUploadBase64ImageEvent;

    QLabel* LoadingPanel() const { return FLoadingPanel; }
    bool IsPendingJSDlg() const { return FIsPendingJSDlg; }

protected:
    QWebEngineProfile* BrowserProfile() override;
    bool UseBridge() const override { return true; }
    bool KeepPlainContextMenu() const override { return !IsAdvancedEditor; }
    bool ProcessMessageReceived(const QString& AName, const QVariantList& AArgs) override;
    bool JavaScriptPrompt(const QUrl& ASecurityOrigin, const QString& AMessage,
        const QString& ADefaultValue, QString* AResult) override;
    bool AcceptNavigation(const QUrl& AUrl, bool AIsMainFrame) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    // Counts the user's input to the view and its parts.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void PushHtml();
    bool IsEditorPage(const QUrl& AUrl) const;
    void AnswerRequest(const QString& AId, bool AOk, const QString& AText);

    QString FTinyMceDir;
    QString FHtmlString;
    bool FIsHtmlChanged = false;
    bool FIsTinyMceLoaded = false;
    bool FIsPendingJSDlg = false;
    bool FDestroying = false;
    QHash<QString, TOnGetEditorHtml> FGetHtmlMsgEvents;
    // The user's input events to the view, and how many of them the page's
    // last answer (a text taken, or whether it holds a change) covers.
    quint64 FInputSerial = 0;
    quint64 FAnsweredSerial = 0;
    QStringList FMacroList;
    QLabel* FLoadingPanel;
    QTimer FHideLoadingFrameTimer;
};

}  // namespace tb
