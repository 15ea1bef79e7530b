// Shop image addresses and the current profile's language and prefix.

#include "support/ModelTestSupport.h"

#include "model/ShopHelpers.h"

#include <gtest/gtest.h>

namespace tb {

// Checks helpers of two kinds: the image address is built purely from its three string arguments,
// while the language and the prefix come from whichever profile the shared test settings have made
// current. The second test therefore switches to a profile of its own before it stores values and
// reads them back.
TEST(ShopHelpers, ImageAddressesJoinWithOneSlashEach)
{
    struct Case {
        const char* url;
        const char* folder;
        const char* path;
        const char* expected;
    };
    // The joints carry a slash on both sides, on one side or on neither; an empty address gives a
    // relative path without a leading slash.
    const Case cases[] = {
        {"http://shop.example", "", "catalog/a.png", "http://shop.example/image/catalog/a.png"},
        {"http://shop.example/", "", "/catalog/a.png", "http://shop.example/image/catalog/a.png"},
        {"http://shop.example/", "/store2/", "a.png", "http://shop.example/store2/image/a.png"},
        {"", "", "a.png", "image/a.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreImageUrl(QString::fromUtf8(c.url), QString::fromUtf8(c.folder),
                      QString::fromUtf8(c.path)),
            QString::fromUtf8(c.expected));
}

TEST(ShopHelpers, CurrentLanguageAndPrefixFollowTheCurrentProfile)
{
    TCustomManagerSettings& settings = tb::modeltest::TestSettings();
    TConfigItem* profile = tb::modeltest::TestProfile(QStringLiteral("Helpers shop"));
    settings.SwitchToConfig(QStringLiteral("Helpers shop"));
    ASSERT_EQ(settings.CurrentConfigItem(), profile);
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral(" oc_ "));
    EXPECT_EQ(GetCommonTablePrefix(), QStringLiteral("oc_"));
    // Stored -1 and 0 both read as language 1, while 3 passes through. The first pair spells out
    // its type because the bare braces after it give nothing to deduce from.
    for (const auto& [stored, current] : {std::pair{-1, 1}, {0, 1}, {3, 3}}) {
        profile->SetIntegerSettings(QStringLiteral("CurrentLanguage"), stored);
        EXPECT_EQ(GetCurrentLanguageId(), current);
        EXPECT_EQ(GetCurrentLanguageIdStr(), QString::number(current));
    }
    EXPECT_EQ(CurrentLanguageOf(nullptr), 1);
}

}  // namespace tb
