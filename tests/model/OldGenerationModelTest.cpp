// The older model generation on both OpenCart fixtures: the list model's
// pages and server-side order, change tracking of the main row, the store
// assignment and the SEO keyword, the edit model's statements run on the
// shop (SEO keywords in seo_url from 3.0 on), new ids from the server, and
// deletion in chunks.

#include "OldManufacturerModels.h"

#include "db/DataOperator.h"
#include "foundation/FakeServices.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QCoreApplication>

namespace tb {

using oldgentest::TOldManufacturerEdit;
using oldgentest::TOldManufacturerModel;
using test::OpenCart;

// Runs the tests on a scratch database loaded with the fixture given as parameter. The models work
// through main_ and ci_, while the tests prepare and check tables through db_, so a result is read
// back from the server and not from the model that wrote it.
class OldGenerationModelTest : public StoreConnectionTest,
                               public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        // The base class goes first because the folder, the profiles and the connections used
        // below come from it.
        StoreConnectionTest::SetUp();
        services_ = std::make_unique<ScopedFakeServices>(dir_.path() + QStringLiteral("/data"));
        db_ = std::make_unique<test::ScratchDatabase>(QStringLiteral("oldgen"));
        db_->loadOpenCart(GetParam());
        TConfigItem* item = profile(QStringLiteral("shop"), db_->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        main_ = connectionFor(QStringLiteral("shop"));
        main_->Connect();
        // TDataOperator is given a plain pointer through a static call, so it does not keep the
        // connection alive. TearDown has to take it back before main_ is destroyed.
        TDataOperator::SetConnection(main_.get());
        ci_ = std::make_unique<TOCConnectionInfo>();
        ci_->Initialize(*main_);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of use: the information before the connection it is
        // bound to, the shared pointer before the object it points to, and the connection before
        // its database.
        ci_.reset();
        TDataOperator::SetConnection(nullptr);
        main_.reset();
        db_.reset();
        services_.reset();
        StoreConnectionTest::TearDown();
    }

    bool v3() const { return GetParam() == OpenCart::V3038; }
    QString aliasTable() const
    {
        return v3() ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    }

    // A list model and its inspector, loaded.
    struct Window {
        explicit Window(TOCConnectionInfo& ci)
            : model(MakeModel<TOldManufacturerModel>(&ci)),
              edit(std::make_unique<TOldManufacturerEdit>(&ci))
        {
            // The model is given the addresses of the inspector and of this window, so a Window
            // must stay where it was built. The inspector is declared before the model and so is
            // destroyed after it.
            model->SetChangesInspector(&inspector);
            // Even with no delay the scroll action is not relied on to have run when MoveTo
            // returns; moveToId waits for it.
            model->SetScrollInterval(0);
            model->SetOnScrollAction([this] { ++scrolls; });
        }
        TChangesInspector inspector;
        std::unique_ptr<TOldManufacturerModel> model;
        std::unique_ptr<TOldManufacturerEdit> edit;
        int scrolls = 0;
    };

    // Makes the record with the id current and waits for its dependent data.
    void moveToId(Window& AWindow, int AId)
    {
        TTbQuery& ds = AWindow.model->MainDataSet();
        const int column = ds.fieldByName(u"manufacturer_id").index();
        // Rows count from 0 here but record numbers from 1, hence the row + 1 below.
        for (qsizetype row = 0; row < ds.recordCount(); ++row)
            if (ds.value(row, column).toInt() == AId) {
                // Read before the move, so the action is noticed whether it comes during the move
                // or while waiting.
                const int before = AWindow.scrolls;
                // The record is already current, so no scroll would follow and the wait would run
                // out. The dependent data is loaded directly instead.
                if (ds.recNo() == row + 1) {
                    AWindow.model->RefreshCurrentRecord();
                    return;
                }
                ASSERT_TRUE(AWindow.model->MoveTo(row + 1));
                ASSERT_TRUE(waitFor([&] { return AWindow.scrolls > before; }));
                return;
            }
        // This failure and the assertions above leave the helper only; the calling test goes on
        // with whatever record is current.
        FAIL() << "no manufacturer " << AId;
    }

