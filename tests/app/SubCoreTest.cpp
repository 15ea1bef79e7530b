// The shop's reference lists on both OpenCart fixtures (real MariaDB): the
// statements load, the layouts list gains its empty row, the current shop
// language is corrected when it names a deleted language, and entity-change
// notices reload only the lists they concern.
#include "app/SubCore.h"

#include "model/EntityChangeKinds.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ManagerSettings.h"
#include "support/TestServer.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace tb {

using namespace tb::test;

namespace {

// One test parameter: an OpenCart fixture and the table prefix it is loaded with. The prefixes
// differ between the two runs, so a statement with a fixed prefix fails in at least one of them.
struct Shop {
    OpenCart version;
    const char* prefix;
};

void PrintTo(const Shop& s, std::ostream* os)
{
    *os << (s.version == OpenCart::V2302 ? "2.3.0.2/" : "3.0.3.8/") << s.prefix;
}

class SubCoreTest : public ::testing::TestWithParam<Shop> {
protected:
    void SetUp() override
    {
        // Both folders are redirected before the settings slot is created, so whatever it looks up
        // through these variables lands in the temporary home.
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + QStringLiteral("/data")).toUtf8());
        settings_.emplace();
        db_.loadOpenCart(GetParam().version, QString::fromLatin1(GetParam().prefix));
        const ServerAddress server = testServer();
        tb::TMySqlConnectOptions options;
        options.unixSocket = server.socket;
        options.user = server.user;
        options.password = server.password;
        options.database = db_.name();
        connection_.connect(options);
    }
    void TearDown() override { settings_.reset(); }

    TSubCoreQuery query()
    {
        return [this](const QString& sql) {
            ++statements_;
            return connection_.query(QString(sql).replace(
                QLatin1String("/*PREFIX*/"), QString::fromLatin1(GetParam().prefix)));
        };
    }
    QString table(const char* name) const
    {
        return u'`' + QString::fromLatin1(GetParam().prefix) + QString::fromLatin1(name) + u'`';
    }

    // Members are destroyed in reverse order: the connection goes before the scratch database, and
    // the temporary home goes last, after everything that may use its folders.
    QTemporaryDir home_;
    std::optional<TManagerSettingsSlot> settings_;
    ScratchDatabase db_{QStringLiteral("subcore")};
    tb::TMySqlConnection connection_;
    int statements_ = 0;
};

}  // namespace

TEST_P(SubCoreTest, LoadsEveryListAfterAReconnect)
{
    TSubCore core;
    int observed = 0;
    core.OnReconnectActions()->AddEvent(
        TNotifyEvent::FromFunction(nullptr, [&observed](QObject* sender) {
            EXPECT_NE(sender, nullptr);
            ++observed;
        }));
    core.ExecuteOnReconnectActions(query(), 30000);
    // Read straight after the call with no event loop in between, so the listener has to run
    // inside ExecuteOnReconnectActions.
    EXPECT_EQ(observed, 1);

    EXPECT_GT(core.Languages().RecordCount(), 0);
    // Locate answers a row index, so 0 means that language 1 is the first row, whose code is
    // checked next.
    EXPECT_EQ(core.Languages().Locate(1), 0);
    EXPECT_EQ(
        core.Languages().Value(0, QStringLiteral("code")).toString().left(2), QStringLiteral("en"));
    EXPECT_GT(core.Currencies().RecordCount(), 0);
    // Searches for the id found in row 0, which keeps the test free of a fixed currency id.
    EXPECT_GE(
        core.Currencies().Locate(core.Currencies().Value(0, QStringLiteral("currency_id"))), 0);
    EXPECT_FALSE(core.WeightClass().Value(0, QStringLiteral("unit")).toString().isEmpty());
    EXPECT_GT(core.Country().RecordCount(), 100);
    EXPECT_GT(core.OutOfStockStatus().RecordCount(), 0);
    EXPECT_FALSE(core.CustomerGroups().Value(0, QStringLiteral("name")).toString().isEmpty());
    // The category list is the exception: a reconnect leaves it closed.
    EXPECT_FALSE(core.CategoryList().IsOpen());

    const TReferenceList& layouts = core.LayOuts();
    const int last = layouts.RecordCount() - 1;
    // Requires at least two rows, so the shop's own layouts must be there besides the added one.
    // Stopping here also keeps an index of -1 out of the reads below.
    ASSERT_GT(last, 0);
    EXPECT_EQ(layouts.Value(last, QStringLiteral("layout_id")).toInt(), -1);
    EXPECT_TRUE(layouts.Value(last, QStringLiteral("name")).toString().isEmpty());
}

