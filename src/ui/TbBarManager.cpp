/*
 * Builds an owner's toolbars and keeps their layout between runs in ini files. A manager creates
 * its main bar in the constructor, takes further bars and items from its callers, and must then
 * get one FinalizeCreation call, which fixes the file names, writes the built layout and loads the
 * stored one over it. Bars are matched to ini sections by object name. Locking overwrites a bar's
 * live properties, so FLockedBars holds the earlier values, and saving, loading and unlocking all
 * go through that table. The supervisor lists the living managers, so that one call can reset them
 * together.
 */
#include "ui/TbBarManager.h"

#include "app/SharedIcons.h"
#include "foundation/DataFolder.h"
#include "foundation/LogFacade.h"
#include "foundation/TextHelpers.h"
#include "settings/IniFile.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <exception>

namespace tb {

namespace {

// The bars' own sections carry their object names ("Toolbar_0", "Toolbar_1"), so this name must
// stay unlike those. Changing either string makes the values in existing files unreadable.
const QString kInternalSection = QStringLiteral("VantropeTillbayInternalSettings");
const QString kLockedBars = QStringLiteral("ListOfLockedBars");

// Holds the folder in a function-local static, built on first use, so it is ready even when other
// static objects ask for it during start-up.
QString& settingsFolderOverride()
{
    static QString folder;
    return folder;
}

QString areaName(Qt::ToolBarArea area)
{
    switch (area) {
    case Qt::LeftToolBarArea:
        return QStringLiteral("left");
    case Qt::RightToolBarArea:
        return QStringLiteral("right");
    case Qt::BottomToolBarArea:
        return QStringLiteral("bottom");
    case Qt::TopToolBarArea:
        return QStringLiteral("top");
    // Covers NoToolBarArea and combined flags. The word "none" comes back through areaOf() as
    // NoToolBarArea, which LoadFromIni takes as "do not dock".
    default:
        return QStringLiteral("none");
    }
}

Qt::ToolBarArea areaOf(const QString& name)
{
    if (name == QStringLiteral("left"))
        return Qt::LeftToolBarArea;
    if (name == QStringLiteral("right"))
        return Qt::RightToolBarArea;
    if (name == QStringLiteral("bottom"))
        return Qt::BottomToolBarArea;
    if (name == QStringLiteral("top"))
        return Qt::TopToolBarArea;
    return Qt::NoToolBarArea;
}

QMainWindow* mainWindowOf(QToolBar* bar)
{
    // Only a bar whose direct parent is a QMainWindow can be docked. For other parents the result
    // is null, and callers then store "none" or leave the bar where it is.
    return bar ? qobject_cast<QMainWindow*>(bar->parentWidget()) : nullptr;
}

bool isFloating(QToolBar* bar)
{
    return bar->isFloating();
}

QString boolText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A missing key reads as empty text and gives the fallback, so older files leave newer settings as
// they are. Other text is true unless it trims to "0": " 0 " is false, while "1" and "no" are both
// true.
bool boolOf(const QString& text, bool fallback)
{
    if (text.isEmpty())
        return fallback;
    return text.trimmed() != QStringLiteral("0");
}

}  // namespace

// ---- supervisor

TTbBarManagerSupervisor& TTbBarManagerSupervisor::Instance()
{
    static TTbBarManagerSupervisor supervisor;
    return supervisor;
}

QString TTbBarManagerSupervisor::SettingsFolder()
{
    const QString folder = settingsFolderOverride().isEmpty()
        ? QDir(GetUserDataDir(true)).filePath(QStringLiteral("BarManagersSettings"))
        : settingsFolderOverride();
    // Runs on each call, so a folder deleted or redirected while the program runs exists again
    // before a file path is built on it.
    QDir().mkpath(folder);
    return folder;
}

void TTbBarManagerSupervisor::SetSettingsFolder(const QString& AFolder)
{
    settingsFolderOverride() = AFolder;
}

TTbBarManager* TTbBarManagerSupervisor::AddManager(QWidget* AOwner, const QString& AName)
{
    // The owner serves both as QObject parent and as the widget that carries the bars. The
    // returned manager is therefore deleted with its owner, and callers must not hold the pointer
    // longer than that.
    return new TTbBarManager(AOwner, AOwner, AName);
}

void TTbBarManagerSupervisor::ResetAll()
{
    for (TTbBarManager* manager : std::as_const(FManagers))
        manager->ResetSettings();
}

// ---- manager

TTbBarManager::TTbBarManager(QObject* AOwner, QWidget* AParent, const QString& AName)
    : QObject(AOwner), FParent(AParent), FBar(new QToolBar(AParent))
{
    setObjectName(AName);
    // Continues the scheme of AddBar, which numbers by the current count: with the main bar in the
    // list, the next bar becomes "Toolbar_1". These names are the ini sections, so the order in
    // which bars are added is part of the file format.
    FBar->setObjectName(QStringLiteral("Toolbar_0"));
    FBar->setWindowTitle(QStringLiteral("Main Toolbar"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    prepareBar(FBar);
    TTbBarManagerSupervisor::Instance().add(this);
}

TTbBarManager::~TTbBarManager()
{
    // Leaving the supervisor first keeps ResetAll from reaching a half-destroyed manager.
    // UnSubscribe has to be called from this body: it finds the close interface by dynamic_cast,
    // which no longer works once destruction has gone down to QObject.
    TTbBarManagerSupervisor::Instance().remove(this);
    FormObservable()->UnSubscribe(this);
}

// Both the main bar and the added ones pass through here, which gives them their place in bars_,
// the right-click servicing menu and the clean-up on destruction. A bar that skips it is neither
// saved, loaded nor locked with the others.
void TTbBarManager::prepareBar(QToolBar* ABar)
{
    bars_.append(ABar);
    ABar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ABar, &QWidget::customContextMenuRequested, this,
        [this, ABar](const QPoint& at) { ServicingMenu(ABar)->popup(ABar->mapToGlobal(at)); });
    // The bars belong to the parent widget and may die before the manager. Both containers hold
    // raw pointers, so the address must leave them at once; here it serves only as a key and is
    // not dereferenced.
    connect(ABar, &QObject::destroyed, this, [this, ABar] {
        bars_.removeAll(ABar);
        FLockedBars.remove(ABar);
    });
}

QToolBar* TTbBarManager::AddBar(const QString& ACaption, bool AAllowClose, bool, bool)
{
    auto* bar = new QToolBar(FParent);
    const int index = static_cast<int>(bars_.size());
    bar->setObjectName(QStringLiteral("Toolbar_") + QString::number(index));
    bar->setWindowTitle(ACaption.trimmed().isEmpty()
            ? QStringLiteral("Toolbar ") + QString::number(index)
            : ACaption);
    bar->setMovable(false);
    bar->toggleViewAction()->setEnabled(AAllowClose);
    bar->setIconSize(FLargeIcons ? QSize(32, 32) : QSize(16, 16));
    prepareBar(bar);
    return bar;
}

QAction* TTbBarManager::AddButtonToMainBar(const QString& AIconName, const QString& ALargeIconName,
    int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
    const QString& AHint, const QString& ACaption, std::function<void()> AAction)
{
    auto* action = new QAction(ACaption, FBar);
    // An empty std::function throws when called, so a button without an action is left
    // unconnected.
    if (AAction)
        connect(action, &QAction::triggered, this, [AAction] { AAction(); });
    placeOnMainBar(action, AIconName, ALargeIconName, AUserAccessId, ABeginGroup, AIncludeToPopUp,
        AName, AHint);
    return action;
}

QMenu* TTbBarManager::AddSubMenuToMainBar(const QString& AIconName, const QString& ALargeIconName,
    int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp, const QString& AName,
    const QString& ACaption)
{
    auto* menu = new QMenu(ACaption, FBar);
    // The menu's own name gets the suffix because its action takes plain AName in placeOnMainBar.
    // FindItem looks at actions, so "Print" finds the button's action and not the menu
    // "PrintMenu".
    menu->setObjectName(AName + QStringLiteral("Menu"));
    placeOnMainBar(menu->menuAction(), AIconName, ALargeIconName, AUserAccessId, ABeginGroup,
        AIncludeToPopUp, AName, {});
    // A click opens the menu: the button runs nothing of its own.
    if (auto* button = qobject_cast<QToolButton*>(FBar->widgetForAction(menu->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
    return menu;
}

void TTbBarManager::placeOnMainBar(QAction* AAction, const QString& AIconName,
    const QString& ALargeIconName, int AUserAccessId, bool ABeginGroup, bool AIncludeToPopUp,
    const QString& AName, const QString& AHint)
{
    // A group starts with a separator only when something precedes it, so neither the bar nor the
    // popup menu opens with a line. The two are tested separately, since the popup may hold fewer
    // items.
    if (ABeginGroup && !FBar->actions().isEmpty())
        FBar->addSeparator();
    AAction->setObjectName(AName);
    AAction->setToolTip(AHint.trimmed().isEmpty() ? CapitalizeFirstLetter(AAction->text()) : AHint);
    AAction->setProperty("accessId", AUserAccessId);
    AAction->setProperty("iconName", AIconName);
    AAction->setProperty("largeIconName", ALargeIconName);
    // One glyph serves both sizes: the shared pictures come in every size.
    AAction->setIcon(SharedIcon(AIconName.isEmpty() ? ALargeIconName : AIconName));
    FBar->addAction(AAction);
    // Must follow addAction: the style is applied to the tool button, which the bar creates only
    // when the action is added.
    SetPaintStyle(AAction, TBarPaintStyle::CaptionAndGlyph);
    if (AIncludeToPopUp) {
        if (ABeginGroup && !PopUpMenu()->actions().isEmpty())
            PopUpMenu()->addSeparator();
        // The same QAction goes into the menu, so its text, icon, enabled state and trigger stay
        // common to the button and the menu entry.
        PopUpMenu()->addAction(AAction);
    }
    FCurrentItem = AAction;
}

void TTbBarManager::SetPaintStyle(QAction* AItem, TBarPaintStyle AStyle)
{
    if (AItem == nullptr)
        return;
    // The style is kept on the action as well, because PaintStyle() reads it from there without
    // knowing the bars. Bars that do not show the action return no button and are passed over.
    AItem->setProperty("paintStyle", int(AStyle));
    for (QToolBar* bar : std::as_const(bars_))
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(AItem)))
            button->setToolButtonStyle(AStyle == TBarPaintStyle::CaptionAndGlyph
                    ? Qt::ToolButtonTextBesideIcon
                    : Qt::ToolButtonIconOnly);
}

TBarPaintStyle TTbBarManager::PaintStyle(const QAction* AItem)
{
    // An action whose style was never set has no such property, which converts to 0 and so counts
    // as Standard; a null action does too.
    return AItem && AItem->property("paintStyle").toInt() == int(TBarPaintStyle::CaptionAndGlyph)
        ? TBarPaintStyle::CaptionAndGlyph
        : TBarPaintStyle::Standard;
}

QAction* TTbBarManager::FindItem(const QString& AName) const
{
    for (QToolBar* bar : bars_) {
        for (QAction* action : bar->actions()) {
            if (action->objectName() == AName)
                return action;
        }
    }
    return nullptr;
}

QMenu* TTbBarManager::PopUpMenu()
{
    if (!FPopup)
        FPopup = std::make_unique<QMenu>();
    return FPopup.get();
}

// Walks from the direct owner up to the outermost object and prepends each name. A manager "Bars"
// in frame "List" of window "Main" gives "Main_List_Bars". Renaming any object of that chain
// changes the hash, and with it the file the layout is looked for in.
QString TTbBarManager::IdentityText() const
{
    QStringList names;
    for (const QObject* owner = parent(); owner; owner = owner->parent())
        names.prepend(owner->objectName());
    names.append(objectName());
    return names.join(QLatin1Char('_'));
}

void TTbBarManager::FinalizeCreation()
{
    try {
        // Items without a name get one: the layout file refers to items by name.
        int index = 0;
        for (QToolBar* bar : std::as_const(bars_)) {
            for (QAction* action : bar->actions()) {
                if (action->objectName().isEmpty() && !action->isSeparator())
                    action->setObjectName(QStringLiteral("Item_QAction_") + QString::number(index));
                // Counts separators and named items too, so a generated name reflects the position
                // across all bars. With a named button, a separator and an unnamed button, the
                // last becomes "Item_QAction_2". Inserting an item earlier shifts the names after
                // it.
                ++index;
            }
        }
        // Takes the nearest enclosing window, starting at the owner itself. Without one FForm
        // stays null, no close is subscribed, and the layout is saved only when SaveSettings is
        // called directly.
        for (QObject* owner = parent(); owner; owner = owner->parent()) {
            auto* widget = qobject_cast<QWidget*>(owner);
            if (widget && widget->isWindow()) {
                FForm = widget;
                break;
            }
        }
        const QString stem = QString::fromLatin1(
            QCryptographicHash::hash(IdentityText().toLocal8Bit(), QCryptographicHash::Md5)
                .toHex());
        const QDir folder(TTbBarManagerSupervisor::SettingsFolder());
        FSettingFileName = folder.filePath(stem + QStringLiteral(".ini"));
        FDefSettingFileName =
            folder.filePath(QStringLiteral("DEFSETTINGS_") + stem + QStringLiteral(".ini"));
        finalized_ = true;
        // The order matters: the built layout must be written before the stored one is applied, or
        // ResetSettings would return to the user's changes. It is rewritten on each run, so it
        // follows changes in the code that builds the bars.
        SaveToIni(FDefSettingFileName);
        LoadFromIni(FSettingFileName);
        if (FForm)
            FormObservable()->Subscribe(this, FForm);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbBarManager.FinalizeCreation"));
    }
}

void TTbBarManager::OnFormClose(QWidget*, TCloseAction&)
{
    SaveSettings();
}

void TTbBarManager::SaveSettings()
{
    // The name is empty until FinalizeCreation has set it, so a save before that writes nothing.
    if (!FSettingFileName.trimmed().isEmpty())
        SaveToIni(FSettingFileName);
}

void TTbBarManager::ResetSettings()
{
    try {
        // Applies the built layout to the live bars first and then drops the user's file, so the
        // next start finds nothing to load over the defaults. A later SaveSettings writes that
        // file again.
        LoadFromIni(FDefSettingFileName);
        if (!FSettingFileName.isEmpty())
            QFile::remove(FSettingFileName);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbBarManager.ResetSettings"));
    }
}

void TTbBarManager::SaveToIni(const QString& AFileName)
{
    if (!FStoreToIni || AFileName.trimmed().isEmpty())
        return;
    try {
        TTbIniFile ini;
        QStringList locked;
        for (QToolBar* bar : std::as_const(bars_)) {
            // A locked bar is recorded as it was before it was locked.
            const bool isLocked = FLockedBars.contains(bar);
            // A locked bar reports itself as fixed, with no allowed areas. Storing those values
            // would make the lock permanent: after loading and unlocking, the bar would still be
            // immovable. So the remembered values go into its section, and the lock itself only
            // into the list of names.
            const TBarInfo info = isLocked
                ? FLockedBars.value(bar)
                : TBarInfo{bar->isMovable(), bar->isFloatable(),
                    bar->toggleViewAction()->isEnabled(), bar->allowedAreas()};
            const QString section = bar->objectName();
            QMainWindow* window = mainWindowOf(bar);
            ini.WriteString(section, QStringLiteral("Caption"), bar->windowTitle());
            // isHidden() tells whether the bar was itself hidden. isVisible() would also be false
            // while the window is not shown yet, as can be the case when FinalizeCreation saves
            // the built layout.
            ini.WriteString(section, QStringLiteral("Visible"), boolText(!bar->isHidden()));
            ini.WriteString(section, QStringLiteral("DockingStyle"),
                window && !isFloating(bar) ? areaName(window->toolBarArea(bar))
                                           : QStringLiteral("none"));
            ini.WriteString(section, QStringLiteral("Movable"), boolText(info.Movable));
            ini.WriteString(section, QStringLiteral("Floatable"), boolText(info.Floatable));
            ini.WriteString(section, QStringLiteral("Close"), boolText(info.Close));
            // Written as the number of the flag set: all four areas give 15, top and bottom alone
            // 12.
            ini.WriteString(
                section, QStringLiteral("AllowedAreas"), QString::number(int(info.AllowedAreas)));
            if (isLocked)
                locked.append(bar->objectName());
        }
        ini.WriteString(kInternalSection, QStringLiteral("LargeIcons"), boolText(FLargeIcons));
        ini.WriteString(kInternalSection, kLockedBars, locked.join(QLatin1Char(',')));
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        ini.SaveToFile(AFileName, TIniEncoding::Ansi, TIniLayout::WindowsProfile);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbBarManager.SaveToIni"));
    }
}

// Applies a file in two passes: first each bar's own settings, then the locks. A missing file, as
// on a first run, leaves the bars as they are, and a bar without a section keeps its state.
void TTbBarManager::LoadFromIni(const QString& AFileName)
{
    if (!FStoreToIni || AFileName.trimmed().isEmpty() || !QFile::exists(AFileName))
        return;
    try {
        const TTbIniFile ini(AFileName);
        for (QToolBar* bar : std::as_const(bars_)) {
            const QString section = bar->objectName();
            if (!ini.SectionExists(section))
                continue;
            // Unlocking comes first so that the fallbacks below read the bar's real settings
            // rather than those forced by the lock, and so that a bar absent from the file's lock
            // list ends up unlocked.
            UnLockBar(bar, true);
            const auto read = [&](const char* key) {
                return ini.ReadString(section, QString::fromLatin1(key), QString());
            };
            bar->setMovable(boolOf(read("Movable"), bar->isMovable()));
            bar->setFloatable(boolOf(read("Floatable"), bar->isFloatable()));
            bar->toggleViewAction()->setEnabled(
                boolOf(read("Close"), bar->toggleViewAction()->isEnabled()));
            bool ok = false;
            const int areas = read("AllowedAreas").toInt(&ok);
            // A missing or unreadable number would convert to 0, which means no area at all; in
            // that case the bar keeps the areas it has.
            if (ok)
                bar->setAllowedAreas(Qt::ToolBarAreas(areas));
            const Qt::ToolBarArea area = areaOf(read("DockingStyle"));
            if (area != Qt::NoToolBarArea)
                dockBar(bar, area);
            // The main bar is shown whatever the file says, so a stored "0" cannot take away the
            // buttons on it.
            bar->setVisible(boolOf(read("Visible"), !bar->isHidden()) || bar == FBar);
        }
        SetLargeIcons(boolOf(
            ini.ReadString(kInternalSection, QStringLiteral("LargeIcons"), {}), FLargeIcons));
        const QStringList locked = ini.ReadString(kInternalSection, kLockedBars, {})
                                       .split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Runs after the settings are in place, because LockBar records the current values as
        // those to return to. "Toolbar_0,Toolbar_2" locks these two; names of bars that do not
        // exist are ignored.
        for (QToolBar* bar : std::as_const(bars_)) {
            if (locked.contains(bar->objectName()))
                LockBar(bar);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbBarManager.LoadFromIni"));
    }
}

void TTbBarManager::dockBar(QToolBar* ABar, Qt::ToolBarArea AArea)
{
    QMainWindow* window = mainWindowOf(ABar);
    // A bar already docked in the wanted area is left alone, since adding it again would move it
    // to the end of that area and disturb the order.
    if (!window || (window->toolBarArea(ABar) == AArea && !isFloating(ABar)))
        return;
    window->addToolBar(AArea, ABar);
}

void TTbBarManager::LockBar(QToolBar* ABar)
{
    if (!ABar || isFloating(ABar))
        return;
    // Locking twice must not record the locked state as the original one. Restoring the bar first
    // makes the values read below the true ones in either case.
    UnLockBar(ABar, true);
    FLockedBars.insert(ABar,
        {ABar->isMovable(), ABar->isFloatable(), ABar->toggleViewAction()->isEnabled(),
            ABar->allowedAreas()});
    ABar->setMovable(false);
    ABar->setFloatable(false);
    ABar->toggleViewAction()->setEnabled(false);
    ABar->setAllowedAreas(Qt::NoToolBarArea);
}

// Does nothing for a bar that is not locked, so callers need not ask first. With ARemoveFromList
// false the settings come back but the entry stays, and IsLocked still answers true.
void TTbBarManager::UnLockBar(QToolBar* ABar, bool ARemoveFromList)
{
    if (!FLockedBars.contains(ABar))
        return;
    const TBarInfo info = FLockedBars.value(ABar);
    ABar->setMovable(info.Movable);
    ABar->setFloatable(info.Floatable);
    ABar->toggleViewAction()->setEnabled(info.Close);
    ABar->setAllowedAreas(info.AllowedAreas);
    if (ARemoveFromList)
        FLockedBars.remove(ABar);
}

void TTbBarManager::SetLargeIcons(bool AOn)
{
    FLargeIcons = AOn;
    for (QToolBar* bar : std::as_const(bars_))
        bar->setIconSize(AOn ? QSize(32, 32) : QSize(16, 16));
}

bool TTbBarManager::allAllLocked() const
{
    for (QToolBar* bar : bars_) {
        // Floating bars do not count, since LockBar refuses them and "Lock all toolbars" could
        // otherwise never show as checked.
        if (!isFloating(bar) && !FLockedBars.contains(bar))
            return false;
    }
    return true;
}

QMenu* TTbBarManager::ServicingMenu(QToolBar* ACurrentBar)
{
    QToolBar* bar = ACurrentBar ? ACurrentBar : FBar;
    if (!FServicing)
        FServicing = std::make_unique<QMenu>();
    FServicing->clear();
    const auto add = [this](const QString& name, const QString& caption, bool checkable,
                         bool checked) {
        QAction* action = FServicing->addAction(caption);
        action->setObjectName(name);
        action->setCheckable(checkable);
        // The check mark is set before the callers below connect to toggled, so filling the menu
        // does not itself lock bars or change the icon size.
        action->setChecked(checked);
        return action;
    };
    QAction* large = add(QStringLiteral("BarButtonLargeIcons"),
        QStringLiteral("Toggle Large Icons"), true, FLargeIcons);
    connect(large, &QAction::toggled, this, [this](bool on) { SetLargeIcons(on); });
    const struct {
        const char* name;
        const char* caption;
        Qt::ToolBarArea area;
    } aligns[] = {{"BarButtonAlignToTop", "Align to Top", Qt::TopToolBarArea},
        {"BarButtonAlignToBottom", "Align to Bottom", Qt::BottomToolBarArea},
        {"BarButtonAlignToRight", "Align to Right", Qt::RightToolBarArea},
        {"BarButtonAlignToLeft", "Align to Left", Qt::LeftToolBarArea}};
    bool group = false;
    for (const auto& align : aligns) {
        // Offers only the sides the bar may dock on. A locked bar has no allowed areas, so its
        // menu shows no align entries until it is unlocked.
        if (!(bar->allowedAreas() & align.area))
            continue;
        if (!group)
            FServicing->addSeparator();
        group = true;
        QAction* action =
            add(QString::fromLatin1(align.name), QString::fromLatin1(align.caption), false, false);
        const Qt::ToolBarArea area = align.area;
        connect(action, &QAction::triggered, this, [this, bar, area] { dockBar(bar, area); });
    }
    if (!isFloating(bar)) {
        FServicing->addSeparator();
        QAction* lock = add(QStringLiteral("BarButtonLockTheToolBar"),
            QStringLiteral("Lock the toolbar"), true, FLockedBars.contains(bar));
        connect(lock, &QAction::toggled, this, [this, bar](bool on) {
            if (on)
                LockBar(bar);
            else
                UnLockBar(bar, true);
        });
    }
    QAction* all = add(QStringLiteral("BarButtonLockAllToolBars"),
        QStringLiteral("Lock all toolbars"), true, allAllLocked());
    connect(all, &QAction::toggled, this, [this](bool on) {
        for (QToolBar* each : std::as_const(bars_)) {
            // LockBar passes over floating bars and UnLockBar those not locked, so the loop needs
            // no tests of its own.
            if (on)
                LockBar(each);
            else
                UnLockBar(each, true);
        }
    });
    return FServicing.get();
}

}  // namespace tb
