// The sub-process host: started by hand it ends at once with exit code 0;
// named as the browser's helper program, it runs the renderer of the
// editor page, whose calls of the bridge reach the host's editor.
#include "ui/html/HtmlTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

#include <unistd.h>

namespace tb::htmltest {
namespace {

const bool kBrowserAppForPanehost = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

const QString kPanehost = QStringLiteral(TB_PANEHOST_PATH);

// The processes below this one that run APath.
int ChildrenRunning(const QString& APath)
{
    const QString wanted = QFileInfo(APath).canonicalFilePath();
    int count = 0;
    const QStringList pids =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool number = false;
        pid.toInt(&number);
        if (!number
            || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != wanted)
            continue;
        // Up the parent chain to this process.
        QString current = pid;
        for (int depth = 0; depth < 8 && !current.isEmpty() && current != u"1"; ++depth) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(current));
            if (!stat.open(QIODevice::ReadOnly))
                break;
            const QString line = QString::fromLatin1(stat.readAll());
            const QString parent = line.mid(line.lastIndexOf(u')') + 2).section(u' ', 1, 1);
            if (parent.toLongLong() == getpid()) {
                ++count;
                break;
            }
            current = parent;
        }
    }
    return count;
}

using PanehostTest = HtmlTest;

TEST_F(PanehostTest, StartedByHandItEndsAtOnceWithExitCodeZero)
{
    ASSERT_TRUE(kBrowserAppForPanehost);
    QProcess process;
    process.start(kPanehost, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(process.readAllStandardError().isEmpty());
}

TEST_F(PanehostTest, RunsTheEditorsRendererForAHostThatNamesIt)
{
    if (TTbCefApplication::GlobalCEFApp()->BrowserStarted())
        GTEST_SKIP() << "the browser runtime started earlier in this process (run this test alone)";
    qputenv("QTWEBENGINEPROCESS_PATH", kPanehost.toLocal8Bit());
    TTinyMceHtmlEditor* editor = nullptr;
    const auto window = NewEditorWindow(editor);
    int notices = 0;
    editor->OnHtmlChange = [&] { ++notices; };
    ASSERT_TRUE(WaitReady(*editor));
    EXPECT_GT(ChildrenRunning(kPanehost), 0);
    EXPECT_EQ(Evaluate(*editor, QStringLiteral("window.external.htmlChange(); true")),
        std::make_pair(true, QStringLiteral("-1")));
    EXPECT_TRUE(test::SpinUntil([&] { return notices == 1; }, kPageWaitMs));
    qunsetenv("QTWEBENGINEPROCESS_PATH");
}

}  // namespace
}  // namespace tb::htmltest
