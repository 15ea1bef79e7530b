// The data folder rule and the machine description of the log header.

#include "FakeServices.h"

#include "foundation/DataFolder.h"
#include "foundation/TbEnvironment.h"
#include "foundation/Version.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb {

TEST(DataFolder, PortableFolderWinsOverTheUserDataHome)
{
    QTemporaryDir program;
    QTemporaryDir home;
    const QString project = QStringLiteral("Vantrope Tillbay for OpenCart");
    EXPECT_EQ(GetInternalProjectName(), project);

    // No AppData next to the program: the data home plus the project name.
    const QString expected = home.path() + QLatin1Char('/') + project + QLatin1Char('/');
    EXPECT_EQ(ResolveDataDir(program.path(), home.path(), false), expected);
    EXPECT_FALSE(QFileInfo::exists(expected));
    EXPECT_EQ(ResolveDataDir(program.path(), home.path(), true), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // No data home at all: the program folder is the last resort.
    EXPECT_EQ(ResolveDataDir(program.path(), QString(), true), program.path() + QLatin1Char('/'));

    ASSERT_TRUE(QDir(program.path()).mkdir(QStringLiteral("AppData")));
    EXPECT_EQ(ResolveDataDir(program.path() + QLatin1Char('/'), home.path(), true),
        program.path() + QStringLiteral("/AppData/"));
}

TEST(DataFolder, LogsAndLanguagesLieUnderTheDataFolder)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    const QString data =
        home.path() + QLatin1Char('/') + GetInternalProjectName() + QLatin1Char('/');
    EXPECT_EQ(GetUserDataDir(true), data);
    EXPECT_EQ(GetLogsDir(), data + QStringLiteral("Logs/"));
    EXPECT_EQ(GetLanguagesDir(), data + QStringLiteral("Languages/"));
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("Languages")).isDir());
    {
        // The application service decides the data folder while it is set.
        QTemporaryDir other;
        ScopedFakeServices services(other.path());
        EXPECT_EQ(GetLogsDir(), other.path() + QStringLiteral("/Logs/"));
    }
    // A relative data home is not used: $HOME/.local/share instead.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_TRUE(GetUserDataDir(false).startsWith(qEnvironmentVariable("HOME")));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(GetAppExeDir().endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetAppExeDir() + GetAppExeName(), GetAppExePath());
}

