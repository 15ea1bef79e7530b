/*
 * Shows the shop's access log in a grid and lets the user reload or clear it. Refresh() is the one
 * path from the database to the screen: it reads the rows into FRows, sorts them and fills the
 * grid from them. The first show and a confirmed ClearLog() both end in it. FRows also decides
 * whether clearing is on offer, and a failed read is logged and put into the label above the grid.
 */
#include "access/ui/UserAccessConsole.h"

#include "access/UserAccessManager.h"
#include "app/ConnectionSplash.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "ui/SharedChild.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace tb {

namespace {

// The order must stay that of the header labels in the constructor and of the texts array in
// Refresh(), which are both filled by position. A new column also needs the two literal 6s
// changed.
enum TUserAccessConsoleColumn { ucId, ucUser, ucStore, ucDateAdded, ucEvent, ucMethod };

}  // namespace

TfmUserAccessConsole::TfmUserAccessConsole(QWidget* AOwner)
    : TfmChildBase(AOwner, QStringLiteral("User Access Console"))
{
    setObjectName(QStringLiteral("fmUserAccessConsole"));
    setWindowTitle(QStringLiteral("User Access Console"));
    lbCaption()->setText(QStringLiteral("User access console"));
    FBar = addToolBar(QStringLiteral("User access log"));
    FBar->setObjectName(QStringLiteral("bmUserAccessLog"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FRefresh = FBar->addAction(QStringLiteral("Refresh"));
    FRefresh->setObjectName(QStringLiteral("RefreshAC"));
    FClear = FBar->addAction(QStringLiteral("Clear Log"));
    FClear->setObjectName(QStringLiteral("ClearLogAC"));
    // Stays off until Refresh() has found at least one row.
    FClear->setEnabled(false);
    FBar->addSeparator();
    FBestFit = FBar->addAction(QStringLiteral("Auto&size Columns"));
    FBestFit->setObjectName(QStringLiteral("ApplyBestFitAC"));
    connect(FRefresh, &QAction::triggered, this, &TfmUserAccessConsole::Refresh);
    connect(FClear, &QAction::triggered, this, &TfmUserAccessConsole::ClearLog);
    connect(FBestFit, &QAction::triggered, this, &TfmUserAccessConsole::ApplyBestFit);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    FError = new QLabel(central);
    FError->setObjectName(QStringLiteral("lbLogError"));
    FError->setWordWrap(true);
    FError->setStyleSheet(QStringLiteral("color: #b00000; padding: 6px;"));
    FError->hide();
    layout->addWidget(FError);
    FGrid = new QTableWidget(0, 6, central);
    FGrid->setObjectName(QStringLiteral("ErrorLogcxGridDBTableView1"));
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("User"), QStringLiteral("Store"),
            QStringLiteral("Date Added"), QStringLiteral("Event"), QStringLiteral("Method Name")});
    FGrid->verticalHeader()->hide();
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setWordWrap(true);
    FGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The event text takes the width the other columns leave, which is why Refresh() fits the
    // other five to their contents and passes this one over.
    FGrid->horizontalHeader()->setSectionResizeMode(ucEvent, QHeaderView::Stretch);
    // Only the arrow in the header is set here. Sorting by the grid is not switched on, so the
    // order shown is the one Refresh() gives to FRows.
    FGrid->horizontalHeader()->setSortIndicator(ucDateAdded, Qt::AscendingOrder);
    FGrid->horizontalHeader()->setSortIndicatorShown(true);
    layout->addWidget(FGrid, 1);
    setCentralWidget(central);
}

// The log is read at the first show, not in the constructor. FShownOnce keeps later shows, such as
// a restore from the minimised state, from reading it again, so a newer state needs the Refresh
// action.
void TfmUserAccessConsole::showEvent(QShowEvent* AEvent)
{
    TfmChildBase::showEvent(AEvent);
    if (!FShownOnce) {
        FShownOnce = true;
        Refresh();
    }
}

void TfmUserAccessConsole::Refresh()
{
    TfmConnectionSplash::ShowSplash(QStringLiteral("Retrieve log items..."));
    // Declared right after the splash is shown, so that it is hidden on each way out of the
    // method, an exception included.
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    // The read below blocks the GUI thread. Handling the waiting events first gives the splash a
    // chance to be painted.
    QCoreApplication::processEvents();
    // Emptied before the read, so that after a failure the grid is blank and clearing is disabled,
    // rather than old rows standing beneath an error message.
    FRows.clear();
    FError->hide();
    try {
        TCustomUserAccessManager* manager = UserAccessManager();
        TTbConnection* connection = manager ? manager->MainConnection() : nullptr;
        // Thrown only to reach the handler below, so a lacking manager or connection is logged and
        // shown in the same way as a failed read.
        if (!connection)
            throw Exception(QStringLiteral("There is no connection to the shop database."));
        FRows = TUserAccessLog(*connection).Read();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmUserAccessConsole.RefreshACExecute()"));
        FError->setText(ExceptionText(E).trimmed());
        FError->show();
    }
    // The date the events happened, then their order of writing.
    std::stable_sort(FRows.begin(), FRows.end(), [](const auto& A, const auto& B) {
        // Two events of the same moment are ordered by id: ids 12 and 11 with equal dates come out
        // as 11, 12, while an earlier date goes first whatever its id.
        return A.DateAdded != B.DateAdded ? A.DateAdded < B.DateAdded : A.Id < B.Id;
    });
    FGrid->setRowCount(int(FRows.size()));
    for (int row = 0; row < int(FRows.size()); ++row) {
        const TAccessLogRow& entry = FRows[size_t(row)];
        const QString texts[] = {QString::number(entry.Id), entry.UserName, entry.StoreName,
            entry.DateAdded.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), entry.ErrorMessage,
            entry.MethodName};
        for (int column = 0; column < 6; ++column)
            FGrid->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    for (int column : {ucId, ucUser, ucStore, ucDateAdded, ucMethod})
        FGrid->resizeColumnToContents(column);
    FGrid->resizeRowsToContents();
    FClear->setEnabled(!FRows.empty());
}

void TfmUserAccessConsole::ClearLog()
{
    // With no rows the method ends before the question is asked, so a call made from code is held
    // to the same rule as the disabled action.
    if (FRows.empty() || !Ui().Questions().ConfirmClearAccessLog())
        return;
    try {
        TCustomUserAccessManager* manager = UserAccessManager();
        TTbConnection* connection = manager ? manager->MainConnection() : nullptr;
        if (!connection)
            throw Exception(QStringLiteral("There is no connection to the shop database."));
        TUserAccessLog(*connection).Clear();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmUserAccessConsole.ClearLogACExecute()"));
        FError->setText(ExceptionText(E).trimmed());
        FError->show();
    }
    Refresh();
}

void TfmUserAccessConsole::ApplyBestFit()
{
    try {
        FGrid->setUpdatesEnabled(false);
        // Painting is off while the columns and rows are measured. The guard turns it on again
        // even if a resize throws, as otherwise the grid would stay frozen.
        const TScopeExit update([this] { FGrid->setUpdatesEnabled(true); });
        FGrid->resizeColumnsToContents();
        FGrid->resizeRowsToContents();
    } catch (const std::exception&) {
        // Fitting the columns is a nicety: nothing to tell.
    }
}

TfmUserAccessConsole* ShowUserAccessConsole(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmUserAccessConsole>(AUi);
}

}  // namespace tb
