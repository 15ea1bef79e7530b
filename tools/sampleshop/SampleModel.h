#pragma once
// What the parts of the generator hand each other: the products with their
// prices and options, so that customers' orders buy what the catalogue sells.

#include "SampleShop.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

namespace tb::sampleshop {

inline constexpr int kLanguages[] = {1, 2};
inline constexpr int kStores[] = {0, 1};
inline const QString kCreated = QStringLiteral("2026-01-05 09:00:00");

struct TProductOptionValue {
    int productOptionValueId = 0;
    int optionValueId = 0;
    TText name;
    Pence price = 0;  // added to the product's price
};

struct TProductOption {
    int productOptionId = 0;
    int optionId = 0;
    QString type;
    TText name;
    bool required = false;
    QList<TProductOptionValue> values;  // empty for the typed-in kinds
};

struct TProduct {
    int id = 0;
    QString model;
    TText name;
    Pence price = 0;
    int points = 0;  // reward points earned per unit by the default group
    bool enabled = true;
    QList<int> stores;
    QList<TProductOption> options;
};

struct TCountry {
    int countryId = 0;
    QString name;
    bool vat = false;  // inside the VAT zone
};

struct TZone {
    int zoneId = 0;
    int countryId = 0;
    QString name;
    QStringList cities;
};

struct TModel {
    QList<TProduct> products;
    QMap<int, TCountry> countries;
    QList<TZone> zones;
    QString storeName(int storeId) const;
    QString storeUrl(int storeId) const;
};

// Adds a table's rows to the shop and answers them for filling.
TRows& table(TSampleShop& shop, const QString& name, const QStringList& columns);
// "a b c" as the column list {"a", "b", "c"}.
QStringList cols(const char* list);

// The tables one writer fills, each added to the shop on first use.
class TTables {
public:
    explicit TTables(TSampleShop& shop) : fShop(shop) { }
    TRows& operator()(const char* name, const char* columns);

private:
    TSampleShop& fShop;
    QHash<QString, TRows*> fRows;
};

// A URL keyword: lower-case ASCII letters, digits and hyphens.
QString slug(const QString& text);

void AddReferenceData(TSampleShop& shop, TModel& model);
void AddCatalogue(TSampleShop& shop, TModel& model, TRandom& random);
void AddCustomersAndOrders(TSampleShop& shop, TModel& model, TRandom& random);

}  // namespace tb::sampleshop
