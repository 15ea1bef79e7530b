/*
 * Starts xdg-open for an address and reports a failure later. OpenWithDesktop starts a QProcess
 * and returns at once; its two signal handlers turn a missing opener or a nonzero exit code into
 * words and pass them to ReportFailure. That queues a call to the handler kept in FailureHandler,
 * or writes a log line when none is set.
 */
#include "foundation/DesktopOpen.h"

#include "foundation/LogFacade.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QTimer>

namespace tb {

namespace {

const QString kDesktopOpenMethod = QStringLiteral("OpenWithDesktop");

// The static is built on first use, so the setter and the reporter share one object; until it is
// set it is empty and tests as false.
TDesktopOpenFailure& FailureHandler()
{
    static TDesktopOpenFailure handler;
    return handler;
}

// The opener's exit codes as its manual gives them.
QString ReasonOfExitCode(int ACode)
{
    switch (ACode) {
    case 2:
        return QStringLiteral("the file does not exist");
    case 3:
        return QStringLiteral("no program is set up to open it");
    case 4:
        return QStringLiteral("the program set up to open it failed");
    default:
        return QStringLiteral("the desktop's opener ended with code %1").arg(ACode);
    }
}

// Later, from the event loop: the handler may show a modal message, which
// must not run inside the process object's own signal.
void ReportFailure(const QString& AAddress, const QString& AReason)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [AAddress, AReason] {
        // An exception from the handler is logged here, since it must not escape into Qt's event
        // loop.
        try {
            if (const TDesktopOpenFailure& handler = FailureHandler())
                handler(AAddress, AReason);
            else
                LogStr(QStringLiteral("Cannot open \"%1\": %2").arg(AAddress, AReason),
                    kDesktopOpenMethod);
        } catch (...) {
            LogException(std::current_exception(), kDesktopOpenMethod);
        }
    });
}

}  // namespace

bool OpenWithDesktop(const QString& AAddress)
{
    if (AAddress.trimmed().isEmpty())
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to deliver the signals, so the opener
    // runs detached and a failure goes unreported.
    if (!app) {
        QProcess::startDetached(QStringLiteral("xdg-open"), {AAddress});
        return true;
    }
    // Owned by the application: the opener may wait for the browser it
    // starts, longer than any window lives.
    auto* process = new QProcess(app);
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({AAddress});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Both signals are connected before start(), which may already report the error while it runs.
    QObject::connect(process, &QProcess::errorOccurred, process,
        [process, AAddress](QProcess::ProcessError AError) {
            // After FailedToStart no finished signal follows, so this branch has to report and
            // free the process itself. A crash does emit finished, which frees it there.
            if (AError != QProcess::FailedToStart)
                return;
            ReportFailure(AAddress,
                QStringLiteral("no program for opening web addresses and files (xdg-open) is "
                               "installed"));
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::finished, process,
        [process, AAddress](int ACode, QProcess::ExitStatus AStatus) {
            if (AStatus == QProcess::NormalExit && ACode != 0)
                ReportFailure(AAddress, ReasonOfExitCode(ACode));
            process->deleteLater();
        });
    process->start();
    return true;
}

void SetDesktopOpenFailureHandler(TDesktopOpenFailure AHandler)
{
    FailureHandler() = std::move(AHandler);
}

}  // namespace tb
