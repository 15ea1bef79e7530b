#pragma once
// The attribute popup of the product editor's Attributes tab: the
// attribute column's cells open a list of all the shop's attributes grouped
// under their attribute group; a click on an attribute takes it (the row's
// attribute_id) and the cell shows its name. Closed without a click, the
// cell keeps its attribute. The popup opens 200 pixels high, then as high
// as the user last left it. One list per connection (GetFromCi), read again
// when attributes are posted or changed elsewhere.
// Thread: main thread.

#include "products/FrameEditorProductQuickAdd.h"
#include "ui/HelperEditProp.h"

#include <QtCore/QHash>

class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class THelperEditPropAttribute : public TSharedHelperEditPropDropDownBase,
                                 public ITbPopupEditPropertiesController {
public:
    static constexpr int kDefaultPopupHeight = 200;

    explicit THelperEditPropAttribute(QObject* AOwner = nullptr);
    ~THelperEditPropAttribute() override;

    QString ClassName() const override { return QStringLiteral("THelperEditPropAttribute"); }
    std::shared_ptr<TTbPopupEditPropertiesController> TbPopupEditPropertiesController() const
    {
        return FController;
    }
    // The popup's list: a row per attribute group, the attributes under it.
    QTreeWidget* TbGrid() const { return FTbGrid; }
    // The height the popup last had (-1: it has not been open yet).
    int SavedHeight() const { return FSavedHeight; }
    // The name of an attribute in the current language; empty when unknown.
    QString AttributeName(int AAttributeId);
    // The name of its attribute group in the current language; empty when unknown.
    QString AttributeGroup(int AAttributeId);

    void GetValue(QVariant& AValue) override;
    void SetValue(const QVariant& AValue) override;
    void GetDisplayText(const QVariant& AValue, QString& AText) override;
    void Initialize(TTbPopupEditProperties* AEditProperties) override;
    void SetClosePopupCallBack(std::function<void()>) override { }
    QWidget* PopupControl() override;
    void RefreshSource() override;

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateSource() override;
    void PrepareSource(TSharedModelGetDataBase& AModel) override;
    TEntityChanges GetEntityChanges() const override;

private:
    TFrameEditorProductQuickAddBase::TAvailFields Fields() const;
    void EnsureSource();
    // EnsureSource; false when the list cannot be read now.
    bool SourceReadable();
    void EnsureGrid();
    void FillGrid();
    void ItemClicked(QTreeWidgetItem* AItem);

    std::shared_ptr<TTbPopupEditPropertiesController> FController;
    QHash<int, QString> FNames;
    QHash<int, QString> FGroups;
    std::unique_ptr<QWidget> FPanel;
    QTreeWidget* FTbGrid = nullptr;
    QVariant FValueAtOpen;
    int FSavedHeight = -1;
};

// The popup-edit properties of an attribute id, bound to the connection's
// attribute popup.
class TTbPopupEditPropertiesAttribute : public TTbPopupEditProperties {
public:
    TTbPopupEditPropertiesAttribute();
    QWidget* createEditor(QWidget* AParent) const override;
};

// The attribute cell's editor: a popup edit over those properties.
class TTbPopupEditAttribute : public TTbPopupEdit {
    Q_OBJECT
public:
    TTbPopupEditAttribute(QWidget* AParent, const TTbPopupEditPropertiesAttribute* AProperties);
};

}  // namespace tb
