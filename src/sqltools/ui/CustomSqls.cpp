/*
 * Builds the window that lists the stored queries and edits the selected one, and hooks it into
 * the main command and the screenshot tour. Commands change queries through the folder manager,
 * whose change notice leads back to SyncWithManager; that rebuilds the rows and restores the
 * selection. A selection change runs CurrentChanged, which hands the query and its own document to
 * the editor frame. FItems owns the per-query data while the rows carry bare addresses of it, so
 * both have to be renewed together. FSyncing holds back selection handling during a rebuild, and
 * FShown remembers what the editor holds.
 */
#include "sqltools/ui/CustomSqls.h"

#include "access/ui/UserAccessUi.h"
#include "app/CommandGlyph.h"
#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/StringDialog.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqlInsertParamDialog.h"
#include "sqltools/ui/FrameCustomSqlEditor.h"
#include "ui/FormStorage.h"
#include "ui/SharedChild.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

const QString kCustomSqlsFormName = QStringLiteral("fmCustomSqls");
const QString kCustomSqlsNewName = QStringLiteral("New Custom SQL");
// Role under which a row keeps the address of its TCustomSqlItem, stored as a quintptr; ItemData
// turns it back into a pointer.
constexpr int kCustomSqlsItemRole = Qt::UserRole + 1;

}  // namespace

