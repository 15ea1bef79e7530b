// The product import's category and manufacturer resolvers on both shop
// fixtures: paths, names and ids resolved against the shop's names (stored
// escaped), missing categories and manufacturers created once per run with
// every row the shop's admin writes and the id of their INSERT, a failed
// creation giving no id and leaving nothing behind, a rejected row's
// creations taken out again, and category paths that never loop.

#include "importexport/products/engine/ModelAgentOfCategories.h"
#include "importexport/products/engine/ModelAgentOfManufacturers.h"

#include "TestEntityShop.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "support/ShopLanguages.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

namespace {

using namespace Qt::StringLiterals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

class ImportResolversTest : public TestEntityShop, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        OpenShop(GetParam());
        ci_ = std::make_unique<TOCConnectionInfo>();
        ci_->Initialize(*main_);
    }
    void TearDown() override
    {
        ci_.reset();
        TestEntityShop::TearDown();
    }

    std::unique_ptr<TModelAgentOfCategories> Categories(
        TCategoryIDMethod AMethod = cimPath, bool ACreate = true)
    {
        return std::make_unique<TModelAgentOfCategories>(
            *main_, ci_->StoreVersion(), AMethod, u"|"_s, ACreate, Languages());
    }
    QList<int> Languages()
    {
        QList<int> ids;
        for (const QStringList& row :
            db_->connection().rows(u"SELECT language_id FROM oc_language ORDER BY language_id"_s))
            ids.append(row.at(0).toInt());
        return ids;
    }
    int Rows(const QString& ATable, const QString& AWhere)
    {
        return db_->scalar(u"SELECT COUNT(*) FROM oc_%1 WHERE %2"_s.arg(ATable, AWhere)).toInt();
    }
    int Named(const QString& AStoredName)
    {
        return Rows(u"category_description"_s, u"name = '%1'"_s.arg(AStoredName));
    }
    int IdNamed(const QString& AStoredName)
    {
        return db_
            ->scalar(u"SELECT category_id FROM oc_category_description WHERE name = '%1'"_s.arg(
                AStoredName))
            .toInt();
    }
    int Parent(int AId)
    {
        return db_->scalar(u"SELECT parent_id FROM oc_category WHERE category_id = %1"_s.arg(AId))
            .toInt();
    }
    QList<QStringList> Paths(int AId)
    {
        return db_->connection().rows(
            u"SELECT path_id, level FROM oc_category_path WHERE category_id = %1 "
            "ORDER BY level"_s.arg(AId));
    }
    int CategoryCount() { return Rows(u"category"_s, u"1"_s); }

    std::unique_ptr<TOCConnectionInfo> ci_;
};

TEST_P(ImportResolversTest, PathsFindTheShopsCategoriesByTheirNamesAsTyped)
{
    auto resolver = Categories();
    const int before = CategoryCount();
    struct Case {
        QString text;
        int id;
    };
    // Stored names are escaped ("Laptops &amp; Notebooks"); the file has
    // them as typed. A one-part path finds a category at any level.
    for (const Case& c : {Case{u"Desktops|Mac"_s, 27}, Case{u"Laptops & Notebooks|Macs"_s, 46},
             Case{u" Components | Monitors | test 1 "_s, 35}, Case{u"Mac"_s, 27},
             Case{u"Monitors|test 2"_s, 36}})
        EXPECT_THAT(resolver->GetCategoryID(1, c.text), ElementsAre(c.id)) << c.text.toStdString();
    EXPECT_EQ(CategoryCount(), before);
    // Without creation an unknown path stays -1 and nothing is written.
    auto noCreate = Categories(cimPath, false);
    EXPECT_THAT(noCreate->GetCategoryID(1, u"Desktops|Gaming"_s), ElementsAre(-1));
    EXPECT_THAT(noCreate->GetCategoryID(1, u"  "_s), ElementsAre(-1));
    EXPECT_EQ(CategoryCount(), before);
}

