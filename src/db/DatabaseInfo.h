#pragma once
// The schema of the store database behind one store connection, in memory:
// every table and column with its parsed type, nullability, default, key kind
// and collation, read in one information_schema pass (SHOW TABLES and
// DESCRIBE when that pass fails). Tables are looked up through the table
// prefix macro "/*PREFIX*/", which expands to the prefix this metadata was
// last refreshed with, i.e. that of its own connection.
// Thread: any; one lock per instance guards the tables (the table and column
// objects handed out must not be used while another thread refreshes).

#include "foundation/Exception.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <map>
#include <memory>

namespace tb {

class TMySqlConnection;
class TDatabaseInfo;

// The schema read does not fit together (a name twice, a column too narrow).
class EDatabaseInfoError : public Exception {
public:
    using Exception::Exception;
};

class TFieldInfos {
public:
    TFieldInfos() = default;

    QString fFieldName;
    QString fTypeStr;  // base type text as read, e.g. varchar
    bool fNull = false;
    QVariant fDefValue = QString();
    QString FTableName;
    QString FColumnKey;  // PRI, UNI, MUL or empty
    int FPrecision = 0;
    int FSize = 0;
    std::unique_ptr<QStringList> FEnumValues;
    bool FUnsigned = false;
    bool FZerofill = false;
    bool FIsUnixTimeStamp = false;
    QString FUpdateExpression;
    QString FSelectExpression;
    QString FCollationName;

    const QString& FieldName() const { return fFieldName; }
    const QString& DataTypeStr() const { return fTypeStr; }
    bool Null() const { return fNull; }
    bool IsRequired() const { return !fNull; }
    const QVariant& DefValue() const { return fDefValue; }
    const QStringList* EnumSetValues() const { return FEnumValues.get(); }

    void SetFullFieldType(const QString& AText);  // parses the type text
    QString FullFieldType() const;  // composes it again
    TFieldType DataType() const;
    bool IsNumeric() const;
    bool IsPrimaryKey() const;
    bool IsUniqueKey() const;
    bool IsMultipleKey() const;
};

class TTableInfos {
public:
    TTableInfos(const QString& ATableName, TDatabaseInfo* AOwner);

    const QString& Name() const { return FTableName; }
    TDatabaseInfo* Owner() const { return FOwner; }

    // Registers a column under its trimmed name; a name already there throws.
    void AddFieldInfo(std::unique_ptr<TFieldInfos> AFieldInfo);
    void DeleteFieldInfo(const QString& AFieldName);
    TFieldInfos* GetField(const QString& AName) const;  // exact name
    bool FieldExist(const QString& AField) const;  // trimmed name
    TFieldInfos* GetFieldItem(int Index) const;
    int FieldsCount() const { return static_cast<int>(FTableFieldsIndex.size()); }

    void AddBasicField(const QString& AFieldName);
    void AddBasicFields(const QString& AFieldsStr);  // one name a line
    bool FieldIsBasic(const QString& AField) const;
    QString BasicFieldsText() const { return FBasicFields.join(QLatin1Char('\n')); }

    enum TFieldListType { ftFull, ftBasic, ftAddition };
    QStringList GetFieldsList(TFieldListType AListType) const;
    QStringList GetBasicFieldsList() const { return GetFieldsList(ftBasic); }
    QStringList GetAdditionalFieldsList() const { return GetFieldsList(ftAddition); }
    const QStringList& GetPrimaryKeysList();
    bool GetUniqueFields(QStringList& AArray) const;
    bool GetRequiredFields(QStringList& AArray) const;

private:
    TDatabaseInfo* FOwner;
    QString FTableName;
    std::map<QString, std::unique_ptr<TFieldInfos>> FTableFields;
    std::vector<TFieldInfos*> FTableFieldsIndex;
    QStringList FBasicFields;
    std::unique_ptr<QStringList> FPrimaryKeysList;
};

class TDatabaseInfo {
public:
    // Opens a query on the connection; the store connection passes its own.
    using TOpenProc = std::function<std::unique_ptr<TDataSet>(TMySqlConnection&, const QString&)>;
    using TShowProgressProc = std::function<void(int ATableNo, int ATableCount)>;

    explicit TDatabaseInfo(TOpenProc AOpenProc = {});
    ~TDatabaseInfo();
    TDatabaseInfo(const TDatabaseInfo&) = delete;
    TDatabaseInfo& operator=(const TDatabaseInfo&) = delete;

    // Reloads everything; true when the information_schema pass succeeded,
    // false when the SHOW TABLES / DESCRIBE fallback ran instead.
    bool RefreshDatabaseInfoFromSchema(TMySqlConnection& AConnection, const QString& APrefix);
    // Reloads one table by its full name; errors propagate.
    void RefreshTableInfo(const QString& AFullTableName);

    TTableInfos* GetTable(const QString& ATableName) const;
    TTableInfos* GetTableWP(const QString& ATableName) const;
    bool TableExist(const QString& ATableName, bool IncludePrefix) const;
    bool TablesExist(const QStringList& ATableNames, bool AIncludePrefix) const;
    bool FieldsExist(
        const QString& ATableName, const QStringList& AFields, bool IncludePrefix) const;
    TTableInfos* GetTableIndex(int Index) const;
    int TablesCount() const;
    void ListTables(QStringList& AList) const;
    void TableNamesToList(QStringList& CurrList) const;

    void AddTableInfo(std::unique_ptr<TTableInfos> ATableInfo);  // duplicate name throws
    void DeleteTableInfo(const QString& AFullTableName);
    std::unique_ptr<TTableInfos> CreateTable(const QString& ATableName);

    const QString& MySQLVersion() const { return FMySQLVersion; }
    const QString& Prefix() const { return FPrefix; }
    // "/*PREFIX*/" replaced by this metadata's prefix, trimmed.
    QString ExpandPrefix(const QString& AText) const;
    void SetOnShowProgress(TShowProgressProc AProc) { FShowProgress = std::move(AProc); }

    static const QString MacroNameFields;  // "/*FIELDS*/"
    static const QString MacroNameJoins;  // "/*JOINS*/"

private:
    std::unique_ptr<TDataSet> OpenDataSet(const QString& ASQL);
    void RefreshFromInformationSchema(const QString& APrefix);
    void RefreshFromShowTables(const QString& APrefix);
    std::unique_ptr<TTableInfos> DescribeTable(const QString& ATableName, bool AParseTypes);
    void ReadServerVersion();
    void ClearTables();
    void RebuildIndex();
    TTableInfos* FindTable(const QString& AFullName) const;

    std::map<QString, std::unique_ptr<TTableInfos>> FDatabaseTables;
    std::vector<TTableInfos*> FDatabaseTablesIndex;
    TMySqlConnection* fConnection = nullptr;
    TOpenProc fOpenProc;
    TShowProgressProc FShowProgress;
    mutable QRecursiveMutex FInfoCriticalSection;
    QString FMySQLVersion;
    QString FPrefix;
};

}  // namespace tb
