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

// The settings class, the constants and the settings' bridge profiles.
void RegisterCoreProcessServices();
// The process-wide services, freed after the core on every end.
void FreeProcessServices();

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
