#pragma once
// The two grids of the bulk change preview: the records' old values and
// their new values, row for row. A cell whose value differs from the same
// cell of the other grid is drawn bold and blue in both; the focused cell,
// the top row and the horizontal scroll position follow each other. GUI
// thread.

#include "importexport/SharedMassChangerModel.h"

#include <QtCore/QPointer>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QTableView>

namespace tb {

class TMassChangerPreviewModel : public QStandardItemModel {
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;
    void SetPartner(const QStandardItemModel* APartner) { FPartner = APartner; }
    // Bold and blue where the partner's cell differs (or is missing).
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    bool IsChanged(int ARow, int AColumn) const;

private:
    QPointer<const QStandardItemModel> FPartner;
};

class TSharedMassChangerPreviewGrid : public QTableView {
    Q_OBJECT

public:
    explicit TSharedMassChangerPreviewGrid(QWidget* AOwner);

    TMassChangerPreviewModel* GridView() const { return FModel; }
    void AddColumn(const QString& ATitle);
    void ClearColumns();
    void ClearRows();
    void AddRows(const TMassChangerPreviewRows& ARows);
    // Both grids follow each other from now on.
    static void Couple(TSharedMassChangerPreviewGrid* AOld, TSharedMassChangerPreviewGrid* ANew);
    // Every column present in both gets the larger of its two widths.
    static void SyncColumnWidths(
        TSharedMassChangerPreviewGrid* AOld, TSharedMassChangerPreviewGrid* ANew);

private:
    TMassChangerPreviewModel* FModel;
};

}  // namespace tb
