// The per-entity export model over the categories of both shop fixtures:
// the portions of a run and where the rows break, a cancel in the first
// portion, the text of each kind of value, the category columns and
// captions, and the computed columns (simple expressions on the private
// local server, SQL per record on the shop) with what they must not do.

#include "SharedExportTestSupport.h"

#include "importexport/SharedModelExportDataBase.h"

#include "foundation/ScopeGuard.h"
#include "foundation/UserRights.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlMonitor.h"
#include "support/AllowAllUserAccess.h"
#include "support/ShopLanguages.h"

#include <QtCore/QMutex>

namespace tb::exporttest {

namespace {

// The tests drive the model directly, without a job or a file around it. The recording writer
// notes each call in order, which lets them check row breaks and the closing call as well as the
// values.
class SharedModelExportTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        captioned_ = std::make_unique<TCaptionedShop>(GetParam());
        shop_ = &captioned_->shop;
    }
    // shop_ points into captioned_, so it is cleared before the shop is destroyed. The access
    // service goes last and is still there while the shop closes.
    void TearDown() override
    {
        shop_ = nullptr;
        captioned_.reset();
        SetUserAccessService(nullptr);
    }

    // The model belongs to the shop's ci as its owner, and the tests delete it themselves at their
    // end. Recorder links it to the writer, so it can note at which of the writer's calls each
    // portion began.
    TCountingCategoryExport* NewModel(const QStringList& AFields)
    {
        TCountingCategoryExport* model = TCountingCategoryExport::Create(&shop_->ci);
        model->Recorder = &writer_;
        model->FieldsForExport() = AFields;
        return model;
    }

    TImportFixture f_;
    std::unique_ptr<TCaptionedShop> captioned_;
    modeltest::Shop* shop_ = nullptr;
    // The calls pile up from run to run. A test that exports more than once has to clear them in
    // between.
    TRecordingWriter writer_;
};

