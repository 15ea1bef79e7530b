#pragma once
// Diagnostic output for developers: the messages that would go to a
// debugger's output window. On Linux they go to stderr, and only while the
// environment variable TB_DEBUG_TRACE is set to a non-empty value other than
// "0", so that a normal run stays quiet. Any thread may call it.

#include <QtCore/QString>

namespace tb {

void DebugTrace(const QString& AMessage);

// Whether DebugTrace writes anything (read once per process).
bool DebugTraceEnabled();

}  // namespace tb
