// The task manager's wait box offscreen: the other windows are disabled for
// the wait and enabled again after it, the box shows only when the wait
// lasts, and its Cancel ends the wait.

#include "transfer/ui/FTPManagerDialogs.h"

#include "support/WaitUntil.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace tb::transferuitest {

namespace {

QProgressDialog* FTPManagerDialogsBox()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QProgressDialog*>(window); box && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST(FTPManagerDialogs, AWaitDisablesTheWindowsShowsItsBoxWhenItLastsAndCancels)
{
    QWidget window;
    window.show();
    // No box before the delay, however slowly the test runs.
    TFTPManagerDialogs dialogs(3600 * 1000);

    // A short wait shows nothing; nested waits are one.
    dialogs.BeginWait(QStringLiteral("Listing..."), true);
    dialogs.BeginWait(QString(), true);
    EXPECT_FALSE(window.isEnabled());
    EXPECT_FALSE(dialogs.WaitCancelled());
    EXPECT_EQ(FTPManagerDialogsBox(), nullptr);
    dialogs.EndWait();
    EXPECT_FALSE(window.isEnabled());

    // A long one shows its box, whose Cancel ends the wait.
    dialogs.SetShowAfterMs(0);
    ASSERT_TRUE(test::SpinUntil([&] {
        EXPECT_FALSE(dialogs.WaitCancelled());
        return FTPManagerDialogsBox() != nullptr;
    }));
    QProgressDialog* box = FTPManagerDialogsBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->labelText(), QStringLiteral("Listing..."));
    QPushButton* cancel = box->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(dialogs.WaitCancelled());
    dialogs.EndWait();
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(FTPManagerDialogsBox(), nullptr);

    // The next wait starts afresh; one that leaves the windows alone.
    dialogs.BeginWait({}, false);
    EXPECT_TRUE(window.isEnabled());
    EXPECT_FALSE(dialogs.WaitCancelled());
    dialogs.EndWait();
}

}  // namespace

}  // namespace tb::transferuitest
