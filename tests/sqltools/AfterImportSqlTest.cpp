// The stored queries an import runs after it has posted, through the SQL
// tools' adapter on the test shops: chosen names run in sorted order with
// the import's id lists and the values saved for each query (a product
// import's under the product parameter names), a missing or
// foreign query is logged and skipped, nothing runs without the adapter or
// the right; queries a configuration carries are installed only when the
// question picks them, an existing one replaced only then, a name that is
// no file name never.

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/AfterImportSqlService.h"
#include "importexport/products/engine/AfterProductImportCustomSqlManager.h"
#include "sqltools/AfterImportSqlAdapter.h"
#include "sqltools/CustomSqlManager.h"
#include "support/AllowAllUserAccess.h"
#include "support/ClientRows.h"
#include "support/StoreConnectionTestSupport.h"

#include "foundation/Base64.h"
#include "foundation/IdList.h"
#include "foundation/StringList.h"
#include "foundation/UserRights.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

namespace tb {

namespace {

// The import of a test entity whose after-import queries use text parameters.
class TTestAfterImportSqls : public TAfterImportCustomSqlManager {
public:
    using TAfterImportCustomSqlManager::TAfterImportCustomSqlManager;
    // The four names are given bare here, while a query writes them as :`strn.Inserted` and so on.
    // The texts in the tests below have to spell them the same way.
    QString GetInsertedIdsParamName() const override { return QStringLiteral("strn.Inserted"); }
    QString GetUpdatedIdsParamName() const override { return QStringLiteral("strn.Updated"); }
    QString GetImportedIdsParamName() const override { return QStringLiteral("strn.Imported"); }
    QString GetSkippedIdsParamName() const override { return QStringLiteral("strn.Skipped"); }
    // Queries stored under another relation are refused at the run. The first test relies on this
    // with a csrSimple query.
    TCustomSqlRelation GetCustomSqlRelation() const override { return csrAfterImportProducts; }
};

// Goes through the list's own SaveToString, so the tests hand over saved values without spelling
// out their text form.
QString ParamValuesFor(const QString& ASql, const QString& AName, const QString& AValue)
{
    TCustomSqlToParamValuesList list;
    TCustomSqlToParamValues entry;
    entry.CustomSqlName = ASql;
    entry.ParamValues.Add(AName, AValue);
    list.append(entry);
    return list.SaveToString();
}

}  // namespace

// Runs against a scratch shop database and a query folder of its own for each test. The manager,
// the service, the rights and the connection source are process-wide, so SetUp installs them and
// TearDown has to take them all out again.
class AfterImportSqlTest : public StoreConnectionTest,
                           public ::testing::WithParamInterface<test::OpenCart> {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        ASSERT_TRUE(Folder.isValid());
        Db = std::make_unique<test::ScratchDatabase>(QStringLiteral("aisql"));
        Db->loadOpenCart(GetParam());
        // The queries under test write into this table. The auto-increment n records the order in
        // which rows arrive, so reading by n shows both what ran and in which order.
        Db->exec(QStringLiteral("CREATE TABLE x (n INT AUTO_INCREMENT PRIMARY KEY, v TEXT)"));
        TConfigItem* item = profile(QStringLiteral("direct"), Db->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        Connection = connectionFor(QStringLiteral("direct"));
        Connection->Connect();
        // Hands out a plain pointer that Connection goes on owning, and the lambda holds this. The
        // source must therefore be cleared before Connection or the fixture goes away.
        SetCustomSqlConnectionSource([this] { return Connection.get(); });
        UseFolder(Folder.path() + QStringLiteral("/Custom_SQL"));
        RegisterAfterImportSqlService();
        // The user may do everything by default; a test about rights puts a denying service in its
        // place.
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
    }
    void TearDown() override
    {
        // Everything that can reach Connection is unregistered first, then the connection goes,
        // and the database it is open on comes last.
        SetAfterImportSqlService(nullptr);
        SetUserAccessService(nullptr);
        SetCustomSqlManager(nullptr);
        SetCustomSqlConnectionSource({});
        Connection.reset();
        Db.reset();
        StoreConnectionTest::TearDown();
    }
    // Swaps the process-wide manager for one over another folder. mkpath creates missing parents
    // too, so a nested path such as Other/Custom_SQL works in one call.
    void UseFolder(const QString& APath)
    {
        QDir().mkpath(APath);
        SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(APath));
    }
    // The query goes to whichever manager is current, so the last UseFolder call decides which
    // folder receives it.
    void Query(const QString& AName, const QString& AText, TCustomSqlRelation ARelation)
    {
        TCustomSql* sql = CustomSqlManager().AddCustomSql(AName);
        sql->SetSql(AText);
        sql->Save();
        sql->SetCustomSqlRelation(ARelation);
    }
    // Reads with the test client instead of Connection, so the check does not lean on the
    // connection the queries ran through.
    QStringList XValues()
    {
        QStringList values;
        for (const QStringList& row :
            test::MariadbClientRows(Db->name(), QStringLiteral("SELECT v FROM x ORDER BY n")))
            values << row.value(0);
        return values;
    }

