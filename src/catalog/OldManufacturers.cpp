/*
 * Puts together the older manufacturers window: a list panel on the left and, on the right, an
 * editor for the selected records. The window's constructor makes the dock panels and their
 * layouts; CreateControllers then fills them and starts the first load. The controller supplies
 * captions and announces deletions, while the frame lays its tabs over the fields, the keyword and
 * the stores of one model.
 */
#include "catalog/OldManufacturers.h"

#include "app/ScreenshotTour.h"
#include "app/StringConstants.h"
#include "catalog/OldEntityPanel.h"
#include "db/DataOperator.h"
#include "db/TbMemData.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "platform/grid/GridView.h"
#include "ui/EditorFieldsFrame.h"

#include <QtWidgets/QDockWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// --- frame ---------------------------------------------------------------------------------

bool TFrameManufacturerEdit::ConnectToModel(TBaseModel* AModel)
{
    // The cast below is unchecked, so this frame may only be connected to a
    // TModelManufacturerEntity.
    TFrameBaseModelEditor::ConnectToModel(AModel);
    auto* model = static_cast<TModelManufacturerEntity*>(AModel);
    // The rows, and the picture beside them.
    auto* general = new QWidget(PageControl());
    general->setObjectName(QStringLiteral("tsGeneral"));
    // The layout must exist before the rows and the picture go in, because the stretch factors
    // below address its items by position: 0 for the rows, 1 for the picture.
    auto* row = new QHBoxLayout(general);
    PageControl()->addTab(general, QStringLiteral("General"));
    General = AddFieldsFrame(general, &model->EditorFields());
    General->AddField(QStringLiteral("name"), QStringLiteral("Name *"), true);
    General->AddField(QStringLiteral("image"), QStringLiteral("Image"));
    General->AddField(QStringLiteral("sort_order"), QStringLiteral("Sort Order"));
    FramePreviewImages = new TFramePreviewEntityImage(general);
    row->addWidget(FramePreviewImages);
    // Half each: the picture's four buttons need the room.
    row->setStretch(0, 1);
    row->setStretch(1, 1);
    // The "image" row and the picture share one field of the model. After a picture action has
    // written it, the callback makes the rows take up the new text.
    FramePreviewImages->SetField(
        &model->EditorFields(), QStringLiteral("image"), [this] { General->Edit({}); });
    // The keyword is a data set apart from the manufacturer's own fields, so it gets its own field
    // access, tied to the current manufacturer's id. The member keeps that access alive for the
    // tab, which receives a plain pointer.
    FKeyword = std::make_unique<TDataSetFields>(
        [model] { return static_cast<TDataSet*>(&model->SEOKeyword()->DataSet()); },
        [model] { return model->CurrentID(); });
    Seo = AddFieldsTab(QStringLiteral("SEO"), FKeyword.get());
    Seo->AddField(QStringLiteral("keyword"), QStringLiteral("SEO Keyword"));
    FrameStores = new TFrameStoresAssignment(PageControl(), *model->Stores());
    PageControl()->addTab(FrameStores, QStringLiteral("Stores"));
    FillAdditionalFieldsGrid();
    return true;
}

void TFrameManufacturerEdit::ExecuteOnScrollActions()
{
    TFrameBaseModelEditor::ExecuteOnScrollActions();
    // The picture does not follow the record by itself, so it is loaded again here. It exists only
    // once ConnectToModel has made it, hence the check.
    if (FramePreviewImages)
        FramePreviewImages->Refresh();
}

void TFrameManufacturerEdit::SetMultiEditMode(bool AValue)
{
    TFrameBaseModelEditor::SetMultiEditMode(AValue);
    // One keyword cannot belong to several manufacturers.
    if (Seo)
        PageControl()->setTabVisible(PageControl()->indexOf(Seo), !AValue);
}

// --- controller ----------------------------------------------------------------------------

QString TControllerManufacturerEntity::GetItemCaption() const
{
    return GetStringConstant(QStringLiteral("cvManufacturer"), QStringLiteral("Manufacturer"));
}

