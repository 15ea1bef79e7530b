/*
 * Fills a shop database with generated catalog data over one SQL link, and can first load an SQL
 * script under another table prefix. A run reads the shop's reference data, then generates
 * products and after them customers with orders, timing each step. Both steps get the same
 * context, which carries the link, options, random source and statistics. Failures surface as
 * exceptions, and nothing here rolls back what was already written.
 */
#include "CatalogGenerator.h"

#include "GeneratorParts.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <cstdio>
#include <stdexcept>

namespace tb::bench {

qint64 CatalogStats::totalRows() const
{
    qint64 n = 0;
    for (qint64 v : rows)
        n += v;
    return n;
}

void GeneratorContext::finish(const char* table, InsertBatch& batch)
{
    batch.finish();
    // A batch that does not exist returns here, so its table gets no zero entry in the row counts.
    if (!batch.exists())
        return;
    stats.rows[QByteArray(table)] += batch.rowsWritten();
    stats.bytes += batch.bytesSent();
    stats.statements += batch.statements();
}

QByteArray sqlDate(qint64 secs)
{
    return sqlDateTime(secs).left(10);
}

QByteArray sqlDateTime(qint64 secs)
{
    // Rounds down before 1970 too, keeping the time of day non-negative: -1 second gives day -1
    // and rest 86399, so 1969-12-31 23:59:59.
    const qint64 days = secs >= 0 ? secs / kDay : (secs - kDay + 1) / kDay;
    const qint64 rest = secs - days * kDay;
    const QDate d = QDate::fromJulianDay(days + 2440588);  // 1970-01-01
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
        static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
        static_cast<int>(rest % 60));
    return QByteArray(text);
}

CatalogGenerator::CatalogGenerator(SqlLink& link, CatalogOptions options)
    : link_(link), options_(std::move(options))
{
}

CatalogStats CatalogGenerator::run()
{
    if (options_.products < 0 || options_.customers < 0 || options_.ordersPerCustomer < 0)
        throw std::runtime_error("Counts must not be negative");
    // Generated values must fit their columns: fail rather than be cut.
    link_.exec("SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION'");
    const ShopReference shop = ShopReference::load(link_, options_.prefix);
    CatalogStats stats;
    ShopRandom random(options_.seed);
    GeneratorContext c{link_, shop, options_, random, stats, options_.reference.toSecsSinceEpoch()};

    QElapsedTimer timer;
    timer.start();
    generateProducts(c);
    stats.productSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    timer.restart();
    generateCustomersAndOrders(c);
    stats.customerSeconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    return stats;
}

void loadOpenCartScript(SqlLink& link, const QString& scriptPath, const QByteArray& prefix)
{
    // The prefix goes into the SQL text unescaped, so it is checked before anything is read or
    // executed.
    if (!validTablePrefix(prefix))
        throw std::runtime_error("Invalid table prefix '" + prefix.toStdString()
            + "': only letters, digits and underscores");
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read the OpenCart script " + scriptPath.toStdString()
            + ": " + file.errorString().toStdString());
    QByteArray text = file.readAll();
    // Only names right after a backquote are renamed.
    if (prefix != "oc_")
        text.replace("`oc_", "`" + prefix);
    // This mode outlasts the load on this link; run() sets its own strict mode.
    link.exec("SET SESSION sql_mode = ''");
    QByteArray statement;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith("--"))
            continue;
        statement += line;
        statement += '\n';
        // Only a semicolon at a line's end closes a statement; one inside a line does not.
        if (trimmed.endsWith(';')) {
            link.exec(statement);
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty())
        link.exec(statement);
}

}  // namespace tb::bench
