/*
 * Remembers which name was linked to which and scores pairs that were not linked. The links live
 * in the section named by FSectionName, so it has to be set before links are added, read or
 * removed. Changes are made in memory and saved to the file at once. GetRelevant asks the stored
 * link first and falls back on the n-gram score.
 */
#include "importexport/RelevantManager.h"

#include <QtCore/QStringList>

namespace tb {

TNGramCount CountMatchingNGrams(const QString& AText, const QString& AOther, int ALength)
{
    TNGramCount count;
    if (ALength < 1 || AText.size() < ALength)
        return count;
    QStringList others;
    for (qsizetype i = 0; i + ALength <= AOther.size(); ++i)
        others.append(AOther.mid(i, ALength));
    // Matched n-grams are not used up: for "aa" against "a" at length 1, both count as matched.
    for (qsizetype i = 0; i + ALength <= AText.size(); ++i) {
        ++count.total;
        const QString gram = AText.mid(i, ALength);
        for (const QString& other : others)
            if (gram.compare(other, Qt::CaseInsensitive) == 0) {
                ++count.matched;
                break;
            }
    }
    return count;
}

int GetSimilarity(const QString& A, const QString& B, int AMaxN)
{
    if (AMaxN < 1 || A.isEmpty() || B.isEmpty())
        return 0;
    quint16 total = 0;
    quint16 matched = 0;
    // Comparing both ways lets surplus letters lower the score. "ab" and "abc" with AMaxN 2 match
    // 6 of 8 n-grams, which gives 75; fractions are cut off.
    for (int n = 1; n <= AMaxN; ++n)
        for (const TNGramCount& c : {CountMatchingNGrams(A, B, n), CountMatchingNGrams(B, A, n)}) {
            total = quint16(total + c.total);
            matched = quint16(matched + c.matched);
        }
    if (total == 0)
        return 0;
    return int(qint64(matched) * 100 / total);
}

TRelevantManager::TRelevantManager(const QString& AFileName) : TTbIniFile(AFileName) { }

void TRelevantManager::Save() const
{
    SaveToFile(FileName(), TIniEncoding::Utf8Bom, TIniLayout::MemIni);
}

void TRelevantManager::AddRelevant(const QString& AIdent, const QString& AValue)
{
    if (AIdent.isEmpty())
        return;
    DeleteKey(FSectionName, AIdent);
    WriteString(FSectionName, AIdent, AValue);
    Save();
}

int TRelevantManager::GetRelevant(
    const QString& AIdent, const QString& AValue, int AMaxMatching) const
{
    if (ReadString(FSectionName, AIdent, QString()) == AValue)
        return 100;
    return GetSimilarity(AIdent, AValue, AMaxMatching);
}

void TRelevantManager::RemoveRelevant(const QString& AIdent)
{
    DeleteKey(FSectionName, AIdent);
    Save();
}

bool TRelevantManager::RemoveRelevantWithValue(const QString& AIdent, const QString& AValue)
{
    // This comparison heeds letter case, unlike the score.
    if (ReadString(FSectionName, AIdent, QString()) != AValue)
        return false;
    RemoveRelevant(AIdent);
    return true;
}

}  // namespace tb
