#pragma once
// TSharedHelperTreeThumbPreview: the thumbnails of one image column of a
// tree list (the category tree's pictures), the tree counterpart of the grid
// thumbnails: the cells show what the helper has at once and ask the
// file-transfer manager for the rest, a category without a picture shows the
// "no image" picture, and a mouse resting on a cell shows the larger picture
// beside it (scaled down with its proportions to the thumbnail box, kept
// inside the tree) until the mouse leaves the cell.
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "ui/GridThumbPreview.h"

#include <QtCore/QPersistentModelIndex>
#include <QtCore/QRect>

#include <QtWidgets/QLabel>

namespace tb {

class TTbTreeList;

class TSharedHelperTreeThumbPreview : public TSharedHelperThumbPreviewBase {
public:
    TSharedHelperTreeThumbPreview(
        QObject* AOwner, int APreviewHeight, TTbGridColumn* APreviewColumn1, TTbTreeList* ATree);
    ~TSharedHelperTreeThumbPreview() override;

    // Replaces the full path of a cell value (held to the image cache too).
    void SetOnGetFullFtpFilePathCallback(std::function<QString(const QString&)> A)
    {
        FOnGetFullFtpFilePathCallback = std::move(A);
    }
    // The larger picture of a cell beside it.
    void ShowHintImage(const QModelIndex& ACell);
    // The text of a cell's hint; empty when the larger picture shows instead.
    QString CellHintText(const QModelIndex& ACell) const;
    QLabel* HintImageControl() const { return FHintImage; }
    const QRect& HintImageBounds() const { return FHintImageBounds; }
    TTbGridColumn* PreviewColumn() const { return FPreviewColumn1; }
    // What the cell of that value shows now.
    QImage CellImage(const QString& AValue);

protected:
    void Invalidate() override;
    QString GetFullFilePath(const QString& ACellValue) const override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    bool IsPreviewCell(const QModelIndex& ACell) const;

    QPointer<TTbTreeList> FTree;
    TTbGridColumn* FPreviewColumn1;
    QTimer FHintImageHideTimer;
    QRect FHintImageBounds;
    TOwnedObject<QLabel> FHintImage;
    std::function<QString(const QString&)> FOnGetFullFtpFilePathCallback;
};

}  // namespace tb
