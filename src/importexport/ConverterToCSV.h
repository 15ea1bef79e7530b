#pragma once
// The way of the older import wizard to XML and spreadsheet files: a
// converter turns the chosen file into a temporary CSV file and points the
// wizard's file frame at it, so that the CSV path reads it; its settings
// (the XML mapping configuration and the spreadsheet's sheet name) are one
// text the wizard's named configurations store. The import sources register
// the converter's factory and the XML mapping frame's at start; without them
// a caller gets no converter (a test of this library alone).
// The converter and the frames: GUI thread, or the thread of a scheduled
// import for a converter made without parents.

#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

enum TSourceType { stCSV = 0, stXML = 1, stExcel = 2 };

// The source type of a file by its extension (".xml", ".xlsm", ...):
// the spreadsheets (also ".xlsm", which the source frame accepts) stExcel,
// XML stXML, anything else stCSV.
TSourceType SourceTypeOfExtension(const QString& AExtension);

// The wizard's file-source frame as the converter uses it.
class IConverterFileFrame {
public:
    virtual ~IConverterFileFrame() = default;
    // False with the reason in LastMessage.
    virtual bool DownloadFileIfNeed() = 0;
    virtual QString CachedFilePath() const = 0;
    virtual void SetCachedFilePath(const QString& AValue) = 0;
    virtual TFileCharset FileCharset() const = 0;
    virtual void SetFileCharset(TFileCharset AValue) = 0;
    virtual QString LastMessage() const = 0;
    // The kind of the downloaded file by extension (".xml", ".xlsm", ...).
    virtual QString FileExtension() const = 0;
    // Called after a download: the file and its type are remembered for the
    // conversion.
    virtual void RememberCurrentFile(const QString& AFile, TSourceType AType) = 0;
    virtual QString SavedFileName() const = 0;
    virtual TSourceType SavedSourceType() const = 0;
};

// The XML-to-CSV mapping: the frame of the wizard's page, or a headless one.
class IXMLtoCSVConverter {
public:
    virtual ~IXMLtoCSVConverter() = default;
    virtual QWidget* FrameWidget() = 0;  // null for a headless one
    // A frame: leaves its parent (before the wizard's pages go), and calls
    // AHandler when it is destroyed (its parent took it along).
    virtual void DetachFromParent() { }
    virtual void SetOnDestroyed(std::function<void()> AHandler) { (void)AHandler; }
    virtual void AddFields(const QStringList& AFields) = 0;
    virtual void SetConfig(const QString& AValue) = 0;
    virtual QString GetConfig() const = 0;
    // False with the reason in LastError (none for a missing file).
    virtual bool OpenFile(const QString& AXMLFile) = 0;
    virtual bool CanTransform(bool AShowError) = 0;
    // Links the file's nodes to the fields of the same meaning (a frame
    // that does this itself when it opens a file ignores it).
    virtual void AutoLink() { }
    // False with LastError; also after a cancel, no file being left.
    virtual bool SaveFile(const QString& ACSVFile) = 0;
    virtual bool IsSetingsWasChanged() const = 0;
    virtual void SaveSettignsStateForCompare() = 0;
    virtual QString LastError() const = 0;
    virtual TFileCharset FileCharset() const = 0;
    // The written CSV: ";" between cells, every cell in double quotes.
    virtual TDelimeterSetting WrittenDialect() const = 0;
};

// The spreadsheet-to-CSV frame of the import/export wizard.
class ISpreadsheetToCSVConverter {
public:
    virtual ~ISpreadsheetToCSVConverter() = default;
    virtual bool OpenFile(const QString& AFileName) = 0;
    virtual QString TabSheetName() const = 0;
    virtual void SetTabSheetName(const QString& AValue) = 0;
    virtual bool SaveFile(const QString& ACSVFile) = 0;
    virtual QString LastError() const = 0;
    virtual TFileCharset FileCharset() const = 0;
    virtual TDelimeterSetting WrittenDialect() const = 0;
    virtual void DetachFromParent() { }
    virtual void SetOnDestroyed(std::function<void()> AHandler) { (void)AHandler; }
};

// Given at creation.
struct TConverterToCSVInfo {
    IConverterFileFrame* FileFrame = nullptr;  // not owned
    QWidget* XMLParent = nullptr;  // null: no frame is shown (scheduled import)
    QWidget* ExcelParent = nullptr;
    QString FieldList;  // comma-separated target fields
};

// The last conversion.
struct TConvertionInfo {
    TDelimeterSetting DelimiterSettings;
    TSourceType SourceType = stCSV;
    QString TempFile;
    QString LastError;
};

class IConverterToCSV {
public:
    virtual ~IConverterToCSV() = default;
    // Statuses: false with the reason in LastConvertInfo().LastError.
    virtual bool PrepeareConverting() = 0;
    virtual bool Convert() = 0;
    virtual QString GetSettings() = 0;
    virtual void SetSettings(const QString& AValue) = 0;
    virtual bool SettingsWasChanged() = 0;
    virtual void OnGoBackToConverterFrameActions() = 0;
    virtual void ClearFramesParents() = 0;
    virtual const TConvertionInfo& LastConvertInfo() const = 0;
    virtual IXMLtoCSVConverter* XMLConverter() = 0;  // null until first used
};

// Registered by the import sources (the converter) and their widget
// library (the mapping frame); a later registration replaces the earlier.
using TConverterToCSVFactory =
    std::function<std::unique_ptr<IConverterToCSV>(const TConverterToCSVInfo&)>;
void SetConverterToCSVFactory(TConverterToCSVFactory AFactory);
// Null when none is registered.
std::unique_ptr<IConverterToCSV> CreateConverterToCSV(const TConverterToCSVInfo& AInfo);

// The mapping frame placed in AParent (owned by it); null: not made.
using TXMLMappingFrameFactory = std::function<IXMLtoCSVConverter*(QWidget* AParent)>;
void SetXMLMappingFrameFactory(TXMLMappingFrameFactory AFactory);
const TXMLMappingFrameFactory& XMLMappingFrameFactory();

// The spreadsheet frame, registered by the wizard's widget library.
using TSpreadsheetFrameFactory = std::function<ISpreadsheetToCSVConverter*(QWidget* AParent)>;
void SetSpreadsheetFrameFactory(TSpreadsheetFrameFactory AFactory);
const TSpreadsheetFrameFactory& SpreadsheetFrameFactory();

}  // namespace tb
