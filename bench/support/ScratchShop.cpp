/*
 * Creates a MySQL database per benchmark, loads an OpenCart script into it and has
 * CatalogGenerator fill it. ScratchShop does its SQL through the link owned by its
 * ScratchDatabase, and recreating the database replaces that link. A scratch shop loads its script
 * on construction and is dropped on destruction. A kept shop waits for generate, which compares a
 * text describing the wanted generation with the one stored in the database and then reuses,
 * rebuilds or refuses it.
 */
#include "ScratchShop.h"

#include <QtCore/QAtomicInteger>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <stdexcept>
#include <unistd.h>

namespace tb::bench {

QString openCartFixture(const QString& release, const QString& folder)
{
    if (release != QLatin1String("2302") && release != QLatin1String("3038"))
        throw std::runtime_error(
            "Unknown OpenCart fixture '" + release.toStdString() + "': 2302 or 3038");
    QString dir = folder;
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TB_FIXTURES_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral(TB_DEFAULT_FIXTURES_DIR);
    const QString file = release == QLatin1String("2302")
        ? QStringLiteral("opencart/opencart-2.3.0.2.sql")
        : QStringLiteral("opencart/opencart-3.0.3.8.sql");
    // Made absolute so that the error below names the exact place, whatever the working directory.
    const QString path = QDir(dir).absoluteFilePath(file);
    if (!QFileInfo::exists(path))
        throw std::runtime_error("The OpenCart fixture is missing: " + path.toStdString()
            + " (set TB_FIXTURES_DIR to the folder holding opencart/)");
    return path;
}

ScratchDatabase::ScratchDatabase() : ScratchDatabase(QByteArray()) { }

ScratchDatabase::ScratchDatabase(const QByteArray& keptName)
    : name_(keptName), kept_(!keptName.isEmpty())
{
    if (!kept_) {
        // The process id separates processes and the counter separates objects within one, so the
        // first name in process 812 is tb_bench_812_0. Relaxed order is enough, as only distinct
        // numbers matter.
        static QAtomicInteger<int> counter;
        name_ = "tb_bench_" + QByteArray::number(::getpid()) + '_'
            + QByteArray::number(counter.fetchAndAddRelaxed(1));
    }
    // A scratch name can come round again when the system reuses a process id, so leftovers under
    // it are dropped first. A kept database must keep its content here.
    open(!kept_);
}

// Also replaces an open link: a reference obtained from link() earlier is dangling afterwards.
void ScratchDatabase::open(bool dropFirst)
{
    link_.reset();
    ServerLogin login = ServerLogin::fromTestEnvironment();
    {
        // The admin link uses the login before our database name is put in, since that database
        // may not exist yet. The name goes in only after CREATE has succeeded.
        SqlLink admin(login);
        if (dropFirst)
            admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
        admin.exec("CREATE DATABASE IF NOT EXISTS " + SqlLink::quotedName(name_)
            + " CHARACTER SET utf8mb4");
    }
    login.database = QString::fromUtf8(name_);
    link_ = std::make_unique<SqlLink>(login);
}

void ScratchDatabase::recreate()
{
    open(true);
}

ScratchDatabase::~ScratchDatabase()
{
    // Our own connection is closed before the database under it is dropped.
    link_.reset();
    if (kept_)
        return;
    // An exception leaving a destructor would end the program, so a failed drop is swallowed.
    try {
        SqlLink(ServerLogin::fromTestEnvironment())
            .exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
    } catch (const std::exception&) {
        // The server may be gone already at the end of a failing run.
    }
}

namespace {

// The table of a kept shop that names the generation finished in it.
const QByteArray kKeptMark = "tb_bench_kept";

// Identifies a generation, for example "3038 products=1000 customers=20 orders=1.5 seed=42
// prefix=oc_". It is compared byte for byte, so changing the format makes existing kept shops
// count as different. An option left out of it cannot trigger a rebuild.
QByteArray generationText(const QString& release, const CatalogOptions& o)
{
    return release.toUtf8() + " products=" + QByteArray::number(o.products)
        + " customers=" + QByteArray::number(o.customers)
        + " orders=" + QByteArray::number(o.ordersPerCustomer, 'g', 10)
        + " seed=" + QByteArray::number(o.seed) + " prefix=" + o.prefix;
}

}  // namespace

ScratchShop::ScratchShop(const QString& release, const QByteArray& prefix)
    : release_(release), prefix_(prefix)
{
    load();
}

ScratchShop::ScratchShop(
    const QString& release, const QByteArray& prefix, const QByteArray& keptName)
    : release_(release), db_(keptName), prefix_(prefix)
{
    // A kept shop is loaded (or kept as it is) by generate, which knows what it must hold.
    if (!db_.kept())
        load();
}

void ScratchShop::load()
{
    loadOpenCartScript(db_.link(), openCartFixture(release_), prefix_);
}

CatalogStats ScratchShop::generate(CatalogOptions options)
{
    // Set before the generation text is built, as the prefix is part of that text.
    options.prefix = prefix_;
    reused_ = false;
    if (!db_.kept())
        return CatalogGenerator(db_.link(), options).run();
    const QByteArray wanted = generationText(release_, options);
    // Asks the schema first, because selecting from a missing mark table would be an SQL error.
    const QList<QList<QByteArray>> mark = db_.link().rows(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() AND "
        "table_name = '"
        + kKeptMark + "'");
    if (!mark.isEmpty()) {
        const QList<QList<QByteArray>> held =
            db_.link().rows("SELECT generation FROM " + kKeptMark);
        if (!held.isEmpty() && held.first().value(0) == wanted) {
            reused_ = true;
            CatalogStats stats;
            const QList<QList<QByteArray>> ids = db_.link().rows(
                "SELECT MIN(product_id), MAX(product_id) FROM " + prefix_ + "product");
            if (!ids.isEmpty()) {
                stats.firstProductId = ids.first().value(0).toLongLong();
                stats.lastProductId = ids.first().value(1).toLongLong();
            }
            return stats;
        }
    }
    // Something else (or a generation cut short): made anew, but only in a
    // database of our own naming; one named by hand may hold a real shop.
    if (!db_.name().startsWith("tb_kept_")) {
        const QList<QList<QByteArray>> tables = db_.link().rows(
            "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = DATABASE()");
        if (!tables.isEmpty() && tables.first().value(0) != "0")
            throw std::runtime_error("The database " + db_.name().toStdString()
                + " holds tables but not a shop generated as " + wanted.toStdString()
                + "; it is left as it is");
    }
    // Order matters: the script needs the fresh link that recreate opens, and the generator needs
    // the script's tables.
    db_.recreate();
    load();
    const CatalogStats stats = CatalogGenerator(db_.link(), options).run();
    // The mark comes last, so a run that fails earlier leaves none and its half-filled shop is not
    // reused.
    db_.link().exec("CREATE TABLE " + kKeptMark + " (generation VARCHAR(255) NOT NULL)");
    db_.link().exec("INSERT INTO " + kKeptMark + " VALUES ('" + wanted + "')");
    return stats;
}

QByteArray keptShopName(const QString& release, qint64 products, quint64 seed, qint64 customers)
{
    const QByteArray keep = qgetenv("TB_BENCH_KEEP_SHOPS");
    if (keep.isEmpty() || keep == "0")
        return {};
    // A database name of one's own (a shop generated with tb-catgen beforehand).
    if (keep != "1")
        return keep;
    // The start "tb_kept_" is what generate tests before it drops a filled database, so both must
    // change together. Orders per customer and prefix are not in the name: runs differing only in
    // those share one database and rebuild it in turn.
    QByteArray name = "tb_kept_" + release.toUtf8() + '_' + QByteArray::number(products) + '_'
        + QByteArray::number(seed);
    if (customers > 0)
        name += "_c" + QByteArray::number(customers);
    return name;
}

}  // namespace tb::bench