TEST(Environment, MemoryFiguresInMebibytes)
{
    const quint64 GiB = 1024ull * 1024 * 1024;
    const struct {
        quint64 total, avail;
        QString line;
    } cases[] = {
        {8 * GiB, 3 * GiB + 512 * 1024 * 1024,
            QStringLiteral("System memory: 8192 Mb, Available: 3584 Mb")},
        {1048575, 0, QStringLiteral("System memory: 0 Mb, Available: 0 Mb")},
        {64 * 1024 * GiB, 1048576, QStringLiteral("System memory: 67108864 Mb, Available: 1 Mb")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryHeaderLine(c.total, c.avail), c.line);
    TMemoryStatus status;
    GetMemoryStatus(status);
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_GT(status.ullTotalVirtual, 0u);
}

TEST(Environment, UptimeBeyondFiftyDays)
{
    // 60 days is past the wrap of a 32-bit millisecond counter (49.7 days).
    const QDateTime now(QDate(2026, 12, 16), QTime(15, 5, 18));
    const qint64 uptime = ((60 * 24 + 4) * 60 + 5) * 60 + 6;
    const QLocale locale = QLocale::system();
    const QDate started(2026, 10, 17);
    const QString expected = QStringLiteral("System started on %1, %2 17, 2026, at 11:00:12 AM It "
                                            "is been up for 60 days, 4 hours, 5 minutes, 6 seconds")
                                 .arg(locale.dayName(started.dayOfWeek()), locale.monthName(10));
    EXPECT_EQ(UptimeText(now, uptime), expected);
    EXPECT_TRUE(UptimeText(QDateTime(QDate(2026, 1, 1), QTime(12, 30, 0)), 0)
                    .contains(QStringLiteral(" at 12:30:00 PM ")));
    EXPECT_TRUE(UptimeText(QDateTime(QDate(2026, 1, 1), QTime(0, 5, 0)), 0)
                    .contains(QStringLiteral(" at 12:05:00 AM ")));
    EXPECT_GE(GetUptimeSeconds(), 0);
    EXPECT_TRUE(GetUptimeText().startsWith(QStringLiteral("System started on ")));
}

TEST(Environment, OperatingSystemAndProcessorTexts)
{
    const QByteArray release =
        "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n";
    EXPECT_EQ(OSDescriptionFrom(release, QStringLiteral("Linux"), QStringLiteral("6.1.0-18-amd64"),
                  QStringLiteral("x86_64"), true),
        QStringLiteral(
            "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64, x86_64, 64-bit Edition)"));
    EXPECT_EQ(OSDescriptionFrom("NAME='Alpine'\n", QStringLiteral("Linux"), QStringLiteral("6.6"),
                  QStringLiteral("armv7l"), false),
        QStringLiteral("Alpine (Kernel 6.6, armv7l, 32-bit Edition)"));
    EXPECT_EQ(OSDescriptionFrom({}, QStringLiteral("Linux"), QStringLiteral("5.10"),
                  QStringLiteral("aarch64"), true),
        QStringLiteral("Linux (Kernel 5.10, aarch64, 64-bit Edition)"));
    EXPECT_FALSE(GetOSDescription().isEmpty());

    EXPECT_EQ(
        CpuMHzFromCpuInfo(
            "processor\t: 0\ncpu MHz\t\t: 2893.204\ncache size\t: 512 KB\ncpu MHz\t\t: 1000.0\n"),
        2893);
    EXPECT_EQ(CpuMHzFromCpuInfo("processor\t: 0\nBogoMIPS\t: 50.00\n"), 0);
    EXPECT_GE(GetCpuSpeedMHz(), 0);
}

TEST(Environment, ModuleVersionAndChecksum)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/missing.bin");
    EXPECT_EQ(GetModuleVersionStr(missing, true), QStringLiteral("File not found: ") + missing);
    const QString plain = dir.path() + QStringLiteral("/abc.txt");
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abc");
    }
    EXPECT_EQ(GetModuleVersionStr(plain, true), QString());  // no version resource
    EXPECT_EQ(FileMd5Hex(plain), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(FileMd5Hex(missing), QString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+ \\(Build: \\d+\\)$"))
                    .match(GetModuleVersionStr({}, true))
                    .hasMatch())
        << GetModuleVersionStr({}, true).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(GetModuleVersionStr(GetAppExePath(), false))
                    .hasMatch());
    EXPECT_EQ(FileMd5Hex(GetAppExePath()).size(), 32);
    // The environment report and TVersion name the same build.
    const tb::TVersion build = tb::TVersion::OfApp();
    EXPECT_FALSE(build.IsEmpty());
    EXPECT_EQ(tb::TVersion::FromString(GetModuleVersionStr({}, false)), build);
    EXPECT_EQ(GetModuleVersionStr({}, true),
        QStringLiteral("%1.%2.%3 (Build: %4)")
            .arg(build.Major)
            .arg(build.Minor)
            .arg(build.Release)
            .arg(build.Build));
}

