#pragma once
// The processes of the machine as /proc shows them, and the helpers built
// on them: find a program's process by its name, follow a chain of
// processes of one program to its root, read a process's program path,
// make a unique temporary file, and find the default web browser.
// Program names are compared trimmed and case-folded. Any thread.

#include "platform/Exception.h"

#include <QtCore/QList>
#include <QtCore/QString>

namespace tb {

struct TProcessItem {
    quint32 FProcessID = 0;
    quint32 FParentPID = 0;
    QString FExeName;  // the program's file name, at most 260 characters
};

class TProcessList : public QList<TProcessItem> {
public:
    using QList<TProcessItem>::QList;
    // The first process named AExeName; then, while its parent is in the
    // list with the same name, the parent. 0 when the name is not listed.
    // A cycle in the parent chain (a reused id) ends the walk.
    quint32 LocateRootProcessID(const QString& AExeName) const;
};

class TKqProcesses {
public:
    static bool SameProgramName(const QString& A, const QString& B);
    // Appends every process (or those named AFilterExeName); false when
    // /proc cannot be read. Nothing happens for a null list.
    static bool RetrieveProcessList(TProcessList* AList, const QString& AFilterExeName = {});
    // 0 when no process has that name.
    static quint32 GetPIDByExeName(const QString& AExeName);
    // The full path of the process's program. Throws TProcessError.
    static QString GetPathFromPID(quint32 APID);
    // A new, empty, uniquely named file in the temporary folder whose name
    // starts with the first three characters of AFilePrefix. Throws
    // TProcessError.
    static QString GetTempFileName(const QString& AFilePrefix);
    // The program the desktop opens web pages with; empty when unknown.
    static QString GetDefaultBrowserPath();
};

class TProcessError : public Exception {
public:
    explicit TProcessError(const QString& AMessage) : Exception(AMessage) { }
};

}  // namespace tb
