/*
 * Fills a dialog with Drive folders and files from a view model, and hands the chosen
 * spreadsheet's id and name to the sheet source. The first show starts a short timer, then a
 * worker refreshes the model; back on the GUI thread the folder tree is built and the root folder
 * is opened by a second worker. Folder focus, double clicks and Refresh go through LoadData, whose
 * queued second half redraws list, grid and path. Two counters hold this together: FCanCloseView
 * keeps the dialog open while a load runs, and FChangeFolder rejects folder changes that overlap
 * or that the code's own tree selection sets off. The list and the grid are filled in step, so a
 * row number means the same file in both.
 */
#include "sources/ui/GDriveExplorer.h"

#include "foundation/FormatConverter.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"
#include "sources/cloud/ViewModelGoogleDrive.h"
#include "sources/ui/FileSourceGSheets.h"

#include <QtCore/QEvent>
#include <QtCore/QLocale>
#include <QtCore/QThread>
#include <QtCore/QTimeZone>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Both values sit on column 0 of a list row. A grid tile carries the id alone, so code that needs
// the MIME type has to go through the list row.
constexpr int kExplorerIdRole = Qt::UserRole;
constexpr int kExplorerMimeRole = Qt::UserRole + 1;
const QString kExplorerNewFileName = QStringLiteral("New file");

// A MIME type other than the three tested gets the plain file icon, so an unknown or empty type
// still yields an icon.
QIcon explorerFileIcon(const QString& AMimeType)
{
    QStyle* style = QApplication::style();
    if (AMimeType == kFolderMimeType)
        return style->standardIcon(QStyle::SP_DirIcon);
    if (AMimeType == kSpreadsheetMimeType)
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    if (AMimeType == kDocumentMimeType)
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    return style->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace

// Stays hidden until ShowPanel. It is a child of the widget it covers and watches that widget's
// resizes, since no layout manages its geometry.
TLoadingPanel::TLoadingPanel(QWidget* AOwner) : QFrame(AOwner)
{
    hide();
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("Loading..."), this);
    QFont font = caption->font();
    font.setBold(true);
    font.setPointSize(16);
    caption->setFont(font);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    // The delay bridges short gaps between loads: a ShowPanel within 250 ms of HidePanel stops the
    // timer, and the controls do not flash up in between.
    FHidePanelTimer.setInterval(250);
    FHidePanelTimer.setSingleShot(true);
    connect(&FHidePanelTimer, &QTimer::timeout, this, &TLoadingPanel::hideNow);
    if (AOwner)
        AOwner->installEventFilter(this);
}

bool TLoadingPanel::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Passes the event on after adjusting, because the owner still has to handle its own resize.
    if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(AWatched, AEvent);
}

void TLoadingPanel::ShowPanel()
{
    // A pending hide from an earlier HidePanel would otherwise bring the controls back underneath
    // the panel just shown.
    FHidePanelTimer.stop();
    if (QWidget* parent = parentWidget()) {
        // isVisibleTo tests whether the child would show if the parent did, so this also works
        // before the dialog is on screen. Children hidden for another reason are not recorded and
        // therefore stay hidden afterwards. A second call while the panel is up finds nothing new
        // to add.
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child != this && child->isVisibleTo(parent)) {
                child->hide();
                FHideControls.append(child);
            }
        // The event filter reacts to later resizes, so the current size has to be taken here.
        setGeometry(parent->rect());
    }
    raise();
    show();
}

void TLoadingPanel::HidePanel()
{
    FHidePanelTimer.start();
}

void TLoadingPanel::hideNow()
{
    // The pointers are guarded because a control may be destroyed while the panel covers it; such
    // an entry has turned null and is skipped.
    for (const QPointer<QWidget>& control : std::as_const(FHideControls))
        if (control)
            control->show();
    FHideControls.clear();
    hide();
}