    // Members are destroyed in reverse order: the connection before its database, the folder last.
    // That is also the order TearDown follows.
    QTemporaryDir Folder;
    std::unique_ptr<test::ScratchDatabase> Db;
    std::unique_ptr<TTbConnection> Connection;
};

TEST_P(AfterImportSqlTest, ChosenQueriesRunSortedWithTheIdListsAndTheirSavedValues)
{
    // Two statements in one query. The first writes one row for each parameter, five in all; the
    // second uses the imported list inside FIND_IN_SET, which works only if the list arrives as a
    // single comma-separated text without spaces.
    Query(QStringLiteral("b_ids"),
        QStringLiteral("INSERT INTO x (v) VALUES (:`strn.Inserted`), (:`strn.Updated`), "
                       "(:`strn.Imported`), (:`strn.Skipped`), (:`strn.Saved`);\n"
                       "UPDATE /*PREFIX*/manufacturer SET sort_order = 71 "
                       "WHERE FIND_IN_SET(manufacturer_id, :`strn.Imported`)"),
        csrAfterImportProducts);
    // Created after b_ids yet expected to run before it, so creation order cannot be mistaken for
    // sorted order.
    Query(QStringLiteral("a_first"), QStringLiteral("INSERT INTO x (v) VALUES ('first')"),
        csrAfterImportProducts);
    Query(QStringLiteral("c_other_kind"), QStringLiteral("INSERT INTO x (v) VALUES ('never')"),
        csrSimple);
    // Ids of real manufacturers, because the UPDATE in b_ids has to hit existing rows.
    const QList<QStringList> ids = test::MariadbClientRows(Db->name(),
        QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer ORDER BY manufacturer_id "
                       "DESC LIMIT 2"));
    // Must be fatal, as both rows are indexed further down.
    ASSERT_EQ(ids.size(), 2);

    // Chosen in another order, with a name that is gone: the configuration
    // gives them back sorted, the values of the gone one dropped.
    TStringList config;
    {
        TTestAfterImportSqls chooser;
        // b_ids is chosen twice. Five names go in and four come out, so duplicates are dropped as
        // well.
        chooser.SetCustomSqls({QStringLiteral("c_other_kind"), QStringLiteral("b_ids"),
            QStringLiteral("gone"), QStringLiteral("a_first"), QStringLiteral("b_ids")});
        TCustomSqlToParamValuesList saved;
        saved.LoadFromString(ParamValuesFor(
            QStringLiteral("b_ids"), QStringLiteral("strn.Saved"), QStringLiteral("kept")));
        // Values saved for a query that does not exist. Its name survives in the list of chosen
        // queries, so the run can log it, but these values must not come back.
        TCustomSqlToParamValues goneValues;
        goneValues.CustomSqlName = QStringLiteral("gone");
        goneValues.ParamValues.Add(QStringLiteral("strn.Saved"), QStringLiteral("x"));
        saved.append(goneValues);
        chooser.SetCustomSqlToParamValues(saved.SaveToString());
        chooser.SaveSettings(config, false);
    }
    // A second object, so that whatever is checked from here on has travelled through the
    // configuration and is not left over from the chooser.
    TTestAfterImportSqls manager;
    manager.LoadSettings(config, false);
    EXPECT_EQ(manager.CustomSqls(),
        (QStringList{QStringLiteral("a_first"), QStringLiteral("b_ids"),
            QStringLiteral("c_other_kind"), QStringLiteral("gone")}));
    TCustomSqlToParamValuesList kept;
    kept.LoadFromString(manager.CustomSqlToParamValues());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).CustomSqlName, QStringLiteral("b_ids"));

    // Inserted and skipped stay empty on purpose, to show what an empty list becomes in a query.
    TIdList inserted;
    TIdList updated;
    TIdList skipped;
    updated.Add(ids.at(0).at(0).toInt());
    updated.Add(ids.at(1).at(0).toInt());
    // The lists are passed by address and are locals that outlive both runs below. No imported
    // list is set: the manager puts it together from the inserted and the updated ids.
    manager.SetInsertedIds(&inserted);
    manager.SetUpdatedIds(&updated);
    manager.SetSkippedIds(&skipped);
    // False does not mean that nothing ran. The run carries on past a query it cannot execute, and
    // a_first and b_ids have still written their rows.
    EXPECT_FALSE(manager.ExecuteSqls());  // one missing, one of another kind
    const QString sorted = updated.ToString();
    // One row from a_first, then five from b_ids. An empty list arrives as the text Null, and the
    // imported list joins both parts: with updated ids 8 and 9 it would read "Null,8,9".
    EXPECT_EQ(XValues(),
        (QStringList{QStringLiteral("first"), QStringLiteral("Null"), sorted,
            QStringLiteral("Null,") + sorted, QStringLiteral("Null"), QStringLiteral("kept")}));
    // Exactly the two updated rows. The word Null at the head of the imported list matches no
    // manufacturer id.
    EXPECT_EQ(
        Db->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE sort_order = 71"))
            .toInt(),
        2);
    const QStringList& log = manager.Log();
    const auto at = [&log](const QString& ALine) { return log.indexOf(ALine); };
    // indexOf gives -1 for a line that is not there, and -1 would pass the "less than" check that
    // follows. Hence the fatal check first.
    ASSERT_GE(at(QStringLiteral("Executing after import custom SQL: a_first")), 0)
        << log.join(u'\n').toStdString();
    EXPECT_LT(at(QStringLiteral("Executing after import custom SQL: a_first")),
        at(QStringLiteral("Executing after import custom SQL: b_ids")));
    // The reason stands directly below the heading of its query. If the reason were not logged,
    // the left side would be -1 while the right side is never below 0, so the check cannot pass by
    // accident.
    EXPECT_EQ(at(QStringLiteral("Custom SQL type incorrect")),
        at(QStringLiteral("Executing after import custom SQL: c_other_kind")) + 1);
    EXPECT_EQ(at(QStringLiteral("Custom SQL not found")),
        at(QStringLiteral("Executing after import custom SQL: gone")) + 1);

    // A second run logs only itself.
    Db->exec(QStringLiteral("DELETE FROM x"));
    // The id lists set earlier stay in place; only the choice changes. With nothing to skip this
    // time the result is true.
    manager.SetCustomSqls({QStringLiteral("a_first")});
    EXPECT_TRUE(manager.ExecuteSqls());
    EXPECT_EQ(manager.Log().count(QStringLiteral("Executing after import custom SQL: a_first")), 1);
    EXPECT_EQ(XValues(), QStringList{QStringLiteral("first")});
}