TEST_P(ImportResolversTest, MissingCategoriesAreCreatedOnceWithEveryRowOfTheAdmin)
{
    auto resolver = Categories();
    const int before = CategoryCount();
    // A|B and A|C create A once; A|B again is answered from the cache;
    // Desktops|Gaming reuses the top-level Desktops.
    const QList<int> ab = resolver->GetCategoryID(1, u"Tools & Parts|Saws"_s);
    const QList<int> ac = resolver->GetCategoryID(1, u"Tools & Parts|Drills"_s);
    EXPECT_EQ(resolver->GetCategoryID(1, u"Tools & Parts|Saws"_s), ab);
    const QList<int> gaming = resolver->GetCategoryID(1, u"Desktops|Gaming"_s);
    ASSERT_EQ(ab.size(), 1);
    ASSERT_EQ(ac.size(), 1);
    ASSERT_EQ(gaming.size(), 1);
    EXPECT_EQ(CategoryCount(), before + 4);
    EXPECT_EQ(Named(u"Tools &amp; Parts"_s), 1);
    const int tools = IdNamed(u"Tools &amp; Parts"_s);
    EXPECT_EQ(Parent(tools), 0);
    EXPECT_EQ(Parent(ab.first()), tools);
    EXPECT_EQ(Parent(ac.first()), tools);
    EXPECT_EQ(Parent(gaming.first()), 20);
    EXPECT_TRUE(resolver->TakeWarnings().isEmpty());

    // Every row the admin writes, and the storefront sees it in store 0.
    const int saws = ab.first();
    EXPECT_EQ(
        db_->connection().rows(u"SELECT top, `column`, status, sort_order FROM oc_category WHERE "
                               "category_id = %1"_s.arg(saws)),
        (QList<QStringList>{{u"1"_s, u"1"_s, u"1"_s, u"0"_s}}));
    EXPECT_EQ(db_->connection().rows(u"SELECT language_id, name, meta_title, description FROM "
                                     "oc_category_description WHERE category_id = %1"_s.arg(tools)),
        (QList<QStringList>{{u"1"_s, u"Tools &amp; Parts"_s, u"Tools &amp; Parts"_s, u""_s}}));
    EXPECT_EQ(Rows(u"category_to_store"_s, u"category_id = %1 AND store_id = 0"_s.arg(saws)), 1);
    EXPECT_EQ(Rows(u"category_to_layout"_s, u"category_id = %1"_s.arg(saws)), 1);
    EXPECT_EQ(Paths(saws),
        (QList<QStringList>{{QString::number(tools), u"0"_s}, {QString::number(saws), u"1"_s}}));

    // Another spelling of a created name finds it, as it finds the shop's
    // own categories (Desktops above).
    const QList<int> hammers = resolver->GetCategoryID(1, u"tools & parts|Hammers"_s);
    ASSERT_EQ(hammers.size(), 1);
    EXPECT_EQ(Parent(hammers.first()), tools);
    EXPECT_EQ(CategoryCount(), before + 5);

    // A later run finds what this one created, by the typed name.
    auto next = Categories();
    EXPECT_EQ(next->GetCategoryID(1, u"Tools & Parts|Drills"_s), ac);
    EXPECT_EQ(CategoryCount(), before + 5);
}

TEST_P(ImportResolversTest, ADepthTwoCategoryGetsThePathRowsOfItsAncestors)
{
    auto resolver = Categories();
    const QList<int> c = resolver->GetCategoryID(1, u"Root|Parent|Child"_s);
    ASSERT_EQ(c.size(), 1);
    const int parent = Parent(c.first());
    const int root = Parent(parent);
    EXPECT_EQ(Parent(root), 0);
    EXPECT_EQ(Paths(c.first()),
        (QList<QStringList>{{QString::number(root), u"0"_s}, {QString::number(parent), u"1"_s},
            {QString::number(c.first()), u"2"_s}}));
    EXPECT_EQ(Paths(parent).size(), 2);

    // A shop before 1.5.5 keeps no paths: none are written.
    TModelAgentOfCategories old(*main_, 15400, cimPath, u"|"_s, true, Languages());
    const QList<int> o = old.GetCategoryID(1, u"Old|Shop"_s);
    ASSERT_EQ(o.size(), 1);
    EXPECT_GT(o.first(), 0);
    EXPECT_TRUE(Paths(o.first()).isEmpty());
}

