/*
 * Flashes a frame around a control with a timer that shows and hides an overlay in turn.
 * HighlightControl passes an empty rectangle, meaning the whole control, to HighlightControlRect,
 * which creates the timer as the control's child and adds it to the shared list. A highlight
 * leaves that list in its destructor, after its last step, with its control, or through
 * FreeAllHighlightControl.
 */
#include "app/HighlightControl.h"

#include "foundation/LogFacade.h"

#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

// A transparent overlay that paints a 3-pixel frame on its edges.
class TFrameOverlay : public QWidget {
public:
    TFrameOverlay(QWidget* AParent, const QColor& AColor) : QWidget(AParent), FColor(AColor)
    {
        // Clicks reach the control underneath while the frame is shown.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setObjectName(QStringLiteral("HighlightFrame"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QPen pen(FColor, 3);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its line, so moving the line in by half its width keeps the stroke
        // inside: at width 100 the line runs from 1.5 to 98.5.
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }

private:
    QColor FColor;
};

}  // namespace

// Each flash takes two steps, show and hide: 3 flashes make 6 steps, and the seventh timeout ends
// the highlight.
THighlightControl::THighlightControl(
    QWidget* AControl, const QRect& ARect, int AFlashes, int AInterval, const QColor& AColor)
    : FControl(AControl), FRect(ARect), FColor(AColor), FInterval(AInterval),
      FMaxTimerCount(2 * AFlashes)
{
    connect(this, &QTimer::timeout, this, &THighlightControl::OnHighlightTimer);
    if (!AControl)
        return;
    // The first step comes at once, the others after the interval.
    start(1);
}

THighlightControl::~THighlightControl()
{
    THighlightControlList::Instance().Remove(this);
}

void THighlightControl::End()
{
    // Makes a later timeout do nothing. Deletion is deferred because End can run inside this
    // timer's own timeout.
    FDone = true;
    stop();
    FFrame.reset();
    deleteLater();
}

bool THighlightControl::FrameShown() const
{
    return FFrame && FFrame->isVisible();
}

void THighlightControl::OnHighlightTimer()
{
    if (FDone)
        return;
    try {
        if (FTimerCounter >= FMaxTimerCount || !FControl) {
            End();
            return;
        }
        // Replaces the 1 ms used for the first step.
        setInterval(FInterval);
        ++FTimerCounter;
        if (FTimerCounter % 2 == 1) {
            if (!FFrame)
                FFrame.reset(new TFrameOverlay(FControl, FColor));
            // Set at each showing, so the frame follows a control resized between flashes.
            FFrame->setGeometry(FRect.isEmpty() ? FControl->rect() : FRect);
            FFrame->raise();
            FFrame->show();
        } else {
            if (FFrame)
                FFrame->hide();
            FControl->update();
        }
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("THighlightControl.OnHighlightTimer()"));
        FDone = true;
        stop();
        deleteLater();
    }
}

THighlightControlList& THighlightControlList::Instance()
{
    static THighlightControlList list;
    return list;
}

void THighlightControlList::Add(THighlightControl* AItem)
{
    if (AItem && !FControlsList.contains(AItem))
        FControlsList.append(AItem);
}

void THighlightControlList::Remove(THighlightControl* AItem)
{
    // While FreeAllHighlightControl holds the lock the list stays as it is; that method clears it
    // at the end.
    if (FLockRemove == 0)
        FControlsList.removeAll(AItem);
}

QList<THighlightControl*> THighlightControlList::Items() const
{
    return FControlsList;
}

void THighlightControlList::FreeAllHighlightControl()
{
    THighlightControlList& list = Instance();
    ++list.FLockRemove;
    try {
        // Walks a copy, so the loop does not depend on changes to the list.
        const auto items = list.FControlsList;
        for (THighlightControl* item : items)
            item->End();
    } catch (...) {
        LogException(std::current_exception(),
            QStringLiteral("THighlightControlList.FreeAllHighlightControl"));
    }
    list.FControlsList.clear();
    --list.FLockRemove;
}

THighlightControl* HighlightControl(
    QWidget* AControl, int AFlashes, int AInterval, const QColor& AColor)
{
    return HighlightControlRect(AControl, QRect(), AFlashes, AInterval, AColor);
}

THighlightControl* HighlightControlRect(
    QWidget* AControl, const QRect& ARect, int AFlashes, int AInterval, const QColor& AColor)
{
    if (!AControl)
        return nullptr;
    auto* item = new THighlightControl(AControl, ARect, AFlashes, AInterval, AColor);
    item->setParent(AControl);  // goes with the control
    THighlightControlList::Instance().Add(item);
    return item;
}

}  // namespace tb
