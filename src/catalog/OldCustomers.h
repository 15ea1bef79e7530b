#pragma once
// The customers window of the older generation: the shop's customer groups
// and, beside them, the customers of all groups, of the selected groups or
// of no group (the "Filter" choice), each list with its editor. The
// customer controller, its models and its frame also serve the customer
// picker of the older order editor (SetFilter, Locate, GetStores,
// ModificationsDetected).
// Their models (passwords, deletes, the detail lists, banned IPs) are in
// OldCustomerModels.h. An address takes its country and zone from the
// country and zone dialog. Opened from the Window menu's "Older Windows".
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/OldCustomerModels.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDockWidget;

namespace tb {

class TDataSetRowSource;
class TFrameHtmlEditorSimple;
class TTbGridDBTableView;

// --- customer groups -----------------------------------------------------------------------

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

    QDockWidget* dpCustomerGroups;
    QDockWidget* dpEditCustomerGroups;
    QDockWidget* dpCustomers;
    QDockWidget* dpEditCustomers;
    // On the customers' bar: gone with it.
    QPointer<QComboBox> cbFilter;
    TControllerCustomerGroupEntity* CustomerGroups() const { return FGroups; }
    TControllerCustomerEntity* Customers() const { return FCustomers; }

protected:
    void CreateControllers() override;

private:
    QPointer<TOldEntityPanel> FGroupPanel;
    QPointer<TOldEntityPanel> FCustomerPanel;
    QPointer<TControllerCustomerGroupEntity> FGroups;
    QPointer<TControllerCustomerEntity> FCustomers;
    QTimer FFilterTimer;
    bool FStopMonitoring = false;
};

TfmCustomers* ShowCustomersOld(TUiServices& AUi);

// A customer list's status and newsletter as check boxes, its store by name.
void ShowCustomerMarksAndStores(
    TTbGridDBTableView& AView, const QList<TEditorFieldsFrame::TChoice>& AStores);

}  // namespace tb
