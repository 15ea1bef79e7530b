#pragma once
// The editor base: the right-hand or lower panel of an entity window in
// which the selected records are edited. It holds the editor's model (an
// ISharedModelEditor), a root page control of tab pages whose frames check
// and load themselves (IFrameEditor), the post bar and the editor
// shortcuts, and the one place where a post or a cancel happens: all shown
// tabs are checked, the model posts or cancels, the owner hears of it, and
// the control states are put back. A window class adds only its tabs and
// their fields. GUI thread.

#include "app/ControllerShortCut.h"
#include "app/CustomBaseFrame.h"
#include "foundation/Exception.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionInfoBase.h"
#include "ui/FormStorage.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTabWidget>

#include <functional>
#include <memory>

class QLabel;

namespace tb {

class TFramePostChanges;
class TSharedModelEditDataBase;
class TEditorPageControl;

// The frame base that ties editors, displayers and tab frames to the shop
// connection information: the first ICiGetter up the parent chain (the
// entity window), otherwise the global one.
class TConnectionInfoFrame : public TCustomBaseFrame, public ICiGetter {
    Q_OBJECT

public:
    explicit TConnectionInfoFrame(QWidget* AParent = nullptr);
    TConnectionInfoBase* ConnectionInfo() const override { return Fci; }

protected:
    TConnectionInfoBase* Fci;
};

// A delete that was not carried out for every record: how many went, and
// the ids that are still there, each with the server's reason.
class EDeleteIncomplete : public Exception {
public:
    EDeleteIncomplete(int ADeleted, int ARequested, QList<int> ANotDeleted, QStringList AReasons);
    int Deleted() const { return FDeleted; }
    int Requested() const { return FRequested; }
    const QList<int>& NotDeleted() const { return FNotDeleted; }
    const QStringList& Reasons() const { return FReasons; }

private:
    int FDeleted;
    int FRequested;
    QList<int> FNotDeleted;
    QStringList FReasons;
};

// What a post refused for want of the right says.
QString NoRightToPostText();

// How a save that failed is shown, whatever started it: a balloon at the
// editor (AAt) headed "The changes were not saved" with AReason, the
// server's words.
void ShowSaveFailure(QWidget* AAt, const QString& AReason);

// The editor's view of its edit model.
class ISharedModelEditor {
public:
    virtual ~ISharedModelEditor() = default;
    // Throws what the model's post throws; the changes then stay pending.
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual void Edit() = 0;
    virtual void Insert(int AId) = 0;
    // Throws EDeleteIncomplete when some records could not be deleted.
    virtual void Delete() = 0;
    virtual bool GetModified() const = 0;
    virtual QList<int> GetIdList() const = 0;
    virtual void SetIdList(const QList<int>& AIds) = 0;
    virtual QString GetIdFieldName() const = 0;
    virtual QString GetRecordCaption() const = 0;
    virtual void BindWithQuery(QObject* AQuery) = 0;
    virtual bool GetIsInserting() const = 0;
};

// ISharedModelEditor over an edit-model tree (not owned).
class TSharedModelEditor : public ISharedModelEditor {
public:
    explicit TSharedModelEditor(TSharedModelEditDataBase& AModel) : FModel(&AModel) { }
    void Post() override;
    void Cancel() override;
    void Edit() override;
    void Insert(int AId) override;
    // Deletes in the model's chunks; a chunk that fails is tried again one
    // record at a time, so that exactly the records that cannot go are
    // named. The id list then holds those.
    void Delete() override;
    bool GetModified() const override;
    QList<int> GetIdList() const override;
    void SetIdList(const QList<int>& AIds) override;
    QString GetIdFieldName() const override;
    QString GetRecordCaption() const override;
    void BindWithQuery(QObject*) override { }
    bool GetIsInserting() const override;
    TSharedModelEditDataBase& Model() const { return *FModel; }

private:
    TSharedModelEditDataBase* FModel;
};

// Implemented by every frame on an editor tab, and by the page control.
class IFrameEditor {
public:
    virtual ~IFrameEditor() = default;
    // Checks the frame's values and highlights the wrong ones.
    virtual bool FieldsAreFilledCorrectly() = 0;
    virtual void ClearFieldErrorsHighLight() = 0;
    virtual void SetFocusInEditor(bool AGotoStart) = 0;
    // Focuses the first wrong field; AMessage says what is wrong.
    virtual void SetFocusForFieldWithError(QString& AMessage) = 0;
    virtual void Edit(const QList<int>& AIdList) = 0;
    virtual void SaveControlStates() = 0;
    virtual void RestoreControlStates() = 0;
};

class TEditorTabSheet : public QWidget {
    Q_OBJECT

public:
    explicit TEditorTabSheet(QWidget* AParent = nullptr);
    ~TEditorTabSheet() override;

