/*
 * Runs the tabbed editor of shop records inside a window's panel and adapts it to the id-list
 * interface the list binder works with. An initialised editor gets its tabs first, and stored
 * layout is applied to the tabs and grids that exist by then. A post or a confirmed delete ends in
 * publishing the entity changes, so other windows can follow. Grids placed in splitters share one
 * panel width and one row header width, kept equal through the list of split controls. The adapter
 * at the end copies ids into the editor, and copies them back when the editor refuses a switch,
 * starts a record or posts a new one.
 */
#include "ui/EditorBrantle.h"

#include "app/MessageDialogs.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"
#include "model/ChangeScriptRunner.h"
#include "model/ModelInterfaces.h"
#include "model/SharedApplierBase.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "ui/FormStorage.h"

#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The dock panel's own caption is kept on the panel: the panel outlives
// its editor (a reconnect makes the window's editors anew), and a new
// editor finds it showing the caption of a record the old one edited.
const char* const kOwnPanelCaption = "tbOwnPanelCaption";

// The search starts at the parent, so a dock panel passed in itself is not its own answer. A null
// widget, or one with no dock panel above it, gives null.
QDockWidget* DockPanelOf(const QWidget* AWidget)
{
    for (QWidget* up = AWidget ? AWidget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto* dock = qobject_cast<QDockWidget*>(up))
            return dock;
    return nullptr;
}

// The first call stores the current title as the panel's own, and later calls return the stored
// one. It must therefore run before the first record caption is written to the panel, or that
// caption would be kept as the panel's own.
QString OwnPanelCaption(QDockWidget& ADock)
{
    const QVariant own = ADock.property(kOwnPanelCaption);
    if (own.isValid())
        return own.toString();
    ADock.setProperty(kOwnPanelCaption, ADock.windowTitle());
    return ADock.windowTitle();
}

}  // namespace

// Each text holds two forms parted by a line break: the first for one record, the second for
// several, with %d for their count. An unknown name gives an empty string.
QString DynamicConstant(const QString& AName)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("cvDeleteActionBase"),
            QStringLiteral("Delete selected record\nDelete %d selected records")},
        {QStringLiteral("cvEditActionBase"),
            QStringLiteral("Edit selected record\nEdit %d selected records in bulk")},
        {QStringLiteral("cvDeleteConfirmationBase"),
            QStringLiteral("Are you sure you want to delete selected record ?\nAre you sure you "
                           "want to delete %d selected records ?")},
        {QStringLiteral("cvEditorCaptionInscription"),
            QStringLiteral("Edit - \n[MULTI EDIT MODE] : Edit %d Records in Bulk")},
    };
    return texts.value(AName);
}

TEditorBrantle::TEditorBrantle(QWidget* AParent) : TSharedEditorBase(AParent)
{
    ParseInscription(FCaption, DynamicConstant(QStringLiteral("cvEditorCaptionInscription")));
    ConfirmDelete = [](const QString& AText) { return ShowConfirmation(AText); };
}

TEditorBrantle::~TEditorBrantle()
{
    // The panel no longer shows what this editor edited.
    if (QDockWidget* dock = IsCustomParentCaption ? nullptr : DockPanelOf(this))
        dock->setWindowTitle(OwnPanelCaption(*dock));
    FinalizeEditor();
    // The grids go with the base's pages, before the model (a child).
    FSplittedControls.clear();
}

void TEditorBrantle::InitializeEditor()
{
    TabPosition(QTabWidget::West);
    QTabBar* bar = PageControl()->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt emits this signal only under the custom context menu policy set above. The position is
    // relative to the tab bar, while a menu opens at screen coordinates, hence the mapping.
    connect(bar, &QWidget::customContextMenuRequested, this,
        [this, bar](const QPoint& APos) { GetPopupMenu()->popup(bar->mapToGlobal(APos)); });
    CreateTabs();
}