TGDriveExplorer::TGDriveExplorer(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Drive Explorer"))
{
    setObjectName(QStringLiteral("GDriveExplorer"));
    resize(784, 573);
    setMinimumSize(600, 400);
    SetFormDescription(QStringLiteral("Choose a Google spreadsheet on your Drive"));
    auto* main = new QWidget(ContentPanel());
    // A widget holds one layout at a time, so an existing one is reused and a new one is made just
    // when there is none.
    auto* contentLayout =
        ContentPanel()->layout() ? ContentPanel()->layout() : new QVBoxLayout(ContentPanel());
    contentLayout->addWidget(main);
    auto* layout = new QVBoxLayout(main);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QToolBar(main);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FRefresh =
        bar->addAction(QIcon(QStringLiteral(":/si_refresh_16_png")), QStringLiteral("Refresh"));
    FNewSheet =
        bar->addAction(QIcon(QStringLiteral(":/si_add_16_png")), QStringLiteral("New Sheet"));
    bar->addSeparator();
    FListView = bar->addAction(
        QIcon(QStringLiteral(":/si_view_detailed_16_png")), QStringLiteral("List View"));
    FGridView = bar->addAction(
        QIcon(QStringLiteral(":/si_view_icons_16_png")), QStringLiteral("Grid View"));
    FListView->setCheckable(true);
    FGridView->setCheckable(true);
    FListView->setChecked(true);
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    FSearch = new QLineEdit(bar);
    FSearch->setPlaceholderText(QStringLiteral("Search"));
    FSearch->setClearButtonEnabled(true);
    FSearch->setMinimumWidth(220);
    // Lets eventFilter see Enter and Escape before the edit does.
    FSearch->installEventFilter(this);
    bar->addWidget(FSearch);
    layout->addWidget(bar);

    FPath = new QLabel(main);
    FPath->setTextFormat(Qt::PlainText);
    layout->addWidget(FPath);

    auto* split = new QSplitter(main);
    FTree = new QTreeWidget(split);
    FTree->setColumnCount(2);
    FTree->setHeaderHidden(true);
    // The hidden column holds the folder id. findNode searches it and folderFocused reads it, so
    // it must stay filled although nobody sees it.
    FTree->setColumnHidden(1, true);
    FViews = new QStackedWidget(split);
    FList = new QTreeWidget(FViews);
    FList->setRootIsDecorated(false);
    FList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Owner"),
        QStringLiteral("Last modified"), QStringLiteral("Size")});
    FList->header()->setStretchLastSection(false);
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FList->setColumnWidth(1, 120);
    // Room for the longest date and time ("17 May 2024 09:05:00").
    FList->setColumnWidth(2, 150);
    FList->setColumnWidth(3, 65);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid = new QListWidget(FViews);
    FGrid->setViewMode(QListView::IconMode);
    FGrid->setIconSize(QSize(64, 64));
    FGrid->setResizeMode(QListView::Adjust);
    FViews->addWidget(FList);
    FViews->addWidget(FGrid);
    split->addWidget(FTree);
    split->addWidget(FViews);
    split->setStretchFactor(1, 3);
    split->setSizes({220, 540});
    layout->addWidget(split, 1);

    // The same action objects serve the toolbar and the list's context menu, so their checked and
    // enabled states agree in both.
    for (QAction* action : {FRefresh, FNewSheet, FListView, FGridView})
        FList->addAction(action);
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);

    FLoadingPanel = new TLoadingPanel(main);
    tmrLoadData.setInterval(250);
    tmrLoadData.setSingleShot(true);
    connect(&tmrLoadData, &QTimer::timeout, this, &TGDriveExplorer::loadDataTimer);
    // The forced load passes AForce as true for the folder already open. Without a view model the
    // id is empty and LoadData returns at once.
    connect(FRefresh, &QAction::triggered, this,
        [this] { LoadData(FViewModel ? FViewModel->ActiveFolderID() : QString(), true); });
    connect(FNewSheet, &QAction::triggered, this, &TGDriveExplorer::NewSheet);
    connect(FListView, &QAction::triggered, this, [this] { setListMode(true); });
    connect(FGridView, &QAction::triggered, this, [this] { setListMode(false); });
    connect(FTree, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* ANode) { folderFocused(ANode); });
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* AItem) { itemActivated(AItem); });
    connect(FGrid, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* AItem) {
        // The tile is mapped to the list row with the same number, because the list row carries
        // the MIME type and GetFileId reads the list's current item.
        const int row = FGrid->row(AItem);
        itemActivated(FList->topLevelItem(row));
    });
    // itemChanged fires for a change to any cell, not just a finished name edit. The handlers that
    // fill or alter rows block the list's signals, and newNameEdited ignores rows other than
    // FNewListItem.
    connect(FList, &QTreeWidget::itemChanged, this,
        [this](QTreeWidgetItem* AItem) { newNameEdited(AItem); });
}

