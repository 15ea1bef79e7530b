#pragma once
// TEditorBrantle: the editor of every entity window: a page control of tabs
// in the window's editor panel, the entity's edit model, the entity-change
// notices after a post or a delete, the dock panel's caption (Edit - "Apple",
// or the multi-edit caption), the tab position with its menu, vertical-grid
// frames placed beside a splitter whose width (and row-header width) all
// grids of the editor share, and the layout kept in the window's storage.
// TOCEditor<M> fixes the model class. TEntityEditorOf adapts an editor to
// what the controller and binder expect of one (IEntityEditor).
// Thread: main thread.

#include "foundation/IdList.h"
#include "foundation/OwnedObject.h"
#include "foundation/PubSubEntityChange.h"
#include "model/OCConnectionInfo.h"
#include "model/SharedModelEditDataBase.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/EntityEditor.h"
#include "ui/SharedEditorBase.h"
#include "ui/VerticalGridFrames.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSplitter;

namespace tb {

// The per-entity inscriptions' base texts.
QString DynamicConstant(const QString& AName);

class TEditorBrantle : public TSharedEditorBase {
    Q_OBJECT

public:
    // The grids' panel width when none is stored.
    static constexpr int kSplittedPanelWidth = 300;
    struct TSplittedControls {
        TTbVerticalGrid* Grid = nullptr;
        QWidget* Panel = nullptr;
        QSplitter* Splitter = nullptr;
    };
    using TFrameFactory = std::function<TFrameSharedEditorVerticalGridBrantle*(
        TSharedModelEditDataBase& AModel, QWidget* AParent)>;

    explicit TEditorBrantle(QWidget* AParent = nullptr);
    ~TEditorBrantle() override;

    // The second step of construction (after the C++ constructor): the tabs.
    void InitializeEditor();
    // The class name the stored layout is kept under.
    virtual QString ClassName() const { return QStringLiteral("TEditorBrantle"); }

    TSharedModelEditDataBase& BaseModel() const { return *FModel; }
    // Another model of the editor's model class (owned by the editor), for
    // writes beside the edited record (a tree's drag moves).
    TSharedModelEditDataBase* CreateSpareModel() { return CreateModel(); }
    TEditorTabSheet* AddEntityTab(
        const QString& ACaption, const QString& AImageName = {}, int APageIndex = -1);
    TFrameSharedEditorVerticalGridBrantle* AddVerticalGridFrame(
        TEditorTabSheet* ATab, TSharedModelEditDataBase& AModel, const TFrameFactory& AFrameClass);
    TEditorTabSheet* AddLanguageTabs(const QString& ACaption, const QString& AImageName,
        int ATabsPerLanguage, int APageIndex = -1);
    const QList<TSplittedControls>& SplittedControls() const { return FSplittedControls; }
    // The width the grids' panels share where something stands beside
    // them: the stored one, or the one the user last dragged a splitter to.
    int SplittedPanelWidth() const { return FSplittedPanelWidth; }
    void TabPosition(QTabWidget::TabPosition APosition);
    QMenu* GetPopupMenu();
    bool IsCustomParentCaption = false;
    // The confirmation a delete asks (the stay-on-top yes/no question).
    std::function<bool(const QString& AText)> ConfirmDelete;

    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;

protected:
    virtual TSharedModelEditDataBase* CreateModel() = 0;
    virtual void CreateTabs() = 0;
    virtual void InitTab(TEditorTabSheet*) { }
    virtual void InitLanguageTabs(const QVariant&, const QList<TEditorTabSheet*>&) { }
    virtual TEntityChanges GetPostEntityChanges() const { return {}; }
    virtual TEntityChanges GetDeleteEntityChanges() const { return {}; }
    virtual void FinalizeEditor() { }
    virtual void AfterPostChanges();
    // A keyword another window or program took since it was checked is
    // named as such, and the keyword rows are read again.
    QString PostFailureText(const std::exception& AError) override;

