#pragma once
// The models of the older customers window: the shop's customer groups
// (their names and descriptions per store language) and the customers of
// all groups, of the selected groups or of no group, each with its edit
// model. The customer models also serve the customer picker of the older
// order editor.
//
// Passwords: the edit row never holds the stored password; a password typed
// there is written in the shop's salted form (CustomerPasswordHash with a
// fresh salt), left blank it keeps the stored one. A delete removes the
// customers' rows in every table of theirs that the shop has (the tables
// differ between shop versions). The customer's addresses, transactions,
// reward points and history are lists of their own rows, added, edited and
// deleted with the customer's next save. An IP is banned by its mark where
// the shop keeps a ban list. No widgets. Thread: main thread.

#include "model/BaseModel.h"
#include "model/FieldChoice.h"
#include "model/ModelEditBase.h"

#include <functional>
#include <memory>

namespace tb {

class TLogSecretScope;

// --- customer groups -----------------------------------------------------------------------

class TModelCustomerGroupEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;
    // The current group's description in the current store language (one
    // row, an empty local one for a group without).
    TDataOperator* Description() const { return FDescription; }

protected:
    void CreateDataOperators() override;
    QString GetIDFieldName() const override { return QStringLiteral("customer_group_id"); }
    QString GetMainTableName() const override { return QStringLiteral("customer_group"); }
    void FillFieldLists() override;
    QString GetExtraFieldExpression(
        const TSelectSQLBuilder& ABuilder, const QString& AField) const override;
    void InitNewRecord() override;
    void AfterRecordChanged() override;
    void LoadDependentData() override;
    void RefreshAdditionalLanguageData(QObject* AOperator) override;
    TChangesInspector::TThing FillObjectInfo(
        TObjectInfoOperator& AOperator, TDataField& AField) override;

private:
    TDataOperator* FDescription = nullptr;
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

// --- customers -----------------------------------------------------------------------------

class TModelCustomerEntity : public TBaseModel {
public:
    using TBaseModel::TBaseModel;

    // 0 all customers, 1 those of the selected groups, 2 those of no group.
    int FilterMode() const { return FFilterMode; }
    void SetFilterMode(int A) { FFilterMode = A; }
    // Only the customers who may log in (status 1), whatever the filter:
    // the list an order picks its customer from.
    bool ActiveOnly() const { return FActiveOnly; }
    void SetActiveOnly(bool A) { FActiveOnly = A; }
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
    // Appends a row to a detail list of the current customer: every column
    // gets a value of its type (0, an empty text, now for dates) so that the
    // row can be written as it is, then AValues; the row is recorded as
    // added.
    void AddDetailRow(TDataOperator* AOperator, const QVariantMap& AValues = {});
    // Removes row ARow (0-based) of a detail list; a stored row is deleted
    // with the next post.
    void DeleteDetailRowAt(TDataOperator* AOperator, int ARow);
    // The choices of the editor's lookup rows.
    QList<TFieldChoice> CustomerGroupChoices();
    QList<TFieldChoice> AddressChoices();
    QList<TFieldChoice> StoreChoices();
    // The shop's table of banned IPs; empty when it has none.
    const QString& BanTable() const { return FBanTable; }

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
    // The table a detail list writes to; empty for the other datasets.
    QString DetailTable(const TDataSet& ADataSet) const;

    int FFilterMode = 0;
    bool FActiveOnly = false;
    std::function<QString()> FOnGetCustomerGroupsIDList;
    TDataOperator* FStores = nullptr;
    TDataOperator* FAddresses = nullptr;
    TDataOperator* FTransactions = nullptr;
    TDataOperator* FRewards = nullptr;
    TDataOperator* FIPs = nullptr;
    TDataOperator* FHistory = nullptr;
    QString FBanTable;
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
    QStringList GetBanSQL(const QList<TObjectInfo>& AChanges);

    QString FPassword;
    QStringList FChangedColumns;
    // The salts and hashes written so far, kept out of the logs.
    std::unique_ptr<TLogSecretScope> FSecrets;
};

}  // namespace tb
