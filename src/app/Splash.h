#pragma once
// The start splash: the picture window shown while the program starts, and
// the same window as the about box. One process-wide instance, driven by
// ShowSplash / HideSplash / RefreshSplash; the class it is made of is
// registered at start (SetStartSplashClass). While it is on screen the
// connecting splash passes its captions and progress to it (ISplash). It
// closes from its own timer once its minimum time is over. GUI thread.

#include "app/Snake.h"
#include "app/SplashInterface.h"
#include "foundation/OwnedObject.h"

#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QWidget>

#include <functional>

class QLabel;

namespace tb {

class TfmSplash : public QWidget, public ISplash {
    Q_OBJECT

public:
    using TSplashFactory = std::function<TfmSplash*()>;
    static void SetStartSplashClass(TSplashFactory AFactory);
    template <class T> static void RegisterStartSplashClass()
    {
        SetStartSplashClass([] { return new T(); });
    }

    // AMinTime in seconds, -1 for 4; false on any failure.
    static bool ShowSplash(int AMinTime, bool AUserCanClose);
    // ACloseAfterTime in ms (-1: none); the window closes once its minimum
    // time is over and the delay (1 s more) has passed; forced: after 10 ms.
    static bool HideSplash(bool AForceHide, int ACloseAfterTime);
    static bool RefreshSplash();
    static TfmSplash* Instance();

    // The product site shown as the link, and the makers' site.
    static void SetSiteUrl(const QString& AUrl);
    static void SetCompanyUrl(const QString& AUrl);
    static QString SiteUrl();

    void ShowStart() override { ShowSplash(-1, false); }
    void HideStart() override { HideSplash(false, -1); }
    void ShowAbout() override;
    void SetText(const QString& AText) override { SetSplashText(AText); }
    void SetProgress(int APercent) override { SetSplashProgress(APercent); }

    virtual void SetSplashText(const QString&) { }
    virtual void SetSplashProgress(int) { }
    virtual QPoint GetSiteLinkPosition() = 0;
    virtual QPoint GetVersionPosition() = 0;
    virtual void SplashCreated() { }

    QTimer tSplash;
    int MinShowTime() const { return FMinShowTime; }
    bool UserCanClose() const { return FUserCanClose; }
    QLabel* lbVersion() const { return FVersion; }
    QLabel* lSiteLink() const { return FSiteLink; }
    QWidget* Panel1() const { return FPanel; }
    // The game started by Ctrl+S, null when none runs.
    TSnake* Snake() const { return FSnake.get(); }
    void StartSnakeGame();

protected:
    explicit TfmSplash(const QSize& APictureSize = QSize(500, 304));
    ~TfmSplash() override;
    // Builds the window (the picture, the links); ShowSplash calls it once.
    void FormCreate();
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CloseByUser();
    void TimerEvent();
    QDateTime FStartTime;
    int FMinShowTime = 4;
    bool FUserCanClose = false;
    QSize FPictureSize;
    QWidget* FPanel = nullptr;
    QLabel* FImage = nullptr;
    QLabel* FVersion = nullptr;
    QLabel* FSiteLink = nullptr;
    QLabel* FLinkToComp = nullptr;
    TOwnedObject<TSnake> FSnake;
    bool FTimerWasActive = false;
};

}  // namespace tb
