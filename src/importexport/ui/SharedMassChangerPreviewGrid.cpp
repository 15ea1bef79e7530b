/*
 * Shows a list of variant rows as a read-only table and ties two such tables together. Each grid
 * owns a model that points to the other grid's model, and differences are worked out when a cell's
 * font or colour is asked for, so nothing has to be updated when rows change. Columns are added
 * before rows, because AddRows pads short rows to the column count. SyncColumnWidths works from
 * the widths at the time of the call.
 */
#include "importexport/ui/SharedMassChangerPreviewGrid.h"

#include <QtGui/QBrush>
#include <QtGui/QFont>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>

namespace tb {

bool TMassChangerPreviewModel::IsChanged(int ARow, int AColumn) const
{
    // The guarded pointer turns null when the other model is destroyed, and then no cell is
    // marked.
    if (!FPartner)
        return false;
    // With 3 rows here and 2 in the partner, row index 2 is marked in all its columns.
    if (ARow >= FPartner->rowCount() || AColumn >= FPartner->columnCount())
        return true;
    const QStandardItem* mine = item(ARow, AColumn);
    const QStandardItem* theirs = FPartner->item(ARow, AColumn);
    const QVariant a = mine ? mine->data(Qt::EditRole) : QVariant();
    const QVariant b = theirs ? theirs->data(Qt::EditRole) : QVariant();
    // Compared as the grids show them: 5 and 5.0 are the same value.
    return a.toString() != b.toString() || a.isNull() != b.isNull();
}

QVariant TMassChangerPreviewModel::data(const QModelIndex& AIndex, int ARole) const
{
    if ((ARole == Qt::FontRole || ARole == Qt::ForegroundRole) && AIndex.isValid()
        && IsChanged(AIndex.row(), AIndex.column())) {
        if (ARole == Qt::ForegroundRole)
            return QBrush(Qt::blue);
        QFont font;
        font.setBold(true);
        return font;
    }
    return QStandardItemModel::data(AIndex, ARole);
}

TSharedMassChangerPreviewGrid::TSharedMassChangerPreviewGrid(QWidget* AOwner)
    : QTableView(AOwner), FModel(new TMassChangerPreviewModel(this))
{
    setModel(FModel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Cells are compared by row number, so sorting one grid alone would pair the wrong records.
    setSortingEnabled(false);
    setAlternatingRowColors(true);
    setShowGrid(true);
    setTabKeyNavigation(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(false);
    verticalHeader()->setVisible(true);
    verticalHeader()->setDefaultSectionSize(20);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void TSharedMassChangerPreviewGrid::AddColumn(const QString& ATitle)
{
    const int column = FModel->columnCount();
    FModel->setColumnCount(column + 1);
    FModel->setHorizontalHeaderItem(column, new QStandardItem(ATitle));
}

void TSharedMassChangerPreviewGrid::ClearColumns()
{
    FModel->setColumnCount(0);
}

void TSharedMassChangerPreviewGrid::ClearRows()
{
    FModel->setRowCount(0);
}

void TSharedMassChangerPreviewGrid::AddRows(const TMassChangerPreviewRows& ARows)
{
    for (const QVariantList& values : ARows) {
        QList<QStandardItem*> row;
        for (const QVariant& value : values) {
            auto* cell = new QStandardItem;
            // A null of any type is stored as an invalid variant, so two nulls of different types
            // compare as equal.
            cell->setData(value.isNull() ? QVariant() : value, Qt::EditRole);
            cell->setEditable(false);
            row.append(cell);
        }
        // A row of 3 values in a grid of 5 columns gets two empty cells.
        while (row.size() < FModel->columnCount())
            row.append(new QStandardItem);
        FModel->appendRow(row);
    }
}

// Call it once for a pair: another call would connect the signals a second time.
void TSharedMassChangerPreviewGrid::Couple(
    TSharedMassChangerPreviewGrid* AOld, TSharedMassChangerPreviewGrid* ANew)
{
    AOld->FModel->SetPartner(ANew->FModel);
    ANew->FModel->SetPartner(AOld->FModel);
    const auto follow = [](TSharedMassChangerPreviewGrid* AFrom,
                            TSharedMassChangerPreviewGrid* ATo) {
        connect(AFrom->selectionModel(), &QItemSelectionModel::currentChanged, ATo,
            [ATo](const QModelIndex& ACurrent) {
                const QModelIndex there = ATo->model()->index(ACurrent.row(), ACurrent.column());
                // The test for equality ends the echo: the other grid's own signal comes back here
                // and finds the cell already current.
                if (there.isValid() && ATo->currentIndex() != there)
                    ATo->setCurrentIndex(there);
            });
        // A scroll bar signals only when its value really changes, so the two directions do not
        // loop.
        connect(AFrom->verticalScrollBar(), &QScrollBar::valueChanged, ATo->verticalScrollBar(),
            &QScrollBar::setValue);
        connect(AFrom->horizontalScrollBar(), &QScrollBar::valueChanged, ATo->horizontalScrollBar(),
            &QScrollBar::setValue);
        // A resized column becomes the current one in the other grid, in that grid's current row,
        // or row 0 if it has none.
        connect(AFrom->horizontalHeader(), &QHeaderView::sectionResized, ATo, [ATo](int AColumn) {
            const QModelIndex current = ATo->currentIndex();
            const QModelIndex there =
                ATo->model()->index(current.isValid() ? current.row() : 0, AColumn);
            if (there.isValid())
                ATo->setCurrentIndex(there);
        });
    };
    follow(AOld, ANew);
    follow(ANew, AOld);
}

void TSharedMassChangerPreviewGrid::SyncColumnWidths(
    TSharedMassChangerPreviewGrid* AOld, TSharedMassChangerPreviewGrid* ANew)
{
    const int columns = qMin(AOld->FModel->columnCount(), ANew->FModel->columnCount());
    for (int c = 0; c < columns; ++c) {
        // The wider of the two, so that neither grid cuts its values.
        const int width = qMax(AOld->columnWidth(c), ANew->columnWidth(c));
        // Widths of 80 and 120 both become 120.
        AOld->setColumnWidth(c, width);
        ANew->setColumnWidth(c, width);
    }
}

}  // namespace tb
