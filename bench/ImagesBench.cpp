// Phone photos converted before upload: TB_BENCH_IMAGES_COUNT distinct
// 4000 x 3000 JPEGs (1,000 by default; photo-like: gradients, shapes and
// sensor noise; EXIF orientations 1, 6, 3 and 8 in turn), made once under
// the build folder and kept, converted by our rule (800 x 800 proportional,
// NeedDecrease, JPEG quality 85) against
//   convert in.jpg -auto-orient -resize '800x800>' -quality 85 out.jpg
//   vipsthumbnail -s '800x800>' in.jpg -o out.jpg[Q=85]
// on the same files (ImageMagick's own convert, /usr/bin/convert when it is
// there).
//
// - BM_OneAtATime: one file at a time on each side (MAGICK_THREAD_LIMIT=1,
//   VIPS_CONCURRENCY=1).
// - BM_ThreeAtATime: three files at a time on each side (three of our
//   threads; three peer processes, each single-threaded).
//
// Counters: ours_s, convert_s, vips_s; ours_vs_convert and ours_vs_vips
// (below 1: faster); psnr_min_dB and psnr_mean_dB of our output against
// convert's; rss_growth_MB, our resident memory at the end of our run above
// what it held after its first tenth (flat: about 0), and
// peak_over_start_MB.
#include "ProcessMemory.h"
#include "TransferBenchTools.h"

#include "foundation/Exception.h"
#include "transfer/ImageConverter.h"

