/*
 * Looks up, translates and parses message texts. A storage keeps the current lines, the
 * untranslated lines and an index of names; a lookup goes from the index to the current line,
 * whose text is then decoded and repaired. Translating always starts from the untranslated lines,
 * so one language leaves nothing behind in the next. The resource strings are independent of the
 * storages: their replacements sit in one mutex-guarded table for the whole process.
 */
#include "foundation/ConstantStorage.h"

#include "foundation/TextFormat.h"

#include <QtCore/QRegularExpression>

#include <mutex>

namespace tb {

namespace {

QString NameOf(const QString& ALine)
{
    const qsizetype eq = ALine.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : ALine.left(eq);
}

// Only the first "=" separates, so a text may hold more of them: "a=b=c" has the name "a" and the
// text "b=c".
QString TextOf(const QString& ALine)
{
    const qsizetype eq = ALine.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : ALine.mid(eq + 1);
}

}  // namespace

QString DecodeConstantText(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText[i];
        // A backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            result += c;
            continue;
        }
        const QChar next = AText[i + 1];
        if (next == QLatin1Char('\\')) {
            result += QLatin1Char('\\');
            ++i;
        } else if (next == QLatin1Char('n')) {
            result += QStringLiteral("\r\n");
            ++i;
        } else if (next == QLatin1Char('t')) {
            result += QLatin1Char('\t');
            ++i;
        } else if (next.isDigit() && next.unicode() < 128 && i + 2 < n && AText[i + 2].isDigit()
            && AText[i + 2].unicode() < 128) {
            // Exactly two digits are taken: "\09" gives 0 * 10 + 9 = 9, a tab, and "\123" gives
            // character 12 followed by "3". The limit of 128 above keeps out other scripts'
            // digits, for which subtracting '0' would not give the digit's value.
            result += QChar((next.unicode() - '0') * 10 + (AText[i + 2].unicode() - '0'));
            i += 2;
        } else {
            // Only the backslash is copied here; the next turn of the loop handles the character
            // after it.
            result += c;
        }
    }
    return result;
}

// CR LF, a single CR and a single LF all become "\n", which decodes to CR LF. A text with other
// line breaks therefore does not come back unchanged.
QString EncodeConstantText(const QString& AText)
{
    QString result;
    result.reserve(AText.size());
    const qsizetype n = AText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = AText[i];
        if (c == QLatin1Char('\t')) {
            result += QStringLiteral("\\t");
        } else if (c == QLatin1Char('\r')) {
            result += QStringLiteral("\\n");
            if (i + 1 < n && AText[i + 1] == QLatin1Char('\n'))
                ++i;  // CR LF is one line break
        } else if (c == QLatin1Char('\n')) {
            result += QStringLiteral("\\n");
        } else if (c == QLatin1Char('\\')) {
            result += QStringLiteral("\\\\");
        } else if (c.unicode() < 32) {
            // Padded to two digits because the decoder reads two: character 1 followed by "5" is
            // written "\015" and reads back as the same two characters.
            result +=
                QLatin1Char('\\') + QStringLiteral("%1").arg(c.unicode(), 2, 10, QLatin1Char('0'));
        } else {
            result += c;
        }
    }
    return result;
}

QString RepairFormatSpecifiers(const QString& AText)
{
    static const std::pair<const char*, const char*> kRepairs[] = {
        {"% s", "%s"},
        {"% d", "%d"},
        {"% f", "%f"},
        {"% n", "%n"},
        {"\\ n", "\\n"},
        {"\\ N", "\\n"},
        {"\\ t", "\\t"},
        {"\\ T", "\\t"},
    };
    QString result = AText;
    for (const auto& [from, to] : kRepairs)
        result.replace(QLatin1String(from), QLatin1String(to), Qt::CaseSensitive);
    return result;
}

// ---------------------------------------------------------------- TConstantStorage

TConstantStorage::TConstantStorage(QObject* AOwner) : QObject(AOwner) { }

void TConstantStorage::SetConstantList(const QStringList& ALines)
{
    FConstantList = ALines;
    FUntranslated = ALines;
    Reindex();
}

// The index holds positions in FConstantList, so it must be rebuilt whenever that list is
// replaced. Of several lines with the same name the first one is found.
void TConstantStorage::Reindex()
{
    FIndex.clear();
    for (int i = 0; i < FConstantList.size(); ++i) {
        const QString name = NameOf(FConstantList[i]).toLower();
        if (!FIndex.contains(name))
            FIndex.insert(name, i);
    }
}

bool TConstantStorage::FoundConstantValue(const QString& AConstantName) const
{
    return FIndex.contains(AConstantName.toLower());
}

