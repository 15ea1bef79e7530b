#pragma once
// The update check: once per start, a moment after the main window is
// shown, a worker asks the makers' update service whether a newer version
// exists. When one does (and "CheckForUpdates" is on) a download button
// appears in the quick-access bar with the balloon "Your software version is
// outdated!"; the button shows the new version's release notes first when
// the service sent some. There is no self-updater on Linux: downloading
// opens the service's download link in the desktop's web browser.
//
// Threads: TCheckVersionThread's body runs the request on its own thread
// (it calls the cart-version function there); everything else belongs to
// the main thread.

#include "app/BalloonHint.h"
#include "foundation/KqThread.h"
#include "foundation/OwnedObject.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QToolButton>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class TKqHTTP;

using TGetCartVersion = std::function<QString()>;

// What a check is started with: the quick-access container that receives
// the button, and the shop-version function for the request.
struct TCheckForNewVersionParams {
    QPointer<QWidget> FButtonContainer;
    TGetCartVersion FGetCartVersion;

    static TCheckForNewVersionParams Create(QWidget* AButtonContainer);
    void Assign(const TCheckForNewVersionParams& AValue) { *this = AValue; }
    TCheckForNewVersionParams& SetGetCartVersion(TGetCartVersion AGetCartVersion);
};

// The service's reply read as the check reads it.
struct TUpdateReply {
    bool IsNewVersion = false;
    QString NewVersionString;
    QString ReleaseNote;
};

// The reply's items: "|" and white space end an item, a double-quoted item
// runs to its closing mark ("" stands for one); items trimmed, empty ones
// dropped.
QStringList SplitUpdateReply(const QString& AText);
// Item 1 is the integer 1: a new version; item 4 its label; item 6 the
// release notes in Base64 of UTF-8. Missing items leave their fields empty.
TUpdateReply ParseUpdateReply(const QString& AText);
// Form URL encoding of the text's 8-bit characters: letters, digits and
// "*@._-$!'()" stay, a space becomes "+", any other byte "%XX".
QString FormUrlEncode(const QString& AText);
// The update-check request for the program's version, with the shop's
// version (when not empty) and the locale name.
QString UpdateCheckUrl(
    const QString& AProgramVersion, const QString& ACartVersion, const QString& ALocale);
// The download link of the new version.
QString NewVersionDownloadUrl(const QString& AProgramVersion);

class TCheckVersionThread : public TAdvThread {
    Q_OBJECT

public:
    TCheckVersionThread(TGetCartVersion AGetCartVersion, int ADelayMs);
    ~TCheckVersionThread() override;

    // Valid once the thread has finished.
    bool IsNewVersion() const { return FReply.IsNewVersion; }
    const QString& NewVersionString() const { return FReply.NewVersionString; }
    const QString& ReleaseNote() const { return FReply.ReleaseNote; }
    // True when the request was sent.
    bool RequestSent() const { return FRequestSent; }

protected:
    void run() override;

private:
    void Execute();

    std::unique_ptr<TKqHTTP> FHTTP;
    TGetCartVersion FGetCartVersion;
    int FDelayMs;
    TUpdateReply FReply;
    std::atomic<bool> FRequestSent{false};
};

class TCheckForNewVersion : public QObject {
    Q_OBJECT

public:
    // Delays of the check; the defaults are the program's, tests shorten them.
    struct TTimings {
        int RequestDelayMs = 8000;  // plus a random 0..RequestJitterMs
        int RequestJitterMs = 5000;
        int DownloadTimerMs = 5000;  // reply to button
        int FirstHintDelayMs = 2000;  // button to balloon
        int FirstHintMs = 8000;
        int HoverHintMs = 3000;
    };
    static TTimings& Timings();

    // Starts the one check of a run (the main window's first show).
    static void CheckNewVersion(QWidget* AContainerItem, TGetCartVersion AGetCartVersion);
    static void CheckNewVersion(const TCheckForNewVersionParams& AParams);
    // The checker of this run; null before the check.
    static TCheckForNewVersion* Instance();
    // The check's thread; null before the check.
    static TCheckVersionThread* Thread();
    // The label of the newer version the service reported; empty when none.
    static QString NewVersionLabel();
    // Frees the thread, then the checker (program end; tests).
    static void Finallize();

    ~TCheckForNewVersion() override;

    void DownloadNewVersion();
    void ShowNewVersionHint(int AVisibleTime);
    QToolButton* DownloadButton() const { return FbtnDownloadUpdates.get(); }
    TBalloonHint* Balloon() const { return FJvBalloonHint.data(); }
    const QString& ReleaseNote() const { return FReleaseNote; }
    // Opens a web address (the desktop's browser; tests record it instead).
    std::function<bool(const QString&)> OnOpenUrl;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TCheckForNewVersion();
    void OnTerminateCheckVersionThread();
    void OnDownloadTimerEvent();
    void DownloadClick();
    void ButtonClick();

    QTimer FDownloadTimer;
    TOwnedObject<QToolButton> FbtnDownloadUpdates;  // on the container, which may go first
    QPointer<TBalloonHint> FJvBalloonHint;
    TCheckForNewVersionParams FParams;
    QString FReleaseNote;
};

}  // namespace tb