TEST_P(AfterImportSqlTest, QueriesAfterAProductImportReceiveItsProductLists)
{
    // Stored under the same relation as in the test above. What differs is the manager: the real
    // one of the product import, which supplies the prod. names itself.
    Query(QStringLiteral("product_lists"),
        QStringLiteral("INSERT INTO x (v) VALUES (:`prod.ImpAddProd`), (:`prod.ImpModProd`), "
                       "(:`prod.ImpProd`), (:`prod.ImpSkipProd`)"),
        csrAfterImportProducts);
    TAfterProductImportCustomSqlManager manager;
    manager.SetCustomSqls({QStringLiteral("product_lists")});
    TIdList inserted;
    TIdList updated;
    TIdList skipped;
    // The ids need not exist in the shop, since the query only writes the lists down as text.
    inserted.Add(qint32(51));
    updated.Add(qint32(28));
    updated.Add(qint32(40));
    skipped.Add(qint32(33));
    manager.SetInsertedIds(&inserted);
    manager.SetUpdatedIds(&updated);
    manager.SetSkippedIds(&skipped);
    // The imported list is the inserted ids followed by the updated ones, "51" and "28,40" giving
    // "51,28,40", so it is not sorted as a whole.
    EXPECT_TRUE(manager.ExecuteSqls()) << manager.Log().join(u'\n').toStdString();
    EXPECT_EQ(XValues(),
        (QStringList{QStringLiteral("51"), QStringLiteral("28,40"), QStringLiteral("51,28,40"),
            QStringLiteral("33")}));
}

