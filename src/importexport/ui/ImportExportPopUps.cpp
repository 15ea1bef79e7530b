/*
 * Builds two drop-down panels with a read-only table in each, fills them from the settings rows
 * and places them under an anchor widget. Panels and tables sit in parallel arrays indexed by
 * TWizardPopUp, so one value picks both. DropDown works out the height from the rows present at
 * that moment, so the rows are to be set before it is called; a later change does not resize an
 * open panel.
 */
#include "importexport/ui/ImportExportPopUps.h"

#include "foundation/LogFacade.h"

#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

constexpr int kPopUpMaxHeight = 360;

void FillPopUpGrid(
    QTableWidget* AGrid, const std::vector<TImpExpFieldListRow>& ARows, bool AWithLinks)
{
    // Setting the count first drops surplus rows from an earlier fill, and setItem replaces the
    // cells that remain, so the table can be refilled at will. An empty list leaves just the
    // header.
    AGrid->setRowCount(int(ARows.size()));
    for (int r = 0; r < int(ARows.size()); ++r) {
        const TImpExpFieldListRow& row = ARows.at(std::size_t(r));
        AGrid->setItem(r, 0, new QTableWidgetItem(row.Label));
        AGrid->setItem(r, 1, new QTableWidgetItem(row.DBName));
        // Columns 2 and 3 exist in the relations table alone. Column number 0 is a real link and
        // shows as "0"; a negative number means none.
        if (AWithLinks) {
            // No column linked shows as an empty cell.
            AGrid->setItem(r, 2,
                new QTableWidgetItem(
                    row.CSVColumn < 0 ? QString() : QString::number(row.CSVColumn)));
            AGrid->setItem(r, 3, new QTableWidgetItem(row.Expression));
        }
    }
    // Done after filling, because the widths are measured from the cell texts.
    AGrid->resizeColumnsToContents();
}

}  // namespace

TfmImportExportPopUps::TfmImportExportPopUps(QWidget* AOwner) : QWidget(AOwner, Qt::Popup)
{
    setObjectName(QStringLiteral("fmImportExportPopUps"));
    // Index 0 must stay the export list and 1 the relations list, as in TWizardPopUp. The number
    // of captions also sets the number of columns, which FillPopUpGrid relies on.
    const QStringList captions[2] = {
        {QStringLiteral("Field Label"), QStringLiteral("Name In DataBase")},
        {QStringLiteral("Field Label"), QStringLiteral("Name In DataBase"),
            QStringLiteral("Assigned CSVColumn"), QStringLiteral("Expression")}};
    const char* names[2] = {"pnlExportFields", "pnlImportRelations"};
    for (int i = 0; i < 2; ++i) {
        // The panel is a child of AOwner and not of this form, so it can appear while the form
        // stays hidden. It is also freed with the owner: deleting the form alone leaves the panels
        // in place.
        auto* panel = new QWidget(AOwner, Qt::Popup);
        panel->setObjectName(QString::fromLatin1(names[i]));
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(1, 1, 1, 1);
        auto* grid = new QTableWidget(0, int(captions[i].size()), panel);
        grid->setObjectName(
            i == 0 ? QStringLiteral("gExportFields") : QStringLiteral("gImportRelations"));
        grid->setHorizontalHeaderLabels(captions[i]);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setShowGrid(true);
        grid->verticalHeader()->hide();
        grid->horizontalHeader()->setStretchLastSection(true);
        layout->addWidget(grid);
        FPanels[i] = panel;
        FGrids[i] = grid;
    }
}

TfmImportExportPopUps* TfmImportExportPopUps::CreatePopUpForm(QWidget* AOwner)
{
    return new TfmImportExportPopUps(AOwner);
}

void TfmImportExportPopUps::SetExportFieldRows(const std::vector<TImpExpFieldListRow>& ARows)
{
    FillPopUpGrid(FGrids[wpExportFields], ARows, false);
}

void TfmImportExportPopUps::SetImportRelationRows(const std::vector<TImpExpFieldListRow>& ARows)
{
    FillPopUpGrid(FGrids[wpImportRelations], ARows, true);
}

QWidget* TfmImportExportPopUps::Panel(TWizardPopUp APopUp) const
{
    return FPanels[APopUp];
}

QTableWidget* TfmImportExportPopUps::Grid(TWizardPopUp APopUp) const
{
    return FGrids[APopUp];
}

void TfmImportExportPopUps::DropDown(TWizardPopUp APopUp, QWidget* AAnchor)
{
    try {
        QWidget* panel = FPanels[APopUp];
        QTableWidget* grid = FGrids[APopUp];
        const int rowHeight = grid->verticalHeader()->defaultSectionSize();
        // Counts one row more than there are, plus the header and 3 pixels for the edges. With
        // 30-pixel rows and a 25-pixel header, 5 rows give 30 * 6 + 25 + 3 = 208, while 20 rows
        // give 658 and are cut to 360, where the table scrolls.
        const int height = std::min(kPopUpMaxHeight,
            rowHeight * (grid->rowCount() + 1) + grid->horizontalHeader()->height() + 3);
        panel->setMinimumWidth(AAnchor->width());
        // The width is at least 420: an anchor of 300 pixels gets 420, one of 500 keeps 500.
        panel->resize(std::max(AAnchor->width(), 420), height);
        // A popup is a window of its own and is placed in screen coordinates, so the anchor's
        // lower left corner is converted first.
        panel->move(AAnchor->mapToGlobal(QPoint(0, AAnchor->height())));
        panel->show();
    } catch (const std::exception& e) {
        // A standard exception ends here in the log, so the caller is not told that the list
        // failed to open.
        LogException(e, QStringLiteral("TfmImportExportPopUps.DropDown"));
    }
}

}  // namespace tb
