/*
 * Edits one or several records in a frame of tab pages that can be nested. Edit or Insert prepares
 * the model, the shown page hands the ids to its frames, and PostOrCancel ends the changes.
 * Requests go from the page control through its sheets to the frames, and a nested page control is
 * itself such a frame. When existing records are edited, a page loads when it is shown, and pages
 * not yet shown are left out of the field check. SetUpEditor makes the model editor and the page
 * control, so it has to come before any editing.
 */
#include "ui/SharedEditorBase.h"

#include "app/HighlightControl.h"
#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "model/SharedModelEditDataBase.h"
#include "platform/grid/EditProperties.h"
#include "platform/widgets/SystemColors.h"
#include "ui/FramePostChanges.h"
#include "ui/PendingInput.h"

#include <QtCore/QTimer>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// One check serves all editors. As a local static it is made at the first call, and the reference
// lets SetAccessCheck replace it in place.
TSharedEditorBase::TAccessCheck& AccessCheck()
{
    static TSharedEditorBase::TAccessCheck check;
    return check;
}

QString JoinIds(const QList<int>& AIds)
{
    // The ids 3 and 8 become "3, 8"; an empty list gives an empty text.
    QStringList texts;
    for (int id : AIds)
        texts << QString::number(id);
    return texts.join(QStringLiteral(", "));
}

}  // namespace

// --- TConnectionInfoFrame
// ------------------------------------------------------

TConnectionInfoFrame::TConnectionInfoFrame(QWidget* AParent)
    : TCustomBaseFrame(AParent), Fci(FindConnectionInfo(AParent))
{
}

// --- Errors
// ------------------------------------------------------------------------

EDeleteIncomplete::EDeleteIncomplete(
    int ADeleted, int ARequested, QList<int> ANotDeleted, QStringList AReasons)
    : Exception(QStringLiteral("%1 of the %2 records were deleted. These could not be deleted: "
                               "%3.\n%4")
                    .arg(ADeleted)
                    .arg(ARequested)
                    .arg(JoinIds(ANotDeleted), AReasons.join(QLatin1Char('\n')))),
      FDeleted(ADeleted), FRequested(ARequested), FNotDeleted(std::move(ANotDeleted)),
      FReasons(std::move(AReasons))
{
}

void ShowSaveFailure(QWidget* AAt, const QString& AReason)
{
    ShowHintError(AAt, QStringLiteral("The changes were not saved"), AReason, true, 8);
}

QString NoRightToPostText()
{
    return SharedCV(QStringLiteral("cvAccessDeniedStr"), QStringLiteral("Access denied"))
        + QStringLiteral(": you have no right to save these changes. They are kept until you "
                         "cancel them.");
}

// --- TSharedModelEditor
// -------------------------------------------------------------

void TSharedModelEditor::Post()
{
    // When this throws, the reading below is skipped and the pending changes stay in the model,
    // which PostOrCancel counts on when it reports a failed save.
    FModel->Post();
    // The model forgets its rows after a post or a cancel: read them again,
    // as the server has them now, so that editing goes on.
    if (!FModel->IdList().isEmpty())
        FModel->StartEditing();
}

void TSharedModelEditor::Cancel()
{
    FModel->Cancel();
    // Without ids there is no record to go on editing.
    if (!FModel->IdList().isEmpty())
        FModel->StartEditing();
}

void TSharedModelEditor::Edit()
{
    // The rows are read first, because Edit works on them.
    FModel->StartEditing();
    FModel->Edit();
}

void TSharedModelEditor::Insert(int AId)
{
    FModel->Insert(AId);
}

void TSharedModelEditor::Delete()
{
    // A copy is needed: the loop keeps replacing the model's own list with chunks and single ids.
    const QList<int> ids = FModel->IdList();
    QList<int> notDeleted;
    QStringList reasons;
    for (qsizetype start = 0; start < ids.size();
         start += TSharedModelEditDataBase::kDeleteChunkSize) {
        // The last chunk may be shorter. If the chunk size were 100, 250 ids would go as 100, 100
        // and 50.
        const QList<int> chunk = ids.mid(start, TSharedModelEditDataBase::kDeleteChunkSize);
        FModel->SetIdList(chunk);
        if (FModel->Delete())
            continue;
        // The chunk's script failed somewhere: one record at a time tells
        // exactly which records cannot go (those gone already delete again
        // as nothing).
        for (int id : chunk) {
            FModel->SetIdList({id});
            if (!FModel->Delete()) {
                notDeleted << id;
                // The reason is read at once, before the attempt on the next id can replace it.
                // Records refused for the same reason share one line in the message.
                const QString reason = FModel->LastError();
                if (!reasons.contains(reason))
                    reasons << reason;
            }
        }
    }
    // The model is left with the refused records, or with an empty list when all are gone.
    FModel->SetIdList(notDeleted);
    // The first number is what was really deleted: with 10 ids of which 2 were refused, the
    // message speaks of 8 of the 10 records.
    if (!notDeleted.isEmpty())
        throw EDeleteIncomplete(
            int(ids.size() - notDeleted.size()), int(ids.size()), notDeleted, reasons);
}

