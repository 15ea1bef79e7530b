#pragma once
// TTbStartPageManager: the windows that may serve as the start page (each
// opened by an action of the main window), which of them was active last,
// and the one to open once the main window is shown: the last active window
// when "StartPageShowLastPage" is on, else the one named by
// "StartPageStartPageName"; a name that is not registered, or whose action
// is disabled, opens the default page (the first registered unless another
// claimed it). Windows are matched by class name, in any letter case.
// Thread: main thread.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>

class QAction;

namespace tb {

class TCustomManagerSettings;

struct TRegisteredPage {
    QPointer<QAction> ExecuteAction;
    QString InstanceClass;
    // Brings the action's enabled state up to date before it runs (may be empty).
    std::function<void()> Update;
    bool IsNull() const { return InstanceClass.isEmpty(); }
};

class TTbStartPageManager {
public:
    explicit TTbStartPageManager(TCustomManagerSettings* ASettings = nullptr);

    void RegisterPage(QAction* AExectueAction, const QString& AInstanceClass, bool ADefault = false,
        std::function<void()> AUpdate = {});
    // Records a registered window's class as the last active one.
    void SetCurrentPage(const QString& AInstanceClass);
    void ShowStartPage();
    void ShowLastOpenedPage();

    const QList<TRegisteredPage>& RegisteredPages() const { return FRegisteredPages; }
    const TRegisteredPage& DefaultPage() const { return FDefaultPage; }

private:
    TCustomManagerSettings& settings() const;
    void showPage(const QString& AClassName);
    static void execute(const TRegisteredPage& APage);

    TCustomManagerSettings* settings_;
    QList<TRegisteredPage> FRegisteredPages;
    TRegisteredPage FDefaultPage;
};

// The run's manager, made on first use (over the process-wide settings).
TTbStartPageManager& StartPageManager();

// A start page named by the action of a main-window command, for windows
// that higher subsystems build: registered at start, before the main window
// exists (a later registration for the same action replaces the earlier
// one); the actions module and the main window turn each into a page once
// its action exists.
void RegisterStartPageCommand(
    const QString& AActionName, const QString& AInstanceClass, bool ADefault = false);
// The window class registered for the command; empty when none.
QString StartPageCommandClass(const QString& AActionName);
// Registers the commands' pages with the manager, each with its action (a
// page already there for that action is replaced in its place).
void ResolveStartPageCommands(
    TTbStartPageManager& AManager, const std::function<QAction*(const QString&)>& AActionOf);

}  // namespace tb