    // Replaces the manufacturers by ids 1 to ACount, with names from "M1" on and a sort order that
    // runs against the ids: for 3 it is 2, 1, 0. The store links are emptied too, so tests can
    // count them from zero. ACount must be at least 1, since an INSERT without rows is not valid.
    void fillManufacturers(int ACount)
    {
        db_->exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        db_->exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        QStringList rows;
        for (int i = 1; i <= ACount; ++i)
            rows.append(QStringLiteral("(%1, 'M%1', '', %2)").arg(i).arg(ACount - i));
        db_->exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                                 "sort_order) VALUES ")
            + rows.join(u','));
    }

    // The alias row is found by its text "manufacturer_id=2" and not by a numeric key. Without
    // such a row the result is an empty string.
    QString keywordOf(int AId)
    {
        return db_
            ->scalar(QStringLiteral("SELECT keyword FROM %1 WHERE query = "
                                    "'manufacturer_id=%2'")
                         .arg(aliasTable())
                         .arg(AId))
            .toString();
    }

    std::unique_ptr<ScopedFakeServices> services_;
    std::unique_ptr<test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> main_;
    std::unique_ptr<TOCConnectionInfo> ci_;
};

TEST_P(OldGenerationModelTest, PagesAndOrdersOnTheServer)
{
    fillManufacturers(120);
    Window w(*ci_);
    TOldManufacturerModel& m = *w.model;
    EXPECT_EQ(m.GetAllPagesRecordCount(), 120);

    m.SetRowsPerPage(50);
    m.SetOrderByField(QStringLiteral("manufacturer_id"));
    // 120 rows at 50 a page make two full pages and one of 20, whose first id is 2 * 50 + 1 = 101.
    for (const auto& [page, rows, first] : {std::tuple{1, 50, 1}, {2, 50, 51}, {3, 20, 101}}) {
        m.SetPageNumber(page);
        m.Refresh();
        EXPECT_EQ(m.MainDataSet().recordCount(), rows) << "page " << page;
        EXPECT_EQ(m.CurrentID(), first) << "page " << page;
    }
    // A page size of 0 turns paging off, although the page number is still 3.
    m.SetRowsPerPage(0);
    m.Refresh();
    EXPECT_EQ(m.MainDataSet().recordCount(), 120);

    // Names that hold numbers: as text "10" sorts before "2", as numbers not.
    db_->exec(QStringLiteral("UPDATE oc_manufacturer SET name = CAST(manufacturer_id AS CHAR)"));
    m.SetOrderByField(QStringLiteral("name"));
    m.SetOrderAsNumeric(false);
    m.Refresh();
    EXPECT_EQ(m.GetValueAsString(QStringLiteral("name")), QStringLiteral("1"));
    // After a refresh the first record is current, so the second place is one step on. That is
    // where the orders differ: 1, 10, 100 as text and 1, 2, 3 as numbers.
    m.MainDataSet().next();
    EXPECT_EQ(m.GetValueAsString(QStringLiteral("name")), QStringLiteral("10"));
    m.SetOrderAsNumeric(true);
    m.Refresh();
    m.MainDataSet().next();
    EXPECT_EQ(m.GetValueAsString(QStringLiteral("name")), QStringLiteral("2"));
    // The numeric order is still set, so the last id comes first; as text "99" would lead.
    m.SetOrderByDescending(true);
    m.Refresh();
    EXPECT_EQ(m.GetValueAsString(QStringLiteral("name")), QStringLiteral("120"));

    // An order column the model does not select never reaches the statement.
    m.SetOrderByField(QStringLiteral("name`; DROP TABLE oc_manufacturer; --"));
    m.Refresh();
    EXPECT_EQ(m.MainDataSet().recordCount(), 120);
}