bool TSharedModelEditor::GetModified() const
{
    return FModel->GetModified();
}

QList<int> TSharedModelEditor::GetIdList() const
{
    return FModel->IdList();
}

void TSharedModelEditor::SetIdList(const QList<int>& AIds)
{
    FModel->SetIdList(AIds);
}

QString TSharedModelEditor::GetIdFieldName() const
{
    return FModel->IdFieldName();
}

QString TSharedModelEditor::GetRecordCaption() const
{
    return FModel->GetRecordCaption();
}

bool TSharedModelEditor::GetIsInserting() const
{
    return FModel->IsInserting();
}

// --- TEditorTabSheet
// -------------------------------------------------------------

TEditorTabSheet::TEditorTabSheet(QWidget* AParent) : QWidget(AParent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
}

TEditorTabSheet::~TEditorTabSheet()
{
    // The frames go with the sheet's widget part, after this part is gone.
    for (QWidget* frame : std::as_const(FFrames))
        disconnect(frame, nullptr, this, nullptr);
    FFrames.clear();
}

void TEditorTabSheet::AddFrame(QWidget* AFrame)
{
    // Widgets without the IFrameEditor interface never enter FFrames, which is why the loops below
    // use the result of their casts without testing it. Null and repeated frames are ignored.
    if (!AFrame || !dynamic_cast<IFrameEditor*>(AFrame) || FFrames.contains(AFrame))
        return;
    // A frame already placed inside the sheet (in a panel beside a splitter)
    // stays where it is; one made on the sheet itself fills it like any other.
    const bool placed =
        isAncestorOf(AFrame) && (AFrame->parentWidget() != this || layout()->indexOf(AFrame) >= 0);
    // A frame in a splitter panel has the panel as its parent and is not moved. A frame made on
    // the sheet but not yet in its layout counts as not placed and is added.
    if (!placed) {
        AFrame->setParent(this);
        layout()->addWidget(AFrame);
    }
    FFrames.append(AFrame);
    if (!FMain)
        FMain = AFrame;
    // A frame deep in a panel is no direct child, so childEvent doesn't report its end; this
    // signal does.
    connect(AFrame, &QObject::destroyed, this, [this](QObject* AGone) { FrameGone(AGone); });
}

void TEditorTabSheet::SetSubPageControl(TEditorPageControl* AControl)
{
    FSubPageControl = AControl;
    // Made as a child of the sheet, it still has to fill it.
    if (AControl && AControl->parentWidget() == this && layout() && layout()->indexOf(AControl) < 0)
        layout()->addWidget(AControl);
    // As one of the frames, the nested control receives the edit, check and focus calls of the
    // sheet. It is in the layout by now, so AddFrame leaves it in place.
    AddFrame(AControl);
}

void TEditorTabSheet::childEvent(QChildEvent* AEvent)
{
    QWidget::childEvent(AEvent);
    // This also comes when a frame is moved to another parent and lives on; the sheet must stop
    // calling it then as well.
    if (AEvent->type() == QEvent::ChildRemoved)
        FrameGone(AEvent->child());
}

void TEditorTabSheet::FrameGone(QObject* AFrame)
{
    // The object may be half destroyed, so the pointer is only compared and never used as a
    // widget. Other children, and a second report of the same frame, are not found and end here.
    const qsizetype index = FFrames.indexOf(static_cast<QWidget*>(AFrame));
    if (index < 0)
        return;
    FFrames.removeAt(index);
    // The frame has left the list already, so the next one in line takes over: with frames A and
    // B, losing A makes B the main frame.
    if (FMain == AFrame)
        FMain = FFrames.isEmpty() ? nullptr : FFrames.first();
    if (FWithError == AFrame)
        FWithError = nullptr;
    if (FSubPageControl == AFrame)
        FSubPageControl = nullptr;
}

IFrameEditor* TEditorTabSheet::MainFrameEditor() const
{
    return dynamic_cast<IFrameEditor*>(FMain);
}

IFrameEditor* TEditorTabSheet::FrameEditorWithError() const
{
    return dynamic_cast<IFrameEditor*>(FWithError);
}

void TEditorTabSheet::Edit(const QList<int>& AIdList)
{
    // From now on the sheet takes part in the field check.
    FIsActivated = true;
    // A copy of the list is walked, here and in the loops below, because FrameGone may change
    // FFrames while a frame's code runs.
    for (QWidget* frame : QList<QWidget*>(FFrames))
        dynamic_cast<IFrameEditor*>(frame)->Edit(AIdList);
}

