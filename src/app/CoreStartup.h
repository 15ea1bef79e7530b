#pragma once
// The start-up and shut-down that every run of the program shares, the
// windowed one (TTbCore) and the scheduled-task run without windows
// (TaskRun.h): the process-wide services registered before the settings are
// read, and the program's private local server in the data folder, plugged
// into the store connection. Qt Core only.
//
// Main thread.

#include <QtCore/QString>

#include <memory>

namespace tb {

class TLocalServer;
class TLocalServerHook;

// The process-wide services of one run, the windowed one and the scheduled
// task alike, from its start to its end. Made before the settings are read:
// it registers the settings class, the constants and the settings' bridge
// profiles. Its end frees, in this order, the connection controller (whose
// connections still log), the logs (with their closing lines), the globals
// of the service interfaces, the settings object and the constants. The
// accessors (ManagerSettings(), Constants(), ...) stay the way to reach them.
class TProcessServices {
public:
    TProcessServices();
    ~TProcessServices();  // FreeNow()
    TProcessServices(const TProcessServices&) = delete;
    TProcessServices& operator=(const TProcessServices&) = delete;

    // Frees them now, for an end that leaves without unwinding the stack
    // (TTbCore::Terminate); the object's own end then finds nothing left.
    static void FreeNow();
};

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
