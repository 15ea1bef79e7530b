/*
 * Runs the real program inside a temporary folder tree and reads back what it left there. The
 * environment for a run is built from the test's own, with the home and XDG folders redirected,
 * and is copied into the process at launch, so variables and the add-on must be set before a
 * start. Logs are read from the same tree, and finish() turns the end of a process into one
 * number. HomeSettingsScope points the test process itself at these folders by changing its
 * environment variables, and puts them back at its end.
 */
#include "ProgramHome.h"

#include "app/AppSettings.h"
#include "support/TestAddonFolder.h"
#include "support/WaitUntil.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace tb {

ProgramHome::ProgramHome()
{
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(dir_.path() + u'/' + QString::fromLatin1(sub));
    // Owner-only access is what the XDG base directory specification demands of a runtime folder.
    QFile::setPermissions(
        runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

HomeSettingsScope::HomeSettingsScope(const ProgramHome& home)
    : oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldData_(qgetenv("XDG_DATA_HOME"))
{
    // The variables change first, so that the settings and logs created below are opened in the
    // home's folders.
    qputenv("XDG_CONFIG_HOME", home.configDir().toUtf8());
    // dataDir() is the program's own folder inside "data", so one step up names the same folder
    // that environment() passes to the runs.
    qputenv("XDG_DATA_HOME", QDir(home.dataDir()).absoluteFilePath(QStringLiteral("..")).toUtf8());
    RegisterAppManagerSettings();
    settings_.emplace();
    logs_.emplace();
}

HomeSettingsScope::~HomeSettingsScope()
{
    // Reverse order of creation: the logs end while the settings still exist, and both end before
    // the variables point elsewhere.
    logs_.reset();
    settings_.reset();
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    qputenv("XDG_DATA_HOME", oldData_);
}

void ProgramHome::useTestAddon(const QString& ALibrary)
{
#ifndef TB_TEST_HOOKS
    ADD_FAILURE() << "the programs load no add-ons folder a test names: configure the tree "
                     "with -DTB_TEST_HOOKS=ON (scripts/test does)";
#endif
    const QString folder = dir_.path() + QStringLiteral("/addons");
    EXPECT_TRUE(test::CopyTestAddonInto(ALibrary, folder));
    setVariable(QStringLiteral("TILLBAY_ADDONS_FOLDER"), folder);
    setVariable(QStringLiteral("TB_TESTADDON_OUT"), dir_.path() + QStringLiteral("/addon-out.txt"));
}

QString ProgramHome::addonOutput() const
{
    QFile file(dir_.path() + QStringLiteral("/addon-out.txt"));
    // A file that was never written gives an empty text, the same as an add-on that did nothing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString ProgramHome::dataDir() const
{
    return dir_.path() + QStringLiteral("/data/Vantrope Tillbay for OpenCart/");
}

QProcessEnvironment ProgramHome::environment(int autoCloseMs) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir_.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (autoCloseMs > 0)
        env.insert(QStringLiteral("TILLBAY_AUTOCLOSE_MS"), QString::number(autoCloseMs));
    else
        env.remove(QStringLiteral("TILLBAY_AUTOCLOSE_MS"));
    // Inserted last, so a variable set by a test wins over the inherited and redirected values, as
    // with PATH.
    env.insert(variables_);
    return env;
}

std::unique_ptr<QProcess> ProgramHome::start(const QStringList& arguments, int autoCloseMs) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment(autoCloseMs));
    process->setProgram(QStringLiteral(TB_APP_PATH));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(30000)) << process->errorString().toStdString();
    return process;
}

std::unique_ptr<QProcess> ProgramHome::startTask(const QStringList& arguments) const
{
    QProcessEnvironment env = environment();
    // environment() has just set the offscreen platform, so the removal must follow it; it also
    // drops such a variable set by a test.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setProgram(QStringLiteral(TB_TASK_PATH));
    process->setArguments(arguments);
    process->start();
    EXPECT_TRUE(process->waitForStarted(30000)) << process->errorString().toStdString();
    return process;
}

QString ProgramHome::log() const
{
    QString text;
    // Files come in no fixed order, so with several logs a position in the joined text says
    // nothing about time.
    QDirIterator it(dataDir() + QStringLiteral("Logs"), {QStringLiteral("*.log")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool ProgramHome::waitForLog(const QString& text, int timeoutMs) const
{
    // Lines of earlier runs count too: a text already logged in this home matches at once.
    return test::WaitUntil([&] { return log().contains(text); }, timeoutMs);
}

int finish(QProcess& process, int timeoutMs)
{
    // waitForFinished() is also false for a process already seen to end, so a second call for the
    // same process gives -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // After a crash the exit code means nothing, so -1 is returned in its place.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace tb