TEST_P(ImportResolversTest, NewIdsComeFromTheInsertSoAnotherWritersCategoryDoesNotCollide)
{
    auto resolver = Categories();
    const QList<int> first = resolver->GetCategoryID(1, u"First"_s);
    ASSERT_EQ(first.size(), 1);
    // Someone adds a category in the shop's admin during the run.
    db_->exec(u"INSERT INTO oc_category (category_id, parent_id, top, `column`, status, "
              "date_added, date_modified) VALUES (%1, 0, 0, 1, 1, NOW(), NOW())"_s.arg(
                  first.first() + 1));
    db_->exec(u"INSERT INTO oc_category_description (category_id, language_id, name, "
              "description, meta_title, meta_description, meta_keyword) VALUES (%1, 1, "
              "'Theirs', '', '', '', '')"_s.arg(first.first() + 1));
    const QList<int> second = resolver->GetCategoryID(1, u"Second"_s);
    ASSERT_EQ(second.size(), 1);
    EXPECT_GT(second.first(), first.first() + 1);
    EXPECT_EQ(Named(u"Theirs"_s), 1);
    EXPECT_EQ(IdNamed(u"Theirs"_s), first.first() + 1);
    EXPECT_EQ(IdNamed(u"Second"_s), second.first());
}

TEST_P(ImportResolversTest, NamesLinkEverySameNamedCategoryAndIdsMustBeNumbers)
{
    // A second "Monitors" below Desktops: a name links the product to both.
    auto creator = Categories();
    const QList<int> second = creator->GetCategoryID(1, u"Desktops|Monitors"_s);
    ASSERT_EQ(second.size(), 1);
    auto byName = Categories(cimName);
    EXPECT_THAT(byName->GetCategoryID(1, u"monitors"_s), UnorderedElementsAre(28, second.first()));
    const int before = CategoryCount();
    const QList<int> fresh = byName->GetCategoryID(1, u"Fresh & New"_s);
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(Parent(fresh.first()), 0);
    EXPECT_EQ(byName->GetCategoryID(1, u"Fresh & New"_s), fresh);
    EXPECT_EQ(byName->GetCategoryID(1, u"FRESH & NEW"_s), fresh);
    EXPECT_EQ(CategoryCount(), before + 1);
    EXPECT_THAT(Categories(cimName, false)->GetCategoryID(1, u"Nowhere"_s), ElementsAre(-1));

    auto byId = Categories(cimID);
    for (const auto& [text, id] :
        {std::pair{u"28"_s, 28}, {u" 35 "_s, 35}, {u"12x"_s, -1}, {u"x"_s, -1}})
        EXPECT_THAT(byId->GetCategoryID(1, text), ElementsAre(id)) << text.toStdString();
    EXPECT_EQ(CategoryCount(), before + 1);
}

TEST_P(ImportResolversTest, AFailedCreationGivesNoIdAndLeavesNothingBehind)
{
    db_->exec(u"DROP TABLE oc_category_to_store"_s);
    auto resolver = Categories();
    const int before = CategoryCount();
    EXPECT_THAT(resolver->GetCategoryID(1, u"Broken|Branch"_s), ElementsAre(-1));
    EXPECT_EQ(CategoryCount(), before);
    EXPECT_EQ(Named(u"Broken"_s), 0);
    const QStringList warnings = resolver->TakeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_THAT(warnings.first().toStdString(), HasSubstr("\"Broken\" could not be created"));
    // The next row tries again rather than naming a category that is not there.
    EXPECT_THAT(resolver->GetCategoryID(1, u"Broken|Branch"_s), ElementsAre(-1));
    EXPECT_EQ(CategoryCount(), before);
}

