// The edit-model tree of a product with one description child per store
// language, on both shop fixtures: single edit, mass edit, inserts, deletes
// in chunks, and failures reaching the caller; every outcome is read back
// from the server.
#include "ProductEditTestModels.h"
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "model/ChangeScriptRunner.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::ProductDescriptionEditModel;
using tb::modeltest::ProductEditModel;
using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Fixture run once per shop version. It sets up known rows, builds the product model over them and
// counts the post events, so that a test can compare what the model says with what the server
// holds.
class EditModelTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        auto& db = shop->db;
        // An empty mode turns strict checking off, so the inserts below may leave out columns that
        // have no default.
        db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
        db.exec(QStringLiteral("DELETE FROM oc_product"));
        db.exec(QStringLiteral("DELETE FROM oc_product_description"));
        // Leaves language 1, and the insert after it adds language 4, so the model has exactly two
        // languages to make children for. The gap in the ids shows up code that takes a position
        // for an id.
        db.exec(QStringLiteral("DELETE FROM oc_language WHERE language_id <> 1"));
        db.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (4, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        // Creates products 1 to 20, with model M1 to M20 and the quantity equal to the id. The
        // largest id, 20, is what the insert tests count on.
        db.exec(QStringLiteral(
            "INSERT INTO oc_product (product_id, model, quantity, price, date_added) "
            "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 20) "
            "SELECT n, CONCAT('M', n), n, 10, '2024-01-01' FROM s"));
        // The join has no condition, so each of the 20 products is paired with both languages,
        // which gives 40 rows named like P7-4.
        db.exec(QStringLiteral(
            "INSERT INTO oc_product_description (product_id, language_id, name) "
            "SELECT product_id, l.language_id, CONCAT('P', product_id, '-', l.language_id) "
            "FROM oc_product JOIN oc_language l"));
        // The program's own session settings.
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
        // The model comes last, because its children depend on the languages set up above.
        model.reset(TSharedModelEditDataBase::CreateModel<ProductEditModel>(&shop->ci));
        // Counts the events that Post and Delete raise. A test that sets its own handler replaces
        // this one and has to count for itself.
        model->SetOnPostChangesEvent([this](TSharedModelEditDataBase&) { ++posts; });
    }

    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }
    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }

    ProductDescriptionEditModel* Description(int ALanguage)
    {
        return model->GetChildByLanguage<ProductDescriptionEditModel>(ALanguage);
    }

    // Members are destroyed in reverse order, so the model goes before the shop whose connection
    // information it was created with.
    std::unique_ptr<Shop> shop;
    std::unique_ptr<ProductEditModel> model;
    int posts = 0;
};

TEST_P(EditModelTest, TheTreeHasOneDescriptionChildPerLanguageSharingTheRootsState)
{
    ASSERT_EQ(model->Children().size(), 2);
    ASSERT_NE(Description(1), nullptr);
    ASSERT_NE(Description(4), nullptr);
    // The shared change manager and applier are what let one Post on the root write the changes of
    // the children too.
    for (TSharedModelEditDataBase* child : model->Children()) {
        EXPECT_EQ(child->Root(), model.get());
        EXPECT_EQ(&child->cm(), &model->cm());
        EXPECT_EQ(&child->Applier(), &model->Applier());
    }
    EXPECT_EQ(model->SelectSQL().toStdString(),
        "SELECT t.* FROM `oc_product` AS t WHERE t.`product_id` = :product_id ;");
    EXPECT_TRUE(model->HasField(QStringLiteral("model")));
    EXPECT_FALSE(model->HasField(QStringLiteral("name")));
}