TEST_P(AfterImportSqlTest, NothingRunsWithoutTheServiceOrTheRight)
{
    Query(QStringLiteral("a_first"), QStringLiteral("INSERT INTO x (v) VALUES ('first')"),
        csrAfterImportProducts);
    TTestAfterImportSqls manager;
    manager.SetCustomSqls({QStringLiteral("a_first")});

    // Undoes the registration SetUp made. The log then holds the one line about the service and no
    // heading for a query.
    SetAfterImportSqlService(nullptr);
    EXPECT_FALSE(manager.ExecuteSqls());
    EXPECT_EQ(
        manager.Log(), QStringList{QStringLiteral("After import custom SQL is not available")});

    // The service comes back, so that the denied right is the only thing left to stop the second
    // run.
    RegisterAfterImportSqlService();
    auto deny = std::make_shared<test::DenyOneUserAccess>();
    deny->Denied = kCustomSqlRight;
    SetUserAccessService(deny);
    EXPECT_FALSE(manager.ExecuteSqls());
    // A size of one also shows that the line of the first run has gone. It has to be fatal because
    // of the at(0) below.
    ASSERT_EQ(manager.Log().size(), 1);
    EXPECT_TRUE(manager.Log().at(0).contains(QStringLiteral("Insufficient access rights")));
    // Checked once at the end, so it covers both refused runs.
    EXPECT_TRUE(XValues().isEmpty());
}

