/*
 * Holds string lists under trimmed, lower-case names and moves them to and from a binary stream or
 * an INI file. The stream has a count, then a name and a text for each list, both preceded by a
 * 4-byte little-endian length; nothing in it records the mode, so it must be read with the
 * ansiMode it was written with. Both loaders empty the collection first, skip a name already held
 * and hand each filled list to offer, where a callback may reject it.
 */
#include "foundation/StringListCollection.h"

#include "foundation/FileNames.h"
#include "foundation/Utf16Units.h"

#include <QtCore/QFile>
#include <QtCore/QIODevice>
#include <QtCore/QSaveFile>
#include <QtCore/QtEndian>

#include <algorithm>

namespace tb {

namespace {

// The form in which names are compared: " My List " and "MY LIST" both give "my list".
QString normalised(const QString& name)
{
    return name.trimmed().toLower();
}

void writeBytes(QIODevice& stream, const QByteArray& bytes)
{
    if (stream.write(bytes) != bytes.size())
        throw tb::EInOutError(stream.errorString());
}

void writeLength(QIODevice& stream, qint32 length)
{
    const qint32 le = qToLittleEndian(length);
    writeBytes(stream, QByteArray(reinterpret_cast<const char*>(&le), sizeof le));
}

// A stream that ends within the four bytes gives 0, which the callers take as an empty string or
// as no lists.
qint32 readLength(QIODevice& stream)
{
    const QByteArray bytes = stream.read(4);
    if (bytes.size() != 4)
        return 0;
    return qFromLittleEndian<qint32>(bytes.constData());
}

// At most size bytes: a damaged length never allocates more than the stream holds.
QByteArray readUpTo(QIODevice& stream, qint64 size)
{
    QByteArray out;
    while (size > 0) {
        const QByteArray chunk = stream.read(std::min<qint64>(size, 1 << 20));
        // read gives nothing both at the end and on an error, so a short stream yields a short
        // result without an exception.
        if (chunk.isEmpty())
            break;
        out += chunk;
        size -= chunk.size();
    }
    return out;
}

struct IniSection {
    QString name;
    QStringList lines;  // name=value lines as read, names and values trimmed
};

QList<IniSection> parseIni(const QString& text)
{
    QList<IniSection> sections;
    qsizetype current = -1;  // a section met twice gathers the lines of both
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            auto same = std::find_if(sections.begin(), sections.end(), [&](const IniSection& s) {
                return s.name.compare(name, Qt::CaseInsensitive) == 0;
            });
            // Taken before the append: for a new section this is the old size, which is the index
            // the append fills.
            current = same - sections.begin();
            if (same == sections.end())
                sections.append(IniSection{name, {}});
            continue;
        }
        if (current < 0)
            continue;  // lines before the first section belong to none
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Only the first = splits the line: "Key = a=b" becomes "Key=a=b".
        sections[current].lines.append(eq < 0
                ? line
                : line.left(eq).trimmed() + QLatin1Char('=') + line.mid(eq + 1).trimmed());
    }
    return sections;
}

}  // namespace

void WriteUnicodeStr(const QString& text, QIODevice& stream)
{
    // The length counts UTF-16 units, not bytes: for abc it is 3, and ReadUnicodeStr then asks for
    // 6 bytes.
    writeLength(stream, static_cast<qint32>(text.size()));
    writeBytes(stream, Utf16UnitsToBytes(text));
}

QString ReadUnicodeStr(QIODevice& stream)
{
    const qint32 length = readLength(stream);
    if (length <= 0)
        return {};
    // Widened before doubling, as a length above 1,073,741,823 would overflow 32 bits.
    return Utf16UnitsFromBytes(readUpTo(stream, qint64(length) * 2));
}

void WriteAnsiStr(const QString& text, QIODevice& stream)
{
    // Converted first, because here the length counts bytes. Characters that the local encoding
    // lacks are lost.
    const QByteArray bytes = text.toLocal8Bit();
    writeLength(stream, static_cast<qint32>(bytes.size()));
    writeBytes(stream, bytes);
}

QByteArray ReadAnsiStr(QIODevice& stream)
{
    const qint32 length = readLength(stream);
    return length <= 0 ? QByteArray() : readUpTo(stream, length);
}

tb::TStringList* TStringListCollection::find(const QString& exactName) const
{
    auto it = std::find_if(
        lists_.begin(), lists_.end(), [&](const Entry& e) { return e.first == exactName; });
    return it == lists_.end() ? nullptr : it->second.get();
}

// Adds an empty list for an unknown name unless the collection is set to raise an error. The
// reference stays valid while other lists are added, since each list lives behind its own
// unique_ptr, and ends with DeleteListByName.
tb::TStringList& TStringListCollection::GetListByName(const QString& listName)
{
    if (tb::TStringList* list = find(normalised(listName)))
        return *list;
    if (raiseErrorIfListNotExist_)
        throw tb::Exception(QStringLiteral("List \"%1\" not found").arg(listName));
    lists_.emplace_back(normalised(listName), std::make_unique<tb::TStringList>());
    return *lists_.back().second;
}

