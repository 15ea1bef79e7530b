/*
 * Keeps a list of pages, each tying a window class to an action, and opens one by triggering that
 * action. Registration fills the list and picks a default; showing takes a class name from the
 * settings, looks it up and falls back to the default page. Commands announced before a main
 * window exists wait in a separate static list, from which ResolveStartPageCommands registers
 * those whose action can be found. Neither list has a lock, so the calls have to stay on one
 * thread.
 */
#include "app/StartPageManager.h"

#include "settings/ManagerSettings.h"

#include <QtGui/QAction>

namespace tb {

TTbStartPageManager::TTbStartPageManager(TCustomManagerSettings* ASettings) : settings_(ASettings)
{
}

TCustomManagerSettings& TTbStartPageManager::settings() const
{
    // Looked up at each call, so a manager built with null reaches for the process-wide settings
    // only when a value is needed.
    return settings_ ? *settings_ : ManagerSettings();
}

void TTbStartPageManager::RegisterPage(QAction* AExectueAction, const QString& AInstanceClass,
    bool ADefault, std::function<void()> AUpdate)
{
    TRegisteredPage page{AExectueAction, AInstanceClass, std::move(AUpdate)};
    // The pages of a main window that is gone go with it; a second
    // registration of one action replaces its page in place.
    FRegisteredPages.removeIf([](const TRegisteredPage& APage) { return !APage.ExecuteAction; });
    // The default is a copy, not a reference into the list, so the purge above does not touch it.
    // Once cleared, it lets the page being registered become the default below.
    if (!FDefaultPage.IsNull() && !FDefaultPage.ExecuteAction)
        FDefaultPage = {};
    bool replaced = false;
    for (TRegisteredPage& registered : FRegisteredPages) {
        if (AExectueAction && registered.ExecuteAction == AExectueAction) {
            // The copy has to follow the replacement, or it would keep the old class and Update.
            // The page thus stays the default even when ADefault is false this time.
            if (FDefaultPage.ExecuteAction == AExectueAction)
                FDefaultPage = page;
            registered = page;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        FRegisteredPages.append(page);
    if (ADefault || FDefaultPage.IsNull())
        FDefaultPage = page;
}

void TTbStartPageManager::SetCurrentPage(const QString& AInstanceClass)
{
    for (const TRegisteredPage& page : std::as_const(FRegisteredPages)) {
        if (page.InstanceClass.compare(AInstanceClass, Qt::CaseInsensitive) == 0) {
            // Stores the registered spelling, not the caller's; an unknown class leaves the
            // setting as it was.
            settings().SetSettings(QStringLiteral("StartPageLastPageName"), page.InstanceClass);
            return;
        }
    }
}

void TTbStartPageManager::ShowStartPage()
{
    showPage(settings().GetSettings(
        settings().GetBooleanSettings(QStringLiteral("StartPageShowLastPage"))
            ? QStringLiteral("StartPageLastPageName")
            : QStringLiteral("StartPageStartPageName")));
}

void TTbStartPageManager::ShowLastOpenedPage()
{
    showPage(settings().GetSettings(QStringLiteral("StartPageLastPageName")));
}

void TTbStartPageManager::execute(const TRegisteredPage& APage)
{
    if (APage.ExecuteAction)
        APage.ExecuteAction->trigger();
}

void TTbStartPageManager::showPage(const QString& AClassName)
{
    if (!AClassName.isEmpty()) {
        for (const TRegisteredPage& page : std::as_const(FRegisteredPages)) {
            if (page.InstanceClass.compare(AClassName, Qt::CaseInsensitive) != 0)
                continue;
            // Has to run before the enabled state is tested, since it may change it.
            if (page.Update)
                page.Update();
            if (page.ExecuteAction && page.ExecuteAction->isEnabled())
                execute(page);
            else if (!FDefaultPage.IsNull())
                execute(FDefaultPage);
            // Only the first match counts; without this return the default page would be opened as
            // well.
            return;
        }
    }
    if (!FDefaultPage.IsNull())
        execute(FDefaultPage);
}

namespace {
struct TPendingPage {
    QString actionName;
    QString instanceClass;
    bool isDefault = false;
};
QList<TPendingPage>& pendingPages()
{
    // Built on the first call, so registrations made during static initialisation do not depend on
    // the order of source files.
    static QList<TPendingPage> pages;
    return pages;
}
}  // namespace

void RegisterStartPageCommand(
    const QString& AActionName, const QString& AInstanceClass, bool ADefault)
{
    for (TPendingPage& page : pendingPages()) {
        if (page.actionName == AActionName) {
            // Overwritten in place to keep the order, which decides the default page when no
            // command claims it.
            page = {AActionName, AInstanceClass, ADefault};
            return;
        }
    }
    pendingPages().append({AActionName, AInstanceClass, ADefault});
}

QString StartPageCommandClass(const QString& AActionName)
{
    for (const TPendingPage& page : std::as_const(pendingPages())) {
        if (page.actionName == AActionName)
            return page.instanceClass;
    }
    return {};
}

void ResolveStartPageCommands(
    TTbStartPageManager& AManager, const std::function<QAction*(const QString&)>& AActionOf)
{
    // Kept for the next main window of the run (a test makes several).
    for (const TPendingPage& page : std::as_const(pendingPages())) {
        // A null action skips the command but leaves it in the list, so a later call can still
        // register it.
        if (QAction* action = AActionOf(page.actionName))
            AManager.RegisterPage(action, page.instanceClass, page.isDefault);
    }
}

TTbStartPageManager& StartPageManager()
{
    static TTbStartPageManager manager;
    return manager;
}

}  // namespace tb
