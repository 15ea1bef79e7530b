// The Advanced settings page offscreen, bound to the real settings store in
// a private home: what the user changes by keys and clicks is stored, saved
// and shown again by the next program run.

#include "connsetup/ui/FrameAdvancedSettings.h"

#include "foundation/ScopeGuard.h"
#include "platform/widgets/LayoutControl.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "ui/SettingControlList.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace tb::test {

namespace {

// On the box's mark: a stretched box takes clicks on its mark and text only.
void clickAdvancedBox(QCheckBox* ABox)
{
    QTest::mouseClick(ABox, Qt::LeftButton, {}, QPoint(7, ABox->height() / 2));
}

// A settings store of its own, with the program's control list, freed on
// the way out.
class FrameAdvancedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        RegisterSettingControlList();
    }
    void TearDown() override
    {
        if (ManagerSettingsAssigned())
            ManagerSettings().ControlsMapFree();
        TCustomManagerSettings::SetControlListFactory({});
    }

    // A page in a shown window, bound to the settings and filled from them.
    TFrameAdvancedSettings* openPage(QWidget& AHost)
    {
        TFrameAdvancedSettings* page = TFrameAdvancedSettings::CreateFrame(&AHost);
        if (!page)
            return nullptr;
        page->AddControlsToConfigList(ManagerSettings());
        ManagerSettings().FillControlsFromSettings(kAdvancedShop);
        AHost.show();
        if (!QTest::qWaitForWindowExposed(&AHost))
            return nullptr;
        return page;
    }

    static inline const QString kAdvancedShop = QStringLiteral("Shop");
    PrivateSettingsHome home;
};

}  // namespace

TEST_F(FrameAdvancedSettingsTest, ItsFiveKeysRoundTripThroughTheSettingsStore)
{
    {
        TCustomManagerSettings& settings = ManagerSettings();
        ASSERT_NE(settings.AddConfigItem(kAdvancedShop), nullptr);
        settings.SetSettings(
            QStringLiteral("StoreURLList"), QStringLiteral("https://old.example/"));
        QWidget host;
        TFrameAdvancedSettings* page = openPage(host);
        ASSERT_NE(page, nullptr);
        // The defaults of a new profile.
        EXPECT_TRUE(page->cbStoreUrlSameAsDatabaseUrl()->isChecked());
        EXPECT_FALSE(page->liStoreUrl()->isEnabled());
        EXPECT_TRUE(page->cbShowTipsAndTricks()->isChecked());
        EXPECT_EQ(page->seDecimalPlaces()->value(), 2);
        EXPECT_FALSE(page->cbMinimizeToTray()->isChecked());
        EXPECT_EQ(page->cbStoreUrl()->count(), 1);

        clickAdvancedBox(page->cbStoreUrlSameAsDatabaseUrl());
        ASSERT_TRUE(page->liStoreUrl()->isEnabled());
        page->cbStoreUrl()->lineEdit()->clear();
        QTest::keyClicks(page->cbStoreUrl()->lineEdit(), QStringLiteral("https://shop.example/"));
        clickAdvancedBox(page->cbShowTipsAndTricks());
        page->seDecimalPlaces()->setFocus();
        QTest::keyClick(page->seDecimalPlaces(), Qt::Key_Up);
        clickAdvancedBox(page->cbMinimizeToTray());

        settings.FillSettingsFromControls(kAdvancedShop);
        ASSERT_TRUE(settings.SaveToRegistry());
        settings.ControlsMapFree();
    }
    home.restartSettings();

    // The next run reads them from the store.
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* shop = settings.FindConfigItemByName(kAdvancedShop);
    ASSERT_NE(shop, nullptr);
    EXPECT_FALSE(shop->GetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost")));
    EXPECT_EQ(
        shop->GetSettings(QStringLiteral("StoreURL")), QStringLiteral("https://shop.example/"));
    EXPECT_EQ(settings.GetSettings(QStringLiteral("StoreURLList")),
        QStringLiteral("https://old.example/\r\nhttps://shop.example/"));
    EXPECT_FALSE(settings.GetBooleanSettings(QStringLiteral("ShowTrickTips")));
    EXPECT_EQ(shop->GetIntegerSettings(QStringLiteral("Count_Digits_After_Decimal_Separator")), 3);
    EXPECT_TRUE(settings.GetBooleanSettings(QStringLiteral("MinimizeToTray")));

    // And a page opened then shows them.
    QWidget host;
    TFrameAdvancedSettings* page = openPage(host);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->cbStoreUrlSameAsDatabaseUrl()->isChecked());
    EXPECT_TRUE(page->liStoreUrl()->isEnabled());
    EXPECT_EQ(page->cbStoreUrl()->currentText(), QStringLiteral("https://shop.example/"));
    EXPECT_EQ(page->cbStoreUrl()->count(), 2);
    EXPECT_FALSE(page->cbShowTipsAndTricks()->isChecked());
    EXPECT_EQ(page->seDecimalPlaces()->value(), 3);
    EXPECT_TRUE(page->cbMinimizeToTray()->isChecked());
}

TEST_F(FrameAdvancedSettingsTest, TheStoreAddressFollowsTheSameAsDatabaseHostBoxAndHasItsHints)
{
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* shop = settings.AddConfigItem(kAdvancedShop);
    ASSERT_NE(shop, nullptr);
    shop->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
    QWidget host;
    TFrameAdvancedSettings* page = openPage(host);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->liStoreUrl()->isEnabled());
    // Ticked, then unticked by the user; then filled with a state that is
    // the box's already: the address follows each time.
    for (bool same : {true, false}) {
        clickAdvancedBox(page->cbStoreUrlSameAsDatabaseUrl());
        EXPECT_EQ(page->cbStoreUrlSameAsDatabaseUrl()->isChecked(), same);
        EXPECT_EQ(page->liStoreUrl()->isEnabled(), !same);
        EXPECT_EQ(page->cbStoreUrl()->isEnabled(), !same) << "the address in it too";
    }
    page->liStoreUrl()->setEnabled(false);
    settings.FillControlsFromSettings(kAdvancedShop);
    EXPECT_TRUE(page->liStoreUrl()->isEnabled());

    EXPECT_EQ(page->cbStoreUrl()->toolTip(),
        QStringLiteral("This URL used to generate links to product and category pages. It can "
                       "affect \"View Product Page\" feature and product import (product link)"));
    EXPECT_EQ(page->seDecimalPlaces()->toolTip(),
        QStringLiteral("Number of digits shown after decimal separator"));
}

}  // namespace tb::test
