#pragma once
// The settings code's one way into the program's log, so that every line it
// writes goes through the same place. Any thread.

#include <QtCore/QString>

// One log line with a context of "Class.Method" or a function name.
void SettingsLog(const QString& AContext, const QString& AMessage);

// A caught failure, logged with its context; the caller carries on.
void SettingsLogException(const QString& AContext, const QString& AMessage);
