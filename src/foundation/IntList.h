#pragma once
// TIntList: a list of 32-bit record ids with its comma-text and SQL condition
// forms. TIdItem: one run of consecutive ids in ToWhereStringGrouped. A list
// belongs to one thread at a time.

#include "foundation/KqList.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <initializer_list>

namespace tb {

struct TIdItem {
    qint32 Min = 0;
    qint32 Max = 0;
    QString Value;  // the run's ids, each followed by ","
};

class TIntList : public TTbList<qint32> {
public:
    using TTbList<qint32>::TTbList;
    using TTbList<qint32>::Add;

    void Add(std::initializer_list<qint32> values);
    void Add(const TIntList& other);

    // Appends every item that parses as a 32-bit integer, in order, duplicates
    // included; other items are skipped.
    void AddFromCommaString(const QString& idString);

    // Exchanges the two items only when both indexes are valid.
    void Exchange(qsizetype index1, qsizetype index2);

    // Same count and the same values in the same order (or the same list).
    bool Equals(const TIntList* other) const;
    // Same count and every value of other occurs here; walks other with its own cursor.
    bool SameAs(TIntList& other) const;

    // Sorts the list itself ascending, then ToStringUnsorded.
    QString ToString();
    // The values joined by ","; "Null" for an empty list (so it reads as SQL).
    QString ToStringUnsorded() const;
    // Texts of at most chunkSize consecutive values each; chunkSize <= 0: one text.
    QStringList DivideByChunks(int chunkSize) const;

    // An SQL condition on fieldName: runs of 10 or more consecutive ids become
    // BETWEEN ranges, the rest one IN list; NOT and AND when not positive. The
    // field name goes in as given. An empty list gives an empty text.
    QString ToWhereStringGrouped(
        const QString& fieldName, bool positiveComparison = true, int minRunLength = 10) const;
};

}  // namespace tb
