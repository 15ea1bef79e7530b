#pragma once
// "Edit Customers": the customer picker of an order. The shop's active
// customers are listed by the customer controller of the older customers
// window, which also adds, edits and deletes them here (its editor opens
// beside the list); OK hands the focused customer to the caller's submit
// event, with the caller's customer list positioned on it. While the
// editor holds edits not saved yet, OK and Cancel stay disabled, so the
// order never takes a customer whose edits are neither saved nor dropped.
// A notice of customer data re-reads the customer list.
// Thread: main thread.

#include "catalog/OldCustomers.h"
#include "catalog/OldEntityPanel.h"
#include "shopmodel/DataOperatorCustomers.h"
#include "ui/ConnectionInfoDialog.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QSplitter;

namespace tb {

class TEntityChanges;

// wmSimple until the customer controller exists, then wmExtended.
enum TWorkMode { wmSimple, wmExtended };

class TfmEditOrderCustomers : public TOCDialog {
    Q_OBJECT

public:
    // AList: the caller's customer list, which the dialog re-reads and
    // positions but does not own; none: a list of the dialog's own.
    explicit TfmEditOrderCustomers(
        QWidget* AOwner = nullptr, TDataOperatorCustomers* AList = nullptr);
    ~TfmEditOrderCustomers() override;

    // Prepares the dialog (the first call makes the customer controller)
    // and, for an id above 0, focuses that customer.
    void Edit(int ACustomerID);
    // The focused customer's id and group (0 when not a number); -1 when no
    // row is focused.
    int CustomerID() const;
    int CustomerGroupID() const;
    void RefreshCustomers();
    TDataOperatorCustomers& List() const { return *FList; }
    TWorkMode WorkMode() const { return FWorkMode; }
    // Called with the dialog when it closes with OK.
    void SetOnSubmit(std::function<void(TfmEditOrderCustomers*)> AOnSubmit)
    {
        FOnSubmit = std::move(AOnSubmit);
    }

    TControllerCustomerEntity* Customers() const { return FControllerCustomerEntity; }
    TOldEntityPanel* Panel() const { return FPanel; }
    QWidget* EditorPane() const { return FEditorPane; }
    bool EditorPaneOpen() const;
    // Disables OK and Cancel while the editor holds edits not saved yet.
    QTimer tmrChangeMonitor;

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void Prepare();
    void OpenEditorPane();
    void MonitorChanges();
    int FocusedValue(const QString& AField) const;
    void OnEntityChange(TEntityChanges& AChanges);

    QPointer<TControllerCustomerEntity> FControllerCustomerEntity;
    QPointer<TOldEntityPanel> FPanel;
    std::function<void(TfmEditOrderCustomers*)> FOnSubmit;
    std::unique_ptr<TDataOperatorCustomers> FOwnList;
    TDataOperatorCustomers* FList;
    TWorkMode FWorkMode = wmSimple;
    QSplitter* FSplitter;
    QWidget* FListPane;
    QWidget* FEditorPane;
};

}  // namespace tb
