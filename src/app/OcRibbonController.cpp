/*
 * Puts a store button on the ribbon's tabs and runs the popup list behind it. The popup gets its
 * stores from the loader given to the constructor, on the first count and again before it is
 * shown. Choosing a row hands the store id to the connection information and hides the popup, and
 * the hide callback then refreshes the button. FCurrent ties these steps together: it is an index
 * into FStores, with -1 for "All Stores", so the grid row is FCurrent + 1.
 */
#include "app/OcRibbonController.h"

#include "app/CommandGlyph.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "platform/ribbon/Ribbon.h"

#include <QtGui/QAction>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableView>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

const QString kAllStores = QStringLiteral("All Stores");

}  // namespace

// --- TOcPopupStoreSelector

TOcPopupStoreSelector::TOcPopupStoreSelector(TLoader ALoader, QObject* AOwner)
    : TTbPopUpWindowBase(AOwner), FLoader(std::move(ALoader))
{
    SetPopupPosition(TPopupPosition::ppLeftBottom);
}

void TOcPopupStoreSelector::Reload()
{
    // Set before the loader runs, so a failed load also counts as loaded: the list stays empty and
    // GetStoreCount does not try again until Reload is called.
    FLoaded = true;
    FCurrent = 0;
    FStores.clear();
    try {
        if (FLoader)
            FStores = FLoader();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TOcPopupStoreSelector.Reload"));
    }
}

int TOcPopupStoreSelector::GetStoreCount()
{
    if (!FLoaded)
        Reload();
    return int(FStores.size());
}

QString TOcPopupStoreSelector::GetItemCaption()
{
    if (FCurrent < 0)
        return kAllStores;
    // With no stores loaded, index 0 is already past the end and the caption is empty. This method
    // does not load anything itself.
    return FCurrent < FStores.size() ? FStores[FCurrent].name : QString();
}

