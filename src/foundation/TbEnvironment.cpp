/*
 * Reads facts about the machine, the user and the program from /proc, /sys, libc calls and Qt, and
 * turns them into numbers or ready text. Reading is kept apart from working out: functions that
 * fetch live data pass raw text or values to ones that only parse or format, so those can be run
 * on any sample. A source that cannot be read yields an empty or zero value, which callers take as
 * the sign to try the next source. GetSystemReport joins nearly all of it into one text. Only the
 * checksum part writes anything, a small cache file per path.
 */
#include "foundation/TbEnvironment.h"

#include "foundation/DataFolder.h"
#include "foundation/Version.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>

namespace tb {

namespace {

// A file that cannot be opened and an empty one look the same to callers, which treat both as "no
// data" and go on to their fallback.
QByteArray ReadSmallFile(const QString& APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();  // /proc files report size 0: read to the end
}

// The first line that starts with the key wins. The "=" belongs to the match, so "NAME" finds
// neither "PRETTY_NAME=" nor a longer key that begins with NAME.
QString OsReleaseValue(const QByteArray& AText, const QByteArray& AKey)
{
    for (const QByteArray& rawLine : AText.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith(AKey + '='))
            continue;
        QByteArray value = line.mid(AKey.size() + 1).trimmed();
        // One matching pair of quotes is taken off. The size test keeps a value that is a single
        // quote character from counting as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return QString::fromUtf8(value);
    }
    return {};
}

// Also used for /proc/self/status, which has the same "Key: number kB" layout. "MemAvailable:
// 2048 kB" gives 2048 * 1024 = 2097152. A missing key and an unreadable number both give 0.
quint64 MemInfoBytes(const QByteArray& AMemInfo, const QByteArray& AKey)
{
    for (const QByteArray& line : AMemInfo.split('\n')) {
        if (!line.startsWith(AKey + ':'))
            continue;
        // Simplifying removes the leading blanks or tabs and squeezes the rest, so the number is
        // the first part; value(0) copes with an empty list.
        const QList<QByteArray> parts = line.mid(AKey.size() + 1).simplified().split(' ');
        bool ok = false;
        const quint64 kb = parts.value(0).toULongLong(&ok);
        return ok ? kb * 1024 : 0;
    }
    return 0;
}

}  // namespace

QString OSDescriptionFrom(const QByteArray& AOsRelease, const QString& ASysName,
    const QString& ARelease, const QString& AMachine, bool A64Bit)
{
    QString name = OsReleaseValue(AOsRelease, "PRETTY_NAME");
    if (name.isEmpty())
        name = OsReleaseValue(AOsRelease, "NAME");
    if (name.isEmpty())
        name = ASysName.isEmpty() ? QStringLiteral("Linux") : ASysName;
    const QString edition =
        A64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    // All four texts go in with one arg call, so a "%1" inside a system name is not mistaken for a
    // placeholder.
    return QStringLiteral("%1 (Kernel %2, %3, %4)").arg(name, ARelease, AMachine, edition);
}