void TEditorTabSheet::InitEdit(bool AIsInsert)
{
    // Starting to edit existing records makes the sheet count as not shown until Edit reaches it;
    // for a new record it counts as shown at once.
    FIsActivated = AIsInsert;
    if (FSubPageControl)
        FSubPageControl->InitEdit(AIsInsert);
}

bool TEditorTabSheet::FieldsAreFilledCorrectly()
{
    // A sheet that was not shown has not loaded the record, so its empty fields must not count as
    // errors.
    if (!FIsActivated)
        return true;
    FWithError = nullptr;
    bool result = true;
    for (QWidget* frame : QList<QWidget*>(FFrames)) {
        if (!dynamic_cast<IFrameEditor*>(frame)->FieldsAreFilledCorrectly()) {
            // All frames are asked so that each can mark its errors, but the first wrong one is
            // remembered: if the second and third fail, the focus later goes to the second.
            if (result)
                FWithError = frame;
            result = false;
        }
    }
    return result;
}

void TEditorTabSheet::ClearFieldErrorsHighLight()
{
    for (QWidget* frame : QList<QWidget*>(FFrames))
        dynamic_cast<IFrameEditor*>(frame)->ClearFieldErrorsHighLight();
}

void TEditorTabSheet::SaveControlStates()
{
    for (QWidget* frame : QList<QWidget*>(FFrames))
        dynamic_cast<IFrameEditor*>(frame)->SaveControlStates();
}

void TEditorTabSheet::RestoreControlStates()
{
    for (QWidget* frame : QList<QWidget*>(FFrames))
        dynamic_cast<IFrameEditor*>(frame)->RestoreControlStates();
}

void TEditorTabSheet::SetFocusForFieldWithError(QString& AMessage)
{
    // Without a frame in error the caller gets an empty text, not one left from an earlier check.
    AMessage.clear();
    if (!FFrames.isEmpty() && FWithError)
        FrameEditorWithError()->SetFocusForFieldWithError(AMessage);
}

void TEditorTabSheet::SetFocusInEditor(bool AGotoStart)
{
    if (IFrameEditor* main = MainFrameEditor())
        main->SetFocusInEditor(AGotoStart);
}

// --- TEditorPageControl
// -------------------------------------------------------------

TEditorPageControl::TEditorPageControl(QWidget* AOwner, TPageChanging AOnPageChanging, bool AIsRoot)
    : QTabWidget(AOwner), FOnPageChanging(std::move(AOnPageChanging)), FIsRoot(AIsRoot)
{
    setObjectName(AIsRoot ? QStringLiteral("PageControl") : QStringLiteral("SubPageControl"));
    setDocumentMode(true);
    // The tabs show only once there are two pages.
    setTabBarAutoHide(true);
    connect(this, &QTabWidget::currentChanged, this, [this](int AIndex) {
        // FQuiet is above zero while ActivateQuietly switches pages; the new page is then shown
        // without being loaded.
        if (FQuiet == 0 && FOnPageChanging)
            FOnPageChanging(this, widget(AIndex));
    });
}

TEditorTabSheet* TEditorPageControl::Sheet(int AIndex) const
{
    // The result is null for an index out of range and for a page that is no TEditorTabSheet, so
    // callers test it.
    return qobject_cast<TEditorTabSheet*>(widget(AIndex));
}

TEditorTabSheet* TEditorPageControl::ActiveSheet() const
{
    return qobject_cast<TEditorTabSheet*>(currentWidget());
}

void TEditorPageControl::ActivateQuietly(QWidget* APage)
{
    // A counter lets quiet switches nest, and the scope guard lowers it even if the switch throws.
    // Going to a page with an error must not load it again, or the input in question would be read
    // over.
    ++FQuiet;
    const TScopeExit restore([this] { --FQuiet; });
    setCurrentWidget(APage);
}

bool TEditorPageControl::FieldsAreFilledCorrectly()
{
    FLastErrorMessage.clear();
    FTabSheetWithError = nullptr;
    bool result = true;
    // Every page is asked, so that each shown page highlights its errors.
    for (int i = 0; i < count(); ++i) {
        TEditorTabSheet* sheet = Sheet(i);
        // The sheet is asked before result is looked at. With the two tests swapped, the pages
        // after the first wrong one would not be checked or highlighted.
        if (sheet && !sheet->FieldsAreFilledCorrectly() && result) {
            result = false;
            FTabSheetWithError = sheet;
        }
    }
    // Only the root moves the focus. A nested control just remembers its wrong sheet, and the root
    // reaches it through SetFocusForFieldWithError of the sheet and then of the nested control.
    if (!result && FIsRoot) {
        ActivateQuietly(FTabSheetWithError);
        FTabSheetWithError->SetFocusForFieldWithError(FLastErrorMessage);
    }
    return result;
}

