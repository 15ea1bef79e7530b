#pragma once
// The customers window: the shop's customer groups (the default group in
// bold, "(Default)" after its name) with their editor, and linked to them
// the customers of the selected groups (or all customers, by the filter)
// with the customer editor. A group that customers are in, and the shop's
// default group, cannot be deleted. The main window's Customers command
// opens it.
// Thread: main thread.

#include "catalog/CustomerLookups.h"
#include "catalog/EditorCustomer.h"
#include "catalog/EditorCustomerGroup.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "ui/ControllerGridOf.h"
#include "ui/DisplayerFilter.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

class TDisplayerCustomerGroup : public TOCDisplayerBaseGrid<TModelGetDataCustomerGroup> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerCustomerGroup"); }
    void CreateFrame() override;
    void ApplyColumnVisibility() override;
    QString GetFieldCaptionForSearch(const QString& AFieldName) const override;
    int DefaultID() const { return FDefaultID; }

protected:
    void InitializeColumns() override;

private:
    int FDefaultID = 0;
    QString FDefaultSufix;
    TTbGridColumn* FColumnID = nullptr;
};

// "All" and "Assigned" (the customers of the groups selected in the group
// list), "Assigned" at first.
class TDisplayerFilterCustomer : public TDisplayerFilterAssignment {
public:
    TDisplayerFilterCustomer(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override { return QStringLiteral("TDisplayerFilterCustomer"); }

protected:
    void AddAssignmentFilters() override;
};

class TDisplayerCustomer : public TOCDisplayerBaseGrid<TModelGetDataCustomer> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerCustomer"); }
    void CreateFrame() override;
    // The group column is hidden while the list shows the selected groups'
    // customers (unless the user hid it, it shows again with "All").
    void ApplyColumnVisibility() override;
    QString GetFieldCaptionForSearch(const QString& AFieldName) const override;

protected:
    TFilterFactory DisplayerFilterClass() const override;
    void InitializeColumns() override;
    void DoBeforeRefreshData() override;

private:
    bool FGroupHiddenByFilter = false;
};

class TControllerCustomerGroup
    : public TControllerGridOf<TDisplayerCustomerGroup, TEditorCustomerGroup> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerCustomerGroup"); }
    TEditorCustomerGroup* EditorCustomerGroup() const { return EditorOf(); }
    TDisplayerCustomerGroup* DisplayerCustomerGroup() const { return DisplayerOf(); }

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeCustomerGroup, kEntityChangeCustomerGroups};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

class TControllerCustomer : public TControllerGridOf<TDisplayerCustomer, TEditorCustomer> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerCustomer"); }
    TEditorCustomer* EditorCustomer() const { return EditorOf(); }
    TDisplayerCustomer* DisplayerCustomer() const { return DisplayerOf(); }

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeCustomer, kEntityChangeCustomers};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    TCustomReportRelation GetReportRelation() const override { return crrCustomersRelation; }
    QString GetReportIdListParamName() const override
    {
        return QStringLiteral("/*CUSTOMERS_ID_LIST*/");
    }
    TCustomSqlRelation CustomSqlRelation() const override { return csrCustomers; }
    QString GetCustomSqlParamName() const override { return QStringLiteral("cust.SelCust"); }
    // The reports, then the add-ons of the customers window (kind 1).
    QMenu* AddReportsButton() override
    {
        QMenu* reports = TControllerGridOf::AddReportsButton();
        AddAddonsButton(1);
        return reports;
    }
};

class TfmCustomersTb : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmCustomersTb(QWidget* AOwner = nullptr);

    QDockWidget* dpCustomerGroups;
    QDockWidget* dpCustomerGroupEditor;
    QDockWidget* dpCustomers;
    QDockWidget* dpCustomerEditor;
    TControllerCustomerGroup* CustomerGroups() const { return FCustomerGroup; }
    TControllerCustomer* Customers() const { return FCustomer; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerCustomerGroup> FCustomerGroup;
    QPointer<TControllerCustomer> FCustomer;
};

// The Customers command of the main window and its screenshot-tour steps.
void RegisterCustomerWindows(TUiServices& AUi);
// Opens (or brings forward) the customers window in the main window.
TfmCustomersTb* ShowCustomers(TUiServices& AUi);

}  // namespace tb
