#pragma once
// An ini file held wholly in memory: sections of name=value lines with
// look-ups that ignore letter case unless CaseSensitive is set. Reads the
// text forms of the program's ini files (any byte-order mark) and writes them
// byte for byte: the in-memory layout (an empty line after each section) or
// the Windows profile layout of exported files (no empty lines), in UTF-16LE
// with BOM, UTF-8 with BOM or the locale's charset, lines ending in CR LF.
// An object belongs to one thread.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

enum class TIniEncoding { Ansi, Utf8Bom, Utf16LeBom };
enum class TIniLayout { MemIni, WindowsProfile };

class TTbIniFile {
public:
    TTbIniFile() = default;
    // Loads the file when it exists; a missing file gives an empty ini.
    // Throws EInOutError when an existing file cannot be read.
    explicit TTbIniFile(const QString& AFileName);
    virtual ~TTbIniFile() = default;
    TTbIniFile(const TTbIniFile&) = default;
    TTbIniFile& operator=(const TTbIniFile&) = default;

    const QString& FileName() const { return FFileName; }
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool AValue) { FCaseSensitive = AValue; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    void WriteString(const QString& Section, const QString& Ident, const QString& Value);
    bool SectionExists(const QString& Section) const;
    bool ValueExists(const QString& Section, const QString& Ident) const;
    QStringList ReadSection(const QString& Section) const;  // the names, in line order
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString& Section) const;  // the lines
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Ident);
    void Clear() { FSections.clear(); }

    // The plain text, line by line: "[name]", the lines, one empty line.
    QStringList GetStrings() const;
    // Replaces the content by the parse of the lines: lines trimmed, empty
    // and ";" lines skipped, "[name]" opens a section, lines before the
    // first section dropped, entries trimmed around the first "=".
    void SetStrings(const QStringList& AList);
    void SetText(const QString& AText);  // splits at CR LF, LF or CR

    QByteArray ToBytes(TIniEncoding AEncoding, TIniLayout ALayout) const;
    // Writes the file atomically, readable by the user only; throws
    // EInOutError when it cannot be written.
    void SaveToFile(const QString& AFileName, TIniEncoding AEncoding, TIniLayout ALayout) const;

    // Text of file bytes: a byte-order mark (UTF-8, UTF-16LE/BE) chooses the
    // encoding, else the locale's charset.
    static QString DecodeText(const QByteArray& ABytes);
    static QStringList SplitLines(const QString& AText);

protected:
    void SetFileName(const QString& AFileName) { FFileName = AFileName; }

private:
    struct Section {
        QString Name;
        QStringList Lines;
    };
    const Section* FindSection(const QString& Name) const;
    Section* FindSection(const QString& Name);
    qsizetype FindLine(const Section& ASection, const QString& Ident) const;
    Qt::CaseSensitivity Cs() const
    {
        return FCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    }

    QString FFileName;
    bool FCaseSensitive = false;
    QList<Section> FSections;
};

// Writes bytes atomically into a file readable by the user only (0600);
// throws EInOutError with the file system's error.
void WritePrivateFile(const QString& AFileName, const QByteArray& ABytes);

}  // namespace tb
