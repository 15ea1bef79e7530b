/*
 * Runs the column chooser as a cycle: Popup empties the list, the before-popup callback refills it
 * through AddColumn, and closing the window leads to Hide, which turns the unticked rows into the
 * skipped list and then calls the after-hide callback. The skipped list outlives each popup: it
 * decides the ticks of new rows and is what the settings text stores, so settings must be loaded
 * before the list is filled. FFilling silences the counter while rows are added, moved or ticked
 * in bulk.
 */
#include "ui/ColumnList.h"

#include "foundation/ListOfString.h"
#include "ui/DisplayerControlBase.h"

#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The leading ":" is not a Base64 character, so the marker can't be mistaken for a list of encoded
// fields.
const QString kNoneSkipped = QStringLiteral(":ThereAreNoSkippedColumnsForThisDisplayer");

// The check list: drops within itself go through MoveRow; Ctrl+A and
// Ctrl+N tick and untick all; Enter and Esc close the window.
class TColumnCheckList : public QListWidget {
public:
    TColumnCheckList(TColumnList& owner, QWidget* parent) : QListWidget(parent), owner_(owner)
    {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }

protected:
    void dropEvent(QDropEvent* event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        // Below the last row indexAt gives an invalid index, whose row is -1, so a drop there
        // moves nothing.
        const int target = indexAt(event->position().toPoint()).row();
        const int from = currentRow();
        // With a move action Qt would remove the dragged row itself once the drag ends; MoveRow
        // does the whole move, so the drop is accepted but reported as no action.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (target >= 0 && from >= 0 && target != from)
            owner_.MoveRow(from, target);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_A)
            owner_.SetAllChecked(true);
        else if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_N)
            owner_.SetAllChecked(false);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
            || event->key() == Qt::Key_Escape)
            window()->close();
        else
            QListWidget::keyReleaseEvent(event);
    }

private:
    TColumnList& owner_;
};

// The popup window: tells the chooser when it closes.
class TColumnListWindow : public QFrame {
public:
    TColumnListWindow(TColumnList& owner) : QFrame(nullptr, Qt::Popup), owner_(owner)
    {
        setFrameShape(QFrame::Box);
    }

protected:
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        // However the window gets hidden, by key, by a click outside or by code, the ticks are
        // collected from here.
        owner_.Hide();
    }

private:
    TColumnList& owner_;
};

QToolButton* flatButton(
    QWidget* parent, const QString& theme, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedWidth(22);
    // Without focus on the buttons the list keeps the keyboard, so its keys still work after a
    // click.
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon::fromTheme(theme));
    if (button->icon().isNull())
        button->setText(text);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TColumnList* TColumnList::CreateColumnList(QObject* AOwner, QToolBar* ABar, TTbBarManager*)
{
    return new TColumnList(AOwner, ABar);
}

TColumnList::TColumnList(QObject* AOwner, QToolBar* ABar) : QObject(AOwner)
{
    FWindow.reset(new TColumnListWindow(*this));
    FWindow->setObjectName(QStringLiteral("ColumnListPopup"));
    auto* layout = new QVBoxLayout(FWindow);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    FList = new TColumnCheckList(*this, FWindow);
    FList->setMinimumSize(0, 0);
    layout->addWidget(FList, 1);
    auto* panel = new QWidget(FWindow);
    panel->setFixedHeight(24);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 0, 4, 0);
    QToolButton* tickAll = flatButton(panel, QStringLiteral("edit-select-all"),
        QStringLiteral("\u2611"), QStringLiteral("Ctrl+A"));
    QToolButton* untickAll = flatButton(
        panel, QStringLiteral("edit-clear"), QStringLiteral("\u2610"), QStringLiteral("Ctrl+N"));
    row->addWidget(tickAll);
    row->addWidget(untickAll);
    row->addStretch(1);
    FLabel = new QLabel(panel);
    QFont font = FLabel->font();
    font.setPointSizeF(font.pointSizeF() + 2);
    FLabel->setFont(font);
    row->addWidget(FLabel);
    layout->addWidget(panel);
    connect(tickAll, &QToolButton::clicked, this, [this] { SetAllChecked(true); });
    connect(untickAll, &QToolButton::clicked, this, [this] { SetAllChecked(false); });
    // Qt emits itemChanged for changes made by code too, hence the check of FFilling.
    connect(FList, &QListWidget::itemChanged, this, [this] {
        if (!FFilling)
            updateCounter();
    });
    // The bar is optional: without it FButton stays null, which Popup and Hide allow for.
    if (ABar) {
        FButton = new QToolButton(ABar);
        FButton->setObjectName(QStringLiteral("ColumnListButton"));
        FButton->setText(QStringLiteral("Columns for preview"));
        FButton->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details")));
        FButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        FButton->setCheckable(true);
        ABar->addSeparator();
        ABar->addWidget(FButton);
        connect(FButton, &QToolButton::clicked, this, [this] { Popup(); });
    }
}

TColumnList::~TColumnList()
{
    // Dropped before the window goes, so no after-hide call can reach the listener during
    // destruction.
    FOnAfterHide = nullptr;
    FWindow.reset();
}

