#pragma once
// TStringListCollection: named string lists kept as one stored value (the
// saved configurations of the import, export and backup frames), with a
// binary stream form and an ini form. Names are trimmed and lower-cased on
// every look-up; lists read from a stream keep their name as stored.
// One thread at a time.
//
// Collection stream (integers 32-bit signed little-endian): the number of
// lists, then per list its name and its text (the lines, each followed by
// CR LF). A string is its length and its data: UTF-16LE code units, or in the
// ANSI form bytes of the locale's charset. Lists are written in the order in
// which they were added.

#include "foundation/KqObject.h"
#include "foundation/StringList.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

namespace tb {

// Strings of the collection stream. A length that cannot be read in full
// counts as 0; data that ends early gives what is there.
void WriteUnicodeStr(const QString& text, QIODevice& stream);
QString ReadUnicodeStr(QIODevice& stream);
void WriteAnsiStr(const QString& text, QIODevice& stream);
QByteArray ReadAnsiStr(QIODevice& stream);

class TStringListCollection : public TKqObject {
public:
    // Whether a list read from a stream or an ini file is added.
    using TOnValidateBeforeAdd = std::function<bool(
        TStringListCollection* sender, const QString& listName, tb::TStringList& list)>;

    TStringListCollection() = default;
    TStringListCollection(const TStringListCollection&) = delete;
    TStringListCollection& operator=(const TStringListCollection&) = delete;

    bool RaiseErrorIfListNotExist() const { return raiseErrorIfListNotExist_; }
    void SetRaiseErrorIfListNotExist(bool raise) { raiseErrorIfListNotExist_ = raise; }
    void SetOnValidateBeforeAdd(TOnValidateBeforeAdd onValidate)
    {
        onValidateBeforeAdd_ = std::move(onValidate);
    }

    // The list of that name; a missing one is added empty, or with
    // RaiseErrorIfListNotExist a tb::Exception "List "<name>" not found" is thrown.
    tb::TStringList& GetListByName(const QString& listName);
    bool TryGetListByName(const QString& listName, tb::TStringList*& list);
    bool ListArePresent(const QString& listName) const;
    bool DeleteListByName(const QString& listName);
    void ClearCollection() { lists_.clear(); }
    int GetCount() const { return static_cast<int>(lists_.size()); }

    // Appends the names sorted ordinally (the list is not cleared first).
    void NamesToList(tb::TStringList& list) const;
    // The sorted names joined by CR LF.
    QString NamesToString() const;

    void SaveToStream(QIODevice& stream, bool ansiMode) const;
    // Clears the collection first. An entry whose name is already loaded is
    // skipped; reading stops where the stream ends.
    void LoadFromStream(QIODevice& stream, bool ansiMode);

    // One section per list. A line with "=" is written as its trimmed,
    // lower-cased name and trimmed value; any other line as "Item_<n>", n
    // counting from 1 across the file. Written at once, in the locale's charset.
    void SaveToIniFile(const QString& fileName) const;
    // Clears the collection; a missing file leaves it empty.
    void LoadFromIniFile(const QString& fileName);

private:
    using Entry = std::pair<QString, std::unique_ptr<tb::TStringList>>;
    tb::TStringList* find(const QString& exactName) const;
    QStringList sortedNames() const;
    // Offers the list to OnValidateBeforeAdd and adds it when accepted.
    void offer(const QString& name, std::unique_ptr<tb::TStringList> list);

    std::vector<Entry> lists_;
    bool raiseErrorIfListNotExist_ = false;
    TOnValidateBeforeAdd onValidateBeforeAdd_;
};

}  // namespace tb
