/*
 * Keeps one shared count of open menus by listening to their show and hide signals. Hooking covers
 * the menus a target holds at that moment, so menus added later need another call; clearing
 * disconnects them again.
 */
#include "app/PopupTrackState.h"

#include <QtWidgets/QMenu>

namespace tb {

TdxPopupTrackState& TdxPopupTrackState::Instance()
{
    static TdxPopupTrackState state;
    return state;
}

void TdxPopupTrackState::Hook(QMenu* AMenu)
{
    // A second set of connections would count each opening twice.
    if (FHooked.contains(AMenu))
        return;
    QList<QMetaObject::Connection> connections;
    connections << QObject::connect(AMenu, &QMenu::aboutToShow, [this] { ++FCountActivePopups; });
    connections << QObject::connect(AMenu, &QMenu::aboutToHide, [this] {
        // A menu already open when it was hooked hides without having been counted, so the count
        // must not drop below zero.
        if (FCountActivePopups > 0)
            --FCountActivePopups;
    });
    connections << QObject::connect(AMenu, &QObject::destroyed, [this, AMenu] {
        if (AMenu->isVisible() && FCountActivePopups > 0)
            --FCountActivePopups;
        // Frees the address as a key, so that a new menu allocated there can be hooked.
        FHooked.remove(AMenu);
    });
    FHooked.insert(AMenu, connections);
}

void TdxPopupTrackState::SetdxPopupsHook(QObject* ATarget)
{
    if (!ATarget)
        return;
    TdxPopupTrackState& state = Instance();
    if (auto* menu = qobject_cast<QMenu*>(ATarget))
        state.Hook(menu);
    // Searches all levels below ATarget but not ATarget itself, hence the separate test above.
    const auto menus = ATarget->findChildren<QMenu*>();
    for (QMenu* menu : menus)
        state.Hook(menu);
}

void TdxPopupTrackState::CleardxPopupsHook(QObject* ATarget)
{
    if (!ATarget)
        return;
    TdxPopupTrackState& state = Instance();
    QList<QMenu*> menus = ATarget->findChildren<QMenu*>();
    if (auto* menu = qobject_cast<QMenu*>(ATarget))
        menus << menu;
    for (QMenu* menu : menus) {
        // An unknown menu yields an empty list, so clearing twice does nothing.
        const auto connections = state.FHooked.take(menu);
        for (const auto& connection : connections)
            QObject::disconnect(connection);
    }
}

int TdxPopupTrackState::ActivePopupCount()
{
    return Instance().FCountActivePopups;
}

}  // namespace tb
