// The shop's files backed up and restored by our store-files backup against
// lftp's mirror doing the same on the same tree, on the loopback vsftpd of
// the test services (plain FTP, the chrooted account).
//
// The tree: TB_BENCH_FILEBACKUP_FILES files (5,000 by default) of about
// 1 GB, nine in ten of them pictures of 100 to 340 KB in nested folders of
// 50, the rest small PHP and text files; modes 755 and 644. It is
// generated under the build folder and moved into the server's folder on
// disk; every copy is removed after its run, the rest at the end. At most
// two copies exist at a time: the run refuses to start without room for
// them.
//
// - BM_Backup: TBackupFTPData::Execute into an empty local folder against
//   lftp -c "mirror <shop> <local>".
// - BM_Restore: TRestoreFTPData::Execute of a backup of the tree (made by
//   ours, then the server's tree goes) into an empty server folder, each
//   file stored and then its recorded mode set, against
//   lftp -c "mirror -R" of the same folder without the permission files
//   (which also sets each file's mode).
//
// Each side runs TB_BENCH_FILEBACKUP_RUNS times (3 by default), the sides
// taking turns going first; the best time counts. Ratios are ours / lftp
// (below 1: faster). peak_over_start_MB is our process's peak resident
// memory during our run above what it held when the run began (flat: no
// growth with the tree).
#include "ProcessMemory.h"
#include "TransferBenchTools.h"

#include "settings/SettingsTypes.h"
#include "transfer/BackupRestoreFTPData.h"
#include "transfer/FTPClient.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QStorageInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace tb {

using namespace tb::bench;

namespace {

int fileBackupRuns()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_FILEBACKUP_RUNS");
    return n > 0 ? n : 3;
}

int fileBackupFiles()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_FILEBACKUP_FILES");
    return n > 0 ? n : 5000;
}

struct TFileBackupTree {
    int files = 0;
    qint64 bytes = 0;
};

TFileBackupTree fileBackupGenerate(const QString& root, int files)
{
    TFileBackupTree tree;
    quint32 seed = 2463534242u;
    auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    };
    for (int i = 0; i < files; ++i) {
        const bool picture = i % 10 != 9;
        const QString folder = picture
            ? QStringLiteral("%1/image/catalog/product/%2/%3")
                  .arg(root)
                  .arg(i / 500, 2, 10, QLatin1Char('0'))
                  .arg(i / 50 % 10)
            : QStringLiteral("%1/catalog/controller/%2").arg(root).arg(i / 250);
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make " + folder.toStdString());
        const QString name = picture ? QStringLiteral("picture-%1.jpg").arg(i)
                                     : QStringLiteral("module-%1.php").arg(i);
        const qint64 size = picture ? 100 * 1024 + qint64(next() % (240 * 1024))
                                    : 1024 + qint64(next() % (8 * 1024));
        const QString path = folder + QLatin1Char('/') + name;
        writeNoiseFile(path, size, next());
        QFile::setPermissions(path,
            picture ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther
                    : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                    | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        ++tree.files;
        tree.bytes += size;
    }
    return tree;
}

TFileBackupTree fileBackupMeasure(const QString& root)
{
    TFileBackupTree tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == TBaseBackupRestoreFTPData::PermissionListFileName())
            continue;
        ++tree.files;
        tree.bytes += it.fileInfo().size();
    }
    return tree;
}

// The server and the tree as both sides reach them.
struct TFileBackupSetup {
    TFileBackupSetup()
    {
        settings = chrootFtpSettings();
        settings.ConnectTimeout = 60;
        jail = transferEnv("TB_TEST_FTP_CHROOT_DIR");
        remoteBase = QStringLiteral("/bench-filebackup-%1").arg(::getpid());
        work = QCoreApplication::applicationDirPath()
            + QStringLiteral("/bench-filebackup-%1").arg(::getpid());
        source = work + QStringLiteral("/source");
    }
    ~TFileBackupSetup()
    {
        QDir(work).removeRecursively();
        QDir(jail + remoteBase).removeRecursively();
    }
    TFileBackupSetup(const TFileBackupSetup&) = delete;
    TFileBackupSetup& operator=(const TFileBackupSetup&) = delete;

    // The tree made once and moved onto the server.
    void Prepare()
    {
        if (prepared.files > 0)
            return;
        // About 200 KB a file, twice, and a margin: never the disk filled.
        const qint64 needed = qint64(fileBackupFiles()) * 200 * 1024 * 2 + (512LL << 20);
        QDir().mkpath(work);
        QDir().mkpath(jail + remoteBase);
        for (const QString& where : {work, jail})
            if (QStorageInfo(where).bytesAvailable() < needed)
                throw std::runtime_error("less than " + std::to_string(needed >> 20)
                    + " MB free under " + where.toStdString());
        prepared = fileBackupGenerate(source, fileBackupFiles());
        runPeerTool(QStringLiteral("mv"), {source, jail + Shop()});
    }
    QString Shop() const { return remoteBase + QStringLiteral("/shop"); }

