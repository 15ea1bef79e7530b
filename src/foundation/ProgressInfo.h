#pragma once
// The state of a long task for its progress window: maximum, position and a
// status text with "$position" and "$total" placeholders. One thread at a
// time.

#include <QtCore/QString>

namespace tb {

class TProgressInfo {
public:
    qint64 Max = 0;
    qint64 Position = 0;
    QString Status;

    // Status with "$position" as Position + 1 and "$total" as Max.
    QString StatusDisplay() const;
};

}  // namespace tb
