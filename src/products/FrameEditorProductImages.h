#pragma once
// The "Image" tab of the product editor: the product's additional images as
// thumbnail cards in one column (TTbGridDBCardView over the rows of the
// tab's grid), added from this computer, from the shop's image folder or by
// dropping files, removed (the Remove strip of a card, the bar or Delete),
// shown in the program's viewer window by a double click (Prev and Next
// walk the cards), and reordered by dragging (the
// sort orders become 0, 1, 2 ... in the new order). Only files with a
// picture's extension whose content reads as a picture are taken; local
// files are uploaded when the product is posted.
// Thread: main thread.

#include "ui/EditorGridFrames.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QHash>
#include <QtGui/QPixmap>
#include <QtWidgets/QListView>

#include <functional>

namespace tb {

class TModelEditDataProductImage;
class TTbGridDBTableView;

// A card view over a grid's rows that shares the grid's selection; dragging
// cards onto another card reorders them through the grid's position field.
class TTbGridDBCardView : public QListView {
    Q_OBJECT

public:
    TTbGridDBCardView(TTbGridDBTableView& AGridView, QWidget* AParent);
    void EnableSortOrderDragAndDrop(const QString& AIdFieldName, const QString& APosFieldName);
    void DisableSortOrderDragAndDrop();
    // A drag of the selected cards from the focused one, dropped on card
    // ATarget: what the mouse does, callable by code.
    void StartCardDrag();
    bool DropCardsAt(int ATarget);
    TTbGridDBTableView& GridView() const { return FGridView; }
    // The card's picture (its image value turned into a file to read).
    std::function<QPixmap(const QString& AImage)> Thumbnail;
    std::function<void(int ARow)> OnRemoveClick;
    std::function<void(const QStringList& AFiles)> OnFilesDropped;
    static constexpr int kCardWidth = 100;
    static constexpr int kRemoveHeight = 20;

protected:
    void startDrag(Qt::DropActions ASupportedActions) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    TTbGridDBTableView& FGridView;
};

class TFrameEditorProductImages : public TOCFrameEditorGridBase {
    Q_OBJECT

public:
    using TImageLoadEvent = TSharedEditorBase::TImageLoadEvent;

    TFrameEditorProductImages(
        TModelEditDataProductImage& AModel, QWidget* AParent, TImageLoadEvent AOnImageLoad);
    ~TFrameEditorProductImages() override;

    TModelEditDataProductImage& ImageModel() const;
    TTbGridDBCardView* CardView() const { return FCardView; }
    // Files dropped on the tab: pictures are added, anything else is left out.
    void DropFiles(const QStringList& AFiles);
    void AddFromLocalDrive();
    void AddFromShop();
    void DeleteRecords() override;
    // The card at that row in the viewer window.
    void Preview(int ARow);
    // The files that are pictures: a picture's extension and content.
    static QStringList PictureFiles(const QStringList& AFiles);

    void Edit(const QList<int>& AIdList) override;

protected:
    void CreateColumns() override;
    void CreateToolbar() override;
    void OnSelectionChanged() override;

private:
    QPixmap Thumbnail(const QString& AImage);
    // A card's picture of a local file; null when it is no picture.
    static QPixmap CardThumbnail(const QString& AFile);
    void SortCards();

    TTbGridDBCardView* FCardView = nullptr;
    TImageLoadEvent FOnImageLoad;
    QHash<QString, QPixmap> FThumbs;
};

}  // namespace tb
