/*
 * A combo box with a check box on each item, a variant with Check All and Uncheck All buttons
 * under the list, and a helper that tracks the checked values. Clicks in the list are caught by an
 * event filter that toggles the item; the model's itemChanged then becomes checkedChanged, which
 * the helper reads into FCheckedItems, a sorted list without duplicates. In the other direction
 * the helper writes that list to the items with showing_ set, so that it does not read back its
 * own changes.
 */
#include "ui/CheckComboBox.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOptionComboBox>
#include <QtWidgets/QStylePainter>

#include <algorithm>

namespace tb {

TTbCheckComboBox::TTbCheckComboBox(QWidget* AParent)
    : QComboBox(AParent), model_(new QStandardItemModel(this))
{
    setModel(model_);
    // Mouse events of the list go to its viewport, not to the view. Filters installed last run
    // first, so this one sees a release before the drop-down's own handling can close the list.
    view()->viewport()->installEventFilter(this);
    connect(model_, &QStandardItemModel::itemChanged, this, [this] { emit checkedChanged(); });
}

void TTbCheckComboBox::AddItem(const QString& ACaption, const QString& AValue)
{
    auto* item = new QStandardItem(ACaption);
    item->setData(AValue, Qt::UserRole);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Set before the item joins the model, so adding an item does not emit checkedChanged.
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    model_->appendRow(item);
}

QString TTbCheckComboBox::ItemValue(int AIndex) const
{
    const QStandardItem* item = model_->item(AIndex);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

Qt::CheckState TTbCheckComboBox::ItemState(int AIndex) const
{
    const QStandardItem* item = model_->item(AIndex);
    return item ? item->checkState() : Qt::Unchecked;
}

// An index outside the list is ignored. The repaint is needed because paintEvent builds the box's
// text from the states.
void TTbCheckComboBox::SetItemState(int AIndex, Qt::CheckState AState)
{
    if (QStandardItem* item = model_->item(AIndex))
        item->setCheckState(AState);
    update();
}

int TTbCheckComboBox::CheckedCount() const
{
    int count = 0;
    for (int i = 0; i < model_->rowCount(); ++i)
        count += ItemState(i) == Qt::Checked ? 1 : 0;
    return count;
}

void TTbCheckComboBox::CheckAll()
{
    for (int i = 0; i < model_->rowCount(); ++i)
        SetItemState(i, Qt::Checked);
}

void TTbCheckComboBox::UnCheckAll()
{
    for (int i = 0; i < model_->rowCount(); ++i)
        SetItemState(i, Qt::Unchecked);
}

// Partially checked items keep their state: checked, unchecked, partial becomes unchecked,
// checked, partial.
void TTbCheckComboBox::InvertCheckAll()
{
    for (int i = 0; i < model_->rowCount(); ++i) {
        const Qt::CheckState state = ItemState(i);
        if (state != Qt::PartiallyChecked)
            SetItemState(i, state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

// checkedChanged comes for the single items as they change; valuePosted comes once, after the list
// has closed.
void TTbCheckComboBox::CheckAllClick()
{
    CheckAll();
    hidePopup();
    emit valuePosted();
}

void TTbCheckComboBox::UncheckAllClick()
{
    UnCheckAll();
    hidePopup();
    emit valuePosted();
}

// One character per item in list order: checked, unchecked, partial gives "102". SetStatesText
// reads the same form.
QString TTbCheckComboBox::StatesText() const
{
    QString states;
    for (int i = 0; i < model_->rowCount(); ++i)
        states += QLatin1Char(ItemState(i) == Qt::Checked ? '1'
                : ItemState(i) == Qt::PartiallyChecked    ? '2'
                                                          : '0');
    return states;
}

// Items past the end of the text, and characters other than 1 and 2, count as unchecked; surplus
// characters are ignored. On three items "1" acts like "100".
void TTbCheckComboBox::SetStatesText(const QString& AStates)
{
    for (int i = 0; i < model_->rowCount(); ++i) {
        const QChar c = i < AStates.size() ? AStates.at(i) : QLatin1Char('0');
        SetItemState(i,
            c == QLatin1Char('1')       ? Qt::Checked
                : c == QLatin1Char('2') ? Qt::PartiallyChecked
                                        : Qt::Unchecked);
    }
}

QString TTbCheckComboBox::CheckedText() const
{
    QStringList captions;
    for (int i = 0; i < model_->rowCount(); ++i) {
        if (ItemState(i) == Qt::Checked)
            captions.append(model_->item(i)->text());
    }
    return captions.join(QLatin1Char(','));
}

bool TTbCheckComboBox::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A click on an item toggles it and keeps the list open.
    if (AWatched == view()->viewport() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(AEvent);
        const int row = view()->indexAt(mouse->position().toPoint()).row();
        // The row is -1 when the click misses the items. canToggle_ is asked only here, so states
        // set from code are not subject to it. A partially checked item becomes checked.
        if (row >= 0 && (!canToggle_ || canToggle_(row)))
            SetItemState(row, ItemState(row) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The release is swallowed even when nothing was toggled; passed on, it could select the
        // row and close the list.
        return true;
    }
    return QComboBox::eventFilter(AWatched, AEvent);
}

void TTbCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Replaces the current item's text, which a plain combo box would draw, with the captions of
    // the checked items.
    option.currentText = CheckedText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

TTbCheckComboBoxWithButtons::TTbCheckComboBoxWithButtons(QWidget* AParent)
    : TTbCheckComboBox(AParent), FTbPopupProperties(std::make_unique<TTbPopupProperties>())
{
    const struct {
        const char* caption;
        const char* hint;
        bool check;
    } buttons[] = {
        {"Check All", "Check all values", true}, {"Uncheck All", "Uncheck all values", false}};
    for (const auto& entry : buttons) {
        auto button = std::make_unique<TTbPopupButton>();
        button->SetCaption(QString::fromLatin1(entry.caption));
        button->SetHint(QString::fromLatin1(entry.hint));
        // Copied because the click handler outlives this loop and its local table.
        const bool check = entry.check;
        button->SetOnClick([check](QWidget* editor) {
            if (auto* combo = qobject_cast<TTbCheckComboBox*>(editor)) {
                if (check)
                    combo->CheckAllClick();
                else
                    combo->UncheckAllClick();
            }
        });
        FTbPopupProperties->Add(std::move(button));
    }
    FTbPopupProperties->SetSizeable(false);
    // The strip goes under the list in the drop-down's own frame.
    QWidget* container = view()->parentWidget();
    FPopupWindowButtons = new TTbPopupWindowButtons(container, this);
    if (auto* box = qobject_cast<QBoxLayout*>(container ? container->layout() : nullptr))
        box->addWidget(FPopupWindowButtons);
    FPopupWindowButtons->SetTbPopupProperties(FTbPopupProperties.get());
}

TTbCheckComboBoxWithButtons::~TTbCheckComboBoxWithButtons() = default;

THelperCheckComboBox::THelperCheckComboBox(QObject* AOwner, TTbCheckComboBox* ACheckComboBox)
    : QObject(AOwner), FCheckComboBox(ACheckComboBox)
{
    FCheckComboBox->clear();
    // Unchecking the last value is refused unless no selection is allowed.
    FCheckComboBox->SetOnCanToggle([this](int index) {
        // Only a click that would remove the sole checked value is refused: with just A checked, A
        // cannot be cleared but B can be checked, and after that either can be cleared.
        const QString value = FCheckComboBox->ItemValue(index);
        return FAllowNoSelection || !FCheckedItems.contains(value) || FCheckedItems.size() > 1;
    });
    connect(FCheckComboBox, &TTbCheckComboBox::checkedChanged, this, [this] {
        if (!showing_)
            readChecked();
    });
}

void THelperCheckComboBox::AddItem(const QString& ACaption, const QString& AValue)
{
    FCheckComboBox->AddItem(ACaption, AValue);
}

bool THelperCheckComboBox::IsItemExists(const QString& AValue) const
{
    for (int i = 0; i < FCheckComboBox->count(); ++i) {
        if (FCheckComboBox->ItemValue(i) == AValue)
            return true;
    }
    return false;
}

// Keeps FCheckedItems sorted and free of duplicates; a value that no item has is dropped.
void THelperCheckComboBox::addChecked(const QString& AValue)
{
    if (!FCheckedItems.contains(AValue) && IsItemExists(AValue)) {
        FCheckedItems.append(AValue);
        std::sort(FCheckedItems.begin(), FCheckedItems.end());
    }
}

void THelperCheckComboBox::CheckAll()
{
    for (int i = 0; i < FCheckComboBox->count(); ++i)
        addChecked(FCheckComboBox->ItemValue(i));
    showChecked();
}

void THelperCheckComboBox::UnCheckAll()
{
    if (FAllowNoSelection)
        FCheckedItems.clear();
    else if (!FCheckedItems.isEmpty())
        FCheckedItems = {FCheckedItems.first()};
    showChecked();
}

QStringList THelperCheckComboBox::GetChecked() const
{
    QStringList values;
    for (int i = 0; i < FCheckComboBox->count(); ++i) {
        if (FCheckComboBox->ItemState(i) == Qt::Checked)
            values.append(FCheckComboBox->ItemValue(i));
    }
    return values;
}

void THelperCheckComboBox::SetChecked(const QStringList& AValues)
{
    FCheckComboBox->SetStatesText(GetEditValueByChecked(AValues));
}

// With items A, B and C, the value B gives "010". Values that no item has leave no mark.
QString THelperCheckComboBox::GetEditValueByChecked(const QStringList& AValues) const
{
    QString states;
    for (int i = 0; i < FCheckComboBox->count(); ++i)
        states += QLatin1Char(AValues.contains(FCheckComboBox->ItemValue(i)) ? '1' : '0');
    return states;
}

void THelperCheckComboBox::showChecked()
{
    // Without this flag the first changed item would call readChecked, which would replace
    // FCheckedItems while the rest of it is still to be shown.
    showing_ = true;
    for (int i = 0; i < FCheckComboBox->count(); ++i)
        FCheckComboBox->SetItemState(
            i, FCheckedItems.contains(FCheckComboBox->ItemValue(i)) ? Qt::Checked : Qt::Unchecked);
    showing_ = false;
}

// When the combo's own UnCheckAll clears A, B and C in turn and an empty selection is not allowed,
// the list shrinks to B and C, then to C. Clearing C finds nothing checked, so C is checked again.
void THelperCheckComboBox::readChecked()
{
    QStringList checked = GetChecked();
    if (!FAllowNoSelection && checked.isEmpty() && !FCheckedItems.isEmpty()) {
        // The last value stays checked.
        showChecked();
        return;
    }
    // std::unique removes only neighbouring duplicates, so the sort must come first. Duplicates
    // arise when two checked items share a value.
    std::sort(checked.begin(), checked.end());
    checked.erase(std::unique(checked.begin(), checked.end()), checked.end());
    FCheckedItems = checked;
}

}  // namespace tb
