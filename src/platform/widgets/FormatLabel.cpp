/*
 * Draws a label whose caption may carry inline tags, and routes clicks on its links. LabelText
 * first turns the caption or the lines into one string with carriage returns between lines.
 * DoDrawText hands untagged text to Qt in one call; other text goes line by line through DrawLine,
 * which cuts it at tags, lets ApplyTag change the running DrawState and lets DrawPiece place the
 * text. Each line is measured before it is drawn, because alignment needs its width. The main
 * drawing pass records the link rectangles that AnchorAt and ClickAt search, so links can be hit
 * only after a paint.
 */
#include "platform/widgets/FormatLabel.h"

#include "platform/widgets/SystemColors.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

#include <algorithm>

namespace tb {

namespace {

// The values are indexes into kTags: DrawLine passes the index it found to ApplyTag as the tag.
// Both lists must keep the same order.
enum Tag {
    tgB,
    tgEndB,
    tgI,
    tgEndI,
    tgU,
    tgEndU,
    tgBig,
    tgEndBig,
    tgSmall,
    tgEndSmall,
    tgA,
    tgEndA,
    tgColor
};

// The link and colour entries lack the closing bracket because an argument follows, which DrawLine
// reads up to the next one. VAR, TAB and BR are not here, as LabelText has already replaced them.
const char* const kTags[] = {"<B>", "</B>", "<I>", "</I>", "<U>", "</U>", "<BIG>", "</BIG>",
    "<SMALL>", "</SMALL>", "<A", "</A>", "<COLOR="};
constexpr int kTagCount = int(sizeof(kTags) / sizeof(kTags[0]));

// Measure only advances positions, Shadow draws the offset copy, and Main draws the text and is
// the one pass that records links.
enum class Pass { Measure, Shadow, Main };

// Tells DrawLine where a word starts when wrapping. Letters outside ASCII do not count, so no cut
// is made before them.
bool IsWordChar(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if (c > 255)
        return false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QStringView(u"!\"'().<>?[]_{}").contains(AChar);
}

// Decides in DoDrawText whether Qt can draw the text as a whole or the tag-aware path is needed.
bool HasAnyTag(const QString& AText)
{
    for (const char* tag : kTags) {
        if (AText.contains(QLatin1String(tag), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Replaces every occurrence of ATag (letter case ignored).
void ReplaceCI(QString& AText, const QString& ATag, const QString& AWith)
{
    AText.replace(ATag, AWith, Qt::CaseInsensitive);
}

}  // namespace

bool TAnchorInfo::AddRectInfo(const QRect& ARect)
{
    if (!FRectList.contains(ARect))
        FRectList.append(ARect);
    return true;
}

// The running style and position while lines are drawn. It lives across lines, so bold switched on
// in one line still holds in the next, and it is copied to rewind to a line's start between
// passes.
struct TFormatLabel::DrawState {
    QFont Font;
    QColor Color;
    // Style in force before the link opened; the closing tag puts it back.
    QFont BeforeAnchorFont;
    QColor BeforeAnchorColor;
    bool IsAnchor = false;
    Pass Mode = Pass::Measure;
    // The area being drawn into; its left edge shows DrawPiece whether a piece is the first of a
    // row.
    QRect Rect;
    int Left = 0;
    int Top = 0;
    int Bottom = 0;
    int LineWidth = 0;
    // Links closed so far, which is the index of the link now open. Comparing it with
    // FActAnchorItem finds the link under the mouse.
    int LinksSeen = 0;
};

TFormatLabel::TFormatLabel(QWidget* AParent) : QLabel(AParent)
{
    // Without tracking, move events come only while a button is held, and links would not react to
    // hovering.
    setMouseTracking(true);
    OnOpenUrl = [](const QString& AUrl) { QDesktopServices::openUrl(QUrl(AUrl)); };
}

TFormatLabel::~TFormatLabel() = default;

// Accepts by scheme, compared in lower case, plus the part that scheme needs: a path for mailto, a
// host for http and https. A text without a scheme is refused, and so is a file address.
bool TFormatLabel::IsAllowedLinkUrl(const QString& AUrl)
{
    const QUrl url(AUrl.trimmed());
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

// Resizes only under auto size, but tells the layout in either case, since the size hint depends
// on the text.
void TFormatLabel::Changed()
{
    if (FAutoSize)
        resize(sizeHint());
    updateGeometry();
    update();
}

void TFormatLabel::SetCaptionStrings(const QStringList& ALines)
{
    FCaptionStrings = ALines;
    // The caption must be emptied because LabelText uses the lines only when there is no caption.
    QLabel::setText(QString());
    Changed();
}

void TFormatLabel::SetCaption(const QString& ACaption)
{
    QLabel::setText(ACaption);
    Changed();
}

// Ellipsis and auto size exclude each other: choosing one here or in SetAutoSize switches the
// other off. Switching one off does not bring the other back.
void TFormatLabel::SetEllipsisType(TEllipsisType AValue)
{
    FEllipsisType = AValue;
    if (AValue != TEllipsisType::etNone)
        FAutoSize = false;
    update();
}

void TFormatLabel::SetAutoSize(bool AValue)
{
    if (AValue)
        FEllipsisType = TEllipsisType::etNone;
    FAutoSize = AValue;
    Changed();
}

void TFormatLabel::SetShowText3D(bool AValue)
{
    FShowText3D = AValue;
    update();
}

void TFormatLabel::SetShowBeveled(bool AValue)
{
    FShowBeveled = AValue;
    update();
}

// Parameters are filled in first, so a value may itself contain TAB, BR or style tags. Afterwards
// a carriage return is the only line separator.
QString TFormatLabel::LabelText()
{
    QString text = QLabel::text();
    if (text.isEmpty()) {
        text = FCaptionStrings.join(QStringLiteral("\r\n"));
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
    }
    const QString open = QStringLiteral("<VAR>");
    const QString close = QStringLiteral("</VAR>");
    // Each turn replaces the first VAR pair, searching from the start again. An opening tag
    // without its closing one ends the loop and stays visible as text.
    for (;;) {
        const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(close, start + open.size(), Qt::CaseInsensitive);
        if (end < 0)
            break;
        QString value = text.mid(start + open.size(), end - start - open.size());
        // The handler receives the text between the tags and overwrites it in place; if it leaves
        // it alone, that text is shown. Without a handler the parameter becomes empty.
        if (OnGetParameter)
            OnGetParameter(this, value);
        else
            value.clear();
        ReplaceCI(value, open, {});
        ReplaceCI(value, close, {});
        text.replace(start, end + close.size() - start, value);
    }
    ReplaceCI(text, QStringLiteral("<TAB>"), QStringLiteral("\t"));
    ReplaceCI(text, QStringLiteral("<BR>"), QStringLiteral("\r"));
    text.remove(QLatin1Char('\n'));
    // DoDrawText stops at the first empty line, so a leading or inner empty line gets a blank to
    // keep its place.
    if (text.startsWith(QLatin1Char('\r')))
        text.prepend(QLatin1Char(' '));
    // One replacement pass skips overlapping pairs: three returns in a row become return, blank,
    // return, return, and need a second pass.
    while (text.contains(QLatin1String("\r\r")))
        text.replace(QLatin1String("\r\r"), QLatin1String("\r \r"));
    setToolTip(QString());
    return text;
}

// Changes the running style and, in the main pass, opens or completes a link record. There is no
// stack of styles: one closing B ends bold however often it was opened.
void TFormatLabel::ApplyTag(QPainter& APainter, DrawState& S, int ATag, const QString& AArg, bool)
{
    switch (ATag) {
    case tgB:
    case tgEndB:
        S.Font.setBold(ATag == tgB);
        break;
    case tgI:
    case tgEndI:
        S.Font.setItalic(ATag == tgI);
        break;
    case tgU:
    case tgEndU:
        S.Font.setUnderline(ATag == tgU);
        break;
    case tgBig:
        S.Font.setPointSizeF(S.Font.pointSizeF() + 2);
        break;
    // Keeps the size positive, as Qt does not accept a point size of zero or less.
    case tgSmall:
        S.Font.setPointSizeF(std::max(1.0, S.Font.pointSizeF() - 2));
        break;
    // Goes back to the label's own size, not one step: 10 points raised twice to 14 return to 10
    // at the first closing tag.
    case tgEndBig:
    case tgEndSmall:
        S.Font.setPointSizeF(font().pointSizeF());
        break;
    // An unknown name leaves the colour as it is. FColorEnabled is off for the shadow and for a
    // disabled label, so their single colour holds.
    case tgColor: {
        QColor c;
        if (FColorEnabled && tb::colors::StandardColorByName(AArg, c))
            S.Color = c;
        break;
    }
    case tgA: {
        // The closing tag restores this font and colour whole, so style changes made inside a link
        // end with it.
        S.BeforeAnchorFont = S.Font;
        S.BeforeAnchorColor = S.Color;
        S.IsAnchor = true;
        S.Font.setUnderline(true);
        if (FColorEnabled)
            S.Color =
                S.LinksSeen == FActAnchorItem ? tb::colors::clHotLight : tb::colors::clHighlight;
        if (S.Mode == Pass::Main) {
            FActAnchorInfo = std::make_unique<TAnchorInfo>();
            // Only the first equals sign separates type and name, so an address with more of them
            // stays whole. Without one, the argument serves as both, exactly as written.
            const qsizetype eq = AArg.indexOf(QLatin1Char('='));
            if (eq < 0) {
                FActAnchorInfo->LinkType = AArg;
                FActAnchorInfo->LinkName = AArg;
            } else {
                FActAnchorInfo->LinkType = AArg.left(eq).trimmed().toUpper();
                FActAnchorInfo->LinkName = AArg.mid(eq + 1).trimmed();
            }
        }
        break;
    }
    case tgEndA:
        if (!S.IsAnchor)
            break;
        S.Font = S.BeforeAnchorFont;
        S.Color = S.BeforeAnchorColor;
        S.IsAnchor = false;
        // Counted in every pass, not just the main one, so that the hot link is recognised in
        // each.
        ++S.LinksSeen;
        if (S.Mode == Pass::Main && FActAnchorInfo)
            FAnchorInfoList.push_back(std::move(FActAnchorInfo));
        break;
    default:
        break;
    }
    APainter.setFont(S.Font);
}

// Places one piece at the running position, wraps before it if needed, and moves the position on.
// Measuring takes the same steps without drawing, which keeps both layouts equal.
void TFormatLabel::DrawPiece(QPainter& APainter, DrawState& S, QString APiece, bool AMeasure)
{
    // A blank stands in for an empty piece, so that an empty line still has the height of its
    // font.
    if (APiece.isEmpty())
        APiece = QStringLiteral(" ");
    const QFontMetrics fm(S.Font);
    int w = fm.horizontalAdvance(APiece);
    const int h = fm.height();
    S.Bottom = std::max(S.Bottom, S.Top + h);
    // A piece at the start of a row is not moved, since a word wider than the label would gain
    // nothing from a new row.
    if (wordWrap() && width() < S.Left + w && S.Left > S.Rect.left() + 1) {
        S.Top += h;
        S.Bottom += h;
        if (APiece.startsWith(QLatin1Char(' '))) {
            APiece.remove(0, 1);
            w = fm.horizontalAdvance(APiece);
        }
        const Qt::Alignment a = alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            S.Left = width() - w - 1;
        else if (a & Qt::AlignHCenter)
            S.Left = width() / 2 - w / 2;
        else
            S.Left = 1;
    }
    if (!AMeasure) {
        APainter.setFont(S.Font);
        APainter.setPen(S.Color);
        APainter.drawText(QRect(S.Left, S.Top, w + 1, h),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, APiece);
        // One link may collect several rectangles, one for each piece. The right edge lies at Left
        // + w + 1 because AnchorAt excludes the edges: Left 10 and width 30 give hits for x from
        // 11 to 40.
        if (S.IsAnchor && S.Mode == Pass::Main && FActAnchorInfo)
            FActAnchorInfo->AddRectInfo(
                QRect(QPoint(S.Left, S.Top), QPoint(S.Left + w + 1, S.Top + h)));
    }
    S.Left += w;
    S.LineWidth += w;
}

// Repeatedly takes the text before the nearest tag, draws it, and applies the tag. AWidth receives
// the sum of the piece widths, AHeight the height including wrapped rows.
void TFormatLabel::DrawLine(QPainter& APainter, DrawState& S, const QString& ALine, int ALeft,
    int ATop, bool AMeasure, int& AWidth, int& AHeight)
{
    S.Left = ALeft;
    S.Top = ATop;
    S.Bottom = ATop;
    S.LineWidth = 0;
    APainter.setFont(S.Font);
    QString rest = ALine;
    bool drewAny = false;
    auto drawText = [&](const QString& text) {
        if (text.isEmpty())
            return;
        drewAny = true;
        if (!wordWrap()) {
            DrawPiece(APainter, S, text, AMeasure);
            return;
        }
        // A piece also ends before the start of each further word.
        qsizetype from = 0;
        // Looks back two characters, hence the start at 2. In "one two" the cut falls at index 4,
        // so the blank stays with "one"; two blanks in a row give no cut.
        for (qsizetype i = 2; i < text.size(); ++i) {
            if (IsWordChar(text[i]) && !IsWordChar(text[i - 1]) && IsWordChar(text[i - 2])) {
                DrawPiece(APainter, S, text.mid(from, i - from), AMeasure);
                from = i;
            }
        }
        DrawPiece(APainter, S, text.mid(from), AMeasure);
    };
    while (!rest.isEmpty()) {
        qsizetype best = -1;
        int tag = -1;
        // Finds the tag that starts earliest in the remaining text, whatever its place in kTags.
        for (int t = 0; t < kTagCount; ++t) {
            const qsizetype at = rest.indexOf(QLatin1String(kTags[t]), 0, Qt::CaseInsensitive);
            if (at >= 0 && (best < 0 || at < best)) {
                best = at;
                tag = t;
            }
        }
        if (tag < 0) {
            drawText(rest);
            break;
        }
        drawText(rest.left(best));
        const qsizetype tagLength = qsizetype(strlen(kTags[tag]));
        rest.remove(0, best + tagLength);
        QString arg;
        if (tag == tgA || tag == tgColor) {
            const qsizetype close = rest.indexOf(QLatin1Char('>'));
            if (close < 0)
                continue;  // only the tag itself goes; the rest is text
            arg = rest.left(close);
            rest.remove(0, close + 1);
        }
        ApplyTag(APainter, S, tag, arg, AMeasure);
    }
    // A line made up of tags alone still takes up a row.
    if (!drewAny)
        DrawPiece(APainter, S, QString(), AMeasure);
    // A link still open is closed here, so none continues into the next line.
    if (S.IsAnchor)
        ApplyTag(APainter, S, tgEndA, {}, AMeasure);
    AWidth = S.LineWidth;
    AHeight = S.Bottom - ATop;
}

// Returns the top left of ARect with the measured size plus 2, for a margin of one pixel on each
// side. Only a real drawing touches the bevel and the link list.
QRect TFormatLabel::DoDrawText(QPainter& APainter, const QRect& ARect, bool AMeasureOnly)
{
    const QString text = LabelText();
    FColorEnabled = true;
    if (FShowBeveled && !AMeasureOnly) {
        APainter.save();
        APainter.setPen(tb::colors::clBtnShadow);
        APainter.drawLine(0, 0, width() - 1, 0);
        APainter.drawLine(0, 0, 0, height() - 1);
        APainter.setPen(tb::colors::clBtnHighlight);
        APainter.drawLine(width() - 1, 0, width() - 1, height() - 1);
        APainter.drawLine(0, height() - 1, width() - 1, height() - 1);
        APainter.restore();
    }
    const int alignFlags = int(alignment());
    // Ellipsis is handled on this path only, and just for text of a single line.
    if (!FShowText3D && !HasAnyTag(text)) {
        QString shown = text;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        int flags = alignFlags | Qt::TextShowMnemonic | Qt::TextExpandTabs;
        if (wordWrap())
            flags |= Qt::TextWordWrap;
        APainter.setFont(font());
        const QRect box = APainter.boundingRect(ARect, flags, shown);
        if (!AMeasureOnly) {
            APainter.setPen(
                isEnabled() ? palette().color(QPalette::WindowText) : tb::colors::clGrayText);
            if (FEllipsisType != TEllipsisType::etNone && !shown.contains(QLatin1Char('\n')))
                shown = APainter.fontMetrics().elidedText(shown,
                    FEllipsisType == TEllipsisType::etEnd ? Qt::ElideRight : Qt::ElideMiddle,
                    ARect.width());
            APainter.drawText(ARect, flags, shown);
        }
        return QRect(ARect.topLeft(), QSize(box.width() + 2, box.height() + 2));
    }
    // Measuring must keep the list, or a size query between two paints would make the links dead
    // until the next one.
    if (!AMeasureOnly) {
        FAnchorInfoList.clear();
        FActAnchorInfo.reset();
    }
    DrawState S;
    S.Font = font();
    S.Color = palette().color(QPalette::WindowText);
    S.Rect = ARect;
    QStringList lines;
    if (!text.trimmed().isEmpty()) {
        // LabelText leaves no empty line at the start or in the middle, so an empty part can only
        // be what follows a final separator.
        for (const QString& line : text.split(QLatin1Char('\r'))) {
            if (line.isEmpty())
                break;
            lines << line;
        }
    }
    int widest = 0;
    int heights = 0;
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    for (const QString& line : std::as_const(lines)) {
        const int top = ARect.top() + heights;
        int w = 0;
        int lh = 0;
        // Measuring moves the style and the link count to the end of the line; the drawing has to
        // start again from this copy.
        const DrawState saved = S;
        S.Mode = Pass::Measure;
        DrawLine(APainter, S, line, ARect.left() + 1, top, true, w, lh);
        if (!AMeasureOnly) {
            S = saved;
            int left = ARect.left() + 1;
            if (h & Qt::AlignRight)
                left = ARect.right() + 1 - w - 1;
            else if (h & Qt::AlignHCenter)
                left = ARect.left() + (ARect.width() - w) / 2;
            int dummyW = 0;
            int dummyH = 0;
            // The copy one pixel right and down gives the relief: a dark one behind enabled 3D
            // text, a light one behind disabled text, which is then drawn in the shadow colour.
            if (!isEnabled() || FShowText3D) {
                const DrawState beforeShadow = S;
                FColorEnabled = false;
                S.Mode = Pass::Shadow;
                S.Color = isEnabled() ? tb::colors::clBtnShadow : tb::colors::clBtnHighlight;
                DrawLine(APainter, S, line, left + 1, top + 1, false, dummyW, dummyH);
                // The main pass must begin with the same font and link count as the shadow did, or
                // tags would apply twice.
                S = beforeShadow;
                if (!isEnabled())
                    S.Color = tb::colors::clBtnShadow;
            }
            FColorEnabled = isEnabled();
            S.Mode = Pass::Main;
            DrawLine(APainter, S, line, left, top, false, dummyW, dummyH);
            FColorEnabled = true;
        }
        widest = std::max(widest, w);
        heights += lh;
    }
    return QRect(ARect.topLeft(), QSize(widest + 2, heights + 2));
}

// Measures at the label's present width, so the height of wrapped text follows from it. The small
// image only gives the painter a device, and the large height sets no limit.
QSize TFormatLabel::sizeHint() const
{
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter painter(&scratch);
    painter.setFont(font());
    auto* self = const_cast<TFormatLabel*>(this);
    return self->DoDrawText(painter, QRect(0, 0, std::max(width(), 1), 100000), true).size();
}

void TFormatLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DoDrawText(painter, contentsRect(), false);
}

// Searches the rectangles of the last drawing; where links overlap, the later one wins. The hot
// link has its own colour, so a repaint is asked for only when it changes.
int TFormatLabel::AnchorAt(const QPoint& APoint)
{
    int found = -1;
    for (int i = 0; i < int(FAnchorInfoList.size()); ++i) {
        const TAnchorInfo& info = *FAnchorInfoList[i];
        for (int r = 0; r < info.RectCount(); ++r) {
            const QRect rect = info.RectList(r);
            // Strictly inside: left < x < right, top < y < bottom.
            if (rect.left() < APoint.x() && APoint.x() < rect.right() && rect.top() < APoint.y()
                && APoint.y() < rect.bottom())
                found = i;
        }
    }
    if (found != FActAnchorItem) {
        FActAnchorItem = found;
        update();
    }
    if (found >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    return found;
}

// An HREF link with a refused address does nothing and is not passed to OnAnchorClick, which gets
// the other types.
void TFormatLabel::ClickAt(const QPoint& APoint)
{
    const int index = AnchorAt(APoint);
    if (index < 0)
        return;
    unsetCursor();
    const TAnchorInfo& info = *FAnchorInfoList[index];
    // Copied before any handler runs: a handler that causes a repaint empties FAnchorInfoList and
    // destroys the record behind info.
    const QString type = info.LinkType;
    const QString name = info.LinkName;
    if (type == QLatin1String("HREF")) {
        if (IsAllowedLinkUrl(name) && OnOpenUrl)
            OnOpenUrl(name.trimmed());
    } else if (OnAnchorClick) {
        OnAnchorClick(this, name);
    }
}

void TFormatLabel::mouseMoveEvent(QMouseEvent* AEvent)
{
    QLabel::mouseMoveEvent(AEvent);
    AnchorAt(AEvent->position().toPoint());
}

// No move event arrives once the mouse is outside, so the hot link has to be reset here.
void TFormatLabel::leaveEvent(QEvent* AEvent)
{
    QLabel::leaveEvent(AEvent);
    unsetCursor();
    if (FActAnchorItem != -1) {
        FActAnchorItem = -1;
        update();
    }
}

void TFormatLabel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    QLabel::mouseReleaseEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        ClickAt(AEvent->position().toPoint());
}

}  // namespace tb
