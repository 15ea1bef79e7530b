/*
 * Draws a push button as a bevel, an image and two text blocks placed by its own layout, and
 * passes clicks on to an attached QAction. Most setters store a value and schedule a repaint, and
 * paintEvent then works out both text rectangles afresh. CaptionRect measures with the fonts and
 * text that paintEvent draws with, so the two must change together.
 */
#include "platform/widgets/KqBigButton.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QStyleOptionButton>

#include <algorithm>

namespace tb {

TKqBigButton::TKqBigButton(QWidget* AParent) : QPushButton(AParent)
{
    setToolTip(QString());
    resize(120, 60);
    // With a menu set, the action is not triggered. FAction is a QPointer, so an action destroyed
    // earlier reads as null here.
    connect(this, &QPushButton::clicked, this, [this] {
        if (!menu() && FAction)
            FAction->trigger();
    });
}

void TKqBigButton::nextCheckState()
{
    QPushButton::nextCheckState();
}

void TKqBigButton::SetCaptionFontSizeAdd(int AValue)
{
    if (AValue == FCaptionFontSizeAdd)
        return;
    FCaptionFontSizeAdd = AValue;
    update();
}

void TKqBigButton::SetDrawDescription(bool AValue)
{
    if (AValue == FDrawDescription)
        return;
    FDrawDescription = AValue;
    update();
}

void TKqBigButton::SetDescription(const QString& AText)
{
    FDescription = AText;
    update();
}

// Copies text, tooltip and icon once, without following later changes. A null action leaves the
// old caption, tooltip and image in place, and an action without an icon keeps the earlier image.
void TKqBigButton::SetAction(QAction* AAction)
{
    FAction = AAction;
    if (AAction) {
        setText(AAction->text());
        // A tooltip equal to the caption is dropped, or DescriptionText would repeat it under the
        // caption.
        setToolTip(AAction->toolTip() == AAction->text() ? QString() : AAction->toolTip());
        if (!AAction->icon().isNull())
            FImage = AAction->icon().pixmap(48, 48);
    }
    update();
}

void TKqBigButton::SetImage(const QPixmap& AImage, bool AOnRight)
{
    FImage = AImage;
    FImageOnRight = AOnRight;
    update();
}

QString TKqBigButton::DescriptionText() const
{
    QString text = toolTip();
    if (!FDescription.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += FDescription;
    }
    return text;
}

QFont TKqBigButton::CaptionFont() const
{
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() + FCaptionFontSizeAdd);
    f.setUnderline(HotUnderLine && underMouse());
    return f;
}

// On a 120 by 60 button with a 48 pixel image on the left, left is 68, right is 110 and the text
// wraps at 42. If the caption measures 16 high and the description 14, free is 7 and the caption
// starts at 13.
QRect TKqBigButton::CaptionRect() const
{
    const int imageWidth = FImage.isNull() ? 0 : FImage.width();
    int left = imageWidth + 20;
    int right = width() - 10;
    if (FImageOnRight) {
        left = 10;
        if (imageWidth > 0)
            right -= imageWidth + 10;
    }
    const int w = std::max(0, right - left);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const int captionHeight =
        QFontMetrics(CaptionFont()).boundingRect(QRect(0, 0, w, 10000), flags, text()).height();
    const int descriptionHeight = FDrawDescription
        ? QFontMetrics(font())
              .boundingRect(QRect(0, 0, w, 10000), flags, DescriptionText())
              .height()
        : 0;
    const int free = height() - captionHeight - descriptionHeight - 23;
    return QRect(left, free / 2 + 10, w, captionHeight);
}

QRect TKqBigButton::DescriptionRect() const
{
    const QRect caption = CaptionRect();
    // QRect::bottom() is the last row inside the caption, so 1 steps past it and 3 is the gap.
    return QRect(
        QPoint(caption.left(), caption.bottom() + 1 + 3), QPoint(caption.right(), height() - 10));
}

void TKqBigButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool flat = HotBackgroundOnly && !underMouse() && !isDown();
    if (!flat) {
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    if (!FImage.isNull()) {
        const int x = FImageOnRight ? width() - FImage.width() - 10 : 10;
        painter.drawPixmap(x, (height() - FImage.height()) / 2, FImage);
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.setFont(CaptionFont());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    painter.drawText(CaptionRect(), flags, text());
    if (FDrawDescription) {
        painter.setFont(font());
        painter.drawText(DescriptionRect(), flags, DescriptionText());
    }
}

}  // namespace tb
