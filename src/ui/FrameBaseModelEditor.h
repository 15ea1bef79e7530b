#pragma once
// The editor frames of the older entity windows. TFrameBaseModelEditor edits
// the current record of a list model (model/BaseModel.h): tabs of field rows
// bound to the model's editor dataset, a tab per further shop language, the
// post bar with "Apply" and "Cancel" shown while the change inspector holds
// modifications, the page for no selected record, and the check of required
// rows before a save (the first missing one is shown with a hint, nothing is
// saved). In multi-edit mode an empty row reads "Enter new value for
// selected records". TFrameBaseAssignment with TFrameStoresAssignment is the
// check list of the stores a record is assigned to.
// Thread: main thread.

#include "foundation/OwnedObject.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <list>

class QAction;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QToolBar;

namespace tb {

class IModel;
class TBaseModel;
class TDataOperator;
class TDataSetRowSource;
class TEditorFieldsFrame;
class TFramePostChanges;
class TTbGridDBTableView;

class TFrameBaseModelEditor : public QWidget {
public:
    using TNotify = std::function<void()>;

    explicit TFrameBaseModelEditor(QWidget* AParent = nullptr);
    ~TFrameBaseModelEditor() override;

    // Stores the model (not owned) and builds the entity's tabs; false
    // makes the controller work without the editor.
    virtual bool ConnectToModel(TBaseModel* AModel);
    TBaseModel* Model() const { return FModel; }

    void SetOnPostClick(TNotify A) { FOnPostClick = std::move(A); }
    void SetOnCancelClick(TNotify A) { FOnCancelClick = std::move(A); }
    // Shows the post bar while the model's inspector has modifications.
    void UpdatePostPanel();
    bool PostPanelVisible() const;
    TFramePostChanges* PostBar() const { return FPostBar; }

    bool ShowNoSelectedRecordPage() const;
    void SetShowNoSelectedRecordPage(bool AValue);
    QTabWidget* PageControl() const { return FPageControl; }

    bool MultiEditMode() const { return FMultiEditMode; }
    virtual void SetMultiEditMode(bool AValue);
    // True in multi-edit mode, else whether every required row is filled.
    bool CanPostChanges() { return GetCanPostChanges(); }
    // Whether a save may go on; shows the first missing required row (its
    // tab, focus and a hint) when not.
    virtual bool GetCanSave();
    // Reloads the rows from the model's current record, then PageChanged.
    virtual void ExecuteOnScrollActions();
    virtual void Refresh() { }
    // Clicks of the post bar.
    void PostClick();
    void CancelClick();

    // A tab of field rows bound to the editor dataset (or to AFields, the
    // current row of a dependent dataset).
    TEditorFieldsFrame* AddFieldsTab(const QString& ACaption, IModel* AFields = nullptr);
    const QList<TEditorFieldsFrame*>& FieldFrames() const { return FFieldFrames; }
    // Field rows inside a widget of a tab (a language tab), checked and
    // reloaded with the frame's own tabs.
    TEditorFieldsFrame* AddFieldsFrame(QWidget* AParent, IModel* AFields);
    // The tab of the model's additional main-table columns (one text row
    // each, captioned with the column's readable name), made anew at each
    // call; hidden while the shop has none. ASkip: columns left out.
    TEditorFieldsFrame* FillAdditionalFieldsGrid(
        const QString& ACaption = QStringLiteral("Additional Fields"),
        const QStringList& ASkip = {});
    TEditorFieldsFrame* AdditionalFieldsFrame() const;
    // One tab per language the model keeps a dataset for.
    void CreateAdditionalLanguagesTabs();
    void DestroyAdditionalLanguagesTabs();
    QList<QWidget*> AdditionalLangTabs() const;

    static QString MultiEditPlaceholder();

protected:
    virtual bool CheckRequiredValues();
    virtual bool GetCanPostChanges();
    virtual void PageChanged(QWidget*) { }
    virtual void AfterPostClick() { }
    virtual void OnCreateAdditLangTab(QWidget*, int) { }

private:
    void ApplyMultiEditDisplay();

    TBaseModel* FModel = nullptr;
    TNotify FOnPostClick;
    TNotify FOnCancelClick;
    bool FMultiEditMode = false;
    QStackedWidget* FOuter;
    QWidget* FEditingPage;
    QWidget* FNoRecordPage;
    QTabWidget* FPageControl;
    TFramePostChanges* FPostBar;
    QList<TEditorFieldsFrame*> FFieldFrames;
    // Tabs of FPageControl, owned here: they go when they are made again.
    TOwnedObject<TEditorFieldsFrame> FAdditionalFields;
    std::list<TOwnedObject<QWidget>> FAdditionalLangTabs;
};

// The rows of a data operator with an integer "Assigned" column as a check
// list with "Select All", "Unselect All", "Reverse" and "Reset".
class TFrameBaseAssignment : public QWidget {
public:
    TFrameBaseAssignment(QWidget* AParent, TDataOperator& ADataOperator);
    ~TFrameBaseAssignment() override;

    void SelectAll() { SetAll(1); }
    void UnselectAll() { SetAll(0); }
    void Reverse() { SetAll(-1); }
    // Back to the originally assigned keys (the operator's DataInfo lines).
    void Reset() { SetAll(-2); }
    // The keys of the assigned rows, in row order, joined by ",".
    QString GetListOfAssigned();
    TTbGridDBTableView* View() const { return FView; }
    QToolBar* Bar() const { return FBar; }

protected:
    virtual QString GetKeyField() const = 0;
    virtual void AssignmentChanged() { }
    TDataOperator& FDO;
    TTbGridDBTableView* FView;
    QToolBar* FBar;

private:
    void SetAll(int AMode);  // 1, 0, -1 reverse, -2 reset
    std::unique_ptr<TDataSetRowSource> FSource;
};

class TFrameStoresAssignment : public TFrameBaseAssignment {
public:
    TFrameStoresAssignment(QWidget* AParent, TDataOperator& ADataOperator);

protected:
    QString GetKeyField() const override { return QStringLiteral("store_id"); }
};

}  // namespace tb