TEST_P(ImportResolversTest, ARejectedRowsCategoriesAreTakenOutUnlessALaterRowUsesThem)
{
    auto resolver = Categories();
    const int before = CategoryCount();
    resolver->BeginRow(1);
    const int y = resolver->GetCategoryID(1, u"X|Y"_s).value(0);
    resolver->BeginRow(2);
    const int z = resolver->GetCategoryID(1, u"X|Z"_s).value(0);
    const int x = Parent(z);
    ASSERT_EQ(Parent(y), x);
    resolver->DropRowEntries(1);
    // Y was row 1's alone; X is the parent of row 2's Z.
    EXPECT_EQ(Rows(u"category"_s, u"category_id = %1"_s.arg(y)), 0);
    for (const QString& table :
        {u"category_description"_s, u"category_to_store"_s, u"category_path"_s})
        EXPECT_EQ(Rows(table, u"category_id = %1"_s.arg(y)), 0) << table.toStdString();
    EXPECT_EQ(Rows(u"category"_s, u"category_id IN (%1, %2)"_s.arg(x).arg(z)), 2);
    EXPECT_EQ(CategoryCount(), before + 2);
    // Y is made anew for a later row, under the same X.
    resolver->BeginRow(3);
    const int again = resolver->GetCategoryID(1, u"X|Y"_s).value(0);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, y);
    EXPECT_EQ(Parent(again), x);
    EXPECT_EQ(Named(u"X"_s), 1);
}

TEST_P(ImportResolversTest, ALaterRowsUseOfACreatedCategoryKeepsItsCreatedParentsToo)
{
    // Row 1 creates A|B and is rejected after row 2 named B again: by the
    // same text (the cache) or by B alone (a one-part path finds B below A).
    for (const auto& [first, second] :
        {std::pair{u"Hand Tools|Saws"_s, u"Hand Tools|Saws"_s}, {u"Garden|Rakes"_s, u"Rakes"_s}}) {
        auto resolver = Categories();
        const int before = CategoryCount();
        resolver->BeginRow(1);
        const int child = resolver->GetCategoryID(1, first).value(0);
        const int parent = Parent(child);
        ASSERT_GT(parent, 0) << first.toStdString();
        resolver->BeginRow(2);
        EXPECT_THAT(resolver->GetCategoryID(1, second), ElementsAre(child)) << second.toStdString();
        resolver->DropRowEntries(1);
        // Both stay, and the kept one's parent and path name a category that is there.
        EXPECT_EQ(CategoryCount(), before + 2) << second.toStdString();
        for (const QString& table : {u"category"_s, u"category_description"_s})
            EXPECT_EQ(Rows(table, u"category_id = %1"_s.arg(parent)), 1) << table.toStdString();
        EXPECT_EQ(Paths(child),
            (QList<QStringList>{
                {QString::number(parent), u"0"_s}, {QString::number(child), u"1"_s}}));
    }
}

TEST_P(ImportResolversTest, ACategoryListThatCannotBeReadCreatesNothing)
{
    auto resolver = Categories();
    const int before = CategoryCount();
    db_->exec(u"RENAME TABLE oc_category_description TO oc_category_description_away"_s);
    EXPECT_THAT(resolver->GetCategoryID(1, u"Desktops|Mac"_s), ElementsAre(-1));
    EXPECT_THAT(resolver->TakeWarnings().join(u"\n"_s).toStdString(),
        HasSubstr("\"Desktops|Mac\" could not be resolved"));
    EXPECT_EQ(CategoryCount(), before);
    // Readable again, the list is read again: the shop's category is found,
    // not made a second time.
    db_->exec(u"RENAME TABLE oc_category_description_away TO oc_category_description"_s);
    EXPECT_THAT(resolver->GetCategoryID(1, u"Desktops|Mac"_s), ElementsAre(27));
    EXPECT_EQ(CategoryCount(), before);
}

