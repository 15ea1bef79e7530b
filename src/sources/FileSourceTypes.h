#pragma once
// The kinds an import source and an export target are described with (their
// ordinals are stored in settings and keep their values), and the file-type
// recognition by name and by first bytes. Stateless: any thread.

#include <QtCore/QString>

#include <cstdint>
#include <initializer_list>

namespace tb {

enum TFileSource { fsLocal = 0, fsHttp = 1, fsFtp = 2, fsGSheets = 3 };
enum TDialogType { stOpen = 0, stSave = 1 };
enum TDialogFileType {
    dftNull = 0,
    dftSQL,
    dftCSV,
    dftTXT,
    dftXML,
    dftODS,
    dftXLS,
    dftXLSX,
    dftXLSM,
    dftZIP
};
enum TExportSheetAction { esaReplace = 0, esaAppend = 1, esaInsert = 2 };
enum TActionKind { akImport = 0, akExport = 1 };

inline bool IsInsert(TExportSheetAction AAction)
{
    return AAction == esaInsert;
}
inline bool IsExport(TActionKind AKind)
{
    return AKind == akExport;
}

// A set of file kinds, one bit per ordinal, held in 16 bits.
class TDialogFileTypes {
public:
    constexpr TDialogFileTypes() = default;
    constexpr TDialogFileTypes(std::initializer_list<TDialogFileType> ATypes)
    {
        for (TDialogFileType type : ATypes)
            bits_ = static_cast<std::uint16_t>(bits_ | (1u << type));
    }
    static constexpr TDialogFileTypes FromBits(std::uint16_t ABits)
    {
        TDialogFileTypes types;
        types.bits_ = ABits;
        return types;
    }
    constexpr bool Contains(TDialogFileType AType) const { return (bits_ >> AType) & 1u; }
    constexpr void Include(TDialogFileType AType)
    {
        bits_ = static_cast<std::uint16_t>(bits_ | (1u << AType));
    }
    constexpr void Exclude(TDialogFileType AType)
    {
        bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << AType));
    }
    constexpr bool IsEmpty() const { return bits_ == 0; }
    constexpr std::uint16_t Bits() const { return bits_; }
    // How many kinds are in the set.
    int Count() const;
    friend constexpr bool operator==(TDialogFileTypes, TDialogFileTypes) = default;

private:
    std::uint16_t bits_ = 0;
};

class TFileSourceHelper {
public:
    static bool IsGSheets(TFileSource ASource) { return ASource == fsGSheets; }
    // The kinds the import page accepts: CSV, TXT, XML, ODS, XLS, XLSX, XLSM, ZIP.
    static TDialogFileTypes ImportFileTypes();
    static TDialogFileTypes CsvFileTypes();  // CSV and TXT
    static TDialogFileTypes SqlFileTypes();  // SQL and TXT
};

// By the name's extension (".sql", ".csv", ".txt", ".xml", ".ods", ".xls",
// ".xlsx", ".zip", any case); anything else, ".xlsm" included, dftNull.
TDialogFileType GetFileTypeByExtension(const QString& AFileName);
// By the first bytes: a zip signature dftXLSX, an OLE compound file dftXLS,
// "<" after an optional byte-order mark dftXML; else, and on any failure
// (logged), dftNull.
TDialogFileType GetFileTypeByFirstBytes(const QString& AFileName);
// The type of a cached file's extension (".sql" ... ".xlsm"); dftNull when
// the file does not exist or its extension is none of those.
TDialogFileType GetCachedFileType(const QString& AFileName);
// ".csv" for dftCSV and so on; empty for dftNull.
QString FileTypeExtension(TDialogFileType AType);

}  // namespace tb
