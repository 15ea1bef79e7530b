#pragma once
// The shop's ribbon controller: the favourites of its base, and a store
// button at the front of every tab while the shop has more than one store.
// The button opens the store selector, a small list of "All Stores" and the
// shop's stores; choosing a row makes it the active store of the shop's
// connection information, which tells the windows that depend on it
// (kEntityChangeActiveStore). Main thread.

#include "app/RibbonController.h"
#include "app/StoreList.h"
#include "platform/widgets/PopUpWindow.h"

#include <functional>
#include <memory>

class QStandardItemModel;
class QTableView;
class QAction;

namespace tb {

class TRibbonGroup;

class TOcPopupStoreSelector : public TTbPopUpWindowBase {
    Q_OBJECT

public:
    using TLoader = std::function<QList<TStoreRow>()>;
    explicit TOcPopupStoreSelector(TLoader ALoader, QObject* AOwner = nullptr);

    // The stores as last loaded (loaded now when they were not yet).
    int GetStoreCount();
    QString GetItemCaption();
    int GetItemIconIndex() const { return -1; }
    int GetItemLargeIconIndex() const { return -1; }
    // Loads the stores again (after a reconnect).
    void Reload();
    bool IsModified() const { return FIsModified; }
    QTableView* Grid() const { return FGrid; }
    // The rows as shown: "All Stores" first.
    QStringList Captions() const;
    // Chooses row ARow of the grid, as a double click does.
    void ChooseRow(int ARow);

protected:
    void InitWindow() override;
    void PrepareWindow() override;
    void CalculatePosition(int& ALeft, int& ATop) override;
    void OnBeforeShow() override;

private:
    void FillGrid();

    TLoader FLoader;
    QList<TStoreRow> FStores;
    bool FLoaded = false;
    int FCurrent = 0;  // index into FStores
    bool FIsModified = false;
    QTableView* FGrid = nullptr;
    QStandardItemModel* FModel = nullptr;
};

class TOcRibbonController : public TRibbonController {
    Q_OBJECT

public:
    TOcRibbonController(TRibbon* ARibbon, IUiQuestions& AQuestions,
        TOcPopupStoreSelector::TLoader ALoader, QObject* AParent = nullptr);
    ~TOcRibbonController() override;

    void UpdateButtonInfo();
    // After a reconnect: the stores of the new connection.
    void ReloadStores();
    QAction* StoreButton() const { return FStoreButton; }
    QList<TRibbonGroup*> StoreGroups() const { return FGroupList; }
    TOcPopupStoreSelector* StoreSelector() const { return FPopupStoreSelector.get(); }
    void OnButtonClick();

private:
    QAction* FStoreButton;
    QList<TRibbonGroup*> FGroupList;
    std::unique_ptr<TOcPopupStoreSelector> FPopupStoreSelector;
};

}  // namespace tb
