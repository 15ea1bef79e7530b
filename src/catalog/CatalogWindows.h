#pragma once
// What the catalogue windows share beside CatalogWindow.h: the keyword
// column's caption, the vertical grid class of a Content or Data tab, and selecting
// the first row of a list for the screenshot tour (the picture buttons of
// a window's image panel are in ui/EntityImageButtons.h). RegisterCatalogWindows
// registers every catalogue window's command and tour steps, the shop's
// SQL utilities and, while the file-transfer service is missing, the local
// image service; the program calls it at start.
// Thread: main thread.

#include "catalog/CatalogWindow.h"
#include "ui/EditorBrantle.h"
#include "ui/EntityImageButtons.h"

namespace tb {

class TControllerBaseEntity;
class TOCConnectionInfo;
class TSharedDisplayerBaseGrid;

void RegisterCatalogWindows();

// The inscription of a toolbar button from its named text (ADefault when
// the text store has none): single, multi, single hint, multi hint.
TInscription NamedInscription(const QString& AName, const QString& ADefault);
// The caption of an SEO keyword column.
QString KeywordCaption(const TOCConnectionInfo& AShop);
// The Content/Data grid of a catalogue editor: the keyword row checks its
// keyword before 3.0 (TVerticalGridUrlAlias), the plain shop grid from 3.0.
TEditorBrantle::TFrameFactory UrlAliasGridClass(bool AVersion3);
// Focuses and selects the list's first row and loads the editor with it.
void SelectFirstRow(TSharedDisplayerBaseGrid& ADisplayer, TControllerBaseEntity& AController);

}  // namespace tb
