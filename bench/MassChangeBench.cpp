// The bulk change's "Increase by %" on the price of every product of a
// generated 100k-product shop (portions of 100: the read of the portion,
// the new value per record, one applier script per portion) against the
// bare UPDATE statements of the same kind of new values sent in portions of
// 100, in turns in the same run. The model is one made for this benchmark
// over the product table; no window offers it. Also the peak memory of a
// run over 10k selected products and over all 100k. Apart, what the
// progress window's detail list holds for the lines of such a run (the
// model's lines above are only counted).
#include "ModelBenchShop.h"
#include "ProcessMemory.h"
#include "ShopBenchMain.h"

#include "importexport/SharedMassChangerModel.h"
#include "importexport/ui/ProgressListInfo.h"
#include "model/OCModelGetDataBase.h"
#include "model/SharedModelEditDataBase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QApplication>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kProducts = 100000;
constexpr qint64 kSelected = 10000;

class MassChangeProductEdit : public TSharedModelEditDataBase {
public:
    MassChangeProductEdit(QObject* AOwner, const QVariant& ALanguage)
        : TSharedModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return QStringLiteral("product_id"); }
    QString GetMainTableName() const override { return QStringLiteral("product"); }
};

class MassChangeProductList : public TOCModelGetDataBase {
public:
    explicit MassChangeProductList(QObject* AOwner) : TOCModelGetDataBase(AOwner) { }

protected:
    QString GetMainTableName() const override { return QStringLiteral("product"); }
    QString GetIdFieldName() const override { return QStringLiteral("product_id"); }
};

class MassChangeProducts : public TSharedMassChangerModel {
public:
    using TSharedMassChangerModel::TSharedMassChangerModel;

protected:
    QString ClassName() const override { return QStringLiteral("TMassChangerModelProduct"); }
    TModelEditDataClass GetModelEditDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelEditDataBase* {
            return TSharedModelEditDataBase::CreateModel<MassChangeProductEdit>(AOwner);
        };
    }
    TModelGetDataClass GetModelGetDataClass() const override
    {
        return [](QObject* AOwner) -> TSharedModelGetDataBase* {
            return new MassChangeProductList(AOwner);
        };
    }
    void FillFields() override
    {
        TSharedMassChangerField* price = AddField(QStringLiteral("price"));
        price->AddAction(new TMassChangerActionArithmetic(
            price, TMassChangerActionArithmetic::aoIncreaseByPercent));
    }
};

// Counts the lines a run writes (the progress window's work is not measured).
class MassChangeLineCount : public IMassChangerProgress {
public:
    explicit MassChangeLineCount(qint64& ALines) : FLines(ALines) { }
    void AddItem(const QString&, TProgressImageType) override { ++FLines; }
    bool CancelPressed() override { return false; }
    void FinishAndWait(const QString&) override { }

private:
    qint64& FLines;
};

struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(kProducts, 11)
    {
        const auto result =
            connection.query(QStringLiteral("SELECT product_id FROM %1product ORDER BY product_id")
                                 .arg(QString::fromUtf8(shop.prefix())));
        for (qsizetype row = 0; row < result->rowCount(); ++row)
            ids.append(result->text(row, 0).toInt());
        // The generator's products and the fixture's own.
        if (ids.size() < kProducts)
            throw std::runtime_error("the generated shop has fewer products");
    }
    QString Table() const { return QString::fromUtf8(shop.prefix()) + QStringLiteral("product"); }

    TIntList ids;
};

Bench& bench()
{
    static Bench b;
    return b;
}

