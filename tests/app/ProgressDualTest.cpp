// The two-bar progress window: templates and metrics, the label throttle,
// times and rates, finishing, cancelling and its height.

#include "AppTestSupport.h"

#include "app/ProgressDual.h"
#include "app/UiClock.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <memory>

namespace tb {

namespace {

// These tests drive a progress window through its public calls and read back its labels, positions
// and buttons. Each test builds its own window after the fixture has put a manual clock in place,
// so the throttle and the elapsed times move only when a test advances that clock. A start call
// sets the maximum, position and template of a bar, later calls move the position, and a finishing
// call fills the bar. Questions the window asks are answered by a handler armed beforehand.
class ProgressDualTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The clock is made after the base set-up and, in TearDown, dropped before the base
        // clean-up, so it lives strictly inside the application fixture.
        Clock = std::make_unique<tb::TManualClock>();
    }
    void TearDown() override
    {
        Clock.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<tb::TManualClock> Clock;
};

using Dialog = std::unique_ptr<TfmProgressDual>;

TEST_F(ProgressDualTest, TemplatesAreFilledByTheBarsMetric)
{
    struct Case {
        TDisplayProgressMetric Metric;
        QString Template;
        qint64 Position;
        qint64 Max;
        QString Shown;
    };
    // With KB, 3 * 1024 * 1024 + 600 bytes is 3,072 KB and a part, shown as 3,073, so the part is
    // not cut off. The LL suffix matters: 6000 * 1048576 is 6,291,456,000, which overflows a
    // 32-bit int. A template whose placeholders don't suit the metric is shown unfilled.
    const Case cases[] = {
        {TDisplayProgressMetric::dpmNone, {}, 0, 100, QStringLiteral("0 out of 100")},
        {TDisplayProgressMetric::dpmNone, QStringLiteral("Product %d of %d"), 7, 9,
            QStringLiteral("Product 7 of 9")},
        {TDisplayProgressMetric::dpmNone, QStringLiteral("%d of %d, %s"), 1, 2,
            QStringLiteral("%d of %d, %s")},
        {TDisplayProgressMetric::dpmNone, QStringLiteral("Reading"), 1, 2,
            QStringLiteral("Reading")},
        {TDisplayProgressMetric::dpmLabel, QStringLiteral("%d as it is"), 1, 2,
            QStringLiteral("%d as it is")},
        {TDisplayProgressMetric::dpmKBytes, QStringLiteral("%s of %s KB"), 2048 * 1024,
            3 * 1024 * 1024 + 600, QStringLiteral("2,048 of 3,073 KB")},
        {TDisplayProgressMetric::dpmBytes, QStringLiteral("%d of %d bytes"), 1500, 2500000,
            QStringLiteral("1,500 of 2,500,000 bytes")},
        {TDisplayProgressMetric::dpmMBytes, QStringLiteral("%D MB of %d MB"), 5 * 1048576LL,
            6000 * 1048576LL, QStringLiteral("5 MB of 6,000 MB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Template.toStdString());
        Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Export")));
        // The metric goes in before the start, and the label is read right after it, so the start
        // call itself has to fill the template.
        dialog->SetDisplayProgressMetricFirst(c.Metric);
        dialog->StartFirstProcess(c.Max, c.Position, c.Template);
        EXPECT_EQ(dialog->HintLabel()->text(), c.Shown);
    }
}

TEST_F(ProgressDualTest, LabelUpdatesAreThrottledUnlessForced)
{
    Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Import")));
    dialog->StartFirstProcess(100, 0, QStringLiteral("%d of %d"));
    // 500 ms takes the next change well past the 200 ms throttle, so it shows without being
    // forced.
    Clock->Advance(500);
    dialog->ChangeProgressFirst(10);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("10 of 100"));
    Clock->Advance(150);
    dialog->ChangeProgressFirst(20);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("10 of 100"))
        << "within 200 ms: no change";
    EXPECT_EQ(dialog->Position(TProgressBarNumbers::pbnFirst), 10)
        << "a skipped call changes nothing";
    // The clock still stands at 150 ms after the last label change, so only the force flag lets
    // this call through.
    dialog->ChangeProgressFirst(20, {}, true);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("20 of 100"));
    // 201 ms is just over the limit even when counted from the forced update. The step of 5 then
    // gives 25, which shows that the forced call stored 20.
    Clock->Advance(201);
    dialog->IncProgressFirst(5);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("25 of 100"));
    // The clock is not advanced here, so the label can reach 30 only because a timeout of 0 turns
    // the throttle off.
    dialog->UpdateTimeout = 0;
    dialog->IncProgressFirst(5);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("30 of 100")) << "no throttle at 0";
}

