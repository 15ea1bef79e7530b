/*
 * Turns an exception that escapes event delivery into a silent drop, a log entry, a message or an
 * error report. TTbApplication::notify catches it and passes it as an exception_ptr to the handler
 * held in gHandler, or logs it when no handler exists. OnApplicationException derives the class
 * name and message by rethrowing the pointer, then tests the name lists in a fixed order, where
 * the first match decides. What is left over is logged and offered as a report, and
 * FHandleInProgress keeps a second report from opening meanwhile.
 */
#include "app/ExceptionHandler.h"

#include "app/AnalyticTracker.h"
#include "app/ComponentUtils.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/SendErrorReport.h"
#include "db/TbConnection.h"
#include "foundation/CallStack.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "model/ChangeScriptRunner.h"
#include "model/TbThreadQuery.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlError.h"

#include <QtCore/QPointer>
#include <QtGui/QScreen>

namespace tb {

namespace {

TExceptionHandler* gHandler = nullptr;

const QString kExceptionContext = QStringLiteral("TExceptionHanlder.OnApplicationException()");

QStringList Sorted(QStringList AList)
{
    AList.sort();
    return AList;
}

// The lists hold upper-case names, so a class name matches only after this step: "EListError"
// becomes "ELISTERROR".
QString Normalized(const QString& AName)
{
    return AName.trimmed().toUpper();
}

// Yields a null image when the capture fails or throws, so a report can still go out without a
// picture.
QImage TakeScreenshot()
{
    try {
        const QPixmap desktop = CaptureDesktop();
        return desktop.isNull() ? QImage() : desktop.toImage();
    } catch (...) {
        return {};
    }
}

// An ETracedError brings the stack of the place that raised it. For other types that stack is gone
// by now, so the lines show the path to this handler instead.
QStringList StackLines(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const ETracedError& E) {
        return E.RaiseStack().Lines();
    } catch (...) {
        return TCallStack::Capture(2).Lines();
    }
}

}  // namespace

TExceptionHandler* ApplicationExceptionHandler()
{
    return gHandler;
}

TExceptionHandler::TExceptionHandler(QObject* AOwner)
    : QObject(AOwner),
      FSilentExceptionList(Sorted({QStringLiteral("EIDREPLYRFCERROR"),
          QStringLiteral("EIDCONNCLOSEDGRACEFULLY"), QStringLiteral("USERACCESSDENIEDEXCEPTION"),
          QStringLiteral("EREGEXPR"), QStringLiteral("ECXGRIDEXPORT"),
          QStringLiteral("ECXEDITVALIDATIONERROR"), QStringLiteral("EFCREATEERROR"),
          QStringLiteral("EFOPENERROR"), QStringLiteral("EIDREADTIMEOUT"),
          QStringLiteral("EREGISTRYEXCEPTION"), QStringLiteral("EIDSOCKETERROR")})),
      FSkipExceptionList(Sorted({QStringLiteral("EOLEEXCEPTION"), QStringLiteral("EABSTRACTERROR"),
          QStringLiteral("ECXINVALIDDATACONTROLLEROPERATION"), QStringLiteral("EDATABASEERROR"),
          QStringLiteral("ELISTERROR")})),
      FNotExceptionList({QStringLiteral("EUSERACCESSDENIED")})
{
    setObjectName(QStringLiteral("ExceptionHandler"));
    gHandler = this;
}

// Clears the pointer only while it still names this object: destroying an older handler must not
// uninstall one created after it.
TExceptionHandler::~TExceptionHandler()
{
    if (gHandler == this)
        gHandler = nullptr;
}

// Needs a non-null pointer, as rethrowing a null one is undefined; OnApplicationException tests
// for that first.
QString TExceptionHandler::ExceptionClassName(const std::exception_ptr& AError)
{
    QString name;
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& E) {
        name = DemangledTypeName(typeid(E));
    } catch (...) {
        return QStringLiteral("(unknown)");
    }
    // Template arguments go first because they may contain "::" themselves.
    // "tb::TError<tb::TItem>" is cut to "tb::TError" and then to "TError"; searching for the last
    // "::" first would find the one inside the brackets.
    const qsizetype angle = name.indexOf(u'<');
    if (angle >= 0)
        name.truncate(angle);
    const qsizetype colon = name.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? name.mid(colon + 2) : name;
}

QString TExceptionHandler::ExceptionMessage(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::exception& E) {
        return ExceptionText(E);
    } catch (...) {
        return QStringLiteral("non-standard exception");
    }
}

