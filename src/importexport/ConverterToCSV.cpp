/*
 * Holds three replaceable factories in function-local statics, written by the setters and read
 * back without a lock, and sorts file extensions into source types.
 */
#include "importexport/ConverterToCSV.h"

namespace tb {

namespace {

// Built on first call, so a registration made during another file's static initialisation still
// finds a constructed slot.
TConverterToCSVFactory& converterFactorySlot()
{
    static TConverterToCSVFactory factory;
    return factory;
}

TXMLMappingFrameFactory& xmlFrameFactorySlot()
{
    static TXMLMappingFrameFactory factory;
    return factory;
}

TSpreadsheetFrameFactory& spreadsheetFactorySlot()
{
    static TSpreadsheetFrameFactory factory;
    return factory;
}

}  // namespace

TSourceType SourceTypeOfExtension(const QString& AExtension)
{
    // " XLSX" becomes ".xlsx" and gives stExcel; a blank text becomes "." and falls through to
    // stCSV.
    QString extension = AExtension.trimmed().toLower();
    if (!extension.startsWith(u'.'))
        extension.prepend(u'.');
    if (extension == QLatin1String(".xml"))
        return stXML;
    if (extension == QLatin1String(".ods") || extension == QLatin1String(".xls")
        || extension == QLatin1String(".xlsx") || extension == QLatin1String(".xlsm"))
        return stExcel;
    return stCSV;
}

void SetConverterToCSVFactory(TConverterToCSVFactory AFactory)
{
    converterFactorySlot() = std::move(AFactory);
}

std::unique_ptr<IConverterToCSV> CreateConverterToCSV(const TConverterToCSVInfo& AInfo)
{
    // Calling an empty std::function throws, hence the test first.
    return converterFactorySlot() ? converterFactorySlot()(AInfo) : nullptr;
}

void SetXMLMappingFrameFactory(TXMLMappingFrameFactory AFactory)
{
    xmlFrameFactorySlot() = std::move(AFactory);
}

const TXMLMappingFrameFactory& XMLMappingFrameFactory()
{
    // A reference to the slot itself: it may be empty, and a later registration shows through it.
    return xmlFrameFactorySlot();
}

void SetSpreadsheetFrameFactory(TSpreadsheetFrameFactory AFactory)
{
    spreadsheetFactorySlot() = std::move(AFactory);
}

const TSpreadsheetFrameFactory& SpreadsheetFrameFactory()
{
    return spreadsheetFactorySlot();
}

}  // namespace tb
