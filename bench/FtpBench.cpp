// Moving files with our file-transfer client against the command-line tools
// doing the same work in the same run, on the loopback servers of the test
// services: vsftpd (plain FTP, the chrooted account) and OpenSSH (SFTP, the
// account of the user who runs it, logged in by the test key on both sides).
//
// - BM_ManyFiles: 1,000 files of 20 KB uploaded over one connection (our
//   UploadFile, which also sets each file's permissions as the program
//   does) against lftp's mput (FTP) and sftp -b with a put (SFTP).
// - BM_LargeFile: one 512 MiB file up and down against curl -T / curl -o
//   (ftp:// and sftp://), with our process's peak resident memory during
//   the transfer above what it held when it began (peak_over_start_MB:
//   flat means no more than the transfer's buffers).
//
// Each side runs TB_BENCH_FTP_RUNS times (3 by default), the sides taking
// turns going first, and the best time of each counts. The ratios are ours
// / peer: below 1 means faster than the peer. TB_BENCH_FTP_LARGE_MB changes
// the large file's size; TB_BENCH_FTP_TRACE=1 writes our client's FTP log
// to stderr. The files are written under TMPDIR and the
// services' folder: both need room for the large file twice.
#include "ProcessMemory.h"
#include "TransferBenchTools.h"

#include "settings/SettingsTypes.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace tb {

using namespace tb::bench;

namespace {

// Also the number of files each side's folder must hold after a run; any other count makes the run
// throw.
constexpr int kManyFiles = 1000;
// 20,480 bytes, so one pass over the thousand files moves 20,480,000 bytes.
constexpr int kSmallFileBytes = 20 * 1024;

// The Qt call gives 0 for a variable that is unset or not a number, so those cases, like zero and
// negative values, fall back to 3.
int runs()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_FTP_RUNS");
    return n > 0 ? n : 3;
}

// The cast to 64 bits comes before the multiplications: 512 gives 536,870,912 bytes, while a
// setting of 4096 gives 4,294,967,296, which a 32-bit int could not hold.
qint64 largeBytes()
{
    const int mb = qEnvironmentVariableIntValue("TB_BENCH_FTP_LARGE_MB");
    return qint64(mb > 0 ? mb : 512) * 1024 * 1024;
}

// The numbers are the benchmark arguments: state.range(0) is cast straight to this type, so they
// must agree with the Arg(0) and Arg(1) of the registrations.
enum class Protocol { Ftp = 0, Sftp = 1 };