void TEditorPageControl::ClearFieldErrorsHighLight()
{
    for (int i = 0; i < count(); ++i)
        if (TEditorTabSheet* sheet = Sheet(i))
            sheet->ClearFieldErrorsHighLight();
}

void TEditorPageControl::SetFocusInEditor(bool AGotoStart)
{
    // If another page was current, this change also loads the first page through the page handler.
    if (AGotoStart && count() > 0)
        setCurrentIndex(0);
    if (TEditorTabSheet* sheet = ActiveSheet())
        sheet->SetFocusInEditor(AGotoStart);
}

void TEditorPageControl::SetFocusForFieldWithError(QString& AMessage)
{
    AMessage.clear();
    if (FTabSheetWithError) {
        ActivateQuietly(FTabSheetWithError);
        FTabSheetWithError->SetFocusForFieldWithError(AMessage);
    }
}

void TEditorPageControl::Edit(const QList<int>& AIdList)
{
    // The other pages are left alone; they get the ids when the user goes to them.
    if (TEditorTabSheet* sheet = ActiveSheet())
        sheet->Edit(AIdList);
}

void TEditorPageControl::SaveControlStates()
{
    if (TEditorTabSheet* sheet = ActiveSheet())
        sheet->SaveControlStates();
}

void TEditorPageControl::RestoreControlStates()
{
    if (TEditorTabSheet* sheet = ActiveSheet())
        sheet->RestoreControlStates();
}

void TEditorPageControl::InitEdit(bool AIsInsert)
{
    // Unlike Edit, this reaches all sheets, so that none keeps its shown mark from the previous
    // record.
    for (int i = 0; i < count(); ++i)
        if (TEditorTabSheet* sheet = Sheet(i))
            sheet->InitEdit(AIsInsert);
}

bool TEditorPageControl::NextPage()
{
    return MovePage(1);
}

bool TEditorPageControl::PrevPage()
{
    return MovePage(-1);
}

