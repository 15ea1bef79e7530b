/*
 * Works from Qt's own window lists, so it finds only windows of this process. Activation is a
 * chain: an executable name gives a process id, EnumWindows turns the id into a window, and
 * AppActivate brings that window forward; a step with nothing to pass on answers false.
 * StackedWindows decides which window counts as the first. Nothing is kept between calls.
 */
#include "platform/widgets/KqWinApi.h"

#include "platform/desktop/KqProcesses.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

quint32 OwnPid()
{
    return quint32(QCoreApplication::applicationPid());
}

// Our top-level windows, the one in front first.
QList<QWindow*> StackedWindows()
{
    QList<QWindow*> windows;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        // windowHandle() is null until a widget has a native window; such widgets are passed over.
        if (widget->windowHandle() && widget->isVisible() && widget->isEnabled())
            windows << widget->windowHandle();
    }
    // Removing before prepending keeps the active window from appearing twice. The others stay in
    // Qt's list order.
    if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle()) {
        windows.removeAll(active->windowHandle());
        windows.prepend(active->windowHandle());
    }
    // Adds windows that have no widget behind them, after the widget windows.
    const QWindowList all = QGuiApplication::topLevelWindows();
    for (QWindow* window : all)
        if (!windows.contains(window) && window->isVisible() && window->isExposed())
            windows << window;
    return windows;
}

}  // namespace

bool TKqWinApi::EnumWindows(TWndList* AList, quint32 AFilterPid)
{
    if (!AList)
        return false;
    if (AFilterPid == 0 || AFilterPid == OwnPid()) {
        const QList<QWindow*> windows = StackedWindows();
        // Only the front window goes in, however many are open; a foreign process id adds nothing.
        if (!windows.isEmpty())
            AList->append({windows.first(), OwnPid()});
    }
    return !AList->isEmpty();
}

bool TKqWinApi::AppActivate(QWindow* AWnd)
{
    if (!AWnd)
        return false;
    // Clears just the minimised bit, so a window that was minimised while maximised comes back
    // maximised.
    if (AWnd->windowStates() & Qt::WindowMinimized)
        AWnd->setWindowStates(AWnd->windowStates() & ~Qt::WindowMinimized);
    AWnd->raise();
    AWnd->requestActivate();
    return true;
}

bool TKqWinApi::AppActivateByID(quint32 APID)
{
    TWndList windows;
    if (!EnumWindows(&windows, APID))
        return false;
    QWindow* window = windows.first().FHandle;
    if (GetWindowText(window).trimmed().isEmpty())
        return false;
    return AppActivate(window);
}

bool TKqWinApi::AppActivateByExeName(const QString& AExeName)
{
    if (AExeName.trimmed().isEmpty())
        return false;
    return AppActivateByID(TKqProcesses::GetPIDByExeName(AExeName));
}

QString TKqWinApi::GetWindowText(const QWindow* AWnd)
{
    return AWnd ? AWnd->title().left(255) : QString();
}

QString TKqWinApi::GetWndClassName(const QWindow* AWnd)
{
    if (!AWnd)
        return {};
    // The widget's class is preferred, because the QWindow behind a widget is an internal Qt
    // class.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowHandle() == AWnd)
            return QString::fromLatin1(widget->metaObject()->className()).left(64);
    return QString::fromLatin1(AWnd->metaObject()->className()).left(64);
}

quint32 TKqWinApi::GetWindowProcessId(const QWindow* AWnd)
{
    return AWnd ? OwnPid() : 0xFFFFFFFFu;
}

QString TKqWinApi::GetProcessNameFromWnd(const QWindow* AWnd)
{
    if (!AWnd)
        return {};
    // A process lookup that throws is reported as an empty name.
    try {
        return TKqProcesses::GetPathFromPID(GetWindowProcessId(AWnd));
    } catch (const std::exception&) {
        return {};
    }
}

int TKqWinApi::AllowWindowMessage(QWindow*, unsigned, int)
{
    return -1;
}

}  // namespace tb
