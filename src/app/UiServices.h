#pragma once
// The windowed program's context: made once by the program (or by a test)
// and handed to the main window, every child window and their controllers,
// which reach the shared UI state through it instead of through
// process-wide statics: the questions asked of the user, the main window's
// command registry, the open window of each kind and the editor shortcuts.
// GUI thread.

#include "app/ControllerShortCut.h"
#include "app/MainCommands.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>

class QObject;

namespace tb {

// Every question the program asks the user: confirmations, pickers, file
// choosers. The program's own answers them with dialogs; a test hands in
// one that answers as scripted and records what was asked.
class IUiQuestions {
public:
    virtual ~IUiQuestions() = default;
};

// The questions answered by the program's dialogs.
std::unique_ptr<IUiQuestions> MakeDialogQuestions();

class TUiServices {
public:
    // AQuestions answers the questions (the dialogs when null). Made once
    // the application object exists: the shortcuts watch its keys.
    explicit TUiServices(std::unique_ptr<IUiQuestions> AQuestions = nullptr);
    ~TUiServices();
    TUiServices(const TUiServices&) = delete;
    TUiServices& operator=(const TUiServices&) = delete;

    IUiQuestions& Questions() const { return *FQuestions; }

    // What the main window's commands open.
    TMainCommands& Commands() { return FCommands; }
    const TMainCommands& Commands() const { return FCommands; }

    // Ctrl+S, Escape and Ctrl+Tab of the editors in the context's windows.
    TControllerShortCut& ShortCuts() const { return *FShortCuts; }

    // The open window of class T: the latest one made with this context (or
    // recorded in it) that is still there; null when there is none.
    template <class T> T* OpenWindow() const
    {
        return qobject_cast<T*>(FOpenWindows.value(T::staticMetaObject.className()).data());
    }
    // AWindow is the open window of its class (and of its base classes)
    // from now on, until it goes.
    void WindowOpened(QWidget* AWindow);

private:
    std::unique_ptr<IUiQuestions> FQuestions;
    TMainCommands FCommands;
    std::unique_ptr<TControllerShortCut> FShortCuts;
    QHash<QByteArray, QPointer<QWidget>> FOpenWindows;
};

// What holds the context for the objects inside it: the main window and
// every child window (a test's bare window too).
class IUiServicesHolder {
public:
    virtual ~IUiServicesHolder() = default;
    // Null when it was made without one.
    virtual TUiServices* HeldUiServices() const = 0;
};

// The context of the nearest holder of AObject (AObject itself or one of
// its parents). Throws EProgrammingError when none holds one.
TUiServices& UiServicesOf(const QObject* AObject);

}  // namespace tb