// Moves within the nested pages first, and turns its own page only when these have no further one.
// The root goes round from the last page to the first, while a nested control returns false at its
// end so that the outer one moves on.
bool TEditorPageControl::MovePage(int AStep)
{
    if (TEditorTabSheet* sheet = ActiveSheet(); sheet && sheet->SubPageControl()) {
        if (AStep > 0 ? sheet->SubPageControl()->NextPage() : sheet->SubPageControl()->PrevPage())
            return true;
    }
    const int pages = count();
    if (pages == 0)
        return false;
    const int current = currentIndex();
    // With three pages, steps 1 and 2 try the other pages; the root's step 3 comes back to the
    // current page and ends the search.
    for (int step = 1; step < pages || (step == pages && FIsRoot); ++step) {
        int index = current + AStep * step;
        if (!FIsRoot && (index < 0 || index >= pages))
            return false;
        // Brings the index into range in both directions. With three pages, 3 becomes 0; -1 gives
        // -1 % 3 = -1, then 2.
        index = ((index % pages) + pages) % pages;
        if (index == current)
            return false;
        // Hidden and disabled tabs are passed over, and the search goes on in the same direction.
        if (isTabVisible(index) && isTabEnabled(index)) {
            setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

// --- TSharedEditorBase
// ------------------------------------------------------------------

TSharedEditorBase::TSharedEditorBase(QWidget* AParent) : TConnectionInfoFrame(AParent)
{
    setMinimumSize(320, 240);
}

TSharedEditorBase::~TSharedEditorBase()
{
    // The pointer is null if the editor was never set up or subscribed to anything. Otherwise the
    // shortcut service would go on holding an editor that is gone.
    if (FShortCuts)
        FShortCuts->Unsubscribe(this);
    // The members go in their order, the post bar and the pages before the
    // model; pages that go load none of the others.
    if (FPageControl)
        FPageControl->blockSignals(true);
}

void TSharedEditorBase::SetAccessCheck(TAccessCheck ACheck)
{
    AccessCheck() = std::move(ACheck);
}

void TSharedEditorBase::DoFrameCreated()
{
    TConnectionInfoFrame::DoFrameCreated();
    setMinimumSize(320, 240);
}

void TSharedEditorBase::SetUpEditor(bool ADialogMode, TImageLoadEvent AOnImageLoad)
{
    QString name = MetaClassName(this);
    // Drops the leading letter, so TSharedEditorBase becomes SharedEditorBase. The object name is
    // also the prefix under which the active page is stored, so renaming a class loses its stored
    // page.
    if (!name.isEmpty())
        name.remove(0, 1);
    setObjectName(name);
    FSharedModelEditor = CreateModelEditor();

    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    // A widget holds one layout at a time, so one of another kind is deleted first. ShowNoData
    // casts the layout to QVBoxLayout and relies on this.
    if (!layout) {
        delete this->layout();
        layout = new QVBoxLayout(this);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A dialog gets no post bar, so later uses of FFramePostChanges have to test it.
    if (!ADialogMode)
        FFramePostChanges.reset(TFramePostChanges::CreateFrame(
            this, this,
            [this](bool AApply) {
                if (AApply)
                    ApplyChanges();
                else
                    CancelChanges();
            },
            [this](bool& ACanPost) { CanPostChangesQuery(ACanPost); }));

    FShortCuts = &UiServicesOf(this).ShortCuts();
    FShortCuts->Subscribe(this, this, TShortCutType::sctPost | TShortCutType::sctPageNav);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colors::clBtnFace);
    setPalette(colours);

    DisablePageChange = 0;
    FPageControl = std::make_unique<TEditorPageControl>(
        this, [this](TEditorPageControl* ASender, QWidget* APage) { PageChanging(ASender, APage); },
        true);
    // Goes in front of the post bar and, with the stretch factor 1, takes the free height.
    layout->insertWidget(0, FPageControl.get(), 1);
    // Until a record is edited or inserted the pages stay hidden behind the label.
    ShowNoData(true);

    ShortCutCancelCallback = nullptr;
    OnImageLoad = std::move(AOnImageLoad);
    FAllowFocusing = true;
}

void TSharedEditorBase::ShowNoData(bool AShow)
{
    if (AShow) {
        // The label exists only while there is nothing to show, and UpdateCaption takes its
        // presence as the sign of that. Repeated calls keep the same label.
        if (!FDisablePanel) {
            FDisablePanel =
                std::make_unique<QLabel>(SharedCV(QStringLiteral("cvNoDataToDisplay")), this);
            FDisablePanel->setObjectName(QStringLiteral("DisablePanel"));
            FDisablePanel->setAlignment(Qt::AlignCenter);
            qobject_cast<QVBoxLayout*>(layout())->insertWidget(0, FDisablePanel.get(), 1);
        }
        FPageControl->hide();
        FDisablePanel->show();
    } else {
        FDisablePanel.reset();
        FPageControl->show();
    }
}

bool TSharedEditorBase::Modified() const
{
    return FSharedModelEditor && FSharedModelEditor->GetModified();
}

bool TSharedEditorBase::PassOnPendingInput(QString* AError)
{
    // A hand-over may wait for a browser (events keep turning): a control
    // gone meanwhile is left out.
    QList<QPointer<QWidget>> controls;
    for (QWidget* control : findChildren<QWidget*>())
        if (dynamic_cast<IPendingInput*>(control))
            controls.append(control);
    bool passed = true;
    for (const QPointer<QWidget>& control : std::as_const(controls)) {
        auto* pending = dynamic_cast<IPendingInput*>(control.data());
        QString error;
        // The remaining controls are still asked after one has failed, but the caller gets the
        // text of the first failure.
        if (pending && !pending->PassOnPendingInput(&error)) {
            if (passed && AError)
                *AError = error;
            passed = false;
        }
    }
    return passed;
}

bool TSharedEditorBase::HandOverPendingInput()
{
    QString error;
    if (PassOnPendingInput(&error))
        return true;
    // The message appears at the editor, so the dock panel holding it must be visible first.
    ShowDockPanel();
    ShowWarningBalloon(error);
    return false;
}

void TSharedEditorBase::CommitOpenEdit()
{
    // The result is left aside here; ShortCutPost asks again through HandOverPendingInput, which
    // tells the user.
    PassOnPendingInput();
    // The open cell is where the focus is: its editor, or a part of one (a
    // spin box's or a drop-down's own line, a radio button of a pair).
    QWidget* focus = window()->focusWidget();
    // The window's focus may lie in another frame, whose open cell is not this editor's concern.
    if (!focus || !isAncestorOf(focus))
        return;
    // An in-place editor is a child of its view's viewport (or within one).
    for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
        QWidget* viewport = w->parentWidget();
        auto* view =
            viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        if (!view || view->viewport() != viewport)
            continue;
        // Only what the user changed since the cell opened (or was last
        // taken): a cell left open while its record was read again shows an
        // old value.
        if (auto* delegate = dynamic_cast<TTbGridDelegate*>(view->itemDelegate())) {
            delegate->commitIfChanged(w);
            return;
        }
        // Under other delegates only a line edit tells whether the user changed it, so other kinds
        // of editor are left as they are.
        auto* line = qobject_cast<QLineEdit*>(focus);
        if (!line || !line->isModified())
            return;
        if (QAbstractItemDelegate* delegate = view->itemDelegate())
            emit delegate->commitData(w);
        // Without this, a second commit of the still open cell would write the same text again.
        line->setModified(false);
        return;
    }
}

QList<int> TSharedEditorBase::IdList() const
{
    return FSharedModelEditor ? FSharedModelEditor->GetIdList() : QList<int>{};
}

QString TSharedEditorBase::IdFieldName() const
{
    return FSharedModelEditor ? FSharedModelEditor->GetIdFieldName() : QString();
}

bool TSharedEditorBase::IsUserAccessGranted(bool ARaiseException)
{
    // The check is asked anew each time, so a change of login takes effect without reopening the
    // editor. With no check set, access counts as granted.
    const bool granted = !AccessCheck() || AccessCheck()(GetUserAccessPermissionId());
    if (!granted && ARaiseException)
        throw EUserAccessDenied();
    return granted;
}

bool TSharedEditorBase::Edit(const QList<int>& AIdList)
{
    // Equal lists mean the same ids in the same order: [1, 2] and [2, 1] are different, and going
    // from one to the other posts the changes first. A result of false means the old record is
    // still being edited.
    if (Modified()) {
        // The record edited again is not left: its changes stay as they are.
        if (AIdList == IdList())
            return true;
        // The record being left keeps its changes unless they could be posted.
        if (!ApplyChanges())
            return false;
    }
    FPageControl->ClearFieldErrorsHighLight();
    FSharedModelEditor->SetIdList(AIdList);
    DoEdit();
    return true;
}

void TSharedEditorBase::Insert()
{
    FPageControl->ClearFieldErrorsHighLight();
    DoInsert();
}

void TSharedEditorBase::DoEdit()
{
    if (!FSharedModelEditor->GetIdList().isEmpty()) {
        // Clears the shown marks before RefreshActiveTab sets the one of the current page. The
        // model starts editing before that, so the page's frames find the record ready.
        FPageControl->InitEdit(false);
        FSharedModelEditor->Edit();
        ShowNoData(false);
        RefreshActiveTab();
    } else {
        ShowNoData(true);
    }
    UpdateCaptionLater();
}

void TSharedEditorBase::DoInsert()
{
    // Every tab counts as shown: a new record is checked on all of them.
    FPageControl->InitEdit(true);
    FSharedModelEditor->Insert(-1);
    ShowNoData(false);
    RefreshActiveTab();
    UpdateCaptionLater();
}

void TSharedEditorBase::DoDelete(bool, bool& AExecuted)
{
    // Stays false when Delete throws, also when some of the records were deleted. The confirmation
    // flag has no effect in this base version.
    AExecuted = false;
    FSharedModelEditor->Delete();
    AExecuted = true;
}

void TSharedEditorBase::Delete(bool AConfirmation, bool& AExecuted)
{
    AExecuted = false;
    // An empty list does nothing and is tested first; with records present, a missing right throws
    // EUserAccessDenied.
    if (!FSharedModelEditor->GetIdList().isEmpty() && IsUserAccessGranted(true))
        DoDelete(AConfirmation, AExecuted);
}

bool TSharedEditorBase::ApplyChanges()
{
    FPageControl->ClearFieldErrorsHighLight();
    // Comes before the Modified test, because input still waiting in a control may be the only
    // change there is.
    if (!HandOverPendingInput())
        return false;
    if (!Modified())
        return true;
    return PostOrCancel(true);
}

void TSharedEditorBase::CancelChanges()
{
    FPageControl->ClearFieldErrorsHighLight();
    if (Modified())
        PostOrCancel(false);
}

void TSharedEditorBase::ShowWarningBalloon(const QString& AText)
{
    // While the balloon is being put up, ShortCutPost must not take the focus to the editor frame.
    FAllowFocusing = false;
    const TScopeExit allow([this] { FAllowFocusing = true; });
    ShowHintWarning(this, QString(), AText, false, 5);
}

bool TSharedEditorBase::PostOrCancel(bool AApply)
{
    if (AApply && !HandOverPendingInput())
        return false;
    // With nothing changed, a cancel counts as done and a post does not. ApplyChanges answers true
    // for that case before it gets here.
    if (!Modified())
        return !AApply;
    if (AApply && !IsUserAccessGranted(false)) {
        // The changes stay: the user may cancel them, or post them once
        // someone with the right has logged in.
        ShowDockPanel();
        ShowWarningBalloon(NoRightToPostText());
        return false;
    }
    BeforeApplyChanges();
    bool result = false;
    {
        // Runs at the end of the block even if the callback or a page throws, so
        // BeforeApplyChanges, once finished, has its counterpart.
        const TScopeExit after([this] { AfterApplyChanges(); });
        FPageControl->SaveControlStates();
        // Asked before the post or cancel, since afterwards the model may no longer be inserting;
        // the callback needs to know how it began.
        const bool inserting = FSharedModelEditor->GetIsInserting();
        if (AApply) {
            // This check also goes to the first wrong field and leaves its message for the balloon
            // below. The model is not touched when it fails.
            if (FPageControl->FieldsAreFilledCorrectly()) {
                FLastPostError.clear();
                try {
                    FSharedModelEditor->Post();
                    result = true;
                } catch (const std::exception& e) {
                    // The model keeps the changes pending: the editor shows
                    // them still, and why they were not saved.
                    LogException(e, QStringLiteral("TSharedEditorBase.ApplyChanges"));
                    // The text is kept as well as shown, and is cleared before the next attempt to
                    // post.
                    FLastPostError = PostFailureText(e);
                    ShowSaveFailure(this, FLastPostError);
                }
            } else {
                ShowDockPanel();
                ShowWarningBalloon(FPageControl->LastErrorMessage());
            }
        } else {
            FPageControl->ClearFieldErrorsHighLight();
            FSharedModelEditor->Cancel();
            result = true;
        }
        if (result) {
            // The owner hears of the change before the page is loaded again, and not at all when
            // the post failed.
            if (ChangesCallBack)
                ChangesCallBack(AApply, inserting);
            // The shown tab shows the record as it is now.
            RefreshActiveTab();
            FPageControl->RestoreControlStates();
        }
        // Runs after a failure too, since the changes are then still waiting. In dialog mode there
        // is no bar.
        if (FFramePostChanges)
            FFramePostChanges->UpdateVisibility();
        UpdateCaptionLater();
    }
    return result;
}

QString TSharedEditorBase::PostFailureText(const std::exception& AError)
{
    return ExceptionText(AError);
}

void TSharedEditorBase::CanPostChangesQuery(bool& ACanPost)
{
    ACanPost = Modified();
}

void TSharedEditorBase::ShowDockPanel()
{
    // Takes the nearest dock widget above the editor; an editor outside a dock is left as it is.
    // Raising matters when docks share one place as tabs, where showing alone leaves it behind
    // another.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(up)) {
            dock->show();
            dock->raise();
            return;
        }
    }
}