QString GetOSDescription()
{
    QByteArray osRelease = ReadSmallFile(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = ReadSmallFile(QStringLiteral("/usr/lib/os-release"));
    struct utsname info { };
    // Without uname the distribution name and the word size still get through. The word size is
    // that of this program, not of the kernel.
    if (uname(&info) != 0)
        return OSDescriptionFrom(osRelease, {}, {}, {}, sizeof(void*) == 8);
    return OSDescriptionFrom(osRelease, QString::fromLocal8Bit(info.sysname),
        QString::fromLocal8Bit(info.release), QString::fromLocal8Bit(info.machine),
        sizeof(void*) == 8);
}

QString GetUserLocaleName()
{
    return QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
}

QString GetWindowsUserName()
{
    // The reentrant form with a buffer as large as the system asks for, so
    // that no name is cut short.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no figure, hence the fixed starting size; the loop below
    // enlarges it when needed.
    QByteArray buffer(size > 0 ? int(size) : 16384, '\0');
    struct passwd entry { };
    struct passwd* found = nullptr;
    // ERANGE means the buffer was too small. The strings in entry point into buffer, so it must
    // stay alive and unchanged until pw_name has been copied. With another error, or no such user,
    // found stays null.
    while (getpwuid_r(geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_name)
        return {};
    return QString::fromLocal8Bit(found->pw_name).toLower();
}

QString GetUserSamName()
{
    const QString user = GetWindowsUserName();
    if (user.isEmpty())
        return {};
    // Zero-filled and offered one byte short, so the name is terminated even if the system cuts
    // it. If the call fails, the user name alone is returned.
    char host[256] = {};
    if (gethostname(host, sizeof(host) - 1) != 0)
        return user;
    return QString::fromLocal8Bit(host) + QLatin1Char('\\') + user;
}

bool IsAdministrator()
{
    return geteuid() == 0;
}

int CpuMHzFromCpuInfo(const QByteArray& ACpuInfo)
{
    // The multiline option lets ^ match at each line start, so the first processor's entry is
    // found wherever it stands. "cpu MHz : 2893.437" captures 2893.437, which becomes 2893.
    static const QRegularExpression re(QStringLiteral("^cpu MHz\\s*:\\s*([0-9]+(?:\\.[0-9]*)?)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = re.match(QString::fromLatin1(ACpuInfo));
    if (!match.hasMatch())
        return 0;
    return int(std::floor(match.captured(1).toDouble()));
}

qint64 GetCpuSpeedHz()
{
    const int mhz = CpuMHzFromCpuInfo(ReadSmallFile(QStringLiteral("/proc/cpuinfo")));
    // Widened before multiplying: 2893 MHz is 2893000000 Hz, more than a 32-bit int holds.
    if (mhz > 0)
        return qint64(mhz) * 1000000;
    // Processors whose cpuinfo has no clock (ARM): the cpufreq maximum, in kHz.
    bool ok = false;
    const qint64 khz =
        ReadSmallFile(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))
            .trimmed()
            .toLongLong(&ok);
    // 1800000 kHz becomes 1800000000 Hz, which GetCpuSpeedMHz turns into 1800.
    return ok ? khz * 1000 : 0;
}

int GetCpuSpeedMHz()
{
    return int(GetCpuSpeedHz() / 1000000);
}

void GetMemoryStatus(TMemoryStatus& AStatus)
{
    AStatus = {};
    struct sysinfo info { };
    if (sysinfo(&info) == 0) {
        // sysinfo counts memory in blocks of mem_unit bytes; a zero unit is taken as single bytes
        // so the figures do not all become 0.
        const quint64 unit = info.mem_unit ? info.mem_unit : 1;
        AStatus.ullTotalPhys = quint64(info.totalram) * unit;
        AStatus.ullAvailPhys = quint64(info.freeram + info.bufferram) * unit;
        AStatus.ullTotalPageFile = quint64(info.totalswap) * unit;
        AStatus.ullAvailPageFile = quint64(info.freeswap) * unit;
    }
    // Free memory alone leaves out the page cache the kernel gives back on
    // demand; MemAvailable is the figure that means "available".
    const quint64 available =
        MemInfoBytes(ReadSmallFile(QStringLiteral("/proc/meminfo")), "MemAvailable");
    // Kernels that do not report MemAvailable give 0 here, and the sysinfo estimate stays.
    if (available > 0)
        AStatus.ullAvailPhys = available;
    // The first test prevents a division by zero, the second an unsigned wrap-around. With 8 GiB
    // in total and 2 GiB available the load is 75; when a test fails it keeps the 0 set at the
    // start.
    if (AStatus.ullTotalPhys > 0 && AStatus.ullAvailPhys <= AStatus.ullTotalPhys)
        AStatus.dwMemoryLoad =
            quint32((AStatus.ullTotalPhys - AStatus.ullAvailPhys) * 100 / AStatus.ullTotalPhys);
    struct rlimit limit { };
    // 47 address bits are 128 TiB, 32 bits are 4 GiB. A finite RLIMIT_AS replaces this default.
    quint64 addressSpace = quint64(1) << (sizeof(void*) == 8 ? 47 : 32);
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        addressSpace = quint64(limit.rlim_cur);
    const quint64 used = MemInfoBytes(ReadSmallFile(QStringLiteral("/proc/self/status")), "VmSize");
    AStatus.ullTotalVirtual = addressSpace;
    // A limit lowered after memory was mapped can lie below what is in use, so the unsigned
    // difference is held at 0.
    AStatus.ullAvailVirtual = used < addressSpace ? addressSpace - used : 0;
}

QString MemoryHeaderLine(quint64 ATotalBytes, quint64 AAvailBytes)
{
    constexpr quint64 kMiB = 1048576;
    // Whole-number division rounds down: 8200000000 bytes show as 7820.
    return QStringLiteral("System memory: %1 Mb, Available: %2 Mb")
        .arg(ATotalBytes / kMiB)
        .arg(AAvailBytes / kMiB);
}

double GetUptimeSeconds()
{
    const QByteArray text = ReadSmallFile(QStringLiteral("/proc/uptime"));
    bool ok = false;
    // The first field is the time since start; the second, idle time, is ignored.
    const double seconds = text.split(' ').value(0).toDouble(&ok);
    return ok ? seconds : -1;
}

QString UptimeText(const QDateTime& ANow, qint64 AUptimeSeconds)
{
    // The start is counted back from ANow, so with the live clock the shown start time shifts
    // whenever that clock is set.
    const QDateTime started = ANow.addSecs(-AUptimeSeconds);
    const QLocale locale = QLocale::system();
    const QDate date = started.date();
    const QTime time = started.time();
    // Hours 0 and 12 both leave 0 and are shown as 12; AM or PM, chosen below from the 24-hour
    // value, tells them apart. 13 becomes 01 PM.
    int hour12 = time.hour() % 12;
    if (hour12 == 0)
        hour12 = 12;
    // Each arg call fills the lowest markers still open, so the order of the chain must follow the
    // numbering in the text.
    const QString startText =
        QStringLiteral("System started on %1, %2 %3, %4, at %5:%6:%7 %8")
            .arg(locale.dayName(date.dayOfWeek(), QLocale::LongFormat),
                locale.monthName(date.month(), QLocale::LongFormat))
            .arg(date.day())
            .arg(date.year())
            .arg(hour12, 2, 10, QLatin1Char('0'))
            .arg(time.minute(), 2, 10, QLatin1Char('0'))
            .arg(time.second(), 2, 10, QLatin1Char('0'))
            .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    // Each unit is taken from the remainder of the next larger one: 90061 seconds give 1 day, 1
    // hour, 1 minute and 1 second.
    const qint64 days = AUptimeSeconds / 86400;
    const qint64 hours = AUptimeSeconds % 86400 / 3600;
    const qint64 minutes = AUptimeSeconds % 3600 / 60;
    const qint64 seconds = AUptimeSeconds % 60;
    return startText
        + QStringLiteral(" It is been up for %1 days, %2 hours, %3 minutes, %4 seconds")
              .arg(days)
              .arg(hours)
              .arg(minutes)
              .arg(seconds);
}

QString GetUptimeText()
{
    const double uptime = GetUptimeSeconds();
    if (uptime < 0)
        return {};
    return UptimeText(QDateTime::currentDateTime(), qint64(uptime));
}

QString GetModuleVersionStr(const QString& AFileName, bool AWithBuild)
{
    const QString program = GetAppExePath();
    const QString file = AFileName.isEmpty() ? program : AFileName;
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("File not found: %1").arg(file);
    // Only our own program carries a version: ELF files have no version
    // resource.
    if (info.canonicalFilePath() != QFileInfo(program).canonicalFilePath())
        return {};
    const tb::TVersion v = tb::TVersion::OfBuild();
    return QString::fromLatin1(AWithBuild ? "%1.%2.%3 (Build: %4)" : "%1.%2.%3.%4")
        .arg(v.Major)
        .arg(v.Minor)
        .arg(v.Release)
        .arg(v.Build);
}

QString FileMd5Hex(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The hash reads from the open device itself, and a failed read gives the empty text instead
    // of the sum of a partial file.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

// A cache entry holds two lines, the stamp and the sum. The stamp is taken before the file is
// hashed, so if the file changes meanwhile, the stored stamp no longer fits and the next call
// hashes again.
QString CachedFileMd5Hex(const QString& AFileName, const QString& ACacheDir)
{
    struct stat info { };
    if (ACacheDir.isEmpty() || ::stat(QFile::encodeName(AFileName).constData(), &info) != 0)
        return FileMd5Hex(AFileName);
    // What identifies this build of the file: a rebuilt or replaced file
    // differs in its size, its time or (written anew) its inode.
    const QByteArray stamp = QFile::encodeName(QFileInfo(AFileName).absoluteFilePath()) + ' '
        + QByteArray::number(qint64(info.st_size)) + ' '
        + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' '
        + QByteArray::number(quint64(info.st_ino));
    // Hashing the path gives a file name of fixed length without slashes. It uses the path as
    // passed, while the stamp holds the absolute one, so equal relative names from different
    // folders share an entry but do not accept each other's sum.
    const QString entry = QDir(ACacheDir).filePath(QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(AFileName), QCryptographicHash::Md5).toHex()));
    QFile cached(entry);
    if (cached.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = cached.read(4096).split('\n');
        static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
        // The whole stamp must match and the sum must look like an MD5. A damaged or cut-off entry
        // fails here and is worked out again.
        if (lines.size() >= 2 && lines.at(0) == stamp
            && md5.match(QString::fromLatin1(lines.at(1))).hasMatch())
            return QString::fromLatin1(lines.at(1));
    }
    const QString sum = FileMd5Hex(AFileName);
    // An empty sum is not stored, so an unreadable file is tried again next time. Failure to write
    // the cache is ignored because the sum is already known.
    if (!sum.isEmpty() && QDir().mkpath(ACacheDir)) {
        // Written whole or not at all: several programs may start at once.
        QSaveFile out(entry);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(stamp + '\n' + sum.toLatin1() + '\n');
            out.commit();
        }
    }
    return sum;
}

QString ProgramFileMd5Hex()
{
    const QString cacheHome =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cacheHome.isEmpty())
        return FileMd5Hex(GetAppExePath());
    return CachedFileMd5Hex(GetAppExePath(),
        cacheHome + QLatin1Char('/') + GetInternalProjectName() + QStringLiteral("/checksums"));
}

