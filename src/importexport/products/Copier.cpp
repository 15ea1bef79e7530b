/*
 * Lets the user choose the additional data of a copy and then has the copy model put the records
 * on the clipboard. TCopier::Copy makes the model, opens TOptionsDialog on it where needed and
 * runs it. The dialog holds the model by reference and writes the checked names back into it, so
 * the model must outlive the dialog and the dialog must be finished before the copying starts.
 */
#include "importexport/products/Copier.h"

#include "app/ConnectionSplash.h"
#include "app/SharedIcons.h"
#include "app/StringConstants.h"
#include "foundation/KqObject.h"
#include "foundation/ScopeGuard.h"
#include "importexport/ModelCopyPaste.h"
#include "settings/ManagerSettings.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

constexpr int kDialogSize = 350;
constexpr int kCheckColumnWidth = 20;
constexpr int kBottomPanelHeight = 25;
constexpr int kImageButtonSize = 22;

// Returned by reference so that the same function serves for reading and replacing. As a local
// static it is ready at the first call, whenever that comes; an empty function means that nothing
// replaces the keyboard.
std::function<bool()>& ShiftKeyState()
{
    static std::function<bool()> state;
    return state;
}

bool ShiftKeyDown()
{
    // A replacement decides alone, without a look at the keyboard. Setting an empty function
    // brings the keyboard back.
    if (ShiftKeyState())
        return ShiftKeyState()();
    // Asks for the keys as they are now; keyboardModifiers() would give the state as of the last
    // events handled, which can lag behind.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QToolButton* ImageButton(
    QWidget* AParent, const QString& AName, const QString& AIcon, const QString& AHint)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setIcon(SharedIcon(AIcon));
    button->setToolTip(AHint);
    button->setFixedSize(kImageButtonSize, kImageButtonSize);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// --- Options dialog -------------------------------------------------------------------------

TOptionsDialog::TOptionsDialog(QWidget* AOwner, TSharedModelCopyDataBase& AModel)
    : TConnectionInfoDialog(AOwner,
        GetStringConstant(QStringLiteral("cvCopyingOptions"), QStringLiteral("Copying options"))),
      FModel(AModel)
{
    setObjectName(QStringLiteral("TOptionsDialog"));
    setWindowTitle(
        GetStringConstant(QStringLiteral("cvCopyingOptions"), QStringLiteral("Copying options")));
    setFixedSize(kDialogSize, kDialogSize);

    QWidget* content = ContentSpace();
    auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
    // The cast gives null both for a missing layout and for one of another kind. The old one has
    // to be deleted first, because a widget does not accept a second layout while it has one.
    if (!layout) {
        delete content->layout();
        layout = new QVBoxLayout(content);
    }
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FGrid = new QTableWidget(content);
    FGrid->setObjectName(QStringLiteral("TOptionsDialog") + AModel.CopyPasteInfo().MainNodeName
        + QStringLiteral("Grid"));
    FGrid->setToolTip(windowTitle());
    FGrid->setColumnCount(2);
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setShowGrid(false);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    FGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    FGrid->setColumnWidth(0, kCheckColumnWidth);
    // The rows follow the model's current list, one for each name and all checked, so confirming
    // without a change keeps the whole list.
    const QStringList names = AModel.AdditionalData();
    FGrid->setRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        auto* checked = new QTableWidgetItem;
        checked->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        checked->setCheckState(Qt::Checked);
        // The raw name travels with the check box item, since column 1 shows only a caption.
        // CheckedNames reads this role and not the caption.
        checked->setData(Qt::UserRole, names.at(row));
        FGrid->setItem(row, 0, checked);
        auto* caption =
            new QTableWidgetItem(TSharedModelCopyDataBase::GetDataCaption(names.at(row)));
        caption->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        FGrid->setItem(row, 1, caption);
    }
    // A click anywhere on a row ticks it: the grid edits at once.
    connect(FGrid, &QTableWidget::cellClicked, this, [this](int ARow, int AColumn) {
        // Toggling here as well would undo the click on the box.
        if (AColumn == 0)
            return;  // the box itself toggles
        QTableWidgetItem* box = FGrid->item(ARow, 0);
        box->setCheckState(box->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
    layout->addWidget(FGrid, 1);

    auto* bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("pnlBottom"));
    bottom->setFixedHeight(kBottomPanelHeight);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(2, 0, 2, 0);
    FShowOnlyIfShift =
        new QCheckBox(GetStringConstant(QStringLiteral("cvDisplayThisDialogOnlyIfShiftKeyIsDown"),
                          QStringLiteral("Display this dialog only if SHIFT key is down")),
            bottom);
    FShowOnlyIfShift->setObjectName(QStringLiteral("cbShowOnlyIfShift"));
    row->addWidget(FShowOnlyIfShift, 1);
    FCheckAll =
        ImageButton(bottom, QStringLiteral("btnCheckAll"), QStringLiteral("si_check_box_16_png"),
            GetStringConstant(QStringLiteral("cvCheckAll"), QStringLiteral("Check All")));
    FUncheckAll = ImageButton(bottom, QStringLiteral("btnUncheckAll"),
        QStringLiteral("si_check_box_uncheck_16_png"),
        GetStringConstant(QStringLiteral("cvUncheckAll"), QStringLiteral("Uncheck All")));
    row->addWidget(FCheckAll);
    row->addWidget(FUncheckAll);
    connect(FCheckAll, &QToolButton::clicked, this, [this] { SetAllChecked(true); });
    connect(FUncheckAll, &QToolButton::clicked, this, [this] { SetAllChecked(false); });
    layout->addWidget(bottom);
}

QStringList TOptionsDialog::CheckedNames() const
{
    QStringList names;
    // Every row got its box in the constructor, so item() is not null here. Of the rows A, B and C
    // with B unchecked, the result is A, C.
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        const QTableWidgetItem* box = FGrid->item(row, 0);
        if (box->checkState() == Qt::Checked)
            names << box->data(Qt::UserRole).toString();
    }
    return names;
}

