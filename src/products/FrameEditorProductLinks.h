#pragma once
// The smaller tabs of the product editor:
// - "Reward Points": the product's own points above a grid of the points per
//   customer group;
// - "Design": the layout per store (ui/FrameEditorEntityLayout.h);
// - "Downloads": every download of the shop with a tick for the product's;
// - "Related Products": the related products by name, added through the
//   product search (never the edited products themselves) and deleted.
// The frames only build columns and small controls; the models record the
// changes, and the editor's post writes them.
// Thread: main thread.

#include "ui/EditorGridFrames.h"

class QAction;
class QSpinBox;

namespace tb {

class TModelEditDataProductReward;
class TModelEditDataProductDownload;
class TModelEditDataProductRelated;
class TTbBarManager;

// The product search dialog with AIgnore left out: the ids picked, none of
// AIgnore; empty when cancelled.
QList<int> SearchProductsExcept(QWidget* AParent, const QList<int>& AIgnore);

class TFrameEditorProductReward : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    TFrameEditorProductReward(TModelEditDataProductReward& AModel, QWidget* AParent);
    QSpinBox* PointsEdit() const { return FPoints; }

protected:
    void CreateColumns() override;
    void DoEdit(const QList<int>& AIdList) override;

private:
    QSpinBox* FPoints = nullptr;
    int FLoading = 0;
};

class TFrameEditorProductDownload : public TFrameEditorFixedGridBaseOpenCart {
    Q_OBJECT

public:
    TFrameEditorProductDownload(TModelEditDataProductDownload& AModel, QWidget* AParent);

protected:
    void CreateColumns() override;
};

class TFrameEditorProductRelated : public TOCFrameEditor {
    Q_OBJECT

public:
    TFrameEditorProductRelated(TModelEditDataProductRelated& AModel, QWidget* AParent);
    ~TFrameEditorProductRelated() override;
    TModelEditDataProductRelated& Model() const;
    TConnectionInfoTbGrid* TbGrid() const { return FTbGrid.get(); }
    TTbBarManager* BarManager() const { return FBarManager; }

    // Relates the products the user picks (never the edited ones).
    void AddRelatedClick();
    void DeleteRelatedClick();

    void SaveControlStates() override;
    void RestoreControlStates() override;

protected:
    void DoEdit(const QList<int>& AIdList) override;

private:
    std::unique_ptr<TDataSetRowSource> FRows;
    std::unique_ptr<TConnectionInfoTbGrid> FTbGrid;
    TTbBarManager* FBarManager = nullptr;
};

}  // namespace tb