TGDriveExplorer::~TGDriveExplorer()
{
    // An open name edit closes with the list: no file is made then.
    FNewListItem = nullptr;
    FList->itemDelegate()->disconnect(this);
    FList->disconnect(this);
    // The worker uses the view model, which the caller frees after the dialog.
    if (FWorker)
        FWorker->wait();
}

// The model stays the caller's and must outlive the dialog. OK without a current list row has an
// empty id and counts as no choice.
bool TGDriveExplorer::ShowExplorer(TViewModelGoogleDrive* AViewModel)
{
    FViewModel = AViewModel;
    return ExecuteMod() && !GetFileId().isEmpty();
}

// Empty when no row is current, and also for a new sheet's row until its file has been created.
QString TGDriveExplorer::GetFileId() const
{
    QTreeWidgetItem* item = FList->currentItem();
    return item ? item->data(0, kExplorerIdRole).toString() : QString();
}

QString TGDriveExplorer::GetFileName() const
{
    QTreeWidgetItem* item = FList->currentItem();
    return item ? item->text(0) : QString();
}

// Looks at the first owner alone; a file without owners gives an empty text.
QString TGDriveExplorer::OwnerText(const TDriveFile& AFile)
{
    if (AFile.FOwners.isEmpty())
        return {};
    return AFile.FOwners.first().FMe ? QStringLiteral("me") : AFile.FOwners.first().FDisplayName;
}

QString TGDriveExplorer::ModifiedText(const QString& AIsoTime)
{
    QDateTime time = QDateTime::fromString(AIsoTime, Qt::ISODateWithMs);
    if (!time.isValid())
        return AIsoTime;
    // A time without a zone is parsed as local time, but is meant here as UTC. Setting the zone
    // keeps the clock reading and changes its meaning: at UTC+2 both "2024-05-17T09:05:00Z" and
    // the same text without the Z come out as 11:05. Text that does not parse was returned
    // unchanged above, so an empty time stays empty.
    if (time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return TFormatConverter(GetUserFormatSettings()).DateTimeToStr(time.toLocalTime());
}

// Binary units with one decimal: 1536 bytes become 1.5 KiB, with the decimal sign of the default
// locale. Zero and negative sizes give a dash.
QString TGDriveExplorer::SizeText(qint64 ASize)
{
    return ASize > 0 ? QLocale().formattedDataSize(ASize, 1, QLocale::DataSizeIecFormat)
                     : QStringLiteral("-");
}

void TGDriveExplorer::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    // Show events can come again, for example after the window was minimised. The load starts just
    // once because a running timer, a filled tree or a load under way each rule it out.
    if (FViewModel && !tmrLoadData.isActive() && FTree->topLevelItemCount() == 0
        && FCanCloseView == 0) {
        FSearch->setFocus();
        FLoadingPanel->ShowPanel();
        tmrLoadData.start();
    }
}

