/*
 * Supplies fixed lookup data: two tables that pair a stored value with its display text, and two
 * SQL word lists with case-insensitive lookup. The data is built on the first call of its getter
 * and then handed out by const reference, so callers share one copy that lives until the program
 * ends. The word lists pass through sortedWords, and the lookups rely on that order for a binary
 * search. Sorting and searching must therefore go on using the same comparison.
 */
#include "settings/SharedConstants.h"

#include <algorithm>

namespace tb {

const QList<TDatabaseCharset>& DatabaseCharsets()
{
    // The lambda runs once, at the first call. C++ makes other threads that arrive meanwhile wait,
    // so none sees a half-filled list.
    static const QList<TDatabaseCharset> table = [] {
        // The first column becomes Value and the second Name. The rows keep this order in the
        // list, so automatic detection stays the first entry.
        const char* rows[][2] = {{"auto_detect", "Auto detect charset"},
            {"utf8", "utf8 (UTF-8 Unicode)"}, {"latin1", "latin1 (cp1252 West European)"},
            {"latin2", "latin2 (ISO 8859-2 Central European)"},
            {"big5", "big5 (Big5 Traditional Chinese)"}, {"dec8", "dec8 (DEC West European)"},
            {"cp850", "cp850 (DOS West European)"}, {"hp8", "hp8 (HP West European)"},
            {"koi8r", "koi8r (KOI8-R Relcom Russian)"}, {"swe7", "swe7 (7bit Swedish)"},
            {"ascii", "ascii (US ASCII)"}, {"ujis", "ujis (EUC-JP Japanese)"},
            {"sjis", "sjis (Shift-JIS Japanese)"}, {"hebrew", "hebrew (ISO 8859-8 Hebrew)"},
            {"tis620", "tis620 (TIS620 Thai)"}, {"euckr", "euckr (EUC-KR Korean)"},
            {"koi8u", "koi8u (KOI8-U Ukrainian)"}, {"gb2312", "gb2312 (GB2312 Simplified Chinese)"},
            {"greek", "greek (ISO 8859-7 Greek)"}, {"cp1250", "cp1250 (Windows Central European)"},
            {"gbk", "gbk (GBK Simplified Chinese)"}, {"latin5", "latin5 (ISO 8859-9 Turkish)"},
            {"armscii8", "armscii8 (ARMSCII-8 Armenian)"}, {"ucs2", "ucs2 (UCS-2 Unicode)"},
            {"cp866", "cp866 (DOS Russian)"}, {"keybcs2", "keybcs2 (DOS Kamenicky Czech-Slovak)"},
            {"macce", "macce (Mac Central European)"}, {"macroman", "macroman (Mac West European)"},
            {"cp852", "cp852 (DOS Central European)"}, {"latin7", "latin7 (ISO 8859-13 Baltic)"},
            {"cp1251", "cp1251 (Windows Cyrillic)"}, {"cp1256", "cp1256 (Windows Arabic)"},
            {"cp1257", "cp1257 (Windows Baltic)"}, {"binary", "binary (Binary pseudo charset)"},
            {"geostd8", "geostd8 (GEOSTD8 Georgian)"},
            {"cp932", "cp932 (SJIS for Windows Japanese)"},
            {"eucjpms", "eucjpms (UJIS for Windows Japanese)"}};
        QList<TDatabaseCharset> list;
        for (const auto& row : rows)
            list.append({QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
        return list;
    }();
    return table;
}

const QList<TFontCharsetName>& FontCharsetNames()
{
    // Look entries up by their value, not by their position: the rows are not in numeric order (1
    // stands before 0), and 77, for example, sits at index 3.
    static const QList<TFontCharsetName> table = [] {
        const struct {
            int value;
            const char* name;
        } rows[] = {{1, "DEFAULT_CHARSET"}, {0, "ANSI_CHARSET (ANSI characters)"},
            {2, "SYMBOL_CHARSET (Standard symbol set)"}, {77, "MAC_CHARSET (Macintosh characters)"},
            {128, "SHIFTJIS_CHARSET (Japanese shift-JIS characters)"},
            {129, "HANGEUL_CHARSET (Korean characters (Wansung))"},
            {130, "JOHAB_CHARSET (Korean characters (Johab))"},
            {134, "GB2312_CHARSET (Simplified Chinese characters (mainland china))"},
            {136, "CHINESEBIG5_CHARSET (Traditional Chinese characters (Taiwanese))"},
            {161, "GREEK_CHARSET (Greek characters)"},
            {162, "TURKISH_CHARSET (Turkish characters)"},
            {163, "VIETNAMESE_CHARSET (Vietnamese characters)"},
            {177, "HEBREW_CHARSET (Hebrew characters)"},
            {178, "ARABIC_CHARSET (Arabic characters)"},
            {186, "BALTIC_CHARSET (Baltic characters)"},
            {204, "RUSSIAN_CHARSET (Cyrillic characters)"}, {222, "THAI_CHARSET (Thai characters)"},
            {238, "EASTEUROPE_CHARSET (Includes diacritical marks for eastern european countries)"},
            {255, "OEM_CHARSET (Depends on the codepage of the operating system)"}};
        QList<TFontCharsetName> list;
        for (const auto& row : rows)
            list.append({row.value, QString::fromUtf8(row.name)});
        return list;
    }();
    return table;
}

namespace {

// The words may be written in any order in the source arrays, because they are sorted here. The
// count must match the array, which the callers ensure with std::size.
QStringList sortedWords(const char* const* words, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QString::fromLatin1(words[i]));
    // A word that begins another sorts before it, so DESC comes before DESCRIBE.
    std::sort(list.begin(), list.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return list;
}

// Needs a list sorted without regard to case; with any other order the binary search could miss
// words that are present.
bool containsWord(const QStringList& sorted, const QString& word)
{
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), word,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The search yields the first entry not less than the word, which need not be equal to it.
    // "IFN" lands on IFNULL and is rejected here, while "UPDATE" runs past the last read-only
    // command and gives end, which must not be dereferenced.
    return it != sorted.end() && it->compare(word, Qt::CaseInsensitive) == 0;
}

}  // namespace

const QStringList& GetReadOnlySqlCommands()
{
    static const char* const words[] = {
        "SELECT", "EXPLAIN", "SHOW", "DESC", "DESCRIBE", "CHECK", "REPAIR", "HELP", "EXECUTE"};
    static const QStringList list = sortedWords(words, int(std::size(words)));
    return list;
}

const QStringList& GetSqlFunctionNames()
{
    static const char* const words[] = {"ROUND", "IF", "IFNULL", "TRUNCATE", "CONCAT_WS", "CONCAT",
        "FORMAT", "LENGTH", "REPLACE", "TRIM", "UPPER", "CAST", "CONVERT", "ISNULL", "INT",
        "INTEGER", "SMALLINT", "TINYINT", "MEDIUMINT", "BIGINT", "DECIMAL", "NUMERIC", "CHAR",
        "VARCHAR", "BINARY", "VARBINARY", "ENUM", "SET", "NOW", "DATE_SUB"};
    static const QStringList list = sortedWords(words, int(std::size(words)));
    return list;
}

// Expects a bare command word: "select" matches, but "SELECT 1" or a word with a leading space
// does not, since nothing is trimmed or split. An empty word gives false.
bool IsReadOnlySqlCommand(const QString& AWord)
{
    return containsWord(GetReadOnlySqlCommands(), AWord);
}

// Takes the name without its bracket: "round" is found, "ROUND(" is not.
bool IsSqlFunctionName(const QString& AWord)
{
    return containsWord(GetSqlFunctionNames(), AWord);
}

}  // namespace tb
