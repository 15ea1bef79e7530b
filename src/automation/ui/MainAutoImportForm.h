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

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QSplitter;
class QTableView;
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
// bold blue.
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
    QList<int> FOwn;
    QList<int> FOther;
    int FProductIdColumn = -1;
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
    void RefreshSnapshots();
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
    // Selects the run with the largest ident.
    void LocateNewSnapshot();

    QTableView* History() const { return FHistory; }
    QTableView* BeforeGrid() const { return FBefore; }
    QTableView* AfterGrid() const { return FAfter; }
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
    void LinkFocusedColumn(QTableView* AFrom, QTableView* ATo);

    std::unique_ptr<TdmMainDataAutoImport> FOwnData;
    TdmMainDataAutoImport* FData = nullptr;
    QToolBar* FBar = nullptr;
    QComboBox* FConfig = nullptr;
    QLabel* FHeader = nullptr;
    QSplitter* FPanes = nullptr;
    QSplitter* FGrids = nullptr;
    QTableView* FHistory = nullptr;
    TAutoImportRunModel* FRuns = nullptr;
    QTableView* FBefore = nullptr;
    QTableView* FAfter = nullptr;
    TAutoImportComparisonModel* FBeforeModel = nullptr;
    TAutoImportComparisonModel* FAfterModel = nullptr;
    QTimer* FRefreshTimer = nullptr;
    bool FLinkingColumns = false;
};

TMainAutoImportForm* ShowMainAutoImportForm(TUiServices& AUi);

}  // namespace tb
