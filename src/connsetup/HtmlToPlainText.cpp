/*
 * Renders HTML as plain text in one pass from left to right, without building a tree. The main
 * function finds the tags, hands the text between them to a TPlainTextWriter and tells it which
 * breaks and tabs the tags ask for. The writer keeps block breaks and the spaces between words
 * pending until more text comes, so neighbouring blocks do not pile up empty lines. Text has to be
 * flushed before its following tag is acted on, since the tag may change how text is treated.
 */
#include "connsetup/HtmlToPlainText.h"

#include "model/ShopText.h"

#include <QtCore/QSet>

namespace tb {

namespace {

// The no-break space is not among these, so it is kept and not collapsed.
bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Elements whose content is never shown.
bool isHiddenElement(const QString& AName)
{
    static const QSet<QString> names = {QStringLiteral("script"), QStringLiteral("style"),
        QStringLiteral("head"), QStringLiteral("title"), QStringLiteral("template"),
        QStringLiteral("noscript")};
    return names.contains(AName);
}

// Line breaks a block element asks for before and after itself.
int blockBreaks(const QString& AName)
{
    // Two line ends make one empty line between paragraphs.
    if (AName == QLatin1String("p"))
        return 2;
    static const QSet<QString> blocks = {QStringLiteral("div"), QStringLiteral("li"),
        QStringLiteral("ul"), QStringLiteral("ol"), QStringLiteral("dl"), QStringLiteral("dt"),
        QStringLiteral("dd"), QStringLiteral("table"), QStringLiteral("tr"),
        QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tfoot"),
        QStringLiteral("caption"), QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"),
        QStringLiteral("blockquote"), QStringLiteral("pre"), QStringLiteral("hr"),
        QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"),
        QStringLiteral("section"), QStringLiteral("header"), QStringLiteral("footer"),
        QStringLiteral("nav"), QStringLiteral("form"), QStringLiteral("fieldset"),
        QStringLiteral("figure"), QStringLiteral("figcaption"), QStringLiteral("center"),
        QStringLiteral("main"), QStringLiteral("body"), QStringLiteral("html")};
    return blocks.contains(AName) ? 1 : 0;
}

// Character references read once; an "&" that starts none stays as it is.
QString decodeReferences(const QString& AText)
{
    if (!AText.contains(u'&'))
        return AText;
    QString out;
    out.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        if (AText.at(i) == u'&') {
            const qsizetype end = AText.indexOf(u';', i + 1);
            // A missing ";" gives -1 and fails the first test. The limit of 32 keeps a far-off ";"
            // in ordinary text from being taken for a reference's end.
            if (end > i && end - i <= 32) {
                const QString token = AText.mid(i, end - i + 1);
                const QString decoded = DecodeShopText(token);
                // An unchanged token is no reference: the "&" alone is copied and the scan goes on
                // right behind it. After a decoded one it resumes past the ";", so decoded text is
                // not decoded again.
                if (decoded != token) {
                    out += decoded;
                    i = end + 1;
                    continue;
                }
            }
        }
        out += AText.at(i);
        ++i;
    }
    return out;
}

class TPlainTextWriter {
public:
    void RequireBreaks(int ACount)
    {
        // The larger request wins, not the sum: the end of one paragraph and the start of the next
        // ask for 2 each and get 2 together.
        FPending = qMax(FPending, ACount);
        FSpacePending = false;
    }

    void LineBreak()
    {
        // Pending breaks are written first, so a br after a closed paragraph adds a third line end
        // to its two.
        FlushBreaks();
        FOut += u'\n';
        FSpacePending = false;
    }

    void Tab()
    {
        FlushBreaks();
        FOut += u'\t';
        FSpacePending = false;
    }

    // Outside preformatted text, runs of white space become one space, also across tags. For "a",
    // a lone space and "b" in three separate calls, the second call just sets FSpacePending and
    // the third writes the space before "b". A space followed by a break is therefore dropped.
    void Text(const QString& ARaw, bool APreformatted)
    {
        if (APreformatted) {
            if (ARaw.isEmpty())
                return;
            FlushBreaks();
            if (FSpacePending)
                FOut += u' ';
            FSpacePending = false;
            QString text = ARaw;
            // CRLF is replaced first, or it would become two line ends.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
            FOut += decodeReferences(text);
            return;
        }
        QString collapsed;
        collapsed.reserve(ARaw.size());
        bool inSpace = false;
        for (const QChar c : ARaw) {
            if (isHtmlSpace(c)) {
                inSpace = true;
                continue;
            }
            if (inSpace)
                collapsed += u' ';
            inSpace = false;
            collapsed += c;
        }
        const bool trailingSpace = inSpace;
        if (collapsed.startsWith(u' ')) {
            collapsed.remove(0, 1);
            if (!AtLineStart())
                FSpacePending = true;
        }
        if (collapsed.isEmpty()) {
            if (trailingSpace && !AtLineStart())
                FSpacePending = true;
            return;
        }
        FlushBreaks();
        if (FSpacePending && !AtLineStart())
            FOut += u' ';
        // Decoding comes after collapsing, so white space written as a character reference is
        // kept.
        FOut += decodeReferences(collapsed);
        FSpacePending = trailingSpace;
    }

    QString Result() const
    {
        // Line ends are cut from both ends, but spaces only from the end: leading ones may be the
        // indentation of preformatted text.
        QString out = FOut;
        qsizetype begin = 0;
        while (begin < out.size() && (out.at(begin) == u'\n'))
            ++begin;
        qsizetype end = out.size();
        while (end > begin && (out.at(end - 1) == u'\n' || out.at(end - 1) == u' '))
            --end;
        return out.mid(begin, end - begin);
    }

private:
    // A pending break counts as well, because the next text will begin a new line.
    bool AtLineStart() const { return FOut.isEmpty() || FOut.endsWith(u'\n') || FPending > 0; }

