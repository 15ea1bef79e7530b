#pragma once
// The add-ons in the user interface: the libraries of the plugins folder
// registered at start, one large button per add-on command on the main
// window's "Addons" bar, and the add-ons' toolbar commands in the "Addons"
// sub-menu (or at the end of the bar) of the customers, products and orders
// windows. A refused library is told to the user once at start.
//
// Main thread.

#include <QtCore/QString>

#include <functional>

class QMenu;
class QToolBar;
class QWidget;

namespace tb {

class TRibbonGroup;
class TUiServices;
class TWindowsTaskDataModule;

// Registers the add-on host with the program: the start-up step that loads
// the plugins folder, the main window's bar and the entity windows' menus.
void RegisterPluginWindows(TUiServices& AUi);

// One large button per add-on command, in list order; a click runs it (or
// tells that the right is missing).
void RegisterMainMenuToolbar(TRibbonGroup* ABar);
// The toolbar commands of the window kind AFormId: in ASubMenu (shown only
// when it gets one) or at the end of ABar.
void RegisterPluginToolbar(
    int AFormId, QToolBar* ABar, std::function<bool()> ACanExecute, QMenu* ASubMenu);

// The catalogue write-back's progress window over AMax products, with the
// text template ATemplate ("%d of %d"): the function returned moves the bar
// and answers false once Cancel was pressed; the window goes with the last
// copy of the function.
std::function<bool(int APosition)> OpenCatalogWriteBackProgress(int AMax, const QString& ATemplate);
// The add-task dialog over AParent (a window that holds the UI context), preset with an add-on's
// task method and configuration, creating the task through AModule: true when a task was created.
bool AddAddonTaskWithDialog(TWindowsTaskDataModule& AModule, QWidget* AParent,
    const QString& AMethod, const QString& AConfiguration);

}  // namespace tb
