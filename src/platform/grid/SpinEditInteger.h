#pragma once
// TTbSpinEditInteger: the spin editor for whole numbers of grids, vertical
// grids and bars. It edits as the user types: a digit replaces the
// selection, Backspace removes it (or the character before the caret), "+"
// and "-" step by one, other characters are swallowed, and the number is
// kept within the editor's bounds at every key, so typing 4 and 0 into a
// page box of 21 pages shows 21. A bound of 0 means no bound.
// Thread: main thread.

#include <QtWidgets/QSpinBox>

namespace tb {

// One typed character applied to the editing text: the number and caret
// that follow. AKey is the character (a digit, '+', '-', '\b' for
// Backspace, anything else changes nothing).
struct TSpinEditTyped {
    qint64 number = 0;
    int caret = 0;
};
TSpinEditTyped SpinEditIntegerTypeKey(const QString& AText, int ASelStart, int ASelLength,
    QChar AKey, double AMinValue, double AMaxValue);

class TTbSpinEditInteger : public QSpinBox {
public:
    explicit TTbSpinEditInteger(QWidget* AParent = nullptr);

    // The editing line (its text and caret are what typing changes).
    using QSpinBox::lineEdit;
    double MinValue() const { return FMinValue; }
    double MaxValue() const { return FMaxValue; }
    void SetMinValue(double AValue);
    void SetMaxValue(double AValue);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void applyBounds();

    double FMinValue = 0;
    double FMaxValue = 0;
};

}  // namespace tb
