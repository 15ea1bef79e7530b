// Processes from /proc and our own windows: a program's root process found
// by its name in any case, a parent chain with a cycle, the program path of
// a process, unique temporary files, and raising our windows.

#include "platform/desktop/KqProcesses.h"
#include "platform/widgets/KqWinApi.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

quint32 OwnPid()
{
    return quint32(QCoreApplication::applicationPid());
}

// Matches our own entry by process id, because several copies of this program can run at once
// under one name.
TEST(ProcessesTest, OurOwnProcessIsListedWithItsParentAndFoundByItsNameInCapitals)
{
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    TProcessList all;
    ASSERT_TRUE(TKqProcesses::RetrieveProcessList(&all));
    const auto self = std::find_if(
        all.cbegin(), all.cend(), [](const TProcessItem& A) { return A.FProcessID == OwnPid(); });
    ASSERT_NE(self, all.cend());
    EXPECT_EQ(self->FExeName, exe);
    EXPECT_EQ(self->FParentPID, quint32(getppid()));

    TProcessList named;
    // Two leading blanks and capitals still select this program, so the filter ignores surrounding
    // blanks and letter case, while the listed entries keep the spelling of the file name.
    ASSERT_TRUE(TKqProcesses::RetrieveProcessList(&named, QStringLiteral("  ") + exe.toUpper()));
    EXPECT_TRUE(std::all_of(
        named.cbegin(), named.cend(), [&exe](const TProcessItem& A) { return A.FExeName == exe; }));
    // Other copies of this test program may run beside it (ctest -j): the
    // process found is one of the listed ones of that name, ours among them.
    EXPECT_TRUE(std::any_of(named.cbegin(), named.cend(),
        [](const TProcessItem& A) { return A.FProcessID == OwnPid(); }));
    // Which of several copies comes back is left open, so the test asks that the id belongs to the
    // filtered list and not that it is ours. A name nobody runs gives 0.
    const quint32 found = TKqProcesses::GetPIDByExeName(exe.toUpper());
    EXPECT_TRUE(std::any_of(named.cbegin(), named.cend(),
        [found](const TProcessItem& A) { return A.FProcessID == found; }));
    EXPECT_EQ(TKqProcesses::GetPIDByExeName(QStringLiteral("no-such-program-here")), 0u);
    EXPECT_FALSE(TKqProcesses::RetrieveProcessList(nullptr));
}

TEST(ProcessesTest, TheRootOfAChainOfOneProgramIsItsTopmostProcess)
{
    struct Case {
        const char* name;
        TProcessList list;
        quint32 root;
    };
    // The walk climbs while the parent carries the same name in any case. In the first list 30
    // leads to 20 and then 10, whose parent is init, so 10 is the root. In the second, bash at 20
    // ends the climb at once and 30 is its own root, although 10 has the name too. In the cycle,
    // 30 leads to 20 and 20 back to 30, so the walk must end before it repeats and gives 20. A
    // name not in the list gives 0.
    const Case cases[] = {
        {"chain",
            {{30, 20, u"tillbay"_s}, {20, 10, u"Tillbay"_s}, {10, 1, u"tillbay"_s},
                {1, 0, u"init"_s}},
            10},
        {"stops at another program",
            {{30, 20, u"tillbay"_s}, {20, 10, u"bash"_s}, {10, 1, u"tillbay"_s}}, 30},
        {"a cycle of reused ids", {{30, 20, u"tillbay"_s}, {20, 30, u"tillbay"_s}}, 20},
        {"not listed", {{30, 20, u"bash"_s}}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.list.LocateRootProcessID(QStringLiteral("TILLBAY")), c.root) << c.name;
}

TEST(ProcessesTest, ThePathOfAProcessIsItsProgramAndAMissingProcessRaises)
{
    // Both sides are made canonical, so a program started through a symbolic link still compares
    // equal.
    EXPECT_EQ(QFileInfo(TKqProcesses::GetPathFromPID(OwnPid())).canonicalFilePath(),
        QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // The number is above any process id Linux hands out, so no process can own it by chance.
    EXPECT_THROW(TKqProcesses::GetPathFromPID(999999999u), TProcessError);
}

TEST(ProcessesTest, TemporaryFilesAreNewAndEmptyAndTheBrowserLookupLeavesNothingBehind)
{
    // The same prefix twice must give two names. Just the first three letters of the prefix are
    // checked in the result.
    const QString first = TKqProcesses::GetTempFileName(QStringLiteral("htmlpage"));
    const QString second = TKqProcesses::GetTempFileName(QStringLiteral("htmlpage"));
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("htm")));
    EXPECT_EQ(QFileInfo(first).size(), 0);
    QFile::remove(first);
    QFile::remove(second);

    // The listing is taken after both files above are removed, so a difference later can come from
    // the lookup.
    const QStringList before = QDir::temp().entryList(QDir::Files);
    const QString browser = TKqProcesses::GetDefaultBrowserPath();
    // An empty path is accepted, since a machine may have no default browser.
    EXPECT_TRUE(browser.isEmpty() || QFileInfo(browser).isExecutable()) << browser.toStdString();
    EXPECT_EQ(QDir::temp().entryList(QDir::Files), before);
}

TEST(ProcessesTest, OurWindowsAreFoundAndRaisedAndOthersAreNotReached)
{
    QWidget untitled;
    untitled.show();
    // The window must be on screen before activation is tried, so that the refusal below is due to
    // the missing title.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&untitled));
    untitled.activateWindow();
    // The first window has no title: not activated.
    EXPECT_FALSE(TKqWinApi::AppActivateByID(OwnPid()));
    untitled.setWindowTitle(QStringLiteral("Products"));
    EXPECT_TRUE(TKqWinApi::AppActivateByID(OwnPid()));

    TWndList windows;
    // Process id 0 stands for our own windows here, and the one titled widget is the single entry.
    EXPECT_TRUE(TKqWinApi::EnumWindows(&windows, 0));
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(TKqWinApi::GetWindowProcessId(windows.first().FHandle), OwnPid());
    EXPECT_EQ(TKqWinApi::GetWindowText(windows.first().FHandle), QStringLiteral("Products"));
    // A null handle yields the highest 32-bit value and not 0.
    EXPECT_EQ(TKqWinApi::GetWindowProcessId(nullptr), 0xFFFFFFFFu);

    untitled.showMinimized();
    // Activating a minimized window must also restore it, which the state flag below confirms.
    EXPECT_TRUE(TKqWinApi::AppActivate(untitled.windowHandle()));
    EXPECT_FALSE(untitled.windowHandle()->windowStates() & Qt::WindowMinimized);

    // Another process's windows are out of reach here.
    TWndList other;
    EXPECT_FALSE(TKqWinApi::EnumWindows(&other, OwnPid() + 1));
    EXPECT_FALSE(TKqWinApi::EnumWindows(nullptr, 0));
    EXPECT_FALSE(TKqWinApi::AppActivateByExeName(QStringLiteral(" ")));
}

}  // namespace

}  // namespace tb
