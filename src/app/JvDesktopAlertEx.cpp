/*
 * Shows short notices as small windows stacked upwards from the bottom right corner of the primary
 * screen. The setters fill the labels, then Execute sizes the window to the message, finds its
 * place from the alerts still up and starts the display timer. That timer or a click leads to
 * CloseAlert, which hides the window and starts a second timer that deletes it. The static list in
 * Shown is shared by all alerts and is how a new one learns which space is taken. Text and icon
 * belong before Execute, because the size is worked out there.
 */
#include "app/JvDesktopAlertEx.h"

#include "platform/widgets/SystemColors.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>

#include <algorithm>

namespace tb {

namespace {
constexpr int kMinWidth = 329;
constexpr int kMinHeight = 76;
constexpr int kMaxWidth = 600;
constexpr int kMaxHeight = 150;
constexpr int kHeaderHeight = 20;

// Guarded pointers, since a parent may destroy an alert that never went through CloseAlert. Such
// an entry turns null, is skipped by ShownAlerts and is swept out by the next Execute.
QList<QPointer<TJvDesktopAlertEx>>& Shown()
{
    static QList<QPointer<TJvDesktopAlertEx>> list;
    return list;
}
}  // namespace

QIcon AlertIcon(TJvDesktopAlertIcon AIcon)
{
    QStyle* style = QApplication::style();
    switch (AIcon) {
    case TJvDesktopAlertIcon::Application:
        return QApplication::windowIcon().isNull() ? style->standardIcon(QStyle::SP_ComputerIcon)
                                                   : QApplication::windowIcon();
    case TJvDesktopAlertIcon::Error:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TJvDesktopAlertIcon::Information:
        return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TJvDesktopAlertIcon::Question:
        return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TJvDesktopAlertIcon::Warning:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TJvDesktopAlertIcon::Custom:
    case TJvDesktopAlertIcon::None:
        break;
    }
    return {};
}

TJvDesktopAlertEx::TJvDesktopAlertEx(QWidget* AParent)
    : QWidget(AParent,
        Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
            | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("DesktopAlert"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    FIcon = new QLabel(this);
    FIcon->setGeometry(8, kHeaderHeight + 8, 32, 32);
    FHeader = new QLabel(this);
    FHeader->setTextFormat(Qt::PlainText);
    QFont bold = FHeader->font();
    bold.setBold(true);
    FHeader->setFont(bold);
    FHeader->setGeometry(6, 2, kMinWidth - 12, kHeaderHeight - 4);
    FMessage = new QLabel(this);
    FMessage->setTextFormat(Qt::PlainText);
    FMessage->move(48, kHeaderHeight + 8);
    resize(kMinWidth, kMinHeight);
    FDisplayTimer.setSingleShot(true);
    connect(&FDisplayTimer, &QTimer::timeout, this, &TJvDesktopAlertEx::CloseAlert);
    FAlertFreeTimer.setSingleShot(true);
    FAlertFreeTimer.setInterval(1000);
    // The alert deletes itself this way, so it must be created with new and callers should not
    // keep a plain pointer to it after closing.
    connect(&FAlertFreeTimer, &QTimer::timeout, this, &QObject::deleteLater);
}

void TJvDesktopAlertEx::SetHeader(const QString& AHeader)
{
    FHeader->setText(AHeader);
}

void TJvDesktopAlertEx::SetMessageText(const QString& AText)
{
    FMessage->setText(AText);
}

void TJvDesktopAlertEx::SetIcon(const QIcon& AIcon)
{
    FIcon->setPixmap(AIcon.isNull() ? QPixmap() : AIcon.pixmap(32, 32));
    FIcon->setVisible(!AIcon.isNull());
    // With a picture the text starts at 48, which is 8 of margin, 32 of icon and 8 of gap; without
    // one it moves left to 8.
    FMessage->move(AIcon.isNull() ? 8 : 48, FMessage->y());
}

QString TJvDesktopAlertEx::Header() const
{
    return FHeader->text();
}

QString TJvDesktopAlertEx::MessageText() const
{
    return FMessage->text();
}

QList<TJvDesktopAlertEx*> TJvDesktopAlertEx::ShownAlerts()
{
    QList<TJvDesktopAlertEx*> result;
    for (const auto& alert : std::as_const(Shown())) {
        if (alert && !alert->FClosed)
            result << alert.data();
    }
    return result;
}

void TJvDesktopAlertEx::Execute()
{
    // Must come first: the label's geometry read next is stale until it has been fitted to its
    // text.
    FMessage->adjustSize();
    const QRect label = FMessage->geometry();
    // The present size is the lower limit and the maximum the upper one. A label at x 48 that is
    // 400 wide gives 458; one 700 wide would give 758 and is held at 600.
    resize(std::min(std::max(width(), label.x() + label.width() + 10), kMaxWidth),
        std::min(std::max(height(), label.y() + label.height() + 10), kMaxHeight));
    FHeader->resize(width() - 12, FHeader->height());
    // Stacked upwards from the bottom right corner, above the alerts shown.
    int bottom = 0;
    QRect area(0, 0, 800, 600);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // QRect::bottom() is the last row inside, hence the 1. With 1040 rows available a first alert
    // 76 high lands at y 1040 - 76 - 4 = 960, the next at 960 - 76 - 4 = 880.
    bottom = area.bottom() + 1;
    for (TJvDesktopAlertEx* other : ShownAlerts())
        bottom = std::min(bottom, other->y());
    move(area.right() + 1 - width() - 4, bottom - height() - 4);
    Shown().removeAll(nullptr);
    Shown().append(this);
    show();
    // A display time of zero or less starts no timer, so the alert stays until CloseAlert is
    // called.
    if (FDisplayTime > 0)
        FDisplayTimer.start(FDisplayTime);
}

void TJvDesktopAlertEx::CloseAlert()
{
    // Timer, click and callers can all end up here; a second call must not restart the countdown
    // to deletion.
    if (FClosed)
        return;
    FClosed = true;
    FDisplayTimer.stop();
    hide();
    Shown().removeAll(this);
    FAlertFreeTimer.start();
}

void TJvDesktopAlertEx::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QWidget::mouseReleaseEvent(AEvent);
    if (AEvent->button() != Qt::LeftButton || !OnAlertMessageClick)
        return;
    // Copied because the handler may run an event loop for longer than a second, in which the
    // alert and its member are deleted. Nothing of the alert may be touched after the call.
    auto handler = OnAlertMessageClick;
    CloseAlert();
    handler();
}

void TJvDesktopAlertEx::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient window(0, kHeaderHeight, 0, height());
    window.setColorAt(0, tb::colors::clWindow);
    window.setColorAt(1, tb::colors::clGradientInactiveCaption);
    painter.fillRect(rect(), window);
    painter.fillRect(QRect(0, 0, width(), kHeaderHeight), tb::colors::clInactiveCaption);
    painter.setPen(tb::colors::clBtnShadow);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the shrinking its right and bottom edges would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tb
