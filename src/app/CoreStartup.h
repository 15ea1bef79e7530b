#pragma once
// The start-up and shut-down that every run of the program shares, the
// windowed one (TTbCore) and the scheduled-task run without windows
// (TaskRun.h): the process-wide services registered before the settings are
// read, and the program's private local server in the data folder, plugged
// into the store connection. Qt Core only.
//
// Main thread.

#include "foundation/ServiceInterfaces.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TLocalServer;
class TLocalServerHook;

// The process-wide services of one run, the windowed one and the scheduled
// task alike, from its start to its end: the constants, the settings object
// (made on first use, of the program's settings class, with the settings'
// bridge profiles registered), the service containers the program hands in,
// the logs and the connection controller. It owns them, made in that order
// and ended in the reverse one: the connection controller first (its
// connections still log), then the logs (with their closing lines), the
// service containers, the settings object and the constants. The accessors
// (Constants(), ManagerSettings(), GetMainLog(), ConnectionController(), the
// service globals) reach what it owns while it lives.
class TProcessServices {
public:
    // AMakeContainers makes the service containers; none when empty (the
    // scheduled task sets those of its connection itself).
    explicit TProcessServices(const std::function<TServiceContainers()>& AMakeContainers = {});
    ~TProcessServices();  // End()
    TProcessServices(const TProcessServices&) = delete;
    TProcessServices& operator=(const TProcessServices&) = delete;

    // Ends the services of the one that is alive now, for an end that leaves
    // without unwinding the stack (TTbCore::Terminate); its own end then
    // finds nothing left.
    static void EndNow();

private:
    struct TOwned;
    void End();

    std::unique_ptr<TOwned> FOwned;
};

// Work that a library above the core registers for the windowed run's
// start: run once, in registration order, after the settings are read and
// before the main window is made (the built-in reports are unpacked so). A
// step logs its own failures; what it throws is logged and the start goes on.
void AddStartupStep(std::function<void()> AStep);
void RunStartupSteps();

// The same for work once the main window exists (questions about what the
// last run left, for example), run in registration order as soon as the
// event loop runs (the main window shown, its first connect done). A
// scheduled-task run passes AAutomatedTask: a step
// then asks nothing and takes its unattended answer. A step registered
// again under the same AName replaces the earlier one; an empty AStep
// removes it.
using TMainWindowStartupStep = std::function<void(bool AAutomatedTask)>;
void AddMainWindowStartupStep(const QString& AName, TMainWindowStartupStep AStep);
void RunMainWindowStartupSteps(bool AAutomatedTask);

// The local server of the data folder and its hook into the store connection.
class TLocalServerSlot {
public:
    TLocalServerSlot();
    ~TLocalServerSlot();  // Release()
    TLocalServerSlot(const TLocalServerSlot&) = delete;
    TLocalServerSlot& operator=(const TLocalServerSlot&) = delete;

    // Makes the server object (not started: a profile that needs it starts
    // it) and logs the state of its folder under AMethod. Nothing happens
    // when it is made already.
    void Prepare(const QString& AMethod);
    // Unplugs and stops the server (errors are logged under AMethod).
    void Release(const QString& AMethod = QStringLiteral("TLocalServerSlot.Release"));
    TLocalServer* Server() const { return FServer.get(); }
    TLocalServerHook* Hook() const { return FHook.get(); }

private:
    std::unique_ptr<TLocalServer> FServer;
    std::unique_ptr<TLocalServerHook> FHook;
};

}  // namespace tb
