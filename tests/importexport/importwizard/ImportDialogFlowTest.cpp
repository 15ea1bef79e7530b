// The controllers' Import button with the dialog registered at start: a
// test entity over the shop's manufacturers whose controller names an
// import model gets the button, and its click opens the import wizard of
// that model in the plain view, which closes without importing after the
// user confirms.

#include "TestManufacturerImportData.h"

#include "importexport/SharedImporterBase.h"
#include "importexport/ui/ImportDialogService.h"
#include "importexport/ui/ImportView.h"
#include "importexport/ui/ImportWizardQuestions.h"
#include "sources/ui/SourceFramesFactory.h"
#include "ui/ControllerServices.h"
#include "ui/ManufacturerTestWindow.h"

#include "support/QStringPrinter.h"
#include "ui/SharedDisplayerBase.h"
#include "ui/TbBarManager.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace tb {

namespace {

class TImportingTestController : public test::ManufacturerTestController {
public:
    using test::ManufacturerTestController::ManufacturerTestController;

protected:
    QString GetImportModelClass() const override
    {
        // Has to be the very name under which SetUp registers the factory below; the Import button
        // finds its model by this text.
        return QStringLiteral("TTestManufacturerImportData");
    }
};

class ImportDialogFlowTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<test::Shop>(GetParam());
        // The frames, the dialog and the model class are registered before the window exists,
        // because the controller made on it is to show the button.
        RegisterSourceFramesFactory();
        RegisterImportDialog();
        RegisterImportModelClass(QStringLiteral("TTestManufacturerImportData"),
            [](QObject* AOwner) -> TSharedModelImportDataBase* {
                return test::TTestManufacturerImportData::Create(AOwner);
            });
        TImportWizardQuestions questions;
        // Records the question and answers yes, so that rejecting the dialog really closes it and
        // the modal call in the test returns.
        questions.Confirm = [this](QWidget*, const QString& AText) {
            asked_.append(AText);
            return true;
        };
        SetImportWizardQuestions(std::move(questions));
        window_ = std::make_unique<test::TestWindow>(*shop_);
    }
    void TearDown() override
    {
        // Taken down against the order of building: the controller uses the window's panel and
        // list, and the window uses the shop. The questions hold a pointer to this fixture and are
        // replaced while it still lives.
        controller_.reset();
        window_.reset();
        SetImportWizardQuestions({});
        SetImportDialogService(nullptr);
        shop_.reset();
    }

    std::unique_ptr<test::Shop> shop_;
    std::unique_ptr<test::TestWindow> window_;
    std::unique_ptr<TImportingTestController> controller_;
    QStringList asked_;
};

TEST_P(ImportDialogFlowTest, TheImportButtonOpensTheWizardOfTheNamedModel)
{
    controller_ = MakeController<TImportingTestController>(
        window_.get(), nullptr, window_->editorPanel, window_->list);
    QAction* button =
        controller_->Displayer()->BarManager()->FindItem(QStringLiteral("ImportData"));
    ASSERT_NE(button, nullptr);
    QString caption;
    QStringList tiles;
    // Queued before the click, because the click blocks in the dialog's own event loop until the
    // dialog closes. The timer fires inside that loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TImportDialog*>(QApplication::activeModalWidget());
        // The dialog may not be reported as the active modal widget, so the visible top-level
        // windows are searched as well.
        if (dialog == nullptr) {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* found = qobject_cast<TImportDialog*>(top); found && found->isVisible())
                    dialog = found;
        }
        if (dialog == nullptr)
            return;
        caption = dialog->windowTitle();
        // Hidden tiles belong to source kinds that are not chosen. Captions come without a number
        // here, in contrast to the numbered tiles of the product view.
        for (TWizardTile* tile : dialog->View()->Tiles())
            if (!tile->isHidden())
                tiles.append(tile->Caption());
        // Closing asks for confirmation exactly once; the result is checked in asked_ after the
        // click has returned.
        dialog->reject();
    });
    button->trigger();
    EXPECT_EQ(caption, QStringLiteral("Import of Manufacturer Entity"));
    EXPECT_EQ(tiles,
        (QStringList{QStringLiteral("Source Selection"), QStringLiteral("Delimiter"),
            QStringLiteral("Field Links"), QStringLiteral("Options")}));
    EXPECT_EQ(asked_, QStringList{QStringLiteral("Do you want to close import wizard?")});
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ImportDialogFlowTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace

}  // namespace tb
