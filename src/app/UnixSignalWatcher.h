#pragma once
// Turns SIGTERM and SIGHUP into a call on the main thread, so that a
// termination request or the end of the session takes the same clean path
// as closing the main window. Main thread; one watcher per process.

#include <QtCore/QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tb {

class TUnixSignalWatcher : public QObject {
public:
    explicit TUnixSignalWatcher(std::function<void(int)> AOnSignal, QObject* AParent = nullptr);
    ~TUnixSignalWatcher() override;

private:
    void OnReadable();

    std::function<void(int)> FOnSignal;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace tb