bool TStringListCollection::TryGetListByName(const QString& listName, tb::TStringList*& list)
{
    list = find(normalised(listName));
    return list != nullptr;
}

bool TStringListCollection::ListArePresent(const QString& listName) const
{
    return find(normalised(listName)) != nullptr;
}

bool TStringListCollection::DeleteListByName(const QString& listName)
{
    const QString name = normalised(listName);
    auto it =
        std::find_if(lists_.begin(), lists_.end(), [&](const Entry& e) { return e.first == name; });
    if (it == lists_.end())
        return false;
    lists_.erase(it);
    return true;
}

QStringList TStringListCollection::sortedNames() const
{
    QStringList names;
    // Sorts a copy of the names; the lists themselves keep the order in which they were added, and
    // both save methods write that order.
    for (const Entry& e : lists_)
        names.append(e.first);
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    return names;
}

void TStringListCollection::NamesToList(tb::TStringList& list) const
{
    list.BeginUpdate();
    for (const QString& name : sortedNames())
        list.Add(name);
    list.EndUpdate();
}

QString TStringListCollection::NamesToString() const
{
    return sortedNames().join(QStringLiteral("\r\n"));
}

void TStringListCollection::SaveToStream(QIODevice& stream, bool ansiMode) const
{
    // Only names and text go out; objects attached to the lines are not saved.
    const auto write = ansiMode ? WriteAnsiStr : WriteUnicodeStr;
    writeLength(stream, GetCount());
    for (const Entry& e : lists_) {
        write(e.first, stream);
        write(e.second->Text(), stream);
    }
}

// The callback sees the list already filled, and a false from it destroys the list. Callers check
// first that the name is not held, as nothing here does.
void TStringListCollection::offer(const QString& name, std::unique_ptr<tb::TStringList> list)
{
    if (!onValidateBeforeAdd_ || onValidateBeforeAdd_(this, name, *list))
        lists_.emplace_back(name, std::move(list));
}

void TStringListCollection::LoadFromStream(QIODevice& stream, bool ansiMode)
{
    ClearCollection();
    const auto read = [&] {
        return ansiMode ? QString::fromLocal8Bit(ReadAnsiStr(stream)) : ReadUnicodeStr(stream);
    };
    const qint32 count = readLength(stream);
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        const QString name = read();
        const QString text = read();
        // Checked only after both strings are read, so that the stream stands at the next entry.
        // The first list of a name wins.
        if (find(name))
            continue;
        auto list = std::make_unique<tb::TStringList>();
        list->SetText(text);
        offer(name, std::move(list));
    }
}

void TStringListCollection::SaveToIniFile(const QString& fileName) const
{
    QString text;
    // Runs on across the lists: if two lists hold one line without = each, they get Item_1 and
    // Item_2.
    int item = 0;
    for (const Entry& e : lists_) {
        text += QLatin1Char('[') + e.first + QStringLiteral("]\r\n");
        QStringList keys;  // a repeated name keeps its first place and its last value
        QStringList values;
        for (const QString& line : e.second->ToStringList()) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            const QString key =
                eq < 0 ? QStringLiteral("Item_%1").arg(++item) : line.left(eq).trimmed().toLower();
            const QString value = eq < 0 ? line : line.mid(eq + 1).trimmed();
            // Names are compared in lower case: a=1, b=2, A=3 are written as a=3, b=2.
            const qsizetype known = keys.indexOf(key);
            if (known >= 0) {
                values[known] = value;
                continue;
            }
            keys.append(key);
            values.append(value);
        }
        for (qsizetype k = 0; k < keys.size(); ++k)
            text += keys[k] + QLatin1Char('=') + values[k] + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    // Replaced in one step: a failed write leaves the old file as it was.
    QSaveFile file(fileName);
    const QByteArray bytes = text.toLocal8Bit();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw tb::EInOutError(
            QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

// A missing file leaves an empty collection without an error; one that exists but cannot be opened
// throws, with the old lists already gone.
void TStringListCollection::LoadFromIniFile(const QString& fileName)
{
    ClearCollection();
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw tb::EInOutError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    for (const IniSection& section : parseIni(QString::fromLocal8Bit(file.readAll()))) {
        const QString name = normalised(section.name);
        if (find(name))
            continue;
        auto list = std::make_unique<tb::TStringList>();
        for (const QString& line : section.lines) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // Undoes the numbering of SaveToIniFile: Item_1=red comes back as red, while a=1 stays
            // whole.
            const bool item =
                eq >= 0 && line.left(eq).startsWith(QLatin1String("item_"), Qt::CaseInsensitive);
            list->Add(item ? line.mid(eq + 1).trimmed() : line);
        }
        offer(name, std::move(list));
    }
}

}  // namespace tb
