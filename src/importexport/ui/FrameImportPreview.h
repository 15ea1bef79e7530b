#pragma once
// TFrameImportPreview: the rows of the source as the import will treat
// them, before anything is written: the row's number ("#", from 1), the id
// of the shop record it updates or would create ("ID", empty for a skipped
// row that matches none) and one column per linked field. A cell with an
// error shows "Error" on red, one with warnings only keeps its value on
// orange, a skipped row is grey italics; the hint of a cell names its
// problems. Under the grid a legend and "Find error" (the first error the
// model lists) show while the model reported problems. At most 1000 rows.
// GUI thread.

#include "ui/SharedEditorBase.h"

#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tb {

class TSharedImporterBase;
class TTbMemData;

class TFrameImportPreview : public TConnectionInfoFrame {
    Q_OBJECT

public:
    // The colours of the cells.
    static QColor ErrorColor() { return QColor(255, 0, 0); }
    static QColor WarningColor() { return QColor(255, 192, 0); }
    static QColor SkippedColor() { return QColor(192, 192, 192); }

    TFrameImportPreview(QWidget* AParent, TSharedImporterBase* AImporter);
    ~TFrameImportPreview() override;

    // Runs the job's preview and rebuilds the grid.
    void FillDataPreview();
    // Focuses the first cell with an error; false when there is none.
    bool FindError();

    QTableWidget* Grid() const { return FTbGrid; }
    QWidget* ErrorPanel() const { return FErrorPanel; }
    // The grid's column of a field (RECORD_NO, DB_ID, a model field); -1.
    int ColumnOf(const QString& AFieldName) const;

private:
    void CreateColumns();
    void FillRows();

    TSharedImporterBase* FImporter;
    std::unique_ptr<TTbMemData> FTbMemData;
    QTableWidget* FTbGrid = nullptr;
    QWidget* FErrorPanel = nullptr;
    QStringList FFieldNames;
};

}  // namespace tb
