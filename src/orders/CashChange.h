#pragma once
// "Cash & Change": the small calculator the point of sale opens on F9. The
// cashier types the cash handed over; the change is that minus the order
// total, recomputed on every keystroke. The cash edit takes digits, the
// locale's decimal separator, "." and Backspace only. Main thread.

#include "app/DialogBase.h"

class QDoubleSpinBox;
class QLineEdit;

namespace tb {

class TfmCashChange : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmCashChange(QWidget* AOwner = nullptr);

    // Creates the dialog for the total, shows it modally and frees it.
    static void ShowCashAndChange(double AOrderTotal, QWidget* AOwner = nullptr);

    void SetOrderTotal(double AValue);
    double OrderTotal() const { return FOrderTotal; }
    // The cash typed so far (0 when the text is no number).
    double Cash() const;
    double Change() const { return Cash() - FOrderTotal; }

    QLineEdit* CashCE() const { return FCash; }
    QLineEdit* ChangeCE() const { return FChange; }

    // ",0.00;-,0.00": two decimals with thousands separators.
    static QString FormatMoney(double AValue);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void UpdateChange();

    double FOrderTotal = 0;
    QLineEdit* FCash;
    QLineEdit* FChange;
};

}  // namespace tb
