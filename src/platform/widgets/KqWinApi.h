#pragma once
// Window helpers: list the top-level windows of a process, bring a window
// to the front, and read a window's title, class and process. The windows
// are this program's own (QWindow): they are raised and activated with
// requestActivate. Other programs' windows are not reached: Wayland offers
// no way to, and on X11 it would take a client message to the window
// manager outside Qt; those calls answer false or the empty value.
// GUI thread.

#include <QtCore/QList>
#include <QtCore/QString>

class QWindow;

namespace tb {

struct TWndItem {
    QWindow* FHandle = nullptr;
    quint32 FPid = 0;
};
using TWndList = QList<TWndItem>;

class TKqWinApi {
public:
    // The first visible, enabled top-level window of process AFilterPid (any
    // of ours for 0), in stacking order; false for a null list or none found.
    static bool EnumWindows(TWndList* AList, quint32 AFilterPid);
    // Restores a minimised window, raises and activates it.
    static bool AppActivate(QWindow* AWnd);
    // The process's first window, when its title is not blank.
    static bool AppActivateByID(quint32 APID);
    static bool AppActivateByExeName(const QString& AExeName);
    static QString GetWindowText(const QWindow* AWnd);  // at most 255 characters
    static QString GetWndClassName(const QWindow* AWnd);  // at most 64 characters
    // All ones for no window.
    static quint32 GetWindowProcessId(const QWindow* AWnd);
    static QString GetProcessNameFromWnd(const QWindow* AWnd);
    // No per-window message filter exists here: -1.
    static int AllowWindowMessage(QWindow* AWnd, unsigned AMessage, int AAction);
};

}  // namespace tb
