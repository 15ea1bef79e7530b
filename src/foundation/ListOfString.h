#pragma once
// TTbListOfString: the list with a cursor over texts, with a Base64 comma-text
// form; StringListToDictionary: name=value lines to a dictionary. One thread
// at a time.

#include "foundation/KqList.h"
#include "foundation/StringList.h"

#include <QtCore/QHash>
#include <QtCore/QString>

namespace tb {

class TTbListOfString : public TTbList<QString> {
public:
    using TTbList<QString>::TTbList;

    // True when no item equals the value (case-sensitive).
    bool NotContains(const QString& value) const { return !contains(value); }
    // The items joined by CR LF; walks with the list's cursor, which moves.
    QString ToString();

    // Every item as UTF-8 Base64, joined by ","; a comma goes before an item
    // only when the text so far is not empty (so empty items at the front vanish).
    QString SaveToBase64CommaString() const;
    // Clears the list; every part between commas (empty ones too) is decoded.
    void LoadFromBase64CommaString(const QString& base64CommaString);

    // Each comma-text item enclosed in quoteChar, then written as comma text again.
    static QString QuoteCommaString(const QString& commaSeparatedValues, QChar quoteChar);
};

// Lines "name=value" to a dictionary of trimmed names and values; lines without
// "=", with an empty name or an empty value are skipped; a repeated name throws
// tb::Exception.
QHash<QString, QString> StringListToDictionary(const tb::TStringList& list);

}  // namespace tb
