// The no-bridge question of the orders, offscreen: "Yes" runs the quick
// connection wizard (through the wizard runner the connection setup
// registers) and answers OK, "No" runs nothing; and the offer the orders
// library registers is what the shipping and payment methods make when
// the bridge cannot be reached, trying again once the wizard ran.
#include "orders/OrderWithOutBridgeDialog.h"
#include "orders/OrderWindows.h"
#include "support/ModelTestSupport.h"

#include "app/BigButtonManager.h"
#include "model/ConnectionWizardHook.h"
#include "shopmodel/ShippingPayment.h"
#include "support/BridgeTestEnv.h"
#include "support/CurrentBridgeProfile.h"
#include "support/WaitUntil.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb {

namespace {

// Clicks the dialog's button once the dialog is on screen, modally; stops
// looking when it goes.
class NoBridgeClickWhenAsked {
public:
    explicit NoBridgeClickWhenAsked(QAction* (TfmOrderWithOutBridgeDialog::*AAction)() const)
        : timer_(new QTimer(qApp))
    {
        QTimer* timer = timer_;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, AAction] {
            auto* dialog =
                qobject_cast<TfmOrderWithOutBridgeDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            timer->stop();
            TcxBigButton* button = dialog->ButtonOf((dialog->*AAction)());
            ASSERT_NE(button, nullptr);
            ++clicks_;
            button->click();
        });
        timer->start();
    }
    ~NoBridgeClickWhenAsked() { delete timer_.data(); }
    NoBridgeClickWhenAsked(const NoBridgeClickWhenAsked&) = delete;
    NoBridgeClickWhenAsked& operator=(const NoBridgeClickWhenAsked&) = delete;
    int clicks() const { return clicks_; }

private:
    QPointer<QTimer> timer_;
    int clicks_ = 0;
};

// The wizard the connection setup registers, as far as the question sees
// it: each run counted, its mode kept; the run itself may mend something.
struct NoBridgeWizardRecord {
    NoBridgeWizardRecord()
    {
        SetConnectionWizardRunner([this](const TConnectionWizardRequest& ARequest) {
            ++runs;
            mode = ARequest.Mode;
            if (onRun)
                onRun();
            return TConnectionWizardResult{};
        });
    }
    ~NoBridgeWizardRecord() { SetConnectionWizardRunner({}); }
    int runs = 0;
    TConnectionWizardMode mode = TConnectionWizardMode::Normal;
    std::function<void()> onRun;
};

TEST(OrderWithOutBridgeDialog, YesRunsTheQuickWizardAndNoRunsNothing)
{
    const struct {
        const char* name;
        QAction* (TfmOrderWithOutBridgeDialog::*button)() const;
        bool answer;
        int runs;
    } cases[] = {
        {"No", &TfmOrderWithOutBridgeDialog::acNo, false, 0},
        {"Yes", &TfmOrderWithOutBridgeDialog::acYes, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NoBridgeWizardRecord wizard;
        const NoBridgeClickWhenAsked click(c.button);
        EXPECT_EQ(TfmOrderWithOutBridgeDialog::ShowWarningMessage(), c.answer);
        EXPECT_EQ(click.clicks(), 1);
        EXPECT_EQ(wizard.runs, c.runs);
        if (c.runs > 0) {
            EXPECT_EQ(wizard.mode, TConnectionWizardMode::Quick);
        }
    }
}

TEST(OrderWithOutBridgeDialog, IsTheOfferOfTheShippingAndPaymentMethods)
{
    const test::BridgeEnv env = test::bridgeEnv();
    modeltest::Shop shop(test::OpenCart::V3038);
    // A shop of the user's: the sample shop is never offered the wizard.
    modeltest::TestSettings().SetCurrentConfigName(shop.profile->Name());
    ASSERT_FALSE(modeltest::TestSettings().IsSandbox());
    test::CurrentBridgeProfile profile(
        env, QStringLiteral("http://") + test::ClosedBridgeAddress());
    RegisterOrderDialogs();
    // The registered offer, and the replies without the threads' usual rests.
    TShippingPaymentOptions options;
    options.PollIntervalMs = 10;

    {
        NoBridgeWizardRecord wizard;
        const NoBridgeClickWhenAsked click(&TfmOrderWithOutBridgeDialog::acNo);
        const TShippingPayment methods(&shop.ci, options);
        EXPECT_TRUE(methods.DummyMode());
        EXPECT_EQ(wizard.runs, 0);
        EXPECT_EQ(click.clicks(), 1);
    }
    {
        // The wizard puts the right address into the profile.
        NoBridgeWizardRecord wizard;
        wizard.onRun = [&] { profile.setAddress(env.url); };
        const NoBridgeClickWhenAsked click(&TfmOrderWithOutBridgeDialog::acYes);
        const TShippingPayment methods(&shop.ci, options);
        EXPECT_EQ(click.clicks(), 1);
        EXPECT_EQ(wizard.runs, 1);
        EXPECT_FALSE(methods.DummyMode());
        EXPECT_TRUE(test::SpinUntil([&] { return methods.ShippingRetrieved(); }));
        EXPECT_EQ(methods.ShippingName(QStringLiteral("flat")),
            QStringLiteral("Flat Rate \"\u00C9conomique\""));
    }
    SetNoBridgeWizardOffer({});
}

}  // namespace

}  // namespace tb
