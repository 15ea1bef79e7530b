/*
 * Paints a coloured panel with an icon and lays a transparent scroll area over it, whose label
 * holds the text and its links. Setters that affect geometry store their value and run
 * UpdateLayout, while colour and border changes just repaint; a new caption reports back through
 * the label's OnCaptionChanged. UpdateLayout places the label beside the icon, makes room for a
 * scroll bar and, with auto size, sets the panel's own height. A click travels from the label to
 * LinkClick by its number and ends in OnLinkClick or, after checks on the target, in OnOpenUrl.
 */
#include "app/KqHintPanel.h"

#include "platform/curl/InternetUtils.h"
#include "platform/widgets/FormatLabel.h"
#include "platform/widgets/SystemColors.h"

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

#include <algorithm>

namespace tb {

namespace {

constexpr int kMargin = 4;

}  // namespace

TKqHintPanel::TKqHintPanel(QWidget* AParent) : QWidget(AParent), FColorBk(tb::colors::clInfoBk)
{
    setObjectName(QStringLiteral("HintPanel"));
    // Qt then leaves out erasing the background, so paintEvent has to fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content's size is set by hand in UpdateLayout; automatic resizing would compete with it.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setAutoFillBackground(false);
    FScrollBox->viewport()->setAutoFillBackground(false);
    FContent = new QWidget();
    // setWidget takes ownership of the content and switches its background fill on, so the call
    // that turns the fill off has to come after this one.
    FScrollBox->setWidget(FContent);
    // The box and the text are transparent: the panel's colour shows.
    FContent->setAutoFillBackground(false);
    FHintLabel = new TKqLinkLabel(FContent);
    FHintLabel->setObjectName(QStringLiteral("HintLabel"));
    FHintLabel->setAutoFillBackground(false);
    FHintLabel->OnLinkClick = [this](int ANumber, const QString&, const QString&) {
        LinkClick(ANumber);
    };
    FHintLabel->OnCaptionChanged = [this] { UpdateLayout(); };
    OnOpenUrl = [](const QString& AUrl) { tb::OpenURL(AUrl); };
    resize(200, 60);
    // A widget that has not been shown gets its resize event later, so the first layout is run by
    // hand.
    UpdateLayout();
}

QString TKqHintPanel::LabelText() const
{
    return FHintLabel->Caption();
}

void TKqHintPanel::SetLabelText(const QString& AText)
{
    FHintLabel->SetCaption(AText);
    update();
}

TKqLinkLabel::TLayout TKqHintPanel::LabelLayout() const
{
    return FHintLabel->Layout();
}

void TKqHintPanel::SetLabelLayout(TKqLinkLabel::TLayout ALayout)
{
    FHintLabel->SetLayout(ALayout);
    UpdateLayout();
}

void TKqHintPanel::SetColorBk(const QColor& AColor)
{
    FColorBk = AColor;
    update();
}

int TKqHintPanel::LabelMarginHeight() const
{
    return FHintLabel->MarginHeight();
}

void TKqHintPanel::SetLabelMarginHeight(int AValue)
{
    FHintLabel->SetMarginHeight(AValue);
    UpdateLayout();
}

void TKqHintPanel::SetLabelLeftMargin(int AValue)
{
    FLabelLeftMargin = AValue;
    UpdateLayout();
}

void TKqHintPanel::SetShowBorder(bool AValue)
{
    FShowBorder = AValue;
    update();
}

void TKqHintPanel::SetShowIcon(bool AValue)
{
    FShowIcon = AValue;
    UpdateLayout();
}

void TKqHintPanel::SetImages(const QList<QPixmap>& AImages)
{
    FImages = AImages;
    UpdateLayout();
}

void TKqHintPanel::SetImageIndex(int AIndex)
{
    FImageIndex = AIndex;
    UpdateLayout();
}

void TKqHintPanel::SetIcon(const QPixmap& AIcon)
{
    FIcon = AIcon;
    UpdateLayout();
}

void TKqHintPanel::SetAutoSize(bool AValue)
{
    FAutoSize = AValue;
    UpdateLayout();
}

// Built on the first call and not at program start, because a QPixmap needs the GUI application to
// exist.
const QPixmap& TKqHintPanel::DefaultIcon()
{
    // Stands for the "HintPanelInfoImage" picture: a blue disc with an "i".
    static const QPixmap icon = [] {
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(24, 84, 160), 1.5));
        painter.setBrush(QColor(49, 106, 197));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(14, 7, 4, 4));
        painter.drawRoundedRect(QRectF(14, 13, 4, 12), 1.5, 1.5);
        return picture;
    }();
    return icon;
}

QPixmap TKqHintPanel::CurrentIcon() const
{
    // An index outside the list, such as the initial -1 or 3 with three images, falls through to
    // the single icon and then to the default one.
    if (FImageIndex >= 0 && FImageIndex < FImages.size())
        return FImages.at(FImageIndex);
    if (!FIcon.isNull())
        return FIcon;
    return DefaultIcon();
}

int TKqHintPanel::IconWidth() const
{
    if (!FShowIcon)
        return 0;
    // The default icon gives 32 + 4 = 36; a hidden one gives 0, so the text moves to the left
    // margin.
    return CurrentIcon().width() + FSpaceSize;
}

