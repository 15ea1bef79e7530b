// The orders list of the orders window on a generated shop of 300k orders
// (their lines, totals and history as the storefront writes them), each case
// against the bare statement of the same rows run on the same session in the
// same run.
//
// BM_PageVsBare reads a page of 100 orders through the order list model as
// the window sets it up (its filter, the order of the order id, the join of
// the shipping row): the first page of "Last 7 days" (counted back from the
// shop's latest order), the first page of "Full period" and the last page of
// "Full period". The bare statement selects the same columns of the same
// rows (the order's row and its shipping row, LIMIT offset, rows). Each page
// is checked to hold the bare statement's orders ("same_rows" 1; 0 fails
// the run). Counters "model_ms", "bare_ms", "model_vs_bare".
//
// BM_TotalSalesVsBare: the total sales of the first page of "Last 7 days"
// as the window sums it from the listed rows, against the bare SUM over the
// same rows; checked to agree to the cent.
//
// The goal is every case within 3x of its bare statement; a page never
// reads more than its own rows. With TB_BENCH_KEEP_SHOPS=1 the shop stays on
// the server for the next run.
#include "Alternate.h"
#include "ModelBenchShop.h"
#include "ShopBenchMain.h"

#include "db/DataOperator.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/OrderModel.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace tb {

using namespace tb::bench;

namespace {

constexpr qint64 kOrderCustomers = 100000;
constexpr double kOrdersPerCustomer = 3;  // 300k orders
constexpr qint64 kOrderProducts = 10000;
constexpr int kOrderRowsPerPage = 100;

struct OrdersBenchShop {
    OrdersBenchShop()
        : shop(QStringLiteral("3038"), "oc_",
            keptShopName(QStringLiteral("3038"), kOrderProducts, 65, kOrderCustomers))
    {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        CatalogOptions options;
        options.products = kOrderProducts;
        options.customers = kOrderCustomers;
        options.ordersPerCustomer = kOrdersPerCustomer;
        options.seed = 65;
        shop.generate(options);
        connection.connect(serverOptions(shop.name()));
        tb::FixSQLModeIfNeed(connection, true);
        const QString prefix = QString::fromUtf8(shop.prefix());
        settings = TCustomManagerSettings::Create<TManagerSettings>();
        profile = settings->AddConfigItem(QStringLiteral("Bench"));
        profile->SetSettings(QStringLiteral("CommonTablePrefix"), prefix);
        // The models go through the program's own store connection.
        SetBenchProfileLogin(*profile, QString::fromUtf8(shop.name()));
        storeConnection = tb::ConnectionController().CreateStoreDBConnection(
            QStringLiteral("Bench"), settings.get());
        storeConnection->Connect();
        // The old-generation model reads through the data operators' connection.
        TDataOperator::SetConnection(storeConnection.get());
        ci.Initialize(*storeConnection);
        latest = QDateTime::fromString(
            connection
                .query(QStringLiteral("SELECT DATE_FORMAT(MAX(date_added), '%Y-%m-%d') FROM ")
                    + prefix + QStringLiteral("order"))
                ->text(0, 0),
            QStringLiteral("yyyy-MM-dd"));
        orders =
            connection
                .query(QStringLiteral("SELECT COUNT(*) FROM ") + prefix + QStringLiteral("order"))
                ->text(0, 0)
                .toLongLong();
    }

    QTemporaryDir dir;
    ScratchShop shop;
    tb::TMySqlConnection connection;
    std::unique_ptr<TManagerSettings> settings;
    TConfigItem* profile = nullptr;
    std::unique_ptr<tb::TTbConnection> storeConnection;
    tb::TOCConnectionInfo ci;
    QDateTime latest;
    qint64 orders = 0;
};

OrdersBenchShop& ordersShop()
{
    static OrdersBenchShop b;
    return b;
}

enum TOrdersCase { cWeekFirst, cFullFirst, cFullLast };

bool failed = false;

// The window's filter: "Last 7 days" from the shop's latest day, or none.
TFilterData OrdersFilter(bool AWeek)
{
    TFilterData filter;
    if (!AWeek)
        return filter;
    filter.EnableFilter = true;
    filter.StartDate = ordersShop().latest.date().addDays(-7).startOfDay();
    filter.FinishDate = ordersShop().latest.date().startOfDay();
    return filter;
}

QString OrdersBareWhere(bool AWeek)
{
    QString where = QStringLiteral(" WHERE t.order_status_id > 0");
    if (AWeek) {
        const QDate day = ordersShop().latest.date();
        where +=
            QStringLiteral(" AND t.date_added >= '%1 00:00:00' AND t.date_added < '%2 00:00:00'")
                .arg(day.addDays(-7).toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate));
    }
    return where;
}

QString OrdersBareFrom()
{
    const QString prefix = QString::fromUtf8(ordersShop().shop.prefix());
    return QStringLiteral(" FROM `%1order` AS t LEFT JOIN `%1order_total` AS ot ON "
                          "(ot.order_id = t.order_id) AND (ot.code = 'shipping')")
        .arg(prefix);
}

std::unique_ptr<TModelOrderEntity> OrdersListModel(bool AWeek, int APage)
{
    auto model = MakeModel<TModelOrderEntity>(&ordersShop().ci);
    model->SetFilter(OrdersFilter(AWeek));
    model->SetRowsPerPage(kOrderRowsPerPage);
    model->SetPageNumber(APage);
    model->SetOrderByField(QStringLiteral("order_id"));
    return model;
}

