/*
 * Shows the cloud accounts as a table on a preferences page, where they can be added, edited and
 * removed. The table is only a copy of the account manager's list: a click or the add button
 * changes the accounts through the manager or a dialog, and RefillGrid then rebuilds the rows.
 * FillRows takes its accounts as an argument, so the same drawing code also serves sample
 * accounts. RegisterCloudStorageWindows hooks the page into the preferences and adds the sample
 * pages for the screenshot tour.
 */
#include "sources/ui/FrameCloudStorage.h"

#include "app/MessageDialogs.h"
#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/OAuth2.h"
#include "sources/ui/AddCloudStorage.h"
#include "sources/ui/AuthWaitDialog.h"
#include "sources/ui/FrameSelectAccount.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// A picture that cannot be loaded leaves the cell without an icon, but the tooltip still tells
// what it is for. With only the enabled flag set, the cell can be neither selected nor edited.
QTableWidgetItem* cloudStorageIconItem(const QString& AName, int ASize, const QString& AHint)
{
    auto* item = new QTableWidgetItem();
    QPixmap picture;
    if (LoadPictureFromResource(picture, AName, ASize))
        item->setIcon(QIcon(picture));
    item->setToolTip(AHint);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Two accounts for the tour's pictures, never saved.
QList<TCloudStorageServicePtr> tourCloudAccounts()
{
    const QString none = QStringLiteral("{\"access_token\":\"\",\"expires_in\":0}");
    // The second account has no e-mail, so the picture also shows the fallback text FillRows uses
    // for the second line.
    return {std::make_shared<TCloudStorageService>(TCloudServiceKind::cskGDrive, none,
                QStringLiteral("owner@shop.example.com"), QStringLiteral("Shop")),
        std::make_shared<TCloudStorageService>(
            TCloudServiceKind::cskGDrive, none, QString(), QStringLiteral("Price lists"))};
}

}  // namespace

QString TFrameCloudStorage::DeleteQuestion(const QString& AName)
{
    return QStringLiteral("Remove \"%1\" cloud storage connection?\n\nData in your cloud storage "
                          "will NOT be removed.")
        .arg(AName);
}

// Builds the page and fills it from the account manager at the end, once the grid exists.
TFrameCloudStorage::TFrameCloudStorage(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameCloudStorage"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Cloud Storages"), this);
    outer->addWidget(group);
    auto* layout = new QVBoxLayout(group);
    auto* hint = new QLabel(
        QStringLiteral("Add your cloud storage accounts here in order to use them."), group);
    hint->setObjectName(QStringLiteral("HintPanel"));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    // Without configured Google endpoints no account can be added from here: a label says so and
    // the add button stays disabled. Accounts already stored are still listed.
    const bool configured = TGoogleEndpoints::FromSettings().IsConfigured();
    if (!configured)
        layout->addWidget(NewNotConfiguredLabel(group));
    FGrid = new QTableWidget(0, 4, group);
    FGrid->setObjectName(QStringLiteral("gCloudStorages"));
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setShowGrid(false);
    FGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows are not selected; the edit and delete cells act as buttons through cellClicked.
    FGrid->setSelectionMode(QAbstractItemView::NoSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->setAlternatingRowColors(true);
    FGrid->setStyleSheet(QStringLiteral("QTableWidget { background: white; "
                                        "alternate-background-color: rgb(233, 239, 242); }"));
    // The name column takes the width the three icon columns leave, so the row fills the grid,
    // whose horizontal scroll bar is off.
    FGrid->horizontalHeader()->setSectionResizeMode(ccName, QHeaderView::Stretch);
    for (int column : {ccIcon, ccEdit, ccDelete})
        FGrid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    FGrid->setIconSize(QSize(32, 32));
    layout->addWidget(FGrid, 1);
    FAdd = new QPushButton(QStringLiteral("Add Cloud Account"), group);
    FAdd->setObjectName(QStringLiteral("btnAddCloudAccount"));
    FAdd->setEnabled(configured);
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(FAdd);
    layout->addLayout(row);

    connect(FGrid, &QTableWidget::cellClicked, this, [this](int ARow, int AColumn) {
        // Handled after the grid has finished with the click: the grid is
        // filled again meanwhile.
        QTimer::singleShot(0, this, [self = QPointer<TFrameCloudStorage>(this), ARow, AColumn] {
            // The event loop runs this later, when the frame may already be gone.
            if (self)
                self->ServiceItemCellClick(ARow, AColumn);
        });
    });
    connect(FAdd, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions leaving a slot, so they are logged here. The grid is
        // rebuilt only if the dialog reports a change.
        try {
            if (TfmAddCloudStorage::AddCloudStorage())
                RefillGrid();
        } catch (...) {
            LogException(
                std::current_exception(), QStringLiteral("TFrameCloudStorage.btnAddClick"));
        }
    });
    RefillGrid();
}