TEST_P(SharedModelExportTest, PortionsOfAThousandIdsAndTheRowBreaksBetweenThem)
{
    // The expected portions cut the ids into blocks of at most 1000, so 2500 gives 1000, 1000 and
    // 500. The first block is read on the store connection and the remaining two ahead of time,
    // hence readAhead is 2; a single block leaves nothing to read ahead.
    struct Case {
        const char* name;
        int categories;
        bool header;
        QList<int> portions;
        // Portions whose rows were read ahead on a session of their own.
        int readAhead;
    };
    const Case cases[] = {
        {"2500 without header", 2500, false, {1000, 1000, 500}, 2},
        {"2500 with header", 2500, true, {1000, 1000, 500}, 2},
        {"exactly 1000", 1000, false, {1000}, 0},
        {"one record", 1, false, {1}, 0},
    };
    // The portions' statements (their ids go as ranges) and whether each
    // ran on the store connection.
    QMutex lock;
    QList<bool> onStore;
    TMySqlConnection* store = &shop_->ci.smc()->Connection();
    // The hook sees every statement, and the word BETWEEN picks out the portion reads. Comparing
    // connection addresses tells the store's own session from the others.
    setMySqlMonitorHook([&](const TMySqlStatement& AStatement) {
        if (!AStatement.sql().contains(QLatin1String(" BETWEEN ")))
            return;
        const QMutexLocker locked(&lock);
        onStore.append(&AStatement.connection() == store);
    });
    // The hook refers to locals of this test, so it must be gone before they are. Declared after
    // them, the guard runs first, also when an assertion ends the test early.
    const TScopeExit unhook([] { setMySqlMonitorHook({}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedCategories(*shop_, c.categories);
        writer_.Calls.clear();
        // The list is cleared after the seeding, so that only statements of the run itself are
        // counted.
        onStore.clear();
        TCountingCategoryExport* model = NewModel({QStringLiteral("category_id")});
        model->SetFieldNamesInFirstRow(c.header);
        model->ExecuteExport(&writer_, false);
        EXPECT_FALSE(model->Failed()) << model->FailureMessage().toStdString();
        EXPECT_EQ(model->PortionIds, c.portions);
        EXPECT_EQ(model->ExportedRowCount(), c.categories);
        // (A single id goes as an equality, not as a range.)
        if (c.categories > 1) {
            // One statement per portion. For 2500 ids that makes three, two of them on other
            // connections, and the first on the store's own.
            EXPECT_EQ(onStore.size(), c.portions.size());
            EXPECT_EQ(onStore.count(false), c.readAhead);
            EXPECT_TRUE(onStore.value(0));
        }
        // Every id once, in order.
        QStringList expected;
        if (c.header)
            expected.append(QStringLiteral("Category ID"));
        for (int id = 1001; id <= 1000 + c.categories; ++id)
            expected.append(QString::number(id));
        const QStringList rows = writer_.RowTexts();
        ASSERT_EQ(rows.size(), c.categories + (c.header ? 1 : 0));
        EXPECT_EQ(rows, expected);
        // Breaks stand between rows and not after them: 2500 rows have 2499, and a header adds one
        // more.
        EXPECT_EQ(writer_.Count(QStringLiteral("N")), c.categories - 1 + (c.header ? 1 : 0));
        // Each portion after the first (and the first after a header) opens with a row break.
        for (int p = 0; p < model->PortionAtCall.size(); ++p) {
            const QString next = writer_.Calls.value(model->PortionAtCall.at(p));
            EXPECT_EQ(next, p > 0 || c.header ? QStringLiteral("N") : QStringLiteral("V:1001"))
                << "portion " << p;
        }
        EXPECT_EQ(writer_.Calls.first(), QStringLiteral("I"));
        EXPECT_EQ(writer_.Calls.last(), QStringLiteral("F1"));
        delete model;
    }
}

TEST_P(SharedModelExportTest, ACancelInTheFirstPortionStopsAfterTheCurrentRowAndStillFinalizes)
{
    SeedCategories(*shop_, 2500);
    TCountingCategoryExport* model = NewModel({QStringLiteral("category_id")});
    QList<QPair<int, int>> progress;
    // Calls made for rows carry -1 as their total and the row's number as the position, so this
    // asks for a cancel right after the fifth row. The opening call with the total 2500 does not
    // match.
    model->SetOnExportProgressChange([&](int APos, int ATotal) {
        progress.append({APos, ATotal});
        return ATotal == -1 && APos == 5;
    });
    model->ExecuteExport(&writer_, false);
    EXPECT_TRUE(model->Canceled());
    EXPECT_FALSE(model->Failed());
    // The later portions are not handed to the model after a cancel, even though 1500 ids are
    // left.
    EXPECT_EQ(model->PortionIds, QList<int>{1000});
    EXPECT_EQ(writer_.RowTexts(),
        (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003"),
            QStringLiteral("1004"), QStringLiteral("1005")}));
    // The writer is finalised, its rows dropped.
    EXPECT_EQ(writer_.Calls.last(), QStringLiteral("F0"));
    ASSERT_GE(progress.size(), 3);
    EXPECT_EQ(progress.first(), qMakePair(0, 2500));
    // The closing call comes after a cancel too, so a caller can rely on it to end its progress
    // display.
    EXPECT_EQ(progress.last(), qMakePair(TSharedModelExportDataBase::kProgressDone, -1));
    delete model;
}

TEST_P(SharedModelExportTest, EachKindOfValueAsText)
{
    SeedCategories(*shop_, 3);
    // The stock table lacks some kinds of value, so columns are added for them. The others are
    // filled for record 1002, while checked stays NULL.
    shop_->db.exec(
        QStringLiteral("ALTER TABLE oc_category ADD big BIGINT NULL, ADD price "
                       "DECIMAL(12,4) NULL, ADD checked DATETIME NULL, ADD since DATE NULL"));
    shop_->db.exec(QStringLiteral("UPDATE oc_category SET big = 5000000000, price = 1234.5, "
                                  "since = '2024-03-15' WHERE category_id = 1002"));
    // The shop has to read its table structure again before the model is built, or the new columns
    // would be unknown to it.
    shop_->Reinitialize();
    TCountingCategoryExport* model = NewModel({QStringLiteral("category_id"), QStringLiteral("top"),
        QStringLiteral("column"), QStringLiteral("status"), QStringLiteral("big"),
        QStringLiteral("price"), QStringLiteral("checked"), QStringLiteral("since"),
        QStringLiteral("date_added"), QStringLiteral("date_modified")});
    // This is a copy, so the changes take effect only when it is set back. In the patterns nn
    // stands for minutes, since mm is the month, and a slash is replaced by DateSeparator.
    TFormatSettings format = model->FormatSettings();
    format.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    format.LongTimeFormat = QStringLiteral("hh:nn:ss");
    format.DateSeparator = QLatin1Char('.');
    format.TimeSeparator = QLatin1Char(':');
    format.DecimalSeparator = QLatin1Char(',');
    format.ThousandSeparator = QLatin1Char('.');
    model->SetFormatSettings(format);
    model->SetExportAll(false);
    model->IdList().Add(1002);
    model->ExecuteExport(&writer_, false);
    // 5000000000 does not fit into 32 bits and must come out whole. The price loses its trailing
    // zeros and gets a decimal comma but no thousands separator, although one is set. NULL becomes
    // an empty text, and date_added shows no time while date_modified does.
    EXPECT_EQ(writer_.RowTexts(),
        QStringList{QStringLiteral(
            "1002|0|2|1|5000000000|1234,5||15.03.2024|15.03.2024|15.03.2024 09:05:00")});
    EXPECT_EQ(model->ValueErrorCount(), 0);
    delete model;
}

TEST_P(SharedModelExportTest, TheCategoryColumnsThenFourTextsPerLanguage)
{
    // The second language has to be in place before the shop is read again and the model built,
    // because the text columns are made per language.
    test::AddShopLanguage(shop_->db, 2, QStringLiteral("de-de"), QStringLiteral("Deutsch"));
    shop_->Reinitialize();
    RegisterCatalogExportModels();
    // The model is looked up by its class name and made through the function found there, so this
    // covers the registration as well as the columns.
    const TExportModelClass modelClass =
        ExportModelClass(QStringLiteral("TModelExportDataCategory"));
    ASSERT_TRUE(modelClass);
    std::unique_ptr<TSharedModelExportDataBase> model(modelClass(&shop_->ci));
    ASSERT_NE(dynamic_cast<TModelExportDataCategory*>(model.get()), nullptr);
    EXPECT_EQ(model->EntityName(), QStringLiteral("Category"));
    EXPECT_EQ(model->EntityCaption(), QStringLiteral("Export of Categories"));

    QStringList expected;
    // The expected columns are taken from the database itself in table order, so the test fits
    // both fixtures although their category tables may differ.
    for (const QStringList& row : shop_->db.connection().rows(QStringLiteral(
             "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
             "AND TABLE_NAME = 'oc_category' ORDER BY ORDINAL_POSITION")))
        expected.append(row.at(0));
    const qsizetype columns = expected.size();
    QStringList captions;
    for (const QString& language : {QStringLiteral("1"), QStringLiteral("2")})
        for (const char* name : {"name", "description", "meta_description", "meta_keyword"})
            expected.append(QLatin1String(name) + LanguageFieldSeparator() + language);
    EXPECT_EQ(model->FieldsForExport(), expected);
    EXPECT_EQ(model->Fields().Count(), expected.size());
    // The first four text fields after the table's columns belong to English and the next four to
    // Deutsch. Captions end with the language in brackets; that of meta_keyword has two spaces
    // before the bracket and the others have one.
    for (qsizetype i = columns; i < expected.size(); ++i) {
        const TExportFieldInfo* info = model->Fields().Find(expected.at(i));
        ASSERT_NE(info, nullptr);
        const QString language =
            i < columns + 4 ? QStringLiteral("English") : QStringLiteral("Deutsch");
        const bool keyword = expected.at(i).startsWith(QLatin1String("meta_keyword"));
        EXPECT_TRUE(info->Caption.endsWith(
            (keyword ? QStringLiteral("  (") : QStringLiteral(" (")) + language + u')'))
            << info->Caption.toStdString();
        EXPECT_FALSE(info->Caption.startsWith(u' '));
        if (!keyword)
            EXPECT_FALSE(info->Caption.contains(QStringLiteral("  (")));
    }
    // The registry is process-wide, so the entry is replaced by an empty one.
    RegisterExportModelClass(QStringLiteral("TModelExportDataCategory"), {});
}

TEST_P(SharedModelExportTest, ComputedColumnsBySimpleExpressionAndBySqlPerRecord)
{
    // The engine for the simple expressions must exist before the model runs and stays until the
    // test ends.
    TExpressionEngineOnLocalServer engine;
    SeedCategories(*shop_, 3);
    const QString hostile = QStringLiteral("x'); DROP TABLE oc_category; --");
    // The doubled quote is SQL escaping, so the stored name equals hostile. The name later goes
    // through the quoted column, where it has to remain plain data inside CONCAT.
    shop_->db.exec(QStringLiteral("UPDATE oc_category_description SET name = %1 WHERE "
                                  "category_id = 1001")
                       .arg(QStringLiteral("'x''); DROP TABLE oc_category; --'")));
    const QString productId =
        shop_->db.scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product")).toString();
    shop_->db.exec(QStringLiteral("INSERT INTO oc_product_to_category (product_id, category_id) "
                                  "SELECT product_id, 1002 FROM oc_product ORDER BY product_id "
                                  "LIMIT 2"));
    // MIN over an empty table gives NULL and so an empty text. The check makes sure that there are
    // products to link to category 1002.
    ASSERT_FALSE(productId.isEmpty());
    TCountingCategoryExport* model = NewModel({QStringLiteral("category_id")});
    // The caption is the name in capitals, which is why the log below speaks of BROKEN and not of
    // broken.
    const auto add = [&](const char* AName, TExportFieldType AType, const QString& AExpression) {
        model->Fields().AddField(TExportFieldInfo::Create(
            QLatin1String(AName), QString::fromLatin1(AName).toUpper(), AType, AExpression));
        model->FieldsForExport().append(QLatin1String(AName));
    };
    add("sum", eftSimpleExpression, QStringLiteral("[category_id] + [sort_order]"));
    add("quoted", eftSimpleExpression, QStringLiteral("CONCAT('<', [name__langfield_id_1], '>')"));
    add("products", eftExtendedExpression,
        QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product_to_category WHERE category_id = "
                       ":CurrentId"));
    // For 1001 the query gives two rows and for the other ids only the second. The columns of a
    // result are joined by a bar, and its rows by the new-line marker followed by a bar.
    add("joined", eftExtendedExpression,
        QStringLiteral("SELECT 'a', 'b' FROM DUAL WHERE :CurrentId = 1001 UNION ALL SELECT 'c', "
                       "'d'"));
    // Three expressions that must give no value: one fails on the server, and two are statements
    // other than queries. The run goes on, and their cells stay empty.
    add("broken", eftExtendedExpression, QStringLiteral("SELECT nope FROM nowhere"));
    add("dropping", eftExtendedExpression, QStringLiteral("DROP TABLE oc_category_to_store"));
    add("updating", eftExtendedExpression,
        QStringLiteral("UPDATE oc_category SET sort_order = 99"));
    model->ExecuteExport(&writer_, false);
    EXPECT_FALSE(model->Failed()) << model->FailureMessage().toStdString();
    const QStringList rows = writer_.RowTexts();
    ASSERT_EQ(rows.size(), 3);
    // 1001 plus its sort order 1 gives 1002, and no product is linked yet, hence the 0. The
    // recorder also puts bars between cells, so the three at the end stand for the three empty
    // columns.
    EXPECT_EQ(rows.at(0),
        QStringLiteral("1001|1002|<") + hostile
            + QStringLiteral(">|0|a|b[TRANSITION_TO_NEW_LINE]|c|d|||"));
    EXPECT_EQ(rows.at(1), QStringLiteral("1002|1004|<Cat 1002>|2|c|d|||"));
    EXPECT_EQ(rows.at(2), QStringLiteral("1003|1006|<Cat 1003>|0|c|d|||"));
    // Nothing ran but the queries.
    EXPECT_EQ(shop_->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category")).toInt(), 3);
    // Had the two statements run, this table would be missing and the highest sort order below
    // would be 99 instead of 3.
    EXPECT_EQ(
        shop_->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category_to_store")).toInt(), 3);
    EXPECT_EQ(
        shop_->db.scalar(QStringLiteral("SELECT MAX(sort_order) FROM oc_category")).toInt(), 3);
    EXPECT_TRUE(f_.log->Text().contains(QStringLiteral(
        "Unable to get extended expression result for column \"BROKEN\" and ID 1001: ")))
        << f_.log->Text().toStdString();
    // Three failing columns in three records make nine errors; each cell is counted by itself.
    EXPECT_EQ(model->ValueErrorCount(), 9);
    delete model;
}

TEST_P(SharedModelExportTest, ExtendedExpressionsAFileCarriedRunOnlyOnceApproved)
{
    SeedCategories(*shop_, 1);
    TCountingCategoryExport* model = NewModel({QStringLiteral("category_id")});
    const TExportFieldInfo carried = TExportFieldInfo::Create(QStringLiteral("one"),
        QStringLiteral("One"), eftExtendedExpression, QStringLiteral("SELECT :CurrentId + 1"));
    model->Fields().AddField(carried);
    model->FieldsForExport().append(carried.FieldName);
    // Marking is what holds the field back. An extended field added without it runs at once, as in
    // the test before.
    model->MarkExtendedFieldsUnapproved({carried});
    // With no approval callback set, the answer counts as no: the record is still written, and its
    // computed cell is empty.
    model->ExecuteExport(&writer_, false);
    EXPECT_EQ(writer_.RowTexts(), QStringList{QStringLiteral("1001|")});

    QList<TExportFieldInfo> asked;
    // The callback gets the fields in question with their expressions, so a user could be shown
    // the SQL before answering. False keeps the cell empty.
    model->SetExtendedExpressionApproval([&](const QList<TExportFieldInfo>& AFields) {
        asked = AFields;
        return false;
    });
    writer_.Calls.clear();
    model->ExecuteExport(&writer_, false);
    EXPECT_EQ(writer_.RowTexts(), QStringList{QStringLiteral("1001|")});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).Expression, carried.Expression);

    // Approval is granted before the right is taken away, so the empty cell of the next run can
    // come only from the missing right.
    model->SetExtendedExpressionApproval([](const QList<TExportFieldInfo>&) { return true; });
    // Without the right to run custom SQL no extended expression runs.
    auto denied = std::make_shared<test::DenyOneUserAccess>();
    denied->Denied = kCustomSqlRight;
    SetUserAccessService(denied);
    writer_.Calls.clear();
    model->ExecuteExport(&writer_, false);
    EXPECT_EQ(writer_.RowTexts(), QStringList{QStringLiteral("1001|")});

    // The callback is still set, so giving the right back is enough: 1001 + 1 = 1002.
    SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
    writer_.Calls.clear();
    model->ExecuteExport(&writer_, false);
    EXPECT_EQ(writer_.RowTexts(), QStringList{QStringLiteral("1001|1002")});
    delete model;
}

