/*
 * Installs the services the shop models call through, leaving an image transfer already set in
 * place.
 */
#include "shopmodel/ShopModel.h"

#include "shopmodel/DBUtils.h"
#include "shopmodel/ImageTransfer.h"

#include <memory>

namespace tb {

void RegisterShopModel()
{
    if (ImageTransferService() == nullptr)
        SetImageTransferService(std::make_shared<TLocalImageTransfer>());
    RegisterDBUtils();
}

}  // namespace tb