// The post handler is attached before the model is handed to its editor, so a post made through
// that editor already reaches AfterPostChanges.
std::shared_ptr<ISharedModelEditor> TEditorBrantle::CreateModelEditor()
{
    FModel = CreateModel();
    FModel->SetOnPostChangesEvent([this](TSharedModelEditDataBase&) { AfterPostChanges(); });
    return std::make_shared<TSharedModelEditor>(*FModel);
}

void TEditorBrantle::AfterPostChanges()
{
    const TEntityChanges changes = GetPostEntityChanges();
    if (!changes.IsEmpty())
        PubSubEntityChange()->Publish(changes);
}

// Only a script error raised by the unique guard is reworded as a taken SEO keyword; any other
// failure keeps the base's text.
QString TEditorBrantle::PostFailureText(const std::exception& AError)
{
    const auto* script = dynamic_cast<const ESqlScriptError*>(&AError);
    if (!script || !IsUniqueGuardFailure(*script))
        return TSharedEditorBase::PostFailureText(AError);
    // The cast gives null for a model without URL aliases; the refresh is then skipped and the
    // same message returned.
    if (auto* model = dynamic_cast<TModelEditDataWithUrlAlias*>(FModel))
        model->UrlAliasManager().RefreshUrlAlias();
    return ThatSEOKeywordAlreadyExistsText();
}

// The base deletes nothing and reports so; DeleteEditedRecords does the actual work.
void TEditorBrantle::DoDelete(bool, bool& AExecuted)
{
    AExecuted = false;
}

