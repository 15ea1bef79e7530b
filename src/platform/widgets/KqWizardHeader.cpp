/*
 * Paints the strip from geometry that is worked out anew each time and never stored. Layout
 * measures the boxes from the current texts, fonts, image and widget size; paintEvent draws into
 * those boxes, and CaptionRect and DetailRect hand out the same ones. The setters store a value
 * and call update(), so several changes in a row can end in a single repaint.
 */
#include "platform/widgets/KqWizardHeader.h"

#include <QtGui/QPainter>

namespace tb {

TKqWizardHeader::TKqWizardHeader(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FormHeader"));
}

void TKqWizardHeader::SetText(const QString& AText)
{
    if (AText == FText)
        return;
    FText = AText;
    update();
}

void TKqWizardHeader::SetDetail(const QString& ADetail)
{
    if (ADetail == FDetail)
        return;
    FDetail = ADetail;
    update();
}

void TKqWizardHeader::SetColorBk(const QColor& AColor)
{
    FColorBk = AColor;
    // An invalid colour is not filled in paintEvent, so Qt must not fill the background beforehand
    // either; a valid colour clears the attribute again.
    setAttribute(Qt::WA_NoSystemBackground, !AColor.isValid());
    update();
}

void TKqWizardHeader::SetImages(const QList<QPixmap>& AImages)
{
    FImages = AImages;
    update();
}

void TKqWizardHeader::SetImageIndex(int AIndex)
{
    if (AIndex == FImageIndex)
        return;
    FImageIndex = AIndex;
    update();
}

void TKqWizardHeader::SetTextFontSizeInc(int AValue)
{
    if (AValue == FTextFontSizeInc)
        return;
    FTextFontSizeInc = AValue;
    update();
}

void TKqWizardHeader::SetBackground(const QPixmap& APicture)
{
    FBackground = APicture;
    update();
}

QFont TKqWizardHeader::CaptionFont() const
{
    QFont f = font();
    f.setBold(true);
    // Relative to the widget's font: 9 points with the default increase of 4 gives 13. The detail
    // line keeps font() unchanged.
    f.setPointSizeF(f.pointSizeF() + FTextFontSizeInc);
    return f;
}

void TKqWizardHeader::Layout(QRect& ACaption, QRect& ADetail, QRect& AImage) const
{
    QRect caption = rect();
    QRect detail = rect();
    Qt::Alignment captionV = Qt::AlignVCenter;
    Qt::Alignment detailV = Qt::AlignTop;
    // With both texts the caption sits at the bottom of the upper half and the detail at the top
    // of the lower, so they meet in the middle. At height 60 the halves are rows 0 to 29 and 30 to
    // 59. A single text is centred on the full height.
    if (!FDetail.isEmpty()) {
        if (FText.isEmpty()) {
            caption = QRect();
            detailV = Qt::AlignVCenter;
        } else {
            caption.setHeight(rect().height() / 2);
            captionV = Qt::AlignBottom;
            detail.setTop(caption.bottom() + 1);
        }
    }
    AImage = QRect();
    // An index outside the list leaves AImage null; paintEvent relies on that before it reads
    // FImages.
    if (FImageIndex >= 0 && FImageIndex < FImages.size()) {
        const QPixmap& image = FImages.at(FImageIndex);
        AImage = QRect(QPoint(8, (height() - image.height()) / 2), image.size());
        // A 32 pixel wide image starts at x 8 and moves the text from x 10 to x 50.
        caption.setLeft(caption.left() + image.width() + 8);
        detail.setLeft(detail.left() + image.width() + 8);
    }
    caption.adjust(8 + 2, 2, -2, -2);
    detail.adjust(8 + 2, 2, -2, -2);
    auto place = [](const QRect& AArea, const QFont& AFont, const QString& AText,
                     Qt::Alignment AV) {
        if (AText.isEmpty() || AArea.isEmpty())
            return QRect();
        // The alignment and wrap flags must match those of drawText in paintEvent, or the text
        // would break differently from its measured box.
        QRect box = QFontMetrics(AFont).boundingRect(
            AArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AText);
        box.moveLeft(AArea.left());
        if (AV & Qt::AlignVCenter)
            box.moveTop(AArea.top() + (AArea.height() - box.height()) / 2);
        else if (AV & Qt::AlignBottom)
            box.moveBottom(AArea.bottom());
        else
            box.moveTop(AArea.top());
        return box;
    };
    ACaption = place(caption, CaptionFont(), FText, captionV);
    ADetail = place(detail, font(), FDetail, detailV);
}

QRect TKqWizardHeader::CaptionRect() const
{
    QRect c, d, i;
    Layout(c, d, i);
    return c;
}

QRect TKqWizardHeader::DetailRect() const
{
    QRect c, d, i;
    Layout(c, d, i);
    return d;
}

void TKqWizardHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The callback replaces both colour and picture. It gets the painter used for the rest, so a
    // transform or clip it leaves set also affects the image and the texts.
    if (OnCustomDrawBackground) {
        OnCustomDrawBackground(painter, rect());
    } else {
        if (FColorBk.isValid())
            painter.fillRect(rect(), FColorBk);
        if (!FBackground.isNull())
            painter.drawPixmap(rect(), FBackground);
    }
    QRect caption, detail, image;
    Layout(caption, detail, image);
    if (!image.isEmpty()) {
        QPixmap pixmap = FImages.at(FImageIndex);
        if (!isEnabled())
            painter.setOpacity(0.4);
        painter.drawPixmap(image.topLeft(), pixmap);
        // Back to full opacity, so that only the image is dimmed when disabled.
        painter.setOpacity(1);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    if (!caption.isEmpty()) {
        painter.setFont(CaptionFont());
        painter.drawText(caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FText);
    }
    if (!detail.isEmpty()) {
        painter.setFont(font());
        painter.drawText(detail, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FDetail);
    }
}

}  // namespace tb
