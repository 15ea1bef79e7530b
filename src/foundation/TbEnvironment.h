#pragma once
// What machine the program runs on, for the main log's header, the error
// report and the usage statistics: system description, user, processor
// clock, memory, start time and uptime, module version and checksum.
// Any thread may call these; none keeps state. Each answers an empty text,
// 0 or false when the system does not tell, never raises.

#include "foundation/KqObject.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tb {

struct TMemoryStatus {
    quint32 dwMemoryLoad = 0;  // percent of physical memory in use
    quint64 ullTotalPhys = 0;
    quint64 ullAvailPhys = 0;
    quint64 ullTotalPageFile = 0;  // swap
    quint64 ullAvailPageFile = 0;
    quint64 ullTotalVirtual = 0;  // this process's address space
    quint64 ullAvailVirtual = 0;
    quint64 ullAvailExtendedVirtual = 0;
};

// e.g. "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64, x86_64, 64-bit Edition)"
QString GetOSDescription();
// The same from the text of /etc/os-release and the uname fields.
QString OSDescriptionFrom(const QByteArray& AOsRelease, const QString& ASysName,
    const QString& ARelease, const QString& AMachine, bool A64Bit);

// The user's locale name in lower case with a hyphen, e.g. "en-us".
QString GetUserLocaleName();
// The effective user's login name in lower case (any length).
QString GetWindowsUserName();
// host name + "\" + user name.
QString GetUserSamName();
// True when the process runs with administrator rights (effective uid 0).
bool IsAdministrator();

// Processor clock from /proc/cpuinfo (or cpufreq); 0 when unknown.
qint64 GetCpuSpeedHz();
int GetCpuSpeedMHz();
// The first "cpu MHz" figure of a /proc/cpuinfo text, rounded down; 0 when none.
int CpuMHzFromCpuInfo(const QByteArray& ACpuInfo);

void GetMemoryStatus(TMemoryStatus& AStatus);
// "System memory: %d Mb, Available: %d Mb" with MiB figures.
QString MemoryHeaderLine(quint64 ATotalBytes, quint64 AAvailBytes);

// Seconds since the system started, from /proc/uptime; -1 when unknown.
double GetUptimeSeconds();
// "System started on <weekday>, <month> <day>, <year>, at hh:mm:ss AM It is
// been up for D days, H hours, M minutes, S seconds".
QString GetUptimeText();
QString UptimeText(const QDateTime& ANow, qint64 AUptimeSeconds);

// The running program's version (AFileName empty or the program itself):
// "1.2.3 (Build: 4)" with AWithBuild, else "1.2.3.4". Other files carry no
// version: the empty text; a missing file: "File not found: <name>".
QString GetModuleVersionStr(const QString& AFileName, bool AWithBuild);

// MD5 of the file's bytes as 32 lower-case hex digits; empty when unreadable.
QString FileMd5Hex(const QString& AFileName);

// FileMd5Hex of a large file that seldom changes, kept in ACacheDir (one small
// file per path) beside the file's size, modification time and inode, and
// worked out again only when one of them differs. Without ACacheDir, or when
// the cache cannot be read or written, it is simply FileMd5Hex.
QString CachedFileMd5Hex(const QString& AFileName, const QString& ACacheDir);

// The running program's FileMd5Hex, worked out once per build of the file:
// kept in the user's cache folder ($XDG_CACHE_HOME, ~/.cache by default) plus
// the internal project name. A debug build is a few hundred megabytes, which
// every start would otherwise read.
QString ProgramFileMd5Hex();

// The root filesystem's id as 8 upper-case hex digits.
QString GetSystemVolumeSerial();

// The multi-line report for error reports (each line ends with CR LF).
QString GetSystemReport();

// Carries HAssigned / HLog for the environment helpers' diagnostics.
class TTbEnvironment : public TKqObject { };

}  // namespace tb