TEST_P(OldGenerationModelTest, PostsTheMainRowStoresAndAQuotedKeyword)
{
    fillManufacturers(3);
    db_->exec(
        QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES "
                       "(1, 'Second', 'http://second/', ''), (2, 'Third', 'http://third/', '')"));
    db_->exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store VALUES (2, 0), (2, 2)"));
    Window w(*ci_);
    TOldManufacturerModel& m = *w.model;
    m.Refresh();
    // Moving there loads the stores and the keyword as well. Loading must not count as a change,
    // which the next check confirms.
    moveToId(w, 2);
    EXPECT_FALSE(w.inspector.ModificationsDetected());

    m.EditorFields().SetFieldValue(QStringLiteral("name"), QStringLiteral("Brand O'Neil"));
    EXPECT_TRUE(w.inspector.ModificationsDetected());
    // Typed back to the old value: nothing to post.
    m.EditorFields().SetFieldValue(QStringLiteral("name"), QStringLiteral("M2"));
    EXPECT_FALSE(w.inspector.ModificationsDetected());
    m.EditorFields().SetFieldValue(QStringLiteral("name"), QStringLiteral("Brand O'Neil"));

    // Stores 0 and 2 unassigned, store 1 assigned.
    TTbQuery& stores = m.Stores()->DataSet();
    // The default shop is store 0 and comes on top of the two rows inserted above.
    ASSERT_EQ(stores.recordCount(), 3);
    for (stores.first(); !stores.eof(); stores.next()) {
        stores.edit();
        // Turns the assignment around: stores 0 and 2 go from 1 to 0, store 1 from 0 to 1. All
        // three rows thus differ from what was loaded.
        stores.fieldByName(u"Assigned")
            .setValue(stores.fieldByName(u"store_id").asInteger() == 1 ? 1 : 0);
        stores.post();
    }
    TTbQuery& keyword = m.Keyword()->DataSet();
    keyword.edit();
    keyword.fieldByName(u"keyword").setValue(QStringLiteral("o'neil-brand"));
    keyword.post();

    // Collects the changes of the main row and both dependent datasets into one record, with the
    // table names separated by line breaks, the main table first. The edit model needs nothing
    // else from the list model.
    const TPostInfo post = m.GetPostInfo();
    EXPECT_EQ(post.ID, 2);
    EXPECT_FALSE(post.IsNew);
    EXPECT_EQ(post.ChangedTables.split(u'\n'),
        QStringList({QStringLiteral("manufacturer"), QStringLiteral("manufacturer_to_store"),
            v3() ? QStringLiteral("seo_url") : QStringLiteral("url_alias")}));
    ASSERT_TRUE(w.edit->PostChanges(post)) << w.edit->Errors().join(u'\n').toStdString();

    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 2")),
        QStringLiteral("Brand O'Neil"));
    // One value checks both directions: "1" is left only if the links to 0 and 2 were deleted and
    // the link to 1 was inserted.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM "
                                         "oc_manufacturer_to_store WHERE manufacturer_id = 2"))
                  .toString(),
        QStringLiteral("1"));
    EXPECT_EQ(keywordOf(2), QStringLiteral("o'neil-brand"));
    // From 3.0 on an alias belongs to a store and a language. The keyword of this model is written
    // for store 0 and language 1.
    if (v3()) {
        EXPECT_EQ(db_->scalar(QStringLiteral("SELECT CONCAT(store_id, '/', language_id) FROM "
                                             "oc_seo_url WHERE query = 'manufacturer_id=2'"))
                      .toString(),
            QStringLiteral("0/1"));
    }

    // The keyword row exists now: a second change rewrites it in place.
    w.inspector.Clear();
    // Loads the alias row together with the key the server gave it. With the key known, the next
    // post is an update; if it were still null, a second row would be inserted and the count at
    // the end would be 2. The dataset calls the key url_alias_id in both shop generations.
    m.RefreshCurrentRecord();
    EXPECT_FALSE(keyword.fieldByName(u"url_alias_id").isNull());
    keyword.edit();
    // The value is brand-\-two with one backslash. MySQL reads a backslash in a string as an
    // escape character, so it would be lost if it were not doubled in the statement.
    keyword.fieldByName(u"keyword").setValue(QStringLiteral("brand-\\-two"));
    keyword.post();
    ASSERT_TRUE(w.edit->PostChanges(m.GetPostInfo()));
    EXPECT_EQ(keywordOf(2), QStringLiteral("brand-\\-two"));
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'manufacturer_id=2'")
                        .arg(aliasTable()))
            .toInt(),
        1);
}

