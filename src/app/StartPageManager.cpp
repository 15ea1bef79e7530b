#include "app/StartPageManager.h"

#include "settings/ManagerSettings.h"

#include <QtGui/QAction>

namespace tb {

TTbStartPageManager::TTbStartPageManager(TCustomManagerSettings* ASettings) : settings_(ASettings)
{
}

TCustomManagerSettings& TTbStartPageManager::settings() const
{
    return settings_ ? *settings_ : ManagerSettings();
}

void TTbStartPageManager::RegisterPage(QAction* AExectueAction, const QString& AInstanceClass,
    bool ADefault, std::function<void()> AUpdate)
{
    TRegisteredPage page{AExectueAction, AInstanceClass, std::move(AUpdate)};
    FRegisteredPages.append(page);
    if (ADefault || FDefaultPage.IsNull())
        FDefaultPage = page;
}

void TTbStartPageManager::SetCurrentPage(const QString& AInstanceClass)
{
    for (const TRegisteredPage& page : std::as_const(FRegisteredPages)) {
        if (page.InstanceClass.compare(AInstanceClass, Qt::CaseInsensitive) == 0) {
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
            if (page.Update)
                page.Update();
            if (page.ExecuteAction && page.ExecuteAction->isEnabled())
                execute(page);
            else if (!FDefaultPage.IsNull())
                execute(FDefaultPage);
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
    static QList<TPendingPage> pages;
    return pages;
}
}  // namespace

void RegisterStartPageCommand(
    const QString& AActionName, const QString& AInstanceClass, bool ADefault)
{
    pendingPages().append({AActionName, AInstanceClass, ADefault});
}

void ResolveStartPageCommands(
    TTbStartPageManager& AManager, const std::function<QAction*(const QString&)>& AActionOf)
{
    for (const TPendingPage& page : std::as_const(pendingPages())) {
        if (QAction* action = AActionOf(page.actionName))
            AManager.RegisterPage(action, page.instanceClass, page.isDefault);
    }
    pendingPages().clear();
}

TTbStartPageManager& StartPageManager()
{
    static TTbStartPageManager manager;
    return manager;
}

}  // namespace tb
