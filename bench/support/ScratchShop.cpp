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
    const QString path = QDir(dir).absoluteFilePath(file);
    if (!QFileInfo::exists(path))
        throw std::runtime_error("The OpenCart fixture is missing: " + path.toStdString()
            + " (set TB_FIXTURES_DIR to the folder holding opencart/)");
    return path;
}

ScratchDatabase::ScratchDatabase()
{
    static QAtomicInteger<int> counter;
    name_ = "tb_bench_" + QByteArray::number(::getpid()) + '_'
        + QByteArray::number(counter.fetchAndAddRelaxed(1));
    ServerLogin login = ServerLogin::fromTestEnvironment();
    {
        SqlLink admin(login);
        admin.exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
        admin.exec("CREATE DATABASE " + SqlLink::quotedName(name_) + " CHARACTER SET utf8mb4");
    }
    login.database = QString::fromUtf8(name_);
    link_ = std::make_unique<SqlLink>(login);
}

ScratchDatabase::~ScratchDatabase()
{
    link_.reset();
    try {
        SqlLink(ServerLogin::fromTestEnvironment())
            .exec("DROP DATABASE IF EXISTS " + SqlLink::quotedName(name_));
    } catch (const std::exception&) {
        // The server may be gone already at the end of a failing run.
    }
}

ScratchShop::ScratchShop(const QString& release, const QByteArray& prefix) : prefix_(prefix)
{
    loadOpenCartScript(db_.link(), openCartFixture(release), prefix_);
}

CatalogStats ScratchShop::generate(CatalogOptions options)
{
    options.prefix = prefix_;
    return CatalogGenerator(db_.link(), options).run();
}

}  // namespace tb::bench