void TSharedEditorBase::ShowEditor(const QString& AHint)
{
    ShowDockPanel();
    if (FPageControl->count() > 0)
        FPageControl->setCurrentIndex(0);
    SetFocusInEditor(true);
    HighlightControl(this, 1, 300, Qt::red);
    // A hint of blanks alone shows no balloon.
    if (!AHint.trimmed().isEmpty())
        ShowWarningBalloon(AHint);
}

void TSharedEditorBase::FocusTab(const QString& ATabName)
{
    for (int i = 0; i < FPageControl->count(); ++i) {
        // Tabs are found by object name, which does not change with the language as a caption may.
        // Nested pages are not searched, and an unknown name leaves the current page.
        if (FPageControl->widget(i)->objectName() == ATabName) {
            FPageControl->setCurrentIndex(i);
            return;
        }
    }
}

void TSharedEditorBase::SetFocusInEditor(bool AGotoStart)
{
    FPageControl->SetFocusInEditor(AGotoStart);
}

void TSharedEditorBase::SubscribeControlForEditorShortCuts(
    QWidget* AWinControl, TShortCutTypes AShortCutTypes)
{
    // Lets a control be subscribed before SetUpEditor has fetched the service.
    if (!FShortCuts)
        FShortCuts = &UiServicesOf(this).ShortCuts();
    FShortCuts->Subscribe(AWinControl, this, AShortCutTypes);
}

