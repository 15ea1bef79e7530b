#pragma once
// What a benchmark or load test needs to start from: the OpenCart fixture
// scripts, and a database of its own, empty or loaded with one of them.
//
// A ScratchDatabase or ScratchShop belongs to the thread that made it.

#include "CatalogGenerator.h"
#include "SqlLink.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

namespace tb::bench {

// The install script of an OpenCart release ("2302" or "3038") in folder,
// else in TB_FIXTURES_DIR, else in ../shared/fixtures beside the source tree.
// Throws with the path it looked at when the file is missing.
QString openCartFixture(const QString& release, const QString& folder = {});

// A uniquely named empty database on the TB_TEST_MYSQL_* server (utf8mb4),
// with a link to it; dropped again when the object goes. A kept database
// has the name it is given (none: a scratch one) and stays on the server:
// it is made (empty) only when it is not there yet.
class ScratchDatabase {
public:
    ScratchDatabase();
    explicit ScratchDatabase(const QByteArray& keptName);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    SqlLink& link() { return *link_; }
    const QByteArray& name() const { return name_; }
    bool kept() const { return kept_; }
    // Empties a kept database again (dropped and made anew).
    void recreate();

private:
    void open(bool dropFirst);

    QByteArray name_;
    bool kept_ = false;
    std::unique_ptr<SqlLink> link_;
};

// A scratch database loaded with an OpenCart fixture.
//
// A kept shop (its name given) stays on the server for the next run, which
// reuses it when a generation with the same options finished there; any
// other content is dropped, and the fixture loaded and the shop generated
// anew. The benchmarks that only read ask for one when TB_BENCH_KEEP_SHOPS
// is set (see keptShopName).
class ScratchShop {
public:
    explicit ScratchShop(
        const QString& release = QStringLiteral("3038"), const QByteArray& prefix = "oc_");
    // keptName empty: a scratch shop as above.
    ScratchShop(const QString& release, const QByteArray& prefix, const QByteArray& keptName);

    SqlLink& link() { return db_.link(); }
    const QByteArray& name() const { return db_.name(); }
    const QByteArray& prefix() const { return prefix_; }

    // Fills the shop; options.prefix is set to the shop's own. A kept shop
    // that holds this generation already is left as it is (the stats then
    // hold the product ids only).
    CatalogStats generate(CatalogOptions options);
    // The last generate found the kept shop ready.
    bool reused() const { return reused_; }

private:
    void load();

    QString release_;
    ScratchDatabase db_;
    QByteArray prefix_;
    bool reused_ = false;
};

// With TB_BENCH_KEEP_SHOPS set to 1: the name under which a shop of that
// fixture and generation is kept ("tb_kept_3038_1000000_42", with customers
// "tb_kept_3038_0_42_c1000000"); set to another value (not 0): that value, the
// name of the database; otherwise empty (a scratch shop, dropped at the end).
QByteArray keptShopName(
    const QString& release, qint64 products, quint64 seed, qint64 customers = 0);

}  // namespace tb::bench
