#include "ui/TbBarManager.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace tb {

TTbBarManager::TTbBarManager(QObject* AOwner, QWidget* AParent, const QString& AName)
    : QObject(AOwner), FParent(AParent), FBar(new QToolBar(AParent))
{
    setObjectName(AName);
    FBar->setObjectName(AName + QStringLiteral("_MainBar"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

TTbBarManager::~TTbBarManager()
{
    delete FPopup;
}

QToolBar* TTbBarManager::AddBar(const QString& ACaption, bool, bool, bool)
{
    ++FBars;
    auto* bar = new QToolBar(FParent);
    bar->setObjectName(QStringLiteral("Toolbar_") + QString::number(FBars));
    bar->setWindowTitle(ACaption.trimmed().isEmpty()
            ? QStringLiteral("Toolbar ") + QString::number(FBars)
            : ACaption);
    bar->setMovable(false);
    return bar;
}

QAction* TTbBarManager::AddButtonToMainBar(const QString& AIconName, const QString& ALargeIconName,
    int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
    const QString& AHint, const QString& ACaption, std::function<void()> AAction)
{
    if (ABeginGroup && !FBar->actions().isEmpty())
        FBar->addSeparator();
    auto* action = new QAction(ACaption, FBar);
    action->setObjectName(AName);
    action->setToolTip(AHint);
    action->setProperty("accessId", AUserAccessId);
    action->setProperty("iconName", AIconName);
    action->setProperty("largeIconName", ALargeIconName);
    if (AAction)
        connect(action, &QAction::triggered, this, [AAction] { AAction(); });
    FBar->addAction(action);
    if (AIncludeToPopUp) {
        if (ABeginGroup && !PopUpMenu()->actions().isEmpty())
            PopUpMenu()->addSeparator();
        PopUpMenu()->addAction(action);
    }
    FCurrentItem = action;
    return action;
}

QAction* TTbBarManager::FindItem(const QString& AName) const
{
    for (QAction* action : FBar->actions()) {
        if (action->objectName() == AName)
            return action;
    }
    return nullptr;
}

QMenu* TTbBarManager::PopUpMenu()
{
    if (!FPopup)
        FPopup = new QMenu();
    return FPopup;
}

}  // namespace tb
