/*
 * Answers the add-ons' requests for shop data and takes in their eBay orders. A get runs through
 * InitializeGet, GetData and FinalizeGet, tied together by FData, the current root, which also
 * keeps the request's parameters between the calls. SetData sorts by data type and passes only
 * eBay orders on, through SetOrders, to a TEbayOrderManager. The get steps and SetOrders catch
 * standard exceptions and log them, so the caller sees a short list, a null or a false instead.
 */
#include "plugins/OCDataContainerController.h"

#include "app/DataRelatedMethods.h"
#include "db/DataOperator.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "model/OCConnectionInfo.h"
#include "plugins/EbayOrderManager.h"
#include "plugins/OCDataContainerGet.h"
#include "plugins/served/ExportDataObjects.h"
#include "plugins/served/ServedShop.h"

namespace tb {

TOCDataContainerController::TOCDataContainerController(TOCConnectionInfo* AShop)
    : FShop(AShop), FOwnShop(AShop != nullptr)
{
}

TOCDataContainerController::~TOCDataContainerController() = default;

// Asked anew on each call and not kept, so a change of the program's connection is picked up by
// the next get or set.
TOCConnectionInfo& TOCDataContainerController::Shop() const
{
    if (FOwnShop)
        return *FShop;
    // The program's dictionary; in a run without windows one made over the
    // run's main connection.
    return ServedShopInfo(ServedMainConnection());
}

void TOCDataContainerController::ReleaseRunShop()
{
    // The root works on the shop dictionary through its ci(), so it has to go before the
    // dictionary is released.
    FData.reset();
    ReleaseServedShop();
}

QStringList TOCDataContainerController::InitializeGet(const TRequestDataContainerBase& AParams)
{
    QStringList ids = TControllerDataContainerBase::InitializeGet(AParams);
    // A root a caller still holds stays alive with that caller.
    FData.reset();
    try {
        std::unique_ptr<TOCDataContainerGetBase> data = CreateDataContainerGet(Shop(), AParams);
        if (!data)
            throw Exception(
                QStringLiteral("Data type is not supported: %1").arg(int(AParams.DataType())));
        // Stored before the IDs are read: if FillIds throws, the get is still current and GetData
        // can be called with the IDs found.
        FData = std::move(data);
        FData->FillIds(ids);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOCDataContainerController.InitializeGet()"));
    }
    return ids;
}

std::shared_ptr<TDataContainerRoot> TOCDataContainerController::GetData(const QStringList& AIDList)
{
    if (!FData)
        return nullptr;
    try {
        // Each GetData hands out a root of its own: the one a caller holds
        // from an earlier call of this get stays as it was.
        std::shared_ptr<TOCDataContainerGetBase> root =
            CreateDataContainerGet(Shop(), FData->Params());
        if (!root)
            throw Exception(
                QStringLiteral("Data type is not supported: %1").arg(int(FData->DataType())));
        root->FillData(AIDList);
        // Replaced only after a complete fill. If FillData throws, the earlier root stays, and its
        // parameters serve the next GetData.
        FData = root;
        return root;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOCDataContainerController.GetData()"));
        return nullptr;
    }
}

bool TOCDataContainerController::FinalizeGet()
{
    try {
        FData.reset();
        return TControllerDataContainerBase::FinalizeGet();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOCDataContainerController.FinalizeGet"));
        return false;
    }
}

bool TOCDataContainerController::IsGetDataSupported(TDCEntityDataType ADataType) const
{
    return ADataType == TDCEntityDataType::edtProducts
        || ADataType == TDCEntityDataType::edtCategories;
}

// Refused types are reported through LastError alone; the switch adds no result for them, and the
// base class's result set is returned in either case.
TResultSetDataContainer* TOCDataContainerController::SetData(TDataContainerRoot& AData)
{
    TResultSetDataContainer* results = TControllerDataContainerBase::SetData(AData);
    switch (AData.DataType()) {
    case TDCEntityDataType::edtProducts:
        SetLastError(QStringLiteral("Set Products is not supported by Tillbay"));
        break;
    case TDCEntityDataType::edtCategories:
        SetLastError(QStringLiteral("Set Categories is not supported by Tillbay"));
        break;
    case TDCEntityDataType::edtCustomers:
        SetLastError(QStringLiteral("Set Customers is not supported by Tillbay"));
        break;
    case TDCEntityDataType::edtOrders:
        SetLastError(QStringLiteral("Set Orders is not supported by Tillbay"));
        break;
    case TDCEntityDataType::edtEbayOrders:
        SetOrders(AData);
        break;
    default:  // Amazon orders among them: no manager takes them
        break;
    }
    return results;
}

void TOCDataContainerController::SetOrders(TDataContainerRoot& AData)
{
    try {
        TOCConnectionInfo& shop = Shop();
        // A run without windows has no process-wide connection, on which
        // the order writers work: its main connection for the set.
        struct TRunConnection {
            // Lent records whether the connection was switched, so that the destructor undoes only
            // its own change. Being a destructor, it does so after an exception too.
            explicit TRunConnection(TTbConnection* AConnection) : Lent(AConnection != nullptr)
            {
                if (Lent)
                    TDataOperator::ChangeConnection(AConnection);
            }
            ~TRunConnection()
            {
                if (Lent)
                    TDataOperator::ResetConnection();
            }
            bool Lent;
        } run(TDataOperator::GetConnection() == nullptr && !FOwnShop ? &ServedMainConnection()
                                                                     : nullptr);
        // Declared after the lent connection, so it is destroyed first, while that connection is
        // still in place.
        TEbayOrderManager manager(shop);
        manager.CreateOrUpdateOrders(AData, *ResultSet());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TOCDataContainerController.SetOrders()"));
    }
}

TOCDataContainerController& OCDataContainerController()
{
    // Made without a shop of its own, so FOwnShop is false and Shop() asks for the program's shop
    // each time.
    static TOCDataContainerController controller;
    return controller;
}

void RegisterDataContainerController()
{
    // The pointer is converted to the base class before it becomes void*. Whoever receives it must
    // cast back to exactly TControllerDataContainerBase*, as void* keeps no type to adjust from.
    TControllerDataContainerBase* controller = &OCDataContainerController();
    SetDataContainerControllerSource([controller] { return static_cast<void*>(controller); });
}

}  // namespace tb