    TSetUpFTPClass SetUp() const
    {
        return [s = settings](TFTPClient& AFTP) {
            class TBenchSetUp : public TAbstractSetUpFTP {
            public:
                TBenchSetUp(TFTPClient& AClient, TFTPClientSettings ASettings)
                    : TAbstractSetUpFTP(AClient), settings_(std::move(ASettings))
                {
                }
                void SetFTPConnectionSettings() override { FTP.InitializeClient(settings_); }

            private:
                TFTPClientSettings settings_;
            };
            return std::make_unique<TBenchSetUp>(AFTP, s);
        };
    }
    QString LftpOpen() const
    {
        return QStringLiteral(
            "set ftp:ssl-allow no; set net:max-retries 1; open -u %1,%2 -p %3 %4; ")
            .arg(settings.Username, settings.Password)
            .arg(settings.Port)
            .arg(settings.Server);
    }
    void Check(const QString& root, const char* what) const
    {
        const TFileBackupTree got = fileBackupMeasure(root);
        if (got.files != prepared.files || got.bytes != prepared.bytes)
            throw std::runtime_error(std::string(what) + " copied " + std::to_string(got.files)
                + " files of " + std::to_string(prepared.files));
    }

    TFTPClientSettings settings;
    QString jail;
    QString remoteBase;
    QString work;
    QString source;
    TFileBackupTree prepared;
};

TFileBackupSetup& fileBackupSetup()
{
    static TFileBackupSetup setup;
    return setup;
}

void fileBackupReport(benchmark::State& state, double ours, double peer, double peak)
{
    const TFileBackupSetup& setup = fileBackupSetup();
    state.SetIterationTime(ours);
    state.counters["files"] = setup.prepared.files;
    state.counters["MB"] = double(setup.prepared.bytes) / 1e6;
    state.counters["ours_s"] = ours;
    state.counters["lftp_s"] = peer;
    state.counters["ours_vs_lftp"] = ours / peer;
    state.counters["peak_over_start_MB"] = peak;
}

void BM_Backup(benchmark::State& state)
{
    TFileBackupSetup& setup = fileBackupSetup();
    for (auto _ : state) {
        try {
            setup.Prepare();
            double peak = 0;
            const std::vector<double> best = bestOfAlternating(fileBackupRuns(),
                {[&](int run) {
                     const QString local = setup.work + QStringLiteral("/ours-%1").arg(run);
                     const double start = resetPeakMemory();
                     const double s = secondsOf([&] {
                         TBackupFTPData backup(setup.SetUp());
                         backup.Execute(setup.Shop(), local);
                         if (!backup.ErrorLog().isEmpty())
                             throw std::runtime_error(backup.ErrorLog().first().toStdString());
                     });
                     peak = std::max(peak, peakMemoryMB() - start);
                     setup.Check(local, "our backup");
                     QDir(local).removeRecursively();
                     return s;
                 },
                    [&](int run) {
                        const QString local = setup.work + QStringLiteral("/lftp-%1").arg(run);
                        const double s = secondsOf([&] {
                            runPeerTool(QStringLiteral("lftp"),
                                {QStringLiteral("-c"),
                                    setup.LftpOpen()
                                        + QStringLiteral("mirror %1 %2").arg(setup.Shop(), local)});
                        });
                        setup.Check(local, "lftp's mirror");
                        QDir(local).removeRecursively();
                        return s;
                    }});
            fileBackupReport(state, best[0], best[1], peak);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

void BM_Restore(benchmark::State& state)
{
    TFileBackupSetup& setup = fileBackupSetup();
    for (auto _ : state) {
        try {
            setup.Prepare();
            // Our restore reads the modes from a backup's permission files;
            // the server's tree is not needed after it.
            const QString backupDir = setup.work + QStringLiteral("/backup");
            if (!QFileInfo::exists(backupDir)) {
                TBackupFTPData backup(setup.SetUp());
                backup.Execute(setup.Shop(), backupDir);
                if (!backup.ErrorLog().isEmpty())
                    throw std::runtime_error(backup.ErrorLog().first().toStdString());
                QDir(setup.jail + setup.Shop()).removeRecursively();
            }
            double peak = 0;
            const std::vector<double> best = bestOfAlternating(fileBackupRuns(),
                {[&](int run) {
                     const QString remote = setup.remoteBase + QStringLiteral("/ours-%1").arg(run);
                     const double start = resetPeakMemory();
                     const double s = secondsOf([&] {
                         TRestoreFTPData restore(setup.SetUp());
                         restore.Execute(remote, backupDir);
                         if (!restore.ErrorLog().isEmpty())
                             throw std::runtime_error(restore.ErrorLog().first().toStdString());
                     });
                     peak = std::max(peak, peakMemoryMB() - start);
                     setup.Check(setup.jail + remote, "our restore");
                     QDir(setup.jail + remote).removeRecursively();
                     return s;
                 },
                    [&](int run) {
                        const QString remote =
                            setup.remoteBase + QStringLiteral("/lftp-%1").arg(run);
                        const double s = secondsOf([&] {
                            runPeerTool(QStringLiteral("lftp"),
                                {QStringLiteral("-c"),
                                    setup.LftpOpen()
                                        + QStringLiteral(
                                            "mirror -R -X 'Permission&&Links.txt' %1 %2")
                                              .arg(backupDir, remote)});
                        });
                        setup.Check(setup.jail + remote, "lftp's mirror -R");
                        QDir(setup.jail + remote).removeRecursively();
                        return s;
                    }});
            fileBackupReport(state, best[0], best[1], peak);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

BENCHMARK(BM_Backup)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Restore)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    // The tree and every copy go with the set-up's end.
    return tb::bench::runTransferBenchmarks(
        "bench_filebackup", argc, argv, {"TB_TEST_FTP_CHROOT_DIR"});
}
