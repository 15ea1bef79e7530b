#pragma once
// The windowed program's context: made once by the program (or by a test)
// and handed to the main window, every child window and their controllers,
// which reach the shared UI state through it instead of through
// process-wide statics. GUI thread.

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
    // AQuestions answers the questions (the dialogs when null).
    explicit TUiServices(std::unique_ptr<IUiQuestions> AQuestions = nullptr);
    ~TUiServices();
    TUiServices(const TUiServices&) = delete;
    TUiServices& operator=(const TUiServices&) = delete;

    IUiQuestions& Questions() const { return *FQuestions; }

    // What the main window's commands open.
    TMainCommands& Commands() { return FCommands; }
    const TMainCommands& Commands() const { return FCommands; }

    // The open window of class T: the latest one made with this context (or
    // recorded in it) that is still there; null when there is none.
    template <class T> T* OpenWindow() const
    {
        return qobject_cast<T*>(FOpenWindows.value(T::staticMetaObject.className()).data());
    }
    // AWindow is the open window of its class from now on, until it goes.
    void WindowOpened(QWidget* AWindow);

private:
    std::unique_ptr<IUiQuestions> FQuestions;
    TMainCommands FCommands;
    QHash<QByteArray, QPointer<QWidget>> FOpenWindows;
};

// The context of the child or main window that holds AObject (AObject
// itself, or one of its parents). Throws EProgrammingError when none does.
TUiServices& UiServicesOf(const QObject* AObject);

}  // namespace tb