#include <benchmark/benchmark.h>

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace tb {

using namespace tb::bench;

namespace {

// Unset, non-numeric, zero or negative values all give 1000, so the count is at least 1 and the
// mean over the files never divides by zero.
int imagesCount()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_IMAGES_COUNT");
    return n > 0 ? n : 1000;
}

// The folder hangs off the current directory, so a run started elsewhere makes its own set of
// inputs. Callers append names straight after the closing slash.
QString imagesDir()
{
    return QDir::currentPath() + QStringLiteral("/bench-images/");
}

// Pads to at least four digits: 7 gives photo0007.jpg, while 10000 simply takes five, so names
// stay distinct.
QString imagesInput(int i)
{
    return imagesDir() + QStringLiteral("in/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// An APP1 segment with the orientation, after the JPEG's SOI.
QByteArray imagesWithOrientation(const QByteArray& jpeg, int orientation)
{
    // The explicit length is needed because the data holds zero bytes, at which a plain C string
    // would end.
    QByteArray tiff("II\x2A\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00", 18);
    tiff += char(orientation);
    tiff += QByteArray(7, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // The length goes high byte first and counts its own two bytes but not the marker: 18 + 1 + 7
    // bytes of tiff and the 6 before them make a body of 32, so 34 is written as 0x00 0x22.
    segment += char((body.size() + 2) >> 8);
    segment += char((body.size() + 2) & 0xFF);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// Smooth light, a few shapes and noise, so the JPEGs are of a photo's size
// and the scaler has detail to keep.
QImage imagesPhoto(int seed)
{
    // The seed comes from the photo's index alone and the unsigned product may wrap, so each index
    // starts its own repeatable sequence.
    std::mt19937 random(unsigned(seed) * 2654435761u + 17u);
    QImage image(4000, 3000, QImage::Format_RGB32);
    const int r0 = int(random() % 200), g0 = int(random() % 200), b0 = int(random() % 200);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Each channel climbs by up to 99 across the picture (3999 / 40 = 99). A start of 157 or
        // more passes 255 and wraps to 0, which leaves a hard edge in the gradient.
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((r0 + x / 40) & 0xFF, (g0 + y / 30) & 0xFF, (b0 + (x + y) / 70) & 0xFF);
    }
    {
        // The block ends the painter before the noise loop writes to the same pixels through
        // scanLine.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int k = 0; k < 25; ++k) {
            painter.setBrush(QColor(int(random() % 256), int(random() % 256), int(random() % 256)));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(int(random() % 4000), int(random() % 3000)),
                int(100 + random() % 700), int(100 + random() % 500));
        }
    }
    // The + 1 keeps seed 0 from starting the xorshift at 0, a state it could never leave: the
    // noise would then be a constant -8.
    quint32 x = unsigned(seed) * 747796405u + 1u;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int i = 0; i < image.width(); ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // x % 17 is 0 to 16, so n runs from -8 to 8. The same n goes to all three channels,
            // and qBound stops overflow into a neighbouring one: 250 + 8 becomes 255, not 258.
            const int n = int(x % 17) - 8;
            const QRgb p = line[i];
            line[i] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

// A photo is kept if its name exists, whatever it holds, so after a change to the generator or the
// orientations the folder must be deleted to take effect. A larger count only adds the missing
// photos.
void imagesMakeInputs(int count)
{
    QDir().mkpath(imagesDir() + QStringLiteral("in"));
    constexpr int orientations[] = {1, 6, 3, 8};
    for (int i = 0; i < count; ++i) {
        if (QFileInfo::exists(imagesInput(i)))
            continue;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(92);
        if (!writer.write(imagesPhoto(i)))
            throw Exception(QStringLiteral("cannot encode photo %1").arg(i));
        QFile file(imagesInput(i));
        // The orientation follows the index, not the order of creation: photo 5 gets
        // orientations[1], which is 6, even when its neighbours were already there.
        if (!file.open(QIODevice::WriteOnly)
            || file.write(imagesWithOrientation(jpeg, orientations[i % 4])) <= 0)
            throw Exception(QStringLiteral("cannot write %1").arg(imagesInput(i)));
    }
}

QString imagesOutput(const char* side, int i)
{
    return imagesDir() + QLatin1String(side)
        + QStringLiteral("/photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// Clears what an earlier run left, so the comparison can't read a stale picture. It is called
// outside the timed stretches.
void imagesFreshOutputs(const char* side)
{
    QDir(imagesDir() + QLatin1String(side)).removeRecursively();
    QDir().mkpath(imagesDir() + QLatin1String(side));
}

// Runs work(i) for every file, AParallel at a time.
void imagesForEach(int count, int parallel, const std::function<void(int)>& work)
{
    // The threads share one counter, and next++ hands each index to exactly one of them, so a
    // thread with quick files takes more. Each thread stops at its first index past the end: 10
    // files on 3 threads leave the counter at 13.
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < parallel; ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    for (std::thread& thread : threads)
        thread.join();
}

void imagesRunPeer(const QString& program, const QStringList& args)
{
    QProcess p;
    // Starts from the whole system environment, so the peer keeps PATH and the rest, and only the
    // thread limits are added. They must be set before start() to reach the process.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MAGICK_THREAD_LIMIT"), QStringLiteral("1"));
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    env.insert(QStringLiteral("OMP_NUM_THREADS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits without a time limit. Blocking the worker here is what keeps the number of running
    // peers at the number of threads.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw Exception(program + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(p.readAllStandardError()));
}

// Returns an empty string when neither place has the program; imagesRun checks for that before any
// timing.
QString imagesConvertProgram()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/convert"))
        ? QStringLiteral("/usr/bin/convert")
        : QStandardPaths::findExecutable(QStringLiteral("convert"));
}

// Pictures of different sizes, or a null one, score 0 instead of failing, so a result of 600 x 800
// against 800 x 600 shows up in the minimum.
double imagesPsnr(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures would divide by zero, so they get a finite 99 that keeps the mean usable.
    // A difference of 1 in every channel gives an mse of 1, about 48.1 dB.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The three sides run one after another, so they don't compete for the processor, and each is
// timed by itself.
void imagesRun(benchmark::State& state, int parallel)
{
    for (auto _ : state) {
        try {
            const int count = imagesCount();
            imagesMakeInputs(count);
            const QString convert = imagesConvertProgram();
            const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
            if (convert.isEmpty() || vips.isEmpty())
                throw Exception(QStringLiteral("convert (imagemagick) or vipsthumbnail "
                                               "(libvips-tools) is missing"));

            imagesFreshOutputs("ours");
            // Taken after the inputs exist, so the 48 MB of pixels behind each generated photo
            // don't count towards our peak.
            const double start = resetPeakMemory();
            double afterTenth = 0;
            std::atomic<int> done{0};
            std::atomic<int> failed{0};
            const double ours = secondsOf([&] {
                imagesForEach(count, parallel, [&](int i) {
                    // Each call builds its own rule, so the threads share none.
                    TResizeRule rule;
                    rule.DontResize = false;
                    rule.NeedDecrease = true;
                    rule.SetNewSize({800, 800});
                    if (!TImageConverter::ConvertImageIfNeed(
                            imagesInput(i), imagesOutput("ours", i), &rule))
                        ++failed;
                    // Each thread sees a different value of ++done, so just one of them writes
                    // afterTenth, and it is read after the join. With 1000 files that is the 100th
                    // to finish; with 5 the division gives 0 and qMax makes it the first.
                    if (++done == qMax(1, count / 10))
                        afterTenth = statusMB("VmRSS:");
                });
            });
            // Memory is read before the comparison below loads pictures into this process.
            const double end = statusMB("VmRSS:");
            const double peak = peakMemoryMB();
            if (failed > 0)
                throw Exception(QStringLiteral("%1 conversions failed").arg(failed.load()));

            imagesFreshOutputs("convert");
            const double magick = secondsOf([&] {
                imagesForEach(count, parallel, [&](int i) {
                    // QProcess passes the arguments without a shell, so the > in the size needs no
                    // quotes.
                    imagesRunPeer(convert,
                        {imagesInput(i), QStringLiteral("-auto-orient"), QStringLiteral("-resize"),
                            QStringLiteral("800x800>"), QStringLiteral("-quality"),
                            QStringLiteral("85"), imagesOutput("convert", i)});
                });
            });
            imagesFreshOutputs("vips");
            const double thumbnail = secondsOf([&] {
                imagesForEach(count, parallel, [&](int i) {
                    // The [Q=85] after the file name is a save option for libvips, not part of the
                    // name.
                    imagesRunPeer(vips,
                        {QStringLiteral("-s"), QStringLiteral("800x800>"), imagesInput(i),
                            QStringLiteral("-o"),
                            imagesOutput("vips", i) + QStringLiteral("[Q=85]")});
                });
            });

            // Starts above any possible result, so the first file replaces it.
            double psnrMin = 1e9, psnrSum = 0;
            for (int i = 0; i < count; ++i) {
                const double psnr =
                    imagesPsnr(QImage(imagesOutput("ours", i)), QImage(imagesOutput("convert", i)));
                psnrMin = std::min(psnrMin, psnr);
                psnrSum += psnr;
            }
            // Only our own conversion counts as the benchmark's time; the peers' times appear as
            // counters.
            state.SetIterationTime(ours);
            state.counters["files"] = count;
            state.counters["ours_s"] = ours;
            state.counters["convert_s"] = magick;
            state.counters["vips_s"] = thumbnail;
            state.counters["ours_vs_convert"] = ours / magick;
            state.counters["ours_vs_vips"] = ours / thumbnail;
            state.counters["psnr_min_dB"] = psnrMin;
            state.counters["psnr_mean_dB"] = psnrSum / count;
            state.counters["rss_growth_MB"] = end - afterTenth;
            state.counters["peak_over_start_MB"] = peak - start;
        } catch (const std::exception& e) {
            // An exception caught here skips the counters and marks this benchmark as failed, and
            // the next one still runs.
            state.SkipWithError(ExceptionText(e).toStdString().c_str());
        }
    }
}

void BM_OneAtATime(benchmark::State& state)
{
    imagesRun(state, 1);
}

void BM_ThreeAtATime(benchmark::State& state)
{
    imagesRun(state, 3);
}

// One iteration already covers every file; without the fixed count the library would choose how
// often to repeat it.
BENCHMARK(BM_OneAtATime)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// Reuses the inputs that the first benchmark made, but clears and rewrites the outputs.
BENCHMARK(BM_ThreeAtATime)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    return tb::bench::runTransferBenchmarks("bench_images", argc, argv, {});
}