QString GetSystemVolumeSerial()
{
    struct statvfs info { };
    if (statvfs("/", &info) != 0)
        return QStringLiteral("00000000");
    // The id is cut to its low 32 bits and padded, so 1a2b3c becomes 001A2B3C; the failure value
    // above has the same eight-digit shape.
    return QStringLiteral("%1").arg(quint32(info.f_fsid), 8, 16, QLatin1Char('0')).toUpper();
}

// Each fact gets its line even when it is unknown, so a missing uptime leaves a blank line and the
// line order stays the same.
QString GetSystemReport()
{
    const QString crlf = QStringLiteral("\r\n");
    const QLocale locale = QLocale::system();
    QString report;
    report += QStringLiteral("Application full path: %1").arg(GetAppExePath()) + crlf;
    report += QStringLiteral("Application version: %1").arg(GetModuleVersionStr({}, true)) + crlf;
    QString cwd = QDir::currentPath();
    // The root folder already ends with a slash and must not get a second one.
    if (!cwd.endsWith(QLatin1Char('/')))
        cwd += QLatin1Char('/');
    report += QStringLiteral("Application current working directory: %1").arg(cwd) + crlf;
    report += QStringLiteral("Module info: %1").arg(ProgramFileMd5Hex()) + crlf;
    report += QStringLiteral("System info:") + crlf;
    report += GetOSDescription() + crlf;
    TMemoryStatus memory;
    GetMemoryStatus(memory);
    report += QStringLiteral("Memory loaded: %1%").arg(memory.dwMemoryLoad) + crlf;
    // The system locale's number format makes long byte counts readable, so the digits may carry
    // group separators that differ between machines.
    const auto bytes = [&](quint64 AValue) { return locale.toString(AValue); };
    report += QStringLiteral("Total phys: %1").arg(bytes(memory.ullTotalPhys)) + crlf;
    report += QStringLiteral("Avail phys: %1").arg(bytes(memory.ullAvailPhys)) + crlf;
    report += QStringLiteral("Total pagefile: %1").arg(bytes(memory.ullTotalPageFile)) + crlf;
    report += QStringLiteral("Avail pagefile: %1").arg(bytes(memory.ullAvailPageFile)) + crlf;
    report += QStringLiteral("Total virtual: %1").arg(bytes(memory.ullTotalVirtual)) + crlf;
    report += QStringLiteral("Avail virtual: %1").arg(bytes(memory.ullAvailVirtual)) + crlf;
    report += QStringLiteral("CPU Frequency: %1 MHz").arg(GetCpuSpeedMHz()) + crlf;
    report += GetUptimeText() + crlf;
    return report;
}

}  // namespace tb
