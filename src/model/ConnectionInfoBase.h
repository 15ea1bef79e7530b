#pragma once
// TConnectionInfoBase: what every connection information of one store
// connection has: the bound connection with its schema metadata, the table
// prefix, the detected store version, the caption keys of the schema
// dictionary, the shop's language list and a registry of helper components
// that live exactly as long as one connection. The shop subclass fills the
// dictionary and detects the version; Initialize runs after every connect.
//
// Components (models, controllers) find their connection information through
// their QObject parents: the first one that implements ICiGetter answers,
// else the process-wide one.
// Thread: main thread.

#include "foundation/Exception.h"
#include "model/ModelInterfaces.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

namespace tb {

class IStoreConnection;
class TConnectionInfoBase;
class TTbConnection;
class TTbStoreConnection;
class TDatabaseInfo;
class TTableInfos;

class ICiGetter {
public:
    virtual ~ICiGetter() = default;
    virtual TConnectionInfoBase* ConnectionInfo() const = 0;
};

// The method name of the main-log lines about missing tables and columns.
inline constexpr const char* kStoreCompatibilityCheck = "Store Compatibility Check";

class TConnectionInfoBase : public QObject, public ICiGetter {
public:
    explicit TConnectionInfoBase(QObject* AOwner = nullptr);
    ~TConnectionInfoBase() override;

    // Binds the connection (not owned; it must outlive its use here) and
    // re-reads everything: prefix, version, dictionary, languages; frees
    // every registered component.
    void Initialize(IStoreConnection& AStoreDBConnection);
    // The same over a store connection of the database layer (not owned; it
    // must outlive its use here): statements run on its session, the prefix
    // and URL come from its own profile. Models made after an earlier call
    // follow to the connection of the later one.
    void Initialize(TTbConnection& AStoreDBConnection);

    IStoreConnection* smc() const { return Fsmc; }
    TDatabaseInfo* dbi() const { return Fdbi; }
    const QString& Prefix() const { return FPrefix; }
    IStoreLanguages* sl() const { return Fsl.get(); }
    // The id of the language the lists and editors show; AFallback when the
    // shop has no language list (or its current language is no number).
    int CurrentLanguageId(int AFallback = 1) const;
    int StoreVersion() const { return FStoreVersion; }
    bool IsReconnecting() const;
    QString StoreUrl() const;
    // Profile name, database and prefix of the bound connection: two
    // connections with the same identity address the same tables.
    QString ConnectionIdentity() const;

    TConnectionInfoBase* ConnectionInfo() const override
    {
        return const_cast<TConnectionInfoBase*>(this);
    }

    virtual QString GetStoreVersionAsString() const { return {}; }
    // The caption of a column: the table's own key, else the key last
    // registered for the bare name, else the name made readable.
    virtual QString FieldCaption(const QString& AFieldName, const QString& ATableName = {}) const;
    // True when the shop keeps ATable's (without prefix) text column AColumn
    // HTML-escaped, as its own forms store it (model/ShopText.h).
    virtual bool StoresTextEscaped(const QString&, const QString&) const { return false; }

    QString TableTameWithPrefix(const QString& ATableName) const { return FPrefix + ATableName; }

    // The component registered for a class; null when none.
    QObject* GetComponent(std::type_index AClass) const;
    // Registers a component (owned from now on); a second one for the same
    // class throws EProgrammingError.
    void SetComponent(std::type_index AClass, std::unique_ptr<QObject> AComponent);
    int ComponentCount() const { return static_cast<int>(FComponentList.size()); }

protected:
    virtual void FillSchema() = 0;
    virtual int DetectStoreVersion() = 0;
    virtual QString TranslateCaption(const QString& ACaptionKey) const = 0;
    // Sets AName to the column name without checking the schema; a caption
    // key, when given, is recorded for the bare name.
    virtual void DeclareField(
        QString& AName, const QString& AFieldName, const QString& ACaptionKey);
    // Makes the table the current one of the scan (AName its name, or empty
    // when the database lacks it; a missing required table is logged).
    virtual void RequireTable(QString& AName, const QString& ATableName, bool ARequired);
    virtual std::unique_ptr<IStoreLanguages> CreateStoreLanguages() = 0;

    // A column of the current table (see RequireTable).
    void RequireField(
        QString& AName, const QString& AFieldName, bool ARequired, const QString& ACaptionKey);

private:
    void FreeComponents();
    // The required tables and columns the scan did not find, in one line.
    void LogMissingSchema() const;

    IStoreConnection* Fsmc = nullptr;
    std::unique_ptr<TTbStoreConnection>
        FOwnStoreConnection;  // the adapter of Initialize(TTbConnection&)
    TDatabaseInfo* Fdbi = nullptr;
    QString FPrefix;
    std::unique_ptr<IStoreLanguages> Fsl;
    std::unordered_map<std::type_index, QObject*> FComponentList;
    int FStoreVersion = -1;
    TTableInfos* FCurrentTableInfo = nullptr;
    QString FCurrentTableNameWithoutPrefix;
    QHash<QString, QString> FFieldNameToCaptionList;
    QHash<QString, QString> FTableNameAndFieldNameToCaptionList;
    QStringList FMissingTables;  // prefixed names, in the order of the scan
    QStringList FMissingFields;  // "table.column"
};

// The process-wide connection information (the main connection's); null
// until one is set. The one set is cleared again when it is destroyed.
TConnectionInfoBase* GlobalConnectionInfo();
void SetGlobalConnectionInfo(TConnectionInfoBase* AInfo);

// AOwner's connection information when it implements ICiGetter, otherwise
// the global one.
TConnectionInfoBase* GetConnectionInfo(const QObject* AOwner);
// Walks from AOwner up its parents; the first ICiGetter answers, otherwise
// the global one.
TConnectionInfoBase* FindConnectionInfo(const QObject* AOwner);

}  // namespace tb

namespace tb {

// The per-connection singleton of class T for the connection information
// found from AOwner: the registered one, or a new one (owned by the
// connection information, AOwner's argument the connection information)
// registered now. It is freed at the next Initialize; keep no reference to
// it across a reconnect.
template <class T> T& GetFromCi(const QObject* AOwner)
{
    TConnectionInfoBase* info = FindConnectionInfo(AOwner);
    if (info == nullptr)
        throw EProgrammingError(QStringLiteral("no connection information to hold the component"));
    if (QObject* registered = info->GetComponent(typeid(T)))
        return dynamic_cast<T&>(*registered);
    auto created = std::make_unique<T>(info);
    T& result = *created;
    info->SetComponent(typeid(T), std::move(created));
    return result;
}

}  // namespace tb
