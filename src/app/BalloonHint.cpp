/*
 * Shows small pop-up hints beside a control and closes them as a group. A caller takes a hint from
 * THintController::NewHint and then calls ShowHint, which fills the labels, lays them out by hand,
 * places the window and starts its timer. The close button, the timer and the controller all end
 * in close(), which also deletes the widget because of WA_DeleteOnClose. The controller therefore
 * keeps QPointers, which turn null when a hint is gone.
 */
#include "app/BalloonHint.h"

#include "platform/widgets/SystemColors.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace tb {

TBalloonHint::TBalloonHint()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("BalloonHint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    FIcon = new QLabel(this);
    FIcon->setGeometry(8, 8, 16, 16);
    FHeader = new QLabel(this);
    FHeader->setTextFormat(Qt::PlainText);
    QFont bold = FHeader->font();
    bold.setBold(true);
    FHeader->setFont(bold);
    FText = new QLabel(this);
    FText->setTextFormat(Qt::PlainText);
    FText->setWordWrap(true);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setText(QStringLiteral("x"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (OnCloseBtnClick)
            OnCloseBtnClick();
        close();
    });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &QWidget::close);
}

void TBalloonHint::ShowHint(const QRect& AAnchor, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, int ADuration)
{
    const QIcon icon = AlertIcon(AIcon);
    FIcon->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    const int textLeft = icon.isNull() ? 8 : 30;
    FHeader->setText(AHeader);
    FHeader->adjustSize();
    FHeader->move(textLeft, 8);
    FText->setText(AText);
    // The width follows the text on one line plus 4 pixels, held between 160 and 320. A 100-pixel
    // text gets 160; a 500-pixel text gets 320 and wraps, and adjustSize then finds the height for
    // that width.
    FText->setFixedWidth(
        std::max(160, std::min(320, FText->fontMetrics().horizontalAdvance(AText) + 4)));
    FText->adjustSize();
    FText->move(textLeft, FHeader->y() + FHeader->height() + 4);
    // The 28 pixels on the right make room for the close button: it starts at w - 22, 6 pixels
    // after the widest label, is 18 wide and leaves a margin of 4.
    const int w = std::max(FHeader->x() + FHeader->width(), FText->x() + FText->width()) + 28;
    const int h = FText->y() + FText->height() + 8;
    resize(w, h);
    if (auto* close = findChild<QToolButton*>(QStringLiteral("CloseButton")))
        close->setGeometry(w - 22, 4, 18, 18);
    QRect area(0, 0, 800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // The left edge starts 16 pixels left of the anchor's centre, on the first row below it. If
    // the hint would pass the bottom of the work area, it goes above the anchor instead.
    QPoint at(AAnchor.left() + AAnchor.width() / 2 - 16, AAnchor.bottom() + 1);
    if (at.y() + h > area.bottom())
        at.setY(AAnchor.top() - h);
    // The inner max keeps the upper bound from falling below the lower one when the hint is wider
    // than the area; std::clamp requires ordered bounds.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - w)));
    move(at);
    show();
    // With a duration of zero or less no timer starts, and the hint stays until something else
    // closes it.
    if (ADuration > 0)
        FTimer.start(ADuration);
}

QString TBalloonHint::Header() const
{
    return FHeader->text();
}

QString TBalloonHint::Text() const
{
    return FText->text();
}

void TBalloonHint::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), tb::colors::clInfoBk);
    painter.setPen(tb::colors::clGrayText);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

THintController::THintController()
{
    // The filter sits on the application object and sees the events of its widgets, so the first
    // call of Instance must come after QApplication exists.
    qApp->installEventFilter(this);
}

THintController& THintController::Instance()
{
    static THintController* controller = new THintController();  // lives with the process
    return *controller;
}

TBalloonHint* THintController::NewHint()
{
    auto* hint = new TBalloonHint();
    // Drops the entries of hints already deleted, so the list does not grow with each new one.
    FHintList.removeAll(nullptr);
    FHintList.append(hint);
    return hint;
}

void THintController::CloseAll()
{
    // The list is emptied before the closing starts, so events raised by close() find no hints and
    // cannot begin a second round. The copy's QPointers cover a hint deleted along the way.
    const auto hints = FHintList;
    FHintList.clear();
    for (const auto& hint : hints) {
        if (hint)
            hint->close();
    }
}

QList<TBalloonHint*> THintController::OpenHints() const
{
    QList<TBalloonHint*> result;
    for (const auto& hint : FHintList) {
        // Deletion after close() is deferred, so a closed hint can still be in the list for a
        // while; the visibility test leaves it out.
        if (hint && hint->isVisible())
            result << hint.data();
    }
    return result;
}

bool THintController::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Hide: {
        // The end of a modal window.
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && widget->isWindow() && widget->isModal() && !FHintList.isEmpty())
            CloseAll();
        break;
    }
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::ApplicationDeactivate: {
        // A press on a hint's own close button is the hint's business.
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && qobject_cast<TBalloonHint*>(widget->window()))
            break;
        if (!FHintList.isEmpty())
            CloseAll();
        break;
    }
    default:
        break;
    }
    // The cases above only watch: the event still goes on to its target, so the press that closes
    // the hints also does its normal work.
    return QObject::eventFilter(AWatched, AEvent);
}

}  // namespace tb