// AWork runs in the new thread and must not touch widgets; ADone runs later on the dialog's
// thread. ADone is queued even after AWork has thrown, which the callers rely on: their ADone
// lowers the counters they raised, and without it the dialog could not be closed.
void TGDriveExplorer::startWorker(
    const std::function<void()>& AWork, const std::function<void()>& ADone)
{
    QThread* worker = QThread::create([this, AWork, ADone] {
        try {
            AWork();
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TGDriveExplorer.Worker"));
        }
        // Queued on the dialog: Qt drops it when the dialog is gone.
        QMetaObject::invokeMethod(this, ADone, Qt::QueuedConnection);
    });
    // The thread object deletes itself once finished, and the QPointer then turns null, so the
    // destructor waits just for a thread object that still exists.
    FWorker = worker;
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void TGDriveExplorer::loadDataTimer()
{
    tmrLoadData.stop();
    if (!FViewModel)
        return;
    ++FCanCloseView;
    TViewModelGoogleDrive* model = FViewModel;
    // The tree has to exist before openRootFolder, because LoadData looks up the folder's node in
    // it. The counter is lowered first and LoadData raises it again within the same call, so no
    // user event can slip in between.
    startWorker([model] { model->Refresh(); },
        [this] {
            fillFolderTree();
            --FCanCloseView;
            openRootFolder();
        });
}

// Control comes back before the folder is open; the second lambda finishes the job. Both counters
// are raised here and lowered there, so a new way out of this method must keep them in balance.
void TGDriveExplorer::LoadData(const QString& AFolderID, bool AForce)
{
    if (FChangeFolder > 0 || !FViewModel || AFolderID.isEmpty())
        return;
    ++FCanCloseView;
    ++FChangeFolder;
    FTree->setUpdatesEnabled(false);
    TViewModelGoogleDrive* model = FViewModel;
    startWorker([model, AFolderID, AForce] { model->ActivateFolder(AFolderID, AForce); },
        [this, AFolderID] {
            // Lists the model's active folder rather than AFolderID, so it has to follow
            // ActivateFolder.
            fillFileList();
            FPath->setText(FViewModel->GetFullPath(AFolderID));
            if (QTreeWidgetItem* node = findNode(AFolderID)) {
                loadSubfolderNodes(node);
                for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
                    up->setExpanded(true);
                // Fires currentItemChanged, which leads to folderFocused. FChangeFolder is still
                // above zero at this point, so that call returns; lowering the counter earlier
                // would load the same folder again.
                FTree->setCurrentItem(node);
            }
            FTree->setUpdatesEnabled(true);
            --FChangeFolder;
            --FCanCloseView;
            if (FLoadingPanel->isVisible())
                FLoadingPanel->HidePanel();
        });
}

void TGDriveExplorer::fillFolderTree()
{
    FTree->clear();
    // The set describes the nodes just deleted; left as it was, it would keep loadSubfolderNodes
    // from filling the new ones.
    FLoadedFolders.clear();
    addFolderNodes(nullptr, FViewModel->MyDrive().RootNodes());
    if (QTreeWidgetItem* root = FTree->topLevelItem(0))
        root->setExpanded(true);
}

// Adds the given folders and, by recursion, the subfolders the model already knows. A null parent
// makes top-level nodes, and an id the model has no node for is left out with everything below it.
void TGDriveExplorer::addFolderNodes(QTreeWidgetItem* AParent, const QStringList& AIds)
{
    for (const QString& id : AIds) {
        const TDriveTreeNode* node = FViewModel->MyDrive().Node(id);
        if (!node)
            continue;
        auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(FTree);
        item->setText(0, node->FFile.FName);
        item->setText(1, id);
        item->setIcon(0, explorerFileIcon(kFolderMimeType));
        addFolderNodes(item, node->FChildFolders);
    }
}

void TGDriveExplorer::openRootFolder()
{
    LoadData(FViewModel->MyDrive().GetRootNodeID(), false);
}

// Gives the first match at any depth, or null for a folder that has no node in the tree, which
// LoadData accepts.
QTreeWidgetItem* TGDriveExplorer::findNode(const QString& AId) const
{
    const QList<QTreeWidgetItem*> found =
        FTree->findItems(AId, Qt::MatchExactly | Qt::MatchRecursive, 1);
    return found.isEmpty() ? nullptr : found.first();
}

void TGDriveExplorer::loadSubfolderNodes(QTreeWidgetItem* ANode)
{
    const QString id = ANode->text(1);
    // A node is filled once. The set is needed besides the child count because a folder without
    // subfolders would look unfilled at each visit.
    if (ANode->childCount() > 0 || FLoadedFolders.contains(id))
        return;
    FLoadedFolders.insert(id);
    if (const TDriveTreeNode* node = FViewModel->MyDrive().Node(id))
        addFolderNodes(ANode, node->FChildFolders);
    ANode->setExpanded(true);
}

// Adds exactly one row and one tile at the end of each view. Adding, removing or sorting in just
// one of them would break the row numbers that the grid's double click and newNameEdited depend
// on.
void TGDriveExplorer::addListItem(const TDriveFile& AFile)
{
    auto* item = new QTreeWidgetItem(FList);
    item->setText(0, AFile.FName);
    item->setIcon(0, explorerFileIcon(AFile.FMimeType));
    item->setData(0, kExplorerIdRole, AFile.FId);
    item->setData(0, kExplorerMimeRole, AFile.FMimeType);
    item->setText(1, OwnerText(AFile));
    item->setText(2, ModifiedText(AFile.FModifiedTime));
    item->setText(3, SizeText(AFile.FSize));
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    auto* tile = new QListWidgetItem(explorerFileIcon(AFile.FMimeType), AFile.FName, FGrid);
    tile->setData(kExplorerIdRole, AFile.FId);
}

void TGDriveExplorer::fillFileList()
{
    const QSignalBlocker block(FList);
    FList->clear();
    FGrid->clear();
    // clear() has deleted the row that was being named, so the pointer must not survive it.
    FNewListItem = nullptr;
    for (const TDriveFile& file : FViewModel->GetFilesList(FViewModel->ActiveFolderID()))
        addListItem(file);
}

void TGDriveExplorer::folderFocused(QTreeWidgetItem* ANode)
{
    // The node is null when the tree loses its current item. A raised counter means the code
    // itself moved the selection, or a load is still running.
    if (!ANode || FChangeFolder > 0)
        return;
    LoadData(ANode->text(1), false);
}

void TGDriveExplorer::itemActivated(QTreeWidgetItem* AItem)
{
    // The row being named stands for a file that does not exist yet, so it can be neither opened
    // nor chosen.
    if (!AItem || AItem == FNewListItem)
        return;
    // Makes the row current before closing, since GetFileId and GetFileName read it after the
    // dialog ends.
    FList->setCurrentItem(AItem);
    if (AItem->data(0, kExplorerMimeRole).toString() == kFolderMimeType)
        LoadData(AItem->data(0, kExplorerIdRole).toString(), false);
    else
        done(mrOk);
}

void TGDriveExplorer::setListMode(bool AReport)
{
    // The two actions are not in an exclusive group, so a click on the active one would uncheck
    // it; setting both keeps exactly one checked.
    FListView->setChecked(AReport);
    FGridView->setChecked(!AReport);
    FViews->setCurrentWidget(AReport ? static_cast<QWidget*>(FList) : FGrid);
}

// Runs on the GUI thread, unlike the folder loads, so the dialog does not respond until the search
// returns; hence the wait cursor. An empty or blank text leaves the search instead.
void TGDriveExplorer::RunSearch()
{
    const QString text = FSearch->text().trimmed();
    if (text.isEmpty()) {
        ClearSearch();
        return;
    }
    if (FChangeFolder > 0 || !FViewModel)
        return;
    ++FChangeFolder;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FViewModel->Search(text);
    fillFileList();
    FPath->setText(QStringLiteral("Search results"));
    {
        // No folder is selected while results show, so a later click on any folder, even the one
        // open before, counts as a change and opens it.
        const QSignalBlocker block(FTree);
        FTree->setCurrentItem(nullptr);
    }
    QApplication::restoreOverrideCursor();
    --FChangeFolder;
}

void TGDriveExplorer::ClearSearch()
{
    FSearch->clear();
    // Goes back to the root folder if search results are showing; otherwise the open folder stays
    // and just the text is cleared.
    if (FViewModel && FViewModel->ActiveFolderID() == kSearchResultsFolderID)
        openRootFolder();
}

// Puts a provisional row and tile into the views and opens the name edit; the file itself is made
// in newNameEdited. A second call while a name is being typed does nothing.
void TGDriveExplorer::NewSheet()
{
    if (!FViewModel || FNewListItem || FChangeFolder > 0)
        return;
    TDriveFile file;
    file.FName = kExplorerNewFileName;
    file.FMimeType = kSpreadsheetMimeType;
    file.FParents = {FViewModel->ActiveFolderID()};
    // Without the block, setting the texts and flags of the new row would fire itemChanged and
    // create the file before the user has typed a name.
    const QSignalBlocker block(FList);
    addListItem(file);
    FNewListItem = FList->topLevelItem(FList->topLevelItemCount() - 1);
    FNewListItem->setText(1, QStringLiteral("me"));
    FNewListItem->setFlags(FNewListItem->flags() | Qt::ItemIsEditable);
    FList->setCurrentItem(FNewListItem);
    FList->scrollToItem(FNewListItem);
    // Enter and Escape end the name edit, not the dialog.
    acBaseOk()->setEnabled(false);
    acCancel()->setEnabled(false);
    FList->editItem(FNewListItem, 0);
    // An edit given up leaves the name as it was: the file is made as "New file".
    connect(
        FList->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this] {
            // A changed name arrives first through itemChanged, which clears FNewListItem, so this
            // does nothing then. An unchanged name fires no itemChanged, and this is the call that
            // finishes the row.
            if (FNewListItem)
                newNameEdited(FNewListItem);
        },
        Qt::SingleShotConnection);
}

