#pragma once
// Named message texts. A TConstantStorage holds lines "name=text"; code asks
// for a text by name (ignoring letter case) instead of writing it into the
// code, so that translations can replace the texts. Texts are stored escaped:
// "\n" line break (CR LF), "\t" tab, "\\" backslash, "\" + two decimal digits
// the character of that code; any other backslash stays as it is.
//
// Each storage has its own section in the language files: "[Owner_Storage]"
// with one line per entry, keyed by the entry's 1-based position.
//
// Main thread (like the form or module that owns it).

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

namespace tb {

// One language file's sections: section name -> (translation id -> text).
using TTranslationSection = QHash<int, QString>;
using TTranslationSections = QHash<QString, TTranslationSection>;

class TConstantStorage : public QObject {
    Q_OBJECT

public:
    explicit TConstantStorage(QObject* AOwner = nullptr);

    QStringList ConstantList() const { return FConstantList; }
    // Copies the lines; they become the untranslated texts as well.
    void SetConstantList(const QStringList& ALines);

    // The decoded text of the named entry. Absent: ADefValue when it is not
    // blank, else "Not found constant "<name>"".
    QString CV(const QString& AConstantName, const QString& ADefValue = {}) const;
    // CV, then formatted with Args; raises the formatting error
    // (EConvertError) when they do not fit.
    QString CVFmt(const QString& AConstantName, const QVariantList& Args,
        const QString& ADefValue = {}) const;
    bool FoundConstantValue(const QString& AConstantName) const;

    // "<owner name>_<storage name>"; the owner is the parent object.
    QString SectionName() const;
    // The storage's part of the language source: an empty line, "[section]",
    // then "name=%.8d,text" per entry (position from 1, text as stored).
    QStringList LanguageSourceLines() const;
    // Puts the translated texts in: line i takes the section's entry i + 1
    // when it is not empty (escaped again); the others keep their
    // untranslated text. No section (null) puts every untranslated text back.
    void ApplyTranslation(const TTranslationSection* ASection);
    void ApplyTranslation(const TTranslationSections& ASections);

private:
    void Reindex();

    QStringList FConstantList;
    QStringList FUntranslated;
    QHash<QString, int> FIndex;  // lower-case name -> first line
};

// The escapes of stored texts.
QString DecodeConstantText(const QString& AText);
QString EncodeConstantText(const QString& AText);

// Mends the spaced format specifiers machine translation leaves behind
// ("% s" -> "%s", "% d", "% f", "% n", "\ n" / "\ N" -> "\n", "\ t" / "\ T" -> "\t").
QString RepairFormatSpecifiers(const QString& AText);

// Reads a language file's text: "[section]" lines and "id=text" lines under
// them (text escaped like the storages' texts, decoded here). Other lines
// are ignored.
TTranslationSections ParseTranslationSections(const QString& AText);

// Built-in texts that the program may replace at run time (dialog captions,
// conversion messages). A TResourceString is defined once, statically.
struct TResourceString {
    const char* Identifier;
    const char* Default;  // UTF-8
};

class TResourceStrings {
public:
    // Makes ARef read AString from now on; an empty AString gives the
    // built-in text back. Ignored for a null reference. Any thread.
    static void Translate(const TResourceString* ARef, const QString& AString);
    // Every replaced text reads its built-in value again.
    static void Restore();
    // The current text of ARef.
    static QString Text(const TResourceString* ARef);
};

}  // namespace tb
