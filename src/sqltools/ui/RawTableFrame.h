#pragma once
// One tab of the raw table editor: a table's (or view's) rows in a grid
// read block by block, with the "Advanced" panel for a statement of the
// user's own and its row limit; the table's CREATE statement without
// backticks; and its columns with add, change and drop through the column
// editor. Row edits are written by TRawTableRows when they are applied.
// Main thread.

#include "platform/grid/GridRowSource.h"
#include "sqltools/RawTableRows.h"

#include <QtWidgets/QWidget>

#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace tb {

class TMySqlConnection;
class TRawTableFormView;
class TTbGridDBTableView;
class TTbGridFilterRow;
class TTbGridGroupBox;

// The grid's view of the rows of a raw table.
class TRawTableGridSource final : public TGridRowSource {
public:
    explicit TRawTableGridSource(TRawTableRows& ARows);
    qsizetype gridRowCount() override { return rows_.RowCount(); }
    TGridRows gridFetch(qsizetype first, qsizetype count) override;
    bool gridSetValue(
        qsizetype row, const QString& field, const QVariant& value, QString& error) override;

private:
    TRawTableRows& rows_;
};

class TRawTableFrame : public QWidget {
    Q_OBJECT

public:
    TRawTableFrame(TMySqlConnection& AConnection, const QString& AFrameName, QWidget* AParent);
    ~TRawTableFrame() override;

    // (Re)loads the rows of the table (the DDL and the fields when their
    // pages show, the form when it shows); with an empty name it
    // runs the SQL box instead. Server errors of the table mode reach the
    // caller; those of the custom mode are shown in the tab.
    void FillColumns(const QString& ATableName, bool AISBaseTable);
    // The Data page with its Grid view (the commands on rows start there).
    void Switch_To_DataTS();
    // The Data page with one record as a form.
    void Switch_To_FormView();
    bool FormShown() const;
    // The Apply button: the SQL box's statement with its limit.
    void ApplyCustomSql();

    const QString& FrameTableName() const { return FFrameTableName; }
    bool IsBaseTable() const { return FISBaseTable; }
    bool ReadOnly() const;
    TRawTableRows& Rows() { return *FRows; }
    TTbGridDBTableView* TableGridDBTableView1() const { return FGrid; }
    QTabWidget* TablePageControl() const { return FPages; }
    QTabWidget* DataViewPageControl() const { return FDataView; }
    TRawTableFormView* FormView() const { return FForm; }
    QWidget* AdvancedPanel() const { return FAdvanced; }
    QPlainTextEdit* SQLEdit() const { return FSQLEdit; }
    QSpinBox* LimitFromEdit() const { return FLimitFrom; }
    QSpinBox* LimitCountEdit() const { return FLimitCount; }
    QLabel* TotalRowsLabel() const { return FTotalRows; }
    QLabel* StatusLabel() const { return FStatus; }
    QPlainTextEdit* DDLMemo() const { return FDDL; }
    QTableWidget* FieldsGrid() const { return FFields; }
    QAction* FieldsAction(const QString& AName) const;
    TTbGridGroupBox* GroupBox() const { return FGroupBox; }
    TTbGridFilterRow* FilterRow() const { return FFilterRow; }
    // The window's grid toggles: columns fitted into the grid's width; the
    // group box (the rows in the order of the grouped column); the filter
    // row (the rows whose columns contain the typed texts). Switching the
    // box or the row off drops its grouping or filter.
    void SetColumnAutoWidth(bool AOn);
    bool ColumnAutoWidth() const { return FAutoWidth; }
    void SetGroupBoxVisible(bool AOn);
    void SetFilterRowVisible(bool AOn);

    // The name of the stored grid layout: "REF_<host>_<db>_<table>".
    QString LayoutName() const;

    // The Fields page's commands (right 4; each asks what its Part asks).
    void AddField();
    void EditField();
    void DeleteSelectedFields();
    void RefreshFields();

signals:
    void rowsChanged();
    // The exact count of a large table arrived after its first screen.
    void rowCountShown();

private:
    void LoadRows();
    // "Rows count: %s" and the row limit of tables above it.
    void ShowTableRowCount();
    void WaitForFirstRowsThenCount();
    void TakeTableRowCount(int ATicket);
    void LoadDDL();
    // The DDL or the Fields page when it shows and is not read since the last load.
    void LoadShownPage();
    // The form's controls for the rows shown (they are made when the form first shows).
    void BuildFormIfStale();
    void ShowError(const QString& AText);
    void ApplyGridFilter();
    void ApplyGrouping();
    bool CheckLimitFrom();

    TMySqlConnection& FConnection;
    QString FFrameTableName;
    bool FISBaseTable = true;
    bool FReadOnly = false;
    QString FLastCustomSql;
    QString FTableSql;  // the SQL box's text while the count is awaited
    bool FDDLStale = true;
    bool FFieldsStale = true;
    bool FFormStale = true;
    bool FFormEditable = false;
    bool FAutoWidth = false;
    int FCountTicket = 0;  // a count for an older opening is dropped
    QMetaObject::Connection FCountWait;
    std::unique_ptr<TRawTableRows> FRows;
    std::unique_ptr<TRawTableGridSource> FSource;
    QTabWidget* FPages;
    QWidget* FAdvanced;
    QToolButton* FAdvancedToggle;
    QPlainTextEdit* FSQLEdit;
    QSpinBox* FLimitFrom;
    QSpinBox* FLimitCount;
    QLabel* FTotalRows;
    QPushButton* FApply;
    QLabel* FStatus;
    QTabWidget* FDataView;
    TTbGridDBTableView* FGrid;
    TTbGridGroupBox* FGroupBox;
    TTbGridFilterRow* FFilterRow;
    TRawTableFormView* FForm;
    QPlainTextEdit* FDDL;
    QTableWidget* FFields;
};

}  // namespace tb
