// The catalogue write-back from a scheduled task: the scheduled-task program
// with no display runs the test add-on's task, which hands in its packet and
// returns at once; the products are written before the process ends.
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

QString CatalogTaskArg(const char* AName, const QString& AValue)
{
    return u'/' + QLatin1String(AName) + QStringLiteral("=\"") + AValue + u'"';
}

class CatalogBridgeTaskTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        Home.useTestAddon(QStringLiteral(TB_TESTADDON_DIR "/libtestaddon.so"));
    }

    ProgramHome Home;
    HomeSettingsScope Scope{Home};
};

TEST_P(CatalogBridgeTaskTest, TheTaskProgramWritesThePacketBeforeItEnds)
{
    test::ScratchDatabase shop(QStringLiteral("catalogtask"));
    shop.loadOpenCart(GetParam());
    TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("Catalogue shop"));
    test::PointAtTestServer(profile, shop.name());
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());

    ASSERT_TRUE(QDir().mkpath(Home.dataDir()));
    const QString packet = Home.dataDir() + QStringLiteral("catalog-packet.xml");
    const QString script = Home.dataDir() + QStringLiteral("catalog-task.txt");
    const auto write = [](const QString& AName, const QString& AText) {
        QFile file(AName);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(AText.toUtf8()) >= 0;
    };
    ASSERT_TRUE(write(packet,
        QStringLiteral(
            "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"ProductId\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateProduct\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"Product\" fieldtype=\"string\" WIDTH=\"255\" required=\"true\"/>"
            "<FIELD attrname=\"UpdateShortDescr\" fieldtype=\"i4\" required=\"true\"/>"
            "<FIELD attrname=\"ShortDescr\" fieldtype=\"string\" WIDTH=\"255\" required=\"true\"/>"
            "<FIELD attrname=\"upc\" fieldtype=\"string\" WIDTH=\"64\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>"
            "<ROW ProductId=\"28\" UpdateProduct=\"1\" Product=\"Named by the task\" "
            "UpdateShortDescr=\"1\" ShortDescr=\"First\\nSecond\" upc=\" TASK-28 \"/>"
            "<ROW ProductId=\"29\" UpdateProduct=\"1\" Product=\"Also by the task\"/>"
            "</ROWDATA></DATAPACKET>")));
    ASSERT_TRUE(write(script, QStringLiteral("catalog-write ") + packet + u'\n'));
    Home.setVariable(QStringLiteral("TB_TESTADDON_TASK_SCRIPT"), script);

    auto task = Home.startTask({CatalogTaskArg("auto_task", QStringLiteral("testaddon.task")),
        CatalogTaskArg("config", QStringLiteral("First config")),
        CatalogTaskArg("connect", QStringLiteral("Catalogue shop"))});
    EXPECT_EQ(finish(*task, 180000), TbExit::Normal)
        << QString::fromLocal8Bit(task->readAllStandardError()).toStdString();
    EXPECT_TRUE(Home.addonOutput().contains(QStringLiteral("catalog-write")))
        << Home.addonOutput().toStdString();
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY product_id) FROM "
                                         "oc_product_description WHERE product_id IN (28, 29) "
                                         "AND language_id = 1"))
                  .toString(),
        QStringLiteral("Named by the task,Also by the task"))
        << Home.log()
               .mid(Home.log().indexOf(QStringLiteral("OnUpdateProducts")) - 600, 900)
               .toStdString();
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                         "product_id = 28 AND language_id = 1"))
                  .toString(),
        QStringLiteral("First&lt;br&gt;Second"));
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT upc FROM oc_product WHERE product_id = 28")).toString(),
        QStringLiteral("TASK-28"));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, CatalogBridgeTaskTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb
