/*
 * Works out what the connected shop offers to the models. The schema dictionary is expanded into a
 * scan table, and each schema fill walks it against the database, setting every name to suit the
 * shop's version. The fill reads StoreVersion(), so the version must be settled before it runs.
 * The same object hands out new row ids from a cache that the fill empties when the connection
 * identity changes, and it owns the SQL utilities made from a process-wide registered class.
 */
#include "model/OCConnectionInfo.h"

#include "db/DatabaseInfo.h"
#include "foundation/ConstantStorage.h"
#include "foundation/Exception.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "model/OCStoreLanguages.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"

#include <stdexcept>

namespace tb {

namespace {

enum TScanKind { skTable, skField, skFieldSince, skFieldRenamed, skComputed };

struct TScanEntry {
    TScanKind kind;
    TOCName name;
    const char* column;  // table or column name; the old name when renamed
    const char* newColumn;  // the name from `version` on (renamed columns)
    int version;
    const char* captionKey;  // null: "cv|<table>|<column>"
    TOCRequireRule rule;
};

// Order matters: a column entry belongs to the nearest table entry above it, because FillSchema
// carries the table name forward while it walks the list.
constexpr TScanEntry kScan[] = {
#define OC_TABLE(p, n, r) {skTable, TOCName::p, n, nullptr, 0, nullptr, r},
#define OC_FIELD(p, n) {skField, TOCName::p, n, nullptr, 0, nullptr, ocAlways},
#define OC_FIELD_SINCE(p, n, v) {skFieldSince, TOCName::p, n, nullptr, v, nullptr, ocAlways},
#define OC_FIELD_RENAMED(p, o, n, v, k) {skFieldRenamed, TOCName::p, o, n, v, k, ocAlways},
#define OC_COMPUTED(p, n, k) {skComputed, TOCName::p, n, nullptr, 0, k, ocAlways},
#include "model/OCSchemaNames.def"
#undef OC_TABLE
#undef OC_FIELD
#undef OC_FIELD_SINCE
#undef OC_FIELD_RENAMED
#undef OC_COMPUTED
};
// Breaks the build when an entry kind is expanded into TOCName but not into this table, or the
// other way round.
static_assert(std::size(kScan) == kOCNameCount);

// For version 20110 an ocBelow30000 table is required and an ocFrom30000 table is not; ocAlways
// ignores the version.
bool TableRequired(TOCRequireRule ARule, int AVersion)
{
    switch (ARule) {
    case ocFrom30000:
        return AVersion >= kOCVersion3;
    case ocBelow30000:
        return AVersion < kOCVersion3;
    case ocAlways:
        break;
    }
    return true;
}

}  // namespace

TOCConnectionInfo* GetOCConnectionInfo()
{
    TConnectionInfoBase* info = GlobalConnectionInfo();
    if (info == nullptr)
        return nullptr;
    // Null is returned only when there is no connection information at all; an object of another
    // class throws.
    auto* shop = dynamic_cast<TOCConnectionInfo*>(info);
    if (shop == nullptr)
        throw EProgrammingError(
            QStringLiteral("the global connection information is not the shop's"));
    return shop;
}

TOCConnectionInfo::TOCConnectionInfo(QObject* AOwner) : TConnectionInfoBase(AOwner) { }

TOCConnectionInfo::~TOCConnectionInfo() = default;

// Probes run from the newest marker to the oldest and the first hit wins, so a shop with both
// seo_url and api counts as 30000. Reordering them would change the result.
int TOCConnectionInfo::DetectStoreVersion()
{
    const TDatabaseInfo* info = dbi();
    const auto has = [info](const char* table) {
        return info->GetTableWP(QString::fromLatin1(table)) != nullptr;
    };
    if (has("seo_url"))
        return 30000;
    if (has("affiliate_login"))
        return 20110;
    if (has("api"))
        return 20000;
    if (has("category_filter"))
        return 15500;
    if (info->FieldsExist(QStringLiteral("product"),
            {QStringLiteral("ean"), QStringLiteral("jan"), QStringLiteral("isbn")}, true))
        return 15400;
    if (has("customer_group_description"))
        return 15300;
    return 15131;
}

namespace {

TDBUtilsClass& RegisteredDBUtilsClass()
{
    // Being local to the function, the object is constructed on first use, so a registration made
    // during static initialisation finds it ready.
    static TDBUtilsClass registered;
    return registered;
}

}  // namespace

void SetDBUtilsClass(TDBUtilsClass AClass)
{
    RegisteredDBUtilsClass() = std::move(AClass);
}

const TDBUtilsClass& DBUtilsClass()
{
    return RegisteredDBUtilsClass();
}

void TOCConnectionInfo::CreateDBUtils()
{
    // Utilities already made are kept even if another class has been registered since. With no
    // class registered, the next schema fill tries again.
    if (FdbuObject || !DBUtilsClass())
        return;
    std::unique_ptr<QObject> made = DBUtilsClass()(*this);
    // Checked before either member is set: on a throw the new object is destroyed and the members
    // stay null.
    auto* utils = dynamic_cast<IDBUtils*>(made.get());
    if (!utils)
        throw EProgrammingError(
            QStringLiteral("the registered shop SQL utility class does not offer IDBUtils"));
    FdbuObject = std::move(made);
    Fdbu = utils;
}

void TOCConnectionInfo::FillSchema()
{
    // Set directly rather than through SetActiveStoreId, so a schema fill publishes no store
    // change.
    FActiveStoreId = -1;
    CreateDBUtils();
    // Ids cached for other tables would be handed out as new ids here.
    const QString identity = ConnectionIdentity();
    if (identity != FMaxIdIdentity) {
        FMaxIdForTables.clear();
        FMaxIdIdentity = identity;
    }

    const int version = StoreVersion();
    // Holds the last table entry's name for the columns that follow; a column x below product gets
    // the caption key "cv|product|x".
    QString table;
    for (const TScanEntry& e : kScan) {
        QString& name = NameRef(e.name);
        const QString column = QString::fromLatin1(e.column);
        switch (e.kind) {
        case skTable:
            table = column;
            RequireTable(name, table, TableRequired(e.rule, version));
            break;
        case skField:
            RequireField(
                name, column, true, QStringLiteral("cv|") + table + QLatin1Char('|') + column);
            break;
        case skFieldSince:
            // An older shop is not expected to have the column, so it is not required; clearing
            // also drops a name left by an earlier fill.
            if (version >= e.version)
                RequireField(
                    name, column, true, QStringLiteral("cv|") + table + QLatin1Char('|') + column);
            else
                name.clear();
            break;
        case skFieldRenamed:
            // For a rename at version 20000, a 15500 shop is asked for the old name and a 20110
            // shop for the new one.
            RequireField(name, version >= e.version ? QString::fromLatin1(e.newColumn) : column,
                true, QString::fromLatin1(e.captionKey));
            break;
        case skComputed:
            DeclareField(name, column, QString::fromLatin1(e.captionKey));
            break;
        }
    }
}

QString TOCConnectionInfo::TranslateCaption(const QString& ACaptionKey) const
{
    if (FFieldCaptions)
        return FFieldCaptions->CV(ACaptionKey);
    return QStringLiteral("Not found constant \"") + ACaptionKey + QLatin1Char('"');
}

std::unique_ptr<IStoreLanguages> TOCConnectionInfo::CreateStoreLanguages()
{
    return std::make_unique<TOCStoreLanguages>(this);
}

bool TOCConnectionInfo::StoresTextEscaped(const QString& ATable, const QString& AColumn) const
{
    return IsShopTextColumn(*this, ATable, AColumn);
}

QString TOCConnectionInfo::GetStoreVersionAsString() const
{
    {
        // The worker may be writing the text, so it is copied under the lock, which is released
        // before the version number is read.
        QMutexLocker lock(&FCartVersionLock);
        if (!FCartVersionfromXML.isEmpty())
            return FCartVersionfromXML;
    }
    return QString::number(StoreVersion());
}

void TOCConnectionInfo::SetCartVersionFromXml(const QString& AVersion)
{
    QMutexLocker lock(&FCartVersionLock);
    FCartVersionfromXML = AVersion;
}

int TOCConnectionInfo::GetMaxIdForTable(
    const QString& ATableName, const QString& AFieldName, bool AForce)
{
    const QString key = ATableName + QLatin1Char('_') + AFieldName;
    auto it = FMaxIdForTables.find(key);
    int next = 0;
    // The cache holds the last id handed out: if the server gives 42, the next calls return 43 and
    // 44 without a query. Rows numbered elsewhere meanwhile go unnoticed until a forced call or a
    // reset.
    if (AForce || it == FMaxIdForTables.end()) {
        if (smc() == nullptr)
            throw EProgrammingError(QStringLiteral("no store connection is bound"));
        next = NextIdFromServer(smc()->Connection(), TableTameWithPrefix(ATableName), AFieldName);
    } else {
        next = it.value() + 1;
    }
    FMaxIdForTables.insert(key, next);
    return next;
}

void TOCConnectionInfo::ResetMaxIdCache()
{
    FMaxIdForTables.clear();
}

void TOCConnectionInfo::ResetMaxIdCache(const QString& ATableName, const QString& AFieldName)
{
    // The key must be composed exactly as in GetMaxIdForTable, or the entry stays cached.
    FMaxIdForTables.remove(ATableName + QLatin1Char('_') + AFieldName);
}

void TOCConnectionInfo::SetActiveStoreId(int AValue)
{
    // Stored before publishing, so subscribers read the new id. Setting the same id again
    // publishes too.
    FActiveStoreId = AValue;
    PubSubEntityChange()->Publish(TEntityChanges{kEntityChangeActiveStore});
}

}  // namespace tb