TEST_P(OldGenerationModelTest, IdsOfChangeRecordsEnterStatementsOnlyAsNumbers)
{
    fillManufacturers(2);
    db_->exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store VALUES (1, 0), (2, 0)"));
    TOldManufacturerEdit edit(ci_.get());
    edit.SetIDField(QStringLiteral("manufacturer_id"));
    edit.SetCurrentID(1);
    // The values are name, old value, new value and table. For the store table the name is the
    // store id, and 1 to 0 means unassign while 0 to 1 means assign. Pasted in as text, the first
    // id would turn the condition of the delete into one that fits all rows.
    const QList<TObjectInfo> changes{
        {QStringLiteral("0) OR (1=1"), QStringLiteral("1"), QStringLiteral("0"),
            QStringLiteral("manufacturer_to_store"), -1},
        {QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("1"),
            QStringLiteral("manufacturer_to_store"), -1},
        {QStringLiteral("-1 OR 1=1"), QString(), QStringLiteral("k"), ci_->UrlAliasTable(), -1}};
    // The two existing links stay and (1, 5) is added, which makes 3. The record whose id is no
    // number removed nothing, not even the link to store 0 that its text begins with.
    EXPECT_TRUE(edit.PostChanges(changes));
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store")).toInt(), 3);
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE "
                                         "manufacturer_id = 1 AND store_id = 5"))
                  .toInt(),
        1);
    EXPECT_EQ(keywordOf(1), QString());
}

