#pragma once
// Tab frames of child rows: the grid sub-editor over a multi-row child
// model with its own Add and Remove bar (TFrameSharedEditorGrid, and its
// shop form TOCFrameEditorGridBase with a locked bar and a Remove button
// that counts the selection), TOCFrameEditor (a tab frame on an edit model
// whose Edit runs BeforeEdit, DoEdit, AfterEdit), the fixed grid over the
// model's rows (no adding or removing) and the two tabs every catalogue
// entity shares: Stores (the store assignment) and SEO (the keyword per
// store and language, shops from 3.0 on).
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "platform/grid/FilteredRowSource.h"
#include "platform/grid/GridRowSource.h"
#include "ui/ConnectionInfoTbGrid.h"
#include "ui/SharedEditorBase.h"

#include <memory>

class QAction;
class QVBoxLayout;

namespace tb {

class TSharedModelEditDataBase;
class TSharedModelEditDataMultiRecordBase;
class TModelEditDataEntitySEO;
class TTbBarManager;
class TOCConnectionInfo;
class TTbGridColumn;

QString GetCountryFlagIconName(const QString& ACode);

// "Remove" or "Remove (3)": a caption with the count of selected rows from two on.
QString CaptionWithCount(const QString& ACaption, int ACount);

// A grid of the rows of a multi-row child model with a bar to add and
// delete rows. Frames are made with CreateEditorFrame, which runs the
// virtual InitializeFrame once the object is complete.
class TFrameSharedEditorGrid : public TConnectionInfoFrame, public IFrameEditor {
    Q_OBJECT

public:
    TFrameSharedEditorGrid(TSharedModelEditDataMultiRecordBase& AModel, QWidget* AParent);
    ~TFrameSharedEditorGrid() override;

    template <class T, class... TArgs> static T* CreateEditorFrame(TArgs&&... AArgs)
    {
        auto frame = std::make_unique<T>(std::forward<TArgs>(AArgs)...);
        static_cast<TFrameSharedEditorGrid*>(frame.get())->InitializeFrame();
        return frame.release();
    }

    TSharedModelEditDataMultiRecordBase& Model() const { return *FModel; }
    TConnectionInfoTbGrid* TbGrid() const { return FTbGrid; }
    TTbBarManager* BarManager() const { return FBarManager; }
    // The rows the grid shows (all of the model's unless a frame filters them).
    TFilteredDataSetRowSource& Rows() const { return *FRows; }
    // The grid row of the model's current record; -1 when it is not shown.
    int GridRowOfCurrent() const;
    // Makes the grid row's record the model's current one.
    bool GoToGridRow(int ARow);

    // The Add button: a new row through the model.
    virtual void InsertRecord();
    // The Delete (Remove) button.
    virtual void DeleteRecords() { DeleteSelected(); }
    // Deletes the selected rows (the focused one when none is selected)
    // through the model; the focus moves to the nearest row left.
    void DeleteSelected();

    bool AutoSizeParentWidth() override { return false; }
    bool AutoSizeParentHeight() override { return false; }
    bool FieldsAreFilledCorrectly() override { return true; }
    void ClearFieldErrorsHighLight() override { }
    void SetFocusInEditor(bool) override { }
    void SetFocusForFieldWithError(QString& AMessage) override { AMessage.clear(); }
    void Edit(const QList<int>& AIdList) override;
    void SaveControlStates() override;
    void RestoreControlStates() override;

protected:
    // The frame's class name (without our namespace): grids and bars are named after it.
    QString FrameClassName() const;
    virtual void CreateColumns();
    virtual void CreateToolbar();
    virtual void InitializeFrame();
    // The grid's standard items (export, filter row, group box, best fit) on the bar.
    virtual void AddGridBarItems();

    TSharedModelEditDataMultiRecordBase* FModel;
    std::unique_ptr<TFilteredDataSetRowSource> FRows;
    TOwnedObject<TConnectionInfoTbGrid> FTbGrid;  // a child that reads the rows: ends first
    TTbBarManager* FBarManager = nullptr;
    // Where the bar and the grid go (the frame's own layout unless a
    // subclass places them in a panel of its own before InitializeFrame).
    QVBoxLayout* FGridLayout = nullptr;
};

// The shop form: a locked bar with Add New and Remove, whose caption
// counts the selected rows.
class TOCFrameEditorGridBase : public TFrameSharedEditorGrid {
    Q_OBJECT

public:
    using TFrameSharedEditorGrid::TFrameSharedEditorGrid;
    TOCConnectionInfo& ci() const;
    QAction* AddButton() const { return FAddBtn; }
    QAction* RemoveButton() const { return FRemoveBtn; }

protected:
    void CreateColumns() override;
    void CreateToolbar() override;
    virtual void OnSelectionChanged();
    virtual bool CanAddRecords() const { return true; }
    virtual bool CanRemoveRecords() const { return true; }

    QAction* FAddBtn = nullptr;
    QAction* FRemoveBtn = nullptr;
};

class TOCFrameEditor : public TConnectionInfoFrame, public IFrameEditor {
    Q_OBJECT

public:
    TOCFrameEditor(TSharedModelEditDataBase& AModel, QWidget* AParent);
    TSharedModelEditDataBase& Model() const { return *FModel; }
    TOCConnectionInfo& ci() const;

    bool AutoSizeParentWidth() override { return false; }
    bool AutoSizeParentHeight() override { return false; }
    void Edit(const QList<int>& AIdList) final;
    bool FieldsAreFilledCorrectly() override { return true; }
    void ClearFieldErrorsHighLight() override { }
    void SetFocusInEditor(bool) override { }
    void SetFocusForFieldWithError(QString& AMessage) override { AMessage.clear(); }
    void SaveControlStates() override { }
    void RestoreControlStates() override { }

protected:
    virtual void BeforeEdit(const QList<int>&) { }
    virtual void DoEdit(const QList<int>& AIdList);
    virtual void AfterEdit(const QList<int>&) { }

    TSharedModelEditDataBase* FModel;
};

class TFrameEditorFixedGridBaseOpenCart : public TOCFrameEditor {
    Q_OBJECT

public:
    TFrameEditorFixedGridBaseOpenCart(TSharedModelEditDataBase& AModel, QWidget* AParent);
    ~TFrameEditorFixedGridBaseOpenCart() override;
    TConnectionInfoTbGrid* TbGrid() const { return FTbGrid; }
    void SaveControlStates() override;
    void RestoreControlStates() override;

protected:
    // Subclasses add their columns, then call FinishColumns.
    virtual void CreateColumns() { }
    void FinishColumns();
    void DoEdit(const QList<int>& AIdList) override;

    std::unique_ptr<TDataSetRowSource> FRows;
    TOwnedObject<TConnectionInfoTbGrid> FTbGrid;  // a child that reads the rows: ends first
};

class TFrameEditorEntityStore : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    TFrameEditorEntityStore(TSharedModelEditDataBase& AModel, QWidget* AParent);

protected:
    void CreateColumns() override;
};

class TFrameEditorEntitySEO : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    TFrameEditorEntitySEO(TModelEditDataEntitySEO& AModel, QWidget* AParent);
    // A keyword typed here that another entity of that store already has
    // is refused before the post.
    bool FieldsAreFilledCorrectly() override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void ClearFieldErrorsHighLight() override { FError.clear(); }

protected:
    void CreateColumns() override;

private:
    TModelEditDataEntitySEO& FSeo;
    TTbGridColumn* FStoreCol = nullptr;
    TTbGridColumn* FLangCol = nullptr;
    QString FError;
    int FErrorRow = -1;
};

}  // namespace tb