TEST_P(SubCoreTest, CurrentLanguageNamingADeletedLanguageIsReset)
{
    db_.exec(QStringLiteral("INSERT INTO %1 (language_id, name, code, locale, image, directory, "
                            "sort_order, status) VALUES (7, 'Deutsch', 'de-de', 'de', 'de.png', "
                            "'german', 2, 1)")
                 .arg(table("language")));
    db_.exec(QStringLiteral("DELETE FROM %1 WHERE language_id = 1").arg(table("language")));
    // The setting names the language just deleted, and it is stored before the reconnect because
    // the correction happens there. Language 7 is in the table by then and is the expected
    // replacement.
    ManagerSettings().SetIntegerSettings(QStringLiteral("CurrentLanguage"), 1);
    TSubCore core;
    core.ExecuteOnReconnectActions(query(), 30000);
    EXPECT_EQ(core.CurrentLanguageID(), 7);

    // A valid language stays.
    ManagerSettings().SetIntegerSettings(QStringLiteral("CurrentLanguage"), 7);
    core.ExecuteOnReconnectActions(query(), 30000);
    EXPECT_EQ(core.CurrentLanguageID(), 7);
}

TEST_P(SubCoreTest, EntityChangesReloadOnlyTheirLists)
{
    TSubCore core;
    core.ExecuteOnReconnectActions(query(), 30000);
    struct Case {
        TEntityChanges changes;
        int manufacturers, groups, attributes;
    };
    // The numbers are the expected rise in each list's load count. The first notice carries two
    // manufacturer kinds and still expects one reload, the third concerns two lists at once, and
    // the last concerns none of the three.
    const Case cases[] = {
        {TEntityChanges{kEntityChangeOldManufacturers, kEntityChangeManufacturer}, 1, 0, 0},
        {TEntityChanges{kEntityChangeOldCustomerGroups}, 0, 1, 0},
        {TEntityChanges{kEntityChangeAttributeGroup, kEntityChangeOldManufacturers}, 1, 0, 1},
        {TEntityChanges{kEntityChangeProductCategories, 2}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Counts are taken anew before each notice, so a case measures only its own reloads and
        // not those of the reconnect or of earlier cases.
        const int m = core.Manufacturers().LoadCount();
        const int g = core.CustomerGroups().LoadCount();
        const int a = core.AttributeGroups().LoadCount();
        // The notice goes through the shared publisher and never names the core, which must
        // therefore be alive and listening. The counts are compared at once, so the reload has to
        // be finished when PublishNow returns.
        PubSubEntityChange()->PublishNow(c.changes);
        EXPECT_EQ(core.Manufacturers().LoadCount() - m, c.manufacturers);
        EXPECT_EQ(core.CustomerGroups().LoadCount() - g, c.groups);
        EXPECT_EQ(core.AttributeGroups().LoadCount() - a, c.attributes);
    }
}

TEST(SubCoreIcons, TheCategoryTreesFolderPicturesComeFromTheImageList)
{
    QStringList asked;
    TSubCore::SetIconIndexLookup([&asked](const QString& AName) {
        asked << AName;
        // The size is read after the append, so the nth request gets n, except the orange folder,
        // which gets 7 wherever it comes. Category 1 was thus asked first, and 3 and 4 show that
        // the two empty folders were looked up separately despite sharing a picture.
        return AName == QLatin1String("si_folderopened_orange_16_png") ? 7 : int(asked.size());
    });
    TSubCore::CreateSubCore(nullptr);
    ASSERT_NE(SubCore()->AdditionalUnit(), nullptr);
    const TTbIconsIndexes icons = SubCore()->AdditionalUnit()->IconsIndexes();
    EXPECT_EQ(icons.Category, 1);
    EXPECT_EQ(icons.TopCategory, 7);
    EXPECT_EQ(icons.EmptyTopCategory, 3);
    EXPECT_EQ(icons.EmptyCategory, 4);
    EXPECT_EQ(asked.mid(2),
        (QStringList{QStringLiteral("si_folderopened_yellow_empty_16_png"),
            QStringLiteral("si_folderopened_yellow_empty_16_png")}));
    TSubCore::DestroySubCore();

    // The lookup is static and refers to the local list of names, so it has to be replaced before
    // this test returns. An empty one also serves the second half, where the index falls back to
    // -1.
    TSubCore::SetIconIndexLookup({});
    TSubCore::CreateSubCore(nullptr);
    EXPECT_EQ(SubCore()->AdditionalUnit()->IconsIndexes().Category, -1) << "no image list";
    TSubCore::DestroySubCore();
}

INSTANTIATE_TEST_SUITE_P(Shops, SubCoreTest,
    ::testing::Values(Shop{OpenCart::V2302, "oc_"}, Shop{OpenCart::V3038, "shop_"}));

}  // namespace tb
