// The idle log-out on a clock the test moves: the user's minutes, at least
// five; a sign of the user starts the period again; an open modal dialog
// holds it back; when it passes, the user is logged out without a question
// and the shop locks. A user without it is never logged out.

#include "UserAccessTestSupport.h"

#include <QtTest/QSignalSpy>

namespace tb {

using namespace tb::accesstest;

TEST_F(UserAccessShopTest, AnIdleUserIsLoggedOutAfterTheLargerOfTheMinutesAndFive)
{
    OpenShop();
    Protect();
    AddClerk(QStringLiteral("Idle-1"), {13});
    struct Case {
        int isLogout;
        int minutes;
        qint64 expectedMinutes;
    } cases[] = {{1, 0, 5}, {1, 3, 5}, {1, 20, 20}, {0, 20, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        Db->exec(QStringLiteral("UPDATE tb_admin_users SET is_logout = %1, logout_time = %2 WHERE "
                                "user_name = 'clerk'")
                     .arg(c.isLogout)
                     .arg(c.minutes));
        RecordingAccessUi ui;
        TCustomUserAccessManager& manager = NewManager(&ui);
        ui.onDialog = [&](const TLoginDialogRequest&) {
            return manager.LoginUser(QStringLiteral("clerk"), QStringLiteral("Idle-1")).Ok;
        };
        ASSERT_TRUE(manager.LoginOnStart());
        const qint64 period = c.expectedMinutes * 60 * 1000;
        EXPECT_EQ(manager.LogoutIntervalMs(), period);
        QSignalSpy loggedOut(&manager, &TCustomUserAccessManager::LoggedOut);
        if (period == 0) {
            Now += 24 * 3600 * 1000;
            manager.CheckLogoutTimer();
            EXPECT_TRUE(manager.LoggedIn());
            continue;
        }
        Now += period - 1;
        manager.CheckLogoutTimer();
        EXPECT_TRUE(manager.LoggedIn());
        // A mouse move: the period starts again.
        manager.NotifyUserActivity();
        Now += period - 1;
        manager.CheckLogoutTimer();
        EXPECT_TRUE(manager.LoggedIn());
        // A modal dialog open: the period starts again instead.
        ui.modal = true;
        Now += period;
        manager.CheckLogoutTimer();
        EXPECT_TRUE(manager.LoggedIn());
        ui.modal = false;
        Now += period - 1;
        manager.CheckLogoutTimer();
        EXPECT_TRUE(manager.LoggedIn());
        Now += 1;
        manager.CheckLogoutTimer();
        EXPECT_FALSE(manager.LoggedIn());
        EXPECT_TRUE(ui.locked);
        ASSERT_EQ(loggedOut.count(), 1);
        EXPECT_FALSE(loggedOut.at(0).at(0).toBool());
        EXPECT_FALSE(manager.LogoutTimerActive());
        // Work that must not be interrupted stops the timer around it.
        ASSERT_TRUE(manager.LoginOnStart());
        manager.StopLogoutTimer();
        Now += 10 * period;
        manager.CheckLogoutTimer();
        EXPECT_TRUE(manager.LoggedIn());
        manager.StartLogoutTimer();
        EXPECT_EQ(manager.LogoutIntervalMs(), period);
    }
}

}  // namespace tb