QString TConstantStorage::CV(const QString& AConstantName, const QString& ADefValue) const
{
    const auto it = FIndex.constFind(AConstantName.toLower());
    if (it == FIndex.cend()) {
        // The default is returned as given, neither decoded nor repaired. An entry that exists
        // with an empty text gives that empty text, not the default.
        if (!ADefValue.trimmed().isEmpty())
            return ADefValue;
        return QStringLiteral("Not found constant \"") + AConstantName + QLatin1Char('"');
    }
    return RepairFormatSpecifiers(DecodeConstantText(TextOf(FConstantList[*it])));
}

QString TConstantStorage::CVFmt(
    const QString& AConstantName, const QVariantList& Args, const QString& ADefValue) const
{
    return tb::FormatText(CV(AConstantName, ADefValue), Args);
}

QString TConstantStorage::SectionName() const
{
    // Both names are read at each call, so renaming the owner or the storage changes which section
    // it uses. Without a parent the name starts with "_".
    const QString owner = parent() ? parent()->objectName() : QString();
    return owner + QLatin1Char('_') + objectName();
}

QStringList TConstantStorage::LanguageSourceLines() const
{
    QStringList lines{QString(), QLatin1Char('[') + SectionName() + QLatin1Char(']')};
    for (int i = 0; i < FConstantList.size(); ++i) {
        // The second entry "Hello=Hi" becomes "Hello=00000002,Hi".
        lines << QStringLiteral("%1=%2,%3")
                     .arg(NameOf(FConstantList[i]))
                     .arg(i + 1, 8, 10, QLatin1Char('0'))
                     .arg(TextOf(FConstantList[i]));
    }
    return lines;
}

void TConstantStorage::ApplyTranslation(const TTranslationSection* ASection)
{
    QStringList lines = FUntranslated;
    if (ASection) {
        for (int i = 0; i < lines.size(); ++i) {
            // An id missing from the section gives an empty string, so it is treated like an empty
            // translation. Ids are positions, so reordering the lines of a storage would attach
            // translations to the wrong names.
            const QString value = ASection->value(i + 1);
            if (!value.isEmpty())
                lines[i] = NameOf(lines[i]) + QLatin1Char('=') + EncodeConstantText(value);
        }
    }
    FConstantList = lines;
    Reindex();
}

void TConstantStorage::ApplyTranslation(const TTranslationSections& ASections)
{
    // The section name must match in letter case too, unlike the names of constants.
    const auto it = ASections.constFind(SectionName());
    ApplyTranslation(it == ASections.cend() ? nullptr : &*it);
}

TTranslationSections ParseTranslationSections(const QString& AText)
{
    TTranslationSections sections;
    TTranslationSection* current = nullptr;
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\n|\r"));
    for (const QString& raw : AText.split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // The pointer into the hash is good only until another section is inserted, and that
            // happens only here, where it is replaced. A repeated heading continues the earlier
            // section.
            current = &sections[line.mid(1, line.size() - 2)];
            continue;
        }
        // Split from the untrimmed line, so that blanks around the text survive: " 00000012=Hi "
        // gives id 12 and the text "Hi ".
        const qsizetype eq = raw.indexOf(QLatin1Char('='));
        if (!current || eq <= 0)
            continue;
        bool ok = false;
        const int id = raw.left(eq).trimmed().toInt(&ok);
        if (ok)
            current->insert(id, DecodeConstantText(raw.mid(eq + 1)));
    }
    return sections;
}

// ---------------------------------------------------------------- TResourceStrings

namespace {

struct ResourceTable {
    std::mutex lock;
    // Keyed by address, so two strings with equal identifiers are replaced separately.
    QHash<const TResourceString*, QString> replaced;
};

ResourceTable& Resources()
{
    // Never deleted, so that destructors running at program exit can still read texts.
    static auto* table = new ResourceTable;
    return *table;
}

}  // namespace

void TResourceStrings::Translate(const TResourceString* ARef, const QString& AString)
{
    if (!ARef)
        return;
    ResourceTable& table = Resources();
    std::lock_guard guard(table.lock);
    if (AString.isEmpty())
        table.replaced.remove(ARef);
    else
        table.replaced.insert(ARef, AString);
}

void TResourceStrings::Restore()
{
    ResourceTable& table = Resources();
    std::lock_guard guard(table.lock);
    table.replaced.clear();
}

QString TResourceStrings::Text(const TResourceString* ARef)
{
    if (!ARef)
        return {};
    ResourceTable& table = Resources();
    std::lock_guard guard(table.lock);
    const auto it = table.replaced.constFind(ARef);
    return it != table.replaced.cend() ? *it : QString::fromUtf8(ARef->Default);
}

}  // namespace tb