void TKqHintPanel::UpdateLayout()
{
    // Resizing the panel below brings a resize event that calls this method again; the flag turns
    // that inner call away.
    if (FInLayout)
        return;
    FInLayout = true;
    const int left = IconWidth() + kMargin + FLabelLeftMargin;
    FScrollBox->setGeometry(rect());
    int clientWidth = 0;
    int labelWidth = 0;
    int labelHeight = 0;
    // Works out the label's size for a given scroll bar width. With the default icon and no extra
    // margin left is 40, so a panel 200 wide leaves 200 - 40 - 4 = 156 for the text, and a bar of
    // 17 leaves 139. The clamps keep a very narrow panel from giving negative widths.
    const auto measure = [&](int AScrollBar) {
        clientWidth = std::max(0, FScrollBox->width() - AScrollBar);
        labelWidth = std::max(0, clientWidth - left - kMargin);
        const int textHeight = FHintLabel->TextHeight(labelWidth);
        labelHeight = textHeight;
        if (FHintLabel->Layout() != TKqLinkLabel::TLayout::tlTop) {
            // A fixed-height label fills the box, or is as tall as its text.
            const int clientHeight = FScrollBox->viewport()->height() - 2 * kMargin;
            labelHeight =
                textHeight > FHintLabel->height() ? textHeight : std::max(textHeight, clientHeight);
        }
    };
    measure(0);
    // A text taller than the box brings the scroll bar, which takes its
    // width from the text: measured again at what is left, or the words
    // under the bar would be cut off.
    if (!FAutoSize && labelHeight + 2 * kMargin > FScrollBox->height())
        measure(FScrollBox->style()->pixelMetric(
            QStyle::PM_ScrollBarExtent, nullptr, FScrollBox->verticalScrollBar()));
    FHintLabel->setGeometry(left, kMargin, labelWidth, labelHeight);
    FHintLabel->setVisible(labelWidth > 0 && labelHeight > 0);
    // The content's height is what the scroll area compares with its own to decide on the bar, so
    // it includes the margin above and below the label.
    FContent->resize(clientWidth, FHintLabel->y() + labelHeight + kMargin);
    if (FAutoSize) {
        const int wanted = FHintLabel->y() + labelHeight + kMargin;
        // The width stays as it is, so the text height just measured remains valid.
        if (height() != wanted)
            resize(width(), wanted);
        // Needed here because the layout call from the resize was turned away by the flag, which
        // leaves the box at the old height.
        FScrollBox->setGeometry(rect());
    }
    FHintLabel->update();
    update();
    // A return added anywhere above must clear this too, or the panel would stop laying itself
    // out.
    FInLayout = false;
}

void TKqHintPanel::LinkClick(int ALinkNumber)
{
    const auto& links = FHintLabel->Links();
    if (ALinkNumber < 0 || ALinkNumber >= links.size())
        return;
    // Taken as a copy, so a handler that sets a new text and thereby replaces the links does not
    // invalidate the strings passed to it.
    const TKqLinkLabel::TLink link = links.at(ALinkNumber);
    // A handler takes over completely: it gets the target as written, untrimmed, and the address
    // checks below are not applied.
    if (OnLinkClick) {
        OnLinkClick(this, ALinkNumber, link.Text, link.Param);
        return;
    }
    const QString target = link.Param.trimmed();
    if (target.isEmpty())
        return;
    // Only web and mail addresses leave the program: a target of another
    // kind (file:, javascript: ...) is not made into a web address either.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    // A digit after the colon means a port and not a scheme. "localhost:8080" therefore does not
    // match and goes on to NormalizeUrl, while "file:x" matches with "file" and is dropped.
    const QRegularExpressionMatch m = scheme.match(target);
    if (m.hasMatch()
        && !QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")}
                .contains(m.captured(1).toLower()))
        return;
    const QString url = m.hasMatch() ? target : tb::NormalizeUrl(target);
    // The finished address is tested as well, including one that NormalizeUrl completed. With
    // OnOpenUrl empty the click has no effect.
    if (TFormatLabel::IsAllowedLinkUrl(url) && OnOpenUrl)
        OnOpenUrl(url);
}

void TKqHintPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FColorBk);
    if (FShowBorder) {
        // Highlight above-left and shadow below-right, then inside it the
        // same with the colours swapped.
        const QRect outer = rect();
        const QRect inner = outer.adjusted(1, 1, -1, -1);
        // The second colour is drawn last and so takes the shared pixels at the top right and
        // bottom left corners.
        auto frame = [&painter](
                         const QRect& ARect, const QColor& ATopLeft, const QColor& ABottomRight) {
            painter.setPen(ATopLeft);
            painter.drawLine(ARect.topLeft(), ARect.topRight());
            painter.drawLine(ARect.topLeft(), ARect.bottomLeft());
            painter.setPen(ABottomRight);
            painter.drawLine(ARect.bottomLeft(), ARect.bottomRight());
            painter.drawLine(ARect.topRight(), ARect.bottomRight());
        };
        frame(outer, tb::colors::clBtnHighlight, tb::colors::clBtnShadow);
        frame(inner, tb::colors::clBtnShadow, tb::colors::clBtnHighlight);
    }
    // The icon belongs to the panel and not to the scrolled content, so it stays in place while
    // the text scrolls over the same area.
    if (FShowIcon) {
        QPixmap icon = CurrentIcon();
        if (!isEnabled()) {
            QStyleOption option;
            option.initFrom(this);
            icon = style()->generatedIconPixmap(QIcon::Disabled, icon, &option);
        }
        painter.drawPixmap(kMargin, kMargin, icon);
    }
}

void TKqHintPanel::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    UpdateLayout();
}

void TKqHintPanel::changeEvent(QEvent* AEvent)
{
    QWidget::changeEvent(AEvent);
    // A new font changes the text height, and an enabled state change needs the icon redrawn;
    // UpdateLayout ends with a repaint and covers both.
    if (AEvent->type() == QEvent::EnabledChange || AEvent->type() == QEvent::FontChange)
        UpdateLayout();
}

}  // namespace tb
