#pragma once
// The helpers behind popup edits and lookup combos:
// - TSharedHelperEditPropCheckComboBoxBase: a check list in a popup panel
//   (several values as one comma text, "[2 Selected] Red,Blue");
// - TSharedHelperEditPropDropDownBase: a drop-down source over a read model that
//   reads itself again on the entity-change notices it names;
// - TSharedHelperEditPropTreeListBase: a tree of the source's rows in a popup
//   panel (the category picker), its popup size kept in the profile under
//   the class name followed by "PopupSettings";
// - TSharedManagerHelperEditPropLookupComboBase and TTbHelperLookupComboBoxProperties: a
//   list of key and caption from a read model ordered by the caption, one
//   provider per connection, and the edit properties of the combo that shows
//   the caption and stores the key.
// Thread: main thread.

#include "foundation/OwnedObject.h"
#include "foundation/PubSubEntityChange.h"
#include "model/ConnectionInfoComponent.h"
#include "model/OCModelGetDataBase.h"
#include "platform/grid/LookupComboBox.h"
#include "platform/grid/TbTreeList.h"
#include "ui/PopupEdit.h"

#include <QtCore/QPointer>

#include <memory>

class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TSharedModelGetDataBase;

class TSharedHelperEditPropCheckComboBoxBase : public QObject,
                                               public ITbPopupEditPropertiesController {
public:
    explicit TSharedHelperEditPropCheckComboBoxBase(QObject* AOwner = nullptr);
    ~TSharedHelperEditPropCheckComboBoxBase() override;

    std::shared_ptr<TTbPopupEditPropertiesController> TbPopupEditPropertiesController() const
    {
        return FTbPopupEditPropertiesController;
    }
    QTreeWidget* TreeList() const { return FTreeList; }
    QWidget* Panel() const { return FPanel.get(); }
    const QString& Delimiter() const { return FDelimiter; }
    void SetDelimiter(const QString& A) { FDelimiter = A; }

    void AddItem(const QString& ACaption, const QString& AValue);
    void Clear();
    void GoToStart();
    bool GoNext();
    QString Caption() const;
    QString Value() const;
    QString FormatValue(const QStringList& AValues) const { return AValues.join(FDelimiter); }
    void CheckAll(bool AChecked);
    // A click, Space or Enter on a row.
    void ToggleRow(QTreeWidgetItem* AItem);

    void GetValue(QVariant& AValue) override;
    void SetValue(const QVariant& AValue) override;
    void GetDisplayText(const QVariant& AValue, QString& AText) override;
    void Initialize(TTbPopupEditProperties* AEditProperties) override;
    void SetClosePopupCallBack(std::function<void()>) override { }
    QWidget* PopupControl() override { return FPanel.get(); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    std::shared_ptr<TTbPopupEditPropertiesController> FTbPopupEditPropertiesController;
    std::unique_ptr<QWidget> FPanel;
    QTreeWidget* FTreeList = nullptr;
    QTreeWidgetItem* FCurrentNode = nullptr;
    QString FDelimiter = QStringLiteral(",");
};

// Popup-edit properties over a check-list helper.
class TTbPopupEditPropertiesCheckComboBox : public TTbPopupEditProperties { };

// A drop-down source over a read model.
class TSharedHelperEditPropDropDownBase : public TConnectionInfoComponent {
public:
    explicit TSharedHelperEditPropDropDownBase(QObject* AOwner = nullptr);
    ~TSharedHelperEditPropDropDownBase() override;

    // The class name, under which class-keyed settings are kept.
    virtual QString ClassName() const = 0;
    // The source's model, made on first use.
    TSharedModelGetDataBase& Model();
    bool SourceActive() const;
    virtual void RefreshSource();
    int Refreshes() const { return FRefreshes; }

protected:
    virtual std::unique_ptr<TSharedModelGetDataBase> CreateSource() = 0;
    // Called once after the model was made (data fields, lookups).
    virtual void PrepareSource(TSharedModelGetDataBase&) { }
    // Called after every read of the source.
    virtual void FillSource(TSharedModelGetDataBase&) { }
    // Entity-change kinds on which the source is read again.
    virtual TEntityChanges GetEntityChanges() const { return {}; }

private:
    void Subscribe();
    void OnEntityChanged(TEntityChanges& AEntityChanges);
    std::unique_ptr<TSharedModelGetDataBase> FModel;
    bool FSubscribed = false;
    int FRefreshes = 0;
};

class TSharedHelperEditPropTreeListBase : public TSharedHelperEditPropDropDownBase,
                                          public ITbPopupEditPropertiesController {
public:
    explicit TSharedHelperEditPropTreeListBase(QObject* AOwner = nullptr);
    ~TSharedHelperEditPropTreeListBase() override;

    std::shared_ptr<TTbPopupEditPropertiesController> TbPopupEditPropertiesController() const
    {
        return FTbPopupEditPropertiesController;
    }
    TTbTreeList* TbTreeList() const { return FTbTreeList; }
    QWidget* Panel() const { return FPanel.get(); }

    // Binds the properties to this helper; the tree is made on first use.
    virtual void SetProperties(TTbPopupEditProperties* AEditProperties);
    void RefreshSource() override;
    // Closes the popup with the focused row.
    void CloseTbPopup() { FTbPopupEditPropertiesController->CloseTbPopup(); }
    // Loads the popup size kept in the profile (the constructor of a subclass calls it).
    void LoadPopupSettings();

    void Initialize(TTbPopupEditProperties* AEditProperties) override
    {
        SetProperties(AEditProperties);
    }
    void SetClosePopupCallBack(std::function<void()>) override { }
    QWidget* PopupControl() override;

protected:
    virtual QString GetKeyFieldName() const = 0;
    virtual QString ParentFieldName() const = 0;
    virtual QVariant RootValue() const { return {}; }
    virtual void InitializeTreeList(TTbTreeList& ATreeList) = 0;
    void EnsureTree();

    std::shared_ptr<TTbPopupEditPropertiesController> FTbPopupEditPropertiesController;
    std::unique_ptr<QWidget> FPanel;
    TOwnedObject<TTbTreeList> FTbTreeList;
    std::unique_ptr<TDataSetTreeSource> FSource;
    QString FPopupSettingsName;
};

class THelperEditPropTreeListBaseOpenCart : public TSharedHelperEditPropTreeListBase {
public:
    using TSharedHelperEditPropTreeListBase::TSharedHelperEditPropTreeListBase;
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }
};