TEST_P(OldGenerationModelTest, NewRecordsTakeTheirIdsFromTheServer)
{
    fillManufacturers(5);
    Window first(*ci_);
    Window second(*ci_);
    // Both windows add their record before either saves. An id worked out from the list would be 6
    // in both, so the real one can be given only when the row is inserted.
    for (Window* w : {&first, &second}) {
        w->model->Refresh();
        w->model->AddNew();
        EXPECT_TRUE(w->model->IsNew());
        w->model->AddNew();  // still the one new record
    }
    // Five rows and one new record: the second AddNew did not add another.
    EXPECT_EQ(first.model->MainDataSet().recordCount(), 6);

    first.model->EditorFields().SetFieldValue(QStringLiteral("name"), QStringLiteral("First"));
    second.model->EditorFields().SetFieldValue(QStringLiteral("name"), QStringLiteral("Second"));
    TTbQuery& stores = second.model->Stores()->DataSet();
    stores.first();
    stores.edit();
    stores.fieldByName(u"Assigned").setValue(1);
    stores.post();

    // Both were added before either was saved.
    ASSERT_TRUE(first.edit->PostChanges(first.model->GetPostInfo()));
    ASSERT_TRUE(second.edit->PostChanges(second.model->GetPostInfo()));
    // After posting a new record, the edit model holds the id under which the server stored it.
    const int a = first.edit->CurrentID();
    const int b = second.edit->CurrentID();
    EXPECT_GT(a, 5);
    EXPECT_GT(b, 5);
    EXPECT_NE(a, b);
    EXPECT_EQ(
        db_->scalar(
            QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = %1").arg(a)),
        QStringLiteral("First"));
    EXPECT_EQ(
        db_->scalar(
            QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = %1").arg(b)),
        QStringLiteral("Second"));
    // No condition is needed, because fillManufacturers emptied the links and only the second
    // window assigned a store. The link must carry the new id, which was not known when the store
    // was ticked.
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer_to_store")).toInt(),
        b);

    // Hands the id from the edit model back to the list model, whose new record had none from the
    // server so far.
    second.model->SetNewRecordId(b);
    EXPECT_EQ(second.model->CurrentID(), b);
}

TEST_P(OldGenerationModelTest, FailuresAreReportedAndStopOnlyANewRecord)
{
    fillManufacturers(2);
    TOldManufacturerEdit edit(ci_.get());
    const TObjectInfo badColumn{QStringLiteral("no_such_column"), QStringLiteral("a"),
        QStringLiteral("b"), QStringLiteral("manufacturer"), -1};
    const TObjectInfo store{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("manufacturer_to_store"), -1};

    // An existing record: the other tables are still written.
    EXPECT_FALSE(edit.PostChanges(
        TPostInfo{QStringLiteral("manufacturer_id"), 2, false, {}, {badColumn, store}}));
    EXPECT_FALSE(edit.Errors().isEmpty());
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store")).toInt(), 1);

    // A new record whose row could not be written gets nothing else.
    db_->exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
    // The same changes for a new record: without its row there is no id a store link could belong
    // to, so the posting ends there.
    EXPECT_FALSE(edit.PostChanges(
        TPostInfo{QStringLiteral("manufacturer_id"), -1, true, {}, {badColumn, store}}));
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store")).toInt(), 0);
    // And one without main-row changes writes nothing at all.
    EXPECT_TRUE(
        edit.PostChanges(TPostInfo{QStringLiteral("manufacturer_id"), -1, true, {}, {store}}));
    // The call above returned true although the store change was dropped: a new record with
    // nothing in its main row counts as nothing to do.
    EXPECT_EQ(
        db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store")).toInt(), 0);
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 2);
}

TEST_P(OldGenerationModelTest, DeletesInChunksOfAThousand)
{
    fillManufacturers(2600);
    TOldManufacturerEdit edit(ci_.get());
    QList<int> ids;
    for (int i = 1; i <= 2500; ++i)
        ids.append(i);
    EXPECT_TRUE(edit.Delete(ids));
    // 2500 ids are split into two full chunks and a rest of 500. The 100 manufacturers from 2501
    // on are not in the list and remain.
    EXPECT_EQ(edit.Chunks, QList<int>({1000, 1000, 500}));
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")).toInt(), 100);
}

TEST_P(OldGenerationModelTest, MultiEditRowAndValues)
{
    fillManufacturers(3);
    Window w(*ci_);
    TOldManufacturerModel& m = *w.model;
    m.Refresh();
    bool switched = false;
    m.SetOnEditorDataSetChanged([&] { switched = true; });
    m.SetMultiEditMode(true);
    EXPECT_TRUE(switched);
    // Compares addresses: in this mode the editor works on a separate dataset of a single row, and
    // the list's own rows are not touched by it.
    EXPECT_EQ(&m.EditorDataSet(), &m.MultiEditDataOperator().DataSet());
    EXPECT_EQ(m.EditorDataSet().recordCount(), 1);
    // Nothing has been entered for the name yet, so the given default comes back instead of the
    // name of the current record.
    EXPECT_EQ(m.GetValue(QStringLiteral("name"), QStringLiteral("none")), QStringLiteral("none"));
    m.EditorFields().SetFieldValue(QStringLiteral("sort_order"), 9);
    const TPostInfo post = m.GetPostInfo();
    // Just the field that was set is posted. Fields left alone must stay out, as they would
    // otherwise overwrite the values of the records being edited.
    ASSERT_EQ(post.Changes.size(), 1);
    EXPECT_EQ(post.Changes.first().Name, QStringLiteral("sort_order"));
    EXPECT_EQ(post.Changes.first().NewValue, QStringLiteral("9"));
    m.SetMultiEditMode(false);
    EXPECT_EQ(&m.EditorDataSet(), &m.MainDataSet());
}

TEST_P(OldGenerationModelTest, StoreListsAndDetailRowDeletion)
{
    fillManufacturers(1);
    db_->exec(QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (7, "
                             "'Seventh', 'http://7/', '')"));
    // With this switched off, the store address is taken from the profile's own setting below.
    main_->ConfigItem()->SetBooleanSettings(QStringLiteral("StoreUrlSameAsDBHost"), false);
    main_->ConfigItem()->SetSettings(
        QStringLiteral("StoreURL"), QStringLiteral("http://shop/o'brien\\"));
    Window w(*ci_);
    TOldManufacturerModel& m = *w.model;
    TDataOperator list;
    // Store 0 takes its address from the profile and not from oc_store. The address holds a quote
    // and ends in a backslash, and both would break the statement if they went in unescaped. The
    // list has to open in spite of them.
    m.GetStoresList(list, false);
    ASSERT_TRUE(list.DataSet().isOpen());
    ASSERT_TRUE(list.DataSet().locate(QStringLiteral("store_id"), 0));
    EXPECT_TRUE(list.DataSet().fieldByName(u"url").asString().startsWith(
        QStringLiteral("http://shop/o'brien")));

    m.Refresh();
    moveToId(w, 1);
    TTbQuery& stores = m.Stores()->DataSet();
    ASSERT_TRUE(stores.locate(QStringLiteral("store_id"), 7));
    // The deletion is noted as a change named "-2" with the key of the deleted row as its new
    // value, here store 7. Nothing is sent to the server at this point.
    m.DeleteDetailRow(*m.Stores());
    QList<TObjectInfo> changes = w.inspector.GetChanges();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().Name, QStringLiteral("-2"));
    EXPECT_EQ(changes.first().NewValue, QStringLiteral("7"));
    // Store 0 has key 0: its deletion is nothing to write.
    ASSERT_TRUE(stores.locate(QStringLiteral("store_id"), 0));
    m.DeleteDetailRow(*m.Stores());
    EXPECT_EQ(w.inspector.GetChanges().size(), 1);
}

