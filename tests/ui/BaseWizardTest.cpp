// The base wizard: Back and Next step over disabled pages, a one-shot jump
// target, Finish on the last page, the close question everywhere else, and
// the step points of the header.

#include "app/AppTestSupport.h"

#include "ui/BaseWizard.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Drives a wizard of five pages, tsWelcome, three added ones and tsFinish, through stepping,
// jumping, closing and the header's step points. TestWizard overrides the close question with a
// recorded text and a preset answer, so no message box blocks a test. The fixture builds and
// initializes a new wizard for each test, which therefore starts on tsWelcome with all its pages
// enabled.
class TestWizard : public TfmBaseWizard {
public:
    TestWizard()
    {
        // The pages are added before Initialize is called and stand in this order between
        // tsWelcome and tsFinish; the expected paths depend on it.
        A = AddPage(QStringLiteral("tsA"), QStringLiteral("Page A"));
        B = AddPage(QStringLiteral("tsB"), QStringLiteral("Page B"), QStringLiteral("The B page"));
        C = AddPage(QStringLiteral("tsC"), QStringLiteral("Page C"));
    }
    using TfmBaseWizard::Initialize;
    // Texts of the close questions in the order asked; an unchanged size shows that a step asked
    // nothing.
    QStringList Questions;
    // The reply to each close question: false keeps the wizard open, true lets it close.
    bool Answer = false;
    QWidget* A;
    QWidget* B;
    QWidget* C;

protected:
    bool ConfirmClose(const QString& AText) override
    {
        Questions << AText;
        return Answer;
    }
};

// Records the starting page as well, so three steps give four names. A step that does not move
// shows up as the same name twice.
QString Path(TestWizard& AWizard, const std::function<void()>& AStep, int ASteps)
{
    QStringList names{AWizard.CurrPage()->objectName()};
    for (int i = 0; i < ASteps; ++i) {
        AStep();
        names << AWizard.CurrPage()->objectName();
    }
    return names.join(QLatin1Char(' '));
}

class BaseWizardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        wizard = std::make_unique<TestWizard>();
        ASSERT_TRUE(wizard->Initialize());
    }
    void TearDown() override
    {
        // The wizard goes first, so that no widget outlives what the base class takes down.
        wizard.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<TestWizard> wizard;
};

TEST_F(BaseWizardTest, NextAndBackStepOverADisabledPage)
{
    wizard->SetPageEnabled(wizard->A, false);
    EXPECT_EQ(Path(
                  *wizard, [this] { wizard->Next(); }, 3),
        QStringLiteral("tsWelcome tsB tsC tsFinish"));
    // Starts from tsFinish, where the walk forward ended, so the two walks cannot be swapped.
    EXPECT_EQ(Path(
                  *wizard, [this] { wizard->Back(); }, 3),
        QStringLiteral("tsFinish tsC tsB tsWelcome"));
    // Back on the first page does nothing, and is disabled there.
    wizard->Back();
    EXPECT_EQ(wizard->CurrPage(), wizard->tsWelcome());
    EXPECT_FALSE(wizard->bbBack()->isEnabled());
}

TEST_F(BaseWizardTest, AJumpTargetIsTakenOnceThenTheDefaultStepAgain)
{
    // From tsWelcome the default step would lead to A; the target skips A and B. Once taken, it
    // falls back to -1, meaning no target.
    wizard->NextPageIndex = wizard->PageIndex(wizard->C);
    wizard->Next();
    EXPECT_EQ(wizard->CurrPage(), wizard->C);
    EXPECT_EQ(wizard->NextPageIndex, -1);
    // Back from C would lead to B by default. The target sends it to A once, and the next Back is
    // an ordinary step to tsWelcome.
    wizard->SetPrevPage(wizard->A);
    wizard->Back();
    EXPECT_EQ(wizard->CurrPage(), wizard->A);
    wizard->Back();
    EXPECT_EQ(wizard->CurrPage(), wizard->tsWelcome());
    wizard->SetNextPage(wizard->B);
    wizard->Next();
    wizard->Next();
    EXPECT_EQ(wizard->CurrPage(), wizard->C);
}