    void FlushBreaks()
    {
        if (FPending == 0)
            return;
        if (!FOut.isEmpty()) {
            while (FOut.endsWith(u' '))
                FOut.chop(1);
            // Line ends already written are counted in: after "a" and a br, a paragraph adds one
            // more to reach 2, and a div adds none.
            int have = 0;
            for (qsizetype i = FOut.size() - 1; i >= 0 && FOut.at(i) == u'\n'; --i)
                ++have;
            for (int i = have; i < FPending; ++i)
                FOut += u'\n';
        }
        FPending = 0;
        FSpacePending = false;
    }

    QString FOut;
    int FPending = 0;
    bool FSpacePending = false;
};

// The end of a tag that starts at AFrom ("<"): the position after its ">",
// quoted attribute values passed over; the text's end when it has none.
qsizetype tagEnd(const QString& AHtml, qsizetype AFrom)
{
    // Null means outside quotes. In an attribute such as title="x>y" the ">" stands inside them
    // and does not end the tag.
    QChar quote;
    for (qsizetype i = AFrom + 1; i < AHtml.size(); ++i) {
        const QChar c = AHtml.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return AHtml.size();
}

}  // namespace

QString HtmlToPlainText(const QString& AHtml)
{
    TPlainTextWriter writer;
    int preDepth = 0;
    bool rowHasCell = false;
    qsizetype i = 0;
    // The start of the text not yet given to the writer. A "<" that is mere text leaves it alone,
    // so that text stays in one piece.
    qsizetype textStart = 0;
    auto flushText = [&](qsizetype AEnd) {
        if (AEnd > textStart)
            writer.Text(AHtml.mid(textStart, AEnd - textStart), preDepth > 0);
    };
    while (i < AHtml.size()) {
        if (AHtml.at(i) != u'<') {
            ++i;
            continue;
        }
        if (AHtml.mid(i, 4) == QLatin1String("<!--")) {
            flushText(i);
            const qsizetype close = AHtml.indexOf(QLatin1String("-->"), i + 4);
            // A comment that is not closed swallows the rest of the document.
            i = close < 0 ? AHtml.size() : close + 3;
            textStart = i;
            continue;
        }
        const bool closing = i + 1 < AHtml.size() && AHtml.at(i + 1) == u'/';
        qsizetype nameStart = i + (closing ? 2 : 1);
        const bool declaration = !closing && nameStart < AHtml.size()
            && (AHtml.at(nameStart) == u'!' || AHtml.at(nameStart) == u'?');
        if (!declaration && (nameStart >= AHtml.size() || !AHtml.at(nameStart).isLetter())) {
            ++i;  // a "<" that starts no tag is text
            continue;
        }
        // The text before the tag is written while preDepth still has the value that applies to
        // it.
        flushText(i);
        const qsizetype end = tagEnd(AHtml, i);
        textStart = end;
        if (declaration) {
            i = end;
            continue;
        }
        qsizetype nameEnd = nameStart;
        // Digits belong to names such as h1; a slash or a space ends the name.
        while (nameEnd < AHtml.size() && AHtml.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString name = AHtml.mid(nameStart, nameEnd - nameStart).toLower();
        const bool selfClosing = end >= 2 && AHtml.at(end - 2) == u'/';
        i = end;

        if (!closing && isHiddenElement(name)) {
            if (selfClosing)
                continue;
            // Skip to the element's end tag: its content is never shown.
            const QString endTag = QLatin1String("</") + name;
            qsizetype at = i;
            for (;;) {
                at = AHtml.indexOf(endTag, at, Qt::CaseInsensitive);
                // The match must end the name: the search for the end of head passes over the end
                // tag of header, where a letter follows.
                if (at < 0 || at + endTag.size() >= AHtml.size()
                    || !AHtml.at(at + endTag.size()).isLetterOrNumber())
                    break;
                at += endTag.size();
            }
            // Without an end tag, the rest of the document counts as hidden.
            i = at < 0 ? AHtml.size() : tagEnd(AHtml, at);
            textStart = i;
            continue;
        }
        if (name == QLatin1String("br")) {
            if (!closing)
                writer.LineBreak();
            continue;
        }
        if (name == QLatin1String("pre") || name == QLatin1String("textarea")) {
            // Nested elements are counted, and a stray end tag leaves the depth at 0.
            preDepth = closing ? qMax(0, preDepth - 1) : preDepth + (selfClosing ? 0 : 1);
            writer.RequireBreaks(1);
            continue;
        }
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (!closing) {
                // The tab goes between cells, not after each: a row with the cells "a" and "b"
                // gives "a", a tab and "b".
                if (rowHasCell)
                    writer.Tab();
                rowHasCell = true;
            }
            continue;
        }
        // Start and end tags both reset this, so a row's first cell gets no tab.
        if (name == QLatin1String("tr") || name == QLatin1String("table"))
            rowHasCell = false;
        // Start and end tags alike ask for breaks. An element that blockBreaks does not list adds
        // none, and its text is still written.
        if (const int breaks = blockBreaks(name); breaks > 0)
            writer.RequireBreaks(breaks);
    }
    // Writes what follows the last tag. Breaks still pending after it are not written: the
    // paragraphs "One" and "Two" give "One", two line ends and "Two".
    flushText(AHtml.size());
    return writer.Result();
}

}  // namespace tb
