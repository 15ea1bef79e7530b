#pragma once
// A private home for runs of the real program: its own HOME and XDG folders,
// so that settings, logs, the data folder and the single-instance lock of a
// test never meet the user's or another test's.

#include "foundation/Log.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>

namespace tb {

class ProgramHome {
public:
    ProgramHome();

    QString runtimeDir() const { return dir_.path() + QStringLiteral("/runtime"); }
    QString dataDir() const;  // the program's data folder, with "/"
    QProcessEnvironment environment(int autoCloseMs = 0) const;
    // A variable the program's runs get in place of this process's value.
    void setVariable(const QString& name, const QString& value) { variables_.insert(name, value); }

    // The programs' runs load the test add-on (the library at ALibrary) from
    // a plugins folder of the home (TILLBAY_ADDONS_FOLDER); what its items
    // did is addonOutput(), one line each.
    void useTestAddon(const QString& ALibrary);
    QString addonOutput() const;

    // Starts the program with the arguments; autoCloseMs > 0 closes its
    // windows (and answers its questions) after that time.
    std::unique_ptr<QProcess> start(const QStringList& arguments = {}, int autoCloseMs = 0) const;
    // Starts the scheduled-task program with no display at all: DISPLAY,
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM unset.
    std::unique_ptr<QProcess> startTask(const QStringList& arguments) const;
    QString configDir() const { return dir_.path() + QStringLiteral("/config"); }
    // Everything the program's main logs hold so far.
    QString log() const;
    // Waits until the logs hold the text; false after timeoutMs.
    bool waitForLog(const QString& text, int timeoutMs = 60000) const;
    int countInLog(const QString& text) const { return int(log().count(text)); }

private:
    QTemporaryDir dir_;
    QProcessEnvironment variables_;
};

// For its life, this process's settings (the program's settings class) and
// logs live in the home's folders, so that the runs of the program read the
// settings this process writes and write to the logs it reads.
class HomeSettingsScope {
public:
    explicit HomeSettingsScope(const ProgramHome& home);
    ~HomeSettingsScope();
    HomeSettingsScope(const HomeSettingsScope&) = delete;
    HomeSettingsScope& operator=(const HomeSettingsScope&) = delete;

private:
    QByteArray oldConfig_;
    QByteArray oldData_;
    std::optional<TManagerSettingsSlot> settings_;
    std::optional<TProcessLogs> logs_;
};

// Waits for the process to end; its exit code, or -1 when it did not end
// normally within timeoutMs (it is killed then).
int finish(QProcess& process, int timeoutMs = 60000);

}  // namespace tb
