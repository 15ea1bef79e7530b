#include "ui/ControllerBaseEntity.h"

#include "ui/SearchDialog.h"

#include "app/StringConstants.h"
#include "foundation/IdList.h"
#include "platform/grid/GridView.h"
#include "ui/EditorBinder.h"
#include "ui/EntityEditor.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/TbBarManager.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QWidget>

#include <exception>

namespace tb {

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
    append({AInscription, QStringLiteral(" ") + AShortCut, AItem});
}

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

TControllerBaseEntity::TControllerBaseEntity(QObject* AOwner,
    TControllerBaseEntity* ALinkedController, QWidget* AEditorPanel, QWidget* ADisplayerParent)
    : TConnectionInfoComponent(AOwner), FOwnerForm(AOwner), FLinkedAtCreation(ALinkedController),
      FEditorPanel(AEditorPanel), FDisplayerParent(ADisplayerParent)
{
}

TControllerBaseEntity::~TControllerBaseEntity()
{
    FDynamicBarItems.clear();
    FBinder.reset();
    FEditor.reset();
    delete FDisplayer;
    FSearchController.reset();
}

void TControllerBaseEntity::CreateController()
{
    QString name = ClassName();
    if (name.startsWith(QLatin1Char('T')))
        name.remove(0, 1);
    setObjectName(name);
    FDisplayer = GetDisplayerClass()(this, FDisplayerParent, name + QStringLiteral("Displayer"));
    FSearchController = std::make_unique<TSearchDialogController>(this, GetSearchDisplayerClass());
    FDisplayer->SwitchOnSearch(FSearchController.get());
    FDisplayer->SetOnBeforeRefreshData([this](QObject* s) { BeforeRefresh(s); });
    FDisplayer->SetOnBeforeRefreshRecord([this](QObject* s) { BeforeRefresh(s); });
    FDisplayer->SetOnAfterRefreshData([this](QObject* s) { AfterRefresh(s); });
    FDisplayer->SetOnAfterRefreshRecord([this](QObject* s) { AfterRefresh(s); });
    FEditor = GetEditorClass()(FOwnerForm, FEditorPanel);
    FBinder = CreateBinder();
    FDisplayer->BarManager()->BeginUpdate();
    BuildToolbar();
    FDisplayer->BarManager()->FinalizeCreation();
    FDisplayer->BarManager()->EndUpdate();
    FDynamicBarItems.SetProperties(1);
    if (FLinkedAtCreation)
        LinkToController(FLinkedAtCreation);
    AfterCreate();
    if (!FDisplayer->IsInitialyRefreshed())
        FDisplayer->RefreshData();
    HookDisplayerEvents();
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

int TControllerBaseEntity::Permission() const
{
    return FEditor ? FEditor->UserAccessPermissionId() : -1;
}

void TControllerBaseEntity::BuildToolbar()
{
    AddRefreshButton();
    AddInsertButton();
    AddEditButton();
    AddDeleteButton();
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

QAction* TControllerBaseEntity::AddEditButton()
{
    const TInscription inscription = GetEditInscription();
    FBarButtonEdit = FDisplayer->BarManager()->AddButtonToMainBar(QStringLiteral("si_edit_16_png"),
        QStringLiteral("si_edit_32_png"), -1, false, true, QStringLiteral("EditEntityButton"),
        inscription.SingleHint, inscription.Single, [this] { EditClick(); });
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
    if (!FEditor->IsUserAccessGranted(false)) {
        FEditor->ShowEditor({});
        return;
    }
    const int n = int(FEditor->IdList().Count());
    const TInscription inscription = GetEditInscription();
    FEditor->ShowEditor(n > 1
            ? QString(inscription.Multi).replace(QStringLiteral("%d"), QString::number(n))
            : inscription.Single);
}

void TControllerBaseEntity::DeleteClick()
{
    if (!FEditor->CanDelete(false))
        return;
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

void TControllerBaseEntity::OnBinderEdit(QObject*)
{
    const int n = int(FEditor->IdList().Count());
    FDynamicBarItems.SetProperties(n);
    const bool enabled = n > 0 && FEditor->IsUserAccessGranted(false);
    for (QAction* button : {FBarButtonEdit, FBarButtonDelete}) {
        if (button)
            button->setEnabled(enabled);
    }
    if (FLinkedController)
        FLinkedController->Displayer()->LinkedDataChanged();
    FEditor->LoadImage();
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
    if (!AEntityChanges.Intersects(GetEntityChangesSubscription()))
        return;
    // Unposted changes are not given up for another window's: the list is
    // read again once they are posted or cancelled.
    if (FBinder->HoldBackRefresh())
        return;
    FEditor->CancelChanges();
    FDisplayer->RefreshDataWithDelay(100);
}

void TControllerBaseEntity::LinkToController(TControllerBaseEntity* AMaster)
{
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

TSharedDisplayerBaseGrid* TControllerBaseGridEntity::GridDisplayer() const
{
    return dynamic_cast<TSharedDisplayerBaseGrid*>(FDisplayer);
}

std::unique_ptr<TEditorBinderBase> TControllerBaseGridEntity::CreateBinder()
{
    return std::make_unique<TEditorBinderGrid>(
        *FEditor, [this](QObject* s) { OnBinderEdit(s); }, *FDisplayer);
}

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
    TControllerBaseEntity::LinkToController(AMaster);
    if (auto* binder = dynamic_cast<TEditorBinderGrid*>(FBinder.get()))
        binder->LinkToExternalDisplayer(AMaster->Displayer());
}

TInscription TControllerGridBase::GetEditInscription() const
{
    TInscription inscription;
    ParseInscription(inscription,
        GetDynamicCaption(QStringLiteral("cvEdit"), QStringLiteral("Edit\nEdit (%d)")));
    return inscription;
}

TInscription TControllerGridBase::GetDeleteInscription() const
{
    TInscription inscription;
    ParseInscription(inscription,
        GetDynamicCaption(QStringLiteral("cvDelete"), QStringLiteral("Delete\nDelete (%d)")));
    return inscription;
}

}  // namespace tb
