/*
 * Shows the streamed rows of a query in a read-only grid and closes the window together with its
 * result. SetCustomSql hands the result to the frame, whose ShowResult makes the columns, points
 * the row source at the result and listens for more rows; from then on the grid fetches blocks
 * through the row source by itself. The row source holds a plain pointer, so ClearResult and the
 * frame's destructor have to take it back while grid and source still exist. A timer spaces out
 * the repaints while rows stream in.
 */
#include "sqltools/ui/CustomSqlResultChild.h"

#include "foundation/LogFacade.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/TbGrid.h"
#include "sqltools/CustomSql.h"
#include "ui/BarItems.h"
#include "ui/SharedChild.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// With no result, or a closed one, the grid is told of zero rows, so it can ask at any moment,
// also between two results.
qsizetype TCustomSqlResultRowSource::gridRowCount()
{
    return FResult && FResult->IsOpen() ? FResult->RowCount() : 0;
}

TGridRows TCustomSqlResultRowSource::gridFetch(qsizetype first, qsizetype count)
{
    if (!FResult || !FResult->IsOpen())
        return {};
    // The field names travel with each block, so the values can be matched to the columns made
    // from the same names.
    return {FResult->FieldNames(), FResult->Fetch(first, count)};
}

TFrameCustomSqlResult::TFrameCustomSqlResult(QWidget* AParent)
    : TCustomBaseFrame(AParent), FRows(std::make_unique<TCustomSqlResultRowSource>())
{
    setObjectName(QStringLiteral("FrameCustomSqlResult"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FGrid = new TTbGrid(this, this, FRows.get(), QStringLiteral("GridCustomSqlResult"));
    FGrid->setObjectName(QStringLiteral("GridCustomSqlResult"));
    // A result of a million rows: the view is told a window of them.
    FGrid->GridView()->SetRowWindow(kGridRowWindowThreshold);
    FGrid->GridView()->SetStoreToIni(false);
    FGrid->GridView()->SetEditable(false);
    FGrid->GridView()->gridModel().setReadOnly(true);
    layout->addWidget(FGrid, 1);
    FSummary = new QLabel(this);
    FSummary->setObjectName(QStringLiteral("lbSummary"));
    FSummary->setVisible(false);
    layout->addWidget(FSummary);
    FArrivalTimer.setSingleShot(true);
    FArrivalTimer.setInterval(250);
    // For slices at 0, 100, 200 and 300 ms the first is shown at once, the next two only set the
    // flag, the timeout at 250 shows both and starts again, and the last is shown at 500. A
    // timeout with nothing pending lets the timer rest, so the next slice is shown at once.
    connect(&FArrivalTimer, &QTimer::timeout, this, [this] {
        if (!FArrivalPending)
            return;
        FArrivalPending = false;
        ShowArrivedRows();
        FArrivalTimer.start();
    });
}

TFrameCustomSqlResult::~TFrameCustomSqlResult()
{
    // The connections go first, so that no signal of the result reaches a frame that is being
    // taken apart.
    for (const auto& connection : FConnections)
        disconnect(connection);
    // The grid, a child, goes after the rows it reads.
    FGrid->GridView()->gridModel().setSource(nullptr);
    FRows->SetResult(nullptr);
}

void TFrameCustomSqlResult::ShowResult(TCustomSqlResult* AResult)
{
    try {
        // Dropping the old connections first keeps a result that is shown twice from being
        // connected twice. A null or closed result leaves the frame empty.
        ClearResult();
        if (!AResult || !AResult->IsOpen())
            return;
        FResult = AResult;
        // In one go: the grid lays itself out once, not once per column.
        for (TTbGridColumn* column : FGrid->CreateColumns(AResult->FieldNames(), true))
            column->setBestFitMaxWidth(500);
        // The columns exist before the source has rows, and the reload comes after both, so the
        // grid reads its first block into finished columns.
        FRows->SetResult(AResult);
        FGrid->GridView()->gridModel().reload();
        FConnections << connect(AResult, &TCustomSqlResult::RowsArrived, this, [this] {
            if (FArrivalTimer.isActive()) {
                FArrivalPending = true;
                return;
            }
            ShowArrivedRows();
            FArrivalTimer.start();
        });
        FConnections << connect(AResult, &TCustomSqlResult::ArrivalFinished, this, [this] {
            // The last count is shown right here, so a timeout still running would only repeat it.
            FArrivalTimer.stop();
            FArrivalPending = false;
            ShowArrivedRows();
        });
        FConnections << connect(
            AResult, &TCustomSqlResult::AboutToClose, this, [this] { ClearResult(); });
        UpdateSummary();
        FSummary->setVisible(true);
        FGrid->FinalizeCreation(true);
    } catch (const std::exception& e) {
        // A failure is logged and goes no further, so the caller still gets its window.
        LogException(e, QStringLiteral("TFrameCustomSqlResult.ShowResult"));
    }
}

void TFrameCustomSqlResult::ShowArrivedRows()
{
    if (!FResult)
        return;
    FGrid->GridView()->gridModel().rowCountChanged();
    UpdateSummary();
}

void TFrameCustomSqlResult::UpdateSummary()
{
    if (!FResult)
        return;
    // Gives " 1200 records ..." while rows are still arriving and " 1200 records" once the result
    // is finished.
    FSummary->setText(u' ' + QString::number(FResult->RowCount()) + QStringLiteral(" records")
        + (FResult->Finished() ? QString() : QStringLiteral(" ...")));
}

void TFrameCustomSqlResult::ClearResult()
{
    for (const auto& connection : FConnections)
        disconnect(connection);
    FConnections.clear();
    FArrivalTimer.stop();
    FArrivalPending = false;
    // The source is emptied before the reload below, which therefore finds zero rows and does not
    // read from the result being let go.
    FRows->SetResult(nullptr);
    FResult = nullptr;
    FGrid->ClearFields();
    FGrid->GridView()->gridModel().reload();
    FSummary->setVisible(false);
}

TfmCustomSqlResultChild::TfmCustomSqlResultChild()
    : TfmChildBase(nullptr, QStringLiteral("Custom SQL Result"))
{
    setObjectName(QStringLiteral("fmCustomSqlResultChild"));
    setWindowTitle(QStringLiteral("Custom SQL Result"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    FHeading = new QLabel(central);
    FHeading->setObjectName(QStringLiteral("lbHeading"));
    QFont font = FHeading->font();
    font.setBold(true);
    // A heading of 10 points becomes one of 12.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    FHeading->setFont(font);
    layout->addWidget(FHeading);
    FFrame = new TFrameCustomSqlResult(central);
    layout->addWidget(FFrame, 1);
    setCentralWidget(central);
    FBar = addToolBar(QStringLiteral("Custom SQL"));
    FBar->setObjectName(QStringLiteral("tbCustomSqlResult"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FClose = FBar->addAction(
        style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Close Custom SQL"));
    FClose->setObjectName(QStringLiteral("bbCloseCustomSql"));
    // With a result, the window is closed by way of it: AboutToClose comes back to the handler
    // connected in SetCustomSql. Without one there is nothing to send that signal, so the window
    // closes itself.
    connect(FClose, &QAction::triggered, this, [this] {
        if (FResult)
            FResult->Close();
        else
            close();
    });
    CreateGridBarItems(FBar, FFrame->Grid(), -1, true, FFrame->Grid()->GridView(), 0);
}

TfmCustomSqlResultChild::~TfmCustomSqlResultChild()
{
    // A result that closes later must not call close() on a window already being destroyed.
    if (FResult)
        disconnect(FResult, nullptr, this, nullptr);
}

void TfmCustomSqlResultChild::SetCustomSql(TCustomSql* ACustomSql)
{
    FCustomSql = ACustomSql;
    FResult = ACustomSql ? ACustomSql->Result() : nullptr;
    if (FResult)
        // The window never stays open over rows that are gone.
        connect(FResult, &TCustomSqlResult::AboutToClose, this, [this] { close(); });
    // The frame connects to AboutToClose after the window did, so when the result closes, the
    // window's close() runs before the frame's ClearResult.
    FFrame->ShowResult(FResult);
    FHeading->setText(
        QStringLiteral("Custom SQL \"%1\"").arg(ACustomSql ? ACustomSql->Name() : QString()));
}

TfmCustomSqlResultChild* ShowCustomSqlResult(TUiServices& AUi, TCustomSql* ACustomSql)
{
    auto* window = TfmChildBase::Create<TfmCustomSqlResultChild>(AUi);
    // The rows are in place before the window is shown.
    window->SetCustomSql(ACustomSql);
    ShowChildMaximized(AUi, window);
    return window;
}

}  // namespace tb