TEST_P(ImportResolversTest, OtherLanguageNamesGoToTheCreatedCategoriesOnly)
{
    AddShopLanguage(*db_, 2, u"de"_s, u"Deutsch"_s);
    auto resolver = Categories();
    const auto names = [&](int AID) {
        return db_->connection().rows(u"SELECT language_id, name, meta_title FROM "
                                      "oc_category_description WHERE category_id = %1 ORDER BY "
                                      "language_id"_s.arg(AID));
    };
    // Named in one language only, a new category has the name in every
    // language of the shop, as the admin's form writes it.
    const QList<int> shed = resolver->GetCategoryID(1, u"Desktops|Shed & Co"_s);
    ASSERT_EQ(shed.size(), 1);
    EXPECT_EQ(names(shed.first()),
        (QList<QStringList>{{u"1"_s, u"Shed &amp; Co"_s, u"Shed &amp; Co"_s},
            {u"2"_s, u"Shed &amp; Co"_s, u"Shed &amp; Co"_s}}));

    const QList<int> ids =
        resolver->GetMasterCategoryId(1, u"Desktops|Garden"_s, u"Rechner|Garten & Hof"_s, 2);
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(names(ids.first()),
        (QList<QStringList>{{u"1"_s, u"Garden"_s, u"Garden"_s},
            {u"2"_s, u"Garten &amp; Hof"_s, u"Garten &amp; Hof"_s}}));
    // Desktops existed before the run: its names are the shop's business.
    EXPECT_EQ(db_->scalar(u"SELECT name FROM oc_category_description WHERE category_id = 20 AND "
                          "language_id = 2"_s)
                  .toString(),
        u"Desktops"_s);
}

TEST_P(ImportResolversTest, CategoryPathsStopAtACategoryAlreadyOnThem)
{
    // 26 (PC) below 20 (Desktops) below 26: a loop someone's data holds.
    db_->exec(u"UPDATE oc_category SET parent_id = 26 WHERE category_id = 20"_s);
    TCategoryPath paths(*main_);
    EXPECT_EQ(paths.GetPath(26), (QList<int>{26, 20}));
    EXPECT_EQ(paths.GetPath(35), (QList<int>{35, 28, 25}));
    EXPECT_TRUE(paths.GetPath(9999).isEmpty());
    EXPECT_TRUE(paths.GetSQL(9999).isEmpty());
    paths.SetCategory(9999, 35);
    EXPECT_EQ(paths.GetPath(9999), (QList<int>{9999, 35, 28, 25}));
    EXPECT_EQ(paths.GetSQL(9999),
        u"DELETE FROM /*PREFIX*/category_path WHERE category_id = 9999; INSERT INTO "
        "/*PREFIX*/category_path (category_id, path_id, level) VALUES (9999, 25, 0),(9999, 28, "
        "1),(9999, 35, 2),(9999, 9999, 3); "_s);

    // A category the admin adds is known once categories are published.
    db_->exec(u"INSERT INTO oc_category (category_id, parent_id, top, `column`, status, "
              "date_added, date_modified) VALUES (700, 35, 0, 1, 1, NOW(), NOW())"_s);
    EXPECT_TRUE(paths.GetPath(700).isEmpty());
    PubSubEntityChange()->PublishNow({kEntityChangeCategory});
    EXPECT_EQ(paths.GetPath(700), (QList<int>{700, 35, 28, 25}));
}

