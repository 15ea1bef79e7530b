#pragma once
// "Automated Product Import": the history of the automated imports with
// their snapshots, and for the chosen run the products it added, changed or
// deleted, before and after side by side; runs a real import or a preview
// of a chosen configuration, edits configurations and schedules one. The
// data (history, snapshots, the comparison) is the process's one
// TdmMainDataAutoImport. GUI thread.

#include "app/ChildBase.h"
#include "automation/AutoImportData.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QPointer>
#include <QtWidgets/QTableView>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QSplitter;
class QTimer;
class QToolBar;

namespace tb {

// The run history: "Snapshot date" (newest first), "Preview", "Name"; a
// preview's date in green. Qt::UserRole of a row: the run's ident.
class TAutoImportRunModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRuns(QList<TAutoImportRun> ARuns);
    const QList<TAutoImportRun>& Runs() const { return FRuns; }
    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

private:
    QList<TAutoImportRun> FRuns;
};

// One side of a comparison: the result columns of that side and, at the
// same positions, those of the other side they are compared with. A row
// whose other side has no product is drawn in the side's colour (bold red
// before, bold green after); a value that differs from the other side's,
// bold blue. The texts the shop keeps escaped are shown (and searched) as
// typed.
class TAutoImportComparisonModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum TSide { sBefore, sAfter };
    explicit TAutoImportComparisonModel(TSide ASide, QObject* AParent = nullptr);
    void SetComparison(const TdmMainDataAutoImport::TComparison& AComparison);
    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    // The cell's mark: none, or the side's colour, or changed.
    enum TMark { mNone, mMissing, mChanged };
    TMark Mark(int ARow, int AColumn) const;
    // The grid column of "product_id" ("product_id_1" before); -1 when none.
    int ProductIdColumn() const { return FProductIdColumn; }

private:
    TSide FSide;
    std::shared_ptr<TMySqlResult> FRows;
    QStringList FLabels;
    QList<bool> FShopText;  // per result column
    QList<int> FOwn;
    QList<int> FOther;
    int FProductIdColumn = -1;
};

// A grid of the window that says so when it has no rows.
class TAutoImportGrid : public QTableView {
    Q_OBJECT

public:
    TAutoImportGrid(QWidget* AParent, QString AEmptyText);

protected:
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QString FEmptyText;
};

// The run history, with a preview of each run's configuration name across
// the whole row under its cells, wrapped to the grid's width, at most
// kPreviewLines lines (the last one elided when the name needs more).
class TAutoImportHistoryGrid : public TAutoImportGrid {
    Q_OBJECT

public:
    static constexpr int kPreviewLines = 5;
    // APreviewColumn: the model column the preview shows.
    TAutoImportHistoryGrid(QWidget* AParent, int APreviewColumn);
    // The preview lines of the row as drawn at the grid's present width.
    QStringList PreviewLines(int ARow) const;
    // The height of the row's preview (0 without a name).
    int PreviewHeight(int ARow) const;
    // The cells' height and the preview's.
    int sizeHintForRow(int ARow) const override;
    void setModel(QAbstractItemModel* AModel) override;
    // How many previews were laid out so far: each row's once per change of
    // its name, the grid's width or its font.
    int PreviewLayouts() const { return FPreviewLayouts; }

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    bool viewportEvent(QEvent* AEvent) override;

private:
    int PreviewIndent() const;
    void ForgetPreviews();
    int FPreviewColumn;
    int FLaidOutWidth = -1;
    QTimer* FFitRows = nullptr;
    // Each row's preview lines as laid out at FPreviewsWidth; empty until
    // asked for.
    mutable QList<std::optional<QStringList>> FPreviews;
    mutable int FPreviewsWidth = -1;
    mutable int FPreviewLayouts = 0;
};