void TColumnList::AddColumn(const QString& AFieldName, const QString& ACaption)
{
    // The item belongs to the list from its construction, so each setting below would otherwise
    // update the counter.
    FFilling = true;
    auto* item = new QListWidgetItem(ACaption, FList);
    item->setData(Qt::UserRole, AFieldName);
    item->setFlags(
        (item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled) & ~Qt::ItemIsEditable);
    item->setCheckState(IsSkipped(AFieldName) ? Qt::Unchecked : Qt::Checked);
    FFilling = false;
}

QStringList TColumnList::ListedFields() const
{
    QStringList fields;
    for (int i = 0; i < FList->count(); ++i)
        fields.append(FList->item(i)->data(Qt::UserRole).toString());
    return fields;
}

// Rows are matched by field name, not caption; a name that isn't listed changes nothing. The
// counter follows through itemChanged.
void TColumnList::SetChecked(const QString& AFieldName, bool AChecked)
{
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->data(Qt::UserRole).toString() == AFieldName)
            FList->item(i)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    }
}

void TColumnList::SetAllChecked(bool AChecked)
{
    // One counter update at the end replaces one for each changed row.
    FFilling = true;
    for (int i = 0; i < FList->count(); ++i)
        FList->item(i)->setCheckState(AChecked ? Qt::Checked : Qt::Unchecked);
    FFilling = false;
    updateCounter();
}

int TColumnList::CheckedCount() const
{
    int count = 0;
    for (int i = 0; i < FList->count(); ++i)
        count += FList->item(i)->checkState() == Qt::Checked ? 1 : 0;
    return count;
}

QString TColumnList::CounterText() const
{
    return QStringLiteral("Selected : ") + QString::number(CheckedCount());
}

void TColumnList::updateCounter()
{
    FLabel->setText(CounterText());
}

// The target index is applied after the row was taken out. With rows A B C D, moving 0 to 2 gives
// B C A D, and moving 3 to 1 gives A D B C. Indexes out of range or equal are ignored, without a
// sort event.
void TColumnList::MoveRow(int AFromIndex, int ATargetIndex)
{
    if (AFromIndex < 0 || ATargetIndex < 0 || AFromIndex >= FList->count()
        || ATargetIndex >= FList->count() || AFromIndex == ATargetIndex)
        return;
    FFilling = true;
    // takeItem hands the item over to this method, and insertItem gives it back to the list.
    QListWidgetItem* item = FList->takeItem(AFromIndex);
    FList->insertItem(ATargetIndex, item);
    FList->setCurrentItem(item);
    FFilling = false;
    if (FOnSort)
        FOnSort(AFromIndex, ATargetIndex);
}

QSize TColumnList::WindowSizeFor(int ARows)
{
    // Three rows give (3 + 1) * 21 + 10 = 94; from eight rows on the height stays at 199 and the
    // list scrolls.
    return {250, (std::min(ARows, 8) + 1) * 21 + 10};
}

void TColumnList::Popup()
{
    FFilling = true;
    FList->clear();
    // Cleared before the callback, since AddColumn sets and resets the flag itself.
    FFilling = false;
    if (FOnBeforePopup)
        FOnBeforePopup(this);
    // The counter and the window size depend on the rows, so both come after the callback has
    // filled the list.
    updateCounter();
    FWindow->setFixedSize(WindowSizeFor(FList->count()));
    if (FButton) {
        FWindow->move(FButton->mapToGlobal(QPoint(0, FButton->height())));
        FButton->setChecked(true);
    }
    FWindow->show();
    FList->setFocus();
}

// Doesn't close the window; it is the step that follows closing. The skipped list is rebuilt from
// the present rows alone, in their present order, so a formerly skipped field without a row drops
// out. The callback comes last and so sees the new list.
void TColumnList::Hide()
{
    if (FButton)
        FButton->setChecked(false);
    FSkippedColumns.clear();
    for (int i = 0; i < FList->count(); ++i) {
        if (FList->item(i)->checkState() != Qt::Checked)
            FSkippedColumns.append(FList->item(i)->data(Qt::UserRole).toString());
    }
    if (FOnAfterHide)
        FOnAfterHide(this);
}

void TColumnList::LoadSettingsFromString(const QString& AText)
{
    const QStringList lines = DecodeSettingsLines(AText);
    const QString value = SettingsLineValue(lines, QStringLiteral("SkippedColumns")).trimmed();
    FSkippedColumns.clear();
    // An empty or absent value means that no choice was stored, so FIsFirstRun is left as it was;
    // the marker below does count as a choice.
    if (value.isEmpty())
        return;
    FIsFirstRun = false;
    if (value.compare(kNoneSkipped, Qt::CaseInsensitive) == 0)
        return;
    TTbListOfString list;
    list.LoadFromBase64CommaString(value);
    for (const QString& field : list)
        FSkippedColumns.append(field);
}

QString TColumnList::SaveSettingsToString() const
{
    TTbListOfString list;
    for (const QString& field : FSkippedColumns)
        list.append(field);
    // An empty list would be written as an empty value, which loading takes for no choice at all;
    // the marker keeps the two apart.
    const QString value = FSkippedColumns.isEmpty() ? kNoneSkipped : list.SaveToBase64CommaString();
    return EncodeSettingsLines({QStringLiteral("SkippedColumns=") + value});
}

}  // namespace tb
