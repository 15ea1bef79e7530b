// Reading generated product CSV files with the streaming CSV parser against
// Python's csv module reading the same file in the same run, with `wc -l` as
// the floor. A product row has quoted cells and a description of two lines
// with doubled quotes inside, as the shop's HTML-escaped texts look.
//
// - BM_Csv/<MB>: the file split into rows of cells (pmNormal, portions of
//   5000 rows, every cell touched) against csv.reader over the file
//   (parse_vs_python: ours / Python, below 1 is faster), and the rows counted
//   (pmCalculateRows) against `wc -l` (count_vs_wc). Both of our counts must
//   equal the generated rows (rows_exact = 1). peak_parse_MB and
//   peak_count_MB: our peak resident memory above what the process held
//   when the reading began (flat across the sizes means bounded).
// - BM_RandomBytes/<MB>: random bytes read as CSV: the time, the rows the
//   parser named, and the peak above the start.
//
// Sizes: 100, 1024 and 2560 MB; TB_BENCH_CSV_SIZES_MB="100,1024" picks
// others. The files are written under TB_BENCH_CSV_DIR (default: the folder
// of this program, in the build tree) and removed afterwards.
#include "ProcessMemory.h"

#include "foundation/CSVParser.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

QString csvBenchDir()
{
    const QString dir = qEnvironmentVariable("TB_BENCH_CSV_DIR");
    return dir.isEmpty() ? QCoreApplication::applicationDirPath() : dir;
}

double csvSeconds(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

QByteArray csvRunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        throw std::runtime_error((program + QStringLiteral(" is not installed")).toStdString());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(p.readAllStandardError()))
                                     .toStdString());
    return p.readAllStandardOutput().trimmed();
}

// A product list of at least `bytes` bytes; gives the number of rows, the
// header row included.
qint64 writeProductCsv(const QString& path, qint64 bytes)
{
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
        "adipiscing", "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore", "magna",
        "aliqua"};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    QRandomGenerator random(66);
    QByteArray block = "product_id;model;sku;name;description;price;quantity\r\n";
    qint64 written = 0;
    qint64 rows = 1;
    while (written + block.size() < bytes) {
        const QByteArray id = QByteArray::number(rows);
        QByteArray description = "&lt;p&gt;";
        for (int w = 0; w < 30; ++w)
            description += QByteArray(words[random.bounded(16)]) + ' ';
        description += "&lt;/p&gt;\r\n\"\"quoted\"\" ";
        for (int w = 0; w < 20; ++w)
            description += QByteArray(words[random.bounded(16)]) + ' ';
        block += id + ";\"M-" + id + "\";\"SKU" + id + "\";\"Product " + id + " caf\xC3\xA9\";\""
            + description + "\";" + QByteArray::number(random.bounded(100000) / 100.0, 'f', 2) + ';'
            + QByteArray::number(random.bounded(1000)) + "\r\n";
        ++rows;
        if (block.size() >= (1 << 20)) {
            if (f.write(block) != block.size())
                throw std::runtime_error("the disk is full");
            written += block.size();
            block.clear();
        }
    }
    if (f.write(block) != block.size())
        throw std::runtime_error("the disk is full");
    return rows;
}

const TDelimeterSetting kCsvBenchDialect =
    TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));

// Every row split into cells, every cell touched; the number of rows.
qint64 parseAllRows(const QString& path, qint64& touched, qint64& issues)
{
    TCSVParser parser(path, kCsvBenchDialect, fcsAuto);
    qint64 rows = 0;
    while (!parser.GetEOF()) {
        parser.ParseFile(5000);
        issues += parser.Issues().size() + parser.DroppedIssueCount();
        for (int r = 0; r < parser.RowCount(); ++r)
            for (const QString& cell : parser.Rows(r)->Cells())
                touched += cell.size();
        rows += parser.RowCount();
    }
    return rows;
}

qint64 countAllRows(const QString& path)
{
    TCSVParser parser(path, kCsvBenchDialect, fcsAuto);
    parser.SetParseMode(pmCalculateRows);
    while (!parser.GetEOF())
        parser.ParseFile(0);
    return parser.RowCount();
}

const char kPythonCsvReader[] = "import csv, sys\n"
                                "n = 0\n"
                                "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                "    for row in csv.reader(f, delimiter=';', quotechar='\"'):\n"
                                "        n += 1\n"
                                "print(n)\n";

