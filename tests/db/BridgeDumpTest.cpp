// SQL dumps made by the bridge file: inline and in fragments, restored into
// another database with the same rows.
#include "db/BridgeUrlBase.h"
#include "foundation/KqHTTP.h"

#include "support/BridgeTestEnv.h"
#include "support/TestServer.h"

#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

using namespace tb;

namespace {

struct ShopTables {
    tbtest::BridgeEnv env = tbtest::bridgeEnv();
    QString prefix = QStringLiteral("tbd%1_").arg(
        QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    tbtest::RawConnection shop{env.database};
    ShopTables()
    {
        shop.exec(QStringLiteral("CREATE TABLE `%1product` (id INT PRIMARY KEY, name VARCHAR(100), "
                                 "data BLOB, price DECIMAL(10,2) NULL) CHARACTER SET utf8mb4")
                      .arg(prefix));
        for (int i = 0; i < 120; ++i)
            shop.exec(
                QStringLiteral("INSERT INTO `%1product` VALUES (%2, 'Grüße %2 — O''Brien \\\\ €', "
                               "UNHEX(REPEAT('00FF27225C0A', %3)), %4)")
                    .arg(prefix)
                    .arg(i)
                    .arg(i % 7)
                    .arg(i % 5 == 0 ? QStringLiteral("NULL") : QString::number(i * 1.25)));
    }
    ~ShopTables()
    {
        try {
            shop.exec(QStringLiteral("DROP TABLE IF EXISTS `%1product`").arg(prefix));
        } catch (...) {
        }
    }
    QString hash() const
    {
        return TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    }
    QString url(const QString& task) const
    {
        return GetBridgeUrlBase().GenerateBridgeUrl(env.url, false).AddTaskParam(task).GetUrl();
    }
};

const QString kDigest = QStringLiteral("SELECT MD5(GROUP_CONCAT(id, '|', name, '|', HEX(data), "
                                       "'|', IFNULL(price, 'null') ORDER BY id)) "
                                       "FROM `%1product`");

}  // namespace

TEST(BridgeDump, FragmentedDumpRestoresTheSameRows)
{
    ShopTables t;
    TKqHTTP http;
    const QString request = GetBridgeUrlBase()
                                .GenerateBridgeUrl(t.env.url, false)
                                .AddTaskParam(QStringLiteral("get_sql"))
                                .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
                                .AddHashParam(false, t.hash())
                                .AddRandomParam()
                                .AddParam(QStringLiteral("db_prefix"), t.prefix)
                                .GetUrl();
    const QString header = QString::fromUtf8(http.Get(request));
    const QStringList lines = header.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << header.toStdString();
    ASSERT_EQ(lines.at(0), QStringLiteral("0")) << header.toStdString();
    const QStringList info = lines.at(1).split(QLatin1Char('|'));
    ASSERT_EQ(info.size(), 4);
    const int count = info.at(1).toInt();
    const qint64 size = info.at(2).toLongLong();
    EXPECT_GT(count, 1);
    const QString name = lines.at(2).section(QLatin1Char('|'), 0, 0);

    QByteArray dump;
    for (int position = 0; position < count; ++position) {
        const QString fragment =
            GetBridgeUrlBase()
                .GenerateBridgeUrl(t.env.url, false)
                .AddTaskParam(QStringLiteral("get_sql_file"))
                .AddHashParam(false, t.hash())
                .AddParam(QStringLiteral("filename"), name)
                .AddParam(QStringLiteral("position"), QString::number(position))
                .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
                .AddRandomParam()
                .GetUrl();
        dump += http.Get(fragment);
        EXPECT_FALSE(http.ResponseHeader(QStringLiteral("Content-Length-Alternative")).isEmpty());
    }
    EXPECT_EQ(dump.size(), size);

    tbtest::ScratchDatabase copy(QStringLiteral("dump"));
    copy.connection().execScript(dump);
    EXPECT_EQ(copy.scalar(kDigest.arg(t.prefix)), t.shop.scalar(kDigest.arg(t.prefix)));
    EXPECT_EQ(
        copy.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1product`").arg(t.prefix)).toInt(), 120);

    // Progress reports the end; only names the bridge made are served.
    const QString progress = GetBridgeUrlBase()
                                 .GenerateBridgeUrl(t.env.url, false)
                                 .AddTaskParam(QStringLiteral("get_sql_progress"))
                                 .AddHashParam(false, t.hash())
                                 .AddRandomParam()
                                 .GetUrl();
    EXPECT_TRUE(QString::fromUtf8(http.Get(progress)).startsWith(QStringLiteral("1|{")));
    for (const QString& bad :
        {QStringLiteral("../config.php"), QStringLiteral("tb_dump_0000000000000000.sql"),
            QStringLiteral("tb_session_keys.json")}) {
        const QString link = GetBridgeUrlBase()
                                 .GenerateBridgeUrl(t.env.url, false)
                                 .AddTaskParam(QStringLiteral("get_sql_file"))
                                 .AddHashParam(false, t.hash())
                                 .AddParam(QStringLiteral("filename"), bad)
                                 .AddParam(QStringLiteral("position"), QStringLiteral("0"))
                                 .GetUrl();
        EXPECT_THROW(http.Get(link), EKqHttpProtocolError) << bad.toStdString();
    }
}

TEST(BridgeDump, SmallDumpComesInline)
{
    ShopTables t;
    TKqHTTP http;
    const QString request =
        GetBridgeUrlBase()
            .GenerateBridgeUrl(t.env.url, false)
            .AddTaskParam(QStringLiteral("get_sql"))
            .AddParam(QStringLiteral("package_size"), QString::number(4096 * 1024))
            .AddHashParam(false, t.hash())
            .AddRandomParam()
            .AddParam(QStringLiteral("db_prefix"), t.prefix)
            .GetUrl();
    const QByteArray reply = http.Get(request);
    ASSERT_TRUE(reply.startsWith("0\n0\n")) << reply.left(200).toStdString();
    tbtest::ScratchDatabase copy(QStringLiteral("dump"));
    copy.connection().execScript(reply.mid(4));
    EXPECT_EQ(copy.scalar(kDigest.arg(t.prefix)), t.shop.scalar(kDigest.arg(t.prefix)));
    // Without authentication nothing is dumped.
    const QString anonymous = GetBridgeUrlBase()
                                  .GenerateBridgeUrl(t.env.url, false)
                                  .AddTaskParam(QStringLiteral("get_sql"))
                                  .AddRandomParam()
                                  .GetUrl();
    EXPECT_THROW(http.Get(anonymous), EKqHttpProtocolError);
}