// One side of the comparison: read-only cells of up to kCellLines lines
// (longer texts elided), and an incremental search in the focused column:
// typed text moves to the next row, from the focused one on, whose value
// there begins with it (ignoring case; a key that matches no row is
// refused), with the found part marked; Ctrl+Down and Ctrl+Up go to the
// next and the previous row that matches, Backspace takes back a letter,
// Esc, a click or another key ends the search.
class TAutoImportComparisonGrid : public TAutoImportGrid {
    Q_OBJECT

public:
    static constexpr int kCellLines = 3;
    explicit TAutoImportComparisonGrid(QWidget* AParent);
    QString SearchText() const { return FSearch; }
    // Gives every row the height of its tallest cell at the present column
    // widths, at most kCellLines lines.
    void FitRowHeights();

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void currentChanged(const QModelIndex& ACurrent, const QModelIndex& APrevious) override;
    void keyboardSearch(const QString& ASearch) override;

private:
    // The first row from ARow on (ADirection 1) or back (-1) whose value in
    // AColumn begins with AText; -1 when none. AWrap: go on from the other
    // end.
    int FindRow(const QString& AText, int ARow, int AColumn, int ADirection, bool AWrap) const;
    void MoveTo(int ARow, int AColumn);
    void EndSearch();

    QString FSearch;
    bool FSearching = false;
    QTimer* FFitRows = nullptr;
};

class TMainAutoImportForm : public TfmChildBase {
    Q_OBJECT

public:
    explicit TMainAutoImportForm(QWidget* AOwner = nullptr);
    ~TMainAutoImportForm() override;

    static inline const QString cvTaskId = QStringLiteral("automated_product_import");

    // The commands of the toolbar.
    void CreateOrModifyConfiguration();
    void StartImport(bool APreview);
    // Reloads the history, keeping the chosen run (ALocateNew: choosing the
    // newest one, as after a run), and rebuilds the grids over its
    // comparison.
    void RefreshSnapshots(bool ALocateNew = false);
    void DeleteSelectedSnapshots();
    void AddToScheduler();
    void AutosizeColumns();
    // Fills the combo with the task's configurations, selecting ASelect
    // (trimmed) or the first.
    void FillConfigList(const QString& ASelect);
    // Rebuilds both grids over the current run's comparison.
    void RefreshComparison();
    // The header line: the next scheduled run.
    void UpdateHeader();
    QAction* Action(const QString& AName) const;

    TAutoImportHistoryGrid* History() const { return FHistory; }
    TAutoImportComparisonGrid* BeforeGrid() const { return FBefore; }
    TAutoImportComparisonGrid* AfterGrid() const { return FAfter; }
    TAutoImportComparisonModel* BeforeModel() const { return FBeforeModel; }
    TAutoImportComparisonModel* AfterModel() const { return FAfterModel; }
    QComboBox* Configurations() const { return FConfig; }
    QLabel* Header() const { return FHeader; }
    TdmMainDataAutoImport& Data() { return *FData; }

    // What the window shows the user; the program's dialogs unless set.
    std::function<bool(const QString&)> Confirm;
    std::function<void(const QString&)> Inform;
    // The run's log ("Import Results").
    std::function<void(const QString&)> ShowResults;
    // The desktop notice of a comparison too large to show.
    std::function<void(const QString&)> Notify;
    // Opens the add-task dialog preset with the task and configuration.
    std::function<void(const QString& AMethod, const QString& AConfig)> AddTask;

protected:
    void changeEvent(QEvent* AEvent) override;

private:
    void BuildToolbar();
    void UpdateActions();
    int CurrentRun() const;
    // The history row of the run with the largest ident; -1 when none.
    int NewestRunRow() const;
    void LinkFocusedColumn(QTableView* AFrom, QTableView* ATo);

    std::unique_ptr<TdmMainDataAutoImport> FOwnData;
    TdmMainDataAutoImport* FData = nullptr;
    QToolBar* FBar = nullptr;
    QComboBox* FConfig = nullptr;
    QLabel* FHeader = nullptr;
    QSplitter* FPanes = nullptr;
    QSplitter* FGrids = nullptr;
    TAutoImportHistoryGrid* FHistory = nullptr;
    TAutoImportRunModel* FRuns = nullptr;
    TAutoImportComparisonGrid* FBefore = nullptr;
    TAutoImportComparisonGrid* FAfter = nullptr;
    TAutoImportComparisonModel* FBeforeModel = nullptr;
    TAutoImportComparisonModel* FAfterModel = nullptr;
    QTimer* FRefreshTimer = nullptr;
    bool FLinkingColumns = false;
};

TMainAutoImportForm* ShowMainAutoImportForm(TUiServices& AUi);

}  // namespace tb
