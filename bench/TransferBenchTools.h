#pragma once
// What the file-transfer benchmarks share: the test services' variables,
// timing, running a command-line peer, incompressible files, the best time
// of sides that take turns going first, and their main(). Header only;
// main thread.

#include "settings/SettingsTypes.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace tb::bench {

inline QString transferEnv(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: start scripts/dev-services");
    return v;
}

// The test FTP server's account whose root is TB_TEST_FTP_CHROOT_DIR on disk.
inline TFTPClientSettings chrootFtpSettings()
{
    TFTPClientSettings settings;
    settings.FileProtocol = TFileProtocol::fpFTP;
    settings.Server = transferEnv("TB_TEST_FTP_HOST");
    settings.Port = transferEnv("TB_TEST_FTP_PORT").toInt();
    settings.Username = transferEnv("TB_TEST_FTP_CHROOT_USER");
    settings.Password = transferEnv("TB_TEST_FTP_PASSWORD");
    return settings;
}

inline double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Runs a program found on PATH; throws unless it ends with status 0.
inline void runPeerTool(
    const QString& program, const QStringList& args, const QByteArray& input = {})
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw std::runtime_error(program.toStdString() + " is missing");
    QProcess p;
    p.start(path, args);
    if (!p.waitForStarted())
        throw std::runtime_error(program.toStdString() + " did not start");
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(
            program.toStdString() + " failed: " + p.readAllStandardError().toStdString());
}

// Data that does not compress, so that no side gains by a compressing link.
inline void writeNoiseFile(const QString& path, qint64 size, quint32 seed = 2463534242u)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path.toStdString());
    QByteArray block(std::min<qint64>(size, 1024 * 1024), Qt::Uninitialized);
    quint32 x = seed | 1u;
    for (qint64 done = 0; done < size;) {
        for (char& c : block) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        const qint64 n = std::min<qint64>(block.size(), size - done);
        f.write(block.constData(), n);
        done += n;
    }
}

// The best time of each side over the runs, the sides taking turns first.
inline std::vector<double> bestOfAlternating(
    int runs, const std::vector<std::function<double(int)>>& sides)
{
    std::vector<double> best(sides.size(), 1e300);
    for (int run = 0; run < runs; ++run)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + std::size_t(run)) % sides.size();
            best[side] = std::min(best[side], sides[side](run));
        }
    return best;
}

// The body of main(): the services' variables checked, then the registered
// benchmarks run.
inline int runTransferBenchmarks(
    const char* program, int argc, char** argv, std::initializer_list<const char*> variables)
{
    QCoreApplication app(argc, argv);
    try {
        for (const char* name : variables)
            transferEnv(name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tb::bench
