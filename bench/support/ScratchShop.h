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
// with a link to it; dropped again when the object goes.
class ScratchDatabase {
public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    SqlLink& link() { return *link_; }
    const QByteArray& name() const { return name_; }

private:
    QByteArray name_;
    std::unique_ptr<SqlLink> link_;
};

// A scratch database loaded with an OpenCart fixture.
class ScratchShop {
public:
    explicit ScratchShop(
        const QString& release = QStringLiteral("3038"), const QByteArray& prefix = "oc_");

    SqlLink& link() { return db_.link(); }
    const QByteArray& name() const { return db_.name(); }
    const QByteArray& prefix() const { return prefix_; }

    // Fills the shop; options.prefix is set to the shop's own.
    CatalogStats generate(CatalogOptions options);

private:
    ScratchDatabase db_;
    QByteArray prefix_;
};

}  // namespace tb::bench
