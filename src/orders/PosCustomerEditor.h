#pragma once
// The point of sale's customer dialog: the customers window's customer
// editor in a modal, sizeable dialog, for a customer entered at the counter
// ("New Customer") or for the chosen customer's addresses ("Edit
// Customers", on its address tab). OK applies the editor's changes and
// stays open when they cannot be applied; any other close drops them.
// Main thread.

#include "app/DialogBase.h"

#include <QtCore/QPair>
#include <QtCore/QVariant>

namespace tb {

class TEditorCustomer;

class TfmPosCustomerEditor : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmPosCustomerEditor(QWidget* AOwner, const QString& ACaption);

    // A new customer with these column values set (status, safe, newsletter).
    void StartInsert(const QList<QPair<QString, QVariant>>& AValues);
    // The customer's record on its address tab.
    void StartEdit(int ACustomerId);
    // The record's id after OK (-1 when it is not a number).
    int CustomerId() const;
    TEditorCustomer* Editor() const { return FEditor; }

protected:
    bool CanClose(int AResult) override;

private:
    TEditorCustomer* FEditor = nullptr;
};

}  // namespace tb
