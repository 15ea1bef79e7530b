#pragma once
// A small borderless window that opens next to the control that called it
// (the sender rectangle), 25 ms after it was asked to, and closes when it
// loses the focus or on Enter or Esc. A click on the sender that closed it
// by taking the focus away does not open it again: a Show within 300 ms of
// such a close is refused. Subclasses fill the window once (InitWindow),
// size it before each showing (PrepareWindow) and react to keys.
//
// The tick counter and the pointer position are injectable, so that the
// reopen guard can be tested without waiting. GUI thread.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <functional>
#include <memory>

class QTimer;
class QWidget;

namespace tb {

enum class TPopupPosition { ppLeftBottom = 0, ppRightBottom = 1 };

class TTbPopUpWindowBase : public QObject {
    Q_OBJECT

public:
    static constexpr int ShowDelayMs = 25;
    static constexpr int ReopenGuardMs = 300;

    explicit TTbPopUpWindowBase(QObject* AOwner = nullptr);
    ~TTbPopUpWindowBase() override;

    // Show with the control's bounds within its parent.
    bool Show(QWidget* AControl);
    // ARect in AParent's client coordinates; without a parent its corner is
    // the pointer position.
    bool Show(const QRect& ARect, QWidget* AParent);
    // False (nothing happens) right after a close by a click on the sender;
    // otherwise the window shows ShowDelayMs later.
    bool Show(const QRect& AScreenRect);
    void Hide();
    bool IsVisible();
    // The window, made on first use.
    QWidget* Window();
    QRect SenderRect() const { return FRect; }
    TPopupPosition PopupPosition() const { return FPopupPosition; }
    void SetPopupPosition(TPopupPosition AValue) { FPopupPosition = AValue; }
    // Whether the show timer is waiting.
    bool ShowPending() const;

    // Milliseconds of a monotonic counter (the system's by default).
    void SetTickCounter(std::function<quint32()> ACounter) { FTickCount = std::move(ACounter); }
    void SetCursorPos(std::function<QPoint()> APos) { FCursorPos = std::move(APos); }
    // The screen area the window must stay in (the sender's screen by default).
    void SetWorkArea(std::function<QRect()> AArea) { FWorkArea = std::move(AArea); }

    std::function<void(QObject* ASender)> OnBeforeShowEvent;
    std::function<void(QObject* ASender)> OnAfterHideEvent;

    // The window lost the focus: it hides and remembers whether the pointer
    // was on the sender (then a Show at once is that click, refused).
    virtual void WindowDeactivate();

protected:
    virtual void PrepareWindow() { }
    virtual void CalculatePosition(int& ALeft, int& ATop);
    virtual void InitWindow() { }
    virtual void OnBeforeShow() { }
    virtual void OnAfterShow() { }
    virtual void OnBeforeHide() { }
    // Enter and Esc close the window as a focus loss does.
    virtual void OnPopupKeyUp(int AKey, Qt::KeyboardModifiers AShift);

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ShowNow();
    QRect WorkArea() const;

    std::unique_ptr<QWidget> FWindow;
    QTimer* FTimer = nullptr;
    QRect FRect;
    bool FDeactivatedByCaller = false;
    quint32 FHideTickCount = 0;
    TPopupPosition FPopupPosition = TPopupPosition::ppRightBottom;
    std::function<quint32()> FTickCount;
    std::function<QPoint()> FCursorPos;
    std::function<QRect()> FWorkArea;
};

}  // namespace tb