QStringList OrdersModelIds(TModelOrderEntity& AModel)
{
    QStringList ids;
    TTbQuery& rows = AModel.MainDataSet();
    const TDataField* id = rows.findField(u"order_id");
    for (qsizetype row = 0; id && row < rows.recordCount(); ++row)
        ids << rows.value(row, id->index()).toString();
    return ids;
}

QStringList ResultIdsOfOrdersBench(const TMySqlResult& AResult)
{
    QStringList ids;
    const int column = AResult.fieldIndex(u"order_id");
    for (qsizetype row = 0; row < AResult.rowCount(); ++row)
        ids << AResult.text(row, column);
    return ids;
}

qint64 OrdersTouchModel(TModelOrderEntity& AModel)
{
    qint64 n = 0;
    TTbQuery& rows = AModel.MainDataSet();
    for (qsizetype row = 0; row < rows.recordCount(); ++row)
        for (int c = 0; c < rows.fieldCount(); ++c)
            n += rows.value(row, c).toString().size();
    return n;
}

void PageVsBare(benchmark::State& state)
{
    OrdersBenchShop& b = ordersShop();
    const auto which = static_cast<TOrdersCase>(state.range(0));
    const bool week = which == cWeekFirst;
    // The page bar goes by the count, read once as the window does.
    std::unique_ptr<TModelOrderEntity> counter = OrdersListModel(week, 1);
    const int rows = counter->GetAllPagesRecordCount();
    if (rows < 0)
        throw std::runtime_error(
            (QStringLiteral("the count failed: ") + counter->BuildSQL(TBaseModel::smRecordCount))
                .toStdString());
    const int lastPage = (rows + kOrderRowsPerPage - 1) / kOrderRowsPerPage;
    const int page = which == cFullLast ? lastPage : 1;
    std::unique_ptr<TModelOrderEntity> model = OrdersListModel(week, page);
    const QString bare = QStringLiteral("SELECT t.*, ot.value AS ShippingCost, ROUND((ot.value * "
                                        "t.currency_value), 2) AS ShippingCostWithCurrency")
        + OrdersBareFrom() + OrdersBareWhere(week)
        + QStringLiteral(" ORDER BY t.order_id LIMIT %1, %2")
              .arg(qint64(page - 1) * kOrderRowsPerPage)
              .arg(kOrderRowsPerPage);
    auto readModel = [&] {
        QElapsedTimer t;
        t.start();
        model->Refresh();
        benchmark::DoNotOptimize(OrdersTouchModel(*model));
        return Seconds(t);
    };
    std::unique_ptr<TMySqlResult> bareRows;
    auto readBare = [&] {
        QElapsedTimer t;
        t.start();
        bareRows = b.connection.query(bare);
        benchmark::DoNotOptimize(Touch(*bareRows));
        return Seconds(t);
    };
    readModel();
    readBare();
    bool sameRows = true;
    const TAlternatedSeconds seconds = RunAlternated(state, readModel, readBare, [&] {
        if (OrdersModelIds(*model) != ResultIdsOfOrdersBench(*bareRows))
            sameRows = false;
    });
    if (!sameRows || model->MainDataSet().recordCount() > kOrderRowsPerPage)
        failed = true;
    const double n = double(state.iterations());
    state.counters["orders"] = double(b.orders);
    state.counters["rows"] = rows;
    state.counters["page"] = page;
    state.counters["same_rows"] = sameRows ? 1 : 0;
    state.counters["model_ms"] = 1000 * seconds.measured / n;
    state.counters["bare_ms"] = 1000 * seconds.peer / n;
    state.counters["model_vs_bare"] = seconds.measured / seconds.peer;
}

void TotalSalesVsBare(benchmark::State& state)
{
    OrdersBenchShop& b = ordersShop();
    std::unique_ptr<TModelOrderEntity> model = OrdersListModel(true, 1);
    const QString bare = QStringLiteral("SELECT SUM(p.total) FROM (SELECT t.total")
        + OrdersBareFrom() + OrdersBareWhere(true)
        + QStringLiteral(" ORDER BY t.order_id LIMIT %1) AS p").arg(kOrderRowsPerPage);
    double modelSum = 0;
    auto readModel = [&] {
        QElapsedTimer t;
        t.start();
        model->Refresh();
        modelSum = 0;
        TTbQuery& rows = model->MainDataSet();
        const TDataField* total = rows.findField(u"total");
        for (qsizetype row = 0; total && row < rows.recordCount(); ++row)
            modelSum += rows.value(row, total->index()).toDouble();
        return Seconds(t);
    };
    double bareSum = 0;
    auto readBare = [&] {
        QElapsedTimer t;
        t.start();
        bareSum = b.connection.query(bare)->text(0, 0).toDouble();
        return Seconds(t);
    };
    const TAlternatedSeconds seconds = RunAlternated(state, readModel, readBare, [&] {
        if (std::fabs(modelSum - bareSum) >= 0.005)
            throw std::runtime_error("the sums differ");
    });
    const double n = double(state.iterations());
    state.counters["sum_ms"] = 1000 * seconds.measured / n;
    state.counters["bare_sum_ms"] = 1000 * seconds.peer / n;
    state.counters["sum_vs_bare"] = seconds.measured / seconds.peer;
}

void BM_PageVsBare(benchmark::State& state)
{
    Guarded(PageVsBare, state, failed);
}

void BM_TotalSalesVsBare(benchmark::State& state)
{
    Guarded(TotalSalesVsBare, state, failed);
}

// 0 the first page of "Last 7 days", 1/2 the first/last page of "Full period".
BENCHMARK(BM_PageVsBare)
    ->DenseRange(cWeekFirst, cFullLast)
    ->ArgName("case")
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TotalSalesVsBare)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    return RunShopBenchmarks("bench_orders", argc, argv, failed);
}
