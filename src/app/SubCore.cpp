/*
 * Keeps small shop tables such as tax classes, countries and languages in memory, so that windows
 * can read them without a query. On each reconnect ExecuteOnReconnectActions stores the query
 * function and store version, settles the current language, reloads the lists and then tells its
 * observers. Between reconnects, entity-change events reload just the lists they concern. One
 * global instance does this, made by CreateSubCore and freed by DestroySubCore; the icon lookup
 * has to be set before it is made.
 */
#include "app/SubCore.h"

#include "app/ControlsData.h"
#include "model/EntityChangeKinds.h"

#include "platform/mysql/MySqlResult.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

std::unique_ptr<TSubCore> gSubCore;
TIconIndexLookup gIconIndexLookup;

const QString kCurrentLanguageValue = QStringLiteral("CurrentLanguage");

}  // namespace

// Replaces the rows and the key index together, so Locate never answers with rows of an earlier
// result. A null result leaves the list empty but still raises the load count. Without a key
// column, or with one the result lacks, the rows can be read but Locate finds nothing.
void TReferenceList::Load(std::unique_ptr<tb::TMySqlResult> AResult, const QString& ALocateField)
{
    FResult = std::move(AResult);
    FIndex.clear();
    ++FLoadCount;
    if (!FResult || ALocateField.isEmpty())
        return;
    const int column = FResult->fieldIndex(ALocateField);
    if (column < 0)
        return;
    // Going backwards lets a lower row overwrite a higher one: if rows 0 and 2 share a key, 2 is
    // stored first and then 0 replaces it.
    for (qsizetype row = FResult->rowCount() - 1; row >= 0; --row)
        FIndex.insert(FResult->text(row, column), int(row));  // the first row wins
}

void TReferenceList::Clear()
{
    FResult.reset();
    FIndex.clear();
}

int TReferenceList::RecordCount() const
{
    return FResult ? int(FResult->rowCount()) : 0;
}

// A row out of range and an unknown field both give an invalid QVariant, so the -1 of a failed
// Locate can be passed straight in.
QVariant TReferenceList::Value(int ARow, const QString& AField) const
{
    if (!FResult || ARow < 0 || ARow >= FResult->rowCount())
        return {};
    const int column = FResult->fieldIndex(AField);
    return column < 0 ? QVariant() : FResult->value(ARow, column);
}

int TReferenceList::Locate(const QVariant& AKey) const
{
    // Keys are compared as text, so the number 3 and the string "3" find the same row.
    return FIndex.value(AKey.toString(), -1);
}

TAdditionalUnit::TAdditionalUnit(QObject* AOwner, const TIconIndexLookup& ALookup) : QObject(AOwner)
{
    setObjectName(QStringLiteral("AdditionalUnit"));
    // Without a lookup the indexes keep their initial values.
    if (!ALookup)
        return;
    FIconsIndexes.Category = ALookup(QStringLiteral("si_folderopened_yellow_16_png"));
    FIconsIndexes.TopCategory = ALookup(QStringLiteral("si_folderopened_orange_16_png"));
    FIconsIndexes.EmptyTopCategory = ALookup(QStringLiteral("si_folderopened_yellow_empty_16_png"));
    FIconsIndexes.EmptyCategory = ALookup(QStringLiteral("si_folderopened_yellow_empty_16_png"));
}

TSubCore* SubCore()
{
    return gSubCore.get();
}

TSubCore::TSubCore(QObject* AOwner) : QObject(AOwner), FOnReconnect(new TObservable(this))
{
    setObjectName(QStringLiteral("SubCore"));
    PubSubEntityChange()->Subscribe(TEntityChangeEvent(this, &TSubCore::OnEntityChange),
        TEntityChanges{kEntityChangeOldManufacturers, kEntityChangeOldCustomerGroups,
            kEntityChangeManufacturer, kEntityChangeAttributeGroup});
}

// The event and the set of kinds must match those of the constructor. A subscription left behind
// would call into a destroyed object.
TSubCore::~TSubCore()
{
    PubSubEntityChange()->UnSubscribe(TEntityChangeEvent(this, &TSubCore::OnEntityChange),
        TEntityChanges{kEntityChangeOldManufacturers, kEntityChangeOldCustomerGroups,
            kEntityChangeManufacturer, kEntityChangeAttributeGroup});
}

