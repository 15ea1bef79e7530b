/*
 * Captures a window's dock state before applying the one stored on disk, so that the captured
 * bytes can serve as the default to go back to. Loading has to come first: it fills the table of
 * defaults that a restore reads, while saving writes the current state and drops the window's
 * entry. Loading and restoring both end by preparing the docks, which sends their close events
 * through the manager's event filter to the button owner.
 */
#include "app/TbDockingManager.h"

#include "app/ControlHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QSettings>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMainWindow>

namespace tb {

namespace {
// A QPointer turns null when the manager is destroyed, so Instance() cannot hand out a dangling
// address.
QPointer<TTbDockingManager>& InstanceRef()
{
    static QPointer<TTbDockingManager> instance;
    return instance;
}
const QString kStateKey = QStringLiteral("Layout/State");
// Qt refuses a state saved under another version number, so changing this sends every window with
// a stored file to its default layout.
constexpr int kLayoutVersion = 1;
}  // namespace

TTbDockingManager::TTbDockingManager(const QString& ADataDir, QObject* AOwner) : QObject(AOwner)
{
    setObjectName(QStringLiteral("dmMainDocking"));
    FDockDir = QDir(ADataDir).filePath(QStringLiteral("DockingSettings"));
    QDir().mkpath(FDockDir);
}

TTbDockingManager::~TTbDockingManager()
{
    FButtonOwner = nullptr;
    if (InstanceRef() == this)
        InstanceRef() = nullptr;
}

TTbDockingManager* TTbDockingManager::Instance()
{
    return InstanceRef();
}

void TTbDockingManager::SetInstance(TTbDockingManager* AManager)
{
    InstanceRef() = AManager;
}

QString TTbDockingManager::LayoutFileName(const QMainWindow* AForm) const
{
    return QDir(FDockDir).filePath(AForm->objectName() + QStringLiteral("_ds.ini"));
}

bool TTbDockingManager::HasDefaultLayout(const QMainWindow* AForm) const
{
    return FForms.contains(const_cast<QMainWindow*>(AForm));
}

void TTbDockingManager::LoadDockingLayout(QMainWindow* AForm)
{
    if (!AForm)
        return;
    // The table is keyed by raw pointers, so a destroyed window must take its entry along.
    if (!FForms.contains(AForm))
        connect(AForm, &QObject::destroyed, this, [this, AForm] { FForms.remove(AForm); });
    // Must run before the file is applied, or the user's stored layout would become the default.
    FForms.insert(AForm, AForm->saveState(kLayoutVersion));
    bool placed = true;
    const QString file = LayoutFileName(AForm);
    if (QFile::exists(file)) {
        QSettings ini(file, QSettings::IniFormat);
        const QByteArray state = ini.value(kStateKey).toByteArray();
        // An empty or refused state leads to the default layout; a missing file leaves the window
        // as it was built.
        placed = !state.isEmpty() && AForm->restoreState(state, kLayoutVersion);
    }
    // A dock that the layout left outside the window counts as no place.
    const auto docks = AForm->findChildren<QDockWidget*>();
    for (QDockWidget* dock : docks) {
        if (!dock->isFloating() && AForm->dockWidgetArea(dock) == Qt::NoDockWidgetArea)
            placed = false;
    }
    if (!placed) {
        RestoreDefaultDockingLayout(AForm);
        return;
    }
    PrepareDockControls(AForm);
}

void TTbDockingManager::SaveDockingLayout(QMainWindow* AForm)
{
    if (!AForm)
        return;
    {
        QSettings ini(LayoutFileName(AForm), QSettings::IniFormat);
        ini.setValue(kStateKey, AForm->saveState(kLayoutVersion));
        ini.sync();
    }
    // From here a restore does nothing for this window until its next load.
    FForms.remove(AForm);
}

void TTbDockingManager::RestoreDefaultDockingLayout(QMainWindow* AForm)
{
    if (AForm) {
        const auto it = FForms.constFind(AForm);
        if (it == FForms.constEnd())
            return;
        AForm->restoreState(it.value(), kLayoutVersion);
        PrepareDockControls(AForm);
        return;
    }
    // Loops over a copy of the keys, so a change to the table during a restore cannot upset it.
    const auto forms = FForms.keys();
    for (QMainWindow* form : forms)
        RestoreDefaultDockingLayout(form);
}

void TTbDockingManager::ShowDockControl(QDockWidget* AControl, bool AFocus)
{
    if (!AControl)
        return;
    auto* form = qobject_cast<QMainWindow*>(AControl->parentWidget());
    AControl->show();
    // In a tab group, show() alone can leave the dock behind another tab.
    if (form && !form->tabifiedDockWidgets(AControl).isEmpty())
        AControl->raise();
    if (AFocus)
        TrySetFocus(AControl->widget() ? AControl->widget() : AControl);
}

void TTbDockingManager::PrepareDockControls(QMainWindow* AForm)
{
    const auto docks = AForm->findChildren<QDockWidget*>();
    for (QDockWidget* dock : docks) {
        dock->setFeatures(dock->features() | QDockWidget::DockWidgetClosable);
        dock->removeEventFilter(this);
        dock->installEventFilter(this);
    }
}

bool TTbDockingManager::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Only observes: the event goes on and the dock closes as usual. FButtonOwner is a plain
    // pointer, so it must be reset before its object goes away.
    if (AEvent->type() == QEvent::Close && qobject_cast<QDockWidget*>(AWatched) && FButtonOwner)
        FButtonOwner->ShowRestoreDefaultLayoutButton();
    return QObject::eventFilter(AWatched, AEvent);
}

}  // namespace tb