// The order of the steps matters: the editor frame and the three actions have to exist before the
// first SyncWithManager, because that ends in CurrentChanged, which uses both.
TfmCustomSqls::TfmCustomSqls() : TfmChildBase(nullptr, QStringLiteral("Custom SQL"))
{
    // Comes before any child widget is made, so a user without the right gets the exception and no
    // half-built window.
    CheckAccessGranted(kCustomSqlViewRight);
    setObjectName(QStringLiteral("fmCustomSqls"));
    setWindowTitle(QStringLiteral("Custom SQL"));

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("Splitter1"));
    auto* left = new QWidget(FSplitter);
    left->setObjectName(QStringLiteral("Panel1"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* bar = new QToolBar(left);
    bar->setObjectName(QStringLiteral("CustomSqlsToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    leftLayout->addWidget(bar);
    FList = new QListWidget(left);
    FList->setObjectName(QStringLiteral("lvCustomSqls"));
    FList->setIconSize(QSize(16, 16));
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    leftLayout->addWidget(FList, 1);

    // Makes one command that serves as toolbar button, context menu entry and list shortcut. AName
    // is captured as a bare pointer, so pass a string literal or something else that outlives the
    // action.
    const auto make = [this, bar](const char* AName, const QString& ACaption, const QString& AHint,
                          const QKeySequence& AKey, const QString& AImage,
                          void (TfmCustomSqls::*AHandler)()) {
        auto* action = new QAction(CommandGlyph(ACaption, AImage), ACaption, this);
        action->setObjectName(QString::fromLatin1(AName));
        action->setToolTip(AHint);
        action->setShortcut(AKey);
        // The keys apply in the list; elsewhere Delete and Insert edit the text.
        action->setShortcutContext(Qt::WidgetShortcut);
        // Exceptions are caught here because they must not travel through Qt's signal delivery.
        // The log source is put together from the action's name, for example
        // "TfmCustomSqls.acAddExecute".
        connect(action, &QAction::triggered, this, [this, AHandler, AName] {
            try {
                (this->*AHandler)();
            } catch (const std::exception& e) {
                LogException(e,
                    QStringLiteral("TfmCustomSqls.") + QLatin1String(AName)
                        + QStringLiteral("Execute"));
                ShowMessageError(ExceptionText(e));
            }
        });
        bar->addAction(action);
        // Adding the action to the list does two jobs: the ActionsContextMenu policy shows the
        // list's own actions as its menu, and a WidgetShortcut fires when a widget holding the
        // action has the focus.
        FList->addAction(action);
        return action;
    };
    FAdd = make("acAdd", QStringLiteral("New"), QStringLiteral("Create new SQL statement"),
        QKeySequence(Qt::Key_Insert), QStringLiteral("si_add"), &TfmCustomSqls::AddNewSql);
    FRename =
        make("acRename", QStringLiteral("Rename"), QStringLiteral("Rename selected SQL statement"),
            QKeySequence(Qt::Key_F2), QStringLiteral("si_edit"), &TfmCustomSqls::RenameSql);
    FDelete =
        make("acDelete", QStringLiteral("Delete"), QStringLiteral("Delete selected SQL statement"),
            QKeySequence(Qt::Key_Delete), QStringLiteral("si_delete"), &TfmCustomSqls::DeleteSql);

    auto* right = new QWidget(FSplitter);
    right->setObjectName(QStringLiteral("Panel2"));
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    FFrame = TCustomBaseFrame::CreateBaseFrame<TFrameCustomSqlEditor>(this, right);
    rightLayout->addWidget(FFrame);
    FSplitter->addWidget(left);
    FSplitter->addWidget(right);
    // Extra width goes to the editor side when the window grows.
    FSplitter->setStretchFactor(1, 1);
    FSplitter->setSizes({270, 730});
    setCentralWidget(FSplitter);

    // Connected after the frame is made, since the handler calls into FFrame.
    connect(FList, &QListWidget::currentItemChanged, this, [this] { CurrentChanged(); });
    SyncWithManager();
    if (FList->count() > 0)
        SelectRow(0);
    // Runs after the rows exist, because it looks for the stored query name among them. Row 0,
    // selected just before, remains the choice when that name is not found.
    RestoreState();
    // The commands follow right 6 while the window lives.
    RegisterAccessComponents(kCustomSqlRight, {FAdd, FRename, FDelete});
}

TfmCustomSqls::~TfmCustomSqls()
{
    // The generation is compared before FListened is used: after a replacement the pointer refers
    // to a manager that is gone.
    if (FListened && FListenedGeneration == CustomSqlManagerGeneration())
        FListened->RemoveChangeListener(FListenerId);
    UnRegisterAccessComponents(this);
}

// Returns the current manager and makes sure this window listens to it. The commands that change
// queries go through here, so the listener is in place before the change is made.
TCustomSqlManagerBase& TfmCustomSqls::Manager()
{
    TCustomSqlManagerBase& manager = CustomSqlManager();
    // The address alone is not enough, since a new manager may be allocated where the old one
    // stood; the generation tells them apart.
    if (FListened != &manager || FListenedGeneration != CustomSqlManagerGeneration()) {
        // A manager that was replaced took its listeners with it.
        FListened = &manager;
        FListenedGeneration = CustomSqlManagerGeneration();
        FListenerId = manager.AddChangeListener([this] { SyncWithManager(); });
    }
    return manager;
}

// The returned pointer is good as long as its entry stays in FItems. Null for a null row, which
// lets callers pass currentItem() unchecked.
TfmCustomSqls::TCustomSqlItem* TfmCustomSqls::ItemData(const QListWidgetItem* AItem) const
{
    if (!AItem)
        return nullptr;
    return reinterpret_cast<TCustomSqlItem*>(AItem->data(kCustomSqlsItemRole).value<quintptr>());
}

QListWidgetItem* TfmCustomSqls::ItemOf(const TCustomSql* ASql) const
{
    for (int row = 0; row < FList->count(); ++row)
        if (const TCustomSqlItem* data = ItemData(FList->item(row)); data && data->Sql == ASql)
            return FList->item(row);
    return nullptr;
}

// Null when no row is selected, and also when the selected row's query has been freed, because the
// item holds it through a QPointer.
TCustomSql* TfmCustomSqls::CurrentSql() const
{
    const TCustomSqlItem* data = ItemData(FList->currentItem());
    return data ? data->Sql.data() : nullptr;
}

bool TfmCustomSqls::SelectSql(const TCustomSql* ASql)
{
    QListWidgetItem* item = ItemOf(ASql);
    if (!item)
        return false;
    // Making the row current emits currentItemChanged, and through it CurrentChanged loads the
    // query into the editor.
    FList->setCurrentItem(item);
    FList->setFocus();
    return true;
}

// Selects the nearest existing row. With two rows left, a wish for row 2 is clamped to row 1.
void TfmCustomSqls::SelectRow(int ARow)
{
    if (FList->count() == 0) {
        FList->setCurrentItem(nullptr);
        // An empty list has no current row to change, so no signal can be relied on; the direct
        // call updates the editor and the actions.
        CurrentChanged();
        return;
    }
    FList->setCurrentRow(std::clamp(ARow, 0, FList->count() - 1));
}

// Reconciles FItems with the manager instead of starting afresh, so queries that remain keep their
// document and undo history. The rows themselves are built anew, and the selection is then put
// back.
void TfmCustomSqls::SyncWithManager()
{
    // Stops a change notice that arrives during a rebuild from starting a second one inside it.
    if (FSyncing)
        return;
    FSyncing = true;
    const int oldRow = FList->currentRow();
    // Taken from the row and not from the query, as the query may already be freed while its row
    // still shows the name.
    const QString oldName = FList->currentItem() ? FList->currentItem()->text() : QString();
    // Read before entries are erased from FItems: from then until the list is cleared, old rows
    // may carry addresses of erased items and must not go through ItemData.
    TCustomSql* current = CurrentSql();
    TCustomSqlManagerBase& manager = Manager();
    // Compares addresses without looking into the query. A null, which is what a QPointer gives
    // for a freed query, counts as not listed.
    const auto listed = [&manager](const TCustomSql* ASql) {
        return ASql
            && std::any_of(manager.CustomSqls().begin(), manager.CustomSqls().end(),
                [ASql](const auto& AListed) { return AListed.get() == ASql; });
    };
    // Items of queries that are gone (freed, or no longer the manager's) go.
    std::erase_if(FItems, [&listed](const auto& AItem) { return !listed(AItem->Sql); });
    for (const auto& sql : manager.CustomSqls()) {
        const bool known = std::any_of(FItems.begin(), FItems.end(),
            [&sql](const auto& AItem) { return AItem->Sql == sql.get(); });
        if (!known) {
            auto item = std::make_unique<TCustomSqlItem>();
            item->Sql = sql.get();
            item->Version = sql->Version();
            FItems.push_back(std::move(item));
        }
    }
    // Entries without a live query were erased above, so Sql can be used unchecked. Names
    // differing only in letter case are ordered by an exact comparison, which keeps their order
    // fixed from one rebuild to the next.
    std::sort(FItems.begin(), FItems.end(), [](const auto& A, const auto& B) {
        const int order = A->Sql->Name().compare(B->Sql->Name(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : A->Sql->Name() < B->Sql->Name();
    });
    if (FShown && !listed(FShown)) {
        // The editor lets go of a query that is about to be dropped.
        FFrame->Edit(nullptr);
        FShown = nullptr;
    }
    QListWidgetItem* keep = nullptr;
    {
        // Clearing and refilling would otherwise report passing selections; the one that counts is
        // handled after the block.
        const QSignalBlocker block(FList);
        FList->clear();
        for (const auto& item : FItems) {
            const TCustomSqlRelationInfo* info = item->Sql->CustomSqlRelationInfo();
            auto* row = new QListWidgetItem(
                info ? CommandGlyph(info->Caption, info->GlyphName()) : QIcon(), item->Sql->Name());
            // The address stays valid when FItems is sorted or grows, because the vector moves the
            // unique_ptrs and not the items they own.
            row->setData(kCustomSqlsItemRole, QVariant::fromValue(quintptr(item.get())));
            FList->addItem(row);
        }
        // The same object is looked for first. The search by name below is used when the old query
        // was freed; one that still lives but left the manager leads to the row position instead.
        keep = listed(current) ? ItemOf(current) : nullptr;
        // A folder listed anew holds new objects: the same name is the same query.
        for (int row = 0; !keep && !current && !oldName.isEmpty() && row < FList->count(); ++row)
            if (FList->item(row)->text() == oldName)
                keep = FList->item(row);
        if (keep)
            FList->setCurrentItem(keep);
    }
    // Has to be reset before the selection is settled, as CurrentChanged returns at once while it
    // is set.
    FSyncing = false;
    if (!keep && oldRow >= 0)
        // The item at the same place, or the last one when it was the last.
        SelectRow(oldRow);
    else
        CurrentChanged();
}

// Brings the editor and the actions in line with the selected row. Reached from the list's signal
// and directly from SyncWithManager and SelectRow, so it has to bear being called with nothing
// changed.
void TfmCustomSqls::CurrentChanged()
{
    if (FSyncing)
        return;
    QListWidgetItem* row = FList->currentItem();
    TCustomSqlItem* item = ItemData(row);
    TCustomSql* sql = item ? item->Sql.data() : nullptr;
    // After a rebuild that kept the selection the query is the same, and the editor is left alone
    // with its text and cursor.
    if (sql != FShown) {
        if (item) {
            // The last argument is true on the item's first showing and false afterwards, so a
            // document that already holds typed text is not filled again.
            FFrame->Edit(sql, &item->Document, !item->Filled);
            item->Filled = true;
        } else {
            FFrame->Edit(nullptr);
        }
        FShown = sql;
    }
    UpdateActions();
}

void TfmCustomSqls::UpdateActions()
{
    // The right is asked for at each update, so a changed right shows at the next selection change
    // or ReinitChildForm.
    const bool modify = AccessGranted(kCustomSqlRight);
    const bool selected = CurrentSql() != nullptr;
    FAdd->setEnabled(modify);
    FRename->setEnabled(modify && selected);
    FDelete->setEnabled(modify && selected);
}

void TfmCustomSqls::ReinitChildForm()
{
    TfmChildBase::ReinitChildForm();
    if (!AccessGranted(kCustomSqlViewRight)) {
        // Queued: the window may be in the middle of its creation.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // The frame and the actions are null until the constructor has made them, and this can be
    // called before that.
    if (FFrame)
        FFrame->ApplyAccess();
    if (FAdd)
        UpdateActions();
}

QString TfmCustomSqls::ProposeNewName()
{
    TCustomSqlManagerBase& manager = CustomSqlManager();
    QString name = kCustomSqlsNewName;
    // With "New Custom SQL" and "New Custom SQL (2)" taken, the loop ends at "New Custom SQL (3)".
    // It asks the manager alone; a file on disk that the manager does not list is met later by
    // NameRefusal.
    for (int n = 2; manager.FindCustomSql(name); ++n)
        name = kCustomSqlsNewName + QStringLiteral(" (%1)").arg(n);
    return name;
}

// Checks in turn the manager's queries, the files in the folder, the form of the name and whether
// the file can be created. The first failure decides the message.
QString TfmCustomSqls::NameRefusal(const QString& AName, const TCustomSql* ASelf)
{
    TCustomSqlManagerBase& manager = CustomSqlManager();
    const TCustomSql* other = manager.FindCustomSql(AName);
    // Names are told apart ignoring letter case, as on the drives that ignore it.
    bool taken = other && other != ASelf;
    if (!taken) {
        // Also finds files the manager does not list. The renamed query's own file is passed over,
        // so "Orders" can become "orders": the match on "Orders.sql" is its own.
        const QString wanted = AName + QStringLiteral(".sql");
        const QStringList files = QDir(manager.Directory()).entryList(QDir::Files);
        for (const QString& file : files)
            if (file.compare(wanted, Qt::CaseInsensitive) == 0
                && !(ASelf
                    && file.compare(ASelf->Name() + QStringLiteral(".sql"), Qt::CaseInsensitive)
                        == 0))
                taken = true;
    }
    if (taken)
        return QStringLiteral("File with the same name already exists");
    QString reason;
    if (!TCustomSql::IsValidNewName(AName, reason))
        return QStringLiteral("Cannot create file with specified name");
    // Plain joining, so Directory() has to end with a separator.
    const QString path = manager.Directory() + AName + QStringLiteral(".sql");
    // A path that exists at this point belongs to the query being renamed, as another's file was
    // refused above. Trying to create it is therefore skipped.
    const bool own = ASelf && QFileInfo::exists(path);
    if (!own && !CanCreateFile(path, false))
        return QStringLiteral("Cannot create file with specified name");
    return {};
}

// AName goes in as the proposed text and comes back as the typed one. Callers go on only when the
// result is true; after a cancelled dialog AName is unchanged.
bool TfmCustomSqls::AskName(QString& AName, const QString& ATitle, const QString& APrompt,
    const QString& ARefusalTitle, const TCustomSql* ASelf)
{
    TfmStringDialog dialog(this);
    PrepareStringDialog(dialog, AName, QStringLiteral("SQL Name"),
        SharedIcon(QStringLiteral("si_custom_sql")), false, 128, APrompt, ATitle,
        [this, ARefusalTitle, ASelf](
            const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText) {
            // The same check as after the dialog, so what the user is told while typing and what
            // is finally accepted follow one rule.
            const QString refusal = NameRefusal(AValue, ASelf);
            if (refusal.isEmpty())
                return;
            AValid = false;
            AErrorText = ARefusalTitle;
            AErrorCaption = refusal;
        });
    if (Ui().Questions().RunDialog(dialog) != QDialog::Accepted)
        return false;
    AName = dialog.EditValue();
    // The dialog refused what it may not close with; asked again here for a
    // dialog that was answered without it.
    return NameRefusal(AName, ASelf).isEmpty();
}

void TfmCustomSqls::AddNewSql()
{
    // The disabled button is not enough, since the method is public and can be called without it.
    if (!AccessGranted(kCustomSqlRight))
        return;
    QString name = ProposeNewName();
    if (!AskName(name, QStringLiteral("Add New SQL"),
            QStringLiteral("Please specify name of new SQL"),
            QStringLiteral("Cannot create new SQL"), nullptr))
        return;
    TCustomSql* sql = Manager().AddCustomSql(name);
    // Finds the row by its query, so it works wherever sorting has put the new name. If the list
    // has no such row, the selection simply stays.
    SelectSql(sql);
}

void TfmCustomSqls::RenameSql()
{
    TCustomSql* sql = CurrentSql();
    if (!sql || !AccessGranted(kCustomSqlRight))
        return;
    QString name = sql->Name();
    if (!AskName(name, QStringLiteral("Rename SQL"),
            QStringLiteral("Please specify new name of SQL"), QStringLiteral("Cannot rename SQL"),
            sql))
        return;
    // The text typed so far goes with the query's files.
    FFrame->SaveSQL();
    Manager().RenameCustomSql(sql, name);
    SelectSql(sql);
}

void TfmCustomSqls::DeleteSql()
{
    TCustomSql* sql = CurrentSql();
    // The question comes last, so nobody is asked to confirm a delete that could not be carried
    // out.
    if (!sql || !AccessGranted(kCustomSqlRight) || !Ui().Questions().ConfirmDeleteCustomSql())
        return;
    // The editor releases the query before the manager deletes it. FShown is cleared along with
    // it, so CurrentChanged sees a difference and loads the neighbouring query.
    FFrame->Edit(nullptr);
    FShown = nullptr;
    // The list drops the item when the manager tells of the delete.
    Manager().DeleteCustomSql(sql);
    if (FList->currentItem())
        FList->setFocus();
}

void TfmCustomSqls::SaveState()
{
    TFormStorage storage(kCustomSqlsFormName);
    storage.WriteValue(QStringLiteral("Panel1.Width"), FSplitter->sizes().value(0));
    TCustomSql* sql = CurrentSql();
    storage.WriteValue(QStringLiteral("CurrentSqlName"), sql ? sql->Name() : QString());
}

void TfmCustomSqls::RestoreState()
{
    const TFormStorage storage(kCustomSqlsFormName);
    // Zero stands for no stored width and leaves the sizes set by the constructor.
    const int width = storage.ReadInteger(QStringLiteral("Panel1.Width"), 0);
    if (width > 0) {
        const QList<int> sizes = FSplitter->sizes();
        // The total is kept and shared out anew: from 270 and 730, a stored 400 gives 400 and 600.
        // A stored width beyond the total still leaves the editor 1.
        FSplitter->setSizes({width, std::max(1, sizes.value(0) + sizes.value(1) - width)});
    }
    const QString name = storage.ReadValue(QStringLiteral("CurrentSqlName")).toString();
    for (int row = 0; row < FList->count(); ++row)
        if (FList->item(row)->text() == name) {
            FList->setCurrentRow(row);
            FList->setFocus();
            break;
        }
}

// A failure to save is logged and does not keep the window open; text and window state are tried
// separately, so one failing does not cost the other.
void TfmCustomSqls::closeEvent(QCloseEvent* AEvent)
{
    try {
        FFrame->SaveSQL();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomSqls.FormClose"));
    }
    // Set after a successful write, so a repeated close event does not write the state again,
    // while a failed write is tried once more.
    if (!FStateSaved) {
        try {
            SaveState();
            FStateSaved = true;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmCustomSqls.FormClose"));
        }
    }
    TfmChildBase::closeEvent(AEvent);
}

TfmCustomSqls* ShowCustomSqls(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCustomSqls>(AUi);
}

namespace {

// The query the tour shows, made when the folder has none of that name.
TCustomSql* TourCustomSqlOfWindow(const QString& AName, const QString& AText)
{
    // A query that already has the name is shown as it is; AText is used just for a newly made
    // one.
    TCustomSqlManagerBase& manager = CustomSqlManager();
    if (TCustomSql* sql = manager.FindCustomSql(AName))
        return sql;
    TCustomSql* sql = manager.AddCustomSql(AName);
    sql->SetSql(AText);
    sql->Save();
    return sql;
}

// The open window on the tour's query, with APage of its editor shown after
// F9 (the Edit page without running).
QWidget* ShowCustomSqlsPageForTour(
    TfmMain& AMain, const QString& AName, const QString& AText, int APage)
{
    TfmCustomSqls* window = AMain.Ui().OpenWindow<TfmCustomSqls>();
    if (!window)
        return nullptr;
    try {
        TCustomSql* sql = TourCustomSqlOfWindow(AName, AText);
        // Selecting first puts the query into the editor frame, which is what ExecuteSql and
        // ShowPage then work on.
        window->SelectSql(sql);
        TFrameCustomSqlEditor* frame = window->EditorFrame();
        if (APage > 0)
            frame->ExecuteSql(false);
        frame->ShowPage(APage);
        // Lets pending layout and painting happen before the step returns.
        QApplication::processEvents();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("RegisterCustomSqlsWindow"));
    }
    return nullptr;
}

}  // namespace

// AUi is captured by reference in the command, so it has to outlive the registration. The query
// texts are copied into the steps, which run after this function has returned.
void RegisterCustomSqlsWindow(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowCustomSQL"),
        GuardedWindowOpener(QStringLiteral("acShowCustomSQL"), [&AUi] { ShowCustomSqls(AUi); }));
    const QString select = QStringLiteral(
        "# The ten dearest products in stock\n"
        "SELECT p.product_id, pd.name, p.model, p.quantity, p.price\n"
        "FROM `/*PREFIX*/product` p\n"
        "  INNER JOIN `/*PREFIX*/product_description` pd ON pd.product_id = p.product_id\n"
        "WHERE pd.language_id = 1 AND p.quantity > 0\n"
        "ORDER BY p.price DESC\n"
        "LIMIT 10");
    // The two conditions exclude each other, so neither statement touches rows the other has just
    // changed; the test on status limits them to rows that need the change.
    const QString update = QStringLiteral(
        "# Products out of stock are not shown in the shop\n"
        "UPDATE `/*PREFIX*/product` SET status = 0 WHERE quantity <= 0 AND status = 1;\n"
        "UPDATE `/*PREFIX*/product` SET status = 1 WHERE quantity > 0 AND status = 0;");
    AddScreenshotCommandStep(QStringLiteral("custom-sql-edit"), QStringLiteral("acShowCustomSQL"),
        [select](TfmMain& AMain) {
            return ShowCustomSqlsPageForTour(
                AMain, QStringLiteral("Dearest products in stock"), select, 0);
        });
    AddScreenshotStep(QStringLiteral("custom-sql-results"), [select](TfmMain& AMain) {
        return ShowCustomSqlsPageForTour(
            AMain, QStringLiteral("Dearest products in stock"), select, 1);
    });
    // The log option is set before the shared helper runs the query, so it is already in force for
    // that run. The helper then opens the window for itself.
    AddScreenshotStep(QStringLiteral("custom-sql-logs"), [update](TfmMain& AMain) {
        TfmCustomSqls* window = AMain.Ui().OpenWindow<TfmCustomSqls>();
        if (window)
            window->EditorFrame()->LogOnlyLast()->setChecked(true);
        return ShowCustomSqlsPageForTour(AMain, QStringLiteral("Products in stock"), update, 2);
    });
    AddScreenshotStep(
        QStringLiteral("custom-sql-insert-parameter"), [](TfmMain& AMain) -> QWidget* {
            TfmCustomSqls* window = AMain.Ui().OpenWindow<TfmCustomSqls>();
            // Works on whatever query is selected at that moment, as its parameter kinds fill the
            // dialog. Without one there is no dialog to show.
            TCustomSql* sql = window ? window->CurrentSql() : nullptr;
            if (!sql)
                return nullptr;
            auto* dialog = new TfmCustomSqlInsertParamDialog(sql->ParamKinds(), &AMain);
            dialog->SetEditValue(QStringLiteral("date.From"));
            // Non-modal, so the tour can go on while the dialog is open. It is made with new and
            // handed to FreeAfterScreenshot, as it has to outlive this function.
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
            QApplication::processEvents();
            FreeAfterScreenshot(dialog);
            return dialog;
        });
}

}  // namespace tb
