#pragma once
// What the connecting splash hands to the start splash while that is on
// screen: its captions and progress. GUI thread.

#include <QtCore/QString>

namespace tb {

class ISplash {
public:
    virtual ~ISplash() = default;
    virtual void ShowStart() = 0;
    virtual void HideStart() = 0;
    virtual void ShowAbout() = 0;
    virtual void SetText(const QString& AText) = 0;
    virtual void SetProgress(int APercent) = 0;
};

}  // namespace tb
