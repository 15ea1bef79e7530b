// The application services whose subsystems are not built yet say so in
// the main log and answer "cannot" instead of faking a success: no e-mail
// looks sent, no SSH tunnel looks started (its caller gets the reason), no
// port looks free.
#include "AppTestSupport.h"

#include "app/ServiceContainers.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"

namespace tb {

using ServiceStubsTest = AppTest;

TEST_F(ServiceStubsTest, ServicesNotBuiltYetSaySoInsteadOfFakingSuccess)
{
    TCommonUtilsMethodsContainer common;
    common.SendSimpleEmail(QStringLiteral("owner@shop.example"), QStringLiteral("Nightly import"),
        QStringLiteral("done"), QStringLiteral("tillbay@shop.example"), QStringLiteral("utf-8"), 0);
    // A caller that goes on to connect through the tunnel learns why there
    // is none, instead of meeting a bare connection error on the port.
    try {
        common.RunSSHClient(QStringLiteral("u"), QStringLiteral("p"), 13306, 3306,
            QStringLiteral("db.shop.example"), 1000, 22, QStringLiteral("ssh.shop.example"), false);
        ADD_FAILURE() << "RunSSHClient raised no error without a tunnel";
    } catch (const std::exception& E) {
        EXPECT_EQ(tb::ExceptionText(E),
            QStringLiteral("Cannot create SSH tunnel: this version opens no tunnel to "
                           "db.shop.example on local port 13306 for a connection check"));
    }
    common.StopSSHClient(13306, 3306, QStringLiteral("db.shop.example"));
    EXPECT_EQ(common.GetFirstFreeLocalPort(3306, QStringLiteral("db.shop.example")), -1);

    CloseLogStreams();
    const QString log = MainLog();
    for (const char* line :
        {"E-mail \"Nightly import\" to owner@shop.example was not sent: sending e-mail is not "
         "supported in this version",
            "RunSSHClient is not supported in this version",
            "StopSSHClient is not supported in this version",
            "GetFirstFreeLocalPort is not supported in this version"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << "\n" << log.toStdString();
}

}  // namespace tb