TEST_P(OldGenerationModelTest, PerLanguageDatasetsForEveryOtherShopLanguage)
{
    db_->exec(QStringLiteral("INSERT INTO oc_language (language_id, name, code, locale, image, "
                             "directory, sort_order, status) VALUES (2, 'Deutsch', 'de-de', "
                             "'de', 'de.png', 'german', 2, 1)"));
    // SetUp initialised before this language was there. Initialising again drops what was read
    // until then, so the window is built with both languages.
    ci_->Initialize(*main_);
    Window w(*ci_);
    const auto& languages = w.model->AdditionalLanguagesData();
    // One dataset for two languages: the shop's main language is served by the main dataset and
    // gets none here.
    ASSERT_EQ(languages.size(), 1u);
    ASSERT_EQ(languages.count(2), 1u);
    TDataOperator& german = *languages.at(2);
    // A fixed statement is enough, as the check needs just an open field that belongs to this
    // dataset.
    german.Activate(QStringLiteral("SELECT 'Name' AS name"));
    int language = 0;
    EXPECT_TRUE(w.model->GetFieldLanguageId(german.DataSet().field(0), language));
    EXPECT_EQ(language, 2);
    w.model->Refresh();
    // The language is found through the dataset a field belongs to. For a field of the main one
    // the result is false, and the variable, still 2 from the call before, is set to -1.
    EXPECT_FALSE(w.model->GetFieldLanguageId(w.model->MainDataSet().field(0), language));
    EXPECT_EQ(language, -1);
}

INSTANTIATE_TEST_SUITE_P(BothShops, OldGenerationModelTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The text becomes the end of the test's name, where googletest allows letters, digits and
        // underscores and wants a different one for each value.
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace tb
