/*
 * Builds one raw table tab and keeps its pages in step with a shared TRawTableRows. FillColumns is
 * the centre: it opens either the named table or the statement in the SQL box, then LoadRows
 * rebuilds the grid's columns and attaches the row source again. The form, the DDL and the field
 * list are merely marked stale by a load and are read when their page shows. For a large table the
 * exact count runs after the first screen of rows, and a ticket discards a count that belongs to
 * an earlier opening. Grid, form and filter controls all work on the same rows object, so the grid
 * is detached while those rows or its columns are replaced.
 */
#include "sqltools/ui/RawTableFrame.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "db/SqlUtils.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/TextUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridGroupBox.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "sqltools/FieldEditorStatement.h"
#include "sqltools/ui/FieldEditor.h"
#include "sqltools/ui/RawTableForm.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <climits>

namespace tb {

namespace {

// The two markers are filled by chained arg calls, the number first and the joined names last, so
// a percent sign inside a field name is not taken for a marker.
const QString kCvDeleteFields = QStringLiteral("Delete %1 field(s): %2 ?");
const QString kCvRowsCount = QStringLiteral("Rows count: %1");
const QString kCvExplain = QStringLiteral("Explain");
const QString kCvNotFoundData = QStringLiteral("No data are found ");
const QString kCvValuePositive = QStringLiteral("Value must be 0 or positive");
const QString kCvQueryResultset =
    QStringLiteral("Query have no resultset. Please, specify correct query");
// The constructor compares the table name taken from the frame name with this one,
// case-sensitively, and sets FReadOnly on a match.
const QString kRawTableFrameReadOnlyTable = QStringLiteral("tb_batch_data");

// The upper bound is INT_MAX because QSpinBox holds an int. The minimum is left to the caller,
// since the two limit boxes differ in whether a negative number can be entered.
QSpinBox* RawFrameSpin(QWidget* AParent, const QString& AName, int AMinimum)
{
    auto* spin = new QSpinBox(AParent);
    spin->setObjectName(AName);
    spin->setRange(AMinimum, INT_MAX);
    spin->setSingleStep(100);
    spin->setMinimumWidth(90);
    return spin;
}

}  // namespace

// Holds the rows by reference, so they must outlive the source. The frame declares FRows before
// FSource, which destroys the source first.
TRawTableGridSource::TRawTableGridSource(TRawTableRows& ARows) : rows_(ARows)
{
    // Changes made in the rows reach the grid through this callback, with the reload flag handed
    // on as it came.
    rows_.SetOnChanged([this](bool AReload) { changed(AReload); });
}

TGridRows TRawTableGridSource::gridFetch(qsizetype first, qsizetype count)
{
    const TRawRowsBlock block = rows_.Fetch(first, count);
    return {block.fields, block.rows};
}

// A refused edit comes back as false with the reason in error; the pending edit itself is kept by
// the rows, not here.
bool TRawTableGridSource::gridSetValue(
    qsizetype row, const QString& field, const QVariant& value, QString& error)
{
    return rows_.SetValue(row, field, value, error);
}

TRawTableFrame::TRawTableFrame(
    TMySqlConnection& AConnection, const QString& AFrameName, QWidget* AParent)
    : QWidget(AParent), FConnection(AConnection),
      FRows(std::make_unique<TRawTableRows>(AConnection))
{
    setObjectName(AFrameName);
    // The table name is what follows the first underscore: "Frame_tb_batch_data" gives
    // "tb_batch_data". Without an underscore indexOf returns -1, so mid(0) takes the whole name.
    FFrameTableName = AFrameName.mid(AFrameName.indexOf(u'_') + 1);
    // This flag is set once, from the frame name. FillColumns may change the table name later but
    // does not compute the flag again.
    FReadOnly = FFrameTableName == kRawTableFrameReadOnlyTable;
    FSource = std::make_unique<TRawTableGridSource>(*FRows);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPages = new QTabWidget(this);
    FPages->setObjectName(QStringLiteral("TablePageControl"));
    layout->addWidget(FPages);

    // Data: the "Advanced" panel above the grid.
    auto* data = new QWidget(FPages);
    data->setObjectName(QStringLiteral("Data_ts"));
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(2, 2, 2, 2);
    FAdvancedToggle = new QToolButton(data);
    FAdvancedToggle->setObjectName(QStringLiteral("AdvancedToggle"));
    FAdvancedToggle->setText(QStringLiteral("Advanced"));
    FAdvancedToggle->setCheckable(true);
    FAdvancedToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FAdvancedToggle->setArrowType(Qt::RightArrow);
    dataLayout->addWidget(FAdvancedToggle);
    FAdvanced = new QWidget(data);
    FAdvanced->setObjectName(QStringLiteral("AdvancedPanel"));
    auto* advanced = new QVBoxLayout(FAdvanced);
    advanced->setContentsMargins(4, 0, 4, 4);
    auto* sqlRow = new QHBoxLayout;
    sqlRow->addWidget(new QLabel(QStringLiteral("SQL:"), FAdvanced), 0, Qt::AlignTop);
    FSQLEdit = new QPlainTextEdit(FAdvanced);
    FSQLEdit->setObjectName(QStringLiteral("SQLEdit"));
    FSQLEdit->setFixedHeight(64);
    sqlRow->addWidget(FSQLEdit, 1);
    advanced->addLayout(sqlRow);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(new QLabel(QStringLiteral("Limit from "), FAdvanced));
    // The minimum of -1 lets a negative number be entered at all, so that CheckLimitFrom can
    // answer it with a message and put 0 back.
    FLimitFrom = RawFrameSpin(FAdvanced, QStringLiteral("LimitFromEdit"), -1);
    limitRow->addWidget(FLimitFrom);
    limitRow->addWidget(new QLabel(QStringLiteral("Count"), FAdvanced));
    FLimitCount = RawFrameSpin(FAdvanced, QStringLiteral("LimitCountEdit"), 0);
    limitRow->addWidget(FLimitCount);
    FApply = new QPushButton(QStringLiteral("Apply"), FAdvanced);
    FApply->setObjectName(QStringLiteral("ApplyBtn"));
    limitRow->addWidget(FApply);
    FTotalRows = new QLabel(FAdvanced);
    FTotalRows->setObjectName(QStringLiteral("TotalRowsLabel"));
    limitRow->addWidget(FTotalRows, 1);
    advanced->addLayout(limitRow);
    dataLayout->addWidget(FAdvanced);
    FStatus = new QLabel(data);
    FStatus->setObjectName(QStringLiteral("StatusLabel"));
    FStatus->setWordWrap(true);
    FStatus->setStyleSheet(QStringLiteral("color: #b00020"));
    FStatus->hide();
    dataLayout->addWidget(FStatus);
    // Below the panel: the rows as a grid, or one record as a form.
    FDataView = new QTabWidget(data);
    FDataView->setObjectName(QStringLiteral("DataViewPageControl"));
    FDataView->setTabPosition(QTabWidget::South);
    auto* gridPage = new QWidget(FDataView);
    gridPage->setObjectName(QStringLiteral("GridViewTS"));
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TTbGridDBTableView(gridPage);
    // A table of a million rows: the view is told a window of them.
    FGrid->SetRowWindow(kGridRowWindowThreshold);
    FGrid->SetColumnSorting(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setDataSource(FSource.get());
    // Gives cells that would look blank a visible marker: an invalid or null value, and a string
    // made of exactly one NUL character. An empty string matches neither test and stays empty,
    // which keeps it distinguishable from a null.
    FGrid->gridModel().setOnMarkerText(
        [](const QVariant& AValue, QString& AText) {
            if (!AValue.isValid() || AValue.isNull()) {
                AText = QStringLiteral("<Null>");
                return true;
            }
            if (AValue.typeId() == QMetaType::QString && AValue.toString() == QString(QChar(0))) {
                AText = QStringLiteral("<\\0>");
                return true;
            }
            return false;
        },
        QColor(128, 128, 128));
    FGroupBox = new TTbGridGroupBox(gridPage);
    FGroupBox->setObjectName(QStringLiteral("GroupBox"));
    FGroupBox->hide();
    gridLayout->addWidget(FGroupBox);
    FFilterRow = new TTbGridFilterRow(FGrid, gridPage);
    FFilterRow->setObjectName(QStringLiteral("FilterRow"));
    FFilterRow->hide();
    gridLayout->addWidget(FFilterRow);
    gridLayout->addWidget(FGrid, 1);
    connect(FFilterRow, &TTbGridFilterRow::filterChanged, this, [this] { ApplyGridFilter(); });
    connect(FGroupBox, &TTbGridGroupBox::groupingChanged, this, [this] { ApplyGrouping(); });
    // With the group box shown, a column's header groups the rows by it.
    FGrid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
        [this](const QPoint& AAt) {
            // logicalIndexAt returns -1 to the right of the last section, so the column is checked
            // before the menu uses it.
            TTbGridColumn* column = FGrid->Column(FGrid->horizontalHeader()->logicalIndexAt(AAt));
            if (!column || !FGroupBox->isVisible())
                return;
            QMenu menu;
            menu.addAction(QStringLiteral("Group By This Field"), this, [this, column] {
                // The box is emptied first so that one group remains: ApplyGrouping passes just
                // the first grouped field to the rows.
                FGroupBox->Clear();
                FGroupBox->AddGroup(column->fieldName(), column->caption());
            });
            menu.exec(FGrid->horizontalHeader()->mapToGlobal(AAt));
        });
    FDataView->addTab(gridPage, QStringLiteral("Grid"));
    FForm = new TRawTableFormView(FDataView);
    FDataView->addTab(FForm, QStringLiteral("Form"));
    dataLayout->addWidget(FDataView, 1);
    FPages->addTab(data, QStringLiteral("Data"));
    // Connected after both tabs were added, so adding them does not run it. The controls must
    // exist before a record is shown, hence the build first; a negative focused row is turned into
    // record 0.
    connect(FDataView, &QTabWidget::currentChanged, this, [this] {
        if (FormShown()) {
            BuildFormIfStale();
            FForm->ShowRecord(std::max(0, FGrid->FocusedRow()));
        }
    });
    // Keeps the form on the grid's row. The comparison stops a focus change to the record already
    // shown from loading it a second time, as happens when the form itself asked for the move.
    connect(FGrid, &TTbGridDBTableView::focusedRowChanged, this, [this](int ARow) {
        if (FormShown() && ARow != FForm->Record())
            FForm->ShowRecord(ARow);
    });
    // Moving the grid's focus normally updates the form through focusedRowChanged; the explicit
    // ShowRecord also covers a request for the row that already has the focus, where no change
    // need be signalled.
    connect(FForm, &TRawTableFormView::recordRequested, this, [this](int ARow) {
        FGrid->SetFocusedRow(ARow);
        FForm->ShowRecord(ARow);
    });
    connect(FForm, &TRawTableFormView::editRefused, this, &TRawTableFrame::ShowError);
    // Rows applied, cancelled, added or read again: the form shows them too.
    connect(&FGrid->gridModel(), &QAbstractItemModel::modelReset, this, [this] {
        if (FormShown())
            QTimer::singleShot(0, FForm, [this] { FForm->Refresh(); });
    });
    // Hidden by hand to match the unchecked button, because toggled is emitted on a change of
    // state and not for the initial one.
    FAdvanced->setVisible(false);
    connect(FAdvancedToggle, &QToolButton::toggled, this, [this](bool AOn) {
        FAdvanced->setVisible(AOn);
        FAdvancedToggle->setArrowType(AOn ? Qt::DownArrow : Qt::RightArrow);
    });

    FDDL = new QPlainTextEdit(FPages);
    FDDL->setObjectName(QStringLiteral("DDLMemo"));
    FDDL->setReadOnly(true);
    FPages->addTab(FDDL, QStringLiteral("DDL"));

    auto* fields = new QWidget(FPages);
    fields->setObjectName(QStringLiteral("FieldsTS"));
    auto* fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QToolBar(fields);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Wraps each command, given as a pointer to a member function, in one handler. An exception
    // must not leave a Qt slot, so it ends as an error in the tab. The object name set here is
    // what FieldsAction searches for.
    const auto addAction = [this, bar](const char* AName, const QString& ACaption, auto AHandler) {
        QAction* action = bar->addAction(ACaption);
        action->setObjectName(QLatin1String(AName));
        connect(action, &QAction::triggered, this, [this, AHandler] {
            try {
                (this->*AHandler)();
            } catch (const std::exception& e) {
                ShowError(ExceptionText(e));
            }
        });
    };
    addAction("acRefresh", QStringLiteral("Refresh"), &TRawTableFrame::RefreshFields);
    addAction("acAdd", QStringLiteral("Add Field"), &TRawTableFrame::AddField);
    addAction("acEdit", QStringLiteral("Edit Field"), &TRawTableFrame::EditField);
    addAction("acDelete", QStringLiteral("Delete Selected Fields"),
        &TRawTableFrame::DeleteSelectedFields);
    fieldsLayout->addWidget(bar);
    FFields = new QTableWidget(fields);
    FFields->setObjectName(QStringLiteral("FieldsGrid"));
    FFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFields->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FFields->verticalHeader()->hide();
    // Goes through the action instead of calling EditField directly, so that the action's
    // exception handling applies to a double click too.
    connect(FFields, &QTableWidget::cellDoubleClicked, this, [this] {
        if (QAction* edit = FieldsAction(QStringLiteral("acEdit")))
            edit->trigger();
    });
    fieldsLayout->addWidget(FFields, 1);
    FPages->addTab(fields, QStringLiteral("Fields"));

    // The DDL and the columns are read when their page first shows: the
    // first screen of rows does not wait for them.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { LoadShownPage(); });

    connect(FApply, &QPushButton::clicked, this, [this] {
        try {
            ApplyCustomSql();
        } catch (const std::exception& e) {
            ShowError(ExceptionText(e));
        }
    });
    // editingFinished comes on Enter or when the box loses the focus, so a bad value is reported
    // before Apply is pressed.
    connect(FLimitFrom, &QSpinBox::editingFinished, this, [this] { CheckLimitFrom(); });
}

// The layout is stored while the grid still has its columns and its source. Exceptions are
// swallowed because one that left a destructor would end the program.
TRawTableFrame::~TRawTableFrame()
{
    try {
        FGrid->StoreLayoutToIni();
    } catch (...) {
        // A layout that cannot be stored is the next opening's designed one.
    }
    // The grid is a child widget and is deleted by the QWidget base destructor, after the members
    // FSource and FRows are gone. Without this detach it would hold a pointer to a destroyed
    // source in between.
    FGrid->setDataSource(nullptr);
}

// The search goes through all descendants, which is needed because the actions belong to the
// toolbar and not to the frame. An unknown name gives nullptr.
QAction* TRawTableFrame::FieldsAction(const QString& AName) const
{
    return findChild<QAction*>(AName);
}

// Either side can forbid edits: the frame by its table name, or the rows by their own state.
bool TRawTableFrame::ReadOnly() const
{
    return FReadOnly || FRows->ReadOnly();
}

QString TRawTableFrame::LayoutName() const
{
    // The three values go into a single arg call, which replaces the markers in one pass; a "%2"
    // inside a host or database name is therefore left as it is.
    return QStringLiteral("REF_%1_%2_%3")
        .arg(FConnection.options().host, FConnection.options().database, FFrameTableName);
}

// The indexes follow the order in which the constructor adds the tabs: Data is page 0, and inside
// it Grid is 0 and Form is 1. Reordering the addTab calls breaks both switch methods.
void TRawTableFrame::Switch_To_DataTS()
{
    FPages->setCurrentIndex(0);
    FDataView->setCurrentIndex(0);
}

void TRawTableFrame::Switch_To_FormView()
{
    FPages->setCurrentIndex(0);
    // Selecting the tab is enough: the currentChanged handler builds the controls if they are
    // stale and shows the focused record.
    FDataView->setCurrentIndex(1);
}

// Tells which inner tab is selected, not whether it can be seen; it stays true while the DDL or
// Fields page covers the form.
bool TRawTableFrame::FormShown() const
{
    return FDataView->currentWidget() == FForm;
}

// An empty text clears and hides the status line and opens no message box.
void TRawTableFrame::ShowError(const QString& AText)
{
    FStatus->setText(AText);
    FStatus->setVisible(!AText.isEmpty());
    if (!AText.isEmpty())
        ShowMessageError(AText);
}

void TRawTableFrame::SetColumnAutoWidth(bool AOn)
{
    if (AOn == FAutoWidth)
        return;
    // Remembered because LoadRows replaces the columns and has to set the stretch mode again.
    FAutoWidth = AOn;
    FGrid->horizontalHeader()->setSectionResizeMode(
        AOn ? QHeaderView::Stretch : QHeaderView::Interactive);
    // Going back to Interactive leaves the sections at their stretched widths, so they are fitted
    // to their contents. Without columns there is nothing to fit.
    if (!AOn && FGrid->ColumnCount() > 0) {
        try {
            FGrid->ApplyBestFit();
        } catch (...) {
            // The columns keep the widths the stretch gave them.
        }
    }
}

void TRawTableFrame::SetGroupBoxVisible(bool AOn)
{
    FGroupBox->setVisible(AOn);
    if (!AOn)
        FGroupBox->Clear();
}

void TRawTableFrame::SetFilterRowVisible(bool AOn)
{
    FFilterRow->setVisible(AOn);
    if (!AOn)
        FFilterRow->Clear();
}

// Filters apply to table mode; for the rows of a statement the typed texts are ignored. SetFilter
// can fail in two ways, by returning false with a text or by throwing, and both end in ShowError.
void TRawTableFrame::ApplyGridFilter()
{
    QString error;
    try {
        if (!FRows->IsTableMode())
            return;
        if (!FRows->SetFilter(FFilterRow->Texts(), error))
            ShowError(error);
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

void TRawTableFrame::ApplyGrouping()
{
    QString error;
    try {
        if (!FRows->IsTableMode())
            return;
        // value(0) yields an empty string when no field is grouped, so removing the group passes
        // an empty field name to SetOrder instead of reading past the list.
        if (!FRows->SetOrder(FGroupBox->GroupedFields().value(0), error))
            ShowError(error);
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
    }
}

// The text is tested as well as the number, because value() still returns a number while the box
// is empty. A bad entry such as -1 gives the warning, is replaced by 0 and returns false, so the
// Apply that met it stops there.
bool TRawTableFrame::CheckLimitFrom()
{
    if (FLimitFrom->text().trimmed().isEmpty() || FLimitFrom->value() < 0) {
        FStatus->setText(kCvValuePositive);
        FStatus->show();
        ShowMessageWarning(kCvValuePositive);
        FLimitFrom->setValue(0);
        return false;
    }
    return true;
}

void TRawTableFrame::ApplyCustomSql()
{
    if (!CheckLimitFrom())
        return;
    if (!IsResultSetSQL(FSQLEdit->toPlainText())) {
        ShowMessageInformation(kCvQueryResultset);
        FStatus->setText(kCvQueryResultset);
        FStatus->show();
        FSQLEdit->setFocus();
        return;
    }
    // The empty name selects the statement branch of FillColumns; the second argument is not used
    // in that case.
    FillColumns(QString(), true);
}

// Reloads the tab in table mode or statement mode, depending on whether a name is given. Both end
// in LoadRows, except when EXPLAIN refuses the statement: then the rows were not touched and the
// source is simply attached again.
void TRawTableFrame::FillColumns(const QString& ATableName, bool AISBaseTable)
{
    // In statement mode the table name is kept, since the DDL and Fields pages still describe that
    // table and a failed first statement falls back to it.
    if (!ATableName.trimmed().isEmpty()) {
        FFrameTableName = ATableName.trimmed();
        FISBaseTable = AISBaseTable;
    }
    FStatus->clear();
    FStatus->hide();
    // The grid must not fetch while the rows behind it are being opened anew; LoadRows attaches
    // the source when the columns match again.
    FGrid->setDataSource(nullptr);
    const auto reattach = [this] { LoadRows(); };
    // Makes any count still queued for the previous opening out of date. If the ticket was 1 it
    // becomes 2, and a call that carries 1 returns without counting. The disconnect drops a count
    // that was still waiting for its first rows.
    ++FCountTicket;
    disconnect(FCountWait);
    if (!ATableName.trimmed().isEmpty()) {
        FRows->OpenTable(FFrameTableName, 0, FReadOnly);
        // Both limits start at 0 for a newly opened table; ShowTableRowCount then enters a count
        // if the table's size calls for one.
        FLimitFrom->setValue(0);
        FLimitCount->setValue(0);
        if (FRows->RowCountExact()) {
            ShowTableRowCount();
        } else {
            // A large table: its first screen first, the exact count after it.
            FTotalRows->clear();
            FAdvancedToggle->setChecked(false);
            // The same text goes into the box and into FTableSql, so that ShowTableRowCount can
            // tell by comparison whether the user has typed something since.
            FTableSql = QStringLiteral("SELECT * FROM ") + FFrameTableName;
            FSQLEdit->setPlainText(FTableSql);
            // This comes before the rows are attached, because attaching may already trigger the
            // first fetch, and a signal sent before the connection exists would be missed.
            WaitForFirstRowsThenCount();
        }
        reattach();
        // Both flags are set before LoadShownPage, which then reads the visible page at once and
        // leaves the other for later.
        FDDLStale = true;
        FFieldsStale = true;
        LoadShownPage();
        return;
    }
    // A statement of the user's own, checked by EXPLAIN first.
    const QString text = FSQLEdit->toPlainText();
    // EXPLAIN makes the server check the statement before FRows is asked to open it, so an
    // ordinary mistake costs the user none of the rows on screen.
    try {
        FConnection.execute(kCvExplain + u' '
            + QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    } catch (const std::exception& e) {
        // FRows and the grid's columns are still those from before, so no LoadRows is needed here.
        FGrid->setDataSource(FSource.get());
        ShowError(ExceptionText(e));
        return;
    }
    // The limit is worked into the statement as a list of lines. With both boxes at 0 the
    // statement goes out as typed.
    QStringList sql = text.split(u'\n');
    if (FLimitFrom->value() != 0 || FLimitCount->value() != 0)
        SetSQLLimit(sql, FLimitFrom->value(), FLimitCount->value());
    const QString previous = FLastCustomSql;
    try {
        FRows->OpenStatement(sql.join(u'\n'));
        // Set after OpenStatement has returned, so a statement that failed to open does not become
        // the one to fall back to.
        FLastCustomSql = sql.join(u'\n');
    } catch (const std::exception& e) {
        // The rows of the previous statement come back, and the tab says so.
        const QString error = ExceptionText(e);
        if (!previous.isEmpty())
            FRows->OpenStatement(previous);
        else {
            // No earlier statement exists, so the table is opened again. The count and limit are
            // set directly because ShowTableRowCount could replace the statement in the SQL box,
            // which the user will want to correct.
            FRows->OpenTable(FFrameTableName, 0, FReadOnly);
            FRows->CountRows();
            FRows->SetRowLimit(RawTableRowLimitFor(FRows->TableRowCount()));
        }
        reattach();
        // Shown after the rows are back, so that the message describes what the grid already
        // displays.
        ShowError(
            error + QStringLiteral("\nThe rows shown are still those of the previous statement."));
        return;
    }
    reattach();
}

// Expects a known row count, so callers check RowCountExact or call CountRows first. For a table
// orders with a limit of 1000 the box reads "SELECT * FROM orders" and, on a second line, "LIMIT
// 0, 1000"; the backticks put in by quoteIdentifier are taken out for display.
void TRawTableFrame::ShowTableRowCount()
{
    const qint64 count = FRows->TableRowCount();
    FTotalRows->setText(kCvRowsCount.arg(IntToStrThousands(count)));
    QStringList sql{
        QStringLiteral("SELECT * FROM ") + TMySqlConnection::quoteIdentifier(FFrameTableName)};
    const qint64 limit = RawTableRowLimitFor(count);
    if (limit > 0) {
        // Large tables: the limit is shown; the rows are read block by block.
        FLimitCount->setValue(static_cast<int>(limit));
        sql << QStringLiteral("LIMIT 0, %1").arg(limit);
        FRows->SetRowLimit(limit);
    }
    // Opens the Advanced panel when a limit is in force, so the user sees that one applies, and
    // closes it otherwise.
    FAdvancedToggle->setChecked(limit > 0);
    // A statement the user began meanwhile is left alone.
    if (FTableSql.isEmpty() || FSQLEdit->toPlainText() == FTableSql)
        FSQLEdit->setPlainText(sql.join(u'\n').remove(u'`'));
    // No count is awaited any more. An empty FTableSql also means that the next call may overwrite
    // the box without comparing.
    FTableSql.clear();
}

void TRawTableFrame::WaitForFirstRowsThenCount()
{
    // The ticket is copied now, so the queued call can be compared with whatever opening is
    // current when it runs.
    const int ticket = FCountTicket;
    const auto count = [this, ticket] {
        // Queued, so that the rows just read are painted before the count runs.
        QTimer::singleShot(0, this, [this, ticket] { TakeTableRowCount(ticket); });
    };
    // A hidden grid may not ask for rows, and the signal waited for below might then not come; the
    // count is queued directly.
    if (!FGrid->isVisible()) {
        count();
        return;
    }
    // Works once: the connection removes itself before queuing, so that later blocks fetched while
    // scrolling do not start further counts.
    FCountWait = connect(&FGrid->gridModel(), &TTbGridModel::rowsFetched, this, [this, count] {
        disconnect(FCountWait);
        count();
    });
}

void TRawTableFrame::TakeTableRowCount(int ATicket)
{
    // Three reasons to drop the count: the tab was loaded again since, it now shows a statement,
    // or the number has become exact by other means.
    if (ATicket != FCountTicket || !FRows->IsTableMode() || FRows->RowCountExact())
        return;
    try {
        FRows->CountRows();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TRawTableFrame.TakeTableRowCount"));
        // A failed count is logged and not shown, since the rows can be used without it. The total
        // stays blank, as FillColumns left it.
        FTableSql.clear();
        return;
    }
    ShowTableRowCount();
    emit rowCountShown();
}

void TRawTableFrame::LoadRows()
{
    // The columns change while the grid has no rows: with a large table
    // behind it every column inserted or removed costs far more.
    FGrid->setDataSource(nullptr);
    FGrid->gridModel().clearColumns();
    for (TTbGridColumn* column : FGrid->AddColumns(FRows->FieldNames()))
        column->setBestFitMaxWidth(500);
    // Editing needs all three: neither read-only flag set, rows of a table and not of a statement,
    // and the user's right to raw tables.
    const bool editable = !ReadOnly() && FRows->IsTableMode() && AccessGranted(kRawTableRight);
    FGrid->SetEditable(editable);
    FGrid->gridModel().setReadOnly(!editable);
    // Kept for later, because the form may be built long after this load, when its tab is first
    // opened.
    FFormEditable = editable;
    FFormStale = true;
    if (FormShown())
        BuildFormIfStale();
    // The name is set before RestoreFromIni so that the grid carries the layout name of its
    // present table when its settings are looked up.
    FGrid->setObjectName(LayoutName() + QStringLiteral(": TcxGridDBTableView"));
    FGrid->setDataSource(FSource.get());
    bool restored = false;
    try {
        restored = FGrid->RestoreFromIni();
    } catch (...) {
        restored = false;
    }
    // The widths have an order of precedence: auto width first, then a restored layout, then best
    // fit. Running best fit after a successful restore would overwrite the user's stored widths.
    if (FAutoWidth) {
        FGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    } else if (!restored) {
        try {
            FGrid->ApplyBestFit();
        } catch (...) {
            // Best fit is a nicety: the columns keep their widths.
        }
    }
    emit rowsChanged();
}

// The DDL editor is itself a page, whereas the fields table sits inside one, hence the comparison
// with its parent. The stale flags keep mere switching between pages from querying the server
// again.
void TRawTableFrame::LoadShownPage()
{
    QWidget* shown = FPages->currentWidget();
    if (shown == FDDL && FDDLStale)
        LoadDDL();
    else if (shown == FFields->parentWidget() && FFieldsStale)
        RefreshFields();
}

void TRawTableFrame::BuildFormIfStale()
{
    if (!FFormStale)
        return;
    FFormStale = false;
    // The controls depend on the columns and on the editable flag, both of which can change with a
    // load, so one rebuild per load is needed.
    FForm->Rebuild(FRows.get(), FFormEditable);
}

void TRawTableFrame::LoadDDL()
{
    // Cleared before the query, so a failing statement is not repeated at each visit to the page;
    // the next table load sets it again.
    FDDLStale = false;
    try {
        const QString kind = FISBaseTable ? QStringLiteral("TABLE") : QStringLiteral("VIEW");
        const auto result =
            FConnection.query(QStringLiteral("SHOW CREATE %1 %2")
                                  .arg(kind, TMySqlConnection::quoteIdentifier(FFrameTableName)));
        // MySQL names the result column after the kind of object, "Create Table" or "Create View",
        // so both names are tried and the column's position is not relied on.
        int column = result->fieldIndex(u"Create Table");
        if (column < 0)
            column = result->fieldIndex(u"Create View");
        FDDL->setPlainText(column < 0 || result->rowCount() == 0
                ? kCvNotFoundData
                : result->text(0, column).remove(u'`'));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TRawTableFrame.LoadDDL"));
    }
}

void TRawTableFrame::RefreshFields()
{
    FFieldsStale = false;
    // clear removes items and headers but keeps the dimensions, so rows and columns are set to 0
    // as well; if the query fails, the page is left empty instead of showing old fields.
    FFields->clear();
    FFields->setRowCount(0);
    FFields->setColumnCount(0);
    try {
        const auto result = FConnection.query(QStringLiteral("SHOW FULL COLUMNS FROM ")
            + TMySqlConnection::quoteIdentifier(FFrameTableName));
        // The headers come from the server's answer. Column 0 holds the field name, and the add,
        // edit and delete commands rely on that.
        const QStringList names = result->fields().names();
        FFields->setColumnCount(static_cast<int>(names.size()));
        FFields->setHorizontalHeaderLabels(names);
        FFields->setRowCount(static_cast<int>(result->rowCount()));
        for (qsizetype row = 0; row < result->rowCount(); ++row) {
            for (int column = 0; column < names.size(); ++column)
                FFields->setItem(
                    static_cast<int>(row), column, new QTableWidgetItem(result->text(row, column)));
        }
        FFields->resizeColumnsToContents();
        for (int column = 0; column < FFields->columnCount(); ++column)
            FFields->setColumnWidth(column, std::min(FFields->columnWidth(column), 500));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TRawTableFrame.RefreshFields"));
    }
}

void TRawTableFrame::AddField()
{
    CheckAccessGranted(kRawTableRight);
    const int row = FFields->currentRow();
    // The current field is handed to the dialog as the one to add after; with no current row the
    // name is empty.
    const QString after =
        row >= 0 && FFields->item(row, 0) ? FFields->item(row, 0)->text() : QString();
    TfmFieldEditor dialog(FConnection, TFieldEditorMode::femFieldAdd, FFrameTableName, after, this);
    UiServicesOf(this).Questions().RunDialog(dialog);
    if (!dialog.Executed())
        return;
    const QString name = dialog.FieldName();
    // A new field changes the grid, the DDL and the field list, so the whole tab is loaded again.
    // With the Fields page showing, the list is read within this call, which is why the new name
    // can be looked up right after it.
    FillColumns(FFrameTableName, FISBaseTable);
    const auto found = FFields->findItems(name, Qt::MatchExactly);
    for (QTableWidgetItem* item : found) {
        // findItems searches all cells, and a default value or comment may equal the field's name,
        // so a match counts only in the name column.
        if (item->column() == 0) {
            FFields->clearSelection();
            FFields->selectRow(item->row());
            break;
        }
    }
}

void TRawTableFrame::EditField()
{
    const int row = FFields->currentRow();
    if (row < 0 || !FFields->item(row, 0))
        return;
    CheckAccessGranted(kRawTableRight);
    TfmFieldEditor dialog(FConnection, TFieldEditorMode::femFieldUpdate, FFrameTableName,
        FFields->item(row, 0)->text(), this);
    UiServicesOf(this).Questions().RunDialog(dialog);
    if (!dialog.Executed())
        return;
    // Taken from the dialog and not from the old row, because the edit may have renamed the field.
    const QString name = dialog.FieldName();
    FillColumns(FFrameTableName, FISBaseTable);
    for (QTableWidgetItem* item : FFields->findItems(name, Qt::MatchExactly)) {
        if (item->column() == 0) {
            FFields->clearSelection();
            FFields->selectRow(item->row());
            break;
        }
    }
}

void TRawTableFrame::DeleteSelectedFields()
{
    if (FFields->currentRow() < 0)
        return;
    CheckAccessGranted(kRawTableRight);
    // Starts with the current row, which can lie outside the selection, and adds the selected rows
    // it does not hold yet: current 2 with 2, 3 and 5 selected gives 2, 3, 5. The current field is
    // thus dropped even when it is not highlighted.
    QList<int> rows{FFields->currentRow()};
    for (const QModelIndex& index : FFields->selectionModel()->selectedRows())
        if (!rows.contains(index.row()))
            rows << index.row();
    QStringList names;
    for (int row : rows) {
        const QString name = FFields->item(row, 0) ? FFields->item(row, 0)->text() : QString();
        if (!name.trimmed().isEmpty())
            names << name;
    }
    if (names.isEmpty()
        || !UiServicesOf(this).Questions().ConfirmDeleteFields(
            kCvDeleteFields.arg(names.size()).arg(names.join(QStringLiteral(", ")))))
        return;
    try {
        // All the names go into one statement. If the server refuses it, the error is shown and
        // the reload is skipped, so the selection stays for another try.
        FConnection.execute(BuildDropFieldsStatement(FFrameTableName, names));
    } catch (const std::exception& e) {
        ShowError(ExceptionText(e));
        return;
    }
    FillColumns(FFrameTableName, FISBaseTable);
}

}  // namespace tb
