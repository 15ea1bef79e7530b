#pragma once
// The log facade every subsystem uses: LogStr writes one main-log entry and
// LogException an exception with its call stack. Both go through the
// application service ICommonUtilsMethodsContainer (whose AddLogStr writes
// into the main log) and do nothing while that service is not set (early
// start-up, late shut-down). Any thread may call them; LogStr calls are
// serialised by one process mutex, LogException calls by another.

#include "foundation/CallStack.h"

#include <QtCore/QString>

#include <exception>

namespace tb {

class TMutex;

// Passes the four arguments to the service's AddLogStr and returns its
// answer; false (nothing written) while the service is not set.
bool LogStr(const QString& LogString, const QString& MethodName = {},
    const QString& LogFileExt = QStringLiteral(".log"), int LogLevel = -1);

// Writes two main-log entries: "[method]: Exception <class> message: <text>"
// and "[method]: Call stack:" followed by one line per frame. The stack is
// the one the error carries (ETracedError) or else the caller's. Nothing is
// written while the service is not set or the application is closing down.
void LogException(const std::exception& E, const QString& MethodName);
// The same for any exception (catch (...) blocks): std::current_exception().
void LogException(const std::exception_ptr& E, const QString& MethodName);

// The call-stack entry LogException writes.
QString CallStackText(const QString& AMethodName, const QStringList& AFrameLines);

TMutex& GetLogStrMutex();
TMutex& GetExceptionLogMutex();

}  // namespace tb