class TSharedManagerHelperEditPropLookupComboBase : public TSharedHelperEditPropDropDownBase {
public:
    using TSharedHelperEditPropDropDownBase::TSharedHelperEditPropDropDownBase;

    virtual QString KeyFieldName() const = 0;
    virtual QString ListFieldName() const = 0;
    // The rows in list order.
    QList<TLookupItem> Items();
    // The caption of a key; empty when it is none of the rows.
    QString DisplayText(const QVariant& AKey);

protected:
    void PrepareSource(TSharedModelGetDataBase& AModel) override;
};

class THelperEditPropLookupComboBaseOpenCart : public TSharedManagerHelperEditPropLookupComboBase {
public:
    using TSharedManagerHelperEditPropLookupComboBase::TSharedManagerHelperEditPropLookupComboBase;
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }
};

// The combo of a shop lookup (a TTbLookupComboBox): it shows the caption
// and stores the key. The provider is looked up per use, because it is the
// connection's (rebuilt at each reconnect); a list source set on the
// properties takes its place.
class TTbHelperLookupComboBoxProperties : public TTbLookupComboBoxProperties {
public:
    virtual TSharedManagerHelperEditPropLookupComboBase& Provider() const = 0;
    QString displayText(const QVariant& AValue) const override;

protected:
    QList<TLookupItem> LookupItems() const override;
    // A list source without field names of its own has the provider's.
    QString LookupKeyField() const override;
    QString LookupListField() const override;
};

// The lookup properties of the provider class H (the main connection's one).
template <class H> class TTbLookupComboBoxPropertiesOf : public TTbHelperLookupComboBoxProperties {
public:
    TSharedManagerHelperEditPropLookupComboBase& Provider() const override
    {
        return GetFromCi<H>(nullptr);
    }
};

}  // namespace tb
