#pragma once
// TfmProductDnDOptions: the choice shown when products are dropped on a
// category: "Assign" (the products go into the category as well) or
// "Move" (the category becomes their only one). Closing it chooses nothing.
// Thread: main thread.

#include "app/DialogBase.h"
#include "app/UiServices.h"

namespace tb {

class TfmProductDnDOptions : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmProductDnDOptions(QWidget* AOwner = nullptr);
    TDnDoption CurrentOption() const { return FCurrentOption; }
    QPushButton* AssignButton() const { return FAssign; }
    QPushButton* MoveButton() const { return FMove; }
    // Shows the dialog; doNone when it was closed without a choice.
    static TDnDoption Run(QWidget* AOwner = nullptr);

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    void Choose(TDnDoption AOption);

    TDnDoption FCurrentOption = doNone;
    QPushButton* FAssign = nullptr;
    QPushButton* FMove = nullptr;
};

}  // namespace tb
