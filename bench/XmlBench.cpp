// An XML feed converted to CSV by the mapping (OpenFile, then SaveFile)
// against `xmlstarlet sel -T` writing the same columns of the same feed,
// each side run several times, taking turns going first.
//
// - BM_XmlFeed: a generated feed of 100,000 products of about 2 KB each
//   (200 MB) in the layout of one child element per field, three images a
//   product. The CSV columns: product_id, name, model, price, quantity,
//   description and the three images. Counters: vs_xmlstarlet (our time /
//   xmlstarlet's; the goal is at most 1.5), peak_MB (our peak resident
//   memory above what the process held before), xmlstarlet_peak_MB (its
//   maximum resident set) and memory_vs_xmlstarlet (the goal: at most 2),
//   rows_equal (1 when both wrote a line per product).
//
// TB_BENCH_XML_PRODUCTS changes the number of products; TB_BENCH_XML_DIR
// the folder of the feed (default: the folder of this program).
#include "Alternate.h"
#include "ProcessMemory.h"

#include "sources/XMLtoCSVModel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

QString xmlBenchDir()
{
    const QString dir = qEnvironmentVariable("TB_BENCH_XML_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

int xmlBenchProducts()
{
    const int count = qEnvironmentVariableIntValue("TB_BENCH_XML_PRODUCTS");
    return count > 0 ? count : 100000;
}

const QStringList& xmlBenchFields()
{
    static const QStringList fields{QStringLiteral("product_id"), QStringLiteral("name"),
        QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity"),
        QStringLiteral("description"), QStringLiteral("image[1]"), QStringLiteral("image[2]"),
        QStringLiteral("image[3]")};
    return fields;
}

// The feed, written once per run.
QString xmlBenchFeed()
{
    static const QString path = [] {
        const QString file = xmlBenchDir() + QStringLiteral("/bench-feed.xml");
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the feed");
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<products>\n");
        const QByteArray words = "Hand-made stoneware &amp; glass for tea, \"glazed\" by hand; ";
        QByteArray description;
        while (description.size() < 1760)
            description += words;
        for (int i = 1; i <= xmlBenchProducts(); ++i) {
            const QByteArray n = QByteArray::number(i);
            QByteArray p;
            p += "  <product>\n    <product_id>" + n + "</product_id>\n    <name>Teapot No. " + n
                + "</name>\n    <model>TP-" + n + "</model>\n    <price>"
                + QByteArray::number(10 + i % 90) + ".50</price>\n    <quantity>"
                + QByteArray::number(i % 500) + "</quantity>\n    <description>" + description + n
                + "</description>\n";
            for (int k = 1; k <= 3; ++k)
                p += "    <image>catalog/tp/" + n + "-" + QByteArray::number(k) + ".jpg</image>\n";
            p += "  </product>\n";
            out.write(p);
        }
        out.write("</products>\n");
        return file;
    }();
    return path;
}

double xmlBenchSeconds(const std::function<void()>& AWork)
{
    QElapsedTimer t;
    t.start();
    AWork();
    return double(t.nsecsElapsed()) / 1e9;
}

qsizetype xmlBenchLines(const QString& AFile)
{
    QFile f(AFile);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qsizetype lines = 0;
    while (!f.atEnd())
        lines += f.read(1 << 20).count('\n');
    return lines;
}

// xmlstarlet in a child process; its maximum resident set in MB.
double xmlBenchStarlet(const QString& AFeed, const QString& AOut)
{
    std::vector<QByteArray> args{"xmlstarlet", "sel", "-T", "-t", "-m", "/products/product"};
    for (int i = 0; i < xmlBenchFields().size(); ++i) {
        if (i > 0)
            args.insert(args.end(), {"-o", ";"});
        args.insert(args.end(), {"-v", xmlBenchFields().at(i).toUtf8()});
    }
    args.push_back("-n");
    args.push_back(AFeed.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = AOut.toUtf8();
    posix_spawn_file_actions_addopen(
        &actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xmlstarlet", &actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("xmlstarlet cannot be started");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("xmlstarlet failed");
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_XmlFeed(benchmark::State& state)
{
    const QString feed = xmlBenchFeed();
    const QString ours = xmlBenchDir() + QStringLiteral("/bench-feed-ours.csv");
    const QString theirs = xmlBenchDir() + QStringLiteral("/bench-feed-xmlstarlet.csv");
    double peak = 0;
    double starletPeak = 0;
    bool rowsEqual = true;
    const TAlternatedSeconds seconds = RunAlternated(
        state,
        [&] {
            const double before = resetPeakMemory();
            const double s = xmlBenchSeconds([&] {
                TXMLtoCSVModel model(xmlBenchDir() + QStringLiteral("/bench-Relevant.ini"));
                model.AddFields(xmlBenchFields());
                if (!model.OpenFile(feed))
                    throw std::runtime_error(model.LastError().toStdString());
                for (const QString& field : xmlBenchFields())
                    model.AssignNodeToColumn(model.Structure()->GetNodeIndexFromPath(field, true),
                        field, {}, false, 100);
                if (!model.SaveFile(ours))
                    throw std::runtime_error(model.LastError().toStdString());
            });
            peak = std::max(peak, peakMemoryMB() - before);
            return s;
        },
        [&] {
            return xmlBenchSeconds(
                [&] { starletPeak = std::max(starletPeak, xmlBenchStarlet(feed, theirs)); });
        },
        [&] {
            rowsEqual = rowsEqual && xmlBenchLines(ours) == xmlBenchProducts() + 1
                && xmlBenchLines(theirs) == xmlBenchProducts();
        });
    state.counters["vs_xmlstarlet"] = seconds.peer > 0 ? seconds.measured / seconds.peer : 0;
    state.counters["peak_MB"] = peak;
    state.counters["xmlstarlet_peak_MB"] = starletPeak;
    state.counters["memory_vs_xmlstarlet"] = starletPeak > 0 ? peak / starletPeak : 0;
    state.counters["rows_equal"] = rowsEqual ? 1 : 0;
    state.counters["feed_MB"] = double(QFile(feed).size()) / 1048576.0;
    QFile::remove(ours);
    QFile::remove(theirs);
}

BENCHMARK(BM_XmlFeed)->UseManualTime()->Iterations(4)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(tb::xmlBenchDir() + QStringLiteral("/bench-feed.xml"));
    QFile::remove(tb::xmlBenchDir() + QStringLiteral("/bench-Relevant.ini"));
    return 0;
}
