/*
 * Keeps lines of text, each with a QVariant beside it, in one vector and reports edits through a
 * single callback. AddObject and InsertObject both end in InsertItem; on a sorted list Find first
 * picks the place and the duplicates rule may turn the line away. Sorting, searching and name
 * lookup share CompareStrings, so the stored order has to match the current case setting. The
 * loaders clear the list and refill it through Add between BeginUpdate and EndUpdate, which must
 * be paired: the callback waits until the outermost bracket closes.
 */
#include "foundation/StringList.h"

#include "foundation/StringHelpers.h"

#include <algorithm>

namespace tb {

namespace {
bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}
}  // namespace

TStringList::TStringList(const QStringList& lines)
{
    AddArray(lines);
}

void TStringList::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

const QString& TStringList::Strings(int index) const
{
    checkIndex(index);
    return m_items[index].text;
}

void TStringList::SetStrings(int index, const QString& s)
{
    checkIndex(index);
    // Writing in place could break the order by which Find halves the list, so sorted lists refuse
    // it; SetValues deletes and adds instead.
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    m_items[index].text = s;
    Changed();
}

const QVariant& TStringList::Objects(int index) const
{
    checkIndex(index);
    return m_items[index].object;
}

void TStringList::SetObjects(int index, const QVariant& object)
{
    checkIndex(index);
    m_items[index].object = object;
    Changed();
}

// Unsorted lists append and never look at the duplicates rule. On a sorted list a line already
// held is, by that rule, ignored (the held line's index comes back and the new object is dropped),
// refused with an exception, or accepted in front of its equals, because Find gives the first of
// them.
int TStringList::AddObject(const QString& s, const QVariant& object)
{
    int index = Count();
    if (m_sorted) {
        if (Find(s, index)) {
            if (m_duplicates == TDuplicates::dupIgnore)
                return index;
            if (m_duplicates == TDuplicates::dupError)
                throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        }
    }
    InsertItem(index, s, object);
    return index;
}

void TStringList::InsertObject(int index, const QString& s, const QVariant& object)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    InsertItem(index, s, object);
}

void TStringList::InsertItem(int index, const QString& s, const QVariant& object)
{
    m_items.insert(m_items.begin() + index, Item{s, object});
    Changed();
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear()
{
    if (m_items.empty())
        return;
    m_items.clear();
    Changed();
}

// The target is the line's index after the move: Move(0, 2) turns a, b, c into b, c, a. With the
// line erased first, that index is at most the new size.
void TStringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    if (from == to)
        return;
    Item item = std::move(m_items[from]);
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + to, std::move(item));
    Changed();
}

void TStringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    std::swap(m_items[a], m_items[b]);
    Changed();
}

int TStringList::CompareStrings(const QString& a, const QString& b) const
{
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// With a, b, b, c and s = b, mid 1 matches and sets hi to 0, then mid 0 is smaller and sets lo to
// 1: index 1, true. For s = bb the search ends with index 3 and false, the place before c.
bool TStringList::Find(const QString& s, int& index) const
{
    // Lower bound, so that among equal lines the first is found.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(m_items[mid].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const QString& s) const
{
    if (m_sorted) {
        int index = 0;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(m_items[i].text, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const QVariant& object) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].object == object)
            return i;
    return -1;
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == m_sorted)
        return;
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == m_caseSensitive)
        return;
    // Set before Sort, which compares by it. The order can differ: a, B without case becomes B, a
    // with case, and Find would miss lines in the old order.
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

void TStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
        [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
    Changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare)
{
    if (m_sorted || Count() < 2)
        return;
    // Sort a permutation, since the comparer reads the list by index.
    std::vector<int> order(m_items.size());
    for (int i = 0; i < Count(); ++i)
        order[i] = i;
    // The comparer gets indexes into the list as it stood, so no line may move before this sort is
    // done. Afterwards order holds old indexes: 2, 0, 1 puts the last of three lines first.
    std::stable_sort(
        order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.push_back(std::move(m_items[i]));
    m_items = std::move(sorted);
    Changed();
}

// The first separator counts: for a=b=c the name is a and the value b=c. A line such as =x has no
// name, yet ValueFromIndex gives x for it.
QString TStringList::Names(int index) const
{
    const QString& s = Strings(index);
    const int sep = s.indexOf(m_nameValueSeparator);
    return sep > 0 ? s.left(sep) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString& s = Strings(index);
    const int sep = s.indexOf(m_nameValueSeparator);
    return sep >= 0 ? s.mid(sep + 1) : QString();
}

// Walks the lines even when the list is sorted, because Find compares whole lines, not names. The
// first match wins.
int TStringList::IndexOfName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& s = m_items[i].text;
        const int sep = s.indexOf(m_nameValueSeparator);
        if (sep > 0 && CompareStrings(s.left(sep), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStringList::SetValues(const QString& name, const QString& value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + m_nameValueSeparator + value;
    if (i < 0) {
        Add(line);
    } else if (m_sorted) {
        // A new value can change the line's place in the order, so the line is taken out and added
        // anew.
        Delete(i);
        Add(line);
    } else {
        SetStrings(i, line);
    }
}

QString TStringList::Text() const
{
    QString result;
    for (const Item& item : m_items)
        result += item.text + m_lineBreak;
    return result;
}

// The text "a\r\n\nb" gives a, an empty line and b. A break at the very end starts no further
// line, and empty text leaves an empty list.
void TStringList::SetText(const QString& text)
{
    BeginUpdate();
    Clear();
    int start = 0;
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        Add(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        Add(text.mid(start));
    EndUpdate();
}

QString TStringList::CommaText() const
{
    return DelimitedText(QLatin1Char(','), QLatin1Char('"'));
}

void TStringList::SetCommaText(const QString& text)
{
    SetDelimitedText(text, QLatin1Char(','), QLatin1Char('"'), false);
}

QString TStringList::DelimitedText(QChar delimiter, QChar quote) const
{
    // A single empty line is written as two quotes, since an empty string would load as no lines
    // at all.
    if (Count() == 1 && m_items[0].text.isEmpty())
        return QString(quote) + quote;
    QStringList parts;
    for (const Item& item : m_items) {
        const QString& s = item.text;
        bool needsQuotes = s.isEmpty();
        for (const QChar c : s) {
            if (isBlankOrControl(c) || c == quote || c == delimiter) {
                needsQuotes = true;
                break;
            }
        }
        if (needsQuotes) {
            QString doubled = s;
            doubled.replace(quote, QString(quote) + quote);
            parts << quote + doubled + quote;
        } else {
            parts << s;
        }
    }
    return parts.join(delimiter);
}

// The comma text a,"b ""c""", gives the items a, b "c" and an empty one, since a delimiter at the
// very end stands before one more item. The text a b gives two items, but only one with strict.
void TStringList::SetDelimitedText(const QString& text, QChar delimiter, QChar quote, bool strict)
{
    BeginUpdate();
    Clear();
    const int n = static_cast<int>(text.size());
    int p = 0;
    const auto skipBlanks = [&] {
        while (!strict && p < n && text.at(p).unicode() >= 1 && isBlankOrControl(text.at(p)))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text.at(p) == quote) {
            ++p;
            // Inside quotes, delimiters and blanks are plain text and a doubled quote stands for
            // one. A quote that is never closed takes in the rest of the text.
            while (p < n) {
                if (text.at(p) == quote) {
                    if (p + 1 < n && text.at(p + 1) == quote) {
                        item += quote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const int start = p;
            while (p < n && text.at(p) != delimiter && (strict || !isBlankOrControl(text.at(p))))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        skipBlanks();
        if (p < n && text.at(p) == delimiter) {
            if (p + 1 == n)
                Add(QString());
            ++p;
            skipBlanks();
        } else if (p < n && strict) {
            // Text after a closing quote up to the delimiter is dropped.
            while (p < n && text.at(p) != delimiter)
                ++p;
        }
    }
    EndUpdate();
}

// A call without an open bracket does nothing. The flag is reset before the callback runs, so a
// bracket opened by the callback starts with nothing pending.
void TStringList::EndUpdate()
{
    if (m_updateCount > 0 && --m_updateCount == 0 && m_changedInUpdate) {
        m_changedInUpdate = false;
        if (m_onChange)
            m_onChange();
    }
}

// Inside a bracket an edit only sets the flag; outside it calls back at once, so a callback that
// edits the list is entered again from within itself.
void TStringList::Changed()
{
    if (m_updateCount > 0) {
        m_changedInUpdate = true;
        return;
    }
    if (m_onChange)
        m_onChange();
}

QStringList TStringList::ToStringList() const
{
    QStringList result;
    result.reserve(Count());
    for (const Item& item : m_items)
        result << item.text;
    return result;
}

// Copies lines and objects but not settings: a sorted target puts the lines in its own order and
// applies its own duplicates rule. The self check is needed because Clear would empty the source.
void TStringList::Assign(const TStringList& other)
{
    if (&other == this)
        return;
    BeginUpdate();
    Clear();
    AddStrings(other);
    EndUpdate();
}

void TStringList::AddStrings(const TStringList& other)
{
    BeginUpdate();
    const std::vector<Item> items = other.m_items;  // other may be this list
    for (const Item& item : items)
        AddObject(item.text, item.object);
    EndUpdate();
}

void TStringList::AddArray(const QStringList& strings)
{
    BeginUpdate();
    for (const QString& s : strings)
        Add(s);
    EndUpdate();
}

void TStringList::Remove(const QString& text)
{
    BeginUpdate();
    for (int i = Count() - 1; i >= 0; --i)
        if (m_items[i].text == text)
            Delete(i);
    EndUpdate();
}

bool TStringList::TrimCount(int maxCount)
{
    if (maxCount <= 0 || Count() <= maxCount)
        return false;
    BeginUpdate();
    while (Count() > maxCount)
        Delete(Count() - 1);
    EndUpdate();
    return true;
}

int TStringList::IndexOfValue(const QString& value) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& s = m_items[i].text;
        const int sep = s.indexOf(m_nameValueSeparator);
        if (sep > 0 && QStringView(s).mid(sep + 1) == value)
            return i;
    }
    return -1;
}

bool TStringList::TryGetValue(const QString& name, QString& value) const
{
    const int i = IndexOfName(name);
    if (i < 0)
        return false;
    // Written only on success, so a default set by the caller survives a miss.
    value = ValueFromIndex(i);
    return true;
}

void TStringList::NormalizeStrList()
{
    BeginUpdate();
    for (int i = Count() - 1; i >= 0; --i) {
        // Trimming only takes characters away, so an equal length below means an unchanged line.
        const QString trimmed = StrEx::Trim(m_items[i].text);
        if (trimmed.isEmpty()) {
            Delete(i);
        } else if (trimmed.size() != m_items[i].text.size()) {
            m_items[i].text = trimmed;
            Changed();
        }
    }
    EndUpdate();
}

// Searches first, so unsorted lists turn repeats away too, which the base's duplicates rule does
// not do. The held line keeps its object.
int TStringListUnique::AddObject(const QString& s, const QVariant& object)
{
    const int existing = IndexOf(s);
    if (existing >= 0)
        return existing;
    return TStringList::AddObject(s, object);
}

void TStringListUnique::InsertObject(int index, const QString& s, const QVariant& object)
{
    if (IndexOf(s) >= 0)
        return;
    TStringList::InsertObject(index, s, object);
}

}  // namespace tb
