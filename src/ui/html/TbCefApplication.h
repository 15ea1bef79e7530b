#pragma once
// The embedded browser's one application object. Qt WebEngine runs
// Chromium's secondary processes (renderer, GPU, utility) from its own
// helper program, so this program is never started as one of them; what is
// left to set up is process-wide and must happen before the QApplication
// exists: the internal scheme "tbeditor" of the HTML editor's page, shared
// GL contexts, and Chromium's switches (no extensions, no PDF viewer, the
// sandbox off only when running as root, where Chromium refuses to start
// with it).
//
// Two browser profiles, both kept in memory (nothing on disk, so there is
// no cache to delete at start):
//  - EditorProfile: only the editor's own files, served under tbeditor:
//    from the unpacked TinyMCE folder (plus "data:" and "blob:" images the
//    editor makes itself). Every other request (file:, http:, https:, ...)
//    is refused, so a description's HTML cannot reach the disk or the net.
//  - BrowserProfile: remote pages (release notes, task lists); it never
//    gets the editor's scheme and no page in it has the bridge object.
//
//     int main(int argc, char* argv[])
//     {
//         TTbCefApplication::CreateGlobalCEFApp();   // before the QApplication
//         ...
//     }
//
// Main thread.

#include "foundation/OwnedObject.h"

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtCore/QVariant>

#include <QtCore/QPointer>
#include <QtWebEngineCore/QWebEngineProfile>

namespace tb {

class TEditorSchemeHandler;
class TEditorRequestFilter;

class TTbCefApplication {
public:
    // The internal scheme and host of the editor's files.
    static QString EditorScheme() { return QStringLiteral("tbeditor"); }
    static QString EditorHost() { return QStringLiteral("editor"); }
    // tbeditor://editor/<APath>
    static QUrl EditorUrl(const QString& APath);

    // Creates the global object: registers the scheme, sets the switches.
    // Call once, before the QApplication; a second call does nothing.
    // ADeleteCache has no effect beyond the log: the profiles are in memory.
    static void CreateGlobalCEFApp(bool ADeleteCache = true);
    static void DestroyGlobalCEFApp();
    // The global object; null before CreateGlobalCEFApp.
    static TTbCefApplication* GlobalCEFApp();

    // Always true: Chromium's secondary processes are Qt's helper program
    // (or the sub-process host, src/panehost), never this one.
    bool StartMainProcess();
    // Whether browsers may be made: after StartMainProcess, with a
    // QApplication.
    bool Initialized() const;

    // Made on first use (after the QApplication exists), freed with it.
    QWebEngineProfile* EditorProfile();
    QWebEngineProfile* BrowserProfile();
    // The folder the editor scheme serves (the unpacked TinyMCE folder).
    void SetEditorRoot(const QString& AFolder);
    QString EditorRoot() const;
    // The editor requests refused so far (file:, http: ...), for the log
    // and for tests.
    int RefusedRequests() const;

    // Whether a profile (and so the browser runtime) has been made.
    bool BrowserStarted() const { return FEditorProfile || FBrowserProfile; }
    // Whether Chromium runs without its sandbox (as root).
    bool NoSandbox() const { return FNoSandbox; }

    ~TTbCefApplication();

private:
    TTbCefApplication() = default;

    bool FStarted = false;
    bool FNoSandbox = false;
    // Children of the QApplication (which would free them after the
    // windows), owned here; declared so that the editor's goes first.
    TOwnedObject<QWebEngineProfile> FBrowserProfile;
    TOwnedObject<QWebEngineProfile> FEditorProfile;
    TEditorSchemeHandler* FSchemeHandler = nullptr;
    TEditorRequestFilter* FRequestFilter = nullptr;
};

// The reply to an evaluation of the editor's code (what the renderer sends
// back for "getEditorHtml"): AOk with the value's text (string as it is,
// Boolean "-1"/"0", whole numbers in digits, other numbers in the locale's
// form), or not AOk with the error text ("Unknown data type!" for
// undefined and other types, the exception's message when the code threw).
struct TEvaluationReply {
    bool Ok = false;
    QString Text;
};
// The JavaScript that evaluates ACode and reports its value's kind, for
// EvaluationReplyOf.
QString EvaluationScript(const QString& ACode);
TEvaluationReply EvaluationReplyOf(const QVariant& AResult);

}  // namespace tb
