#pragma once
// The shop's small reference tables (languages, currencies, classes,
// statuses, countries, manufacturers, groups, layouts), loaded after every
// reconnect as shared read-only lists for all windows, and the current shop
// language they are read in. Main thread.

#include "foundation/Observable.h"
#include "foundation/PubSubEntityChange.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <functional>
#include <memory>

namespace tb {
class TMySqlResult;
}

namespace tb {

// Runs one read statement on the main connection ("/*PREFIX*/" expanded).
using TSubCoreQuery = std::function<std::unique_ptr<tb::TMySqlResult>(const QString& ASql)>;

// One reference table: the rows of its statement and, when asked, an index
// for fast lookup by one column (rebuilt at every load).
class TReferenceList {
public:
    void Load(std::unique_ptr<tb::TMySqlResult> AResult, const QString& ALocateField = {});
    void Clear();
    bool IsOpen() const { return FResult != nullptr; }
    int RecordCount() const;
    QVariant Value(int ARow, const QString& AField) const;
    // The row whose locate column holds AKey; -1 when none (or no index).
    int Locate(const QVariant& AKey) const;
    QString Statement() const { return FStatement; }
    void SetStatement(const QString& ASql) { FStatement = ASql; }
    int LoadCount() const { return FLoadCount; }

private:
    std::shared_ptr<tb::TMySqlResult> FResult;
    QHash<QString, int> FIndex;
    QString FStatement;
    int FLoadCount = 0;
};

// Indexes into the shared 16-pixel image list of the category tree's
// folder pictures; -1 where the list has no such picture.
struct TTbIconsIndexes {
    int Category = -1;
    int TopCategory = -1;
    int EmptyTopCategory = -1;
    int EmptyCategory = -1;
};

// The index of a picture of the shared 16-pixel list by its resource name
// ("si_folderopened_yellow_16_png"); -1 when it has none.
using TIconIndexLookup = std::function<int(const QString& AImageResName)>;

// The category tree's folder pictures, looked up once when it is made.
class TAdditionalUnit : public QObject {
    Q_OBJECT

public:
    TAdditionalUnit(QObject* AOwner, const TIconIndexLookup& ALookup);
    const TTbIconsIndexes& IconsIndexes() const { return FIconsIndexes; }

private:
    TTbIconsIndexes FIconsIndexes;
};

class TSubCore : public QObject {
    Q_OBJECT

public:
    explicit TSubCore(QObject* AOwner = nullptr);
    ~TSubCore() override;

    static void CreateSubCore(QObject* AOwner);
    static void DestroySubCore();
    // Where CreateSubCore's TAdditionalUnit finds its pictures: the program
    // sets the shared image list's lookup at start (none: every index -1).
    static void SetIconIndexLookup(TIconIndexLookup ALookup);

    TAdditionalUnit* AdditionalUnit() const { return FAdditionalUnit; }

    TObservable* OnReconnectActions() const { return FOnReconnect; }
    TReferenceList& Languages() { return FLanguages; }
    TReferenceList& Currencies() { return FCurrencies; }
    TReferenceList& WeightClass() { return FWeightClass; }
    TReferenceList& LengthClass() { return FLengthClass; }
    TReferenceList& TaxClass() { return FTaxClass; }
    TReferenceList& OutOfStockStatus() { return FOutOfStockStatus; }
    TReferenceList& CategoryList() { return FCategoryList; }
    TReferenceList& Country() { return FCountry; }
    TReferenceList& Manufacturers() { return FManufacturers; }
    TReferenceList& CustomerGroups() { return FCustomerGroups; }
    TReferenceList& AttributeGroups() { return FAttributeGroups; }
    TReferenceList& LayOuts() { return FLayOuts; }

    // The setting "CurrentLanguage"; 1 when it is absent.
    int CurrentLanguageID() const;
    QString CurrentLanguageIDStr() const { return QString::number(CurrentLanguageID()); }

    // After each reconnect: checks the current language against the shop,
    // loads every list, then runs OnReconnectActions. AStoreVersion as the
    // connection information gives it (30000 = 3.0.0.0). A failing
    // statement raises (the reconnect attempt fails).
    void ExecuteOnReconnectActions(const TSubCoreQuery& AQuery, int AStoreVersion);
    void RefreshLists();

    void RefreshWeightClass();
    void RefreshLengthClass();
    void RefreshTaxClass();
    void RefreshOutOfStockStatus();
    void RefreshCountry();
    void RefreshManufacturers();
    void RefreshLanguages();
    void RefreshCustomerGroups();
    void RefreshAttributeGroups();
    void RefreshLayouts();
    void RefreshCurrencies();

private:
    void CheckCurrentLanguage();
    void Reload(TReferenceList& AList, const QString& ASql, const QString& ALocateField = {});
    QString WithLanguage(const char* ASql) const;
    void OnEntityChange(TEntityChanges& AChanges);

    TObservable* FOnReconnect;
    TAdditionalUnit* FAdditionalUnit = nullptr;  // a child, made by CreateSubCore
    TSubCoreQuery FQuery;
    int FStoreVersion = 30000;
    TReferenceList FLanguages, FCurrencies, FWeightClass, FLengthClass, FTaxClass,
        FOutOfStockStatus, FCategoryList, FCountry, FManufacturers, FCustomerGroups,
        FAttributeGroups, FLayOuts;
};

// The sub-core the shop core created; null before and after.
TSubCore* SubCore();

}  // namespace tb
