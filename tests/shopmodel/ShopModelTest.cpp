// The shop models' start-up in a run without windows: the built-in captions
// while no text module is registered, and the image transfer the program
// falls back to, which never replaces a service registered before it.
#include "shopmodel/ShopModel.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelCaptions.h"

#include <gtest/gtest.h>

namespace tb {

TEST(ShopModel, HeadlessStartKeepsARegisteredServiceAndBuiltInCaptions)
{
    EXPECT_EQ(ModelCaption(QStringLiteral("cvNewModel"), QStringLiteral("New Model")),
        QStringLiteral("New Model"));

    ASSERT_EQ(ImageTransferService(), nullptr);
    RegisterShopModel();
    IImageTransferService* local = ImageTransferService();
    EXPECT_NE(dynamic_cast<TLocalImageTransfer*>(local), nullptr);
    RegisterShopModel();
    EXPECT_EQ(ImageTransferService(), local);

    class TRemoteTransfer : public IImageTransferService {
    public:
        bool UploadImage(const QString&, const QString&, QString&, QString&) override
        {
            return false;
        }
        QString GetFullImagePath(const QString&) const override { return {}; }
    };
    auto remote = std::make_shared<TRemoteTransfer>();
    SetImageTransferService(remote);
    RegisterShopModel();
    EXPECT_EQ(ImageTransferService(), remote.get());
}

}  // namespace tb
