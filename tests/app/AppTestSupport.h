#pragma once
// Shared pieces of the window tests: the application services (the core's
// stand-in, recording what is logged), a private settings store and data
// folder and a UI context per test, acting on a modal window from inside its wait, and
// screenshots into the test output folder.

#include "app/UiServices.h"
#include "foundation/FakeServices.h"
#include "foundation/Log.h"
#include "settings/ManagerSettings.h"
#include "support/QStringPrinter.h"
#include "support/ScriptedQuestions.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

namespace tb {

struct TLoggedLine {
    QString Method;
    QString Text;
};

class RecordingServices : public FakeCommonUtils {
public:
    using FakeCommonUtils::FakeCommonUtils;
    QString UserName = QStringLiteral("admin");

    bool AddLogStr(
        const QString& AText, const QString& AMethod, const QString& AExt, int ALevel) override
    {
        {
            QMutexLocker lock(&Lock);
            Lines.append({AMethod, AText});
        }
        return FakeCommonUtils::AddLogStr(AText, AMethod, AExt, ALevel);
    }
    QString GetTbUserName() override { return UserName; }

    QList<TLoggedLine> LinesOf(const QString& AMethod)
    {
        QMutexLocker lock(&Lock);
        QList<TLoggedLine> result;
        for (const TLoggedLine& line : std::as_const(Lines)) {
            if (line.Method == AMethod)
                result << line;
        }
        return result;
    }
    QStringList TextsOf(const QString& AMethod)
    {
        QStringList texts;
        for (const TLoggedLine& line : LinesOf(AMethod))
            texts << line.Text;
        return texts;
    }

    QMutex Lock;
    QList<TLoggedLine> Lines;
};

// A private data folder, settings store and services for one test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        OldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", (Home() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (Home() + QStringLiteral("/data")).toUtf8());
        Settings.emplace();
        QDir().mkpath(DataDir());
        Services = std::make_shared<RecordingServices>(DataDir());
        Logs.emplace();
        SetCommonUtilsMethods(Services);
    }
    void TearDown() override
    {
        CloseTopLevels();
        Logs.reset();
        Services.reset();
        Settings.reset();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        qputenv("XDG_DATA_HOME", OldData);
    }
    // The test's own folder; a second process that a test starts on the same
    // home (a restart of the program) is handed the first one's in TB_TEST_HOME.
    QString Home() const
    {
        const QString shared = qEnvironmentVariable("TB_TEST_HOME");
        return shared.isEmpty() ? Dir.path() : shared;
    }
    QString DataDir() const { return Home() + QStringLiteral("/appdata"); }
    // Every log file this test wrote, one after the other.
    QString MainLog() const
    {
        QString text;
        QDirIterator it(
            Home(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    static void CloseTopLevels()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows)
            window->hide();
        QApplication::processEvents();
    }

    // The test's own UI context, handed to the windows it makes; it goes
    // after them.
    TUiServices Ui{std::make_unique<test::TScriptedQuestions>()};
    // What the windows asked the user, and the answers they get.
    test::TScriptedQuestions& Questions()
    {
        return static_cast<test::TScriptedQuestions&>(Ui.Questions());
    }
    QTemporaryDir Dir;
    // The test's own settings object (made afresh to read the settings back
    // as the next start does: Settings.emplace()) and logs.
    std::optional<TManagerSettingsSlot> Settings;
    std::shared_ptr<RecordingServices> Services;
    std::optional<TProcessLogs> Logs;

private:
    QByteArray OldConfig;
    QByteArray OldData;
};

// Runs AAction on the modal window once it is up (from inside its wait);
// gives up after about five seconds.
inline void WhenModal(std::function<void(QWidget*)> AAction, int ATries = 500)
{
    QTimer::singleShot(10, [AAction, ATries] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            AAction(modal);
            return;
        }
        if (ATries > 0)
            WhenModal(AAction, ATries - 1);
    });
}

// Turns the event loop for AMilliseconds.
inline void Spin(int AMilliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(AMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves a picture of AWidget as <name>.png in the test output folder.
inline void SaveScreenshot(QWidget* AWidget, const QString& AName)
{
    const QString dir = qEnvironmentVariable("TB_TEST_OUTPUT_DIR", QDir::tempPath());
    QDir().mkpath(dir);
    const bool saved = AWidget->grab().save(QDir(dir).filePath(AName + QStringLiteral(".png")));
    EXPECT_TRUE(saved) << "screenshot " << AName.toStdString() << " not written";
}

}  // namespace tb
