#pragma once
// Assertions that do not stop the program: a failed KqAssert writes the
// message, file and line to the main log (through the application service)
// and execution goes on after it. Any thread.

#include <QtCore/QString>

namespace tb {

// Logs a failed assertion; returns the text it logged.
QString AssertionFailed(const QString& AMessage, const char* AFileName, int ALineNumber);

}  // namespace tb

#define KqAssert(condition, message)                                                               \
    do {                                                                                           \
        if (!(condition))                                                                          \
            AssertionFailed(QString(message), __FILE__, __LINE__);                                 \
    } while (false)
