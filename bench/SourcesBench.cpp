// An import source's download from the scripted HTTPS peer of the test
// services through DownloadFileIfNeed (with a progress window fed as the
// frame's is) against curl -o from the same peer, the sides taking turns.
//
// - BM_HttpsDownload: TB_BENCH_SOURCES_MB (1024 by default) MiB, each side
//   TB_BENCH_SOURCES_RUNS times (3 by default); the best time of each
//   counts. ours_vs_curl below 1 means faster than curl. peak_over_start_MB
//   is our process's peak resident memory during the download above what it
//   held before: flat means the body streams to the file.
// The working copy is written under TMPDIR: it needs room for the file twice.
#include "ProcessMemory.h"
#include "TransferBenchTools.h"

#include "sources/FileSourceLogic.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace tb {

using namespace tb::bench;

namespace {

int sourcesRuns()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_SOURCES_RUNS");
    return n > 0 ? n : 3;
}

qint64 sourcesBytes()
{
    const int mb = qEnvironmentVariableIntValue("TB_BENCH_SOURCES_MB");
    return qint64(mb > 0 ? mb : 1024) * 1024 * 1024;
}

// What a progress window costs the download: every state is taken in.
class TCountingProgress : public IFileSourceProgress {
public:
    void Show(const TFileSourceProgressState& AState) override
    {
        ++shown;
        last = AState.Text;
    }
    bool CancelRequested() override
    {
        QCoreApplication::processEvents();
        return false;
    }
    void Close() override { }
    int shown = 0;
    QString last;
};

void BM_HttpsDownload(benchmark::State& state)
{
    const qint64 bytes = sourcesBytes();
    const QString url =
        transferEnv("TB_TEST_SOURCES_HTTPS_URL") + QStringLiteral("big?bytes=%1").arg(bytes);
    const QString ca = transferEnv("TB_TEST_CA_FILE");
    QTemporaryDir dir;
    for (auto _ : state) {
        try {
            double peak = 0;
            const std::vector<double> best = bestOfAlternating(sourcesRuns(),
                {[&](int) {
                     TFileSourceLogic logic(nullptr, dir.path() + QStringLiteral("/ours/"));
                     logic.Settings().Source = fsHttp;
                     logic.Settings().HttpUrl = url;
                     logic.SetCaFile(ca);
                     logic.SetHttpSettings({});
                     logic.SetSilentMode(true);
                     logic.Hooks().CreateProgress = [] {
                         return std::make_unique<TCountingProgress>();
                     };
                     const double start = resetPeakMemory();
                     const double s = secondsOf([&] {
                         if (!logic.DownloadFileIfNeed())
                             throw std::runtime_error(logic.LastMessage().toStdString());
                     });
                     peak = std::max(peak, statusMB("VmHWM:") - start);
                     if (QFileInfo(logic.CachedFilePath()).size() != bytes)
                         throw std::runtime_error("the working copy is short");
                     QFile::remove(logic.CachedFilePath());
                     return s;
                 },
                    [&](int) {
                        const QString out = dir.path() + QStringLiteral("/curl.bin");
                        const double s = secondsOf([&] {
                            runPeerTool(QStringLiteral("curl"),
                                {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                    QStringLiteral("--cacert"), ca, QStringLiteral("-o"), out,
                                    url});
                        });
                        QFile::remove(out);
                        return s;
                    }});
            state.SetIterationTime(best[0]);
            state.counters["ours_s"] = best[0];
            state.counters["curl_s"] = best[1];
            state.counters["ours_vs_curl"] = best[0] / best[1];
            state.counters["peak_over_start_MB"] = peak;
            state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

BENCHMARK(BM_HttpsDownload)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    return tb::bench::runTransferBenchmarks(
        "bench_sources", argc, argv, {"TB_TEST_SOURCES_HTTPS_URL", "TB_TEST_CA_FILE"});
}
