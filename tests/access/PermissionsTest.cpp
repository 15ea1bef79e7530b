// The permission sets in their stored text form, the shop manager's rights
// rows and window classes, and the answers of the access check for the
// built-in administrator, a clerk and nobody.

#include "access/Permissions.h"
#include "access/AccessFormClasses.h"
#include "access/UserAccessManager.h"
#include "support/QStringPrinter.h"

#include <QtCore/QByteArray>

#include <gtest/gtest.h>

namespace tb {

TEST(Permissions, StoredTextsDecodeAsTheRolesTableHoldsThem)
{
    const QString admin = PermissionsToText(TPermissions::Administrator());
    EXPECT_EQ(admin, QStringLiteral("AQ") + QString(84, u'A') + QStringLiteral("=="));
    EXPECT_EQ(TextToPermissions(admin), TPermissions::Administrator());

    TPermissions two;
    two.Set(8);
    two.Set(255);
    const QByteArray packed = QByteArray::fromBase64(PermissionsToText(two).toLatin1());
    ASSERT_EQ(packed.size(), 64);
    EXPECT_EQ(quint8(packed.at(1)), 1);
    EXPECT_EQ(quint8(packed.at(31)), 128);
    EXPECT_EQ(packed.count('\0'), 62);

    // Only the first half of the decoded bytes carries rights: 8 bytes hold
    // rights 0 to 31 of their first 4 bytes (0x02 0x00 0x00 0x80 = 1 and 31).
    const QString eightBytes =
        QString::fromLatin1(QByteArray::fromHex("0200008004040404").toBase64());
    struct Case {
        QString text;
        std::vector<int> rights;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("AQAAA"), {}},  // 5 characters: no Base64
        {eightBytes, {1, 31}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TPermissions set = TextToPermissions(c.text);
        EXPECT_FALSE(set.IsAdmin());
        for (int right = 0; right < kPermissionCount; ++right)
            EXPECT_EQ(set.Has(right),
                std::find(c.rights.begin(), c.rights.end(), right) != c.rights.end())
                << right;
    }
}

TEST(Permissions, TheShopManagerOffersItsUsedRightsOnly)
{
    TUserAccessOpenCart manager;
    manager.Initialize();
    QStringList captions;
    for (int i = 0; i < manager.Rows().Count(); ++i)
        captions << manager.Rows().Items(i)->Caption();
    EXPECT_EQ(captions,
        QStringList({QStringLiteral("Preferences"), QStringLiteral("Raw Table Editor"),
            QStringLiteral("Custom SQL"), QStringLiteral("Batch Data"),
            QStringLiteral("Categories & Products"), QStringLiteral("Customers"),
            QStringLiteral("Orders"), QStringLiteral("Custom Reports"),
            QStringLiteral("Bridge GET Operations"), QStringLiteral("Bridge POST Operations"),
            QStringLiteral("Backup"), QStringLiteral("Restore"), QStringLiteral("AutoBackup"),
            QStringLiteral("FTP Queue"), QStringLiteral("Addon Access"),
            QStringLiteral("Manufacturers"), QStringLiteral("Options"), QStringLiteral("Filters"),
            QStringLiteral("Attributes"), QStringLiteral("Pages")}));
    // A view/modify row: the modify right depends on the view right.
    TAccessRow* products = manager.Rows().Items(4);
    ASSERT_EQ(products->ItemCount(), 2);
    EXPECT_EQ(products->Items(0)->Caption(), QStringLiteral("View"));
    EXPECT_EQ(products->Items(1)->GridColumnIndex(), 3);
    EXPECT_TRUE(products->Items(0)->SubList().count(10));
    EXPECT_TRUE(products->Items(1)->ParentList().count(9));
    EXPECT_EQ(products->Items(2), nullptr);

    std::vector<int> unused;
    for (int right = 0; right < kPermissionCount; ++right) {
        if (!manager.GetRightIsUsed(right))
            unused.push_back(right);
    }
    EXPECT_EQ(unused,
        std::vector<int>(
            {15, 16, 19, 24, 25, 26, 27, 28, 29, 30, 31, 32, 35, 36, 37, 38, 42, 43, 44, 47}));
    // Right 33 has no row: only an administrator holds it.
    std::vector<int> offered;
    for (const auto& [right, item] : manager.RightItemList())
        offered.push_back(right);
    EXPECT_EQ(offered,
        std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 20, 21, 22, 23, 39,
            40, 41, 46, 101, 102, 105, 106, 107, 108, 113, 114, 115, 116}));

    // The window classes: a window of an unused right is never entered.
    EXPECT_EQ(manager.FormRight(QStringLiteral("TfmProducts")), 9);
    EXPECT_EQ(manager.FormRight(QStringLiteral("TfmViewBatchData")), 7);
    EXPECT_EQ(manager.FormRight(QStringLiteral("TfmUserAccessConsole")), 33);
    EXPECT_EQ(manager.FormRight(QStringLiteral("TfmReports")), std::nullopt);
    EXPECT_EQ(manager.FormRight(QStringLiteral("TfmErrorConsole")), std::nullopt);
    // A window registers its own class, also before the manager is made.
    RegisterAccessFormClass(QStringLiteral("TfmManufacturersOfThisTest"), 101);
    TUserAccessOpenCart later;
    later.Initialize();
    EXPECT_EQ(later.FormRight(QStringLiteral("TfmManufacturersOfThisTest")), 101);
}

TEST(Permissions, TheBuiltInAdministratorHoldsEveryNumberAndNobodyNone)
{
    TUserAccessOpenCart manager;
    manager.Initialize();
    ASSERT_TRUE(manager.LoggedIn());
    for (int right = -1; right <= 300; ++right)
        EXPECT_TRUE(manager.AccessGranted(right)) << right;
    EXPECT_TRUE(manager.FormAllowed(QStringLiteral("TfmProducts")));
    EXPECT_NO_THROW(manager.CheckAccessGranted(33));

    manager.ClearUserRightData();
    EXPECT_FALSE(manager.LoggedIn());
    for (int right = -1; right <= 300; ++right)
        EXPECT_FALSE(manager.AccessGranted(right)) << right;
    EXPECT_FALSE(manager.FormAllowed(QStringLiteral("TfmProducts")));
    EXPECT_TRUE(manager.FormAllowed(QStringLiteral("TfmNotGuarded")));
    try {
        manager.CheckAccessGranted(9);
        ADD_FAILURE() << "no EUserAccessDenied";
    } catch (const EUserAccessDenied& E) {
        EXPECT_EQ(ExceptionText(E),
            QStringLiteral("Insufficient access rights to perform requested operation\n"));
    }
}

}  // namespace tb