// The shop keeps what its forms post HTML-escaped; the file holds the texts
// as the owner typed them, each decoded once (a description's HTML source
// keeps its own character references).
TEST_P(SharedModelExportTest, ShopTextsAreWrittenAsTyped)
{
    SeedCategories(*shop_, 1);
    // The name holds an ampersand escaped twice, so one decoding must leave &amp; in the text; a
    // second would turn it into a bare ampersand. The description is HTML source, where the same
    // holds inside the decoded tags.
    shop_->db.exec(QStringLiteral(
        "UPDATE oc_category_description SET name = 'A &amp;amp; B &quot;q&quot; &lt;i&gt;', "
        "description = '&lt;p&gt;x &amp;amp; y&lt;/p&gt;', meta_description = 'M &amp; D', "
        "meta_keyword = 'k&#39;s' WHERE language_id = 1"));
    TCountingCategoryExport* model = NewModel(
        {QStringLiteral("name__langfield_id_1"), QStringLiteral("description__langfield_id_1"),
            QStringLiteral("meta_description__langfield_id_1"),
            QStringLiteral("meta_keyword__langfield_id_1")});
    model->ExecuteExport(&writer_, false);
    // Named and numeric references are both decoded: &quot; becomes a quote and &#39; an
    // apostrophe. The bars are those the recorder puts between the four cells.
    EXPECT_EQ(writer_.RowTexts(),
        QStringList{QStringLiteral("A &amp; B \"q\" <i>|<p>x &amp; y</p>|M & D|k's")});
    delete model;
}

// Both shop fixtures run every test above, so an expectation has to hold for either one or be read
// from the shop.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, SharedModelExportTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb::exporttest
