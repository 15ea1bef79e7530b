#pragma once
// What the catalogue generator reads from an OpenCart database before it
// writes: the table prefix and release, the rows new rows refer to
// (languages, stores, categories, options, attributes, customer groups,
// statuses, currencies, zones...) and the ids new rows continue from.
//
// Plain data, read on the generator's thread.

#include "SqlLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace tb::bench {

struct ShopReference {
    struct Language {
        qint64 id;
        QByteArray code;
    };
    struct Option {
        qint64 id;
        QByteArray type;  // select, radio, checkbox, text, ...
        QList<qint64> values;  // option_value ids (choice types only)
    };
    struct Currency {
        qint64 id;
        QByteArray code;
        QByteArray value;  // rate as the table holds it
    };
    struct Zone {
        qint64 zoneId;
        qint64 countryId;
        QByteArray zone;
        QByteArray country;
        QByteArray addressFormat;
    };

    QByteArray prefix;
    bool seoUrlTable = false;  // 3.x keeps keywords in seo_url (per store and language)
    QList<Language> languages;  // the default language first
    QList<qint64> stores;  // 0 first
    QList<qint64> categories;
    QList<Option> options;  // choice options with values, and text options
    QList<qint64> attributes;
    QList<qint64> customerGroups;  // the default group first
    QList<qint64> manufacturers;
    QList<qint64> taxClasses;
    QList<qint64> stockStatuses;
    QList<qint64> weightClasses;
    QList<qint64> lengthClasses;
    QList<qint64> orderStatuses;
    QList<Currency> currencies;  // the default currency first
    QList<Zone> homeZones;  // zones of the shop's own country
    QList<Zone> otherZones;
    QByteArray storeName;

    // Reads it all. An empty prefix is detected (the one prefix whose
    // product_description table exists); a prefix other than letters, digits
    // and underscores is refused.
    static ShopReference load(SqlLink& link, const QByteArray& prefix);

    QByteArray table(const char* name) const { return prefix + name; }
    // MAX(column) + 1 of a table, 1 when empty.
    static qint64 nextId(SqlLink& link, const QByteArray& table, const char* column);
};

// Letters, digits and underscores only: the prefix goes into table names.
bool validTablePrefix(const QByteArray& prefix);

}  // namespace tb::bench