void TFrameCloudStorage::RefillGrid()
{
    FillRows(GetCloudStorageManager().Items());
}

// Discards all rows and builds them anew, so callers need not work out what changed. Items taken
// from the grid earlier are deleted by this and must not be used afterwards.
void TFrameCloudStorage::FillRows(const QList<TCloudStorageServicePtr>& AAccounts)
{
    // Emptying the grid loses the scroll position, so it is remembered here and set again after
    // the fill.
    const int position = FGrid->verticalScrollBar() ? FGrid->verticalScrollBar()->value() : 0;
    // Repainting is held back until the rows are complete, which avoids flicker.
    FGrid->setUpdatesEnabled(false);
    FGrid->setRowCount(0);
    for (const TCloudStorageServicePtr& account : AAccounts) {
        // The display name is the key by which a click finds its account, so an account without
        // one gets no row. Row numbers can therefore differ from list positions: with an unnamed
        // account first and "Shop" second, "Shop" stands in row 0.
        if (account->DisplayName().isEmpty())
            continue;
        const int row = FGrid->rowCount();
        FGrid->insertRow(row);
        FGrid->setItem(row, ccIcon,
            cloudStorageIconItem(QStringLiteral("si_drive_32_png"), 32,
                CloudServiceKindDisplayName(account->ServiceKind())));
        // The second line is the e-mail, or the service's name if there is none: "Price lists"
        // from the tour accounts shows the service's name there.
        const QString email = account->Email().isEmpty()
            ? CloudServiceKindDisplayName(account->ServiceKind())
            : account->Email();
        auto* name = new QTableWidgetItem(account->DisplayName() + QLatin1Char('\n') + email);
        // The cell's text holds two lines, so the bare name is kept apart for ServiceItemCellClick
        // to read.
        name->setData(Qt::UserRole, account->DisplayName());
        name->setFlags(Qt::ItemIsEnabled);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        FGrid->setItem(row, ccName, name);
        FGrid->setItem(row, ccEdit,
            cloudStorageIconItem(
                QStringLiteral("si_edit_24_png"), 24, QStringLiteral("Edit account")));
        FGrid->setItem(row, ccDelete,
            cloudStorageIconItem(
                QStringLiteral("si_delete_24_png"), 24, QStringLiteral("Remove account")));
        // Leaves room for the 32-pixel service icon and the two lines of text.
        FGrid->setRowHeight(row, 48);
    }
    FGrid->setUpdatesEnabled(true);
    // The scroll bar limits the value to its range, so a position past the end of a shortened list
    // does no harm.
    FGrid->verticalScrollBar()->setValue(position);
}