TEST_P(EditModelTest, SingleEditWritesTheChangedColumnsOfTheRootAndOneLanguage)
{
    model->StartEditing(7, false);
    ASSERT_FALSE(model->IsInserting());
    EXPECT_EQ(model->GetRecordCaption(), QStringLiteral("M7"));
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("it's \\ new"));
    // The seeded quantity of product 7 is 7, so this write must not add a column to the UPDATE.
    model->SetFieldValue(QStringLiteral("quantity"), 7);  // unchanged: no column
    Description(4)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Neu"));
    EXPECT_TRUE(model->FieldIsChanged(QStringLiteral("model")));
    EXPECT_FALSE(model->FieldIsChanged(QStringLiteral("quantity")));

    const QList<TDataChangeItem> changes = model->GetChanges();
    ASSERT_EQ(changes.size(), 2);
    // The child's statement comes before the root's, and neither names an unchanged column. The
    // quote and the backslash must both be escaped, or the text would end early or lose a
    // character.
    EXPECT_EQ(model->Applier().GetSQL(changes).toStdString(),
        "UPDATE `oc_product_description` SET `name`='Neu'"
        " WHERE ( (`product_id` = '7') AND (`language_id` = '4') );\n"
        "UPDATE `oc_product` SET `model`='it\\'s \\\\ new' WHERE (`product_id` = '7');\n");

    model->Post();
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(model->GetModified());
    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 7")),
        QStringLiteral("it's \\ new"));
    EXPECT_EQ(
        Text(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 7 AND language_id = 4")),
        QStringLiteral("Neu"));
    EXPECT_EQ(
        Text(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 7 AND language_id = 1")),
        QStringLiteral("P7-1"));
    // One of the 20 models was renamed and no longer starts with M, so 19 remain; a lower count
    // would mean that the UPDATE reached other rows.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model LIKE 'M%'")), 19);
}

TEST_P(EditModelTest, TheSameIdsLoadOnceUnlessForced)
{
    model->StartEditing(3, false);
    // Changes the row behind the model's back. A second start on the same id keeps the loaded M3,
    // and the forced one reads the row again.
    shop->db.exec(QStringLiteral("UPDATE oc_product SET model = 'ELSEWHERE' WHERE product_id = 3"));
    model->StartEditing(3, false);
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("model")), QVariant(QStringLiteral("M3")));
    model->StartEditing(3, true);
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("model")), QVariant(QStringLiteral("ELSEWHERE")));
    EXPECT_EQ(
        Description(4)->GetFieldValue(QStringLiteral("name")), QVariant(QStringLiteral("P3-4")));
}

TEST_P(EditModelTest, MassEditOfThreeIdsWritesOneUpdatePerId)
{
    // The ids are given out of order and come back sorted. With several of them there is no single
    // id, so Id is null.
    model->SetIdList({9, 3, 5});
    model->StartEditing(false);
    EXPECT_EQ(model->IdList(), (QList<int>{3, 5, 9}));
    EXPECT_FALSE(model->IsSingleEditMode());
    EXPECT_TRUE(model->Id().isNull());
    // The seeded quantities end at 20, so rows holding 42 can come from this edit alone.
    model->SetFieldValue(QStringLiteral("quantity"), 42);
    Description(1)->SetFieldValue(QStringLiteral("meta_title"), QStringLiteral("Sale"));

    const QString script = model->Applier().GetSQL(model->GetChanges());
    // One change on the model becomes one UPDATE per id, and the child's change does the same for
    // its language: three and three, with no insert or delete among them.
    EXPECT_EQ(script.count(QStringLiteral("UPDATE `oc_product` SET `quantity`=42 WHERE")), 3);
    EXPECT_EQ(script.count(QStringLiteral("UPDATE `oc_product_description`")), 3);
    EXPECT_EQ(script.count(QStringLiteral("INSERT")) + script.count(QStringLiteral("DELETE")), 0);

    model->Post();
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(product_id ORDER BY product_id) FROM "
                                  "oc_product WHERE quantity = 42")),
        QStringLiteral("3,5,9"));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(product_id, '-', language_id) FROM "
                                  "oc_product_description WHERE meta_title = 'Sale'")),
        QStringLiteral("3-1,5-1,9-1"));
}