void TGDriveExplorer::newNameEdited(QTreeWidgetItem* AItem)
{
    if (!AItem || AItem != FNewListItem)
        return;
    // Cleared before anything else so that the second signal of the same edit returns at the check
    // above and one file is made, not two.
    FNewListItem = nullptr;
    acBaseOk()->setEnabled(true);
    acCancel()->setEnabled(true);
    const QSignalBlocker block(FList);
    AItem->setFlags(AItem->flags() & ~Qt::ItemIsEditable);
    TDriveFile file;
    const QString typed = AItem->text(0).trimmed();
    file.FName = typed.isEmpty() ? kExplorerNewFileName : typed;
    file.FMimeType = kSpreadsheetMimeType;
    file.FParents = {FViewModel->ActiveFolderID()};
    // Taken while the row still exists, because the grid's tile is found by the same number.
    const int row = FList->indexOfTopLevelItem(AItem);
    if (!FViewModel->CreateNewFile(file)) {
        // takeItem gives up the grid's ownership, so the tile has to be deleted here. Deleting the
        // tree item also removes it from the list, which keeps both views in step after a failed
        // creation.
        delete FGrid->takeItem(row);
        delete AItem;
        return;
    }
    // The trimmed or default name replaces what was typed, and the id from the created file makes
    // the row one that can be chosen.
    AItem->setText(0, file.FName);
    AItem->setData(0, kExplorerIdRole, file.FId);
    AItem->setText(2, ModifiedText(file.FModifiedTime));
    if (QListWidgetItem* tile = FGrid->item(row)) {
        tile->setText(file.FName);
        tile->setData(kExplorerIdRole, file.FId);
    }
}