// The kept sum stands while the file is the same build and is worked out
// again once the file changes; a damaged or foreign entry is never believed.
TEST(Environment, CachedChecksumFollowsTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/program");
    const QString cache = dir.path() + QStringLiteral("/cache/checksums");
    const auto write = [&](const QByteArray& AData) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(AData);
    };
    const auto entry = [&] {
        const QStringList names = QDir(cache).entryList(QDir::Files);
        return names.size() == 1 ? QDir(cache).filePath(names.first()) : QString();
    };
    write("abc");
    EXPECT_EQ(CachedFileMd5Hex(file, cache), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    ASSERT_FALSE(entry().isEmpty());

    // The entry is what is read back: a planted sum under the same stamp wins.
    QFile kept(entry());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray stamp = kept.readLine();
    kept.close();
    const QString planted = QString(32, QLatin1Char('e'));
    {
        QFile out(entry());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stamp + planted.toLatin1() + '\n');
    }
    EXPECT_EQ(CachedFileMd5Hex(file, cache), planted);

    // Same stamp but not a sum: worked out from the file.
    {
        QFile out(entry());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stamp + "not a checksum\n");
    }
    EXPECT_EQ(CachedFileMd5Hex(file, cache), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // A new build of the file (another size) is summed anew and kept.
    write("abcd");
    EXPECT_EQ(CachedFileMd5Hex(file, cache), QStringLiteral("e2fc714c4727ee9395f324cd2e7f331f"));
    EXPECT_EQ(CachedFileMd5Hex(file, cache), QStringLiteral("e2fc714c4727ee9395f324cd2e7f331f"));

    // No cache folder, or a missing file: the plain sum.
    EXPECT_EQ(CachedFileMd5Hex(file, {}), QStringLiteral("e2fc714c4727ee9395f324cd2e7f331f"));
    EXPECT_EQ(CachedFileMd5Hex(dir.path() + QStringLiteral("/missing"), cache), QString());
    EXPECT_EQ(ProgramFileMd5Hex(), FileMd5Hex(GetAppExePath()));
}

TEST(Environment, SystemReportLines)
{
    const QString report = GetSystemReport();
    ASSERT_TRUE(report.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = report.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 16);  // 15 lines, each ended by CR LF
    EXPECT_EQ(lines[0], QStringLiteral("Application full path: ") + GetAppExePath());
    EXPECT_EQ(lines[1], QStringLiteral("Application version: ") + GetModuleVersionStr({}, true));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Application current working directory: ")));
    EXPECT_EQ(lines[3], QStringLiteral("Module info: ") + FileMd5Hex(GetAppExePath()));
    EXPECT_EQ(lines[4], QStringLiteral("System info:"));
    EXPECT_EQ(lines[5], GetOSDescription());
    EXPECT_TRUE(lines[6].startsWith(QStringLiteral("Memory loaded: "))
        && lines[6].endsWith(QLatin1Char('%')));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Total phys: ")));
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("CPU Frequency: ")));
    EXPECT_TRUE(lines[14].startsWith(QStringLiteral("System started on ")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$"))
                    .match(GetSystemVolumeSerial())
                    .hasMatch());
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    EXPECT_EQ(GetWindowsUserName(), GetWindowsUserName().toLower());
    EXPECT_TRUE(GetUserSamName().endsWith(QLatin1Char('\\') + GetWindowsUserName()));
}

TEST(DebugTrace, WritesToStandardErrorOnlyWithTheSwitch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process reads the switch afresh.
    qputenv("TB_DEBUG_TRACE", "1");
    EXPECT_EXIT(
        {
            TTbEnvironment environment;
            environment.HLog(QStringLiteral("probe message"), QStringLiteral("Probe"));
            environment.HLog(QStringLiteral("no method"));
            std::fflush(nullptr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0),
        "TTbEnvironment.Probe: probe message\nTTbEnvironment: no method\n");
    qputenv("TB_DEBUG_TRACE", "0");
    EXPECT_EXIT(
        {
            TTbEnvironment environment;
            environment.HLog(QStringLiteral("probe message"), QStringLiteral("Probe"));
            std::fflush(nullptr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), ::testing::Not(::testing::HasSubstr("probe message")));
    qunsetenv("TB_DEBUG_TRACE");
    const TTbEnvironment environment;
    EXPECT_TRUE(TKqObject::HAssigned(&environment));
    EXPECT_FALSE(TKqObject::HAssigned(nullptr));
}

}  // namespace tb