    // Places AFrame (a widget implementing IFrameEditor) on the sheet; the
    // first one becomes the main frame.
    void AddFrame(QWidget* AFrame);
    const QList<QWidget*>& FrameEditorList() const { return FFrames; }
    IFrameEditor* MainFrameEditor() const;
    IFrameEditor* FrameEditorWithError() const;
    QWidget* MainFrame() const { return FMain; }
    QWidget* FrameWithError() const { return FWithError; }
    TEditorPageControl* SubPageControl() const { return FSubPageControl; }
    void SetSubPageControl(TEditorPageControl* AControl);
    bool IsActivated() const { return FIsActivated; }

    void Edit(const QList<int>& AIdList);
    void InitEdit(bool AIsInsert);
    bool FieldsAreFilledCorrectly();
    void ClearFieldErrorsHighLight();
    void SaveControlStates();
    void RestoreControlStates();
    void SetFocusForFieldWithError(QString& AMessage);
    void SetFocusInEditor(bool AGotoStart);

protected:
    void childEvent(QChildEvent* AEvent) override;

private:
    void FrameGone(QObject* AFrame);
    QList<QWidget*> FFrames;
    QWidget* FMain = nullptr;
    QWidget* FWithError = nullptr;
    QPointer<TEditorPageControl> FSubPageControl;
    bool FIsActivated = false;
};

class TEditorPageControl : public QTabWidget, public IFrameEditor {
    Q_OBJECT

public:
    using TPageChanging = std::function<void(TEditorPageControl* ASender, QWidget* ANewPage)>;
    TEditorPageControl(QWidget* AOwner, TPageChanging AOnPageChanging, bool AIsRoot);

    bool IsRoot() const { return FIsRoot; }
    QString LastErrorMessage() const { return FLastErrorMessage; }
    TEditorTabSheet* TabSheetWithError() const { return FTabSheetWithError; }
    TEditorTabSheet* Sheet(int AIndex) const;
    TEditorTabSheet* ActiveSheet() const;

    bool FieldsAreFilledCorrectly() override;
    void ClearFieldErrorsHighLight() override;
    void SetFocusInEditor(bool AGotoStart) override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void Edit(const QList<int>& AIdList) override;
    void SaveControlStates() override;
    void RestoreControlStates() override;

