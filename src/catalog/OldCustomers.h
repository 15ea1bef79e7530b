#pragma once
// The customers window of the older generation: the shop's customer groups
// and, beside them, the customers of all groups, of the selected groups or
// of no group (the "Filter" choice), each list with its editor. The
// customer controller, its models and its frame also serve the customer
// picker of the older order editor (SetFilter, Locate, GetStores,
// ModificationsDetected).
//
// Passwords: the edit row never holds the stored password; a password typed
// there is written in the shop's salted form (CustomerPasswordHash with a
// fresh salt), left blank it keeps the stored one. A delete removes the
// customers' rows in every table of theirs that the shop has (the tables
// differ between shop versions). Opened from the Tools tab's "Older
// Windows" group.
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "model/BaseModel.h"
#include "model/ModelEditBase.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QDockWidget;

namespace tb {

class TDataSetRowSource;
class TEditorFieldsFrame;
class TLogSecretScope;

// Entity kinds of the older customer windows.
inline constexpr int kEntityChangeOldCustomerGroups = 6;
inline constexpr int kEntityChangeOldCustomerGroupRecord = 10;
inline constexpr int kEntityChangeOldCustomers = 11;
inline constexpr int kEntityChangeOldCustomerEmails = 14;

// --- customer groups -----------------------------------------------------------------------

class TModelCustomerGroupEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;

protected:
    QString GetIDFieldName() const override { return QStringLiteral("customer_group_id"); }
    QString GetMainTableName() const override { return QStringLiteral("customer_group"); }
    void FillFieldLists() override;
    QString GetExtraFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void InitNewRecord() override;
    void AfterRecordChanged() override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;
};

class TModelEditCustomerGroup : public TModelEditBase {
public:
    using TModelEditBase::TModelEditBase;
    // Of the ids, those the shop needs: its default group and groups that
    // customers are in.
    QList<int> GroupsInUse(const QList<int>& AIds);

protected:
    QString GetMainTable() const override { return QStringLiteral("customer_group"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
};

class TFrameCustomerGroupEdit : public TFrameBaseModelEditor {
public:
    using TFrameBaseModelEditor::TFrameBaseModelEditor;
    bool ConnectToModel(TBaseModel* AModel) override;
    TEditorFieldsFrame* Data = nullptr;
};

class TControllerCustomerGroupEntity : public TOldEntityController<TModelCustomerGroupEntity,
                                           TModelEditCustomerGroup, TFrameCustomerGroupEdit> {
public:
    using TOldEntityController::TOldEntityController;
    void Delete() override;

protected:
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;
    QString GetDeleteConfirmationText() const override;
    void DeleteIds(const QList<int>& AIdList) override;
    void AfterChangesPosted(const QString& AChangedTables) override;
};

// --- customers -----------------------------------------------------------------------------

class TModelCustomerEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;

    // 0 all customers, 1 those of the selected groups, 2 those of no group.
    int FilterMode() const { return FFilterMode; }
    void SetFilterMode(int A) { FFilterMode = A; }
    // The selected group ids as "1,2" (filter 1).
    void SetOnGetCustomerGroupsIDList(std::function<QString()> A)
    {
        FOnGetCustomerGroupsIDList = std::move(A);
    }
    TDataOperator* Stores() const { return FStores; }
    TDataOperator* Addresses() const { return FAddresses; }
    TDataOperator* Transactions() const { return FTransactions; }
    TDataOperator* Rewards() const { return FRewards; }
    TDataOperator* IPs() const { return FIPs; }
    TDataOperator* History() const { return FHistory; }
    // Reloads a detail list of the current customer when it is outdated.
    void LoadDetail(TDataOperator* AOperator) { RefreshDO(AOperator, false); }
    // Whether another customer than the current one has the e-mail.
    bool EmailTaken(const QString& AEmail);

protected:
    QString GetIDFieldName() const override { return QStringLiteral("customer_id"); }
    QString GetMainTableName() const override { return QStringLiteral("customer"); }
    QString GetDOKeyFieldName(TDataOperator* AOperator) const override;
    void FillFieldLists() override;
    QString GetFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void AddFilterConditions(TSelectSQLBuilder& ABuilder) const override;
    void CreateDataOperators() override;
    void InitNewRecord() override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;

private:
    void LoadDetailRows(TDataOperator* AOperator, const QString& ATable);

    int FFilterMode = 0;
    std::function<QString()> FOnGetCustomerGroupsIDList;
    TDataOperator* FStores = nullptr;
    TDataOperator* FAddresses = nullptr;
    TDataOperator* FTransactions = nullptr;
    TDataOperator* FRewards = nullptr;
    TDataOperator* FIPs = nullptr;
    TDataOperator* FHistory = nullptr;
};

class TModelEditCustomer : public TModelEditBase {
public:
    explicit TModelEditCustomer(QObject* AOwner = nullptr);
    ~TModelEditCustomer() override;

protected:
    QString GetMainTable() const override { return QStringLiteral("customer"); }
    QStringList GetTableSQL(const QString& ATable, const QList<TObjectInfo>& AChanges) override;
    QStringList GetDeleteSQL(const QList<int>& AIds) override;
    bool IsFieldToPost(const TObjectInfo& AChange) override;
    void BeforeGetSQL(TBaseEditSQLBuilder& ABuilder, bool AIsNew) override;

private:
    QString FPassword;
    QStringList FChangedColumns;
    // The salts and hashes written so far, kept out of the logs.
    std::unique_ptr<TLogSecretScope> FSecrets;
};

class TFrameCustomerEdit : public TFrameBaseModelEditor {
public:
    explicit TFrameCustomerEdit(QWidget* AParent = nullptr);
    ~TFrameCustomerEdit() override;
    bool ConnectToModel(TBaseModel* AModel) override;
    bool GetCanSave() override;

