#pragma once
// The shop's data-container controller: gets of products, categories,
// languages and store settings from the shop database, and sets of eBay
// orders, which the marketplace order manager turns into shop orders or
// status updates. Sets of products, categories, customers and orders are
// refused with their texts in LastError. One object serves every add-on;
// the "Add-on data services" hand add-ons its address.
// Thread: main thread (the shop connection's); no lock.

#include "plugins/ControllerDataContainerBase.h"

#include <memory>

namespace tb {

class TOCConnectionInfo;
class TOCDataContainerGetBase;
class TTbConnection;

class TOCDataContainerController : public TControllerDataContainerBase {
public:
    // AShop: the shop the gets and sets work on (not owned); null: the
    // program's shop connection at each call (in a run without windows,
    // which has no shop dictionary of its own, one the controller makes
    // over the run's main connection).
    explicit TOCDataContainerController(TOCConnectionInfo* AShop = nullptr);
    ~TOCDataContainerController() override;

    // An error is logged; the list then holds what was found so far.
    QStringList InitializeGet(const TRequestDataContainerBase& AParams) override;
    // Null without a current get, and when the fill failed (logged).
    std::shared_ptr<TDataContainerRoot> GetData(const QStringList& AIDList) override;
    bool FinalizeGet() override;
    // Products and categories (languages and store settings are served too).
    bool IsGetDataSupported(TDCEntityDataType ADataType) const override;
    TResultSetDataContainer* SetData(TDataContainerRoot& AData) override;
    bool IsSetDataSupported(TDCEntityDataType) const override { return false; }

    // The root of the current get's last GetData (before one: the root
    // InitializeGet made, still empty); null without a get.
    std::shared_ptr<TOCDataContainerGetBase> Data() const { return FData; }

    // Lets go of the current get's root and of the shop dictionary made
    // over a run's main connection (the run's end, before the connection
    // goes).
    void ReleaseRunShop();

private:
    TOCConnectionInfo& Shop() const;
    // The eBay orders through the order manager; an error is logged and
    // the results so far stay.
    void SetOrders(TDataContainerRoot& AData);

    TOCConnectionInfo* FShop;
    bool FOwnShop = false;  // AShop was given
    std::shared_ptr<TOCDataContainerGetBase> FData;
};

// The one controller of the process, on the program's shop connection:
// made on first use and gone at exit.
TOCDataContainerController& OCDataContainerController();

// Makes the process's controller and hands it to the add-ons' data
// services (TillbayGetDataContainer). Both programs call it at start,
// before the add-ons load.
void RegisterDataContainerController();

}  // namespace tb
