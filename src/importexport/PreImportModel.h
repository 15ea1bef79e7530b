#pragma once
// TPreImportModel: the CSV side of the older import. It reads the import's
// CSV file portion by portion and fills the import engine's dataset with one
// record per row, each value taken from its column or computed by an
// expression and normalised for SQL by the field's type. Rows that cannot
// be taken as they are (a broken quote, bytes not valid in the charset, the
// wrong number of cells, a value that does not convert, an empty
// identification value) are left out and named in PreImportErrors with
// their row, so that nothing of them reaches the shop.
// The wizard's frames (source, relations) stay on the UI side: they hand
// the model the file and the relations through the setters and hooks below.
// Thread: one thread at a time.

#include "importexport/ConverterToCSV.h"
#include "importexport/FieldsListBase.h"

#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"
#include "foundation/FormatSettings.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace tb {

class IExpressionEvaluator;
class TCSVParser;
class TImportDataSet;
class TRegionalDataConverter;
class TTbConnection;

struct TImportRelation {
    int CSVColumnIndex = -1;  // 0-based column, -1 none
    QString Expression;  // when not blank it computes the value
    bool HasFieldValueMacro = false;  // the expression uses the field's current value

    bool operator==(const TImportRelation&) const = default;
};
// Label -> relation; ordered by label so that runs are repeatable.
using TImportRelations = QMap<QString, TImportRelation>;

struct TImportFileInfo {
    QString Source;  // the file name the user chose (or the stored source)
    QString FileName;  // the local CSV file actually read
    qint64 RowCount = -1;  // rows of the file, header included; -1 not counted
    TFileCharset Charset = fcsAuto;
    // The file holds binary data (a NUL byte in its first 64 KB, outside
    // UTF-16): it is not read at all.
    bool NotText = false;
};

struct TPreImportOptions {
    QStringList IDFields;  // labels of the identification fields
    QStringList SelectedIDFields;
    TImportRelations FieldsRelations;
    const TImportFields* FieldsForImport = nullptr;  // the engine's, not owned
    QString FieldsList;  // every importable label, one a line
    TDelimeterSetting DelimeterSetting;
    bool FirstRowIsNames = true;
    int PortionSize = 5000;
    int PortionNumber = 0;
    bool ForPreviewMode = true;
    bool ScanningCSV = false;
    int StartRow = -1;  // 0-based data rows, -1 open
    int EndRow = -1;
    TFormatSettings FormatSettings;  // of the source's numbers and dates
    // Progress: a count, then positions, then -1 at the end; true cancels.
    std::function<bool(int)> OnProgressStart;
    std::function<bool(int)> OnProgressInProc;
    std::function<QString(const QString& ATableName, const QString& AFields, int ALangId)>
        OnGetFieldValuesSQL;
    std::function<TFieldType(const QString& ALabel)> OnGetFieldType;
    // Where the converter places its frames in the wizard (null headless).
    QWidget* XMLFrameParent = nullptr;
    QWidget* ExcelFrameParent = nullptr;
    bool IsWizardMode = true;
    QString EntityIDField;
    QString MainTableFieldId;

    int PortionStart() const { return PortionNumber * PortionSize; }
    int PortionEnd() const { return PortionStart() + PortionSize; }
};

class TPreImportModel {
public:
    TPreImportModel();
    ~TPreImportModel();
    TPreImportModel(const TPreImportModel&) = delete;
    TPreImportModel& operator=(const TPreImportModel&) = delete;

