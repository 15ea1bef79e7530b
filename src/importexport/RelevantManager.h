#pragma once
// The relevance memory of the XML mapping: which source name the user
// linked to which target name (key=value lines of one section of an ini
// file, written to disk at every change), and a score of how well two
// names fit, from the character n-grams they share. GUI thread.

#include "settings/IniFile.h"

#include <QtCore/QString>

namespace tb {

// How many n-grams of AText (lengths ALength) occur in AOther (letter case
// ignored; each n-gram of AText counted once). Counters of 16 bits.
struct TNGramCount {
    quint16 total = 0;
    quint16 matched = 0;
};
TNGramCount CountMatchingNGrams(const QString& AText, const QString& AOther, int ALength);
// 0 to 100: the matched share of the n-grams of lengths 1 to AMaxN of both
// texts against each other; 0 when AMaxN < 1 or a text is empty.
int GetSimilarity(const QString& A, const QString& B, int AMaxN);

class TRelevantManager : public TTbIniFile {
public:
    // Reads the file when it exists. Throws EInOutError when it cannot.
    explicit TRelevantManager(const QString& AFileName);

    const QString& SectionName() const { return FSectionName; }
    void SetSectionName(const QString& AValue) { FSectionName = AValue; }

    // Nothing for an empty AIdent; otherwise AIdent=AValue replaces any
    // earlier pair of AIdent. Throws EInOutError when the file cannot be
    // written.
    void AddRelevant(const QString& AIdent, const QString& AValue);
    // 100 when AValue is what AIdent was linked to (an unknown AIdent
    // counts as linked to the empty text), else GetSimilarity.
    int GetRelevant(const QString& AIdent, const QString& AValue, int AMaxMatching) const;
    void RemoveRelevant(const QString& AIdent);
    // Removes the pair when AIdent is linked to AValue; false otherwise.
    bool RemoveRelevantWithValue(const QString& AIdent, const QString& AValue);

private:
    void Save() const;

    QString FSectionName;
};

}  // namespace tb
