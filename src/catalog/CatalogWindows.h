#pragma once
// What the catalogue windows share beside CatalogWindow.h: the keyword
// column's caption, the vertical grid class of a Content or Data tab, and selecting
// the first row of a list for the screenshot tour (the picture buttons of
// a window's image panel are in ui/EntityImageButtons.h). RegisterCatalogWindows
// registers every catalogue window's command and tour steps (the pickers'
// too; the older windows register theirs with RegisterOlderWindows, last),
// the shop's SQL utilities and, while the file-transfer service is missing,
// the local image service; the program calls it at start.
// Thread: main thread.

#include "catalog/CatalogWindow.h"
#include "ui/EditorBrantle.h"
#include "ui/EntityImageButtons.h"

namespace tb {

class TControllerBaseEntity;
class TDisplayerFilterBase;
class TOCConnectionInfo;
class TSharedDisplayerBaseGrid;
class TTbGridDBTableView;
class TUiServices;

void RegisterCatalogWindows(TUiServices& AUi);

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

// The Content tab of an editor of names per language: a required name row
// per store language, in the language list's order (captioned with the
// language when the shop has several). The caller adds its further rows.
TFrameSharedEditorVerticalGridBrantle* AddNamesContentTab(TEditorBrantle& AEditor,
    TSharedModelEditDataBase& AModel, const TOCConnectionInfo& AShop,
    const QString& ADescriptionTable, const QString& ANameField);

// A child list that shows the items of the selected parents ("Assigned")
// would only repeat the selection in the parent column: the column is
// skipped while that filter is current (true then) and shown again under
// any other. HideSkippedColumn hides it once the columns are applied.
bool SkipColumnWhileAssigned(
    TDisplayerFilterBase* AFilter, const QString& AField, QStringList& ASkipped);
void HideSkippedColumn(TTbGridDBTableView& AView, const QString& AField);
// The name of the child lists' filter of the selected parents.
const QString& AssignedFilterName();

}  // namespace tb
