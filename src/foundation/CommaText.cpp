/*
 * Converts between comma text and item lists. The split moves one index through the text, and
 * readQuoted takes that index by reference and leaves it behind the closing quote. The join quotes
 * every item the split would otherwise break up, so a joined list splits back into the same items.
 */
#include "foundation/CommaText.h"

namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

bool isBlank(QChar c)
{
    // NUL is not a blank, because it ends the list in CommaTextSplit and skipBlanks must not step
    // over it.
    return c.unicode() >= 1 && c.unicode() <= u' ';
}

// A quoted item from its opening quote; a doubled quote is one quote, and an
// item without its closing quote runs to the end.
QString readQuoted(const QString& text, qsizetype& i)
{
    QString item;
    ++i;
    while (i < text.size()) {
        if (text[i] == kQuote) {
            if (i + 1 < text.size() && text[i + 1] == kQuote) {
                item += kQuote;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        item += text[i++];
    }
    return item;
}

}  // namespace

QStringList CommaTextSplit(const QString& text)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n && text[i] != QChar(u'\0')) {
        if (text[i] == kQuote) {
            items.append(readQuoted(text, i));
        } else {
            const qsizetype start = i;
            // A quote counts only at the start of an item: ab"c is one item with the quote in it.
            // The item is empty only when a comma stands here, as between the two commas of
            // "a,,b".
            while (i < n && text[i].unicode() > u' ' && text[i] != kDelimiter)
                ++i;
            items.append(text.mid(start, i - start));
        }
        skipBlanks();
        if (i < n && text[i] == kDelimiter) {
            if (i + 1 == n)
                items.append(QString());  // a trailing comma ends with an empty item
            ++i;
            skipBlanks();
        }
    }
    return items;
}

QString CommaTextJoin(const QStringList& items)
{
    // Without this case the result would be empty text, which splits into no items at all.
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k > 0)
            out += kDelimiter;
        const QString& item = items[k];
        const bool quote = std::any_of(item.begin(), item.end(),
            [](QChar c) { return c.unicode() <= u' ' || c == kQuote || c == kDelimiter; });
        if (!quote) {
            out += item;
            continue;
        }
        QString doubled = item;
        doubled.replace(kQuote, QStringLiteral("\"\""));
        out += kQuote + doubled + kQuote;
    }
    return out;
}