TEST_F(ProgressDualTest, TimesAndRates)
{
    Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Upload")));
    dialog->DisplayRecordsPerSecond = TDisplayRecordsPerSecond::drpsFirst;
    dialog->StartFirstProcess(400, 0, {});
    Clock->Advance(3723000);  // 1:02:03
    // 100 of 400 took 3723 s, so the other 300 need 3723 * 300 / 100 = 11169 s, which is 3:06:09.
    // The rate, 100 / 3723, is below one and shows as 0.
    dialog->ChangeProgressFirst(100, {}, true);
    EXPECT_EQ(dialog->TimeLabel1()->text(),
        QStringLiteral("Time spent: 1:02:03,  Remaining: 3:06:09 (0 record(s)/sec)"));
    dialog->RecordsPerSecondTemplate = QStringLiteral("(%d rows/s)");
    // 14892 records in 3723 s make 4 a second. The position is far past the maximum of 400, so the
    // rate must not be capped by it. The leading space in the result is not part of the template.
    dialog->ChangeProgressFirst(3723 * 4, {}, true);
    EXPECT_EQ(dialog->GetRPSText(TProgressBarNumbers::pbnFirst), QStringLiteral(" (4 rows/s)"));
    EXPECT_EQ(dialog->GetRPSText(TProgressBarNumbers::pbnSecond), QString()) << "not covered";

    struct Case {
        qint64 Position;
        qint64 Max;
        quint64 Spent;
        quint64 Remaining;
    };
    // Remaining is spent * (max - position) / position, in seconds: 10 * 99 / 1 = 990 in the first
    // row and 100 * 35 / 5 = 700 in the last.
    const Case cases[] = {
        {0, 100, 10, 990},  // a position of 0 counts as 1
        {50, 100, 10, 10},
        {150, 100, 10, 0},  // past the maximum
        {1, 100, 0, 0},
        // Sizes beyond 32 bits: a 6 GB download half done after 10 s.
        {3000000000LL, 6000000000LL, 10, 10},
        {5000000000LL, 40000000000LL, 100, 700},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TfmProgressDual::RemainingSeconds(c.Position, c.Max, c.Spent), c.Remaining)
            << c.Position << " of " << c.Max;
    // Hours are not padded, while minutes and seconds take two digits.
    EXPECT_EQ(TfmProgressDual::FormatSeconds(59), QStringLiteral("0:00:59"));
    EXPECT_EQ(TfmProgressDual::FormatSeconds(36000 + 61), QStringLiteral("10:01:01"));
}

TEST_F(ProgressDualTest, FinishingAndDone)
{
    Dialog dialog(
        TfmProgressDual::CreateForm_2Progress(QStringLiteral("Orders"), QStringLiteral("Lines")));
    dialog->StartFirstProcess(10, 0, {});
    dialog->FinishedProgressFirst();
    EXPECT_TRUE(dialog->HintLabel()->text().startsWith(QStringLiteral("Process has finished: ")));
    // Only the prefix and the presence of something after it are checked, not the wording of the
    // rest.
    EXPECT_GT(dialog->HintLabel()->text().size(), QStringLiteral("Process has finished: ").size());
    EXPECT_EQ(dialog->Position(TProgressBarNumbers::pbnFirst), 10);
    dialog->FinishedProgressFirst(QStringLiteral("All %d orders sent"));
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("All 10 orders sent"));

    dialog->StartMarqueeSecondProcess(0, {});
    EXPECT_TRUE(dialog->IsMarquee(TProgressBarNumbers::pbnSecond));
    dialog->ProgressBarDone();
    EXPECT_FALSE(dialog->IsMarquee(TProgressBarNumbers::pbnSecond));
    EXPECT_EQ(dialog->SecondProgressMax(), 100) << "a maximum of 0 fills as 100 of 100";
    EXPECT_EQ(dialog->Position(TProgressBarNumbers::pbnSecond), 100);
    // The widget is compared with its own maximum, not with 100: QProgressBar holds ints while the
    // window counts in 64 bits, so the two ranges need not match.
    EXPECT_EQ(dialog->ProgressBar2()->value(), dialog->ProgressBar2()->maximum());
}

