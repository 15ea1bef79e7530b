#pragma once
// Flashing a red frame around a control (or a rectangle of it) to show the
// user where to look. Each highlight is a timer that frees itself after its
// flashes; the list holds the running ones so that a closing dialog can
// stop them all. The frame is an overlay widget on the control. GUI thread.

#include "foundation/OwnedObject.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QTimer>
#include <QtGui/QColor>

class QWidget;

namespace tb {

class THighlightControl : public QTimer {
    Q_OBJECT

public:
    THighlightControl(
        QWidget* AControl, const QRect& ARect, int AFlashes, int AInterval, const QColor& AColor);
    ~THighlightControl() override;

    // One step: odd counts draw the frame, even counts erase it; after the
    // last count the highlight stops and frees itself.
    void OnHighlightTimer();
    int TimerCounter() const { return FTimerCounter; }
    bool FrameShown() const;
    QWidget* Control() const { return FControl; }
    QRect Rect() const { return FRect; }
    // Stops now, takes the frame away and frees itself once its events are
    // done.
    void End();

private:
    QPointer<QWidget> FControl;
    QRect FRect;
    QColor FColor;
    int FInterval;
    int FMaxTimerCount;
    int FTimerCounter = 0;
    TOwnedObject<QWidget> FFrame;  // on the control, which may go first
    bool FDone = false;
};

class THighlightControlList {
public:
    static THighlightControlList& Instance();
    void Add(THighlightControl* AItem);
    void Remove(THighlightControl* AItem);
    QList<THighlightControl*> Items() const;
    // Ends every running highlight (THighlightControl::End).
    static void FreeAllHighlightControl();

private:
    QList<THighlightControl*> FControlsList;
    int FLockRemove = 0;
};

THighlightControl* HighlightControl(
    QWidget* AControl, int AFlashes = 3, int AInterval = 100, const QColor& AColor = Qt::red);
THighlightControl* HighlightControlRect(QWidget* AControl, const QRect& ARect, int AFlashes = 3,
    int AInterval = 100, const QColor& AColor = Qt::red);

}  // namespace tb
