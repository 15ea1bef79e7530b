/*
 * Parses ini text into an ordered list of sections, each holding its lines as plain strings, and
 * answers look-ups by scanning that list. Loading runs from the file's bytes through DecodeText,
 * SplitLines and SetStrings; saving runs from the sections through ToBytes to WritePrivateFile.
 * Edits change memory only, and nothing reaches the disk until SaveToFile is called. Sections and
 * lines keep their order through a load and a save, but comment lines are dropped by the parse and
 * do not come back.
 */
#include "settings/IniFile.h"

#include "foundation/FileNames.h"
#include "settings/SettingsText.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>
#include <QtCore/QStringEncoder>

namespace tb {

namespace {

// Cuts at the first "=": "a=b=c" gives "a". A line without "=" is its own name.
QString nameOfLine(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

EInOutError fileError(const QString& what, const QString& file, const QString& reason)
{
    return EInOutError(QStringLiteral("%1 \"%2\": %3").arg(what, file, reason));
}

}  // namespace

TTbIniFile::TTbIniFile(const QString& AFileName) : FFileName(AFileName)
{
    if (AFileName.isEmpty() || !QFile::exists(AFileName))
        return;
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(QStringLiteral("Cannot read"), AFileName, file.errorString());
    SetText(DecodeText(file.readAll()));
}

// Returns the first match in list order, so a later section of an equal name is not reached by
// name while the first exists. The pointer goes into FSections and holds only until a section is
// added or removed.
const TTbIniFile::Section* TTbIniFile::FindSection(const QString& Name) const
{
    for (const Section& s : FSections)
        if (s.Name.compare(Name, Cs()) == 0)
            return &s;
    return nullptr;
}

TTbIniFile::Section* TTbIniFile::FindSection(const QString& Name)
{
    // as_const selects the const overload, so the search is written once. Casting the const away
    // is allowed because this method runs on a non-const object.
    return const_cast<Section*>(std::as_const(*this).FindSection(Name));
}

// Gives the index of the first matching line, or -1. A line without "=" never matches, although
// ReadSection lists it as a name.
qsizetype TTbIniFile::FindLine(const Section& ASection, const QString& Ident) const
{
    for (qsizetype i = 0; i < ASection.Lines.size(); ++i) {
        const QString& line = ASection.Lines.at(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(Ident, Cs()) == 0)
            return i;
    }
    return -1;
}

QString TTbIniFile::ReadString(
    const QString& Section, const QString& Ident, const QString& Default) const
{
    const TTbIniFile::Section* s = FindSection(Section);
    if (s == nullptr)
        return Default;
    const qsizetype i = FindLine(*s, Ident);
    if (i < 0)
        return Default;
    const QString& line = s->Lines.at(i);
    // Everything after the first "=" is the value: "url=a=b" gives "a=b", and "name=" gives an
    // empty string, not Default.
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

void TTbIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    TTbIniFile::Section* s = FindSection(Section);
    if (s == nullptr) {
        // The pointer is taken after the append, because append may move the list's elements.
        FSections.append({Section, {}});
        s = &FSections.last();
    }
    // The value is stored untrimmed. Spaces at its ends last in memory but are lost when
    // SetStrings parses the saved text.
    const QString line = Ident + QLatin1Char('=') + Value;
    const qsizetype i = FindLine(*s, Ident);
    // An existing entry is replaced in place and keeps its position; a new one goes to the
    // section's end.
    if (i < 0)
        s->Lines.append(line);
    else
        s->Lines[i] = line;
}

bool TTbIniFile::SectionExists(const QString& Section) const
{
    return FindSection(Section) != nullptr;
}

bool TTbIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    const TTbIniFile::Section* s = FindSection(Section);
    return s != nullptr && FindLine(*s, Ident) >= 0;
}

QStringList TTbIniFile::ReadSection(const QString& Section) const
{
    QStringList names;
    if (const TTbIniFile::Section* s = FindSection(Section))
        for (const QString& line : s->Lines)
            names.append(nameOfLine(line));
    return names;
}

QStringList TTbIniFile::ReadSections() const
{
    QStringList names;
    for (const Section& s : FSections)
        names.append(s.Name);
    return names;
}

QStringList TTbIniFile::ReadSectionValues(const QString& Section) const
{
    const TTbIniFile::Section* s = FindSection(Section);
    return s != nullptr ? s->Lines : QStringList();
}

void TTbIniFile::EraseSection(const QString& Section)
{
    for (qsizetype i = 0; i < FSections.size(); ++i)
        if (FSections.at(i).Name.compare(Section, Cs()) == 0) {
            // Removes the first match only, and returns before the loop could go on with shifted
            // indexes.
            FSections.removeAt(i);
            return;
        }
}

void TTbIniFile::DeleteKey(const QString& Section, const QString& Ident)
{
    if (TTbIniFile::Section* s = FindSection(Section)) {
        const qsizetype i = FindLine(*s, Ident);
        if (i >= 0)
            s->Lines.removeAt(i);
    }
}

QStringList TTbIniFile::GetStrings() const
{
    QStringList lines;
    for (const Section& s : FSections) {
        lines.append(QLatin1Char('[') + s.Name + QLatin1Char(']'));
        lines.append(s.Lines);
        lines.append(QString());
    }
    return lines;
}

void TTbIniFile::SetStrings(const QStringList& AList)
{
    Clear();
    // Points to the section opened last. It is set again after each append, so it never refers to
    // an element that growth of FSections has moved.
    Section* current = nullptr;
    for (const QString& raw : AList) {
        const QString line = TrimText(raw);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // "[ Main ]" opens "Main". A repeated header opens a second section rather than adding to
        // the first.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            FSections.append({TrimText(line.mid(1, line.size() - 2)), {}});
            current = &FSections.last();
            continue;
        }
        if (current == nullptr)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" is kept whole, so it survives a save. Otherwise "Port = 21" becomes
        // "Port=21", the form FindLine needs to match "Port" exactly.
        if (eq < 0)
            current->Lines.append(line);
        else
            current->Lines.append(
                TrimText(line.left(eq)) + QLatin1Char('=') + TrimText(line.mid(eq + 1)));
    }
}

