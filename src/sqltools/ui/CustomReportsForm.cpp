/*
 * Lists the custom reports found in the reports directory as icons and lets the user add, rename,
 * delete, edit and show them. The directory is the source of truth: after a change on the drive
 * the list is filled again and the selection set anew by name or row. The commands take their
 * report from the current item and, where they change something, check the right once more.
 * Changes are announced by a posted event, whose number lets this window tell its own from those
 * of others. The end of the code registers the window's command and the screenshot steps, which
 * build on each other.
 */
#include "sqltools/ui/CustomReportsForm.h"

#include "access/ui/UserAccessUi.h"
#include "app/CommandGlyph.h"
#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/StringDialog.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ui/DialogCustomReportCustomizeSqlLinks.h"
#include "sqltools/ui/ReportCommandAction.h"
#include "sqltools/ui/ReportDesigner.h"
#include "sqltools/ui/ReportEdit.h"
#include "sqltools/ui/ReportService.h"
#include "ui/SharedChild.h"

#include <QtCore/QDir>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>

namespace tb {

namespace {

// Holds the report's name. Lookups read it from here and not from the visible text of the item.
constexpr int kCustomReportsNameRole = Qt::UserRole + 1;

}  // namespace

TfmCustomReportsForm::TfmCustomReportsForm()
    : TfmChildBase(nullptr, QStringLiteral("Custom Reports"))
{
    CheckAccessGranted(kCustomReportViewRight);
    setObjectName(QStringLiteral("fmCustomReportsForm"));
    setWindowTitle(QStringLiteral("Custom Reports"));
    // ShowRelation joins this path and a report name without a separator, so the path has to end
    // with one.
    FRoot = RequireReportService().ReportsDir();
    // mkpath() also succeeds when the directory is already there. On failure the constructor
    // throws, so no window comes into being without a directory to work on.
    if (!QDir().mkpath(FRoot)) {
        const EInOutError error(QStringLiteral("Cannot create custom reports directory"));
        LogException(error, QStringLiteral("TfmCustomReportsForm.FormCreate"));
        throw error;
    }

    auto* bar = new QToolBar(QStringLiteral("Reports"), this);
    bar->setObjectName(QStringLiteral("tbReports"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("lvReports"));
    FList->setViewMode(QListView::IconMode);
    FList->setIconSize(QSize(48, 48));
    FList->setGridSize(QSize(150, 100));
    FList->setResizeMode(QListView::Adjust);
    FList->setMovement(QListView::Static);
    FList->setWordWrap(true);
    // The context menu is made of the actions added to the list, so the addActions() call below
    // also sets the menu and its order.
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    setCentralWidget(FList);

    FAdd = MakeAction("AddNewReportAC", QStringLiteral("&New report"),
        QStringLiteral("Add new report"), QStringLiteral("si_add"),
        QKeySequence(Qt::CTRL | Qt::Key_N), &TfmCustomReportsForm::AddNewReport);
    FRename = MakeAction("EditReportNameAC", QStringLiteral("&Rename"),
        QStringLiteral("Rename selected report (F2)"), QStringLiteral("si_edit"),
        QKeySequence(Qt::Key_F2), &TfmCustomReportsForm::RenameReport);
    FDelete = MakeAction("DeleteReportAC", QStringLiteral("&Delete report"),
        QStringLiteral("Delete report (Del)"), QStringLiteral("si_delete"),
        QKeySequence(Qt::Key_Delete), &TfmCustomReportsForm::DeleteReport);
    FEdit = MakeAction("EditReportAC", QStringLiteral("&Edit report"),
        QStringLiteral("Edit selected report"), QStringLiteral("si_design"), {},
        &TfmCustomReportsForm::EditReport);
    // This action is made last on purpose: UpdateActions takes a null FRun as the sign that the
    // actions are not complete yet.
    FRun = MakeAction("RunReportAC", QStringLiteral("&Show report"),
        QStringLiteral("Show report (F9)"), QStringLiteral("si_preview"), QKeySequence(Qt::Key_F9),
        &TfmCustomReportsForm::RunReport);

    bar->addAction(FAdd);
    bar->addSeparator();
    bar->addAction(FRename);
    bar->addAction(FDelete);
    bar->addSeparator();
    bar->addAction(FEdit);
    bar->addSeparator();
    bar->addAction(FRun);
    // A widget holds the same action only once, so each dividing line in the menu needs an action
    // of its own.
    const auto separator = [this] {
        auto* line = new QAction(FList);
        line->setSeparator(true);
        return line;
    };
    // Adding the actions here is also what makes their keys work, since a widget shortcut acts
    // only while a widget that holds the action has the focus.
    FList->addActions({FRun, FEdit, separator(), FAdd, FRename, FDelete});

    connect(FList, &QListWidget::currentItemChanged, this, [this] { UpdateActions(); });
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        LogStr(QStringLiteral("Preparing report (%1)").arg(FList->currentRow()),
            QStringLiteral("TfmCustomReportsForm.lvReportsDblClick"));
        // Goes through the action and not straight to RunReport, so a disabled command does
        // nothing on a double click either.
        FRun->trigger();
        QApplication::restoreOverrideCursor();
    });
    FillReports();
    // The first filling has no earlier selection to restore, so the first report is chosen here.
    if (FList->count() > 0)
        FList->setCurrentRow(0);
    // The list's signals are blocked while it is filled, so the state of the actions is set once
    // by hand.
    UpdateActions();
}