// Runs after the click has been dealt with, from the timer set in the constructor. Editing goes
// through UpdateCloudAuth, removal through a confirmation; a refused confirmation leaves
// everything as it was.
void TFrameCloudStorage::ServiceItemCellClick(int ARow, int AColumn)
{
    try {
        // The grid may have been refilled with fewer rows since the click, in which case there is
        // no item. Clicks on the icon and name columns do nothing.
        const QTableWidgetItem* item = FGrid->item(ARow, ccName);
        if (item == nullptr || (AColumn != ccEdit && AColumn != ccDelete))
            return;
        // Copied out of the item, because RefillGrid deletes the item.
        const QString name = item->data(Qt::UserRole).toString();
        bool changed = false;
        if (AColumn == ccEdit) {
            changed = UpdateCloudAuth(GetCloudStorageManager().GetItem(name));
        } else if (ShowConfirmation(DeleteQuestion(name))) {
            GetCloudStorageManager().DeleteCloudStorage(name);
            changed = true;
        }
        if (changed)
            RefillGrid();
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameCloudStorage.ServiceItemCellClick"));
    }
}

void RegisterCloudStorageWindows()
{
    RegisterAuthWaitDialog();
    TPreferencesPageClass page;
    // The frame joins the parent's layout, or a new one if it has none, without margins. With no
    // parent it is returned unplaced and the caller has to take ownership.
    page.Create = [](const TPreferencesPageArgs& AArgs) -> QWidget* {
        auto* frame = new TFrameCloudStorage(AArgs.Parent);
        if (AArgs.Parent != nullptr) {
            auto* layout =
                AArgs.Parent->layout() ? AArgs.Parent->layout() : new QVBoxLayout(AArgs.Parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(frame);
        }
        return frame;
    };
    // The constructor fills the grid only once, so accounts changed elsewhere since then appear
    // through this refill.
    page.Shown = [](QWidget* APage) {
        if (auto* frame = qobject_cast<TFrameCloudStorage*>(APage))
            frame->RefillGrid();
    };
    RegisterPreferencesPageClass(TPrefTabType::pttCloudStorage, std::move(page));

    AddScreenshotPageStep(QStringLiteral("cloud-storages-page"),
        QStringLiteral("Cloud Storages (preferences page)"), [](QWidget& APage) {
            auto* layout = new QVBoxLayout(&APage);
            auto* frame = new TFrameCloudStorage(&APage);
            layout->addWidget(frame);
            APage.setMinimumSize(620, 420);
            // The constructor has already listed the stored accounts; this replaces them, so that
            // the picture shows only the samples.
            frame->FillRows(tourCloudAccounts());
        });
    AddScreenshotPageStep(QStringLiteral("cloud-account-picker"),
        QStringLiteral("Account picker of a spreadsheet source, the account not reachable"),
        [](QWidget& APage) {
            auto* layout = new QVBoxLayout(&APage);
            auto* picker = new TFrameSelectAccountGoogle(&APage);
            layout->addWidget(picker);
            layout->addStretch();
            APage.setMinimumSize(560, 160);
            // Sample accounts stand in for the user's own here too.
            picker->Refresh(tourCloudAccounts());
            picker->UpdateView(true);
        });
    AddScreenshotPageStep(QStringLiteral("cloud-add-account"),
        QStringLiteral("Add cloud storage account"), [](QWidget& APage) {
            auto* layout = new QVBoxLayout(&APage);
            auto* dialog = new TfmAddCloudStorage(&APage);
            // Turns the dialog from a window of its own into a plain child that the layout can
            // place. Changing the flags hides a widget, hence the show() at the end.
            dialog->setWindowFlags(Qt::Widget);
            dialog->edDisplayName()->setText(QStringLiteral("Shop"));
            layout->addWidget(dialog);
            dialog->show();
        });
    AddScreenshotPageStep(QStringLiteral("cloud-sign-in-waiting"),
        QStringLiteral("Signing in with Google: waiting for the browser"), [](QWidget& APage) {
            auto* layout = new QVBoxLayout(&APage);
            auto* dialog = new TAuthWaitDialog(&APage);
            dialog->setWindowFlags(Qt::Widget);
            layout->addWidget(dialog);
            // Unlike exec(), show() returns at once, so the page is completed without waiting for
            // the dialog to close.
            dialog->show();
        });
}

}  // namespace tb
