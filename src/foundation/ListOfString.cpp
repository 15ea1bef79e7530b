/*
 * Converts lists of texts to and from single strings and reads name=value lines into a dictionary.
 * Saving and loading Base64 text are counterparts, while the quoting and dictionary functions work
 * on a TStringList and leave the cursor list alone.
 */
#include "foundation/ListOfString.h"

#include "foundation/Base64.h"

namespace tb {

QString TTbListOfString::ToString()
{
    QStringList lines;
    // The loop advances before it reads, so the cursor has to be reset first or items before its
    // old position would be missing.
    GoToStart();
    while (GoNext())
        lines.append(CurrentItem());
    return lines.join(QStringLiteral("\r\n"));
}

QString TTbListOfString::SaveToBase64CommaString() const
{
    QString text;
    for (const QString& item : *this) {
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += EncodeBase64(item);
    }
    return text;
}

void TTbListOfString::LoadFromBase64CommaString(const QString& base64CommaString)
{
    clear();
    // Splitting an empty string yields one empty part, which would leave one item instead of an
    // empty list.
    if (base64CommaString.isEmpty())
        return;
    for (const QString& part : base64CommaString.split(QLatin1Char(',')))
        append(DecodeBase64(part));
}

QString TTbListOfString::QuoteCommaString(const QString& commaSeparatedValues, QChar quoteChar)
{
    tb::TStringList items;
    items.SetCommaText(commaSeparatedValues);
    tb::TStringList quoted;
    for (const QString& item : items.ToStringList())
        quoted.Add(quoteChar + item + quoteChar);
    return quoted.CommaText();
}

QHash<QString, QString> StringListToDictionary(const tb::TStringList& list)
{
    QHash<QString, QString> dictionary;
    for (const QString& line : list.ToStringList()) {
        // Only the first "=" separates, so "a=b=c" gives the name "a" and the value "b=c".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (name.isEmpty() || value.isEmpty())
            continue;
        if (dictionary.contains(name))
            throw tb::Exception(QStringLiteral("Duplicates not allowed"));
        dictionary.insert(name, value);
    }
    return dictionary;
}

}  // namespace tb
