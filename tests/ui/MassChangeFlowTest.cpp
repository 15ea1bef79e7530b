// The entity windows' Mass change flow with the bulk change registered as
// at start: a controller that names the test bulk-change model opens the
// dialog over the selected manufacturers, OK runs the change in the
// progress list, and the list is refreshed afterwards.

#include "importexport/masschange/MassChangerTestModel.h"
#include "importexport/ui/ProgressListInfo.h"
#include "importexport/ui/SharedMassChangerDialog.h"
#include "importexport/ui/SharedMassChangerLine.h"

#include "app/MsgDlgBtnEx.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "ui/ControllerServices.h"
#include "ui/EditorBinder.h"
#include "ui/ManufacturerTestWindow.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Adds the two things the flow needs to the plain test controller: the name of a bulk-change
// model, and a count of refreshes to check afterwards.
class MassChangeFlowController : public ManufacturerTestController {
public:
    using ManufacturerTestController::ManufacturerTestController;
    int refreshes = 0;

protected:
    // The string is a key: it must equal the one the test passes to RegisterMassChangerModelClass.
    QString GetMassChangerModelClass() const override
    {
        return QStringLiteral("TMassChangerModelManufacturer");
    }
    void AfterRefresh(QObject* ASender) override
    {
        ++refreshes;
        ManufacturerTestController::AfterRefresh(ASender);
    }
};

class MassChangeFlowTest : public ::testing::TestWithParam<OpenCart> {
protected:
    // The dialog service and the progress opener are set through free functions and are not held
    // by the fixture, so they are emptied here to keep them out of the next test.
    void TearDown() override
    {
        SetMassChangerDialogService(nullptr);
        SetMassChangerProgressOpener({});
    }
};

// Picks an entry as a user would. Qt emits activated only for a user's choice, not for
// setCurrentIndex, so the signal is emitted by hand.
void PickMassChangeTitle(QComboBox* ABox, const QString& ATitle)
{
    ABox->setCurrentIndex(ABox->findText(ATitle));
    emit ABox->activated(ABox->currentIndex());
}

TEST_P(MassChangeFlowTest, TheButtonOpensTheBulkChangeOverTheSelectionAndRefreshesAfterOk)
{
    Shop shop(GetParam());
    RegisterMassChangerDialog();
    RegisterMassChangerModelClass(QStringLiteral("TMassChangerModelManufacturer"),
        MassChangerModelClassOf<TMassChangerModelManufacturer>());
    TestWindow window(shop);
    // Held by the test rather than through window.open(), which would make the plain controller.
    // Declared after the window, it is destroyed before it.
    std::unique_ptr<MassChangeFlowController> controller =
        MakeController<MassChangeFlowController>(&window, nullptr, window.editorPanel, window.list);
    ASSERT_NE(controller->BarButtonMassChanger(), nullptr);

    const QList<QStringList> before = shop.db.connection().rows(
        QStringLiteral("SELECT manufacturer_id, sort_order FROM oc_manufacturer ORDER BY "
                       "manufacturer_id LIMIT 2"));
    ASSERT_EQ(before.size(), 2);
    TTbGridDBTableView& view = *controller->displayer().TbGrid()->GridView();
    // A row selected earlier would raise the id count checked below, so the selection starts
    // empty.
    view.selectionModel()->clearSelection();
    for (const QStringList& row : before)
        for (int r = 0; r < view.gridModel().rowCount(); ++r)
            if (view.gridModel().value(r, QStringLiteral("manufacturer_id")).toString() == row[0])
                view.SelectRow(r, true);
    controller->Binder()->LoadEditor(false);
    ASSERT_EQ(controller->editor().ids.Count(), 2);

    QString caption;
    // Starts at -1 so that a progress list that never came up differs from one with no lines.
    int lines = -1;
    bool done = false;
    QTimer poll;
    // Plays the user: MassChangeClick does not return while its windows are open, so the answers
    // have to come from a timer running in their event loops.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* progress = qobject_cast<TfmProgressListInfo*>(widget)) {
                // A visible close button is taken as the end of the run. The lines are counted
                // before the click closes the window.
                if (progress->isVisible() && !progress->CloseBtn()->isHidden()) {
                    lines = progress->InfoModel()->rowCount();
                    progress->CloseBtn()->click();
                }
                continue;
            }
            auto* dialog = qobject_cast<TfmSharedMassChangerDialog*>(widget);
            // The order matters: exchange is reached only for a visible dialog, so a tick that
            // meets a hidden one does not use up the single turn.
            if (!dialog || !dialog->isVisible() || std::exchange(done, true))
                continue;
            caption = dialog->windowTitle();
            TSharedMassChangerFrame* frame = dialog->Frame();
            TSharedMassChangerLine* line = frame->AllLines().value(0);
            PickMassChangeTitle(line->FieldComboBox(),
                frame->Model()->GetFieldByName(QStringLiteral("sort_order"))->Title());
            PickMassChangeTitle(line->ActionComboBox(), QStringLiteral("Add"));
            line->ValueBox(0)->SetEditValue(10);
            // From a call of its own: the run waits in this timer's slot
            // otherwise, where the timer cannot fire again to close it.
            QTimer::singleShot(0, dialog, [dialog] { dialog->done(mrOk); });
        }
    });
    poll.start(20);
    // Taken right before the click, so refreshes made while setting up do not count.
    const int refreshes = controller->refreshes;
    controller->MassChangeClick();
    poll.stop();

    EXPECT_EQ(caption, QStringLiteral("Mass Manufacturer Changer"));
    // Caption, the portion's data, two records prepared, applied, finished.
    EXPECT_EQ(lines, 6);
    EXPECT_GT(controller->refreshes, refreshes);
    const QList<QStringList> after = shop.db.connection().rows(
        QStringLiteral("SELECT manufacturer_id, sort_order FROM oc_manufacturer ORDER BY "
                       "manufacturer_id LIMIT 2"));
    ASSERT_EQ(after.size(), 2);
    // Rows pair up by position because both queries order by id. A sort order of 3 before the run
    // has to read 13 after it.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(after[i][1].toInt(), before[i][1].toInt() + 10);
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, MassChangeFlowTest, tb::modeltest::kBothFixtures, tb::modeltest::FixtureName);

}  // namespace
}  // namespace tb::test