    TPreImportOptions& Options() { return FOptions; }
    // Where the field-value lookups read: the one set, else the
    // process-wide current store connection.
    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }

    // The file to read: headless, the fetched or chosen local file; the
    // wizard calls it whenever its source frame changes.
    void SetSourceFile(const QString& ASource, const QString& AFileName, TFileCharset ACharset);
    // The file as last set, scanned for its row count when it changed
    // (cancel through the progress hooks leaves RowCount -1).
    const TImportFileInfo& GetFileInfo();
    const TImportFileInfo& FileInfo() const { return FFileInfo; }

    // Pairs (label, is an identification field) for every importable label.
    QList<QPair<QString, bool>> GetFieldListForRelationsFrame() const;
    // The labels that have a relation, one a line.
    QString GetListOfAssignedFields() const;

    // The converter of XML and spreadsheet sources (made on first use over
    // AFileFrame, when the import sources registered one). False when it
    // cannot prepare; a CSV source passes through.
    void SetConverterFileFrame(IConverterFileFrame* AFileFrame)
    {
        FConverterFileFrame = AFileFrame;
    }
    bool PrepareConverting();
    bool ConvertFileIfNeeded(TConvertionInfo& AInfo);
    QString GetPreparationErrors() const;
    QString GetConverterSettings();
    void SetConverterSettings(const QString& AValue);
    // The wizard's Back button on the page after the converter's.
    void OnBackToConverter();
    void DestroyConverter();

    // Starts an import: a fresh parser, portions from 0 on.
    void InitImportProcess();
    // Whether the current portion holds rows of the range.
    bool GetNeedExecuteCurrentBlock() const;
    // Reads the next portion (skipping one outside the range goes through
    // here too).
    void ParseNextPortion();
    // Fills ADataSet with the current portion (reads it first); AIDMap gets
    // record number -> entity id of rows whose field value was looked up.
    // False when the user cancelled. AReportProgress false: the progress
    // hooks are not called (a fill on a thread of its own, CanFillAside).
    bool FillImportDataSet(
        TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, bool AReportProgress = true);
    // Whether the next portion may be filled on another thread while the
    // owner's thread writes the one before (nothing else of this model is
    // used meanwhile): every relation takes a column's cells as they are,
    // with no expression (its engine belongs to the owner's thread) and no
    // field's current value (read through the connection), from a text file.
    bool CanFillAside() const;
    bool EofFile() const { return FEof; }
    // Rows of the current portion left out, and conversion and expression
    // errors: at most 100 lines, then "Too many errors ... ".
    const QStringList& PreImportErrors() const { return FPreImportErrors; }
    void AddPreImportError(const QString& AText);

    // The rows of the parsed portion to use (see the range rules).
    int GetFirstRowIndex() const;
    int GetLastRowIndex() const;

    static QString MakeTableKey(const QString& ATable, int ALangId);
    static void SplitTableKey(const QString& AKey, QString& ATable, int& ALangId);

private:
    TCSVParser& GetCSVParser();
    TTbConnection& Connection() const;
    bool FillRow(int ARow, TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap);
    // False when the column's text does not convert (AError says why).
    bool FillField(const QString& ALabel, const TImportRelation& ARelation, int ARow,
        TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, qint64 AEntityID, QString& AError);
    QString GetFieldText(const QString& ALabel, const TImportRelation& ARelation, int ARow,
        TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, qint64 AEntityID);
    void BuildFieldValueLookups();
    // "Row 17 (line 18)": the data row from 1.
    QString RowName(int ARow) const;
    QString ColumnName(const TImportRelation& ARelation) const;
    void TakeParserIssues();

    struct TFieldValueLookup {
        QHash<qint64, QHash<QString, QString>> values;  // entity id -> column -> text
    };

    TPreImportOptions FOptions;
    TTbConnection* FConnection = nullptr;
    std::unique_ptr<TCSVParser> FCSVParser;
    bool FEof = false;
    TImportFileInfo FFileInfo;
    TImportFileInfo FSetFile;
    QStringList FPreImportErrors;
    int FPreImportErrorCalls = 0;
    IConverterFileFrame* FConverterFileFrame = nullptr;
    std::unique_ptr<IConverterToCSV> FConverter;
    QHash<QString, TFieldValueLookup> FFieldValues;
    std::unique_ptr<IExpressionEvaluator> FEvaluator;
    std::unique_ptr<TRegionalDataConverter> FRegional;
    bool FEvaluatorFailed = false;
    QString FEvaluatorError;
    QStringList FHeader;  // the cells of the header row
    QHash<int, QStringList> FRowIssues;  // parsed row -> why it cannot be taken
    QStringList FPortionIssues;  // rows of the portion the parser left out
};

}  // namespace tb
