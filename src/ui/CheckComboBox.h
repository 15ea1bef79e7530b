#pragma once
// TTbCheckComboBox: a combo box of checkable items (caption shown, value
// kept), whose text is the checked captions joined by ","; "Check All" and
// "Uncheck All" check or clear every item, close the drop-down and post the
// value. THelperCheckComboBox keeps the checked values of such a combo as a
// sorted list and can forbid unchecking the last item (the search dialog's
// fields to search in: at least one must stay).
// Thread: main thread.

#include "platform/grid/PopupButtons.h"

#include <QtCore/QStringList>
#include <QtWidgets/QComboBox>

#include <functional>
#include <memory>

class QStandardItemModel;

namespace tb {

class TTbCheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TTbCheckComboBox(QWidget* AParent = nullptr);

    void AddItem(const QString& ACaption, const QString& AValue);
    QString ItemValue(int AIndex) const;
    Qt::CheckState ItemState(int AIndex) const;
    void SetItemState(int AIndex, Qt::CheckState AState);
    int CheckedCount() const;
    void CheckAll();
    void UnCheckAll();
    // Unchecked become checked, checked unchecked; grayed stay.
    void InvertCheckAll();
    // The popup buttons: every item checked (or none), the drop-down closed, the value posted.
    void CheckAllClick();
    void UncheckAllClick();
    // One character per item: "0" unchecked, "1" checked, "2" grayed.
    QString StatesText() const;
    void SetStatesText(const QString& AStates);
    // The checked captions joined by ",".
    QString CheckedText() const;
    // Asked before a user's click toggles an item; false refuses it.
    void SetOnCanToggle(std::function<bool(int AIndex)> A) { canToggle_ = std::move(A); }

signals:
    void checkedChanged();
    void valuePosted();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QStandardItemModel* model_;
    std::function<bool(int)> canToggle_;
};

// The check combo whose drop-down carries "Check All" and "Uncheck All"
// (not sizeable), each checking or clearing every item, closing the
// drop-down and posting the value.
class TTbCheckComboBoxWithButtons : public TTbCheckComboBox {
public:
    explicit TTbCheckComboBoxWithButtons(QWidget* AParent = nullptr);
    ~TTbCheckComboBoxWithButtons() override;
    const TTbPopupProperties& TbPopupProperties() const { return *FTbPopupProperties; }
    TTbPopupWindowButtons* PopupWindowButtons() const { return FPopupWindowButtons; }

private:
    std::unique_ptr<TTbPopupProperties> FTbPopupProperties;
    TTbPopupWindowButtons* FPopupWindowButtons = nullptr;
};

class THelperCheckComboBox : public QObject {
public:
    THelperCheckComboBox(QObject* AOwner, TTbCheckComboBox* ACheckComboBox);

    TTbCheckComboBox* CheckComboBox() const { return FCheckComboBox; }
    // The checked values, sorted, each once.
    const QStringList& CheckedItems() const { return FCheckedItems; }
    bool AllowNoSelection() const { return FAllowNoSelection; }
    void SetAllowNoSelection(bool A) { FAllowNoSelection = A; }

    void AddItem(const QString& ACaption, const QString& AValue);
    bool IsItemExists(const QString& AValue) const;
    void CheckAll();
    // Without AllowNoSelection the first value of the sorted list stays.
    void UnCheckAll();
    // The checked values in item order.
    QStringList GetChecked() const;
    // Checks exactly the items whose value is given (unknown values check nothing).
    void SetChecked(const QStringList& AValues);
    QString GetEditValueByChecked(const QStringList& AValues) const;

private:
    void addChecked(const QString& AValue);
    void showChecked();
    void readChecked();

    TTbCheckComboBox* FCheckComboBox;
    QStringList FCheckedItems;
    bool FAllowNoSelection = true;
    bool showing_ = false;
};

}  // namespace tb
