#pragma once
// The shop's entity commands of the main window: products, filters,
// attributes, manufacturers, options, languages, customers, orders, point of
// sale and pages, and the older options, customers and manufacturers
// windows. The module creates the actions, places their buttons on the main
// window's groups (and adds the group "Info" to the tab "Store" and "Older
// Windows" to the tab "Tools"),
// ties each to its access right, and opens the entity windows through the
// openers their subsystems register (MainCommands.h) under a wait splash;
// the entity windows the subsystems name (RegisterStartPageCommand) become
// start pages. The import/export wizard, the orders window and the point of
// sale run what their subsystems register (EntityActionRuns.h). Main thread.

#include <QtCore/QObject>

#include <functional>

class QAction;
class QMenu;

namespace tb {

class TfmMain;
class TRibbonGroup;
class TUiServices;
class IEntityActionRun;

class TdmManagerActions : public QObject {
    Q_OBJECT

public:
    // AOwner must be the main window; the buttons are placed at once.
    explicit TdmManagerActions(TfmMain* AOwner);

    QList<QAction*> Actions() const { return FActions; }
    QAction* Action(const QString& AName) const;
    TRibbonGroup* InfoGroup() const { return gtInfo; }

    // The wait text while an entity window opens: "Opening "<caption>"...".
    static QString OpeningText(const QObject* ASender);
    // Runs AOpen (which opens or activates a window) with the wait splash
    // showing OpeningText(ASender); the splash goes however AOpen ends, and
    // an exception of AOpen reaches the caller.
    static void OpenChildWindow(QObject* ASender, const std::function<void()>& AOpen);
    // The orders window's go-to-product event: opens or activates the
    // products window (acProductSM) and has its list locate the product; true.
    bool GoToProduct(int AProductId);

private:
    void AddButtons(TfmMain* AMain);
    void ExecuteRun(const QString& AActionName);
    // The wizard over the products window's chosen products; the window then
    // reloads and the kinds the wizard may change are published. Errors are
    // logged, never passed on.
    void RunImportExportProductsWizard(IEntityActionRun& ARun);

    TUiServices& FUi;
    QList<QAction*> FActions;
    TRibbonGroup* gtInfo = nullptr;
    QMenu* FOlderWindowsMenu = nullptr;
};

}  // namespace tb