    std::shared_ptr<ISharedModelEditor> CreateModelEditor() override;
    void DoDelete(bool AConfirmation, bool& AExecuted) override;
    QString CaptionInfo() override { return {}; }
    int GetUserAccessPermissionId() override { return -1; }
    void SetParentCaption(const QString& ANewCaption, const QString& AEntityName) override;

public:
    // The delete of the id list after the question; AExecuted: the answer.
    void DeleteEditedRecords(const QString& AConfirmation, bool& AExecuted);

private:
    void OnSplitterMoved(QSplitter* ASplitter);
    void OnRowHeaderWidthChanged(TTbVerticalGrid* AGrid);

    TSharedModelEditDataBase* FModel = nullptr;
    TInscription FCaption;
    QList<TSplittedControls> FSplittedControls;
    QMenu* FPopupMenu = nullptr;
    bool FSyncing = false;
    int FSplittedPanelWidth = kSplittedPanelWidth;
};

template <class M> class TOCEditor : public TEditorBrantle {
public:
    using TEditorBrantle::TEditorBrantle;
    M& Model() const { return static_cast<M&>(BaseModel()); }
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }

protected:
    TSharedModelEditDataBase* CreateModel() override
    {
        return TSharedModelEditDataBase::CreateModel<M>(this);
    }
};

// The controller's view of an editor. It owns the editor widget unless the
// widget's parent went first.
class TEntityEditorOf : public IEntityEditor {
public:
    explicit TEntityEditorOf(TEditorBrantle* AEditor);
    ~TEntityEditorOf() override;
    TEditorBrantle* Editor() const { return FEditor; }

    QWidget* EditorWidget() override { return FEditor; }
    TIdList& IdList() override { return FIdList; }
    QString GetIdFieldName() const override { return FEditor->IdFieldName(); }
    void Edit() override;
    void Insert() override;
    bool IsInserting() const override;
    bool Modified() const override { return FEditor && FEditor->Modified(); }
    void CommitOpenEdit() override
    {
        if (FEditor)
            FEditor->CommitOpenEdit();
    }
    bool ApplyChanges() override;
    void CancelChanges() override;
    void CancelModel() override { }
    void ShowEditor(const QString& AHint) override { FEditor->ShowEditor(AHint); }
    bool CanDelete(bool ASilent) override { return FEditor && FEditor->CanDeleteRecords(ASilent); }
    void Delete(const QString& AConfirmation, bool& AExecuted) override;
    void BindWithQuery(TDataSet*) override { }
    bool TakeListValue(const QVariant& AId, const QString& AField, const QVariant& AValue) override;
    void LoadImage() override { FEditor->LoadImage(); }
    bool IsUserAccessGranted(bool ARaise) override { return FEditor->IsUserAccessGranted(ARaise); }
    int UserAccessPermissionId() const override { return FEditor->UserAccessPermissionId(); }
    void SetChangesCallBack(TChangesCallBack ACallBack) override;

private:
    // Owned: the controller's editor goes with it (unless its panel took it first).
    TOwnedObject<TEditorBrantle> FEditor;
    TIdList FIdList;
};

// Listens to an editor's delete question while a controller runs its
// delete: what a delete announces beyond the framework's own notices is due
// only when the user said yes (a declined delete changed nothing; one that
// failed part-way may have). The editor's own question is put back at the
// end of the scope.
class TDeleteAnswer {
public:
    explicit TDeleteAnswer(TEditorBrantle* AEditor);
    ~TDeleteAnswer();
    TDeleteAnswer(const TDeleteAnswer&) = delete;
    TDeleteAnswer& operator=(const TDeleteAnswer&) = delete;
    bool Confirmed() const { return FConfirmed; }

private:
    QPointer<TEditorBrantle> FEditor;
    std::function<bool(const QString& AText)> FAsk;
    bool FConfirmed = false;
};

// An editor of class T for a controller: made, tabs built, adapted.
template <class T>
std::unique_ptr<IEntityEditor> MakeEntityEditor(QObject* AOwner, QWidget* AParent)
{
    T* editor = TSharedEditorBase::CreateEditor<T>(AOwner, AParent);
    editor->InitializeEditor();
    return std::make_unique<TEntityEditorOf>(editor);
}

}  // namespace tb
