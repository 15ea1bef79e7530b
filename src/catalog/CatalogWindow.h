#pragma once
// Where the catalogue windows open: as a maximised sub-window of the main
// window's MDI area (a top-level window when there is no main window, as in
// tests), each window class at most once.
// Thread: main thread.

#include "app/ChildBase.h"

#include <initializer_list>
#include <utility>

namespace tb {

class TTbGridDBTableView;

// Brings an open window forward; false when AOpen is null.
bool BringCatalogWindowForward(TfmChildBase* AOpen);
// Shows a new window (it is freed when it is closed).
void ShowCatalogWindow(TfmChildBase* AWindow);

// Columns read for their texts are never squeezed to their captions' width:
// each named column gets at least its width (field name, pixels).
void WidenColumns(
    TTbGridDBTableView& AView, std::initializer_list<std::pair<QString, int>> AWidths);

// The open window of class T (T::Instance()), or a new one.
template <class T> T* ShowCatalogWindowOf()
{
    if (T* open = T::Instance(); BringCatalogWindowForward(open))
        return open;
    auto* window = TfmChildBase::Create<T>();
    ShowCatalogWindow(window);
    return window;
}

}  // namespace tb