TEST_F(ProgressDualTest, MarqueeCountsOperations)
{
    Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Scan")));
    dialog->StartMarqueeFirstProcess(0, QStringLiteral("%d files scanned"));
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("0 files scanned"));
    Clock->Advance(61000);
    // A marquee has no total to work towards, so the template takes just the count, and the time
    // label below has no remaining part.
    dialog->IncMarqueeFirst(42, {}, true);
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("42 files scanned"));
    EXPECT_EQ(dialog->TimeLabel1()->text(), QStringLiteral("Time spent: 0:01:01"));
}

TEST_F(ProgressDualTest, CancelAsksAndOnlyYesSetsTheFlag)
{
    Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Backup")));
    dialog->CancelingConfirmation = QStringLiteral("Stop the backup?");
    dialog->StartFirstProcess(100, 0, {});
    // The answer must be armed before the click, because the question is modal and holds up the
    // click until it is answered. The captured pointer stays valid since the callers pass string
    // literals.
    auto press = [](const char* button) {
        WhenModal([button](QWidget* modal) {
            EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("Message"))->text(),
                QStringLiteral("Stop the backup?"));
            modal->findChild<QPushButton*>(QLatin1String(button))->click();
        });
    };
    press("No");
    dialog->CancelBtn()->click();
    EXPECT_FALSE(dialog->CancelButtonPressed());
    EXPECT_TRUE(dialog->CancelBtn()->isEnabled());
    press("Yes");
    dialog->CancelBtn()->click();
    EXPECT_TRUE(dialog->CancelButtonPressed());
    EXPECT_FALSE(dialog->CancelBtn()->isEnabled());
    EXPECT_EQ(dialog->HintLabel()->text(), QStringLiteral("Cancelling..."));
}

TEST_F(ProgressDualTest, ADialogThatCannotBeClosedCanNeitherCloseNorCancel)
{
    // Declared before the window so that it outlives it and can be checked for being enabled again
    // at the end.
    QWidget main;
    main.show();
    Dialog dialog(TfmProgressDual::CreateForm_1Progress(QStringLiteral("Reconnecting")));
    EXPECT_FALSE(main.isEnabled()) << "the other windows are disabled while it exists";
    EXPECT_TRUE(dialog->CancelBtn()->isEnabled());
    // Closing is barred before the process starts, so the check after the start also shows that
    // starting does not enable the button again.
    dialog->SetCanCloseDialog(false);
    dialog->StartFirstProcess(5, 1, {});
    EXPECT_FALSE(dialog->CancelBtn()->isEnabled());
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key is delivered directly and synchronously, so the outcome does not depend on keyboard
    // focus.
    QApplication::sendEvent(dialog.get(), &esc);
    EXPECT_FALSE(dialog->CancelButtonPressed());
    dialog.reset();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ProgressDualTest, SecondLabelShowsBeforeItsBarStartsAndHeightFollowsTheBars)
{
    Dialog one(TfmProgressDual::CreateForm_1Progress(QStringLiteral("One")));
    Dialog two(
        TfmProgressDual::CreateForm_2Progress(QStringLiteral("First"), QStringLiteral("Second")));
    EXPECT_EQ(two->HintLabel2()->text(), QStringLiteral("Second"));
    // isHidden tells whether the label itself was hidden, whereas isVisible would also depend on
    // its parent being shown.
    EXPECT_FALSE(two->HintLabel2()->isHidden());
    EXPECT_LT(one->height(), two->height());
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A label ending at row
    // 81 would give 82 + 33 + 5 = 120. The two-bar window follows the same sum from its second
    // time label.
    EXPECT_EQ(one->height(), one->TimeLabel1()->geometry().bottom() + 1 + 33 + 5);
    EXPECT_EQ(two->height(), two->TimeLabel2()->geometry().bottom() + 1 + 33 + 5);
    two->StartFirstProcess(1000, 250, QStringLiteral("Order %d of %d"));
    two->StartSecondProcess(4, 1, QStringLiteral("Line %d of %d"));
    two->UpdateTimes();
    SaveScreenshot(two.get(), QStringLiteral("progress-dialog"));
    EXPECT_EQ(two->HintLabel2()->text(), QStringLiteral("Line 1 of 4"));
}

}  // namespace

}  // namespace tb
