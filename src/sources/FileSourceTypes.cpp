/*
 * Recognises the type of a data file from its name or its first bytes, and supplies the sets of
 * types that import, CSV and SQL choices accept. The name-based functions share one helper that
 * cuts out a normalised extension; the content-based one opens the file and turns failures into
 * dftNull. Nothing is kept between calls.
 */
#include "sources/FileSourceTypes.h"

#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/TextFileEncoding.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <bit>

namespace tb {

namespace {

// The extension of a name, trimmed and lower-cased, with its point.
QString fileSourceExtensionOf(const QString& AFileName)
{
    const QString name = AFileName.trimmed();
    // Both separators count, so a point in a folder name is not taken for an extension: in
    // "C:\a.b\file" the last point is at 4 and the last slash at 6, which gives an empty result.
    // With neither present both are -1, and the result is empty too.
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return {};
    return name.mid(dot).trimmed().toLower();
}

}  // namespace

int TDialogFileTypes::Count() const
{
    // One bit stands for one kind: CSV and TXT are ordinals 2 and 3, so the bits are 12 and the
    // count is 2.
    return std::popcount(unsigned(bits_));
}

TDialogFileTypes TFileSourceHelper::ImportFileTypes()
{
    return {dftCSV, dftTXT, dftXML, dftODS, dftXLS, dftXLSX, dftXLSM, dftZIP};
}

TDialogFileTypes TFileSourceHelper::CsvFileTypes()
{
    return {dftCSV, dftTXT};
}

TDialogFileTypes TFileSourceHelper::SqlFileTypes()
{
    return {dftSQL, dftTXT};
}

TDialogFileType GetFileTypeByExtension(const QString& AFileName)
{
    static const std::pair<const char*, TDialogFileType> kinds[] = {{".sql", dftSQL},
        {".csv", dftCSV}, {".txt", dftTXT}, {".xml", dftXML}, {".ods", dftODS}, {".xls", dftXLS},
        {".xlsx", dftXLSX}, {".zip", dftZIP}};
    const QString extension = fileSourceExtensionOf(AFileName);
    // The whole extension is compared, so ".xlsx" cannot match ".xls" and the order of the table
    // does not matter.
    for (const auto& [text, type] : kinds)
        if (extension == QLatin1String(text))
            return type;
    return dftNull;
}

TDialogFileType GetFileTypeByFirstBytes(const QString& AFileName)
{
    if (AFileName.trimmed().isEmpty())
        return dftNull;
    try {
        QFile file(AFileName);
        // The throws in this block end in the catch below, which logs them; callers get dftNull
        // and no exception.
        if (!file.open(QIODevice::ReadOnly))
            throw EInOutError(file.errorString());
        const QByteArray head = file.read(4);
        if (head.size() < 4)
            throw EInOutError(QStringLiteral("The file is shorter than 4 bytes"));
        // ODS and XLSM files are zip archives as well, so they also come back as dftXLSX; use the
        // extension where the difference matters.
        if (head == QByteArray("PK\x03\x04", 4))
            return dftXLSX;
        if (head == QByteArray("\xD0\xCF\x11\xE0", 4))
            return dftXLS;
        // The signature check has consumed four bytes, so encoding detection must start again from
        // the beginning.
        file.seek(0);
        DetectStreamEncoding(file);
        char first = 0;
        if (file.getChar(&first) && first == '<')
            return dftXML;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("GetFileTypeByFirstBytes"));
    }
    return dftNull;
}

TDialogFileType GetCachedFileType(const QString& AFileName)
{
    if (AFileName.isEmpty() || !QFileInfo::exists(AFileName))
        return dftNull;
    const QString extension = fileSourceExtensionOf(AFileName);
    if (extension == QLatin1String(".xlsm"))
        return dftXLSM;
    const TDialogFileType type = GetFileTypeByExtension(AFileName);
    // A zip is a container and not a readable table, so it counts as no type here.
    return type == dftZIP ? dftNull : type;
}

QString FileTypeExtension(TDialogFileType AType)
{
    switch (AType) {
    case dftSQL:
        return QStringLiteral(".sql");
    case dftCSV:
        return QStringLiteral(".csv");
    case dftTXT:
        return QStringLiteral(".txt");
    case dftXML:
        return QStringLiteral(".xml");
    case dftODS:
        return QStringLiteral(".ods");
    case dftXLS:
        return QStringLiteral(".xls");
    case dftXLSX:
        return QStringLiteral(".xlsx");
    case dftXLSM:
        return QStringLiteral(".xlsm");
    case dftZIP:
        return QStringLiteral(".zip");
    case dftNull:
        break;
    }
    return {};
}

}  // namespace tb
