/*
 * Ties a list of records to its editor and toolbar, turning button clicks, keys and change events
 * into calls on them. Construction takes two steps: the constructor stores its arguments, then
 * CreateController builds displayer, editor, binder and toolbar in a fixed order. The editor's id
 * list is the shared selection, read by captions, enabled states, bulk commands, reports and
 * stored SQL parameters. The binder reports selection changes to OnBinderEdit and is switched off
 * while the displayer refreshes. The dialog, report, clipboard and toolbar services are optional,
 * and a button whose service is absent is not added.
 */
#include "ui/ControllerBaseEntity.h"

#include "ui/SearchDialog.h"

#include "app/ConnectionSplash.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridView.h"
#include "ui/EditorBinder.h"
#include "ui/EntityEditor.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"

#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include <exception>

namespace tb {

// Splits the text into single caption, bulk caption, single hint and bulk hint, one per line.
// Missing lines fall back: "Delete\nDelete (%d)" gives the captions "Delete" and "Delete (%d)",
// and each hint repeats its caption. A single line fills all four fields, and lines after the
// fourth are ignored.
void ParseInscription(TInscription& AInscription, const QString& AText)
{
    QString text = AText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A named text that was not read through the text store keeps its "\n" as two characters.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    AInscription.Single = lines.value(0);
    AInscription.Multi = lines.size() > 1 ? lines.at(1) : lines.value(0);
    AInscription.SingleHint = lines.size() > 2 ? lines.at(2) : AInscription.Single;
    AInscription.MultiHint = lines.size() > 3 ? lines.at(3) : AInscription.Multi;
}

void TDynamicBarItems::AddDynamicBarItem(
    QAction* AItem, const TInscription& AInscription, const QString& AShortCut)
{
    // The leading space parts the shortcut from the hint that SetProperties puts before it, as in
    // "Delete selected record (Delete)".
    append({AInscription, QStringLiteral(" ") + AShortCut, AItem});
}

// No selection reads like a selection of one. For three records "Edit (%d)" becomes "Edit (3)";
// the replacement works on a copy, because the stored template must keep its placeholder for the
// next count.
void TDynamicBarItems::SetProperties(int ASelectionCount)
{
    for (const TDynamicBarItem& item : std::as_const(*this)) {
        if (!item.Item)
            continue;
        if (ASelectionCount <= 1) {
            item.Item->setText(item.Inscription.Single);
            item.Item->setToolTip(item.Inscription.SingleHint + item.ShortCut);
        } else {
            const QString count = QString::number(ASelectionCount);
            item.Item->setText(
                QString(item.Inscription.Multi).replace(QStringLiteral("%d"), count));
            item.Item->setToolTip(
                QString(item.Inscription.MultiHint).replace(QStringLiteral("%d"), count)
                + item.ShortCut);
        }
    }
}

// Key_R with Control gives "(Ctrl+R)". Delete is the one key spelled out by name; any other is
// turned into a character by its code, which works for letters and digits because Qt gives those
// keys their character codes.
QString ShortCutText(int AKey, Qt::KeyboardModifiers AModifiers)
{
    QString text;
    if (AModifiers & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (AModifiers & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    if (AModifiers & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    text += AKey == Qt::Key_Delete ? QStringLiteral("Delete") : QString(QChar(AKey)).toUpper();
    return QLatin1Char('(') + text + QLatin1Char(')');
}

// Builds nothing yet: a virtual call made in a constructor would not reach a subclass's override,
// and CreateController depends on such overrides, CreateBinder among them.
TControllerBaseEntity::TControllerBaseEntity(QObject* AOwner,
    TControllerBaseEntity* ALinkedController, QWidget* AEditorPanel, QWidget* ADisplayerParent)
    : TConnectionInfoComponent(AOwner), FOwnerForm(AOwner), FLinkedAtCreation(ALinkedController),
      FEditorPanel(AEditorPanel), FDisplayerParent(ADisplayerParent)
{
}

TControllerBaseEntity::~TControllerBaseEntity()
{
    // The stored SQL service must not call a controller that is going.
    if (FCustomSqlRegistered)
        if (ICustomSqlToolbarService* service = CustomSqlToolbarService())
            service->UnregisterCustomSqlToolbar(this);
    // The order follows who uses whom. The bar items refer to toolbar actions of the displayer,
    // the binder was built on both the editor and the displayer, and the displayer was handed a
    // pointer to the search controller, so that one goes last.
    FDynamicBarItems.clear();
    FBinder.reset();
    FEditor.reset();
    FDisplayer.reset();
    FSearchController.reset();
}

// Call this once, right after construction. Most other methods use the displayer, the editor or
// the binder without testing them, and those exist only from here on.
void TControllerBaseEntity::CreateController()
{
    // A class named TControllerOrder gets the object name ControllerOrder, and its displayer is
    // called ControllerOrderDisplayer.
    QString name = ClassName();
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    setObjectName(name);
    FDisplayer.reset(
        GetDisplayerClass()(this, FDisplayerParent, name + QStringLiteral("Displayer")));
    FSearchController = std::make_unique<TSearchDialogController>(this, GetSearchDisplayerClass());
    FDisplayer->SwitchOnSearch(FSearchController.get());
    // These handlers use the binder, which is made a few steps later, so nothing may refresh the
    // displayer before CreateBinder has run.
    FDisplayer->SetOnBeforeRefreshData([this](QObject* s) { BeforeRefresh(s); });
    FDisplayer->SetOnBeforeRefreshRecord([this](QObject* s) { BeforeRefresh(s); });
    FDisplayer->SetOnAfterRefreshData([this](QObject* s) { AfterRefresh(s); });
    FDisplayer->SetOnAfterRefreshRecord([this](QObject* s) { AfterRefresh(s); });
    // The editor has to exist before the binder, which is built on it, and before the toolbar,
    // whose buttons ask it for the permission id.
    FEditor = GetEditorClass()(FOwnerForm, FEditorPanel);
    FBinder = CreateBinder();
    FDisplayer->BarManager()->BeginUpdate();
    BuildToolbar();
    FDisplayer->BarManager()->FinalizeCreation();
    FDisplayer->BarManager()->EndUpdate();
    // Gives the buttons their wording for one record until OnBinderEdit supplies the real count.
    FDynamicBarItems.SetProperties(1);
    // Linking comes before the first load below, so the displayer already has the master's id list
    // when it reads its rows.
    if (FLinkedAtCreation)
        LinkToController(FLinkedAtCreation);
    AfterCreate();
    if (!FDisplayer->IsInitialyRefreshed())
        FDisplayer->RefreshData();
    HookDisplayerEvents();
    // Subscribing comes last, so that a change event finds a controller with all its parts. An
    // empty set means the list does not follow changes made elsewhere.
    const TEntityChanges subscription = GetEntityChangesSubscription();
    if (!subscription.IsEmpty()) {
        PubSubEntityChange()->Subscribe(
            TEntityChangeEvent(this, &TControllerBaseEntity::OnEntityChange), subscription);
        FSubscribed = true;
    }
}

TInscription TControllerBaseEntity::GetEditInscription() const
{
    TInscription inscription;
    ParseInscription(
        inscription, QStringLiteral("Edit selected record\nEdit %d selected records in bulk"));
    return inscription;
}

TInscription TControllerBaseEntity::GetDeleteInscription() const
{
    TInscription inscription;
    ParseInscription(
        inscription, QStringLiteral("Delete selected record\nDelete %d selected records"));
    return inscription;
}

TInscription TControllerBaseEntity::GetDeleteConfirmationInscription() const
{
    TInscription inscription;
    ParseInscription(inscription,
        QStringLiteral("Are you sure you want to delete selected record ?\n"
                       "Are you sure you want to delete %d selected records ?"));
    return inscription;
}

// Without an editor this gives -1, the same value that the refresh and edit buttons pass in place
// of a permission id.
int TControllerBaseEntity::Permission() const
{
    return FEditor ? FEditor->UserAccessPermissionId() : -1;
}

// An optional button needs two things: the class names or relation tested here, and a registered
// service, which each Add method tests for itself.
void TControllerBaseEntity::BuildToolbar()
{
    AddRefreshButton();
    AddInsertButton();
    AddEditButton();
    AddDeleteButton();
    if (!GetExportModelClass().isEmpty())
        AddExportButton();
    if (!GetImportModelClass().isEmpty())
        AddImportButton();
    if (!GetMassChangerModelClass().isEmpty())
        AddMassChangerButton();
    // Copy, Paste and Clone come together or not at all, since Clone is a copy followed by a paste
    // and needs both model classes.
    if (!GetCopyModelClass().isEmpty() && !GetPasteModelClass().isEmpty()) {
        AddCopyButton();
        AddPasteButton();
        AddCloneButton();
    }
    if (GetReportRelation() != crrNoRelation && !GetReportIdListParamName().isEmpty())
        AddReportsButton();
    // A non-null button proves that the service is there, so the next line can use it directly.
    // The flag makes the destructor unregister this controller.
    if (CustomSqlRelation() != csrNone && AddCustomSqlButton()) {
        CustomSqlToolbarService()->RegisterCustomSqlToolbar(CustomSqlRelation(), this);
        FCustomSqlRegistered = true;
    }
}

// AGlyph is the stem of two image names: "si_copy" stands for "si_copy_16_png" and
// "si_copy_32_png". Buttons made here carry the editor's permission id.
QAction* TControllerBaseEntity::AddSharedButton(const QString& AName, const QString& AGlyph,
    const QString& ACaption, bool ABeginGroup, TBarPaintStyle AStyle, std::function<void()> AClick)
{
    TTbBarManager* bars = FDisplayer->BarManager();
    QAction* button = bars->AddButtonToMainBar(AGlyph + QStringLiteral("_16_png"),
        AGlyph + QStringLiteral("_32_png"), Permission(), ABeginGroup, true, AName, {}, ACaption,
        std::move(AClick));
    bars->SetPaintStyle(button, AStyle);
    return button;
}

QAction* TControllerBaseEntity::AddExportButton()
{
    if (!ExportDialogService())
        return nullptr;
    return AddSharedButton(QStringLiteral("ExportData"), QStringLiteral("si_export"),
        GetStringConstant(QStringLiteral("cvExportData"), QStringLiteral("Export Data")), true,
        TBarPaintStyle::CaptionAndGlyph, [this] { ExportClick(); });
}

QAction* TControllerBaseEntity::AddImportButton()
{
    if (!ImportDialogService())
        return nullptr;
    return AddSharedButton(QStringLiteral("ImportData"), QStringLiteral("si_import"),
        GetStringConstant(QStringLiteral("cvImportData"), QStringLiteral("Import Data")), true,
        TBarPaintStyle::CaptionAndGlyph, [this] { ImportClick(); });
}

QAction* TControllerBaseEntity::AddMassChangerButton()
{
    if (!MassChangerDialogService())
        return nullptr;
    // Kept in a field because OnBinderEdit enables or disables the button with the selection.
    FBarButtonMassChanger =
        AddSharedButton(QStringLiteral("MassChanger"), QStringLiteral("si_products_mass_change"),
            GetStringConstant(QStringLiteral("cvMassChanger"), QStringLiteral("Mass Changer")),
            true, TBarPaintStyle::CaptionAndGlyph, [this] { MassChangeClick(); });
    return FBarButtonMassChanger;
}

// Copy, Paste and Clone show their glyphs alone: their captions are the hints.

QAction* TControllerBaseEntity::AddCopyButton()
{
    if (!CopyPasteService())
        return nullptr;
    FBarButtonCopy = AddSharedButton(QStringLiteral("CopyData"), QStringLiteral("si_copy"),
        GetStringConstant(QStringLiteral("cvCopy"), QStringLiteral("Copy")), true,
        TBarPaintStyle::Standard, [this] { CopyClick(); });
    return FBarButtonCopy;
}

QAction* TControllerBaseEntity::AddPasteButton()
{
    if (!CopyPasteService())
        return nullptr;
    FBarButtonPaste = AddSharedButton(QStringLiteral("PasteData"), QStringLiteral("si_paste"),
        GetStringConstant(QStringLiteral("cvPaste"), QStringLiteral("Paste")), false,
        TBarPaintStyle::Standard, [this] { PasteClick(); });
    // Records copied in another window or program can be pasted at once,
    // and no longer once something else took the clipboard.
    UpdatePasteButton();
    // With this object as the context, Qt drops the connection when the controller is destroyed,
    // so a later clipboard change cannot reach a deleted object.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
        [this] { UpdatePasteButton(); });
    return FBarButtonPaste;
}

QAction* TControllerBaseEntity::AddCloneButton()
{
    if (!CopyPasteService())
        return nullptr;
    FBarButtonClone = AddSharedButton(QStringLiteral("CloneData"), QStringLiteral("si_clone"),
        GetStringConstant(QStringLiteral("cvClone"), QStringLiteral("Clone")), false,
        TBarPaintStyle::Standard, [this] { CloneClick(); });
    return FBarButtonClone;
}

QMenu* TControllerBaseEntity::AddReportsButton()
{
    if (!ReportService())
        return nullptr;
    FReportsMenu = FDisplayer->BarManager()->AddSubMenuToMainBar(QStringLiteral("si_report_16_png"),
        QStringLiteral("si_report_32_png"), -1, true, true, QStringLiteral("Reports"),
        GetStringConstant(QStringLiteral("cvReports"), QStringLiteral("Reports")));
    FillReportsMenu(FReportsMenu);
    return FReportsMenu;
}

void TControllerBaseEntity::FillReportsMenu(QMenu* AMenu)
{
    IReportService* service = ReportService();
    if (!AMenu || !service)
        return;
    const QStringList reports = service->GetCustomReportsByRelation(GetReportRelation());
    // With no reports the menu is hidden and the method returns before clearing it; older entries
    // stay out of sight until a later call finds reports again.
    AMenu->menuAction()->setVisible(!reports.isEmpty());
    if (reports.isEmpty())
        return;
    // The menu owns its entries: clearing it frees them.
    AMenu->clear();
    for (const QString& report : reports)
        AddReportMenuItem(AMenu, report);
}

QAction* TControllerBaseEntity::AddReportMenuItem(QMenu* AMenu, const QString& AReportName)
{
    auto* item = new QAction(AReportName, AMenu);
    // The name itself, not the caption: an "&" in a name is no mnemonic.
    item->setData(AReportName);
    AMenu->addAction(item);
    // The selection is read at the click, not when the menu is filled. The condition holds only an
    // operator and its operand, and the parameter name is handed over separately.
    QObject::connect(item, &QAction::triggered, this, [this, item] {
        IReportService* service = ReportService();
        if (!service)
            return;
        // Without a selection the report takes every row, never " IN () ".
        const QString condition = FEditor->IdList().Count() == 0
            ? QStringLiteral(" <> -1")
            : QStringLiteral(" IN (%1) ").arg(FEditor->IdList().ToString());
        service->ShowCustomReport(item->data().toString(), GetReportIdListParamName(), condition);
    });
    return item;
}

QMenu* TControllerBaseEntity::AddCustomSqlButton()
{
    if (!CustomSqlToolbarService())
        return nullptr;
    FBarButtonCustomSql =
        FDisplayer->BarManager()->AddSubMenuToMainBar(QStringLiteral("si_custom_sql_16_png"),
            QStringLiteral("si_custom_sql_32_png"), -1, true, true, QStringLiteral("CustomSql"),
            GetStringConstant(QStringLiteral("cvCustomSqls"), QStringLiteral("Custom SQLs")));
    // Shown by the service once it holds a stored SQL of the relation.
    FBarButtonCustomSql->menuAction()->setVisible(false);
    return FBarButtonCustomSql;
}

// BuildToolbar does not call this, so whoever wants the menu has to, and only after the displayer
// has been created.
QMenu* TControllerBaseEntity::AddAddonsButton(int AFormId)
{
    IPluginToolbarService* service = PluginToolbarService();
    if (!service)
        return nullptr;
    TTbBarManager* bars = FDisplayer->BarManager();
    FAddonsMenu = bars->AddSubMenuToMainBar(QStringLiteral("si_plugin_16_png"),
        QStringLiteral("si_plugin_32_png"), -1, true, true, QStringLiteral("Addons"),
        GetStringConstant(QStringLiteral("cvAddons"), QStringLiteral("Addons")));
    // Shown by the service when an add-on puts a command into it.
    FAddonsMenu->menuAction()->setVisible(false);
    // The selection test is passed as a callback, so the service can ask for the state of the
    // moment instead of the one at registration.
    service->RegisterPluginToolbar(
        AFormId, bars->MainBar(), [this] { return HasSelection(); }, FAddonsMenu);
    return FAddonsMenu;
}

QAction* TControllerBaseEntity::AddRefreshButton()
{
    TTbBarManager* bars = FDisplayer->BarManager();
    QAction* button = bars->AddButtonToMainBar(QStringLiteral("si_refresh_blue_16_png"),
        QStringLiteral("si_refresh_blue_32_png"), -1, false, true,
        QStringLiteral("RefreshEntityButton"),
        GetRefreshCaption() + QStringLiteral(" ") + ShortCutText(Qt::Key_R, Qt::ControlModifier),
        GetRefreshCaption(), [this] { RefreshClick(); });
    // The one button every list has: its glyph says enough.
    bars->SetPaintStyle(button, TBarPaintStyle::Standard);
    return button;
}

QAction* TControllerBaseEntity::AddInsertButton()
{
    return FDisplayer->BarManager()->AddButtonToMainBar(QStringLiteral("si_add_16_png"),
        QStringLiteral("si_add_32_png"), Permission(), true, true,
        QStringLiteral("InsertEntityButton"),
        GetInsertCaption() + QStringLiteral(" ") + ShortCutText(Qt::Key_N, Qt::ControlModifier),
        GetInsertCaption(), [this] { InsertClick(); });
}

// Passes -1 where Insert and Delete pass the permission id; EditClick checks the access itself.
QAction* TControllerBaseEntity::AddEditButton()
{
    const TInscription inscription = GetEditInscription();
    FBarButtonEdit = FDisplayer->BarManager()->AddButtonToMainBar(QStringLiteral("si_edit_16_png"),
        QStringLiteral("si_edit_32_png"), -1, false, true, QStringLiteral("EditEntityButton"),
        inscription.SingleHint, inscription.Single, [this] { EditClick(); });
    // As a dynamic item the button gets new text and a new hint whenever the selection count
    // changes; the hint given above lacks the shortcut until SetProperties first runs.
    FDynamicBarItems.AddDynamicBarItem(
        FBarButtonEdit, inscription, ShortCutText(Qt::Key_E, Qt::ControlModifier));
    return FBarButtonEdit;
}

QAction* TControllerBaseEntity::AddDeleteButton()
{
    const TInscription inscription = GetDeleteInscription();
    FBarButtonDelete = FDisplayer->BarManager()->AddButtonToMainBar(
        QStringLiteral("si_delete_16_png"), QStringLiteral("si_delete_32_png"), Permission(), true,
        true, QStringLiteral("DeleteEntityButton"), inscription.SingleHint, inscription.Single,
        [this] { DeleteClick(); });
    FDynamicBarItems.AddDynamicBarItem(
        FBarButtonDelete, inscription, ShortCutText(Qt::Key_Delete, {}));
    return FBarButtonDelete;
}

// TControllerOptionValue gives "option value". A capital that follows another capital starts no
// new word, so TControllerSEOGroup gives "seogroup". A name without the prefix is split up whole.
QString TControllerBaseEntity::EditorName() const
{
    QString name = ClassName();
    const QString prefix = QStringLiteral("TController");
    if (name.startsWith(prefix))
        name.remove(0, prefix.size());
    QString words;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A capital after a small letter starts a word ("OptionValue").
        if (i > 0 && name.at(i).isUpper() && name.at(i - 1).isLower())
            words += u' ';
        words += name.at(i).toLower();
    }
    return words;
}

// Before the editor exists this answers false, so it can be asked at any time.
bool TControllerBaseEntity::HasSelection() const
{
    return FEditor && FEditor->IdList().Count() > 0;
}

void TControllerBaseEntity::RefreshClick()
{
    FDisplayer->RefreshData();
}

void TControllerBaseEntity::InsertClick()
{
    FBinder->EditorInsert(GetInsertCaption());
}

void TControllerBaseEntity::EditClick()
{
    // Without access the editor is still shown, but with an empty caption, and the selection is
    // not looked at.
    if (!FEditor->IsUserAccessGranted(false)) {
        FEditor->ShowEditor({});
        return;
    }
    const int n = int(FEditor->IdList().Count());
    const TInscription inscription = GetEditInscription();
    // Uses the wording of the edit button, so five selected records turn "Edit (%d)" into "Edit
    // (5)", while none or one gives the single caption.
    FEditor->ShowEditor(n > 1
            ? QString(inscription.Multi).replace(QStringLiteral("%d"), QString::number(n))
            : inscription.Single);
}

void TControllerBaseEntity::DeleteClick()
{
    if (!FEditor->CanDelete(false))
        return;
    // A record that is still being inserted is dropped by cancelling the changes, without a
    // confirmation.
    if (FEditor->IsInserting()) {
        FEditor->CancelChanges();
        return;
    }
    DeleteWithConfirmation();
}

void TControllerBaseEntity::DeleteWithConfirmation()
{
    const int n = int(FEditor->IdList().Count());
    const TInscription inscription = GetDeleteConfirmationInscription();
    const QString confirmation = n == 1
        ? inscription.Single.trimmed()
        : QString(inscription.Multi.trimmed()).replace(QStringLiteral("%d"), QString::number(n));
    bool executed = false;
    // The refresh sits in a destructor so that it also runs when Delete throws after it has set
    // the flag, when the list may no longer match the stored data. The flag is held by reference,
    // so the destructor sees what Delete wrote. The refresh's own exception is caught inside,
    // because one that escapes a destructor ends the program.
    struct Refresh {
        TControllerBaseEntity* c;
        bool& executed;
        ~Refresh()
        {
            if (executed) {
                try {
                    c->FDisplayer->RefreshData();
                } catch (const std::exception&) {
                    // The delete's own error (if any) is the one the user needs to see.
                }
            }
        }
    } refresh{this, executed};
    FEditor->Delete(confirmation, executed);
}

// The binder calls this back with the editor's id list as the new selection; everything that
// depends on that selection is brought up to date from here.
void TControllerBaseEntity::OnBinderEdit(QObject*)
{
    const int n = int(FEditor->IdList().Count());
    FDynamicBarItems.SetProperties(n);
    const bool enabled = n > 0 && FEditor->IsUserAccessGranted(false);
    // The copy, clone and mass change buttons are null when their service or classes are absent.
    // Paste is left out on purpose: it follows the clipboard through UpdatePasteButton, not the
    // selection.
    for (QAction* button : {FBarButtonEdit, FBarButtonDelete, FBarButtonCopy.data(),
             FBarButtonClone.data(), FBarButtonMassChanger.data()}) {
        if (button)
            button->setEnabled(enabled);
    }
    // The linked controller's displayer works from this editor's id list, so it has to be told
    // that the list has changed.
    if (FLinkedController)
        FLinkedController->Displayer()->LinkedDataChanged();
    FEditor->LoadImage();
}

QWidget* TControllerBaseEntity::OwnerWidget() const
{
    // Gives null when the owner is not a widget.
    return qobject_cast<QWidget*>(FOwnerForm);
}

TTbBarManager* TControllerBaseEntity::GetBar() const
{
    return FDisplayer ? FDisplayer->BarManager() : nullptr;
}

void TControllerBaseEntity::ExportClick()
{
    IExportDialogService* service = ExportDialogService();
    if (!service || GetExportModelClass().isEmpty())
        return;
    // An empty selection is passed on as an empty id list, whereas MassChangeClick refuses to
    // start without selected records.
    service->Run(*this,
        {GetExporterClass(), GetExportModelClass(), GetExportViewClass(), FEditor->IdList().Ids()});
}

void TControllerBaseEntity::ImportClick()
{
    IImportDialogService* service = ImportDialogService();
    if (!service || GetImportModelClass().isEmpty())
        return;
    TfmConnectionSplash::ShowSplash(
        GetStringConstant(QStringLiteral("DKL_Working"), QStringLiteral("Working...")));
    // The guard takes the splash down on every way out, including an exception from Run. The list
    // is read again only if Run reports true.
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    if (service->Run(*this, {GetImporterClass(), GetImportModelClass(), GetImportViewClass()}))
        RefreshWithDelay();
}

void TControllerBaseEntity::MassChangeClick()
{
    IMassChangerDialogService* service = MassChangerDialogService();
    if (!service || GetMassChangerModelClass().isEmpty() || FEditor->IdList().Count() == 0)
        return;
    if (service->Run(*this,
            {GetMassChangerFrameClass(), GetMassChangerModelClass(), FEditor->IdList().Ids()}))
        FDisplayer->RefreshData();
}

// The result tells CloneClick whether to go on; after a failed copy a paste would take whatever
// the clipboard held before.
bool TControllerBaseEntity::CopyClick()
{
    ICopyPasteService* service = CopyPasteService();
    if (!service || GetCopyModelClass().isEmpty())
        return false;
    const bool copied = service->Copy(OwnerWidget(), GetCopyModelClass(), FEditor->IdList().Ids());
    UpdatePasteButton();
    return copied;
}

void TControllerBaseEntity::PasteClick()
{
    // The button's state is worked out afresh before it is tested below, because CloneClick comes
    // here straight after copying and the button may still show the earlier state.
    UpdatePasteButton();
    ICopyPasteService* service = CopyPasteService();
    if (!service || !FBarButtonPaste || !FBarButtonPaste->isEnabled())
        return;
    // The paste reports its own failures; the list shows what it made.
    service->Paste(OwnerWidget(), GetPasteModelClass(), FDisplayer.get());
    UpdatePasteButton();
    RefreshNow();
}

void TControllerBaseEntity::CloneClick()
{
    if (CopyClick())
        PasteClick();
}

// Does nothing until AddPasteButton has made the button. Enabling it takes a service, a paste
// model class and the service's word that there is something to paste for that class.
void TControllerBaseEntity::UpdatePasteButton()
{
    if (!FBarButtonPaste)
        return;
    ICopyPasteService* service = CopyPasteService();
    FBarButtonPaste->setEnabled(service && !GetPasteModelClass().isEmpty()
        && service->IsCanPaste(this, GetPasteModelClass()));
}

void TControllerBaseEntity::OnCustomSqlExecuted(const QString&, TCustomSqlExecuteResult AResult)
{
    // Other results leave the list alone. The delay is five times the one used after an import or
    // an entity change.
    if (AResult == cserExec)
        FDisplayer->RefreshDataWithDelay(500);
}

// Answers only for the controller's own parameter; for any other it returns false with AValue
// empty. The service decides whether two names are the same, and without a service they must match
// exactly, including case. An empty selection still counts as an answer.
bool TControllerBaseEntity::GetCustomSqlParamValue(const QString& AParamName, QString& AValue)
{
    AValue.clear();
    ICustomSqlToolbarService* service = CustomSqlToolbarService();
    const QString own = GetCustomSqlParamName();
    if (own.isEmpty() || !(service ? service->SameParamName(AParamName, own) : AParamName == own))
        return false;
    AValue = FEditor->IdList().ToString();
    return true;
}

void TControllerBaseEntity::OnDisplayerKeyUp(int AKey, Qt::KeyboardModifiers AShift)
{
    try {
        const bool ctrl = AShift & Qt::ControlModifier;
        if (ctrl && AKey == Qt::Key_N)
            InsertClick();
        else if (ctrl && AKey == Qt::Key_E)
            EditClick();
        else if (ctrl && AKey == Qt::Key_R)
            RefreshClick();
        else if (!ctrl && AKey == Qt::Key_Delete)
            DeleteClick();
        // The displayer gets the key as well, even one handled above, but not if the action threw.
        // Of the modifiers only Control is tested, so Delete with Shift also deletes.
        FDisplayer->OnKeyUp(AKey, AShift);
    } catch (const std::exception&) {
        // A key handler has no caller to report to; the action did not run.
    }
}

void TControllerBaseEntity::OnDisplayerKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    try {
        FDisplayer->OnKeyDown(AKey, AShift);
    } catch (const std::exception&) {
        // As above.
    }
}

// Runs before both a full refresh and that of a single record. AfterRefresh is its counterpart for
// both, so the four hooks in CreateController must be kept in pairs.
void TControllerBaseEntity::BeforeRefresh(QObject*)
{
    FBinder->DisableControls();
}

void TControllerBaseEntity::AfterRefresh(QObject*)
{
    FBinder->EnableControls(true);
}

void TControllerBaseEntity::OnEntityChange(TEntityChanges& AEntityChanges)
{
    // A change that touches none of the subscribed entities is ignored, before the binder or
    // editor is disturbed.
    if (!AEntityChanges.Intersects(GetEntityChangesSubscription()))
        return;
    // Unposted changes are not given up for another window's: the list is
    // read again once they are posted or cancelled.
    if (FBinder->HoldBackRefresh())
        return;
    // Reached only when the binder does not hold the refresh back. The editor lets go of its state
    // before the rows are read again.
    FEditor->CancelChanges();
    FDisplayer->RefreshDataWithDelay(100);
}

void TControllerBaseEntity::LinkToController(TControllerBaseEntity* AMaster)
{
    // A master keeps one linked controller, so linking a second one replaces the first for
    // selection notices. The master must have been through CreateController already, since its
    // editor is used here.
    AMaster->FLinkedController = this;
    FDisplayer->Link(&AMaster->Editor()->IdList());
    FEditor->Link(&AMaster->Editor()->IdList());
}

void TControllerBaseEntity::RefreshWithDelay()
{
    FDisplayer->RefreshDataWithDelay(100);
}

void TControllerBaseEntity::RefreshNow()
{
    FDisplayer->RefreshData();
}

// Gives null for a displayer of another kind. HookDisplayerEvents relies on a grid, so a grid
// controller's displayer class has to derive from TSharedDisplayerBaseGrid.
TSharedDisplayerBaseGrid* TControllerBaseGridEntity::GridDisplayer() const
{
    return dynamic_cast<TSharedDisplayerBaseGrid*>(FDisplayer.get());
}

// CreateController calls this after making the displayer and the editor, both of which are
// dereferenced here. The callback is how a changed selection reaches OnBinderEdit.
std::unique_ptr<TEditorBinderBase> TControllerBaseGridEntity::CreateBinder()
{
    return std::make_unique<TEditorBinderGrid>(
        *FEditor, [this](QObject* s) { OnBinderEdit(s); }, *FDisplayer);
}

// CreateController calls this after the first load. The controller is the context of both
// connections, so they end with it.
void TControllerBaseGridEntity::HookDisplayerEvents()
{
    TTbGridDBTableView* view = GridDisplayer()->TbGrid()->GridView();
    QObject::connect(view, &TTbGridDBTableView::keyReleased, this,
        [this](int key, Qt::KeyboardModifiers mods) { OnDisplayerKeyUp(key, mods); });
    QObject::connect(
        view, &QAbstractItemView::doubleClicked, this, [this, view](const QModelIndex& AAt) {
            // A cell that can be typed into opens for typing where it is: the
            // editor beside the list does not take the focus from it.
            if ((view->editTriggers() & QAbstractItemView::DoubleClicked)
                && (AAt.flags() & Qt::ItemIsEditable))
                return;
            try {
                EditClick();
            } catch (const std::exception&) {
                // As for the keys.
            }
        });
}

void TControllerBaseGridEntity::LinkToController(TControllerBaseEntity* AMaster)
{
    // The base class links displayer and editor to the master's ids first. The binder must exist
    // by then to be told of the master's displayer, which is why CreateController links after
    // CreateBinder; a binder of another type is left as it is.
    TControllerBaseEntity::LinkToController(AMaster);
    if (auto* binder = dynamic_cast<TEditorBinderGrid*>(FBinder.get()))
        binder->LinkToExternalDisplayer(AMaster->Displayer());
}

TInscription TControllerGridBase::GetEditInscription() const
{
    TInscription inscription;
    // The button carries a short caption here in place of the base class's sentence: the given
    // text yields "Edit" for one record and "Edit (4)" for four.
    ParseInscription(inscription,
        GetDynamicCaption(QStringLiteral("cvEdit"), QStringLiteral("Edit\nEdit (%d)")));
    return inscription;
}

// Changes only the button's wording; the question asked before deleting comes from
// GetDeleteConfirmationInscription.
TInscription TControllerGridBase::GetDeleteInscription() const
{
    TInscription inscription;
    ParseInscription(inscription,
        GetDynamicCaption(QStringLiteral("cvDelete"), QStringLiteral("Delete\nDelete (%d)")));
    return inscription;
}

}  // namespace tb