void TSharedEditorBase::LoadImage()
{
    if (!OnImageLoad || !LoadImages)
        return;
    // With no record or several there is no single image to show, so the handler gets two empty
    // texts.
    if (FSharedModelEditor->GetIdList().size() == 1)
        LoadImageOfSingleRecord();
    else
        OnImageLoad(QString(), QString());
}

TEditorTabSheet* TSharedEditorBase::AddTab(const QString& ACaption, const QString& AImageResName,
    TEditorPageControl* APageControl, int APageIndex)
{
    TEditorPageControl* pages = APageControl ? APageControl : FPageControl.get();
    // The first tab added becomes current and reports a page change. The raised counter keeps that
    // from loading a sheet that has no frames yet.
    ++DisablePageChange;
    const TScopeExit allow([this] { --DisablePageChange; });
    auto* sheet = new TEditorTabSheet(pages);
    QIcon icon;
    // The name is looked up among the program's Qt resources; without one the tab has an empty
    // icon.
    if (!AImageResName.isEmpty())
        icon = QIcon(QStringLiteral(":/") + AImageResName);
    // A negative index appends the tab at the end.
    if (APageIndex >= 0)
        pages->insertTab(APageIndex, sheet, icon, ACaption);
    else
        pages->addTab(sheet, icon, ACaption);
    if (pages->count() == 1)
        pages->setCurrentIndex(0);
    return sheet;
}