TEST_F(BaseWizardTest, FinishClosesWithOkWithoutAQuestionAndOtherPagesAsk)
{
    int changes = 0;
    wizard->OnPageChanged = [&changes](QWidget*) { ++changes; };
    // Shown because the test uses isVisible to tell whether a refused close left the wizard open.
    wizard->show();
    EXPECT_EQ(wizard->bbNext()->text(), QStringLiteral("&Next >"));
    EXPECT_TRUE(wizard->bbCancel()->isEnabled());

    // Cancel on a page in between asks; No keeps the wizard open.
    wizard->Next();
    wizard->Cancel();
    EXPECT_EQ(wizard->Questions, QStringList{u"Do you really want to close this wizard?"_s});
    EXPECT_TRUE(wizard->isVisible());
    wizard->CancelMessageConfirmation = QStringLiteral("Stop the import?");
    // Closing the window takes the same path as Cancel, here with the replaced text.
    wizard->close();
    EXPECT_EQ(wizard->Questions.last(), QStringLiteral("Stop the import?"));
    EXPECT_TRUE(wizard->isVisible());

    while (wizard->CurrPage() != wizard->tsFinish())
        wizard->Next();
    // Welcome to A, B, C and Finish makes four changes; the two refused closes add none.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(wizard->bbNext()->text(), QStringLiteral("&Finish"));
    EXPECT_FALSE(wizard->bbCancel()->isEnabled());
    const int asked = int(wizard->Questions.size());
    // On the last page Next acts as Finish: it accepts and closes, and the number of questions
    // stays the same.
    wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->result(), int(QDialog::Accepted));
    EXPECT_EQ(wizard->Questions.size(), asked);
}

TEST_F(BaseWizardTest, ExecuteModCountsOnlyAFinishAsSuccess)
{
    // Set up before ExecuteMod, which does not return until the wizard is closed.
    WhenModal([this](QWidget*) {
        while (wizard->CurrPage() != wizard->tsFinish())
            wizard->Next();
        wizard->Next();
    });
    EXPECT_TRUE(wizard->ExecuteMod());

    // With the preset No, Cancel would leave the wizard open and ExecuteMod would not return.
    wizard->Answer = true;
    WhenModal([this](QWidget*) { wizard->Cancel(); });
    EXPECT_FALSE(wizard->ExecuteMod());
}

TEST_F(BaseWizardTest, FourEnabledPagesGiveFourPointsWithTheSecondFromTheLeftCurrent)
{
    wizard->SetPageEnabled(wizard->B, false);
    wizard->resize(640, 460);
    wizard->show();
    // Welcome, A, C, Finish are enabled; C is the third of them.
    wizard->SetCurrPage(wizard->C);
    wizard->ShowProgress(3, 4);
    SaveScreenshot(wizard.get(), QStringLiteral("base-wizard"));
    ASSERT_EQ(wizard->ProgressPoints().size(), 4);
    // The values come in key order, which runs from the right, so they are sorted by x to count
    // from the left.
    QList<QLabel*> byX = wizard->ProgressPoints().values();
    std::sort(byX.begin(), byX.end(), [](QLabel* A, QLabel* B) { return A->x() < B->x(); });
    // Keys run from the right: the current key is 4 - 3 = 1, second from the
    // right.
    EXPECT_TRUE(wizard->IsActivePoint(1));
    EXPECT_EQ(byX.at(2), wizard->ProgressPoints().value(1));
    // Neighbouring points stand 5 pixels apart: the left edges differ by one width plus 5.
    EXPECT_EQ(byX.at(3)->x() - byX.at(2)->x(), byX.at(2)->width() + 5);

    // The second page of four: the second point from the left.
    wizard->ShowProgress(2, 4);
    // The key is again the total less the position: 4 - 2 = 2.
    EXPECT_TRUE(wizard->IsActivePoint(2));
    byX = wizard->ProgressPoints().values();
    std::sort(byX.begin(), byX.end(), [](QLabel* A, QLabel* B) { return A->x() < B->x(); });
    EXPECT_EQ(byX.at(1), wizard->ProgressPoints().value(2));
}

}  // namespace

}  // namespace tb
