#pragma once
// The small wait window shown while the program is busy (connecting,
// reconnecting, building a window). Shows nest: each show pushes a caption,
// each hide pops one, and the window goes when the last caption is popped.
// While the start splash is on screen, captions and progress go to it too.
//
// The window lives on the GUI thread. It animates from its own timer, so it
// moves only while the event loop turns: work that blocks should run
// through RunWithSplash, which runs it on a worker thread and turns a local
// event loop until it ends. GUI thread (the caption stack is locked, so
// captions may be read from any thread).

#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

namespace tb {

class ISplash;

// A stack of texts guarded by its own lock.
class TKqThreadedStack {
public:
    int Push(const QString& AValue);  // the new count
    int Pop();  // the remaining count
    QString Peek() const;  // the top, or empty
    void Clear();
    int GetCount() const;

private:
    mutable QMutex FLock;
    QStringList FItems;
};

class TfmConnectionSplashForm : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 489;
    static constexpr int kHeight = 59;
    static constexpr int kFrameCount = 17;

    TfmConnectionSplashForm();
    void SetCaption(const QString& ACaption);
    QString Caption() const { return FText; }
    int BlendValue() const { return FBlendValue; }
    int FrameIndex() const { return FFrameIndex; }
    void BringToTop();
    // One animation step: the next frame, 5 more alpha.
    void Step();

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    void PlaceOnScreen();
    QString FText;
    QColor FBackground;
    QColor FTextColor;
    int FBlendValue = 1;
    int FFrameIndex = 0;
    QTimer FTimer;
};

class TfmConnectionSplash {
public:
    static bool ShowSplash(const QString& ACaption);
    static bool HideSplash();
    static void UpdateCaption(const QString& ACaption);
    static void UpdateProgress(const QString& AMessage, int APos);
    static bool SplashVisible();
    static int CaptionCount();
    static QString CurrentCaption();
    static TfmConnectionSplashForm* Form();

    // The start splash that receives captions and progress (none: null).
    static void RegisterStartSplash(ISplash* ASplash);
    static void UnregisterStartSplash(ISplash* ASplash);

    // Shows ACaption, runs AWork on a worker thread and turns a local event
    // loop (user input held back) until it ends, then hides the caption. An
    // exception of AWork is rethrown here.
    static void RunWithSplash(const QString& ACaption, const std::function<void()>& AWork);

protected:
    static bool ShowStep();
    static bool HideStep();
};

}  // namespace tb
