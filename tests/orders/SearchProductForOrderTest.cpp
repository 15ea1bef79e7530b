// The product search of an order line offscreen on both shop schemas, with
// the options info of the focused product on the test server: the options
// shown only for a product that has some, OK refused (with the hint, the
// empty required options painted red) until every required option of
// product 42 has a value, the results' price with the options' effect, and
// the opener handing over the row and the options chosen.
#include "orders/SearchProductForOrder.h"
#include "orders/OrderWindows.h"
#include "ui/UiTestSupport.h"

#include "app/BalloonHint.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "support/WaitUntil.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

class SearchProductForOrderTest : public ShopTest {
protected:
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        delete Dialog.data();
        ShopTest::TearDown();
    }
    // The dialog with the product found and focused, its options followed.
    static void FocusProduct(TfmSearchProductForOrder& ADialog, const QString& AText, int AId)
    {
        ADialog.tmrFocusedProduct.setInterval(1);
        ADialog.edSearch()->setText(AText);
        ADialog.btnFind()->click();
        TTbGridDBTableView* results = ADialog.gtvProducts();
        const int row = int(results->GetGridViewDataRecords(u"product_id"_s).indexOf(AId));
        ASSERT_GE(row, 0) << AId;
        results->SetFocusedRow(row);
        ASSERT_TRUE(test::SpinUntil([&] { return ADialog.OptionsProductID() == AId; }));
    }
    TfmSearchProductForOrder* Open()
    {
        delete Dialog.data();
        Dialog = new TfmSearchProductForOrder;
        Dialog->resize(900, 720);
        Dialog->show();
        return Dialog;
    }
    // The option grid's row of the product_option_id.
    int OptionRow(int AProductOptionId) const
    {
        TTbGridModel& rows = Dialog->gtvOptions()->gridModel();
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.value(row, u"product_option_id"_s).toInt() == AProductOptionId)
                return row;
        return -1;
    }
    // Whether the option's name is painted red.
    bool PaintedRed(int ARow) const
    {
        TTbGridDBTableView* grid = Dialog->gtvOptions();
        const QRect cell = grid->visualRect(grid->gridModel().index(ARow, 0));
        const QImage picture = grid->viewport()->grab().toImage();
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    }

    QPointer<TfmSearchProductForOrder> Dialog;
};

