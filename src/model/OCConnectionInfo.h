#pragma once
// TOCConnectionInfo: the registry of the OpenCart shop behind one store
// connection. After each Initialize it knows which known tables and columns
// the shop has (the dictionary of TOCSchemaNames: a missing one reads as the
// empty text), the store version that switches 1.5, 2.x and 3.x behaviour,
// the shop's languages, the selected store and the next ids of tables whose
// ids the program allocates itself. Missing required tables and columns are
// written to the main log under "Store Compatibility Check", in one line.
//
// The store version is a five-digit number of the version's components:
// 30000 = 3.0.0.0, 20110 = 2.0.1.1, 20000 = 2.0.0.0, 15500 = 1.5.5,
// 15400 = 1.5.4, 15300 = 1.5.3, 15131 = 1.5.1.3.1; above 29999 is 3.x.
//
// Thread: main thread. The shop-settings worker may set the version text
// read from the shop's files (SetCartVersionFromXml) from its own thread.

#include "model/ConnectionInfoBase.h"
#include "model/OCDBUtilsInterfaces.h"
#include "model/OCSchemaNames.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

namespace tb {

class TConstantStorage;

using TOCStoreVersion = int;

inline constexpr TOCStoreVersion kOCVersion3 = 30000;

// Well-known values of shop rows.
struct TDbValues {
    struct {
        QString FILTER = QStringLiteral("FILTER");
        QString GROUP = QStringLiteral("GROUP");
    } FILTER_TYPE;
    struct {
        QString CATEGORY = QStringLiteral("CATEGORY");
        QString PRODUCT = QStringLiteral("PRODUCT");
    } BROWSE_CATEGORY;
    struct {
        QString CONFIG = QStringLiteral("config");
    } SETTING_CODE;
    struct {
        QString NAME = QStringLiteral("config_name");
        QString OWNER = QStringLiteral("config_owner");
        QString ADDRESS = QStringLiteral("config_address");
        QString GEOCODE = QStringLiteral("config_geocode");
        QString EMAIL = QStringLiteral("config_email");
        QString TELEPHONE = QStringLiteral("config_telephone");
        QString FAX = QStringLiteral("config_fax");
        QString IMAGE = QStringLiteral("config_image");
        QString ICON = QStringLiteral("config_icon");
        QString META_DESCRIPTION = QStringLiteral("config_meta_description");
        QString META_TITLE = QStringLiteral("config_meta_title");
    } SETTING_CONFIG_KEY;
};

class TOCConnectionInfo : public TConnectionInfoBase, public TOCSchemaNames {
public:
    explicit TOCConnectionInfo(QObject* AOwner = nullptr);
    ~TOCConnectionInfo() override;

    TOCStoreVersion StoreVersion() const { return TConnectionInfoBase::StoreVersion(); }
    bool IsOpenCart3() const { return StoreVersion() >= kOCVersion3; }
    // The URL-alias table of this shop's version (seo_url from 3.0 on,
    // url_alias before); empty when the shop lacks it.
    const QString& UrlAliasTable() const { return IsOpenCart3() ? tnSeoUrl() : tnUrlAlias(); }

    // The version text from the shop's files when the worker has stored
    // one, else the detected version's number.
    QString GetStoreVersionAsString() const override;
    bool StoresTextEscaped(const QString& ATable, const QString& AColumn) const override;
    void SetCartVersionFromXml(const QString& AVersion);

    // The next id of a table whose rows the caller numbers itself: the
    // column's maximum plus one from the server (1 for an empty table) the
    // first time or when forced, the cached value plus one after that. The
    // cache lives while the connection addresses the same tables: a
    // reconnect to the same profile and database keeps it, another profile,
    // database or prefix empties it. Server errors propagate.
    int GetMaxIdForTable(const QString& ATableName, const QString& AFieldName, bool AForce = false);
    void ResetMaxIdCache();
    void ResetMaxIdCache(const QString& ATableName, const QString& AFieldName);

    int ActiveStoreId() const { return FActiveStoreId; }
    // Stores the value and publishes, deferred, kEntityChangeActiveStore.
    void SetActiveStoreId(int AValue);

    TDbValues dbv() const { return {}; }
    // The shop's SQL utilities, made on the first schema fill from the
    // registered class and kept across reconnects; while no class is
    // registered, MissingDBUtils(), whose every call fails with a clear error.
    IDBUtils* dbu() const { return Fdbu ? Fdbu : &MissingDBUtils(); }
    bool HasDBUtils() const { return Fdbu != nullptr; }

    // The field-captions store of the string constants; without one every
    // caption key reads as "Not found constant "<key>"".
    void SetFieldCaptions(const TConstantStorage* ACaptions) { FFieldCaptions = ACaptions; }

protected:
    void FillSchema() override;
    int DetectStoreVersion() override;
    QString TranslateCaption(const QString& ACaptionKey) const override;
    std::unique_ptr<IStoreLanguages> CreateStoreLanguages() override;

private:
    void CreateDBUtils();

    IDBUtils* Fdbu = nullptr;  // owned as the child object FdbuObject
    std::unique_ptr<QObject> FdbuObject;
    mutable QMutex FCartVersionLock;
    QString FCartVersionfromXML;
    QHash<QString, int> FMaxIdForTables;
    QString FMaxIdIdentity;  // the connection the cached ids belong to
    int FActiveStoreId = -1;
    const TConstantStorage* FFieldCaptions = nullptr;
};

// The global connection information as the shop's (null when there is
// none or it is of another class).
TOCConnectionInfo* GetOCConnectionInfo();

}  // namespace tb
