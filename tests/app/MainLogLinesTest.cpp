// The main log's lines read as sentences: the window lines name the user
// (the desktop's, while nobody signs in) and the window, the table-prefix
// check names the table it missed, and a connect sums up what the shop's
// database lacks in one line. The real services and, for the connect, the
// real program on its sample shop.
#include "AppTestSupport.h"
#include "ProgramHome.h"

#include "app/CoreCommonUtils.h"
#include "app/DialogBase.h"
#include "foundation/Log.h"
#include "foundation/TbEnvironment.h"

namespace tb {

namespace {

class MainLogLinesTest : public AppTest { };

}  // namespace

TEST_F(MainLogLinesTest, WindowLinesNameTheUserAndTheWindow)
{
    const auto services = std::make_shared<TCoreCommonUtilsMethods>();
    SetCommonUtilsMethods(services);
    ASSERT_FALSE(GetWindowsUserName().isEmpty());
    {
        TfmDialogBase dialog(nullptr, QStringLiteral("Copying options"));
        dialog.show();
        dialog.close();
    }
    Logs.reset();  // the closing lines too
    const QString user = u'"' + GetWindowsUserName() + u'"';
    const QString log = MainLog();
    for (const QString& line : {
             QStringLiteral("[%AL%]: User %1 try to create \"Copying options\" dialog form"),
             QStringLiteral("[%AL%]: User %1 showing \"Copying options\" dialog form"),
             QStringLiteral("[%AL%]: User %1 closing \"Copying options\" dialog form"),
             QStringLiteral("[%AL%]: User %1 destroying \"Copying options\" dialog form"),
         })
        EXPECT_TRUE(log.contains(line.arg(user))) << line.arg(user).toStdString() << "\n"
                                                  << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("User \"\""))) << log.toStdString();
}

TEST(MainLogLines, AConnectNamesTheTableThePrefixLacksAndSumsUpTheMissingSchemaInOneLine)
{
    ProgramHome home;
    auto run = home.start({}, 500);
    ASSERT_EQ(finish(*run, 120000), 0) << home.log().toStdString();
    const QString log = home.log();
    const int connects = home.countInLog(QStringLiteral("Connected to \"Sandbox (Sample Data)\""));
    ASSERT_GE(connects, 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("[Required table not found: ]"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("required field not found"))) << log.toStdString();
    // The sample profile names no prefix; its tables have "oc_".
    EXPECT_TRUE(log.contains(QStringLiteral(
        "[Store Compatibility Check]: The profile's table prefix \"\" does not fit (no table "
        "\"address\"): the shop's tables have the prefix \"oc_\"")))
        << log.toStdString();
    EXPECT_EQ(
        home.countInLog(QStringLiteral("[Store Compatibility Check]: Not in this database: ")),
        connects)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("table(s): oc_affiliate, oc_affiliate_transaction, ")))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("column(s): oc_address.company_id, oc_address.tax_id, ")))
        << log.toStdString();
}

}  // namespace tb
