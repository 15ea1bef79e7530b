// A mass edit of 10,000 products through the edit model (two columns set on
// the template row, one UPDATE per product written and run by the applier)
// against the same UPDATE statements run bare: one call per statement as the
// applier does, and the whole text as one multi-statement batch. The pairs
// run in turns in the same run; the counters are the ratios.
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "model/SharedModelEditDataBase.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kProducts = 10000;

// The base model builds its UPDATEs from the two names given here; the bare statements below spell
// out the same table and key by hand, so a change here must be made there too.
class ProductEdit : public tb::TSharedModelEditDataBase {
public:
    ProductEdit(QObject* AOwner, const QVariant& ALanguage)
        : TSharedModelEditDataBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return QStringLiteral("product_id"); }
    QString GetMainTableName() const override { return QStringLiteral("product"); }
};

struct Bench : ModelBenchShop {
    Bench() : ModelBenchShop(kProducts, 7)
    {
        // The ids are read once, in key order, and every round edits this same list.
        const auto result =
            connection.query(QStringLiteral("SELECT product_id FROM %1product ORDER BY "
                                            "product_id LIMIT %2")
                                 .arg(QString::fromUtf8(shop.prefix()))
                                 .arg(kProducts));
        for (qsizetype row = 0; row < result->rowCount(); ++row)
            ids.append(result->text(row, 0).toInt());
        // Each round expects exactly kProducts written rows, so a short list stops the run here,
        // before anything is timed.
        if (ids.size() != kProducts)
            throw std::runtime_error("the generated shop has fewer products");
    }

    QList<int> ids;
};

// Built on the first call and kept until the program ends. If the constructor throws, the static
// stays unset and the next call tries again.
Bench& bench()
{
    static Bench b;
    return b;
}

// Reads the clock without resetting it; the caller restarts the timer before each timed part.
double Seconds(QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

bool failed = false;

void MassEditVsBare(benchmark::State& state)
{
    Bench& b = bench();
    std::unique_ptr<ProductEdit> model(
        tb::TSharedModelEditDataBase::CreateModel<ProductEdit>(&b.ci));
    const QString table = QString::fromUtf8(b.shop.prefix()) + QStringLiteral("product");
    double modelSeconds = 0, eachSeconds = 0, batchSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        // Starts at 1 and gives each side its own quantity: round 1 writes 1001, 2001 and 3001,
        // round 2 writes 1002, 2002 and 3002. A repeated value would leave MySQL with no row to
        // change.
        ++round;
        QElapsedTimer t;
        t.start();
        model->SetIdList(b.ids);
        model->StartEditing(true);
        model->SetFieldValue(QStringLiteral("quantity"), 1000 + round);
        model->SetFieldValue(QStringLiteral("price"), 10.5 + round);
        model->Post();
        const double m = Seconds(t);

        // The same statements, with other values so that every row changes.
        QStringList statements;
        statements.reserve(b.ids.size());
        for (int id : b.ids)
            statements.append(QStringLiteral("UPDATE `%1` SET `quantity`=%2,`price`=%3 WHERE "
                                             "(`product_id` = '%4')")
                                  .arg(table)
                                  .arg(2000 + round)
                                  .arg(20.5 + round)
                                  .arg(id));
        // Restarted only now, so building the texts is not charged to the bare side, while the
        // model's time includes everything from taking the ids to Post.
        t.restart();
        for (const QString& s : statements)
            b.connection.execute(s);
        eachSeconds += Seconds(t);
        // The column name is part of the searched text, so the same digits in an id or a price
        // stay untouched. The price is kept, and the new quantity alone makes each row change.
        for (QString& s : statements)
            s.replace(QStringLiteral("`quantity`=%1").arg(2000 + round),
                QStringLiteral("`quantity`=%1").arg(3000 + round));
        const QString batch = statements.join(QStringLiteral(";\n"));
        t.restart();
        b.connection.executeScript(batch);
        batchSeconds += Seconds(t);

        modelSeconds += m;
        state.SetIterationTime(m);
        // The batch wrote last, so its quantity is the one to look for. The count runs after all
        // three times were taken.
        const qint64 written = b.shop.link().scalarInt("SELECT COUNT(*) FROM " + b.shop.prefix()
            + "product WHERE quantity = " + QByteArray::number(3000 + round));
        if (written != kProducts)
            throw std::runtime_error("not every product was written");
    }
    const double n = double(state.iterations());
    state.counters["model_ms"] = 1000 * modelSeconds / n;
    state.counters["bare_each_ms"] = 1000 * eachSeconds / n;
    state.counters["bare_batch_ms"] = 1000 * batchSeconds / n;
    state.counters["model_vs_bare_each"] = modelSeconds / eachSeconds;
    state.counters["model_vs_bare_batch"] = modelSeconds / batchSeconds;
}

// An exception that left a benchmark function would end the whole program; here it becomes a
// skipped case and a failed run.
void BM_MassEditVsBare(benchmark::State& state)
{
    try {
        MassEditVsBare(state);
    } catch (const std::exception& e) {
        failed = true;
        state.SkipWithError(e.what());
    }
}

BENCHMARK(BM_MassEditVsBare)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    return RunShopBenchmarks("bench_editmodel", argc, argv, failed);
}
