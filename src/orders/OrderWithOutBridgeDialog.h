#pragma once
// The question an order asks when the shop's shipping and payment methods
// cannot be read because the bridge file is not reachable: run the quick
// connection wizard now ("Yes", which runs it and closes with OK) or later
// ("No"). The order models reach it through the offer the orders library
// registers (RegisterOrderWindows), never directly. GUI thread.

#include "app/DialogBase.h"

#include <functional>

class QAction;

namespace tb {

class TcxBigButton;
class TKqHintPanel;

class TfmOrderWithOutBridgeDialog : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmOrderWithOutBridgeDialog(QWidget* AOwner = nullptr);

    // Creates the dialog, shows it modally and frees it; true for OK (the
    // user chose "Yes" and the wizard ran).
    static bool ShowWarningMessage(QWidget* AOwner = nullptr);

    QAction* acYes() const { return FYes; }
    QAction* acNo() const { return FNo; }
    TcxBigButton* ButtonOf(QAction* AAction) const;
    TKqHintPanel* HintPanel() const { return FHint; }

private:
    void CreateBigButtons();

    TKqHintPanel* FHint = nullptr;
    QAction* FYes = nullptr;
    QAction* FNo = nullptr;
    QList<TcxBigButton*> FButtons;
};

}  // namespace tb
