#pragma once
// Counts the popup menus open at the moment, over the menus of the windows
// that were hooked (the connecting splash stays away while one is open).
// GUI thread.

#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>

class QMenu;

namespace tb {

class TdxPopupTrackState {
public:
    // Hooks ATarget (a window or a menu) and the menus it holds.
    static void SetdxPopupsHook(QObject* ATarget);
    static void CleardxPopupsHook(QObject* ATarget);
    static int ActivePopupCount();

private:
    static TdxPopupTrackState& Instance();
    void Hook(QMenu* AMenu);
    int FCountActivePopups = 0;
    QHash<QMenu*, QList<QMetaObject::Connection>> FHooked;
};

}  // namespace tb
