#pragma once
// The shared pieces of the per-entity export: the description of every
// column an export can write (a column of the entity's table, one an entity
// model adds from another table, a simple expression over the row, or an
// SQL query run per record), the dictionary of those descriptions with the
// order they were added in, the export targets and results, the target
// interface rows are written through, and the key/value log of a run.
// Thread: the thread that runs the export (the main thread).

#include "importexport/SharedImportTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TConnectionInfoBase;

// The older export engine has field types of the same names, so these live
// in a namespace of their own.
namespace sharedexport {

// In this order; kinds below eftSimpleExpression are read from the row.
enum TExportFieldType : quint8 {
    eftMainTable = 0,
    eftExternal = 1,
    eftSimpleExpression = 2,
    eftExtendedExpression = 3,
};

inline bool IsExportFieldReadFromRow(TExportFieldType AType)
{
    return AType < eftSimpleExpression;
}

struct TExportFieldInfo {
    QString FieldName;  // unique key; the read model's column for kinds 0 and 1
    QString Caption;
    TExportFieldType FieldType = eftMainTable;
    QString Expression;  // the expression (kind 2) or the SQL text (kind 3)

    static TExportFieldInfo Create(const QString& AFieldName, const QString& ACaption,
        TExportFieldType AFieldType, const QString& AExpression)
    {
        return {AFieldName, ACaption, AFieldType, AExpression};
    }
};

// The exportable columns by name (case-sensitive), with the names in the
// order they were added (a replaced name is listed again).
class TExportFields {
public:
    explicit TExportFields(TConnectionInfoBase* AConnectionInfo = nullptr)
        : FConnectionInfo(AConnectionInfo)
    {
    }

    // The caption is the connection's caption of that column of ATable.
    void AddField(const QString& AFieldName, const QString& ATable, TExportFieldType AFieldType);
    void AddField(const QString& AFieldName, TExportFieldType AFieldType, const QString& ACaption);
    void AddField(const TExportFieldInfo& AExportFieldInfo);
    // Every record of the other dictionary, in its enumeration order.
    void AddFrom(const TExportFields& AExportFields);
    void Remove(const QString& AFieldName);
    void Clear();

    bool Contains(const QString& AFieldName) const { return FItems.contains(AFieldName); }
    // Null when the name is not a field.
    const TExportFieldInfo* Find(const QString& AFieldName) const;
    TExportFieldInfo* Find(const QString& AFieldName);
    int Count() const { return static_cast<int>(FItems.size()); }
    // The enumeration order: the order of first addition, each name once.
    QStringList Names() const;
    const QStringList& SortedFieldNames() const { return FSortedFieldNames; }

private:
    TConnectionInfoBase* FConnectionInfo;
    QHash<QString, TExportFieldInfo> FItems;
    QStringList FSortedFieldNames;
};

// The number is what configurations store.
enum TExportTarget : quint8 { etCSV = 0, etXML = 1, etGSheet = 2 };

using sharedimport::erCancel;
using sharedimport::erFailure;
using sharedimport::erSuccess;
using sharedimport::TExportResult;

}  // namespace sharedexport

// A target the export model writes rows through. Initialize once before
// anything is written; NewRow only between rows (never after the last);
// Finalize once at the end, also after a failure: AKeep true makes the
// written rows permanent, false drops them and leaves whatever the target
// held before.
class IExportWriter {
public:
    virtual ~IExportWriter() = default;
    virtual void Initialize() = 0;
    virtual void Finalize(bool AKeep) = 0;
    virtual void NewRow() = 0;
    virtual void WriteValue(const QString& AValue) = 0;
    // NewRow calls since Initialize.
    virtual int CountRows() const = 0;
};

// The facts of one run by key ("exported_count", ...).
class TProcessLog {
public:
    // Clears the keys, notes the start time and starts the stopwatch.
    void Initialize();
    void Finalize();
    // Nothing for a blank key; otherwise replaces the key's value.
    void Log(const QString& AKey, const QString& AValue);
    void Clear() { FProcessLog.clear(); }
    // Empty when the key is absent.
    QString GetValue(const QString& AKey) const { return FProcessLog.value(AKey); }
    QString Value(const QString& AKey) const { return GetValue(AKey); }
    const QDateTime& StartTime() const { return FStartTime; }
    // "hh:mm:ss" of the stopwatch (hours 0 to 23).
    QString ProcessTimeStr() const;

private:
    QDateTime FStartTime;
    QElapsedTimer FStopwatch;
    qint64 FStoppedMs = -1;
    QHash<QString, QString> FProcessLog;
};

}  // namespace tb