void TSubCore::CreateSubCore(QObject* AOwner)
{
    // The global owns it, so that DestroySubCore frees it while its owner lives on.
    gSubCore = std::make_unique<TSubCore>();
    (void)AOwner;
    // The lookup is used once, here; setting another one later does not change these indexes. The
    // unit is a child of the instance and is deleted with it.
    gSubCore->FAdditionalUnit = new TAdditionalUnit(gSubCore.get(), gIconIndexLookup);
}

void TSubCore::SetIconIndexLookup(TIconIndexLookup ALookup)
{
    gIconIndexLookup = std::move(ALookup);
}

void TSubCore::DestroySubCore()
{
    // Without this call the instance would live until globals are destroyed after main, and its
    // destructor still uses the entity-change publisher.
    gSubCore.reset();
}

int TSubCore::CurrentLanguageID() const
{
    // With no saved language the id is 1; whether the shop has that language is checked only in
    // CheckCurrentLanguage.
    if (!ManagerSettings().ValuePresent(kCurrentLanguageValue))
        return 1;
    return ManagerSettings().GetIntegerSettings(kCurrentLanguageValue);
}

QString TSubCore::WithLanguage(const char* ASql) const
{
    // This is plain text replacement, not printf formatting: each "%d" becomes the language id,
    // and other percent signs stay as they are.
    return QString::fromLatin1(ASql).replace(QLatin1String("%d"), CurrentLanguageIDStr());
}

// Needs FQuery, which ExecuteOnReconnectActions sets before its first reload and OnEntityChange
// tests for.
void TSubCore::Reload(TReferenceList& AList, const QString& ASql, const QString& ALocateField)
{
    AList.SetStatement(ASql);
    AList.Load(FQuery(ASql), ALocateField);
}

// Makes sure the saved language exists in the connected shop. If 7 is saved and the shop has only
// 2 and 3, the count is 0 and 2 is saved instead. A missing, zero or negative setting goes to the
// fallback without the first query.
void TSubCore::CheckCurrentLanguage()
{
    const bool present = ManagerSettings().ValuePresent(kCurrentLanguageValue);
    const int current = present ? ManagerSettings().GetIntegerSettings(kCurrentLanguageValue) : 0;
    bool valid = present && current > 0;
    if (valid) {
        const auto found = FQuery(QStringLiteral(
            "SELECT COUNT(language_id) FROM /*PREFIX*/language WHERE language_id = %1")
                                      .arg(current));
        valid = found->rowCount() > 0 && found->value(0, 0).toLongLong() > 0;
    }
    if (valid)
        return;
    const auto smallest = FQuery(QStringLiteral("SELECT MIN(language_id) FROM /*PREFIX*/language"));
    // MIN over an empty table still returns one row, holding NULL; the isNull test keeps that from
    // being saved as language 0.
    if (smallest->rowCount() > 0 && !smallest->isNull(0, 0))
        ManagerSettings().SetIntegerSettings(kCurrentLanguageValue, smallest->value(0, 0).toInt());
}

// The order matters: the checks and reloads run through the new query, the lists put the language
// id into their SQL, and observers come last so that they find the new rows.
void TSubCore::ExecuteOnReconnectActions(const TSubCoreQuery& AQuery, int AStoreVersion)
{
    FQuery = AQuery;
    FStoreVersion = AStoreVersion;
    CheckCurrentLanguage();
    RefreshLists();
    // Another profile may bring another skin.
    if (TdmControlsData* controls = TdmControlsData::Instance())
        controls->ApplyNewSkinAfterReconnect();
    FOnReconnect->ExecuteAllEvents(this);
}

void TSubCore::RefreshLists()
{
    RefreshWeightClass();
    RefreshLengthClass();
    RefreshTaxClass();
    RefreshOutOfStockStatus();
    RefreshCountry();
    RefreshManufacturers();
    RefreshLanguages();
    RefreshCustomerGroups();
    RefreshAttributeGroups();
    RefreshLayouts();
    RefreshCurrencies();
}