void TSharedEditorBase::PageChanging(TEditorPageControl*, QWidget* ANewPage)
{
    auto* sheet = qobject_cast<TEditorTabSheet*>(ANewPage);
    // There is no sheet when the last page has been removed.
    if (DisablePageChange > 0 || !sheet)
        return;
    // Loading a page may itself switch pages or ask for a refresh; while the counter is raised,
    // these calls return at once and loads don't nest.
    ++DisablePageChange;
    const TScopeExit allow([this] { --DisablePageChange; });
    EditTab(sheet);
}

void TSharedEditorBase::RefreshActiveTab()
{
    // A call from inside a page load does nothing, since the page is being read already.
    if (DisablePageChange > 0)
        return;
    if (TEditorTabSheet* sheet = FPageControl->ActiveSheet()) {
        ++DisablePageChange;
        const TScopeExit allow([this] { --DisablePageChange; });
        EditTab(sheet);
    }
}

void TSharedEditorBase::EditTab(TEditorTabSheet* ATabSheet)
{
    ATabSheet->Edit(FSharedModelEditor->GetIdList());
}

void TSharedEditorBase::UpdateCaptionLater()
{
    // Waits 100 ms, so the caller finishes first. With the editor as context object, the call is
    // dropped if the editor is gone by then.
    QTimer::singleShot(100, this, [this] { UpdateCaption(); });
}

void TSharedEditorBase::UpdateCaption()
{
    try {
        // The label stands for "no data", and the record caption is then empty.
        FRecordCaption = FDisablePanel ? QString() : FSharedModelEditor->GetRecordCaption();
        // Called from a timer, so an exception has no caller to go to and is logged instead.
        SetParentCaption(CaptionInfo(), FRecordCaption);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TSharedEditorBase.UpdateCaption"));
    }
}

void TSharedEditorBase::ShortCutPost()
{
    // What is typed into the open cell counts: Ctrl+S there saves it too.
    CommitOpenEdit();
    if (!HandOverPendingInput() || !Modified())
        return;
    // An open cell's editor may be destroyed by the save. Its parent is the viewport and the next
    // one up the view, so the focus can still return to the grid.
    FSavedFocus1 = QApplication::focusWidget();
    FSavedFocus2 = FSavedFocus1 ? FSavedFocus1->parentWidget() : nullptr;
    FSavedFocus3 = FSavedFocus2 ? FSavedFocus2->parentWidget() : nullptr;
    // Taking the focus from the control makes it finish its input before the post.
    if (FAllowFocusing && isVisible() && isEnabled())
        setFocus();
    if (ApplyChanges()) {
        // After a failed post the focus is not brought back, so it can stay on the field with the
        // error.
        QTimer::singleShot(100, this, [this] {
            for (const QPointer<QWidget>& target : {FSavedFocus1, FSavedFocus2, FSavedFocus3}) {
                if (target && target->isVisible() && target->isEnabled()) {
                    target->setFocus();
                    // Setting the focus may have no effect on a widget, so the next one up is
                    // tried until one really has it.
                    if (target->hasFocus())
                        return;
                }
            }
        });
    }
}

void TSharedEditorBase::ShortCutCancel()
{
    CancelChanges();
    // Called even when there was nothing to cancel.
    if (ShortCutCancelCallback)
        ShortCutCancelCallback();
}

void TSharedEditorBase::ShortCutNextPage()
{
    FPageControl->NextPage();
    // With false the focus stays on the page just reached; true would go back to the first page.
    SetFocusInEditor(false);
}

void TSharedEditorBase::ShortCutPrevPage()
{
    FPageControl->PrevPage();
    SetFocusInEditor(false);
}

void TSharedEditorBase::SaveFormStorage(TFormStorage& AStorage)
{
    // The key is made from the object name, for example SharedEditorBase.ActivePage, and holds the
    // index of the outer page only.
    AStorage.WriteValue(objectName() + QStringLiteral(".ActivePage"), FPageControl->currentIndex());
}

void TSharedEditorBase::RestoreFormStorage(TFormStorage& AStorage)
{
    const int page = AStorage.ReadInteger(objectName() + QStringLiteral(".ActivePage"), -1);
    // Nothing stored gives -1, and a stored index may lie beyond the pages there are now; in both
    // cases the current page stays.
    if (page >= 0 && page < FPageControl->count())
        FPageControl->setCurrentIndex(page);
}

}  // namespace tb
