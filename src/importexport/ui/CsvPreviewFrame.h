#pragma once
// The first rows of a CSV file beside a list of fields that are linked to
// its columns: each column with the name a link stores (its real caption)
// and the one shown (its display caption), the linked columns drawn apart
// from the others, and a click on a column asking its host to link it. The
// relations frame embeds one. A richer preview may be registered at start
// (SetCsvPreviewFrameFactory); without one a plain grid is made. GUI thread.

#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <functional>

class QWidget;

namespace tb {

// How the data cells of a column are drawn.
struct TCsvPreviewColumnStyles {
    QColor AssignedColor = Qt::black;
    bool AssignedBold = false;
    QColor UnassignedColor = Qt::black;
    bool UnassignedBold = false;
    QColor SelectedBackground;  // invalid: the grid's own
    bool SelectedBold = false;
};

class ICsvPreviewFrame {
public:
    virtual ~ICsvPreviewFrame() = default;
    virtual QWidget* FrameWidget() = 0;
    // Reads at most 50 rows; a missing file gives an empty preview.
    virtual void FillPreviewData(const QString& AFileName, TFileCharset ACharset,
        bool AFirstRowIsNames, const TDelimeterSetting& ADelimeterSetting) = 0;
    virtual void ClearPreviewData() = 0;
    virtual int ColumnCount() const = 0;
    // The header cell trimmed ("Column_%d" without a header row).
    virtual QStringList ColumnRealCaptions() const = 0;
    // "%s [%d]" with a header row, else "Column %d".
    virtual QStringList ColumnDisplayCaptions() const = 0;
    // The cells of data row ARow, left to right; empty out of range.
    virtual QStringList GetRecordValues(int ARow) const = 0;
    // Focuses the column when in range; -1 focuses none.
    virtual void SelectColumn(int AIndex) = 0;
    virtual int SelectedColumn() const = 0;
    virtual void SetColumnStyles(const TCsvPreviewColumnStyles& AStyles) = 0;
    // Repaints, asking IsColumnAssigned for every column.
    virtual void Invalidate() = 0;
    // A click on a header or a double click on a cell: the column's index.
    virtual void SetOnNeedAssignColumn(std::function<void(int AColumn)> AHandler) = 0;
    virtual void SetOnIsColumnAssigned(std::function<bool(int AColumn)> AHandler) = 0;
};

using TCsvPreviewFrameFactory = std::function<ICsvPreviewFrame*(QWidget* AParent)>;
// A later registration replaces the earlier one; an empty one removes it.
void SetCsvPreviewFrameFactory(TCsvPreviewFrameFactory AFactory);
// The registered preview, else the plain grid; placed in AParent, owned by it.
ICsvPreviewFrame* CreateCsvPreviewFrame(QWidget* AParent);

}  // namespace tb
