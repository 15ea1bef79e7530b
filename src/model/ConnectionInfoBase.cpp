/*
 * Binds one store connection and rebuilds what is derived from it on each Initialize: prefix,
 * version, dictionary and language list. The subclass's FillSchema drives the scan: RequireTable
 * selects a table, and the RequireField calls after it test their columns against that table,
 * recording caption keys or missing names. FieldCaption later reads those keys. Helper components
 * sit in a registry by class, which is emptied at the end of Initialize and on destruction.
 */
#include "model/ConnectionInfoBase.h"

#include "db/DatabaseInfo.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/TextHelpers.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"

#include <stdexcept>

namespace tb {

namespace {

TConnectionInfoBase* gConnectionInfo = nullptr;

QString CompatibilityContext()
{
    return QString::fromLatin1(kStoreCompatibilityCheck);
}

}  // namespace

TConnectionInfoBase* GlobalConnectionInfo()
{
    return gConnectionInfo;
}

void SetGlobalConnectionInfo(TConnectionInfoBase* AInfo)
{
    gConnectionInfo = AInfo;
}

TConnectionInfoBase* GetConnectionInfo(const QObject* AOwner)
{
    // The cast of a null AOwner gives null, so no owner means the global one. A getter's answer is
    // returned as it is, even when null; the global one does not stand in for it.
    if (const auto* getter = dynamic_cast<const ICiGetter*>(AOwner))
        return getter->ConnectionInfo();
    return GlobalConnectionInfo();
}

TConnectionInfoBase* FindConnectionInfo(const QObject* AOwner)
{
    for (const QObject* o = AOwner; o != nullptr; o = o->parent()) {
        if (const auto* getter = dynamic_cast<const ICiGetter*>(o))
            return getter->ConnectionInfo();
    }
    return GlobalConnectionInfo();
}

TConnectionInfoBase::TConnectionInfoBase(QObject* AOwner) : QObject(AOwner) { }

TConnectionInfoBase::~TConnectionInfoBase()
{
    // Destroying a secondary connection information leaves the global pointer to another one
    // alone.
    if (gConnectionInfo == this)
        gConnectionInfo = nullptr;
    // Components and the language list may still ask for the connection
    // information while they go, so they go first.
    FreeComponents();
    Fsl.reset();
}

void TConnectionInfoBase::Initialize(TTbConnection& AStoreDBConnection)
{
    // One adapter for the life of this object: models and appliers made
    // before hold it, and it now leads them to the new connection.
    if (FOwnStoreConnection)
        FOwnStoreConnection->Rebind(AStoreDBConnection);
    else
        FOwnStoreConnection = std::make_unique<TTbStoreConnection>(AStoreDBConnection);
    // The adapter is an IStoreConnection, so this calls the other overload, which does the actual
    // binding.
    Initialize(*FOwnStoreConnection);
}

void TConnectionInfoBase::Initialize(IStoreConnection& AStoreDBConnection)
{
    Fsmc = &AStoreDBConnection;
    // The metadata and the prefix must be set before the version detection and the scan:
    // RequireTable looks tables up through Fdbi and puts FPrefix before the names it reports
    // missing.
    Fdbi = &AStoreDBConnection.DatabaseInfo();
    const TConfigItem* profile = AStoreDBConnection.Profile();
    FPrefix = profile ? profile->GetSettings(QStringLiteral("CommonTablePrefix")) : QString();
    FStoreVersion = DetectStoreVersion();
    FMissingTables.clear();
    FMissingFields.clear();
    FillSchema();
    LogMissingSchema();
    // The current table is valid during the scan only. Once it is null, a late RequireField
    // empties its name and returns instead of reading the metadata of a finished scan.
    FCurrentTableInfo = nullptr;
    FCurrentTableNameWithoutPrefix.clear();
    // Created at the first connect and only initialized again later, so a pointer from sl() stays
    // good across reconnects.
    if (!Fsl) {
        Fsl = CreateStoreLanguages();
        if (!Fsl)
            throw EProgrammingError(
                QStringLiteral("the connection information created no store-language list"));
    }
    Fsl->Initialize();
    // Last, so that components registered during the steps above go too; the next GetFromCi builds
    // each anew on the new connection.
    FreeComponents();
}

bool TConnectionInfoBase::IsReconnecting() const
{
    // An object not yet bound counts as reconnecting.
    return Fsmc == nullptr || Fsmc->IsReconnecting();
}

int TConnectionInfoBase::CurrentLanguageId(int AFallback) const
{
    bool ok = false;
    // Without a list ok stays false, so the fallback is returned. A current language of "2" gives
    // 2, one of "en" gives AFallback.
    const int id = Fsl ? Fsl->GetCurrentLanguage().toInt(&ok) : AFallback;
    return ok ? id : AFallback;
}

QString TConnectionInfoBase::StoreUrl() const
{
    const TConfigItem* profile = Fsmc ? Fsmc->Profile() : nullptr;
    return profile ? profile->StoreUrl() : QString();
}

QString TConnectionInfoBase::ConnectionIdentity() const
{
    if (Fsmc == nullptr)
        return {};
    const TConfigItem* profile = Fsmc->Profile();
    // The line breaks keep the parts apart: without them profile "a" with database "bc" would
    // equal profile "ab" with database "c". An unbound object has an empty identity.
    return (profile ? profile->Name() : QString()) + QLatin1Char('\n')
        + Fsmc->Connection().options().database + QLatin1Char('\n') + FPrefix;
}

QString TConnectionInfoBase::FieldCaption(
    const QString& AFieldName, const QString& ATableName) const
{
    if (!ATableName.isEmpty()) {
        // The qualified key, such as "product.name", goes first because the bare-name list holds
        // one key per column name, and a later table with the same column replaces it.
        const auto it = FTableNameAndFieldNameToCaptionList.constFind(
            ATableName + QLatin1Char('.') + AFieldName);
        if (it != FTableNameAndFieldNameToCaptionList.cend())
            return TranslateCaption(it.value());
    }
    const auto it = FFieldNameToCaptionList.constFind(AFieldName);
    if (it != FFieldNameToCaptionList.cend())
        return TranslateCaption(it.value());
    return HumanizeIdentifier(AFieldName);
}

QObject* TConnectionInfoBase::GetComponent(std::type_index AClass) const
{
    const auto it = FComponentList.find(AClass);
    return it == FComponentList.end() ? nullptr : it->second;
}

void TConnectionInfoBase::SetComponent(std::type_index AClass, std::unique_ptr<QObject> AComponent)
{
    // Tested before the release: when this throws, AComponent still owns the object and deletes
    // it.
    if (FComponentList.count(AClass) != 0)
        throw EProgrammingError(QStringLiteral("a component of this class is already registered"));
    QObject* component = AComponent.release();
    // The QObject parent is now the owner and the registry keeps a plain pointer. Deleting a
    // component anywhere but in FreeComponents would leave that pointer dangling.
    component->setParent(this);
    FComponentList.emplace(AClass, component);
}

void TConnectionInfoBase::FreeComponents()
{
    // Taken out first: a component's destructor may look the registry up.
    auto list = std::move(FComponentList);
    // A moved-from map is valid but its content is unspecified; clearing it makes sure that
    // lookups during the deletes find nothing.
    FComponentList.clear();
    // A deleted child leaves its parent's list of children, so the QObject destructor does not
    // delete it a second time.
    for (auto& item : list)
        delete item.second;
}

void TConnectionInfoBase::DeclareField(
    QString& AName, const QString& AFieldName, const QString& ACaptionKey)
{
    AName = AFieldName;
    if (!ACaptionKey.isEmpty())
        FFieldNameToCaptionList.insert(AFieldName, ACaptionKey);
}

void TConnectionInfoBase::RequireTable(QString& AName, const QString& ATableName, bool ARequired)
{
    FCurrentTableInfo = Fdbi ? Fdbi->GetTableWP(ATableName) : nullptr;
    if (FCurrentTableInfo) {
        AName = ATableName;
        FCurrentTableNameWithoutPrefix = ATableName;
        return;
    }
    // Emptied rather than left alone, since AName may still hold the name found in the previously
    // connected store.
    AName.clear();
    FCurrentTableNameWithoutPrefix.clear();
    if (ARequired)
        FMissingTables << TableTameWithPrefix(ATableName);
}

void TConnectionInfoBase::RequireField(
    QString& AName, const QString& AFieldName, bool ARequired, const QString& ACaptionKey)
{
    AName.clear();
    // Columns of an absent table are not reported one by one; the table's own entry, if it was
    // required, covers them.
    if (!FCurrentTableInfo)
        return;
    if (FCurrentTableInfo->FieldExist(AFieldName)) {
        AName = AFieldName;
        if (!ACaptionKey.isEmpty()) {
            FFieldNameToCaptionList.insert(AFieldName, ACaptionKey);
            FTableNameAndFieldNameToCaptionList.insert(
                FCurrentTableNameWithoutPrefix + QLatin1Char('.') + AFieldName, ACaptionKey);
        }
        // Columns known to the dictionary are made basic fields of the table; one that already is
        // basic is not added again.
        if (!FCurrentTableInfo->FieldIsBasic(AFieldName))
            FCurrentTableInfo->AddBasicField(AFieldName);
        return;
    }
    // An optional column that is absent leaves no record; the empty AName is the only sign of it.
    if (ARequired)
        FMissingFields << FCurrentTableInfo->Name() + QLatin1Char('.') + AFieldName;
}

void TConnectionInfoBase::LogMissingSchema() const
{
    // One line per connect: most of what a shop lacks belongs to other
    // OpenCart releases, and 35 lines of it buried the start-up steps.
    if (FMissingTables.isEmpty() && FMissingFields.isEmpty())
        return;
    // With tables a and b and column c.d missing, the line ends "2 table(s): a, b; 1 column(s):
    // c.d".
    QStringList parts;
    if (!FMissingTables.isEmpty())
        parts << QStringLiteral("%1 table(s): %2")
                     .arg(FMissingTables.size())
                     .arg(FMissingTables.join(QStringLiteral(", ")));
    if (!FMissingFields.isEmpty())
        parts << QStringLiteral("%1 column(s): %2")
                     .arg(FMissingFields.size())
                     .arg(FMissingFields.join(QStringLiteral(", ")));
    WriteLog(QStringLiteral("Not in this database: ") + parts.join(QStringLiteral("; ")),
        CompatibilityContext());
}

}  // namespace tb