TEST_P(EditModelTest, InsertWithANegativeIdTakesTheLargestIdPlusOne)
{
    model->Insert(-1);
    // The largest seeded id is 20, so the new one is 21. The id is known before the post, which
    // lets the children use it in their own rows.
    ASSERT_EQ(model->Id(), QVariant(21));
    EXPECT_TRUE(model->IsInserting());
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("NEW"));
    Description(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("New one"));
    Description(4)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Neues"));
    model->Post();

    // The test doesn't set date_added, and the seeded rows hold another date, so the value read
    // here must have been supplied with the insert.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(model, '|', date_added) FROM oc_product "
                                  "WHERE product_id = 21")),
        QStringLiteral("NEW|2024-01-02 03:04:05"));
    EXPECT_EQ(
        Text(QStringLiteral("SELECT GROUP_CONCAT(language_id, ':', name ORDER BY "
                            "language_id) FROM oc_product_description WHERE product_id = 21")),
        QStringLiteral("1:New one,4:Neues"));

    // With no change at all the new record is still written.
    model->Insert(-1);
    EXPECT_EQ(model->Id(), QVariant(22));
    model->Post();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = 22")), 1);

    // Batch mode counts up without asking the server.
    model->SetIsIdle(true);
    model->Insert(-1);
    EXPECT_EQ(model->Id(), QVariant(23));
    shop->db.exec(QStringLiteral("INSERT INTO oc_product (product_id, model) VALUES (50, 'x')"));
    // The server now holds id 50, and asking it would give 51. The expected 24 shows that the
    // model counts on from its own 23.
    model->Insert(-1);
    EXPECT_EQ(model->Id(), QVariant(24));
    // Writing Null counts in batch mode, even over a Null.
    model->SetFieldValue(QStringLiteral("location"), QVariant());
    bool nullWritten = false;
    for (const TDataChangeItem& item : model->GetChanges())
        for (const TFieldChange& change : item.Changes)
            nullWritten = nullWritten
                || (change.Field == QStringLiteral("location") && change.NewValue.isNull());
    EXPECT_TRUE(nullWritten);
}

TEST_P(EditModelTest, ANewIdTakenMeanwhileIsReadAgainWhenTheInsertIsPosted)
{
    model->Insert(-1);
    ASSERT_EQ(model->Id(), QVariant(21));
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("MINE"));
    Description(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Mine"));
    // Another session takes the id before the post.
    shop->db.exec(
        QStringLiteral("INSERT INTO oc_product (product_id, model) VALUES (21, 'THEIRS')"));
    // Id 21 is taken by now, so the post moves the new record to 22, and the description row has
    // to follow: its id must be 22 as well.
    model->Post();
    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 21")),
        QStringLiteral("THEIRS"));
    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 22")),
        QStringLiteral("MINE"));
    EXPECT_EQ(
        Text(QStringLiteral(
            "SELECT GROUP_CONCAT(product_id) FROM oc_product_description WHERE name = 'Mine'")),
        QStringLiteral("22"));

    // An id the caller chose stays what it is, even below the largest.
    shop->db.exec(QStringLiteral("DELETE FROM oc_product WHERE product_id = 5"));
    model->Insert(-1);
    // Product 5 no longer exists, so starting on it turns into an insert under that id. Taking the
    // next free id here would give 23 and lose the caller's choice.
    model->StartEditing(5, false);
    ASSERT_TRUE(model->IsInserting());
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("CHOSEN"));
    model->Post();
    EXPECT_EQ(Text(QStringLiteral("SELECT product_id FROM oc_product WHERE model = 'CHOSEN'")),
        QStringLiteral("5"));
}

TEST_P(EditModelTest, ADuplicateKeyReachesTheCallerAndTheChangesStayPending)
{
    model->Insert(-1);
    ASSERT_EQ(model->Id(), QVariant(21));
    // Another session writes a description row under the key the new one needs.
    shop->db.exec(QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, "
                                 "name) VALUES (21, 4, 'old')"));
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("NEW"));
    Description(4)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Neu"));
    // A try block is used because the checks need the exception's details; FAIL catches the case
    // where nothing is thrown.
    try {
        model->Post();
        FAIL() << "the post succeeded";
    } catch (const ESqlScriptError& e) {
        EXPECT_TRUE(e.IsDuplicateKey()) << e.message().toStdString();
        // The description's INSERT runs first, so the product's never ran.
        EXPECT_EQ(e.FailedStatement(), 1);
        EXPECT_EQ(e.StatementCount(), 2);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Statement 1 of 2 failed")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("Nothing was changed")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("INSERT INTO `oc_product_description`")));
    }
    // A failed post raises no event and writes no product, and both changes stay pending, so the
    // caller can still correct them and post again.
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = 21")), 0);
    EXPECT_TRUE(model->GetModified());
    EXPECT_EQ(model->GetChanges().size(), 2);
    EXPECT_EQ(
        Text(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 21 AND language_id = 4")),
        QStringLiteral("old"));
}

