#pragma once
// What the data containers take from the program that loads them: the
// process's number and date formats (the text form of a float or date-time
// value), the comma text of a list and the log. The program registers its
// own at start; until then (and in an add-on that registers none) numbers
// use the C locale with a '.' decimal, dates "yyyy-MM-dd hh:mm:ss", a list
// is its items joined by commas, and log lines go to Qt's debug output.
// Register before any container is used; the hooks are then read from any
// thread.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TDataContainerHooks {
    QString (*FloatToStr)(double AValue) = nullptr;
    QString (*DateTimeToStr)(const QDateTime& AValue) = nullptr;
    bool (*TryStrToFloat)(const QString& AText, double& AValue) = nullptr;
    bool (*TryStrToDateTime)(const QString& AText, QDateTime& AValue) = nullptr;
    QString (*CommaText)(const QStringList& AItems) = nullptr;
    QStringList (*SplitCommaText)(const QString& AText) = nullptr;
    void (*Log)(const QString& AText, const QString& AMethod) = nullptr;
};

// Replaces the hooks; a null member keeps the plain default for that one.
void SetDataContainerHooks(const TDataContainerHooks& AHooks);
// The hooks in use, every member set (the plain defaults where none was
// registered).
const TDataContainerHooks& DataContainerHooks();

// 30 December 1899, day 0 of a container's date-time as days.
QDateTime DataContainerDateZero();

}  // namespace tb
