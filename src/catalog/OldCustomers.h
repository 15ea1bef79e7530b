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
// differ between shop versions). The customer's addresses, transactions,
// reward points and history are lists of their own rows, added, edited and
// deleted with the customer's next save; an address takes its country and
// zone from the country and zone dialog. An IP is banned by its mark where
// the shop keeps a ban list. Opened from the Window menu's "Older Windows".
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "model/BaseModel.h"
#include "model/ModelEditBase.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QDockWidget;

namespace tb {

class TDataSetRowSource;
class TFrameHtmlEditorSimple;
class TTbGridDBTableView;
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

class TFrameCustomerGroupEdit : public TFrameBaseModelEditor {
public:
    using TFrameBaseModelEditor::TFrameBaseModelEditor;
    bool ConnectToModel(TBaseModel* AModel) override;
    ~TFrameCustomerGroupEdit() override;
    // Takes the description's latest text first.
    bool GetCanSave() override;
    TEditorFieldsFrame* Data = nullptr;
    // The name rows of the further store languages, by language id.
    std::map<int, TEditorFieldsFrame*> LanguageNames;
    // The HTML editor of the description; made when its tab is first shown.
    QWidget* DescriptionTab = nullptr;
    TFrameHtmlEditorSimple* DescriptionEditor() const;

protected:
    void OnCreateAdditLangTab(QWidget* ATab, int ALanguageId) override;

    void PageChanged(QWidget* ATab) override;

private:
    std::vector<std::unique_ptr<TDataSetFields>> FLanguageFields;
    QPointer<TFrameHtmlEditorSimple> FDescriptionEditor;
};

class TControllerCustomerGroupEntity : public TOldEntityController<TModelCustomerGroupEntity,
                                           TModelEditCustomerGroup, TFrameCustomerGroupEdit> {
public:
    using TOldEntityController::TOldEntityController;

protected:
    void AnnounceDelete() override;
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
    // Appends a row to a detail list of the current customer: every column
    // gets a value of its type (0, an empty text, now for dates) so that the
    // row can be written as it is, then AValues; the row is recorded as
    // added.
    void AddDetailRow(TDataOperator* AOperator, const QVariantMap& AValues = {});
    // Removes row ARow (0-based) of a detail list; a stored row is deleted
    // with the next post.
    void DeleteDetailRowAt(TDataOperator* AOperator, int ARow);
    // The choices of the editor's lookup rows.
    QList<TEditorFieldsFrame::TChoice> CustomerGroupChoices();
    QList<TEditorFieldsFrame::TChoice> AddressChoices();
    QList<TEditorFieldsFrame::TChoice> StoreChoices();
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

class TFrameCustomerEdit : public TFrameBaseModelEditor {
public:
    explicit TFrameCustomerEdit(QWidget* AParent = nullptr);
    ~TFrameCustomerEdit() override;
    bool ConnectToModel(TBaseModel* AModel) override;
    bool GetCanSave() override;

    TEditorFieldsFrame* General = nullptr;
    // The list of a detail tab ("Addresses", "Transactions", "Reward
    // Points", "IP Addresses", "History"); null for another caption.
    TTbGridDBTableView* DetailView(const QString& ACaption) const;
    // "Add New" and "Delete" of a detail tab.
    void AddDetail(const QString& ACaption);
    void DeleteDetail(const QString& ACaption);
    // Opens the country and zone dialog for address row ARow (0-based); on
    // OK with another country or zone the row takes them.
    void EditAddressCountryZone(int ARow);

protected:
    void PageChanged(QWidget* ATab) override;

private:
    struct TDetailTab {
        QWidget* Tab;
        TDataOperator* Operator;
        std::unique_ptr<TDataSetRowSource> Rows;
        TTbGridDBTableView* View;
        std::function<QVariantMap()> OnAdd;
    };
    // AOnAdd: the first values of an added row; without it the list has no
    // "Add New" and "Delete".
    TTbGridDBTableView* AddDetailTab(const QString& ACaption, TDataOperator* AOperator,
        const QList<std::pair<QString, QString>>& AColumns,
        std::function<QVariantMap()> AOnAdd = {});
    std::vector<TDetailTab> FDetails;
};

class TControllerCustomerEntity
    : public TOldEntityController<TModelCustomerEntity, TModelEditCustomer, TFrameCustomerEdit> {
public:
    using TOldEntityController::TOldEntityController;

    // Filter 0, 1 or 2 (see the model); another index, or the current one,
    // changes nothing. With ANeedRefresh the list is read again, once the
    // user posted or discarded edits not saved yet; false when the user
    // kept them, and with them the filter as it was.
    bool SetFilter(int AIndex, bool ANeedRefresh);
    // Shows the whole list and focuses the customer; false when it is not there.
    bool Locate(int ACustomerId);
    TDataOperator* GetStores() const { return Model().Stores(); }
    bool ModificationsDetected() { return Inspector().ModificationsDetected(); }
    TDataOperator& MainModel() const { return Model().DataOperator(); }
    void SetOnGetCustomerGroupIDs(std::function<QString()> A)
    {
        Model().SetOnGetCustomerGroupsIDList(std::move(A));
    }

protected:
    void AnnounceDelete() override;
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
