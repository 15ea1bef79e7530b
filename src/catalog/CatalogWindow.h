#pragma once
// What the catalogue windows share beside their opener (ShowEntityWindowOf,
// ui/SharedChild.h): the widths of their text columns.
// Thread: main thread.

#include "ui/SharedChild.h"

#include <initializer_list>
#include <utility>

namespace tb {

class TTbGridDBTableView;

// Columns read for their texts are never squeezed to their captions' width:
// each named column gets at least its width (field name, pixels).
void WidenColumns(
    TTbGridDBTableView& AView, std::initializer_list<std::pair<QString, int>> AWidths);

}  // namespace tb
