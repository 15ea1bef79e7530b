/*
 * Passes log entries and exceptions to the application service, which does the writing. Both
 * LogException overloads end in WriteException, which takes the error's own stack or captures the
 * current one and sends message and stack as two entries. The exception mutex is held across both,
 * so two exceptions cannot mix, though a LogStr entry may fall between them.
 */
#include "foundation/LogFacade.h"

#include "foundation/KqObject.h"
#include "foundation/Mutex.h"
#include "foundation/ServiceInterfaces.h"

#include <QtCore/QCoreApplication>

namespace tb {

namespace {

// Where the exception log takes its stack from: the error's own when it
// carries one, else the caller of LogException (ASkip frames up).
QStringList StackLines(const std::exception* AError, int ASkip)
{
    if (const auto* traced = dynamic_cast<const ETracedError*>(AError))
        return traced->RaiseStack().Lines();
    // The extra frame is StackLines itself; the 2 passed by WriteException covers that function
    // and LogException. Another call level in between needs a higher number.
    return TCallStack::Capture(ASkip + 1).Lines();
}

void WriteException(const QString& AClassName, const QString& AMessage,
    const std::exception* AError, const QString& AMethodName)
{
    if (QCoreApplication::closingDown())
        return;
    TMutexLocker lock(GetExceptionLogMutex());
    const auto service = CommonUtilsMethods();
    if (!service)
        return;
    const QString stack = CallStackText(AMethodName, StackLines(AError, 2));
    const QString ext = QStringLiteral(".log");
    service->AddLogStr(
        QStringLiteral("Exception ") + AClassName + QStringLiteral(" message: ") + AMessage,
        AMethodName, ext, -1);
    // The method name is left empty because CallStackText has already put it in front.
    service->AddLogStr(stack, QString(), ext, -1);
}

}  // namespace

TMutex& GetLogStrMutex()
{
    static TMutex mutex;
    return mutex;
}

TMutex& GetExceptionLogMutex()
{
    static TMutex mutex;
    return mutex;
}

bool LogStr(
    const QString& LogString, const QString& MethodName, const QString& LogFileExt, int LogLevel)
{
    TMutexLocker lock(GetLogStrMutex());
    const auto service = CommonUtilsMethods();
    if (!service)
        return false;
    return service->AddLogStr(LogString, MethodName, LogFileExt, LogLevel);
}

QString CallStackText(const QString& AMethodName, const QStringList& AFrameLines)
{
    QString text = QLatin1Char('[') + AMethodName + QStringLiteral("]: Call stack:");
    // The frames are joined into one text, so the whole stack is a single entry.
    for (const QString& line : AFrameLines)
        text += QStringLiteral("\r\n") + line;
    return text;
}

void LogException(const std::exception& E, const QString& MethodName)
{
    WriteException(DemangledTypeName(typeid(E)), QString::fromLocal8Bit(E.what()), &E, MethodName);
}

void LogException(const std::exception_ptr& E, const QString& MethodName)
{
    if (!E)
        return;
    try {
        // Rethrowing is how the type behind the pointer is found. WriteException is called
        // directly, not through the other overload, which keeps the number of skipped frames
        // right.
        std::rethrow_exception(E);
    } catch (const std::exception& error) {
        WriteException(DemangledTypeName(typeid(error)), QString::fromLocal8Bit(error.what()),
            &error, MethodName);
    } catch (...) {
        // With no std::exception to inspect, the null pointer makes StackLines capture the current
        // stack.
        WriteException(QStringLiteral("(unknown)"), QStringLiteral("non-standard exception"),
            nullptr, MethodName);
    }
}

}  // namespace tb
