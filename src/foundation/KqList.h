#pragma once
// TKqList<T>: an ordered list with a count, duplicates allowed, plus a few
// conveniences. TTbList<T>: the same with a cursor for forward and backward
// walks. A list belongs to one thread at a time.

#include "foundation/Exception.h"

#include <QtCore/QList>

#include <functional>
#include <initializer_list>

namespace tb {

template <typename T> class TKqList : public QList<T> {
public:
    using QList<T>::QList;

    qsizetype Count() const { return this->size(); }
    bool IsEmpty() const { return this->isEmpty(); }
    bool IsValidIndex(qsizetype index) const { return index >= 0 && index < this->size(); }

    // Appends and answers the new index.
    qsizetype Add(const T& value)
    {
        this->append(value);
        return this->size() - 1;
    }

    // The index of the first equal value, else appends it and answers the new index.
    qsizetype AddUnique(const T& value)
    {
        const qsizetype found = this->indexOf(value);
        return found >= 0 ? found : Add(value);
    }

    void Assign(std::initializer_list<T> values) { *this = TKqList<T>(values); }
    template <typename Range> void Assign(const Range& values)
    {
        this->clear();
        for (const auto& v : values)
            this->append(v);
    }
    // A null source leaves the list empty.
    template <typename Range> void Assign(const Range* values)
    {
        this->clear();
        if (values)
            Assign(*values);
    }

    // Hands the values to proc in chunks of chunkSize (the last one may be
    // smaller); a chunk size of 1 or less hands over every value alone.
    void ForEachChunks(int chunkSize, const std::function<void(const QList<T>&)>& proc) const
    {
        QList<T> chunk;
        for (const T& v : *this) {
            chunk.append(v);
            if (chunk.size() >= chunkSize) {
                proc(chunk);
                chunk.clear();
            }
        }
        if (!chunk.isEmpty())
            proc(chunk);
    }
};

template <typename T> class TTbList : public TKqList<T> {
public:
    using TKqList<T>::TKqList;

    qsizetype CurrentIndex() const { return currentIndex_; }

    // Walk: GoToStart, then CurrentItem while GoNext answers true.
    void GoToStart() { currentIndex_ = -1; }
    bool GoNext() { return this->IsValidIndex(++currentIndex_); }
    bool GoPrev() { return this->IsValidIndex(--currentIndex_); }
    // Moves the cursor even to an invalid index.
    bool GotoIndex(qsizetype index)
    {
        currentIndex_ = index;
        return this->IsValidIndex(index);
    }
    bool HasIndex(qsizetype index) const { return this->IsValidIndex(index); }

    // Clamps the cursor into the list first; throws EArgumentOutOfRange on an empty list.
    const T& CurrentItem()
    {
        if (currentIndex_ >= this->size())
            currentIndex_ = this->size() - 1;
        if (currentIndex_ < 0)
            currentIndex_ = 0;
        if (this->isEmpty())
            throw EArgumentOutOfRange();
        return this->at(currentIndex_);
    }

private:
    qsizetype currentIndex_ = 0;  // a new list starts at its first item
};

}  // namespace tb