void TOptionsDialog::SetAllChecked(bool AChecked)
{
    for (int row = 0; row < FGrid->rowCount(); ++row)
        FGrid->item(row, 0)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
}

bool TOptionsDialog::Finalize()
{
    // Replaces the model's list instead of adding to it; with no row checked, the list becomes
    // empty.
    FModel.AdditionalData() = CheckedNames();
    return true;
}

// --- Copier ---------------------------------------------------------------------------------

QString TCopier::OptionsSettingName(const TSharedModelCopyDataBase& AModel)
{
    // typeid of a reference gives the class of the actual object, so each concrete copy model has
    // a setting of its own. Renaming such a class changes the key, and the choice saved under the
    // old one is no longer found.
    return QStringLiteral("TCopier") + DemangledTypeName(typeid(AModel))
        + QStringLiteral("show_options_only_if_shift_pressed");
}

void TCopier::SetShiftKeyState(std::function<bool()> AState)
{
    ShiftKeyState() = std::move(AState);
}

bool TCopier::Copy(
    QWidget* AOwner, const TCopyModelClass& AModelClass, const TIntList& AIdList, bool ASilent)
{
    // Checked before the model is made, so an empty selection opens no dialog and leaves the
    // clipboard as it was.
    if (AIdList.isEmpty())
        return false;
    const std::unique_ptr<TSharedModelCopyDataBase> model = AModelClass(FindConnectionInfo(AOwner));
    // A model without additional data has nothing to ask: the dialog and its setting are both
    // passed over.
    if (!model->CopyPasteInfo().AdditionalDataForCopy.isEmpty()) {
        TCustomManagerSettings& settings = ManagerSettings();
        const QString key = OptionsSettingName(*model);
        // Only "1" counts as on; with any other value, such as that of a setting not yet saved,
        // the dialog is shown.
        const bool onlyWithShift = settings.GetCustomSetting(key) == QLatin1String("1");
        // With the setting off the dialog comes each time; with it on, SHIFT is the way to reach
        // the dialog and untick the box again. When the dialog is skipped, the model keeps the
        // list it was made with.
        if (!onlyWithShift || ShiftKeyDown()) {
            TOptionsDialog dialog(AOwner, *model);
            dialog.cbShowOnlyIfShift()->setChecked(onlyWithShift);
            const bool confirmed = dialog.ExecuteMod();
            // The box counts however the dialog was closed.
            settings.SetCustomSetting(key,
                dialog.cbShowOnlyIfShift()->isChecked() ? QStringLiteral("1")
                                                        : QStringLiteral("0"));
            settings.SaveToRegistry();
            // Cancelling leaves before the splash is shown and before the clipboard is touched.
            if (!confirmed)
                return false;
        }
    }
    if (!ASilent)
        TfmConnectionSplash::ShowSplash(
            GetStringConstant(QStringLiteral("cvCopyingDataToTheClipboard"),
                QStringLiteral("Copying data to the clipboard")));
    // A guard and not a plain call after the copy, because the splash must also go when
    // CopyEntitiesToClipBoard throws. Such an exception passes on to the caller.
    TScopeExit hide([ASilent] {
        if (!ASilent)
            TfmConnectionSplash::HideSplash();
    });
    model->CopyEntitiesToClipBoard(AIdList);
    return true;
}

}  // namespace tb