void TOcPopupStoreSelector::InitWindow()
{
    QWidget* window = Window();
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(1, 1, 1, 1);
    FGrid = new QTableView(window);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FModel = new QStandardItemModel(0, 3, FGrid);
    // The model must be attached before the column settings below, since the header has no
    // sections to size or hide without its three columns.
    FGrid->setModel(FModel);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setDefaultSectionSize(40);
    FGrid->setShowGrid(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setColumnWidth(0, 40);
    FGrid->horizontalHeader()->setStretchLastSection(false);
    FGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Column 2 carries the store's URL as data only.
    FGrid->setColumnHidden(2, true);
    layout->addWidget(FGrid);
    QObject::connect(FGrid, &QTableView::doubleClicked, this,
        [this](const QModelIndex& AIndex) { ChooseRow(AIndex.row()); });
    FGrid->installEventFilter(this);
}

void TOcPopupStoreSelector::PrepareWindow()
{
    // One 40-pixel row per store plus one for "All Stores", as set in InitWindow. Three stores
    // give 40 * 4 + 4 = 164; from nine stores on, the limit of 400 applies.
    Window()->resize(260, std::min(40 * (int(FStores.size()) + 1) + 4, 400));
}

void TOcPopupStoreSelector::CalculatePosition(int& ALeft, int& ATop)
{
    // Always under the button, from its left edge.
    ALeft = SenderRect().left();
    // QRect::bottom() is the last row inside the rectangle, so one more is the first row below it:
    // top 10 and height 72 give bottom 81 and ATop 82.
    ATop = SenderRect().bottom() + 1;
}

void TOcPopupStoreSelector::FillGrid()
{
    // Called for its effect, not its result: FModel is null until InitWindow has run, and the next
    // line uses it.
    Window();
    FModel->removeRows(0, FModel->rowCount());
    auto add = [this](int AId, const QString& AName, const QString& AUrl) {
        QList<QStandardItem*> row{
            new QStandardItem, new QStandardItem(AName), new QStandardItem(AUrl)};
        // The first cell shows no text; it only carries the id that ChooseRow reads back.
        row[0]->setData(AId, Qt::UserRole);
        FModel->appendRow(row);
    };
    add(-1, kAllStores, {});
    for (const TStoreRow& store : std::as_const(FStores))
        add(store.id, store.name, store.url);
}

void TOcPopupStoreSelector::OnBeforeShow()
{
    // Cleared for each showing, so that closing the list without a choice does not refresh the
    // button.
    FIsModified = false;
    // Reload resets FCurrent to 0, so the position is kept aside and put back if it still fits.
    // Position 4 with three stores left falls back to 0, while -1 stays -1.
    const int current = FCurrent;
    Reload();
    FCurrent = current < int(FStores.size()) ? current : 0;
    FillGrid();
    FGrid->selectRow(FCurrent + 1);
}

QStringList TOcPopupStoreSelector::Captions() const
{
    QStringList captions;
    // Before the window is first built there is no model, and the list is empty.
    for (int row = 0; FModel && row < FModel->rowCount(); ++row)
        captions << FModel->item(row, 1)->text();
    return captions;
}

void TOcPopupStoreSelector::ChooseRow(int ARow)
{
    if (!FModel || ARow < 0 || ARow >= FModel->rowCount())
        return;
    FIsModified = true;
    bool ok = false;
    int id = FModel->item(ARow, 0)->data(Qt::UserRole).toInt(&ok);
    // A row without a readable id counts as "All Stores".
    if (!ok)
        id = -1;
    FCurrent = ARow - 1;
    if (TOCConnectionInfo* info = GetOCConnectionInfo())
        info->SetActiveStoreId(id);
    // Hiding comes last because the hide callback reads IsModified and the caption, which depend
    // on the flag and FCurrent set above.
    Hide();
}

// --- TOcRibbonController

TOcRibbonController::TOcRibbonController(TRibbon* ARibbon, IUiQuestions& AQuestions,
    TOcPopupStoreSelector::TLoader ALoader, QObject* AParent)
    : TRibbonController(ARibbon, AQuestions, AParent),
      FPopupStoreSelector(std::make_unique<TOcPopupStoreSelector>(std::move(ALoader)))
{
    // One action serves the buttons of all tabs, so a single setText changes them together.
    FStoreButton = new QAction(this);
    FStoreButton->setObjectName(QStringLiteral("bbStoreSelector"));
    FStoreButton->setIcon(CommandGlyph(QStringLiteral("ST"), QStringLiteral("store")));
    connect(FStoreButton, &QAction::triggered, this, &TOcRibbonController::OnButtonClick);
    // Covers the tabs present at this moment; a tab added afterwards gets no store group from
    // here.
    for (TRibbonTab* tab : ARibbon->Tabs()) {
        TRibbonGroup* group = tab->InsertGroup(0, QStringLiteral("Store"));
        group->setObjectName(QStringLiteral("gtStoreSelector"));
        TRibbonItem* item = group->AddLargeButton(FStoreButton);
        item->setObjectName(QStringLiteral("BarButton_bbStoreSelector_") + tab->objectName());
        ARibbon->IgnoreContextMenu(item);
        FGroupList << group;
    }
    FPopupStoreSelector->OnAfterHideEvent = [this](QObject*) {
        if (FPopupStoreSelector->IsModified())
            UpdateButtonInfo();
    };
    UpdateButtonInfo();
}

TOcRibbonController::~TOcRibbonController() = default;

void TOcRibbonController::UpdateButtonInfo()
{
    // The count comes first because it loads the stores when needed, and the caption below relies
    // on them. With one store or none the groups are hidden and the text is left as it was.
    const int count = FPopupStoreSelector->GetStoreCount();
    for (TRibbonGroup* group : std::as_const(FGroupList))
        group->setVisible(count > 1);
    if (count > 1)
        FStoreButton->setText(FPopupStoreSelector->GetItemCaption());
}

void TOcRibbonController::ReloadStores()
{
    // This also moves the selection back to the first store, which the button then shows.
    FPopupStoreSelector->Reload();
    UpdateButtonInfo();
}

void TOcRibbonController::OnButtonClick()
{
    try {
        TRibbonTab* tab = Ribbon()->CurrentTab();
        TRibbonItem* item = nullptr;
        if (tab) {
            for (TRibbonGroup* group : std::as_const(FGroupList)) {
                if (group->Tab() == tab && !group->Items().isEmpty())
                    item = group->Items().first();
            }
        }
        if (item) {
            QRect bounds = item->geometry();
            // The popup opens below the bottom edge of these bounds, so a button without a height
            // yet is given 72 pixels.
            if (bounds.height() <= 0)
                bounds.setHeight(72);
            FPopupStoreSelector->Show(bounds, item->parentWidget());
        } else {
            FPopupStoreSelector->Show(QRect(), nullptr);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TOcRibbonController.OnButtonClick"));
    }
}

}  // namespace tb
