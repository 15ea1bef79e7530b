#pragma once
// Hands the add-on data containers (src/addondata/, a library of Qt Core
// alone) the process's number and date formats, the string list's comma
// text and the main log. Called once at start, before any container is used.

namespace tb {

void RegisterDataContainerFormats();

}  // namespace tb