TEST_P(ImportResolversTest, ManufacturersAreMatchedExactlyAndCreatedOnceWithTheirStore)
{
    TModelAgentOfManufacturers resolver(*main_);
    const int before = Count();
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"Apple"_s), 8);
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"ACME"_s), -1);  // creation is off
    EXPECT_EQ(Count(), before);
    resolver.SetNeedCreate(true);
    for (const QString& blank : {u""_s, u"   "_s, u"\t"_s})
        EXPECT_EQ(resolver.GetManufacturerIDByName(blank), -1);
    const int acme = resolver.GetManufacturerIDByName(u"Acme"_s);
    const int upper = resolver.GetManufacturerIDByName(u"ACME"_s);
    const int smith = resolver.GetManufacturerIDByName(u"Smith & Sons"_s);
    EXPECT_GT(acme, 10);
    EXPECT_NE(upper, acme);
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"Acme"_s), acme);
    EXPECT_EQ(resolver.GetManufacturerIDByName(u" Acme "_s), acme);
    EXPECT_EQ(Count(), before + 3);
    EXPECT_EQ(Count(u"name = 'Smith &amp; Sons' AND manufacturer_id = %1"_s.arg(smith)), 1);
    EXPECT_EQ(
        StoreLinks(
            u"manufacturer_id IN (%1, %2, %3) AND store_id = 0"_s.arg(acme).arg(upper).arg(smith)),
        3);
    EXPECT_EQ(
        db_->scalar(
               u"SELECT sort_order FROM oc_manufacturer WHERE manufacturer_id = %1"_s.arg(acme))
            .toInt(),
        0);
    EXPECT_TRUE(resolver.TakeWarnings().isEmpty());

    // Someone else's manufacturer in between takes its own id.
    db_->exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, sort_order) VALUES (%1, "
              "'Theirs', 0)"_s.arg(smith + 1));
    const int next = resolver.GetManufacturerIDByName(u"Next"_s);
    EXPECT_GT(next, smith + 1);
    EXPECT_EQ(Count(u"name = 'Theirs'"_s), 1);
    // A later run finds the escaped name by the typed one.
    TModelAgentOfManufacturers later(*main_);
    EXPECT_EQ(later.GetManufacturerIDByName(u"Smith & Sons"_s), smith);

    // A name stored with surrounding blanks is still that name, letter case
    // still counts.
    db_->exec(u"INSERT INTO oc_manufacturer (name, sort_order) VALUES (' Blank Ltd  ', 0)"_s);
    const int blank = db_->scalar(u"SELECT MAX(manufacturer_id) FROM oc_manufacturer"_s).toInt();
    TModelAgentOfManufacturers third(*main_);
    third.SetNeedCreate(true);
    const int stored = Count();
    EXPECT_EQ(third.GetManufacturerIDByName(u"Blank Ltd"_s), blank);
    EXPECT_EQ(third.GetManufacturerIDByName(u" Blank Ltd "_s), blank);
    EXPECT_EQ(Count(), stored);
    EXPECT_NE(third.GetManufacturerIDByName(u"BLANK LTD"_s), blank);
    EXPECT_EQ(Count(), stored + 1);
}

TEST_P(ImportResolversTest, AFailedManufacturerGivesMinusOneAndARejectedRowsOneIsTakenOut)
{
    TModelAgentOfManufacturers resolver(*main_);
    resolver.SetNeedCreate(true);
    resolver.BeginRow(1);
    const int mine = resolver.GetManufacturerIDByName(u"Row One Only"_s);
    const int shared = resolver.GetManufacturerIDByName(u"Shared"_s);
    resolver.BeginRow(2);
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"Shared"_s), shared);
    resolver.DropRowEntries(1);
    EXPECT_EQ(Count(u"manufacturer_id = %1"_s.arg(mine)), 0);
    EXPECT_EQ(StoreLinks(u"manufacturer_id = %1"_s.arg(mine)), 0);
    EXPECT_EQ(Count(u"manufacturer_id = %1"_s.arg(shared)), 1);
    resolver.BeginRow(3);
    const int again = resolver.GetManufacturerIDByName(u"Row One Only"_s);
    EXPECT_GT(again, 0);
    EXPECT_NE(again, mine);

    const int before = Count();
    db_->exec(u"DROP TABLE oc_manufacturer_to_store"_s);
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"Nowhere Inc"_s), -1);
    EXPECT_EQ(Count(), before);
    const QStringList warnings = resolver.TakeWarnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_THAT(warnings.first().toStdString(), HasSubstr("\"Nowhere Inc\" could not be created"));
    // Nothing was remembered: the next row tries again.
    EXPECT_EQ(resolver.GetManufacturerIDByName(u"Nowhere Inc"_s), -1);
    EXPECT_EQ(Count(), before);
}

INSTANTIATE_TEST_SUITE_P(Shops, ImportResolversTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V3038 ? std::string("OpenCart3") : std::string("OpenCart2");
    });

}  // namespace

}  // namespace tb::test
