#pragma once
// TModelBaseExport: the older export engine. It writes the chosen fields of
// an entity into a CSV file, portion by portion of entity ids (the next
// PortionSize ids above the last one, so memory stays flat), the values
// read through the entity's data containers. The file is written beside the
// target and takes its place only when every row is written: a failure or
// a cancel keeps the earlier file and says so in the result.
// The entity derives from it: its containers, its field list class, the id
// SQL and the opening of a container for a portion.
// An entity whose containers allow it (CanFetchAhead) has the next portion
// read on a fetch thread while the current one is written: the server
// works while the rows are formatted. The fetch thread then owns the
// connection; the portion is put in place on the export's thread.
// Thread: one thread at a time (the connection's); the progress callbacks
// run on the export's thread and must not use the connection.

#include "importexport/ExportContainers.h"
#include "importexport/FieldsListBase.h"

#include "foundation/CSVWriter.h"
#include "foundation/FormatSettings.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TRegionalDataConverter;
class TTbConnection;

struct TExportBaseOptions {
    virtual ~TExportBaseOptions() = default;

    QString FileName;  // the target file
    QStringList FieldList;  // labels of the chosen fields, in output order
    QStringList FieldLabelList;  // header texts, in output order
    TFormatSettings RegionalSettigs;
    TDelimeterSetting DelimiterSettings;
    int ExportMethod = 0;  // 0 all entities, 1 the selected ones
    // Comma list of ids: with method 1 the ids to export (blank: none, the
    // file gets the header only); with method 0 blank means all.
    QString IDList;
    QString MultiValueSeparator;
    bool NamesInFirstRow = true;
    int PortionSize = 5000;

    // Progress: the number of ids to export, then the ids done after every
    // row; true cancels (the earlier file stays).
    std::function<bool(qint64 ATotal)> OnExportStart;
    std::function<bool(qint64 ADone)> OnExportProcess;
};

struct TExportResult {
    bool Success = false;  // the file is in place
    bool Cancelled = false;
    qint64 RowsWritten = 0;
    int Portions = 0;
    QString Error;  // why the export failed (blank on success and cancel)
};

class TModelBaseExport {
public:
    TModelBaseExport();
    virtual ~TModelBaseExport();
    TModelBaseExport(const TModelBaseExport&) = delete;
    TModelBaseExport& operator=(const TModelBaseExport&) = delete;

    // The entity's options (it makes them).
    virtual TExportBaseOptions& GetBaseOptions() = 0;
    TExportBaseOptions& BaseOptions() { return GetBaseOptions(); }

    // The fields the entity offers (the catalogue of its list class over
    // its containers); the labels one a line.
    QString GetFieldList();
    const TExportFields& Fields() const { return FFields; }
    // Blank for a label that is not among the fields.
    QString GetDBFieldName(const QString& ALabel) const;

    // Writes the file. Never throws: a failure is logged and given in the
    // result, the earlier file left as it was.
    virtual TExportResult ExecuteExport();
    const TExportResult& LastResult() const { return FLastResult; }
    // What the last export wrote but could not write faithfully (a value
    // that holds the separator, a broken link), one line each; the
    // operation log lists them after the result.
    virtual QStringList ExportWarnings() const { return {}; }

    // The connection the containers read from: the one set, else the
    // process-wide current store connection.
    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }
    TTbConnection& Connection() const;

    // The ids of the current portion, as integers.
    const QList<qint64>& PortionIDs() const { return FPortionIDs; }
    // Those ids as an SQL IN list ("1,2,3"); "-1" for none, so that an IN
    // () never has to be written.
    QString PortionIDsSQLList() const;
    // The SQL condition on AColumn that selects the rows of the current
    // portion. Portions read by key take every entity id between their
    // first and last id, so a key range does; given ids keep their list,
    // bounded by their smallest and largest id. (A long IN list alone makes
    // the server look through the whole table for every portion.)
    // AExact: the id list also for portions read by key, where rows of ids
    // without an entity would count.
    QString PortionSQLCondition(const QString& AColumn, bool AExact = false) const;
    int CurrentPortionNumber() const { return FCurrentPortionNumber; }

    // Reads an id list: every item must be an integer, else EInvalidArgument
    // names it; blanks between commas are skipped.
    static QList<qint64> ParseIDList(const QString& AIDList);

protected:
    // Container -> comma list of DB field names, for an entity that needs
    // more columns than the chosen fields (keys); empty in the base.
    virtual void PrepareContainers(QHash<TExportCustomContainer*, QStringList>& AFields);
    // Opens every container that has fields for the current portion.
    virtual void CreateExportDataContainers();
    virtual void ClearMainContainer();
    // Opens AContainer over the current portion (PortionIDsSQLList) with
    // these column names, already backquoted. Throws on failure.
    virtual void OpenContainer(TExportCustomContainer& AContainer, const QStringList& AFields) = 0;
    // Whether the next portion may be read on the fetch thread: every
    // container then runs only its GetData statements in OpenContainer, and
    // whatever needs more of the connection happens when its rows are put
    // in place (DataOpened). False in the base.
    virtual bool CanFetchAhead() { return false; }
    // SQL of the number of entities to export with method 0 and no ids.
    virtual QString GetAllIDsCountSQL() = 0;
    // SQL of the next ACount ids above AAboveID, ascending (first column).
    virtual QString GetIDsAboveSQL(qint64 AAboveID, int ACount) = 0;

    // The value of the current main row for the label; throws for a label
    // that is not among the fields.
    QString GetFieldValue(const QString& ALabel);

    TRegionalDataConverter& RegionalDataConverter() { return *FRegionalDataConverter; }

    std::unique_ptr<TRegionalDataConverter> FRegionalDataConverter;
    TExportCustomContainer* FMainDataContainer = nullptr;  // set up by the entity
    TExportFields FFields;
    QHash<QString, QString> FFieldLabelToName;
    TContainerByTable FContainerByTable;  // filled by the entity, not owned
    TFieldsListClass FFieldsListClass;  // set by the entity
    int FCurrentPortionNumber = 0;

private:
    // The next portion's ids into FPortionIDs; false when none is left.
    bool NextPortion();
    // NextPortion and the opening of its containers.
    bool FetchPortion();
    void SetFetchingAhead(bool AValue);
    void WriteHeader(TCSVWriter& AWriter);

    QList<TExportCustomContainer*> FOpenedContainers;  // of the last portion, in order

    TTbConnection* FConnection = nullptr;
    QList<qint64> FPortionIDs;
    QList<qint64> FGivenIDs;  // parsed IDList
    bool FUseGivenIDs = false;
    qsizetype FGivenPos = 0;
    qint64 FLastID = 0;
    bool FIDsExhausted = false;
    TExportResult FLastResult;
};

}  // namespace tb
