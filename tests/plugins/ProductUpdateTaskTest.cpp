// Product insert/update from a scheduled task: the scheduled-task program,
// which has no shop core of its own, finds products by their code in the
// form the shop stores it and writes the texts (its own and those the host
// writes for an add-on) as the shop's forms do.
#include "app/ProgramHome.h"
#include "app/TaskCommandLine.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {
namespace {

QString UpdateTaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

class ProductUpdateTaskTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_DIR "/libtestaddon.so"));
    }

    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

TEST_P(ProductUpdateTaskTest, TheTaskProgramFindsProductsByCodeAndWritesTextsAsTheShopStoresThem)
{
    test::ScratchDatabase shop(QStringLiteral("updatetask"));
    shop.loadOpenCart(GetParam());
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("Update shop"));
    test::PointAtTestServer(profile, shop.name());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    const QString products =
        shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toString();

    ASSERT_TRUE(QDir().mkpath(Home.dataDir()));
    const QString script = Home.dataDir() + QStringLiteral("update-task.txt");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The second record may only modify: it finds the first by its code,
        // which holds a character the shop stores escaped.
        file.write("update-product ProductCode=T&T-1\tProductName=Tom & Jerry\tActive=1\t"
                   "Price=9.5\tQuantity=3\tUpdateType=0\n"
                   "update-product ProductCode=T&T-1\tPrice=12\tUpdateType=2\n"
                   // A column written by the host's own call.
                   "update 0 28 model O'Brien \"x\"\n");
    }
    Home.setVariable(QStringLiteral("TB_TESTADDON_TASK_SCRIPT"), script);

    auto task = Home.startTask({UpdateTaskArg("auto_task", QStringLiteral("testaddon.task")),
        UpdateTaskArg("config", QStringLiteral("First config")),
        UpdateTaskArg("connect", QStringLiteral("Update shop"))});
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();

    const QString id =
        shop.scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toString();
    EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("product %1 0 T&T-1").arg(id)))
        << Home.addonOutput().toStdString();
    EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("product %1 1 T&T-1").arg(id)))
        << Home.addonOutput().toStdString();
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(),
        products.toInt() + 1);
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT CONCAT(model, '|', price, '|', quantity) FROM "
                                         "oc_product WHERE product_id = %1")
                              .arg(id))
                  .toString(),
        QStringLiteral("T&amp;T-1|12.0000|3"));
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE "
                                         "product_id = %1 AND language_id = 1")
                              .arg(id))
                  .toString(),
        QStringLiteral("Tom &amp; Jerry"));
    EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("updated")))
        << Home.addonOutput().toStdString();
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 28"))
                  .toString(),
        QStringLiteral("O'Brien &quot;x&quot;"));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ProductUpdateTaskTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb
