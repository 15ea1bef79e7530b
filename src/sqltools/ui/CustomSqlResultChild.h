#pragma once
// The window "Custom SQL Result" that shows the rows a stored query run from
// an entity window's menu returned, and the frame inside it (a grid over
// the streamed result with the summary " <count> records" below it).
// The grid reads its blocks from the result's spool as it scrolls; rows
// that arrive later extend it. Whatever closes the result closes the
// window; "Close Custom SQL" closes the result.
// Thread: main thread.

#include "app/ChildBase.h"
#include "app/CustomBaseFrame.h"
#include "platform/grid/GridRowSource.h"
#include "sqltools/CustomSql.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <memory>

class QLabel;
class QToolBar;

namespace tb {

class TTbGrid;
class TUiServices;

// The result as grid rows (read-only).
class TCustomSqlResultRowSource : public TGridRowSource {
public:
    explicit TCustomSqlResultRowSource(TCustomSqlResult* AResult = nullptr) : FResult(AResult) { }
    void SetResult(TCustomSqlResult* AResult) { FResult = AResult; }
    qsizetype gridRowCount() override;
    TGridRows gridFetch(qsizetype first, qsizetype count) override;

private:
    TCustomSqlResult* FResult;
};

class TFrameCustomSqlResult : public TCustomBaseFrame {
    Q_OBJECT
public:
    explicit TFrameCustomSqlResult(QWidget* AParent = nullptr);
    ~TFrameCustomSqlResult() override;

    // One column per field, captioned with its name; the rows as they arrive.
    void ShowResult(TCustomSqlResult* AResult);
    void ClearResult();
    TTbGrid* Grid() const { return FGrid; }
    QLabel* Summary() const { return FSummary; }

private:
    void UpdateSummary();
    // The grid and the summary take the rows arrived so far.
    void ShowArrivedRows();

    std::unique_ptr<TCustomSqlResultRowSource> FRows;
    // Rows arrive in slices many times a second, and each count the grid is
    // told repaints all it shows: the count goes to the grid at once, then
    // at most once an interval, and exactly when the last rows are there.
    QTimer FArrivalTimer;
    bool FArrivalPending = false;
    TTbGrid* FGrid = nullptr;
    QLabel* FSummary = nullptr;
    QPointer<TCustomSqlResult> FResult;
    QList<QMetaObject::Connection> FConnections;
};

class TfmCustomSqlResultChild : public TfmChildBase {
    Q_OBJECT
public:
    TfmCustomSqlResultChild();
    ~TfmCustomSqlResultChild() override;

    // Shows the query's open result; the heading names the query.
    void SetCustomSql(TCustomSql* ACustomSql);
    TCustomSql* CustomSql() const { return FCustomSql; }
    QLabel* Heading() const { return FHeading; }
    QToolBar* Bar() const { return FBar; }
    QAction* CloseButton() const { return FClose; }
    TFrameCustomSqlResult* ResultFrame() const { return FFrame; }

private:
    QPointer<TCustomSql> FCustomSql;
    QPointer<TCustomSqlResult> FResult;
    QLabel* FHeading = nullptr;
    QToolBar* FBar = nullptr;
    QAction* FClose = nullptr;
    TFrameCustomSqlResult* FFrame = nullptr;
};

// A new result window over the query's open result, in the main window.
TfmCustomSqlResultChild* ShowCustomSqlResult(TUiServices& AUi, TCustomSql* ACustomSql);

}  // namespace tb
