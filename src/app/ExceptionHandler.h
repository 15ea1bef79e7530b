#pragma once
// The one handler of exceptions that escape an event handler of the main
// thread. By the exception's class name (without namespace, upper case,
// exact: a descendant does not match its ancestor's entry) it drops the
// exception, logs it as "Skipped Exception", shows its message, or shows it
// with the offer to send an error report. TTbApplication routes every
// exception that leaves an event's delivery here. Main thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <exception>
#include <functional>

namespace tb {

class TExceptionHandler : public QObject {
    Q_OBJECT

public:
    // Installs itself as the application's handler; the destructor removes it.
    explicit TExceptionHandler(QObject* AOwner = nullptr);
    ~TExceptionHandler() override;

    bool AllowSendError = true;
    void OnApplicationException(QObject* ASender, const std::exception_ptr& AError);

    const QStringList& SilentExceptionList() const { return FSilentExceptionList; }
    const QStringList& SkipExceptionList() const { return FSkipExceptionList; }
    const QStringList& NotExceptionList() const { return FNotExceptionList; }
    int HandleInProgress() const { return FHandleInProgress; }

    // The class name the lists compare: the type's name without namespaces
    // or template arguments ("EListError").
    static QString ExceptionClassName(const std::exception_ptr& AError);
    // The message of the exception ("non-standard exception" for others).
    static QString ExceptionMessage(const std::exception_ptr& AError);
    // Errors of a statement, a dataset or the store connection (and their
    // descendants): their reports carry the last statements and may carry
    // the database structure.
    static bool IsDatabaseError(const std::exception_ptr& AError);

private:
    QStringList FSilentExceptionList;
    QStringList FSkipExceptionList;
    QStringList FNotExceptionList;
    int FHandleInProgress = 0;
};

// The exception handler the application uses; null when none is installed.
TExceptionHandler* ApplicationExceptionHandler();

// The program's application object: an exception that escapes the delivery
// of an event goes to the installed handler (or the main log) instead of
// ending the program.
class TTbApplication : public QApplication {
    Q_OBJECT

public:
    TTbApplication(int& AArgc, char** AArgv);
    bool notify(QObject* AReceiver, QEvent* AEvent) override;
};

}  // namespace tb