TEST_P(AfterImportSqlTest, CarriedQueriesAreInstalledOnlyWhenTheQuestionPicksThem)
{
    // Three different texts are used in this test, fresh, shared and own, so the text found
    // afterwards tells where a query came from.
    const QString fresh = QStringLiteral("INSERT INTO x (v) VALUES ('carried')");
    const QString shared = QStringLiteral("INSERT INTO x (v) VALUES ('from the file')");
    Query(QStringLiteral("carried_new"), fresh, csrAfterImportProducts);
    Query(QStringLiteral("shared_name"), shared, csrAfterImportProducts);
    TStringList config;
    {
        TTestAfterImportSqls exporter;
        exporter.SetCustomSqls({QStringLiteral("carried_new"), QStringLiteral("shared_name")});
        // True makes the configuration carry the queries' contents besides their names; they are
        // read back below from the CustomActionsContent value.
        exporter.SaveSettings(config, true);
    }
    // A name that cannot be a file name, carried as well.
    const QString content =
        CustomSqlManager().FindCustomSql(QStringLiteral("carried_new"))->SaveToString();
    TStringList carried;
    // The carried value is Base64 over lines of the form name=content. The test unpacks it, adds a
    // line and packs it again in the same form.
    carried.SetText(Base64ToUnicode(
        config.Values(QStringLiteral("TAfterImportCustomSqlManager_CustomActionsContent"))));
    // The content is that of a valid query, so only the name can be the reason for a refusal.
    carried.Add(QStringLiteral("../evil=") + content);
    config.SetValues(QStringLiteral("TAfterImportCustomSqlManager_CustomActionsContent"),
        UnicodeToBase64(carried.Text()));

    // The other installation: a query of the shared name with its own text.
    const QString other = Folder.path() + QStringLiteral("/Other/Custom_SQL");
    // From here on the current manager knows neither of the two queries stored above. Only
    // shared_name is added again, with the text own.
    UseFolder(other);
    const QString own = QStringLiteral("INSERT INTO x (v) VALUES ('own')");
    Query(QStringLiteral("shared_name"), own, csrAfterImportProducts);
    // Looks the query up afresh on every call, because an import may have added or replaced it. A
    // query that is not there gives an empty text.
    const auto text = [](const QString& AName) {
        TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
        return sql == nullptr ? QString() : sql->Sql().trimmed();
    };

    struct Case {
        const char* name;
        bool ask;
        QStringList picked;
        QString carriedNew;  // its text afterwards; empty: not there
        QString sharedName;
        bool denied = false;  // the user may not run custom SQL: not even asked
    };
    const QStringList all{QStringLiteral("carried_new"), QStringLiteral("shared_name")};
    // The cases build on one another, as all of them work on the same folder. The fourth installs
    // carried_new, which is why the fifth expects it although it picks only shared_name.
    // Reordering them changes the expected texts.
    const Case cases[] = {
        {"no question (a scheduled run)", false, {}, {}, own},
        {"nothing picked", true, {}, {}, own},
        {"all picked without the right", true, all, {}, own, true},
        {"the new one and the bad name", true,
            {QStringLiteral("carried_new"), QStringLiteral("../evil")}, fresh, own},
        {"the existing one too", true, {QStringLiteral("shared_name")}, fresh, shared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto deny = std::make_shared<test::DenyOneUserAccess>();
        deny->Denied = kCustomSqlRight;
        // Only the case marked denied gets the denying service. The others set the permissive one
        // again, since the service outlasts a loop pass.
        if (c.denied)
            SetUserAccessService(deny);
        else
            SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        TTestAfterImportSqls importer;
        QList<TCarriedCustomSql> asked;
        // Without a handler there is nobody to ask, and nothing is installed.
        if (c.ask)
            importer.SetOnAskInstallCarriedSqls([&](const QList<TCarriedCustomSql>& ASqls) {
                asked = ASqls;
                return c.picked;
            });
        importer.LoadSettings(config, true);
        // All three are listed whatever the rights or the answer, including the one with the bad
        // name.
        EXPECT_EQ(importer.CarriedSqls().size(), 3);
        if (c.ask && !c.denied) {
            ASSERT_EQ(asked.size(), 3);
            EXPECT_EQ(asked.at(0).Name, QStringLiteral("carried_new"));
            EXPECT_EQ(asked.at(0).SqlText.trimmed(), fresh);
            EXPECT_EQ(asked.at(1).Name, QStringLiteral("shared_name"));
            // Checked for shared_name only: carried_new does not exist at first but does by the
            // last case, so its flag has no single expected value.
            EXPECT_TRUE(asked.at(1).Exists);
            EXPECT_EQ(asked.at(1).SqlText.trimmed(), shared);
        }
        if (c.denied)
            EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(text(QStringLiteral("carried_new")), c.carriedNew);
        EXPECT_EQ(text(QStringLiteral("shared_name")), c.sharedName);
        // Where the bad name would lead if it were simply joined to the query folder: one level
        // up, into Other.
        EXPECT_FALSE(QFile::exists(other + QStringLiteral("/../evil.sql")));
        // The choice itself is loaded in every case, even when no query was installed. The added
        // line does not enter it, as it was never a chosen name.
        EXPECT_EQ(importer.CustomSqls(),
            (QStringList{QStringLiteral("carried_new"), QStringLiteral("shared_name")}));
    }
}

// Every TEST_P above runs once for each shop fixture, with a fresh database both times.
INSTANTIATE_TEST_SUITE_P(BothFixtures, AfterImportSqlTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace tb
