#pragma once
// A generated shop for a benchmark, made after the settings home of the
// program (XDG_CONFIG_HOME, XDG_DATA_HOME) was pointed into a temporary
// folder, so that a run never touches the real ~/.config; and the options
// of the standard generated shop.

#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "ServerClients.h"

#include <QtCore/QTemporaryDir>

namespace tb::bench {

// The shop of the backup and download benchmarks: 100k products and 10k
// customers with two orders each, always the same rows.
inline CatalogOptions StandardShopOptions()
{
    CatalogOptions options;
    options.products = 100000;
    options.customers = 10000;
    options.ordersPerCustomer = 2;
    options.seed = 42;
    return options;
}

// The standard generated shop (OpenCart 3.0.3.8 tables), made once per
// program however many benchmarks use it.
inline ScratchShop& StandardShop()
{
    struct Made {
        ScratchShop shop{QStringLiteral("3038")};
        Made() { shop.generate(StandardShopOptions()); }
    };
    static Made made;
    return made.shop;
}

// A benchmark that only reads its shop may let it be kept for the next run
// (TB_BENCH_KEEP_SHOPS, see keptShopName): a 1M-product shop takes minutes
// to generate.
enum class ShopReuse { Never, WhenAsked };

struct BenchShop {
    BenchShop(
        qint64 AProducts, quint64 ASeed, ShopReuse AReuse = ShopReuse::Never, qint64 ACustomers = 0)
        : shop(QStringLiteral("3038"), "oc_",
            AReuse == ShopReuse::WhenAsked
                ? keptShopName(QStringLiteral("3038"), AProducts, ASeed, ACustomers)
                : QByteArray())
    {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        CatalogOptions options;
        options.products = AProducts;
        options.customers = ACustomers;
        options.seed = ASeed;
        stats = shop.generate(options);
    }

    QTemporaryDir dir;
    ScratchShop shop;
    CatalogStats stats;
};

}  // namespace tb::bench