double Seconds(QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

bool failed = false;

// One run of the model over AIds (all products when AAll); its peak memory
// above the resident memory before it, in MB.
double RunModel(Bench& b, const TIntList& AIds, bool AAll, double& ASeconds)
{
    qint64 lines = 0;
    const double before = resetPeakMemory();
    QElapsedTimer t;
    t.start();
    std::unique_ptr<MassChangeProducts> model(
        TSharedMassChangerModel::CreateModel<MassChangeProducts>(&b.ci, AIds));
    model->SetProgressOpener([&lines](QObject*, const QString&) {
        return std::make_unique<MassChangeLineCount>(lines);
    });
    TSharedMassChangerField* price = model->GetFieldByName(QStringLiteral("price"));
    TSharedMassChangerFieldActionBase* action = price->ActionList().first();
    action->FieldName = price->Name();
    action->FieldTitle = price->Title();
    TMassChangerValue percent(TValueBoxKind::vbCalc, 10.0);
    action->ValueBoxList = {&percent};
    model->PostChanges({action}, AAll);
    ASeconds = Seconds(t);
    if (model->FailedPortionCount() != 0)
        throw std::runtime_error("a portion failed");
    const qint64 expected = AAll ? qint64(b.ids.size()) : qint64(AIds.size());
    if (lines < expected)
        throw std::runtime_error("the run wrote fewer lines than records");
    return peakMemoryMB() - before;
}

void MassChangeVsBare(benchmark::State& state)
{
    Bench& b = bench();
    const QString table = b.Table();
    // The smaller run first, so that it does not reuse what the larger freed.
    TIntList selected;
    for (qsizetype i = 0; i < kSelected; ++i)
        selected.append(b.ids.at(i));
    double selectedSeconds = 0;
    const double peakSelected = RunModel(b, selected, false, selectedSeconds);
    double modelSeconds = 0, bareSeconds = 0, peakAll = 0;
    for (auto _ : state) {
        double m = 0;
        peakAll = std::max(peakAll, RunModel(b, b.ids, true, m));

        // The next 10% in bare statements: computed first, sent per 100.
        const auto prices = b.connection.query(
            QStringLiteral("SELECT product_id, price FROM `%1` ORDER BY product_id").arg(table));
        QStringList portions;
        QStringList portion;
        for (qsizetype row = 0; row < prices->rowCount(); ++row) {
            const double price = prices->text(row, 1).toDouble() * 1.1;
            portion.append(QStringLiteral("UPDATE `%1` SET `price`='%2' WHERE (`product_id` = "
                                          "'%3')")
                               .arg(table)
                               .arg(price, 0, 'f', 4)
                               .arg(prices->text(row, 0)));
            if (portion.size() == 100) {
                portions.append(portion.join(QStringLiteral(";\n")));
                portion.clear();
            }
        }
        if (!portion.isEmpty())
            portions.append(portion.join(QStringLiteral(";\n")));
        QElapsedTimer t;
        t.start();
        for (const QString& script : std::as_const(portions))
            b.connection.executeScript(script);
        bareSeconds += Seconds(t);
        modelSeconds += m;
        state.SetIterationTime(m);
    }
    const double n = double(state.iterations());
    state.counters["model_ms"] = 1000 * modelSeconds / n;
    state.counters["bare_ms"] = 1000 * bareSeconds / n;
    state.counters["model_vs_bare"] = modelSeconds / bareSeconds;
    state.counters["peak_10k_mb"] = peakSelected;
    state.counters["peak_100k_mb"] = peakAll;
}

void BM_MassChangeVsBare(benchmark::State& state)
{
    try {
        MassChangeVsBare(state);
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_MassChangeVsBare)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// The progress window's lines of a run over ARecords records (a portion's
// line, a line per record, the applied line per 100), its list shown: the
// peak memory above the start, in MB.
double ProgressLogPeak(qint64 ARecords)
{
    const double before = resetPeakMemory();
    {
        TfmProgressListInfo window;
        window.show();
        window.SetVisibleDetailList(true);
        for (qint64 id = 1; id <= ARecords; ++id) {
            if (id % 100 == 1)
                window.AddItemToList(
                    QStringLiteral("Preparing data for chunk"), TProgressImageType::piInfo);
            window.AddItemToList(
                QStringLiteral("Changes were prepared for ID %1").arg(id + 1000000),
                TProgressImageType::piAdded);
            if (id % 100 == 0 || id == ARecords)
                window.AddItemToList(QStringLiteral("Changes were applied for IDs above"),
                    TProgressImageType::piModifed);
        }
        QApplication::processEvents();
    }
    return peakMemoryMB() - before;
}

void BM_ProgressLogMemory(benchmark::State& state)
{
    double peak10k = 0, peak100k = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        peak10k = ProgressLogPeak(kSelected);
        peak100k = ProgressLogPeak(kProducts);
        state.SetIterationTime(Seconds(t));
    }
    state.counters["log_peak_10k_mb"] = peak10k;
    state.counters["log_peak_100k_mb"] = peak100k;
    state.counters["log_bytes_per_record"] =
        (peak100k - peak10k) * 1024 * 1024 / double(kProducts - kSelected);
}

BENCHMARK(BM_ProgressLogMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunShopBenchmarks("bench_mass_change", argc, argv, failed);
}