bool TGDriveExplorer::CanClose(int AResult)
{
    // The model and the controls are in use until the load's queued part has run, so OK and Cancel
    // are both refused until then.
    if (FCanCloseView > 0)
        return false;
    if (FNewListItem)
        return false;
    // Cancel from the search box leaves the search first; a second Cancel with the focus elsewhere
    // closes the dialog.
    if (AResult != mrOk && focusWidget() == FSearch) {
        ClearSearch();
        return false;
    }
    return TfmDialogBase::CanClose(AResult);
}

bool TGDriveExplorer::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FSearch
        && (AEvent->type() == QEvent::ShortcutOverride || AEvent->type() == QEvent::KeyPress)) {
        // Enter searches and Escape clears: neither reaches the dialog's
        // OK and Cancel shortcuts.
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver the key as an ordinary KeyPress instead of a
            // shortcut. That press comes through this filter again and does the work below, so the
            // action runs once per key.
            if (AEvent->type() == QEvent::ShortcutOverride) {
                AEvent->accept();
                return true;
            }
            if (key == Qt::Key_Escape)
                ClearSearch();
            else
                RunSearch();
            return true;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

void RegisterGDriveExplorer()
{
    // The picker throws when the Drive check fails and returns an empty result when nothing was
    // chosen, so the caller can tell the two apart.
    SetGSheetsPicker([](const std::shared_ptr<TOAuth2>& AOAuth2) -> TPickedSpreadsheet {
        // Declared before the dialog and so destroyed after it: the dialog's destructor waits for
        // a worker that may still be using the model.
        TViewModelGoogleDrive model(AOAuth2);
        model.AddFilterMimeType(kFolderMimeType);
        model.AddFilterMimeType(kSpreadsheetMimeType);
        if (!model.CheckDriveAbout())
            throw EFileSourceGSheetsException(model.ErrorMessage());
        TGDriveExplorer explorer(QApplication::activeWindow());
        if (!explorer.ShowExplorer(&model))
            return {};
        return {explorer.GetFileId(), explorer.GetFileName()};
    });
}

}  // namespace tb