void BM_Csv(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            QTemporaryDir dir(QDir(csvBenchDir()).filePath(QStringLiteral("bench-csv-XXXXXX")));
            const QString path = dir.filePath(QStringLiteral("products.csv"));
            qint64 rows = 0;
            const double generate =
                csvSeconds([&] { rows = writeProductCsv(path, state.range(0) << 20); });

            qint64 parsed = 0, touched = 0, issues = 0, counted = 0, pythonRows = 0, wcLines = 0;
            double start = resetPeakMemory();
            const double ours = csvSeconds([&] { parsed = parseAllRows(path, touched, issues); });
            const double peakParse = peakMemoryMB() - start;
            const double python = csvSeconds([&] {
                pythonRows = csvRunTool(QStringLiteral("python3"),
                    {QStringLiteral("-c"), QString::fromLatin1(kPythonCsvReader), path})
                                 .toLongLong();
            });
            start = resetPeakMemory();
            const double count = csvSeconds([&] { counted = countAllRows(path); });
            const double peakCount = peakMemoryMB() - start;
            const double wc = csvSeconds([&] {
                wcLines = csvRunTool(QStringLiteral("wc"), {QStringLiteral("-l"), path})
                              .split(' ')
                              .value(0)
                              .toLongLong();
            });
            if (parsed != rows || counted != rows || pythonRows != rows || issues != 0)
                std::fprintf(stderr,
                    "rows: generated %lld, parsed %lld, counted %lld, python %lld\n",
                    static_cast<long long>(rows), static_cast<long long>(parsed),
                    static_cast<long long>(counted), static_cast<long long>(pythonRows));
            benchmark::DoNotOptimize(touched);
            state.SetIterationTime(ours);
            state.counters["generate_s"] = generate;
            state.counters["rows"] = static_cast<double>(rows);
            state.counters["lines_wc"] = static_cast<double>(wcLines);
            state.counters["rows_exact"] = parsed == rows && counted == rows && pythonRows == rows;
            state.counters["parse_s"] = ours;
            state.counters["python_s"] = python;
            state.counters["parse_vs_python"] = ours / python;
            state.counters["count_s"] = count;
            state.counters["wc_s"] = wc;
            state.counters["count_vs_wc"] = count / wc;
            state.counters["peak_parse_MB"] = peakParse;
            state.counters["peak_count_MB"] = peakCount;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

void BM_RandomBytes(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            QTemporaryDir dir(QDir(csvBenchDir()).filePath(QStringLiteral("bench-csv-XXXXXX")));
            const QString path = dir.filePath(QStringLiteral("random.csv"));
            {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly))
                    throw std::runtime_error("cannot write the random file");
                QRandomGenerator random(66);
                QByteArray block(1 << 20, Qt::Uninitialized);
                for (qint64 i = 0; i < state.range(0); ++i) {
                    random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
                    if (f.write(block) != block.size())
                        throw std::runtime_error("the disk is full");
                }
            }
            qint64 rows = 0, touched = 0, issues = 0;
            bool failed = false;
            const double start = resetPeakMemory();
            const double s = csvSeconds([&] {
                try {
                    rows = parseAllRows(path, touched, issues);
                } catch (const ECSVParserError&) {
                    failed = true;  // one clear error is an answer too
                }
            });
            state.SetIterationTime(s);
            state.counters["s_per_100MB"] = s * 100.0 / static_cast<double>(state.range(0));
            state.counters["rows"] = static_cast<double>(rows);
            state.counters["rows_named"] = static_cast<double>(issues);
            state.counters["failed"] = failed;
            state.counters["peak_MB"] = peakMemoryMB() - start;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

void csvBenchSizes(benchmark::internal::Benchmark* b)
{
    const QString sizes =
        qEnvironmentVariable("TB_BENCH_CSV_SIZES_MB", QStringLiteral("100,1024,2560"));
    for (const QString& size : sizes.split(QLatin1Char(','), Qt::SkipEmptyParts))
        b->Arg(size.trimmed().toLongLong());
}

}  // namespace

BENCHMARK(BM_Csv)->Apply(csvBenchSizes)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RandomBytes)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace tb

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