// The catch clauses match by type, so descendants count as well, unlike the name lists, which need
// the exact class.
bool TExceptionHandler::IsDatabaseError(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const TMySqlError&) {
        return true;
    } catch (const TDataSetError&) {
        return true;
    } catch (const ETbConnectionError&) {
        return true;
    } catch (const ETbThreadQueryError&) {
        return true;
    } catch (const ESqlScriptError&) {
        return true;
    } catch (...) {
        return false;
    }
}

void TExceptionHandler::OnApplicationException(QObject* ASender, const std::exception_ptr& AError)
{
    Q_UNUSED(ASender);
    if (!AError)
        return;
    const QString className = ExceptionClassName(AError);
    const QString message = ExceptionMessage(AError);
    const QString name = Normalized(className);
    // The crash statistic comes before any list is consulted, so silent and skipped exceptions are
    // counted too.
    try {
        if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
            tracker->SendCrash(className);
    } catch (...) {
        // statistics never interrupt the handler
    }
    // Tested ahead of the in-progress check, so these messages appear even while a report dialog
    // is open.
    if (FNotExceptionList.contains(name)) {
        ShowMessageError(message);
        return;
    }
    // While a report is being handled, further exceptions end here without a log entry or a
    // dialog, so error dialogs don't pile up on each other.
    if (FHandleInProgress >= 1)
        return;
    if (FSilentExceptionList.contains(name))
        return;
    if (FSkipExceptionList.contains(name)) {
        LogStr(QStringLiteral("Exception: class - \"%1\", Message: %2").arg(className, message),
            QStringLiteral("Skipped Exception"));
        return;
    }
    // With reports switched off the user still sees the message and the log still gets the
    // exception.
    if (!AllowSendError) {
        ShowMessageError(message);
        LogException(AError, kExceptionContext);
        return;
    }

    // Taken before the message dialog opens, so the picture shows the desktop as it was at the
    // error and not the dialog.
    QImage screenshot = TakeScreenshot();
    ++FHandleInProgress;
    // The handler can be destroyed while a dialog is open. The QPointer then turns null and the
    // guard leaves the counter alone instead of writing to freed memory. The guard is declared
    // after self and so is destroyed before it.
    QPointer<TExceptionHandler> self(this);
    struct TGuard {
        QPointer<TExceptionHandler>& Handler;
        ~TGuard()
        {
            if (Handler)
                --Handler->FHandleInProgress;
        }
    } guard{self};
    try {
        const bool databaseError = IsDatabaseError(AError);
        const auto data = DataRelatedMethods();
        // Masked once here, because the same text goes to both the log and the report. Without
        // registered data methods it stays empty.
        const QString lastSqls = data ? MaskSqlSecrets(data->GetLastSQLsString()) : QString();
        // Logged before the user is asked, so the details are kept whatever the answer is.
        LogException(AError, kExceptionContext);
        LogStr(QStringLiteral("Last executed SQLs: \r\n") + lastSqls, kExceptionContext);

        QStringList lines{QString(), className + QStringLiteral(": ") + message, QString()};
        // The log gets the statements for every exception that comes this far, the report only for
        // database errors.
        if (databaseError)
            lines << QStringLiteral("Last executed SQL:") << lastSqls << QString();
        lines << QStringLiteral("Call stack:") << StackLines(AError);

        // The OK button carries the "Send Error Report" caption, so mrOk means send and any other
        // result ends the handling.
        const int answer = ShowMessageDlgEx(message, TMsgDlgType::mtError,
            {TMsgDlgBtnEx(TMsgDlgBtn::mbOK,
                 SharedCV(
                     QStringLiteral("cvSendErrorReport"), QStringLiteral("Send Error Report"))),
                TMsgDlgBtnEx(TMsgDlgBtn::mbClose)});
        if (answer != mrOk || !self)
            return;
        TSendErrorReport report(this);
        report.IsExceptionReport = true;
        report.SetScreenshot(screenshot);
        report.TechnicalInformation() << QString() << lines;
        report.DescriptionIsRequired = false;
        report.CanAddLogFiles = false;
        report.CanAddDatabaseStructure = databaseError;
        report.ShowSendErrorForm();
    } catch (...) {
        // Logs the failure of the reporting itself, not AError, which was passed in. Letting it
        // out would bring a new exception into the delivery that is already handling one.
        LogException(std::current_exception(), kExceptionContext);
    }
}

// ---------------------------------------------------------------- application

TTbApplication::TTbApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) { }

// Qt does not support exceptions passing through its event loop, so both the delivery and the
// handling of its error are enclosed. A failed delivery reports the event as not handled.
bool TTbApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        try {
            if (TExceptionHandler* handler = ApplicationExceptionHandler())
                handler->OnApplicationException(AReceiver, error);
            else
                LogException(error, QStringLiteral("TTbApplication.notify"));
        } catch (...) {
            // nothing may leave the event delivery
        }
        return false;
    }
}

}  // namespace tb
