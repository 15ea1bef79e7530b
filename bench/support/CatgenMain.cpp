// tb-catgen: fills an OpenCart database with a generated shop for benchmarks
// and load tests, optionally creating and loading the database first.
#include "CatalogGenerator.h"
#include "ScratchShop.h"
#include "SqlLink.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

// Text that is no whole number, an empty value or one too large for 64 bits leaves ok false; a
// negative number parses but fails the second test. So "abc", "" and "-5" all end in the
// exception.
qint64 count(const QCommandLineParser& p, const QString& name)
{
    bool ok = false;
    const qint64 n = p.value(name).toLongLong(&ok);
    if (!ok || n < 0)
        throw std::runtime_error("--" + name.toStdString() + " needs a whole number >= 0");
    return n;
}

// The counts, the ratio and the seed are checked before the server is contacted, so a mistyped
// number stops the run before a database is created. Only then comes the optional fixture load,
// and the generator last.
int run(const QCoreApplication& app)
{
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Fills an OpenCart database with generated products, customers and orders. "
                       "Server options default to the TB_TEST_MYSQL_* variables."));
    p.addHelpOption();
    // def is what p.value() returns when the option is not given. Without it an absent option
    // reads as an empty string, which the code below takes as "not set".
    const auto opt = [&](const char* name, const char* help, const char* value,
                         const QString& def = {}) {
        p.addOption(QCommandLineOption(
            QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value), def));
    };
    // The environment supplies only the default, so an option on the command line wins over it.
    opt("socket", "Unix socket of the server.", "path",
        qEnvironmentVariable("TB_TEST_MYSQL_SOCKET"));
    opt("host", "Server host (when no socket).", "host",
        qEnvironmentVariable("TB_TEST_MYSQL_HOST", QStringLiteral("127.0.0.1")));
    opt("port", "Server port.", "port",
        qEnvironmentVariable("TB_TEST_MYSQL_PORT", QStringLiteral("3306")));
    opt("user", "User name.", "name",
        qEnvironmentVariable("TB_TEST_MYSQL_USER", QStringLiteral("root")));
    opt("password", "Password.", "password", qEnvironmentVariable("TB_TEST_MYSQL_PASSWORD"));
    opt("database", "The database to fill (created with --load-fixture).", "name");
    opt("prefix", "Table prefix (default: detected; oc_ with --load-fixture).", "prefix");
    opt("load-fixture", "Create the database and load OpenCart 2302 or 3038 into it first.",
        "release");
    opt("fixtures-dir", "Folder holding opencart/*.sql (default: TB_FIXTURES_DIR).", "path");
    opt("products", "Products to add.", "n", QStringLiteral("0"));
    opt("customers", "Customers to add.", "n", QStringLiteral("0"));
    opt("orders-per-customer", "Orders per added customer (may be fractional).", "ratio",
        QStringLiteral("0"));
    opt("seed", "Seed of the generated rows.", "n", QStringLiteral("1"));
    opt("customer-password", "Password every generated customer logs in with.", "password",
        QString::fromUtf8(CatalogOptions().customerPassword));
    // process() exits the program itself for --help and for an unknown option, so the code below
    // sees only a command line that parsed.
    p.process(app);

    ServerLogin login;
    login.socket = p.value(QStringLiteral("socket"));
    login.host = p.value(QStringLiteral("host"));
    login.port = p.value(QStringLiteral("port")).toInt();
    login.user = p.value(QStringLiteral("user"));
    login.password = p.value(QStringLiteral("password"));
    const QString database = p.value(QStringLiteral("database"));
    if (database.isEmpty())
        throw std::runtime_error("--database is required");

    CatalogOptions options;
    options.prefix = p.value(QStringLiteral("prefix")).toUtf8();
    options.products = count(p, QStringLiteral("products"));
    options.customers = count(p, QStringLiteral("customers"));
    bool ok = false;
    // Fractions are allowed because the ratio is multiplied by the customer count before rounding:
    // 1000 customers at 0.25 give 250 orders.
    options.ordersPerCustomer = p.value(QStringLiteral("orders-per-customer")).toDouble(&ok);
    if (!ok || options.ordersPerCustomer < 0)
        throw std::runtime_error("--orders-per-customer needs a number >= 0");
    options.seed = p.value(QStringLiteral("seed")).toULongLong(&ok);
    if (!ok)
        throw std::runtime_error("--seed needs a whole number >= 0");

    options.customerPassword = p.value(QStringLiteral("customer-password")).toUtf8();

    const QString release = p.value(QStringLiteral("load-fixture"));
    if (!release.isEmpty()) {
        if (release != QLatin1String("2302") && release != QLatin1String("3038"))
            throw std::runtime_error("--load-fixture takes 2302 or 3038");
        // Looked up before CREATE DATABASE, so an exception here leaves no empty database behind.
        const QString script = openCartFixture(release, p.value(QStringLiteral("fixtures-dir")));
        // The loader needs a concrete prefix to rename to, so an empty one cannot stand for
        // detection here as it does in CatalogOptions.
        const QByteArray prefix = options.prefix.isEmpty() ? QByteArray("oc_") : options.prefix;
        // Connects before login.database is set, as the target does not exist yet. The CREATE
        // DATABASE below has no IF NOT EXISTS, so a name already taken ends the run.
        SqlLink admin(login);
        // Never into an existing database: a typo must not touch a real shop.
        admin.exec(
            "CREATE DATABASE " + SqlLink::quotedName(database.toUtf8()) + " CHARACTER SET utf8mb4");
        // The new database is selected on a second connection, which closes with this block.
        // Session settings changed while loading therefore do not reach the generator's connection
        // below.
        login.database = database;
        SqlLink link(login);
        loadOpenCartScript(link, script, prefix);
        options.prefix = prefix;
        std::printf("Loaded OpenCart %s into %s\n", qPrintable(release), qPrintable(database));
    }

    login.database = database;
    SqlLink link(login);
    const CatalogStats stats = CatalogGenerator(link, options).run();
    for (auto it = stats.rows.cbegin(); it != stats.rows.cend(); ++it)
        std::printf(
            "%-24s %10lld rows\n", it.key().constData(), static_cast<long long>(it.value()));
    // A first id of 0 marks a kind of which none were made, and its line is left out. 250 products
    // following id 49 print as "product ids 50..299".
    const auto range = [](const char* what, qint64 first, qint64 last) {
        if (first != 0)
            std::printf("%s %lld..%lld\n", what, static_cast<long long>(first),
                static_cast<long long>(last));
    };
    range("product ids", stats.firstProductId, stats.lastProductId);
    range("customer ids", stats.firstCustomerId, stats.lastCustomerId);
    range("order ids", stats.firstOrderId, stats.lastOrderId);
    std::printf(
        "%lld rows, %.1f MB in %d statements; products %.2f s, customers and orders %.2f s\n",
        static_cast<long long>(stats.totalRows()), static_cast<double>(stats.bytes) / 1e6,
        stats.statements, stats.productSeconds, stats.customerSeconds);
    return 0;
}

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    // The application object has to exist before run() calls process(), which reads the arguments
    // from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tb-catgen"));
    // Errors travel as exceptions up to here, where they become one line on stderr and exit status
    // 1.
    try {
        return run(app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tb-catgen: %s\n", e.what());
        return 1;
    }
}
