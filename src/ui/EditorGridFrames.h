#pragma once
// Tab frames of child rows: TOCFrameEditor (a tab frame on an edit model
// whose Edit runs BeforeEdit, DoEdit, AfterEdit), the fixed grid over the
// model's rows (no adding or removing) and the two tabs every catalogue
// entity shares: Stores (the store assignment) and SEO (the keyword per
// store and language, shops from 3.0 on).
// Thread: main thread.

#include "platform/grid/GridRowSource.h"
#include "ui/ConnectionInfoTbGrid.h"
#include "ui/SharedEditorBase.h"

#include <memory>

namespace tb {

class TSharedModelEditDataBase;
class TModelEditDataEntitySEO;
class TOCConnectionInfo;
class TTbGridColumn;

QString GetCountryFlagIconName(const QString& ACode);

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
    TConnectionInfoTbGrid* FTbGrid;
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