TEST_P(EditModelTest, DeletingA1001IdsRunsThreeChunksWithAnEventEach)
{
    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_product (product_id, model) "
        "WITH RECURSIVE s(n) AS (SELECT 1000 UNION ALL SELECT n + 1 FROM s WHERE n < 2000) "
        "SELECT n, 'DEL' FROM s"));
    shop->db.exec(
        QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, name) "
                       "SELECT product_id, l.language_id, 'DEL' FROM oc_product "
                       "JOIN oc_language l WHERE model = 'DEL'"));
    QList<int> ids;
    // Both ends are included, which makes 1001 ids, one more than two full chunks of 500.
    for (int id = 1000; id <= 2000; ++id)
        ids.append(id);
    model->SetIdList(ids);
    QList<int> chunkSizes;
    model->SetOnPostChangesEvent([&](TSharedModelEditDataBase& m) {
        ++posts;
        // The ids of a chunk stand in one value, separated by commas, so their number is the
        // commas plus one: 499 commas mean 500 ids.
        chunkSizes.append(
            m.Applier().LastChanges().first().IDs.first().Value.toString().count(u',') + 1);
    });
    EXPECT_TRUE(model->Delete());
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(chunkSizes, (QList<int>{500, 500, 1}));
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'DEL'")), 0);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_description WHERE name = 'DEL'")), 0);
    // The 20 seeded products and their 40 descriptions must remain, which shows that no chunk
    // deleted beyond its own ids.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product")), 20);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_description")), 40);
}

TEST_P(EditModelTest, AFailingDeleteIsReportedToTheCaller)
{
    // Renaming the child table makes its DELETE fail on the server. Unlike Post, which throws,
    // Delete returns false and leaves the reason in LastError.
    shop->db.exec(QStringLiteral("RENAME TABLE oc_product_description TO oc_pd_away"));
    model->SetIdList({1, 2});
    EXPECT_FALSE(model->Delete());
    EXPECT_TRUE(model->LastError().contains(QStringLiteral("oc_product_description")))
        << model->LastError().toStdString();
    EXPECT_EQ(posts, 0);
    // Restores the name that the setup statements use. The checks above are EXPECT and not ASSERT,
    // so this line is reached even when one of them fails.
    shop->db.exec(QStringLiteral("RENAME TABLE oc_pd_away TO oc_product_description"));
}

TEST_P(EditModelTest, DiscardingAndCancellingDropThePendingChanges)
{
    model->StartEditing(4, false);
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("X"));
    Description(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Y"));
    // Discarding on a child drops that child's changes and leaves the root's, so one item for
    // product remains.
    Description(1)->DiscardChanges();
    const QList<TDataChangeItem> left = model->GetChanges();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().Table, QStringLiteral("product"));
    // Set back to the loaded value: nothing left to write.
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("M4"));
    EXPECT_FALSE(model->GetModified());
    model->SetFieldValue(QStringLiteral("model"), QStringLiteral("Z"));
    // Cancel drops the pending Z, so the post after it has nothing to write and the server still
    // holds M4.
    model->Cancel();
    EXPECT_FALSE(model->GetModified());
    model->Post();  // nothing to write still raises the event
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 4")),
        QStringLiteral("M4"));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, EditModelTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The suffix becomes part of the test name, where GoogleTest accepts letters, digits and
        // underscores and needs a different one for each parameter.
        return AInfo.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

}  // namespace

}  // namespace tb
