#pragma once
// A list of text lines with one value per line, optional sorting, a
// duplicates rule and name=value access: the string list that settings,
// importers and configurations pass around. Not thread-safe: one thread at
// a time.

#include "foundation/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <vector>

namespace tb {

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// What a sorted list does with a line it already holds.
enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;
    explicit TStringList(const QStringList& lines);
    virtual ~TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList& operator=(const TStringList&) = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    const QString& Strings(int index) const;
    const QString& operator[](int index) const { return Strings(index); }
    void SetStrings(int index, const QString& s);
    const QVariant& Objects(int index) const;
    void SetObjects(int index, const QVariant& object);

    int Add(const QString& s) { return AddObject(s, QVariant()); }
    virtual int AddObject(const QString& s, const QVariant& object);
    void Insert(int index, const QString& s) { InsertObject(index, s, QVariant()); }
    virtual void InsertObject(int index, const QString& s, const QVariant& object);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    void Exchange(int a, int b);

    // Sorted lists search by halves, others line by line; letter case
    // counts only with CaseSensitive.
    int IndexOf(const QString& s) const;
    // Sorted lists only: the line's index, or where it would be inserted.
    bool Find(const QString& s, int& index) const;
    int IndexOfObject(const QVariant& object) const;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);

    // name=value lines.
    QChar NameValueSeparator() const { return m_nameValueSeparator; }
    void SetNameValueSeparator(QChar c) { m_nameValueSeparator = c; }
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    int IndexOfName(const QString& name) const;
    QString Values(const QString& name) const;
    // An empty value deletes the line, as the stored lists expect.
    void SetValues(const QString& name, const QString& value);

    // Lines each followed by LineBreak ("\r\n" unless changed).
    QString Text() const;
    // Splits at CR LF, CR or LF.
    void SetText(const QString& text);
    const QString& LineBreak() const { return m_lineBreak; }
    void SetLineBreak(const QString& lb) { m_lineBreak = lb; }
    // Items separated by commas; an item holding a blank, comma, quote or
    // control character is enclosed in double quotes, inner quotes doubled.
    QString CommaText() const;
    // Reads comma text: items split at commas and blanks unless quoted.
    void SetCommaText(const QString& text);
    QString DelimitedText(QChar delimiter, QChar quote = QLatin1Char('"')) const;
    // With strict, only the delimiter splits (blanks stay in the items).
    void SetDelimitedText(
        const QString& text, QChar delimiter, QChar quote = QLatin1Char('"'), bool strict = false);

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    bool Updating() const { return m_updateCount > 0; }
    // Called after a change, once per outermost update bracket.
    void SetOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    QStringList ToStringList() const;
    void Assign(const TStringList& other);
    void AddStrings(const TStringList& other);

    // --- helpers shared by every string list ---
    void AddArray(const QStringList& strings);
    // Deletes every line equal to the text (case-sensitive).
    void Remove(const QString& text);
    bool Contains(const QString& text) const { return IndexOf(text) >= 0; }
    bool ContainsName(const QString& name) const { return IndexOfName(name) >= 0; }
    // Deletes lines from the end until at most maxCount remain; true when
    // the list was longer. maxCount <= 0 does nothing.
    bool TrimCount(int maxCount);
    // First name=value line whose value equals the text (case-sensitive).
    int IndexOfValue(const QString& value) const;
    bool TryGetValue(const QString& name, QString& value) const;
    // Every line trimmed; lines that become empty deleted.
    void NormalizeStrList();

protected:
    int CompareStrings(const QString& a, const QString& b) const;
    void Changed();
    // Inserts without the duplicates rule of sorted lists.
    void InsertItem(int index, const QString& s, const QVariant& object);

private:
    struct Item {
        QString text;
        QVariant object;
    };
    void checkIndex(int index) const;

    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = TDuplicates::dupIgnore;
    QChar m_nameValueSeparator = QLatin1Char('=');
    QString m_lineBreak = QStringLiteral("\r\n");
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
    std::function<void()> m_onChange;
};

// A list that never holds the same line twice, judged by its own search
// (its case sensitivity and sorting apply).
class TStringListUnique : public TStringList {
public:
    using TStringList::TStringList;
    // The index of the line already held, or of the new line.
    int AddObject(const QString& s, const QVariant& object) override;
    // Does nothing when the line is already held.
    void InsertObject(int index, const QString& s, const QVariant& object) override;
};

}  // namespace tb