void TSubCore::RefreshWeightClass()
{
    // The language test sits in the ON part of the LEFT JOIN, so a class with no text in the
    // current language still appears, with NULL title and unit. In a WHERE it would drop out.
    Reload(FWeightClass,
        WithLanguage("SELECT wc.*, wcd.title, wcd.unit FROM /*PREFIX*/weight_class AS wc LEFT JOIN "
                     "/*PREFIX*/weight_class_description AS wcd ON (wc.weight_class_id = "
                     "wcd.weight_class_id) AND (wcd.language_id = %d)"));
}

void TSubCore::RefreshLengthClass()
{
    Reload(FLengthClass,
        WithLanguage("SELECT lc.*, lcd.title, lcd.unit FROM /*PREFIX*/length_class AS lc LEFT JOIN "
                     "/*PREFIX*/length_class_description AS lcd ON (lc.length_class_id = "
                     "lcd.length_class_id) AND (lcd.language_id = %d)"));
}

void TSubCore::RefreshTaxClass()
{
    Reload(FTaxClass, QStringLiteral("SELECT * FROM /*PREFIX*/tax_class"));
}

void TSubCore::RefreshOutOfStockStatus()
{
    // Here the language is a WHERE condition, so a status with no row in the current language is
    // left out.
    Reload(FOutOfStockStatus,
        WithLanguage("SELECT * FROM /*PREFIX*/stock_status WHERE language_id = %d  ORDER BY name"));
}

void TSubCore::RefreshCountry()
{
    Reload(FCountry, QStringLiteral("SELECT country_id, name FROM /*PREFIX*/country"));
}

void TSubCore::RefreshManufacturers()
{
    Reload(
        FManufacturers, QStringLiteral("SELECT manufacturer_id, name FROM /*PREFIX*/manufacturer"));
}

void TSubCore::RefreshLanguages()
{
    Reload(FLanguages,
        QStringLiteral(
            "SELECT language_id, name, code, image, directory FROM `/*PREFIX*/language`"),
        QStringLiteral("language_id"));
}

void TSubCore::RefreshCustomerGroups()
{
    // From 15300 on the names are read per language from the description table; at 15299 and below
    // they come from customer_group itself.
    if (FStoreVersion >= 15300)
        Reload(FCustomerGroups,
            WithLanguage("SELECT c.customer_group_id, cd.name FROM /*PREFIX*/customer_group c LEFT "
                         "JOIN /*PREFIX*/customer_group_description AS cd ON "
                         "((c.customer_group_id = cd.customer_group_id) AND (cd.language_id = "
                         "%d))"));
    else
        Reload(FCustomerGroups,
            QStringLiteral("SELECT customer_group_id, name FROM /*PREFIX*/customer_group"));
}

void TSubCore::RefreshAttributeGroups()
{
    Reload(FAttributeGroups,
        WithLanguage(
            "SELECT ag.attribute_group_id, agd.name FROM /*PREFIX*/attribute_group ag LEFT "
            "JOIN /*PREFIX*/attribute_group_description AS agd ON "
            "((ag.attribute_group_id = agd.attribute_group_id) AND (agd.language_id = "
            "%d))"));
}

void TSubCore::RefreshLayouts()
{
    // The UNION adds a row with id -1 and an empty name, so the list has an entry even when the
    // shop has no layouts. There is no ORDER BY, so do not rely on where that row stands.
    Reload(FLayOuts,
        QStringLiteral(
            "SELECT l.layout_id, l.name FROM /*PREFIX*/layout AS l UNION SELECT -1, '' "));
}

void TSubCore::RefreshCurrencies()
{
    Reload(FCurrencies, QStringLiteral("SELECT * FROM `/*PREFIX*/currency`"),
        QStringLiteral("currency_id"));
}

void TSubCore::OnEntityChange(TEntityChanges& AChanges)
{
    if (!FQuery)
        return;  // nothing loaded yet
    // Both manufacturer kinds share one test, so a change set holding both reloads the list once.
    // A kind tested here must also be in the constructor's and destructor's sets.
    if (AChanges.Contains(kEntityChangeOldManufacturers)
        || AChanges.Contains(kEntityChangeManufacturer))
        RefreshManufacturers();
    if (AChanges.Contains(kEntityChangeOldCustomerGroups))
        RefreshCustomerGroups();
    if (AChanges.Contains(kEntityChangeAttributeGroup))
        RefreshAttributeGroups();
}

}  // namespace tb