TEST_P(SearchProductForOrderTest, OkWaitsForEveryRequiredOptionAndThePriceShowsTheirEffect)
{
    TfmSearchProductForOrder* d = Open();
    FocusProduct(*d, u"apple cinema"_s, 42);
    EXPECT_TRUE(d->gbOptions()->isVisible());
    ASSERT_EQ(d->gtvOptions()->gridModel().rowCount(), 9);
    EXPECT_EQ(d->OptionCaption(5, true), u"Select *"_s);
    EXPECT_DOUBLE_EQ(d->PriceWithOptions(42, 100), 100);

    d->bbOk()->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->HiLightRequiredOptions());
    ASSERT_TRUE(test::SpinUntil([] { return !THintController::Instance().OpenHints().isEmpty(); }));
    TBalloonHint* hint = THintController::Instance().OpenHints().first();
    EXPECT_EQ(hint->Header(), u"Required data"_s);
    EXPECT_EQ(hint->Text(), u"You need to specify required options"_s);
    // The empty ones red; the text option holds the shop's "test".
    for (int option : {217, 218, 223, 209, 222})
        EXPECT_TRUE(PaintedRed(OptionRow(option))) << option;
    EXPECT_FALSE(PaintedRed(OptionRow(208)));

    // One value at a time: the price follows, and OK waits for the last.
    const struct {
        int productOption;
        QString value;
        double effect;  // the options' effect so far
        QStringList shown;  // what the value cell shows of it
    } choices[] = {
        {217, u"2"_s, 2, {u"(+$2.00)"_s}},  // select
        {218, u"6"_s, 22, {u"(+$20.00)"_s}},  // radio
        {223, u"8,10"_s, 62, {u"(+$10.00)"_s, u"(+$30.00)"_s}},  // checkbox
        {209, u"Mounted on the wall"_s, 62, {u"Mounted on the wall"_s}},
        {222, u"manual.pdf"_s, 62, {u"manual.pdf"_s}},
    };
    TTbGridModel& cells = d->gtvOptions()->gridModel();
    const int valueColumn = d->gtvOptions()->GetColIdx(u"value"_s);
    for (const auto& c : choices) {
        SCOPED_TRACE(c.productOption);
        EXPECT_TRUE(d->isVisible());
        ASSERT_TRUE(d->SetOptionCell(OptionRow(c.productOption), c.value));
        EXPECT_FALSE(PaintedRed(OptionRow(c.productOption)));
        const QString shown =
            cells.data(cells.index(OptionRow(c.productOption), valueColumn)).toString();
        for (const QString& part : c.shown)
            EXPECT_TRUE(shown.contains(part)) << shown.toStdString();
        EXPECT_DOUBLE_EQ(d->PriceWithOptions(42, 100), 100 + c.effect);
        d->bbOk()->click();
    }
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->SelectedProdID(), 42);
    std::unique_ptr<TOcProductOptionsInfo> info = d->TakeProductOptions(42);
    ASSERT_TRUE(info);
    QStringList chosen;
    for (const TOrderOptionValue& value : info->GetOrderOptionValues())
        chosen.append(u"%1=%2"_s.arg(value.ProductOptionId).arg(value.ProductOptionValueId));
    EXPECT_TRUE(chosen.contains(u"217=2"_s)) << chosen.join(u' ').toStdString();
    EXPECT_TRUE(chosen.contains(u"223=8"_s));
    EXPECT_TRUE(chosen.contains(u"223=10"_s));
    EXPECT_TRUE(chosen.contains(u"209=0"_s));
}

TEST_P(SearchProductForOrderTest, AProductWithoutOptionsHidesTheGroupAndClosesAtOnce)
{
    TfmSearchProductForOrder* d = Open();
    FocusProduct(*d, u"apple cinema"_s, 42);
    EXPECT_TRUE(d->gbOptions()->isVisible());
    FocusProduct(*d, u"iphone"_s, 40);
    EXPECT_FALSE(d->gbOptions()->isVisible());
    d->bbOk()->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->SelectedProdID(), 40);
    // Cancel is never held back, whatever was focused.
    TfmSearchProductForOrder* again = Open();
    FocusProduct(*again, u"apple cinema"_s, 42);
    again->BitBtn2()->click();
    EXPECT_FALSE(again->isVisible());
}

TEST_P(SearchProductForOrderTest, TheOpenerGivesTheRowAndTheOptionsChosen)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        auto* dialog = qobject_cast<TfmSearchProductForOrder*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        // Product 30 has one option, required: a select.
        dialog->tmrFocusedProduct.setInterval(1);
        dialog->edSearch()->setText(u"canon eos"_s);
        dialog->btnFind()->click();
        EXPECT_TRUE(test::SpinUntil([&] { return dialog->OptionsProductID() == 30; }));
        dialog->SetOptionCell(0, u"16"_s);
        dialog->bbOk()->click();
    });
    timer->start();
    TProductRecord product;
    std::unique_ptr<TOcProductOptionsInfo> options;
    ASSERT_TRUE(SearchProductForOrderLine(nullptr, 1, product, options));
    EXPECT_EQ(ProductRecordValue(product, u"product_id"_s), u"30"_s);
    EXPECT_EQ(ProductRecordValue(product, u"have_specials"_s), u"1"_s);
    ASSERT_TRUE(options);
    const QList<TOrderOptionValue> values = options->GetOrderOptionValues();
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values.first().ProductOptionValueId, 16);
}

INSTANTIATE_TEST_SUITE_P(
    BothSchemas, SearchProductForOrderTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
