// The main window with the real connection wizard registered, as the running
// program has it: "Connection Wizard" is enabled on the ribbon's Settings
// tab and in the application menu, each opens the wizard on its welcome
// page for the current profile, and a close without questions cancels the
// wizard in its modal loop instead of deleting it there.

#include "app/AppTestSupport.h"

#include "app/MainWindow.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "foundation/KqObject.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "support/AllowAllUserAccess.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

class MainWindowRealWizardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // As the program's core does at start.
        test::RegisterAllowAllUserAccess();
        RegisterConnectionWizard();
    }
    void TearDown() override
    {
        SetConnectionWizardRunner({});
        SetUserAccessService(nullptr);
        AppTest::TearDown();
    }
};

// What the wizard showed when it came up, and how its run ended.
struct RealWizardSeen {
    QString Page;
    QString Edited;
    QString Question;
    bool Shown = false;
};

// Answers Yes to the box the wizard AWizard shows on top of itself, keeping
// the box's texts in AText.
void AnswerRealWizardQuestion(QWidget* AWizard, QString& AText, int ATries = 500)
{
    QTimer::singleShot(10, [AWizard, &AText, ATries] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == AWizard) {
            if (ATries > 0)
                AnswerRealWizardQuestion(AWizard, AText, ATries - 1);
            return;
        }
        for (QLabel* label : box->findChildren<QLabel*>())
            AText += label->text();
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->text().remove(u'&') == u"Yes"_s) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no Yes in " << AText.toStdString();
        box->close();
    });
}

// Notes the wizard's page once it is the modal window and cancels it by its
// own Cancel button.
void CancelRealWizardWhenUp(RealWizardSeen& ASeen)
{
    WhenModal([&ASeen](QWidget* AModal) {
        auto* wizard = qobject_cast<TfmConnectionWizard*>(AModal);
        if (!wizard) {
            ADD_FAILURE() << "the modal window is " << MetaClassName(AModal).toStdString();
            AModal->close();
            return;
        }
        ASeen.Shown = wizard->isVisible();
        ASeen.Page = wizard->CurrPage()->objectName();
        ASeen.Edited = wizard->EditedConfigName();
        // Cancel asks first; the answer is Yes.
        AnswerRealWizardQuestion(wizard, ASeen.Question);
        QTest::mouseClick(wizard->bbCancel(), Qt::LeftButton);
    });
}

}  // namespace

TEST_F(MainWindowRealWizardTest, TheRibbonButtonAndTheApplicationMenuOpenTheWizard)
{
    TfmMain main(Ui);
    main.SetWizardDelays(0, 0);
    main.show();
    QAction* action = main.Action(u"acShowConnectionWizard"_s);
    ASSERT_TRUE(action->isEnabled());
    EXPECT_EQ(action->text(), u"Connection &Wizard"_s);
    EXPECT_NE(action->toolTip(), u"Not available yet"_s);

    TRibbonItem* button = main.Ribbon()->FindItem(u"BarButton_acShowConnectionWizard"_s);
    ASSERT_NE(button, nullptr);
    main.Ribbon()->SetCurrentTab(main.Ribbon()->TabByName(u"tabSettings"_s));
    ASSERT_TRUE(test::SpinUntil([&] { return button->isVisible(); }));
    EXPECT_TRUE(button->isEnabled());
    QToolButton* entry = nullptr;
    for (QToolButton* item : main.Ribbon()->ApplicationMenu()->Items()) {
        if (item->defaultAction() == action)
            entry = item;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());

    const QString current = ManagerSettings().CurrentConfigName();
    const int profiles = ManagerSettings().ConfigListCount();
    for (QToolButton* clicked : {static_cast<QToolButton*>(button), entry}) {
        SCOPED_TRACE(clicked->objectName().toStdString());
        RealWizardSeen seen;
        CancelRealWizardWhenUp(seen);
        // The click returns once the wizard's modal run is over.
        clicked->click();
        EXPECT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Page, u"tsWelcome"_s);
        EXPECT_EQ(seen.Edited, current);
        EXPECT_TRUE(seen.Question.contains(u"close"_s)) << seen.Question.toStdString();
        EXPECT_FALSE(main.ConnectionWizardRunning());
        // Cancelled: nothing was added or switched.
        EXPECT_EQ(ManagerSettings().CurrentConfigName(), current);
        EXPECT_EQ(ManagerSettings().ConfigListCount(), profiles);
    }
}

TEST_F(MainWindowRealWizardTest, ClosingWithoutQuestionsCancelsTheRealWizardInItsModalLoop)
{
    TfmMain main(Ui);
    main.SetWizardDelays(0, 0);
    main.show();
    bool wasUp = false;
    WhenModal([&](QWidget* AModal) {
        wasUp = qobject_cast<TfmConnectionWizard*>(AModal) != nullptr;
        // What a desktop session's end or a termination signal does.
        main.CloseWithoutQuestions();
    });
    main.Action(u"acShowConnectionWizard"_s)->trigger();
    EXPECT_TRUE(wasUp);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(main.ConnectionWizardRunning());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace tb