TfmCustomReportsForm::~TfmCustomReportsForm() = default;

QAction* TfmCustomReportsForm::MakeAction(const char* AName, const QString& ACaption,
    const QString& AHint, const QString& AImage, const QKeySequence& AKey,
    void (TfmCustomReportsForm::*AHandler)())
{
    // The handler is a pointer to a member function and is bound to this window here.
    // UpdateActions is handed over as well, so the maker of the action can have the states
    // refreshed.
    QAction* action = MakeReportCommandAction(
        this, AName, ACaption, AHint, QStringLiteral("TfmCustomReportsForm"),
        [this, AHandler] { (this->*AHandler)(); }, [this] { UpdateActions(); });
    action->setIcon(CommandGlyph(ACaption, AImage));
    action->setShortcut(AKey);
    // The keys act in the list.
    action->setShortcutContext(Qt::WidgetShortcut);
    return action;
}

void TfmCustomReportsForm::ReinitChildForm()
{
    TfmChildBase::ReinitChildForm();
    // The right to view may have gone since the window was made, in which case the window closes
    // instead of refreshing.
    if (!AccessGranted(kCustomReportViewRight)) {
        // Queued: the window may be in the middle of its creation.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    UpdateActions();
}

void TfmCustomReportsForm::showEvent(QShowEvent* AEvent)
{
    TfmChildBase::showEvent(AEvent);
    // The rights are checked again each time the window is shown, not only when it is built.
    ReinitChildForm();
}

void TfmCustomReportsForm::UpdateActions()
{
    if (!FRun)
        return;
    // Showing a report needs a selection only, while renaming, deleting and editing need the right
    // to change reports as well. A new report needs the right but no selection.
    const bool modify = AccessGranted(kCustomReportRight);
    const bool selected = FList->currentItem() != nullptr;
    FAdd->setEnabled(modify);
    FRename->setEnabled(selected && modify);
    FDelete->setEnabled(selected && modify);
    FEdit->setEnabled(selected && modify);
    FRun->setEnabled(selected);
}

void TfmCustomReportsForm::ShowRelation(QListWidgetItem* AItem) const
{
    // The position in this table is the relation number, so the order must match the values that
    // ReadReportRelation gives, 0 to 3.
    static const char* const pictures[] = {
        "si_pages", "si_product_entity", "si_customer_entity", "si_order_entity"};
    const QString name = AItem->data(kCustomReportsNameRole).toString();
    int relation = int(ReadReportRelation(FRoot + name));
    // A number outside the table falls back to the plain picture: 5 becomes 0 and shows
    // "si_pages". This also keeps the index below within the array.
    if (relation < 1 || relation > 3)
        relation = 0;
    const QString image = QString::fromLatin1(pictures[relation]);
    const QIcon icon = SharedIcon(image);
    AItem->setIcon(icon.isNull() ? CommandGlyph(name, image) : icon);
    AItem->setData(RelationRole, relation);
}

void TfmCustomReportsForm::FillReports()
{
    // The name has to be read before clear(), which removes the current item. A report that is no
    // longer there leaves nothing selected.
    const QString selected = SelectedReport();
    // Without the block, emptying and filling the list would run UpdateActions again and again on
    // half-filled contents.
    const QSignalBlocker block(FList);
    FList->clear();
    for (const QString& name : GetCustomReportsList(FRoot)) {
        auto* item = new QListWidgetItem(name, FList);
        item->setData(kCustomReportsNameRole, name);
        item->setToolTip(name);
        ShowRelation(item);
    }
    SelectReport(selected);
}

QString TfmCustomReportsForm::SelectedReport() const
{
    const QListWidgetItem* item = FList->currentItem();
    return item ? item->data(kCustomReportsNameRole).toString() : QString();
}

// Looks for the exact name, letter case included. When it is not found, the selection stays as it
// was.
bool TfmCustomReportsForm::SelectReport(const QString& AName)
{
    for (int row = 0; row < FList->count(); ++row) {
        if (FList->item(row)->data(kCustomReportsNameRole).toString() == AName) {
            FList->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TfmCustomReportsForm::RefreshRelationPictures()
{
    for (int row = 0; row < FList->count(); ++row)
        ShowRelation(FList->item(row));
}

// AName carries the suggestion in and the answer out. It may already be overwritten when the
// result is false, so the callers pass a copy and use it only on true.
bool TfmCustomReportsForm::AskName(QString& AName, bool ARename)
{
    const QString refused = ARename ? cvCannotRenameReport : cvCannotCreateReportWithThisName;
    // A copy of the old name is needed because AName takes the dialog's answer before the last
    // check runs.
    const QString except = ARename ? AName : QString();
    const auto allowed = [this, except](const QString& AValue) {
        // The second test refuses a rename to the same name. For a new report the exception is
        // empty, so the same test refuses an empty name.
        return CanCreateReportFolder(FRoot, AValue, except) && AValue != except;
    };
    TfmStringDialog dialog(this);
    PrepareStringDialog(dialog, AName, cvReportName, SharedIcon(QStringLiteral("si_custom_report")),
        false, 0, ARename ? cvChangeReportName : cvCreateNewReportAndSpecifyItsName,
        ARename ? cvModifyReportName : cvNewReportName,
        [allowed, refused](
            const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText) {
            // An allowed name leaves AValid as the dialog passed it in; only a refusal is written.
            if (allowed(AValue))
                return;
            AValid = false;
            AErrorText = refused;
            AErrorCaption = cvAReportWithThisNameAlreadyExists;
        });
    if (Ui().Questions().RunDialog(dialog) != QDialog::Accepted)
        return false;
    AName = dialog.EditValue();
    // A dialog answered without its own check (a script) is checked here.
    if (!allowed(AName)) {
        ShowMessageError(refused + QLatin1Char('\n') + cvAReportWithThisNameAlreadyExists);
        return false;
    }
    return true;
}

void TfmCustomReportsForm::AddNewReport()
{
    if (!AccessGranted(kCustomReportRight))
        return;
    QString name;
    if (!AskName(name, false))
        return;
    CreateReportFolder(FRoot, name);
    // The new folder must be in the list before it can be selected, and the queued call below
    // edits whatever is selected when it runs.
    FillReports();
    SelectReport(name);
    FList->setFocus();
    // The editor opens on the new, empty report once this command is over.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This runs from the event loop after the command has returned, so nothing around the
            // command can catch its exceptions. They are logged and shown here instead of leaving
            // an event handler.
            try {
                EditReport();
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TfmCustomReportsForm.WMEditReport"));
                ShowMessageError(ExceptionText(e));
            }
        },
        Qt::QueuedConnection);
}

void TfmCustomReportsForm::RenameReport()
{
    const QString old = SelectedReport();
    if (old.isEmpty() || !AccessGranted(kCustomReportRight))
        return;
    // The dialog works on a copy, since the old name is still needed as the source of the rename.
    QString name = old;
    if (!AskName(name, true))
        return;
    try {
        RenameReportFolder(FRoot, old, name);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomReportsForm.EditReportNameACExecute"));
        // The list shows what is on the drive, not what was asked for.
        FillReports();
        ShowMessageError(cvCannotRenameReport + QLatin1Char('\n') + ExceptionText(e));
        return;
    }
    // Filling the list looks for the old name, which is gone by now, so the new one is selected
    // explicitly.
    FillReports();
    SelectReport(name);
    // The list is already up to date here. The number 123 makes event() pass over this window's
    // own notice.
    PostCustomReportsChanged(123);
}

void TfmCustomReportsForm::DeleteReport()
{
    const QString name = SelectedReport();
    // The question comes last, so the user is asked only when there is a report selected and the
    // right to delete it.
    if (name.isEmpty() || !AccessGranted(kCustomReportRight)
        || !Ui().Questions().ConfirmDeleteReport())
        return;
    // The row is noted before the deletion, as filling the list anew loses it.
    const int row = FList->currentRow();
    try {
        DeleteReportFolder(FRoot, name);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCustomReportsForm.DeleteReportACExecute"));
        FillReports();
        ShowMessageError(ExceptionText(e));
        return;
    }
    FillReports();
    // The report that moved up into the row is selected, or the last one when the end was deleted:
    // of five reports, deleting row 4 leaves four, and min(4, 3) gives row 3. An empty list is
    // left without a selection.
    if (FList->count() > 0)
        FList->setCurrentRow(std::min(row, FList->count() - 1));
    PostCustomReportsChanged(123);
}

TfmReportEdit* TfmCustomReportsForm::ReportEditor() const
{
    return Ui().OpenWindow<TfmReportEdit>();
}

void TfmCustomReportsForm::EditReport()
{
    const QString name = SelectedReport();
    if (name.isEmpty() || !AccessGranted(kCustomReportRight))
        return;
    // The open editor saves what it holds as it closes.
    if (TfmReportEdit* open = ReportEditor()) {
        // Closing may delete the editor, its frame or both, so both are watched by guarded
        // pointers and touched afterwards only if they still exist.
        const QPointer<QMdiSubWindow> frame = open->SubWindow();
        const QPointer<TfmReportEdit> editor = open;
        open->close();
        if (frame)
            frame->close();
        else if (editor)
            editor->deleteLater();
        // Carries out pending deletions now instead of on return to the event loop, so an old
        // editor waiting for deletion is gone before the new one is created.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TfmReportEdit* editor = TfmChildBase::Create<TfmReportEdit>(Ui());
    try {
        editor->SetEditReportName(name);
    } catch (...) {
        // The editor has not been handed to a window frame yet, so a failed load must free it here
        // before the error goes on to the caller.
        delete editor;
        throw;
    }
    ShowChildMaximized(Ui(), editor);
}

void TfmCustomReportsForm::RunReport()
{
    const QString name = SelectedReport();
    if (name.isEmpty())
        return;
    // Without a report service the command quietly does nothing.
    if (IReportService* service = ReportService())
        service->ShowCustomReport(name, {}, {});
}

bool TfmCustomReportsForm::event(QEvent* AEvent)
{
    // A notice from elsewhere renews only the pictures, because a report's relation may have
    // changed. The list of names is not read again.
    if (AEvent->type() == TCustomReportsChangedEvent::EventType()) {
        // 123 comes from this window itself.
        if (static_cast<TCustomReportsChangedEvent*>(AEvent)->WordParam() != 123)
            RefreshRelationPictures();
        return true;
    }
    return TfmChildBase::event(AEvent);
}

TfmCustomReportsForm* ShowCustomReports(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmCustomReportsForm>(AUi);
}

void RegisterCustomReportsWindow(TUiServices& AUi)
{
    // The command keeps a reference to AUi, so the services must live as long as the command can
    // be called.
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowCustomReports"),
        GuardedWindowOpener(
            QStringLiteral("acShowCustomReports"), [&AUi] { ShowCustomReports(AUi); }));
    AddScreenshotCommandStep(QStringLiteral("custom-reports"),
        QStringLiteral("acShowCustomReports"), [](TfmMain& AMain) -> QWidget* {
            if (TfmCustomReportsForm* window = AMain.Ui().OpenWindow<TfmCustomReportsForm>())
                window->SelectReport(QStringLiteral("Invoice"));
            return nullptr;
        });
    // The editor on the invoice's detail lines.
    AddScreenshotStep(QStringLiteral("report-editor-sql"), [](TfmMain& AMain) -> QWidget* {
        // Works on the list window that the step before has opened; without that window or the
        // "Invoice" report the step ends with nothing done.
        TfmCustomReportsForm* window = AMain.Ui().OpenWindow<TfmCustomReportsForm>();
        if (!window || !window->SelectReport(QStringLiteral("Invoice")))
            return nullptr;
        try {
            window->EditReport();
            // EditReport returns without an editor when the right to change reports is missing, so
            // the editor is looked up and tested.
            if (TfmReportEdit* editor = window->ReportEditor()) {
                editor->SelectSql(1);
                QApplication::processEvents();
            }
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("RegisterCustomReportsWindow"));
        }
        return nullptr;
    });
    // The links of the invoice's queries, with the first detail selected.
    AddScreenshotStep(QStringLiteral("report-sql-links"), [](TfmMain& AMain) -> QWidget* {
        // Uses the editor left open by the "report-editor-sql" step, as does the designer step
        // further down.
        TfmReportEdit* editor = AMain.Ui().OpenWindow<TfmReportEdit>();
        if (!editor)
            return nullptr;
        try {
            // The queries are prepared before the dialog is built on the same report, so its nodes
            // can be looked up below.
            editor->Report().PrepareSqlsForDesign();
            auto* dialog = new TfmDialogCustomReportCustomizeSqlLinks(&AMain, editor->Report());
            // Shown without blocking, because the step has to go on, select a node and return the
            // dialog.
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
            dialog->SelectNode(dialog->NodeOf(QStringLiteral("order_product")));
            dialog->LinkEdit()->Show(dialog->SelectedNode());
            QApplication::processEvents();
            // The dialog must outlive this function, as it is returned, so its release is left to
            // this call.
            FreeAfterScreenshot(dialog);
            return dialog;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("RegisterCustomReportsWindow"));
        }
        return nullptr;
    });
    // The invoice in the band designer, a line of its details selected.
    AddScreenshotStep(QStringLiteral("report-designer"), [](TfmMain& AMain) -> QWidget* {
        TfmReportEdit* editor = AMain.Ui().OpenWindow<TfmReportEdit>();
        if (!editor)
            return nullptr;
        // The designer's page is brought to the front before the designer is asked for.
        editor->Pages()->setCurrentIndex(1);
        if (auto* designer = qobject_cast<TfmReportDesigner*>(editor->Designer())) {
            // Stops at the first detail band that holds an object and selects that object alone.
            // Empty bands are passed over, since first() needs a list with content.
            for (const TReportBand& band : designer->Page()->bands)
                if (band.kind == TReportBandKind::DetailData && !band.objects.isEmpty()) {
                    designer->SelectObjects({band.objects.first().name});
                    break;
                }
        }
        QApplication::processEvents();
        return nullptr;
    });
}

}  // namespace tb
