/*
 * Reads process facts from the /proc file system and answers questions by program name, with
 * separate helpers for temporary files and the default browser. RetrieveProcessList() makes items
 * from the numeric folders of /proc, and GetPIDByExeName() lets LocateRootProcessID() climb the
 * parent links inside such a list. The list is a snapshot taken while processes start and end, so
 * an id in it may be out of date when it is used. GetPathFromPID() and GetTempFileName() report
 * failure by throwing, the others by 0, false or an empty string.
 */
#include "platform/desktop/KqProcesses.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryFile>

#include <cerrno>
#include <cstring>

namespace tb {

namespace {

constexpr int kMaxExeName = 260;

// The program name of a process: its executable's file name when it may be
// read, else argv[0]'s, else the kernel's short name.
QString ExeNameOf(const QString& AProcDir)
{
    const QString exe = QFileInfo(AProcDir + QStringLiteral("/exe")).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName().left(kMaxExeName);
    QFile cmdline(AProcDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // The kernel separates the arguments with zero bytes, so the first piece is argv[0].
        const QByteArray first = cmdline.readAll().split('\0').value(0);
        if (!first.isEmpty())
            return QFileInfo(QString::fromLocal8Bit(first)).fileName().left(kMaxExeName);
    }
    // Kernel threads get their name here, as they have neither a program file nor arguments. The
    // kernel cuts a program's short name to 15 characters, so a longer name does not compare equal
    // to it.
    QFile comm(AProcDir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readAll()).trimmed().left(kMaxExeName);
    return {};
}

// The parent id from /proc/<pid>/stat: the field after the state, which
// follows the name in parentheses (a name may hold blanks and ')').
quint32 ParentOf(const QString& AProcDir)
{
    QFile stat(AProcDir + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return 0;
    // For "42 (a) b) S 7 42" the last ')' leaves "S 7 42": field 0 is the state and field 1 the
    // parent, 7.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toUInt() : 0;
}

}  // namespace

bool TKqProcesses::SameProgramName(const QString& A, const QString& B)
{
    // Case is ignored although Linux file names differ by it, so "Foo" and "foo" count as one
    // program.
    return A.trimmed().toCaseFolded() == B.trimmed().toCaseFolded();
}

quint32 TProcessList::LocateRootProcessID(const QString& AExeName) const
{
    const TProcessItem* current = nullptr;
    for (const TProcessItem& item : *this) {
        if (TKqProcesses::SameProgramName(item.FExeName, AExeName)) {
            current = &item;
            break;
        }
    }
    if (!current)
        return 0;
    // The starting id is in the set from the outset, so an item that names itself as its parent
    // ends the walk at once. With 11 a child of 10 and both of the same name, a start at 11 moves
    // to 10 and stops there when 10's parent has another name or is not listed.
    QSet<quint32> seen{current->FProcessID};
    for (;;) {
        const TProcessItem* parent = nullptr;
        for (const TProcessItem& item : *this) {
            if (item.FProcessID == current->FParentPID) {
                parent = &item;
                break;
            }
        }
        if (!parent || !TKqProcesses::SameProgramName(parent->FExeName, AExeName)
            || seen.contains(parent->FProcessID))
            return current->FProcessID;
        seen.insert(parent->FProcessID);
        current = parent;
    }
}

bool TKqProcesses::RetrieveProcessList(TProcessList* AList, const QString& AFilterExeName)
{
    if (!AList)
        return false;
    const QDir proc(QStringLiteral("/proc"));
    if (!proc.exists())
        return false;
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const quint32 pid = entry.toUInt(&isPid);
        // Skips the folders of /proc that are no process, such as "sys".
        if (!isPid)
            continue;
        const QString dir = proc.filePath(entry);
        TProcessItem item;
        item.FProcessID = pid;
        item.FExeName = ExeNameOf(dir);
        if (item.FExeName.isEmpty())
            continue;  // the process ended meanwhile
        if (!AFilterExeName.trimmed().isEmpty() && !SameProgramName(item.FExeName, AFilterExeName))
            continue;
        // Read after the filter, which spares opening the stat file of processes that are left
        // out. A failed read gives 0, an id that no folder of /proc has, so a walk up the chain
        // ends at this item.
        item.FParentPID = ParentOf(dir);
        AList->append(item);
    }
    return true;
}

quint32 TKqProcesses::GetPIDByExeName(const QString& AExeName)
{
    TProcessList list;
    if (!RetrieveProcessList(&list, AExeName) || list.isEmpty())
        return 0;
    // The chain's parents have the same name, so the filtered list holds them.
    return list.LocateRootProcessID(AExeName);
}

QString TKqProcesses::GetPathFromPID(quint32 APID)
{
    const QString target = QFileInfo(QStringLiteral("/proc/%1/exe").arg(APID)).symLinkTarget();
    if (target.isEmpty()) {
        // The link's target is empty both for a process that is gone and for one that may not be
        // looked into; whether its folder still exists decides which error is reported.
        const int error = QFileInfo::exists(QStringLiteral("/proc/%1").arg(APID)) ? EACCES : ESRCH;
        throw TProcessError(QStringLiteral("The program of process %1 cannot be read: %2")
                                .arg(APID)
                                .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    return target;
}

QString TKqProcesses::GetTempFileName(const QString& AFilePrefix)
{
    QTemporaryFile file(
        QDir(QDir::tempPath()).filePath(AFilePrefix.left(3) + QStringLiteral("XXXXXX")));
    // Otherwise the file would be deleted when this object goes out of scope on return. Removing
    // it is left to the caller.
    file.setAutoRemove(false);
    if (!file.open())
        throw TProcessError(file.errorString());
    return file.fileName();
}

QString TKqProcesses::GetDefaultBrowserPath()
{
    // The desktop's association of web pages: a desktop entry whose Exec
    // line names the program.
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(
        xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // Blocks the calling thread for up to five seconds. A program that could not be started also
    // ends up here, as the wait then returns false.
    if (!query.waitForFinished(5000) || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    // The answer has to be a bare entry name, because locate() looks it up below the applications
    // folders; a path is refused.
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
        return {};
    const QString file = QStandardPaths::locate(
        QStandardPaths::ApplicationsLocation, entry, QStandardPaths::LocateFile);
    QFile desktop(file);
    if (file.isEmpty() || !desktop.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!desktop.atEnd()) {
        const QString line = QString::fromUtf8(desktop.readLine()).trimmed();
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        // The first Exec line decides. Splitting it as a command keeps a quoted path with blanks
        // in one piece and drops placeholders such as %u, which come later in the line.
        const QString program = QProcess::splitCommand(line.mid(5)).value(0);
        if (program.isEmpty())
            return {};
        if (QFileInfo(program).isAbsolute())
            return program;
        return QStandardPaths::findExecutable(program);
    }
    return {};
}

}  // namespace tb
