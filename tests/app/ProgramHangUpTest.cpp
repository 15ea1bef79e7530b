// The end of the user's session (the terminal or session leader going away
// sends SIGHUP) closes the real program the normal way: the clean-exit flag
// is set, so the next start does not report an unclean end, and the local
// server goes with it. A signal while the first connect still waits on the
// user ends the program too.
#include "ProgramHome.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace tb {

TEST(ProgramHangUp, TheEndOfTheSessionClosesTheProgramNormally)
{
    ProgramHome home;
    auto first = home.start();
    ASSERT_TRUE(home.waitForLog(QStringLiteral("Connected to \"Sandbox (Sample Data)\"")))
        << home.log().toStdString();
    ::kill(pid_t(first->processId()), SIGHUP);
    EXPECT_EQ(finish(*first), 0);
    EXPECT_EQ(home.countInLog(QStringLiteral("Closed normally")), 1);
    EXPECT_TRUE(home.log().contains(QStringLiteral("local server stopped")));
    EXPECT_FALSE(QFileInfo::exists(home.dataDir() + QStringLiteral("LocalMySQLData/mysqld.pid")));

    auto next = home.start({}, 500);
    EXPECT_EQ(finish(*next), 0);
    EXPECT_EQ(home.countInLog(QStringLiteral("Last program session was closed incorrectly.")), 0);
    EXPECT_EQ(home.countInLog(QStringLiteral("Closed normally")), 2);
}

TEST(ProgramHangUp, ASignalWhileTheFirstConnectWaitsOnTheUserEndsTheProgram)
{
    ProgramHome home;
    // No server program on the path: the first connect fails and the
    // program asks the user what to do.
    home.setVariable(QStringLiteral("PATH"), home.runtimeDir());
    auto run = home.start();
    // The question goes up right after this line; a signal before its event
    // loop runs waits for it.
    ASSERT_TRUE(home.waitForLog(QStringLiteral("Asking the user after a failed connect")))
        << home.log().toStdString();
    ::kill(pid_t(run->processId()), SIGTERM);
    EXPECT_EQ(finish(*run, 30000), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(QStringLiteral("Closed normally")), 0);
}

TEST(ProgramHangUp, ASignalDuringTheStartUpEndsTheProgramOnceItCanAct)
{
    ProgramHome home;
    auto run = home.start();
    // The first start is making its local server and sample shop.
    ASSERT_TRUE(home.waitForLog(QStringLiteral("Local server folder ")))
        << home.log().toStdString();
    ::kill(pid_t(run->processId()), SIGTERM);
    EXPECT_EQ(finish(*run), 0) << home.log().toStdString();
    EXPECT_EQ(home.countInLog(QStringLiteral("Signal 15: closing down")), 1);
    EXPECT_FALSE(QFileInfo::exists(home.dataDir() + QStringLiteral("LocalMySQLData/mysqld.pid")));
}

}  // namespace tb