// One server as both sides reach it: remote paths and where they are on disk.
struct Server {
    explicit Server(Protocol AProtocol) : protocol(AProtocol)
    {
        if (protocol == Protocol::Ftp) {
            settings = chrootFtpSettings();
            // The FTP account sees this folder as its root, so a remote path needs it as a prefix
            // to be found on disk. In the SFTP branch onDisk is left unset, since remote paths
            // there are already full disk paths.
            onDisk = transferEnv("TB_TEST_FTP_CHROOT_DIR");
            // The process id keeps the folders of two benchmark processes on the same server
            // apart.
            remoteBase = QStringLiteral("/bench-%1").arg(::getpid());
        } else {
            settings.FileProtocol = TFileProtocol::fpSFTP;
            settings.Server = transferEnv("TB_TEST_SSH_HOST");
            settings.Port = transferEnv("TB_TEST_SSH_PORT").toInt();
            settings.Username = transferEnv("TB_TEST_SSH_USER");
            settings.AuthType = TAuthType::atByKeyFile;
            keyFile = transferEnv("TB_TEST_SSH_KEY");
            // The key is needed in two forms: our client takes its text through the settings,
            // while curl and sftp are given the path in keyFile.
            QFile key(keyFile);
            if (!key.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the test key");
            settings.PrivateKey = QString::fromUtf8(key.readAll());
            if (!sftpRoot.isValid())
                throw std::runtime_error("no temporary folder");
            // The SFTP account is not confined to a folder, so the uploads go below a temporary
            // one, which is removed together with this object.
            remoteBase = sftpRoot.path() + QStringLiteral("/bench");
        }
        settings.ConnectTimeout = 60;
        settings.FilePermissions = QStringLiteral("644");
        settings.FolderPermissions = QStringLiteral("755");
    }
    // The servers run on this machine, so the checks can count files and read sizes directly on
    // disk, without trusting either side's own report. Expects a remote path that begins with a
    // slash.
    QString disk(const QString& remote) const { return onDisk + remote; }
    // A folder that does not exist is no error, so this may be called after a run that failed
    // early.
    void clear(const QString& remote) const { QDir(disk(remote)).removeRecursively(); }

    // Gives the caller a connected client that it owns. The log, the known-hosts folder and the
    // settings are put in place before Connect, which works with them. The folder belongs to this
    // Server, so the Server has to outlive the client.
    std::unique_ptr<TFTPClient> connect() const
    {
        auto client = std::make_unique<TFTPClient>();
        if (qEnvironmentVariableIsSet("TB_BENCH_FTP_TRACE"))
            client->SetLog([](const QString& line) {
                std::fprintf(stderr, "%s\n", line.toUtf8().constData());
            });
        client->SetKnownHostsFolder(known.path());
        client->InitializeClient(settings);
        client->Connect();
        return client;
    }

    // The ssh options of the OpenSSH tools: the test key, no known-hosts file.
    QStringList sshOptions() const
    {
        // IdentitiesOnly keeps keys offered by an agent out of the login, and BatchMode makes the
        // tool fail instead of waiting for a password nobody will type.
        return {QStringLiteral("-i"), keyFile, QStringLiteral("-o"),
            QStringLiteral("IdentitiesOnly=yes"), QStringLiteral("-o"),
            QStringLiteral("StrictHostKeyChecking=no"), QStringLiteral("-o"),
            QStringLiteral("UserKnownHostsFile=/dev/null"), QStringLiteral("-o"),
            QStringLiteral("BatchMode=yes"), QStringLiteral("-o"),
            QStringLiteral("LogLevel=ERROR")};
    }
    QString ftpUrl(const QString& remote) const
    {
        // The path brings its own leading slash, so nothing stands between port and path: port
        // 2121 and /bench-7/large.bin end in :2121/bench-7/large.bin.
        return QStringLiteral("ftp://%1:%2@%3:%4%5")
            .arg(settings.Username, settings.Password, settings.Server)
            .arg(settings.Port)
            .arg(remote);
    }
    QString sftpUrl(const QString& remote) const
    {
        // Carries no password, because curlArgs adds the key pair for this protocol.
        return QStringLiteral("sftp://%1@%2:%3%4")
            .arg(settings.Username, settings.Server)
            .arg(settings.Port)
            .arg(remote);
    }
    QStringList curlArgs() const
    {
        // -s drops the progress meter, and -S keeps the error message that -s alone would also
        // hide.
        QStringList args{QStringLiteral("-s"), QStringLiteral("-S")};
        // -k lets curl accept the server's host key without a known-hosts entry. The public half
        // is expected beside the private key, under the same name with .pub added.
        if (protocol == Protocol::Sftp)
            args << QStringLiteral("-k") << QStringLiteral("--key") << keyFile
                 << QStringLiteral("--pubkey") << keyFile + QStringLiteral(".pub");
        return args;
    }
    QString url(const QString& remote) const
    {
        return protocol == Protocol::Ftp ? ftpUrl(remote) : sftpUrl(remote);
    }

    Protocol protocol;
    // Filled once by the constructor and then read by our client and by the peers' command lines,
    // so both sides reach the same host, port and account.
    TFTPClientSettings settings;
    QString onDisk;
    QString remoteBase;
    QString keyFile;
    // Members are built before the constructor's body runs, so this folder already exists when the
    // body asks whether it is valid, although it is declared near the end.
    QTemporaryDir sftpRoot;
    QTemporaryDir known;
};

// Times three sides: our full upload, our stores alone and the peer tool. Each run uploads into a
// folder of its own, is checked on disk after the clock has stopped and then removes that folder.
void BM_ManyFiles(benchmark::State& state)
{
    RegisterSftpSessionFactory();
    const Server server(Protocol(state.range(0)));
    QTemporaryDir local;
    QStringList names;
    for (int i = 0; i < kManyFiles; ++i) {
        // Padded to four digits, so the names run from picture-0000.jpg to picture-0999.jpg.
        names.append(QStringLiteral("picture-%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        writeNoiseFile(local.filePath(names.last()), kSmallFileBytes);
    }
    for (auto _ : state) {
        try {
            // Ours as the program uploads (each file stored, then its
            // permissions set), and with the stores alone, the commands of
            // the peers' puts.
            auto ourSide = [&](const char* tag, bool withPermissions) {
                // tag and withPermissions are parameters of ourSide, gone by the time the returned
                // function runs, so they are captured by value. The referenced objects live in the
                // benchmark function and outlast every run.
                return [&server, &names, &local, tag, withPermissions](int run) {
                    // The tag keeps our two variants apart: run 2 of the stores alone goes to
                    // put-2, run 2 of the full upload to ours-2.
                    const QString dir = server.remoteBase
                        + QStringLiteral("/%1-%2").arg(QLatin1String(tag)).arg(run);
                    // Connecting and disconnecting are inside the timed part, because the peer's
                    // time also covers its login and exit.
                    const double s = secondsOf([&] {
                        const std::unique_ptr<TFTPClient> client = server.connect();
                        if (!withPermissions)
                            client->MakeDirectory(dir);
                        for (const QString& name : names) {
                            const QString remote = dir + QLatin1Char('/') + name;
                            if (withPermissions)
                                client->UploadFile(local.filePath(name), remote);
                            else
                                client->Put(local.filePath(name), remote, true);
                        }
                        client->Disconnect();
                    });
                    // Compares the number of files only, not their contents. When it throws, the
                    // folder stays behind until the clear at the end of the benchmark.
                    if (QDir(server.disk(dir)).entryList(QDir::Files).size() != kManyFiles)
                        throw std::runtime_error("our upload lost files");
                    server.clear(dir);
                    return s;
                };
            };
            // The results come back in the order of the sides in this list, so a side added or
            // moved here also changes the indexes read below.
            const std::vector<double> best = bestOfAlternating(runs(),
                {ourSide("ours", true), ourSide("put", false), [&](int run) {
                     const QString dir = server.remoteBase + QStringLiteral("/peer-%1").arg(run);
                     const double s = secondsOf([&] {
                         if (server.protocol == Protocol::Ftp) {
                             // The three arg calls fill the placeholders in number order: account
                             // and password, then the port, then server, folder and local path; %5
                             // is used twice. lcd has to come before mput, since lftp expands the
                             // star in its local folder.
                             runPeerTool(QStringLiteral("lftp"),
                                 {QStringLiteral("-c"),
                                     QStringLiteral("set ftp:ssl-allow no; set net:max-retries 1; "
                                                    "open -u %1,%2 -p %3 %4; mkdir -p %5; cd %5; "
                                                    "lcd %6; mput *")
                                         .arg(server.settings.Username, server.settings.Password)
                                         .arg(server.settings.Port)
                                         .arg(server.settings.Server, dir, local.path())});
                         } else {
                             // "-b -" makes sftp read its commands from standard input, which is
                             // where the text passed as the third argument of runPeerTool goes.
                             QStringList args = server.sshOptions();
                             args << QStringLiteral("-P") << QString::number(server.settings.Port)
                                  << QStringLiteral("-b") << QStringLiteral("-")
                                  << server.settings.Username + QLatin1Char('@')
                                     + server.settings.Server;
                             // A leading dash lets the batch go on when that command fails: the
                             // base folder already exists from the second run on. sftp's mkdir
                             // makes one level at a time, hence two of them. The undashed commands
                             // end the batch on failure.
                             runPeerTool(QStringLiteral("sftp"), args,
                                 QStringLiteral("-mkdir %1\n-mkdir %2\ncd %2\nlcd %3\nput *\n")
                                     .arg(server.remoteBase, dir, local.path())
                                     .toUtf8());
                         }
                     });
                     if (QDir(server.disk(dir)).entryList(QDir::Files).size() != kManyFiles)
                         throw std::runtime_error("the peer's upload lost files");
                     server.clear(dir);
                     return s;
                 }});
            const double ours = best[0], put = best[1], peer = best[2];
            // The reported time is our full upload's best run; the other two sides appear only as
            // counters.
            state.SetIterationTime(ours);
            state.counters["ours_s"] = ours;
            state.counters["ours_put_s"] = put;
            state.counters["peer_s"] = peer;
            state.counters["ours_vs_peer"] = ours / peer;
            // Compares stores with stores. The gap between this ratio and ours_vs_peer is what
            // UploadFile does beyond storing the file.
            state.counters["put_vs_peer"] = put / peer;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    // Removes the base folder along with whatever a failed run left in it.
    server.clear(server.remoteBase);
}

// One client, connected before any timing, serves all of our uploads and downloads, whereas each
// curl run starts and logs in within its own time. The source file is written once, before the
// loop, and is never part of a measurement.
void BM_LargeFile(benchmark::State& state)
{
    RegisterSftpSessionFactory();
    const Server server(Protocol(state.range(0)));
    QTemporaryDir local;
    const QString source = local.filePath(QStringLiteral("large.bin"));
    const QString back = local.filePath(QStringLiteral("back.bin"));
    const qint64 size = largeBytes();
    writeNoiseFile(source, size);
    const QString remote = server.remoteBase + QStringLiteral("/large.bin");
    for (auto _ : state) {
        try {
            // One maximum over our uploads and downloads together: if the worst upload adds 6 MB
            // and the worst download 9 MB, the counter shows 9.
            double peakOverStart = 0;
            std::unique_ptr<TFTPClient> client = server.connect();
            const std::vector<double> up = bestOfAlternating(runs(),
                {[&](int) {
                     // Has to come right before the transfer: it drops the peaks of earlier work
                     // and gives the level that is subtracted afterwards.
                     const double start = resetPeakMemory();
                     const double s = secondsOf([&] { client->UploadFile(source, remote); });
                     peakOverStart = std::max(peakOverStart, peakMemoryMB() - start);
                     if (QFileInfo(server.disk(remote)).size() != size)
                         throw std::runtime_error("our upload is cut");
                     // The next run then starts without a remote file, so a size check cannot pass
                     // on what the run before it left, and the disk holds one copy less.
                     QFile::remove(server.disk(remote));
                     return s;
                 },
                    [&](int) {
                        QStringList args = server.curlArgs();
                        if (server.protocol == Protocol::Ftp)
                            args << QStringLiteral("--ftp-create-dirs");
                        args << QStringLiteral("-T") << source << server.url(remote);
                        const double s =
                            secondsOf([&] { runPeerTool(QStringLiteral("curl"), args); });
                        if (QFileInfo(server.disk(remote)).size() != size)
                            throw std::runtime_error("curl's upload is cut");
                        QFile::remove(server.disk(remote));
                        return s;
                    }});
            const double oursUp = up[0], peerUp = up[1];
            // The upload runs deleted their file, so it is stored once more, untimed, for both
            // download sides to read.
            client->UploadFile(source, remote);
            const std::vector<double> down = bestOfAlternating(runs(),
                {[&](int) {
                     const double start = resetPeakMemory();
                     const double s = secondsOf([&] { client->DownloadFile(remote, back); });
                     peakOverStart = std::max(peakOverStart, peakMemoryMB() - start);
                     if (QFileInfo(back).size() != size)
                         throw std::runtime_error("our download is cut");
                     // Both sides write to this same path; a leftover would let the other side's
                     // size check pass without a full download.
                     QFile::remove(back);
                     return s;
                 },
                    [&](int) {
                        QStringList args = server.curlArgs();
                        args << QStringLiteral("-o") << back << server.url(remote);
                        const double s =
                            secondsOf([&] { runPeerTool(QStringLiteral("curl"), args); });
                        if (QFileInfo(back).size() != size)
                            throw std::runtime_error("curl's download is cut");
                        QFile::remove(back);
                        return s;
                    }});
            const double oursDown = down[0], peerDown = down[1];
            client->Disconnect();
            // The best upload plus the best download, which need not come from the same round.
            state.SetIterationTime(oursUp + oursDown);
            state.counters["up_ours_s"] = oursUp;
            state.counters["up_curl_s"] = peerUp;
            state.counters["up_ours_vs_curl"] = oursUp / peerUp;
            state.counters["down_ours_s"] = oursDown;
            state.counters["down_curl_s"] = peerDown;
            state.counters["down_ours_vs_curl"] = oursDown / peerDown;
            state.counters["peak_over_start_MB"] = peakOverStart;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    server.clear(server.remoteBase);
}

// 0: FTP, 1: SFTP.
BENCHMARK(BM_ManyFiles)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// One iteration is enough, because the body repeats each side by itself. Manual time leaves the
// checks, the removals and the peer's runs out of the reported figure.
BENCHMARK(BM_LargeFile)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    // Names one variable for each server: the FTP account's folder on disk and the key for SFTP.
    return tb::bench::runTransferBenchmarks(
        "bench_ftp", argc, argv, {"TB_TEST_FTP_CHROOT_DIR", "TB_TEST_SSH_KEY"});
}
