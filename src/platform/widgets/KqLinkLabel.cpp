/*
 * Shows a small markup of its own in a QLabel by translating it to Qt rich text. Render does the
 * translation and is run again whenever the caption, link colour or enabled state changes. It
 * refills FLinks together with the text, because each anchor carries only an index into that list,
 * which the click handler uses to find the link's text and parameter.
 */
#include "platform/widgets/KqLinkLabel.h"

#include "platform/widgets/SystemColors.h"

#include <QtCore/QEvent>
#include <QtCore/QRegularExpression>
#include <QtGui/QTextDocument>

#include <algorithm>
#include <cmath>

namespace tb {

namespace {

const QString kLinkScheme = QStringLiteral("kqlink:");

// Plain text as rich text: escaped, its line breaks kept.
QString PlainToHtml(const QString& AText)
{
    // Escaping comes first, or the inserted breaks would be escaped too. The CR LF pair is
    // replaced before the single characters so that it gives one break, not two.
    QString html = AText.toHtmlEscaped();
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return html;
}

}  // namespace

TKqLinkLabel::TKqLinkLabel(QWidget* AParent) : QLabel(AParent)
{
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    setContentsMargins(0, FMarginHeight, 0, FMarginHeight);
    connect(this, &QLabel::linkActivated, this, [this](const QString& AHref) {
        if (!AHref.startsWith(kLinkScheme))
            return;
        // An href of kqlink:2 gives number 2, the third link in the caption. Anything that is not
        // a valid index into FLinks is ignored.
        bool ok = false;
        const int number = AHref.mid(kLinkScheme.size()).toInt(&ok);
        if (ok && number >= 0 && number < FLinks.size() && OnLinkClick)
            OnLinkClick(number, FLinks.at(number).Text, FLinks.at(number).Param);
    });
    Render();
}

void TKqLinkLabel::SetCaption(const QString& AMarkup)
{
    if (AMarkup == FCaption)
        return;
    FCaption = AMarkup;
    Render();
    // Called after Render, so a handler that asks for TextHeight measures the new text.
    if (OnCaptionChanged)
        OnCaptionChanged();
}

void TKqLinkLabel::SetLinkColor(const QColor& AColor)
{
    FLinkColor = AColor;
    Render();
}

void TKqLinkLabel::SetMarginHeight(int AValue)
{
    FMarginHeight = AValue;
    setContentsMargins(0, AValue, 0, AValue);
}

void TKqLinkLabel::SetLayout(TLayout ALayout)
{
    FLayout = ALayout;
    const Qt::Alignment vertical = ALayout == TLayout::tlTop ? Qt::AlignTop
        : ALayout == TLayout::tlCenter                       ? Qt::AlignVCenter
                                                             : Qt::AlignBottom;
    setAlignment(Qt::AlignLeft | vertical);
}

// Lays the current rich text out in a separate document, leaving the label untouched. The document
// margin is set to 0 because Qt's default would add to the height. A layout height of 41.2 with a
// margin of 3 gives 42 + 6 = 48.
int TKqLinkLabel::TextHeight(int AWidth) const
{
    QTextDocument document;
    document.setDefaultFont(font());
    document.setDocumentMargin(0);
    document.setHtml(text());
    document.setTextWidth(std::max(1, AWidth));
    return int(std::ceil(document.size().height())) + 2 * FMarginHeight;
}

void TKqLinkLabel::changeEvent(QEvent* AEvent)
{
    QLabel::changeEvent(AEvent);
    // Render sets the palette, which itself sends a change event here; reacting only to
    // EnabledChange keeps that from recursing.
    if (AEvent->type() == QEvent::EnabledChange)
        Render();
}

void TKqLinkLabel::Render()
{
    QPalette p = palette();
    p.setColor(
        QPalette::WindowText, isEnabled() ? tb::colors::clWindowText : tb::colors::clGrayText);
    p.setColor(QPalette::Link, FLinkColor);
    setPalette(p);
    setText(MarkupToRichText(FCaption, isEnabled() ? FLinkColor : tb::colors::clGrayText, &FLinks));
}

// Copies the text between tags escaped and translates the tags in the pattern; other tags do not
// match and show as text. For example, Go <link=5>here</link> gives an anchor with href kqlink:0
// around here, and one list entry with text here and parameter 5. Formatting tags inside a link
// are left out of its text.
QString TKqLinkLabel::MarkupToRichText(
    const QString& AMarkup, const QColor& ALinkColor, QList<TLink>* ALinks)
{
    static const QRegularExpression tag(
        QStringLiteral("<\\s*(/?)\\s*(b|i|u|br|color|link)\\s*(?:=\\s*([^>]*))?>"),
        QRegularExpression::CaseInsensitiveOption);
    QList<TLink> links;
    QString html;
    QStringList open;  // what is open, to close it all at the end
    bool inLink = false;
    auto closeLink = [&] {
        if (!inLink)
            return;
        html += QStringLiteral("</a>");
        inLink = false;
    };
    qsizetype at = 0;
    auto it = tag.globalMatch(AMarkup);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString plain = AMarkup.mid(at, m.capturedStart() - at);
        html += PlainToHtml(plain);
        if (inLink)
            links.last().Text += plain;
        at = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        const QString arg = m.captured(3).trimmed();
        if (name == QLatin1String("br")) {
            html += QStringLiteral("<br>");
        } else if (name == QLatin1String("link")) {
            // A second opening tag inside a link ends it, as a closing one.
            if (closing || inLink) {
                closeLink();
                continue;
            }
            links.append({QString(), arg});
            html += QStringLiteral("<a href=\"%1%2\" style=\"color:%3\">")
                        .arg(kLinkScheme)
                        .arg(links.size() - 1)
                        .arg(ALinkColor.name());
            inLink = true;
        } else if (name == QLatin1String("color")) {
            if (closing) {
                if (open.removeOne(QStringLiteral("span")))
                    html += QStringLiteral("</span>");
                continue;
            }
            QColor colour;
            QString colourName = arg;
            // clRed is looked up as Red. If that fails, the whole argument is tried as a Qt colour
            // such as #ff0000, and then the window text colour is used.
            if (colourName.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
                colourName = colourName.mid(2);
            if (!tb::colors::StandardColorByName(colourName, colour))
                colour = QColor::fromString(arg);
            if (!colour.isValid())
                colour = tb::colors::clWindowText;
            html += QStringLiteral("<span style=\"color:%1\">").arg(colour.name());
            // Stored under the HTML name, since the final loop builds the closing tags from this
            // list.
            open << QStringLiteral("span");
        } else if (closing) {
            // A closing tag with nothing open to match is dropped.
            if (open.removeOne(name))
                html += QStringLiteral("</%1>").arg(name);
        } else {
            html += QStringLiteral("<%1>").arg(name);
            open << name;
        }
    }
    const QString rest = AMarkup.mid(at);
    html += PlainToHtml(rest);
    if (inLink)
        links.last().Text += rest;
    closeLink();
    // Tags left open are closed last to first, so <b><i>x ends in </i></b>.
    for (auto i = open.size() - 1; i >= 0; --i)
        html += QStringLiteral("</%1>").arg(open.at(i));
    if (ALinks)
        *ALinks = links;
    return html;
}

}  // namespace tb