void TTbIniFile::SetText(const QString& AText)
{
    SetStrings(SplitLines(AText));
}

// CR LF counts as one break, a lone CR or LF as one each: "a", CR LF, LF, "b" gives "a", an empty
// line and "b".
QStringList TTbIniFile::SplitLines(const QString& AText)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines.append(AText.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < n && AText.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break still forms a line, while text that ends in a break adds no empty
    // line.
    if (start < n)
        lines.append(AText.mid(start));
    return lines;
}

QByteArray TTbIniFile::ToBytes(TIniEncoding AEncoding, TIniLayout ALayout) const
{
    QString text;
    for (const Section& s : FSections) {
        text += QLatin1Char('[') + s.Name + QLatin1String("]\r\n");
        for (const QString& line : s.Lines)
            text += line + QLatin1String("\r\n");
        if (ALayout == TIniLayout::MemIni)
            text += QLatin1String("\r\n");
    }
    switch (AEncoding) {
    case TIniEncoding::Utf16LeBom: {
        QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return encoder.encode(text);
    }
    case TIniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TIniEncoding::Ansi:
        break;
    }
    // The one form without a byte-order mark, so DecodeText reads it back by the locale in force
    // at that time.
    return text.toLocal8Bit();
}

void TTbIniFile::SaveToFile(
    const QString& AFileName, TIniEncoding AEncoding, TIniLayout ALayout) const
{
    WritePrivateFile(AFileName, ToBytes(AEncoding, ALayout));
}

// The mark's bytes are cut off before decoding so that they do not end up in the first line, where
// they would hide a leading "[".
QString TTbIniFile::DecodeText(const QByteArray& ABytes)
{
    if (ABytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(ABytes.mid(3));
    if (ABytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(ABytes.mid(2));
    }
    if (ABytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(ABytes.mid(2));
    }
    return QString::fromLocal8Bit(ABytes);
}

// QSaveFile writes to a temporary file and puts it in place of AFileName in commit(), so a failure
// before that leaves the old file as it was. The permissions are set before the first write, not
// after the content is there.
void WritePrivateFile(const QString& AFileName, const QByteArray& ABytes)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(QStringLiteral("Cannot create"), AFileName, file.errorString());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write counts as a failure too. commit() is then skipped, and the temporary file is
    // discarded when the object is destroyed.
    if (file.write(ABytes) != ABytes.size() || !file.commit())
        throw fileError(QStringLiteral("Cannot write"), AFileName, file.errorString());
}

}  // namespace tb