    TEditorFieldsFrame* General = nullptr;

protected:
    void PageChanged(QWidget* ATab) override;

private:
    struct TDetailTab {
        QWidget* Tab;
        TDataOperator* Operator;
        std::unique_ptr<TDataSetRowSource> Rows;
    };
    void AddDetailTab(const QString& ACaption, TDataOperator* AOperator,
        const QList<std::pair<QString, QString>>& AColumns);
    std::vector<TDetailTab> FDetails;
};

class TControllerCustomerEntity
    : public TOldEntityController<TModelCustomerEntity, TModelEditCustomer, TFrameCustomerEdit> {
public:
    using TOldEntityController::TOldEntityController;

    // Filter 0, 1 or 2 (see the model); another index, or the current one,
    // changes nothing.
    void SetFilter(int AIndex, bool ANeedRefresh);
    // Shows the whole list and focuses the customer; false when it is not there.
    bool Locate(int ACustomerId);
    TDataOperator* GetStores() const { return Model().Stores(); }
    bool ModificationsDetected() { return Inspector().ModificationsDetected(); }
    TDataOperator& MainModel() const { return Model().DataOperator(); }
    void SetOnGetCustomerGroupIDs(std::function<QString()> A)
    {
        Model().SetOnGetCustomerGroupsIDList(std::move(A));
    }
    void Delete() override;

protected:
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;
    QString GetDeleteConfirmationText() const override;
    TEntityChanges GetEntityChanges() const override
    {
        return {kEntityChangeOldCustomerGroupRecord, kEntityChangeOldCustomers};
    }
    void EntityChanged(TEntityChanges& AEntityChanges) override;
    void AfterChangesPosted(const QString& AChangedTables) override;

private:
    void PublishOwnChanges();
    bool FSkipOwn = false;
};

class TfmCustomers : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmCustomers(QWidget* AOwner = nullptr);
    ~TfmCustomers() override;
    static TfmCustomers* Instance();

    QDockWidget* dpCustomerGroups;
    QDockWidget* dpEditCustomerGroups;
    QDockWidget* dpCustomers;
    QDockWidget* dpEditCustomers;
    QComboBox* cbFilter = nullptr;
    TControllerCustomerGroupEntity* CustomerGroups() const { return FGroups.get(); }
    TControllerCustomerEntity* Customers() const { return FCustomers.get(); }

protected:
    void CreateControllers() override;
    void FreeControllers() override;

private:
    std::unique_ptr<TOldEntityPanel> FGroupPanel;
    std::unique_ptr<TOldEntityPanel> FCustomerPanel;
    std::unique_ptr<TControllerCustomerGroupEntity> FGroups;
    std::unique_ptr<TControllerCustomerEntity> FCustomers;
    QTimer FFilterTimer;
    bool FStopMonitoring = false;
};

TfmCustomers* ShowCustomersOld();

}  // namespace tb