    void InitEdit(bool AIsInsert);
    // Moves to the next (previous) visible page; the root wraps round, a
    // nested one answers false at its end so that its parent moves.
    bool NextPage();
    bool PrevPage();
    // Makes APage active without loading it.
    void ActivateQuietly(QWidget* APage);

private:
    bool MovePage(int AStep);
    TPageChanging FOnPageChanging;
    bool FIsRoot;
    int FQuiet = 0;
    QString FLastErrorMessage;
    QPointer<TEditorTabSheet> FTabSheetWithError;
};

class TSharedEditorBase : public TConnectionInfoFrame,
                          public IShortCutHandler,
                          public IFormStorageClient {
    Q_OBJECT

public:
    using TChangesCallBack = std::function<void(bool AApplyChanges, bool AInserting)>;
    using TImageLoadEvent = std::function<void(const QString& AImageName, const QString& ALabel)>;
    using TAccessCheck = std::function<bool(int APermissionId)>;

    explicit TSharedEditorBase(QWidget* AParent = nullptr);
    ~TSharedEditorBase() override;

    // How editors are made: owned by AOwner, filling AParent; without a post
    // bar in dialog mode.
    template <class T>
    static T* CreateEditor(QObject* AOwner, QWidget* AParent, bool ADialogMode = false,
        TImageLoadEvent AOnImageLoad = {})
    {
        T* editor = CreateBaseFrame<T>(AOwner, AParent);
        editor->SetUpEditor(ADialogMode, std::move(AOnImageLoad));
        return editor;
    }

    // The access check of the program's users (registered by the access
    // subsystem at start); without one every right is granted.
    static void SetAccessCheck(TAccessCheck ACheck);

    // Loads the id list's records. When the record being left holds changes
    // it is posted first; when that post is refused (a check failed), the
    // editor stays on it with the changes kept and answers false.
    bool Edit(const QList<int>& AIdList);
    void Insert();
    // The one entry of every save: the post bar's Apply, Ctrl+S, a record
    // left, a window closed, a refresh or an image set. Hands over the
    // pending input, checks the shown tabs and posts. False when nothing
    // was posted: a check failed, the right is missing, or the post failed
    // (the failure is shown at the editor with ShowSaveFailure, logged,
    // and kept in LastPostError); the edits then stay.
    bool ApplyChanges();
    // The text of the last post that failed (empty after a good one).
    const QString& LastPostError() const { return FLastPostError; }
    void CancelChanges();
    // EUserAccessDenied without the right; EDeleteIncomplete (AExecuted
    // false) when some records could not be deleted.
    void Delete(bool AConfirmation, bool& AExecuted);
    bool IsUserAccessGranted(bool ARaiseException);
    void ShowEditor(const QString& AHint);
    void FocusTab(const QString& ATabName);
    void SetFocusInEditor(bool AGotoStart);
    void SubscribeControlForEditorShortCuts(QWidget* AWinControl, TShortCutTypes AShortCutTypes);
    void LoadImage();

    // A new tab on APageControl (the root page control when null).
    TEditorTabSheet* AddTab(const QString& ACaption, const QString& AImageResName = {},
        TEditorPageControl* APageControl = nullptr, int APageIndex = -1);

    TEditorPageControl* PageControl() const { return FPageControl.get(); }
    QLabel* DisablePanel() const { return FDisablePanel.get(); }
    TFramePostChanges* FramePostChanges() const { return FFramePostChanges.get(); }
    ISharedModelEditor* SharedModelEditor() const { return FSharedModelEditor.get(); }
    bool Modified() const;
    // Writes what the user typed or chose in the open in-place editor of
    // one of the editor's grids (the one with the focus), and what its
    // controls hold not passed on yet, into the record; the cell stays open.
    void CommitOpenEdit();
    // Hands to the record what the editor's controls hold and have not
    // passed on yet (IPendingInput: the HTML editors' text typed in the
    // moment before their change notice); every save does it first. False,
    // with the reason, when one of them could not.
    bool PassOnPendingInput(QString* AError = nullptr);
    QList<int> IdList() const;
    QString IdFieldName() const;
    int UserAccessPermissionId() { return GetUserAccessPermissionId(); }
    // Whether the records may be deleted; a refusal says why unless ASilent.
    bool CanDeleteRecords(bool ASilent) { return CanDelete(ASilent); }
    bool AllowFocusing() const { return FAllowFocusing; }
    QString RecordCaption() const { return FRecordCaption; }

    TChangesCallBack ChangesCallBack;
    TImageLoadEvent OnImageLoad;
    std::function<void()> ShortCutCancelCallback;
    bool LoadImages = false;
    int DisablePageChange = 0;

    // Editor shortcuts.
    void ShortCutPost() override;
    void ShortCutCancel() override;
    void ShortCutNextPage() override;
    void ShortCutPrevPage() override;

    // The active tab, kept with the window's layout.
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

protected:
    virtual std::shared_ptr<ISharedModelEditor> CreateModelEditor() = 0;
    virtual void DoEdit();
    virtual void DoInsert();
    virtual void DoDelete(bool AConfirmation, bool& AExecuted);
    virtual QString CaptionInfo() = 0;
    virtual int GetUserAccessPermissionId() = 0;
    virtual void BeforeApplyChanges() { }
    virtual void AfterApplyChanges() { }
    // What the user is told of a post that threw (the error's text); an
    // editor may put a failure in its own words and set its state right.
    virtual QString PostFailureText(const std::exception& AError);
    virtual void LoadImageOfSingleRecord() { }
    virtual void RefreshActiveTab();
    virtual void EditTab(TEditorTabSheet* ATabSheet);
    // Links the editor to a master's id list (linked lists).
    virtual void Link(const QList<int>&) { }
    virtual bool CanDelete(bool) { return true; }
    void DoFrameCreated() override;

    // The post/cancel core; true when done. A post hands over the pending
    // input first; a failed one is shown (ApplyChanges).
    bool PostOrCancel(bool AApply);
    void UpdateCaptionLater();
    void UpdateCaption();

private:
    void SetUpEditor(bool ADialogMode, TImageLoadEvent AOnImageLoad);
    void PageChanging(TEditorPageControl* ASender, QWidget* ANewPage);
    void ShowNoData(bool AShow);
    void CanPostChangesQuery(bool& ACanPost);
    void ShowWarningBalloon(const QString& AText);
    void ShowDockPanel();
    // PassOnPendingInput before a save; a failure is shown at the editor.
    bool HandOverPendingInput();

    // Freed in the reverse order: the post bar (which asks the model) and
    // the pages (whose frames read the model's rows) before the model.
    std::shared_ptr<ISharedModelEditor> FSharedModelEditor;
    std::unique_ptr<TEditorPageControl> FPageControl;
    // Exists only while it is shown.
    std::unique_ptr<QLabel> FDisablePanel;
    std::unique_ptr<TFramePostChanges> FFramePostChanges;
    QString FLastPostError;
    // The shortcut registry of the window's context, once subscribed.
    QPointer<TControllerShortCut> FShortCuts;
    bool FAllowFocusing = true;
    QPointer<QWidget> FSavedFocus1;
    QPointer<QWidget> FSavedFocus2;
    QPointer<QWidget> FSavedFocus3;
    QString FRecordCaption;
};

}  // namespace tb
