#pragma once
// Moves a progress display at most every 300 ms and asks it for cancel.
// The thread of the operation.

#include "automation/BackupProgress.h"

#include <QtCore/QElapsedTimer>

namespace tb {

class TProgressTicker {
public:
    explicit TProgressTicker(TBackupProgress* progress) : progress_(progress) { timer_.start(); }
    bool due() const { return progress_ && timer_.elapsed() >= 300; }
    // Lets the display breathe; answers whether cancel was pressed.
    bool tick()
    {
        timer_.restart();
        return progress_ && progress_->processEvents();
    }

private:
    TBackupProgress* progress_;
    QElapsedTimer timer_;
};

}  // namespace tb