QString TControllerManufacturerEntity::GetEditActionText() const
{
    // OldActionText passes on just the first two lines, here "Edit" and "Edit (%d)"; the two hint
    // lines are not part of the result.
    return OldActionText(QStringLiteral("cvEditManufActionText"),
        QStringLiteral("Edit\nEdit (%d)\nEdit selected manufacturer\nEdit %d selected "
                       "manufacturers in bulk"));
}

QString TControllerManufacturerEntity::GetDeleteActionText() const
{
    return OldActionText(QStringLiteral("cvDelManufActionText"),
        QStringLiteral("Delete\nDelete (%d)\nDelete selected manufacturer\nDelete %d selected "
                       "manufacturers"));
}

QString TControllerManufacturerEntity::GetDeleteConfirmationText() const
{
    // Unlike the action texts, this one keeps its whole text: the question for one record, then
    // the one with %d for several. Line feeds become "\r\n", the separator OldActionText uses too.
    return GetStringConstant(QStringLiteral("cvDeleteManufacturersConfirmation"),
        QStringLiteral("Are you sure you want to delete selected manufacturer ?\nAre you sure you "
                       "want to delete %d selected manufacturers ?"))
        .replace(u'\n', QStringLiteral("\r\n"));
}

void TControllerManufacturerEntity::AnnounceDelete()
{
    // The message names only the kind of change and carries no manufacturer ids.
    PubSubEntityChange()->Publish({kEntityChangeOldManufacturers});
}

// --- window --------------------------------------------------------------------------------

namespace {

void AddPanelLayout(QDockWidget* APanel)
{
    // TOldEntityPanel adds its box to a layout that is already there, so this has to run before
    // CreateControllers.
    auto* layout = new QVBoxLayout(APanel->widget());
    layout->setContentsMargins(0, 0, 0, 0);
}

}  // namespace

TfmManufacturersOld::TfmManufacturersOld(QWidget* AOwner)
    : TfmSharedChild(AOwner, QStringLiteral("Manufacturers"))
{
    setObjectName(QStringLiteral("fmManufacturersOld"));
    setWindowTitle(QStringLiteral("Manufacturers"));
    dpManufacturers =
        AddDockPanel(QStringLiteral("dpManufacturers"), QStringLiteral("Manufacturers"));
    dpEditor = AddDockPanel(QStringLiteral("dpEditManufacturers"),
        QStringLiteral("Edit Manufacturer(s)"), Qt::RightDockWidgetArea);
    AddPanelLayout(dpManufacturers);
    AddPanelLayout(dpEditor);
    // The sizes act as weights when the window has another width: 640 of 1100 gives the list about
    // 58 percent.
    dksMain()->resizeDocks({dpManufacturers, dpEditor}, {640, 460}, Qt::Horizontal);
}

void TfmManufacturersOld::CreateControllers()
{
    // A standard exception is logged and goes no further. The steps after the failing one are
    // skipped, so the window stays with whatever was built until then.
    try {
        FPanel = OwnController(std::make_unique<TOldEntityPanel>(dpManufacturers->widget(),
            QStringLiteral("Manufacturers"), QStringLiteral("Add New Manufacturer"),
            QList<TOldGridColumn>{{QStringLiteral("manufacturer_id"), QStringLiteral("ID")},
                {QStringLiteral("name"), QStringLiteral("Name")},
                {QStringLiteral("image"), QStringLiteral("Image")},
                {QStringLiteral("sort_order"), QStringLiteral("Sort Order")}}));
        FController = OwnController(std::make_unique<TControllerManufacturerEntity>(this));
        // The order is fixed: the panel comes first because Info hands its grid, bar and actions
        // to the controller, and Wire needs the controller as the receiver of the commands. The
        // first load comes last, when everything is connected.
        FController->CreateController(FPanel->Info(this, dpEditor->widget()));
        FPanel->Wire(FController,
            GetStringConstant(
                QStringLiteral("cvNewManufacturer"), QStringLiteral("New Manufacturer")));
        FController->AddGridSuperviseBarItems(-1);
        FController->Refresh(true);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmManufacturers.CreateController"));
    }
}

TfmManufacturersOld* ShowManufacturersOld(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmManufacturersOld>(AUi);
}

}  // namespace tb
