#pragma once
// Internal to the catalogue generator: what its parts share while writing.

#include "CatalogGenerator.h"
#include "InsertBatch.h"
#include "ShopReference.h"
#include "ShopText.h"

namespace tb::bench {

struct GeneratorContext {
    SqlLink& link;
    const ShopReference& shop;
    const CatalogOptions& options;
    ShopRandom& random;
    CatalogStats& stats;
    qint64 referenceSecs;  // options.reference as seconds since the epoch

    InsertBatch batch(const char* table, std::initializer_list<const char*> columns,
        InsertBatch::Need need = InsertBatch::Need::Required)
    {
        return InsertBatch(link, shop.table(table), columns, options.limits, need);
    }
    // Sends what is left of a batch and counts its rows under its table.
    void finish(const char* table, InsertBatch& batch);
};

// 'YYYY-MM-DD' and 'YYYY-MM-DD hh:mm:ss' of seconds since the epoch (UTC).
QByteArray sqlDate(qint64 secs);
QByteArray sqlDateTime(qint64 secs);

constexpr qint64 kDay = 24 * 3600;

void generateProducts(GeneratorContext& c);
void generateCustomersAndOrders(GeneratorContext& c);

}  // namespace tb::bench