// Asks, deletes, then publishes. The order matters: the changes go out only once Delete has
// returned, so an exception from it leaves other windows untold. A blank confirmation is replaced
// by a general question.
void TEditorBrantle::DeleteEditedRecords(const QString& AConfirmation, bool& AExecuted)
{
    const QString question =
        AConfirmation.trimmed().isEmpty() ? QStringLiteral("Are you sure ?") : AConfirmation;
    // With no question handler set the answer counts as no, so nothing is deleted unasked.
    AExecuted = ConfirmDelete ? ConfirmDelete(question) : false;
    if (!AExecuted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, an exception included. Override
    // cursors stack in Qt, so each set needs exactly one restore.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    SharedModelEditor()->Delete();
    const TEntityChanges changes = GetDeleteEntityChanges();
    if (!changes.IsEmpty())
        PubSubEntityChange()->Publish(changes);
}

// Wraps the editor's question handler for as long as this object lives, passing the question on
// and keeping the answer. The handler captures this object, so it must stay in place until its
// destructor runs. Nested ones must end in reverse order, since each gives back the handler it
// found.
TDeleteAnswer::TDeleteAnswer(TEditorBrantle* AEditor) : FEditor(AEditor)
{
    if (!FEditor)
        return;
    FAsk = FEditor->ConfirmDelete;
    FEditor->ConfirmDelete = [this](const QString& AText) {
        FConfirmed = FAsk && FAsk(AText);
        return FConfirmed;
    };
}

TDeleteAnswer::~TDeleteAnswer()
{
    if (FEditor)
        FEditor->ConfirmDelete = std::move(FAsk);
}

// The cases are tried in order: no access gives no caption, two or more ids the bulk form, one id
// the quoted name. With three ids the %d becomes 3 and the entity name is not used.
void TEditorBrantle::SetParentCaption(const QString&, const QString& AEntityName)
{
    if (IsCustomParentCaption)
        return;
    QDockWidget* dock = DockPanelOf(this);
    QString caption;
    const QList<int> ids = IdList();
    if (!IsUserAccessGranted(false))
        caption.clear();
    else if (ids.size() >= 2)
        caption =
            QString(FCaption.Multi).replace(QStringLiteral("%d"), QString::number(ids.size()));
    else if (ids.size() == 1)
        // The shop keeps names with character references ("&amp;"): the
        // heading shows the characters they stand for.
        caption = FCaption.Single + u'"' + DecodeHtmlEntities(AEntityName) + u'"';
    if (dock) {
        // With nothing to edit the panel keeps its own caption.
        const QString own = OwnPanelCaption(*dock);
        dock->setWindowTitle(caption.isEmpty() ? own : caption);
    } else if (parentWidget()) {
        // Without a dock panel there is no kept caption to fall back on, so an empty caption
        // clears the parent's title.
        parentWidget()->setWindowTitle(caption);
    }
}

TEditorTabSheet* TEditorBrantle::AddEntityTab(
    const QString& ACaption, const QString& AImageName, int APageIndex)
{
    TEditorTabSheet* tab = AddTab(ACaption, AImageName, nullptr, APageIndex);
    InitTab(tab);
    return tab;
}

// Builds a splitter with the grid's panel on the left and a hidden, empty pane on the right, then
// registers the trio so its widths follow the other grids of this editor.
TFrameSharedEditorVerticalGridBrantle* TEditorBrantle::AddVerticalGridFrame(
    TEditorTabSheet* ATab, TSharedModelEditDataBase& AModel, const TFrameFactory& AFrameClass)
{
    auto* splitter = new QSplitter(Qt::Horizontal, ATab);
    splitter->setChildrenCollapsible(false);
    auto* panel = new QWidget(splitter);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    splitter->addWidget(panel);
    // The space beside the grids is left for the tabs that place more there;
    // while it is empty the grids take the tab's width.
    auto* rest = new QWidget(splitter);
    splitter->addWidget(rest);
    rest->hide();
    // When the splitter grows, the grid's panel takes the extra width and the right pane keeps its
    // own.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    ATab->layout()->addWidget(splitter);
    TFrameSharedEditorVerticalGridBrantle* frame = AFrameClass(AModel, panel);
    panelLayout->addWidget(frame);
    frame->VerticalGrid()->SetEditRowAutoWidth(false);
    frame->OnAfterLeftMouseUp = [this](TTbVerticalGrid* AGrid) { OnRowHeaderWidthChanged(AGrid); };
    ATab->AddFrame(frame);
    FSplittedControls.append({frame->VerticalGrid(), panel, splitter});
    // QSplitter fits the given sizes to the space it has, so the two need not add up to its width.
    splitter->setSizes({FSplittedPanelWidth, 10000});
    connect(splitter, &QSplitter::splitterMoved, this,
        [this, splitter](int, int) { OnSplitterMoved(splitter); });
    return frame;
}

// Makes one outer tab with an inner page control holding a group of tabs per language. Two
// languages with three tabs each give six inner tabs and two InitLanguageTabs calls. Without a
// language source the inner control stays empty.
TEditorTabSheet* TEditorBrantle::AddLanguageTabs(
    const QString& ACaption, const QString& AImageName, int ATabsPerLanguage, int APageIndex)
{
    TEditorTabSheet* outer = AddTab(ACaption, AImageName, nullptr, APageIndex);
    auto* pages = new TEditorPageControl(outer, {}, false);
    outer->SetSubPageControl(pages);
    if (IStoreLanguages* sl = Fci ? Fci->sl() : nullptr) {
        // The loop walks the language list's own cursor, so InitLanguageTabs must not move it, or
        // languages would be skipped or repeated.
        for (sl->First(); !sl->GetEof(); sl->Next()) {
            QList<TEditorTabSheet*> tabs;
            for (int i = 0; i < ATabsPerLanguage; ++i)
                tabs.append(AddTab(sl->GetLanguageName(),
                    QStringLiteral("si_country_flag_") + sl->GetLanguageCode()
                        + QStringLiteral("_16_png"),
                    pages));
            InitLanguageTabs(sl->GetId(), tabs);
        }
        // The cursor is put back on the first language for whoever reads the list next.
        sl->First();
    }
    return outer;
}

void TEditorBrantle::OnSplitterMoved(QSplitter* ASplitter)
{
    // Resizing the other splitters may lead back here; the flag stops such a call from starting
    // another round.
    if (FSyncing)
        return;
    FSyncing = true;
    const int width = ASplitter->sizes().value(0);
    // A splitter with nothing beside its grid has no width of its own to give.
    if (ASplitter->count() > 1 && !ASplitter->widget(1)->isHidden())
        FSplittedPanelWidth = width;
    // The splitter being dragged is left out, as it already has the width.
    for (const TSplittedControls& controls : std::as_const(FSplittedControls))
        if (controls.Splitter != ASplitter)
            controls.Splitter->setSizes({width, 10000});
    FSyncing = false;
}

// Copies the header width of the grid just handled to the others, which keeps the first grid's
// width valid for all of them when the layout is saved.
void TEditorBrantle::OnRowHeaderWidthChanged(TTbVerticalGrid* AGrid)
{
    const int width = AGrid->RowHeaderWidth();
    for (const TSplittedControls& controls : std::as_const(FSplittedControls))
        if (controls.Grid != AGrid)
            controls.Grid->SetRowHeaderWidth(width);
}

void TEditorBrantle::TabPosition(QTabWidget::TabPosition APosition)
{
    if (PageControl()->tabPosition() == APosition)
        return;
    PageControl()->setTabPosition(APosition);
}

QMenu* TEditorBrantle::GetPopupMenu()
{
    // The menu is built at the first request and reused; the editor owns it as its parent.
    if (FPopupMenu)
        return FPopupMenu;
    FPopupMenu = new QMenu(this);
    const struct {
        const char* caption;
        QTabWidget::TabPosition position;
    } items[] = {{"Align to Top", QTabWidget::North}, {"Align to Left", QTabWidget::West},
        {"Align to Right", QTabWidget::East}, {"Align to Bottom", QTabWidget::South}};
    for (const auto& item : items) {
        // The position is copied for the action's handler, because the items array is gone once
        // this method returns.
        const QTabWidget::TabPosition position = item.position;
        FPopupMenu->addAction(
            QString::fromLatin1(item.caption), this, [this, position] { TabPosition(position); });
    }
    return FPopupMenu;
}

// Keys start with the class name, so each editor class keeps its own layout. Call it after the
// tabs and grids are made: a grid added later takes the panel width from the field, but not the
// stored header width.
void TEditorBrantle::RestoreFormStorage(TFormStorage& AStorage)
{
    const QString name = ClassName();
    TabPosition(QTabWidget::TabPosition(
        AStorage.ReadInteger(name + QStringLiteral("TabPosition"), PageControl()->tabPosition())));
    // An editor saved without pages stores -1, which becomes 0 here. An index past the end falls
    // back to the first tab: a stored 5 with three tabs opens tab 0.
    const int active = std::max(0, AStorage.ReadInteger(name + QStringLiteral("ActiveTab"), 0));
    if (active < PageControl()->count())
        PageControl()->ActivateQuietly(PageControl()->widget(active));
    else if (PageControl()->count() > 0)
        PageControl()->ActivateQuietly(PageControl()->widget(0));
    const int width = AStorage.ReadInteger(
        name + QStringLiteral("SplittedControlsPanelsWidth"), kSplittedPanelWidth);
    if (width > 0)
        FSplittedPanelWidth = width;
    const int header =
        AStorage.ReadInteger(name + QStringLiteral("SplittedControlsGridRowHeadersWidth"), 65);
    for (const TSplittedControls& controls : std::as_const(FSplittedControls)) {
        controls.Splitter->setSizes({width, 10000});
        controls.Grid->SetRowHeaderWidth(header);
    }
}

void TEditorBrantle::SaveFormStorage(TFormStorage& AStorage)
{
    const QString name = ClassName();
    AStorage.WriteValue(name + QStringLiteral("TabPosition"), int(PageControl()->tabPosition()));
    AStorage.WriteValue(name + QStringLiteral("ActiveTab"), PageControl()->currentIndex());
    // An editor without split grids writes no widths, so values stored earlier stay as they were.
    if (!FSplittedControls.isEmpty()) {
        AStorage.WriteValue(
            name + QStringLiteral("SplittedControlsPanelsWidth"), FSplittedPanelWidth);
        AStorage.WriteValue(name + QStringLiteral("SplittedControlsGridRowHeadersWidth"),
            FSplittedControls.first().Grid->RowHeaderWidth());
    }
}

// --- The controller's view ------------------------------------------------------------

TEntityEditorOf::TEntityEditorOf(TEditorBrantle* AEditor) : FEditor(AEditor) { }

TEntityEditorOf::~TEntityEditorOf() = default;

void TEntityEditorOf::Edit()
{
    QList<int> ids;
    for (qint64 id : FIdList.Ids())
        ids.append(int(id));
    // True means the editor took the ids, and the list already matches it.
    if (FEditor->Edit(ids))
        return;
    // The editor stays on its record with the edits it could not save:
    // what the controller sees it edit stays with it.
    FIdList.Clear();
    for (int id : FEditor->IdList())
        FIdList.Add(id);
}

// The list is filled after the editor has started the record, because the editor decides which id
// the new record carries.
void TEntityEditorOf::Insert()
{
    FEditor->Insert();
    FIdList.Clear();
    for (int id : FEditor->IdList())
        FIdList.Add(id);
}

bool TEntityEditorOf::IsInserting() const
{
    // Before a model editor exists the answer is false.
    return FEditor->SharedModelEditor() && FEditor->SharedModelEditor()->GetIsInserting();
}

// Takes a value typed into a list cell only if the cell belongs to the record now in the editor;
// the binder turns a refusal into its error text.
bool TEntityEditorOf::TakeListValue(
    const QVariant& AId, const QString& AField, const QVariant& AValue)
{
    if (!FEditor)
        return false;
    TSharedModelEditDataBase& model = FEditor->BaseModel();
    // A new record with a null id goes straight to the model. Otherwise the editor must hold
    // exactly that one record: editing 7 takes id 7, but refuses 8, and refuses 7 while 7 and 8
    // are edited together. A null id outside an insert fails to parse, and a real id during an
    // insert is refused too.
    if (!model.IsInserting() || !AId.isNull()) {
        bool ok = false;
        const int id = AId.toString().toInt(&ok);
        if (!ok || model.IsInserting() || FEditor->IdList() != QList<int>{id})
            return false;
    }
    return model.TakeListValue(AField, AValue);
}

// On false the binder keeps the focus on the current row and does not start a new record.
bool TEntityEditorOf::ApplyChanges()
{
    return FEditor->ApplyChanges();
}

void TEntityEditorOf::CancelChanges()
{
    FEditor->CancelChanges();
}

void TEntityEditorOf::Delete(const QString& AConfirmation, bool& AExecuted)
{
    // Cleared first, so leaving early without ids or rights reports that nothing was deleted, and
    // no question is asked.
    AExecuted = false;
    if (FEditor->IdList().isEmpty() || !FEditor->IsUserAccessGranted(true))
        return;
    FEditor->DeleteEditedRecords(AConfirmation, AExecuted);
}

void TEntityEditorOf::SetChangesCallBack(TChangesCallBack ACallBack)
{
    // Replaces any handler set before. It captures this object, so the editor must not call it
    // once this object is gone.
    FEditor->ChangesCallBack = [this, callBack = std::move(ACallBack)](
                                   bool APosted, bool AWasInserting) {
        // A new record may get another id at its post than at its start
        // (another program took that one meanwhile): the one it has now.
        if (APosted && AWasInserting && FEditor) {
            // The ids are renewed before the callback runs, since the binder reads the first id
            // from this list to find the new row after the refresh.
            FIdList.Clear();
            for (int id : FEditor->IdList())
                FIdList.Add(id);
        }
        if (callBack)
            callBack(APosted, AWasInserting);
    };
}

}  // namespace tb
