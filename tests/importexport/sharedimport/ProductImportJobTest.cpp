// The import job over the product import model on both shop fixtures:
// products identified by model (a new model twice in one file inserts once
// and updates once, continuation rows add to their record), by the name in
// one language, the store name assigning stores (an unknown one a warning
// of its row), the fields offered, a price list writing nothing of an
// existing product but its own row while a new one among them is made
// whole, an update of a product's own row written the same with and
// without the edit model's rows, a failed batch leaving no half-written
// product, and the id lists the after-import queries of products receive.

#include "SharedImportTestSupport.h"

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/products/engine/AfterProductImportCustomSqlManager.h"
#include "importexport/products/engine/ModelImportDataProduct.h"

#include "foundation/IdList.h"
#include "model/ModelInterfaces.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"

#include <gmock/gmock.h>

namespace tb::sharedimporttest {

namespace {

namespace si = sharedimport;

// Runs a product import job end to end against a shop database set up anew for each test, once per
// OpenCart fixture. A test calls Link to tie file columns to model fields, then Import to write a
// CSV file and run the job, and then reads the outcome from two sides: the tables through Scalar
// and ProductOf, and the id lists and errors through Model(). The links and the import type live
// in the model, which the job keeps for the whole test, so a second Import runs under the same
// settings unless the test changes them.
class ProductImportJobTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        // The shop comes first because the job built below is given a pointer to its ci and its
        // profile.
        shop_ = std::make_unique<modeltest::Shop>(GetParam());
        // A store beside the default one, so that store assignments can be told apart: with id 3,
        // a product in both reads as "0,3". The column name ssl is a reserved word in MySQL, hence
        // the backticks.
        shop_->db.exec(
            QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (3, 'Outlet', "
                           "'http://outlet.example/', '')"));
        // The lambda settles which import model the job works with, and Model() relies on that
        // choice.
        job_ = std::make_unique<TSharedImporterBase>(
            &shop_->ci, QString(), false,
            [](QObject* AOwner) -> TSharedModelImportDataBase* {
                return TSharedModelImportDataBase::CreateImportModel<TModelImportDataProduct>(
                    AOwner);
            },
            shop_->profile);
        job_->ReaderFromCSV().DelimeterSetting =
            TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
        // The header row supplies the names that Link puts into SourceFieldName and is not counted
        // as data, so row 0 in the data errors is the line after it.
        job_->ReaderFromCSV().FieldNamesInFirstRow = true;
        // Import writes its file as UTF-8, so the reader and the job are both set to that charset.
        job_->ReaderFromCSV().FileCharset = fcsUtf8;
        job_->SetSourceFileCharset(fcsUtf8);
        job_->SetImportSource(si::fsLocal);
    }
    void TearDown() override
    {
        // The job goes before the shop, since it was built on the shop's ci.
        job_.reset();
        shop_.reset();
    }
    QString Name() const { return shop_->ci.sl()->CreateFieldName(QStringLiteral("name"), 1); }
    TModelImportDataProduct& Model() const
    {
        // An unchecked cast, valid because the factory in SetUp creates exactly a
        // TModelImportDataProduct. A fixture with another factory would need another accessor.
        return static_cast<TModelImportDataProduct&>(*job_->ModelImportData());
    }
    // The file's columns linked to the fields of their names ("name" and
    // "description" to those of the first language); AIds identify.
    void Link(const QStringList& AColumns, const QStringList& AIds)
    {
        // Every field is reset first. The model column is an identifier by default, so without
        // this a test that identifies by name would have two identifiers, and the links of an
        // earlier Link call would stay.
        for (si::TImportFieldInfo& info : Model().Fields().Items()) {
            info.SourceFieldName.clear();
            info.Options.Exclude(si::ifoIsId);
        }
        for (const QString& column : AColumns) {
            // The file says plain "name", while the model has the field per language; "price" and
            // the like are the same in both.
            const QString field =
                column == QLatin1String("name") || column == QLatin1String("description")
                ? shop_->ci.sl()->CreateFieldName(column, 1)
                : column;
            si::TImportFieldInfo* info = Model().Fields().Find(field);
            // A fatal assertion returns from this helper and not from the test that called it, so
            // the columns after an unknown one stay unlinked.
            ASSERT_NE(info, nullptr) << field.toStdString();
            info->SourceFieldName = column;
            // AIds holds file column names, like AColumns, so an identifying name is passed as
            // "name" and not as its language field.
            if (AIds.contains(column))
                info->Options.Include(si::ifoIsId);
        }
    }
    // The first of ARows must be the header. Each call uses the same path, so a test can run
    // several files one after the other; the id lists then tell of the latest run.
    si::TImportResult Import(const QStringList& ARows)
    {
        const QString path = f_.dir.path() + QStringLiteral("/products.csv");
        // The line break added at the end closes the last row too, as join puts breaks only
        // between rows.
        WriteAll(path, ARows.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        job_->SetSourceFileName(path);
        return job_->ExecuteImport();
    }
    // Values are compared as text, so a decimal carries the scale of its column: a price of 12
    // reads as "12.0000". A NULL becomes an empty string.
    QString Scalar(const QString& ASql) { return shop_->db.scalar(ASql).toString(); }
    int ProductOf(const QString& AModel)
    {
        // MIN over no rows gives NULL, which toInt turns into 0, so 0 means that no product has
        // this model. With several of the same model the lowest id is returned.
        return shop_->db
            .scalar(QStringLiteral("SELECT MIN(product_id) FROM oc_product WHERE model = '%1'")
                        .arg(AModel))
            .toInt();
    }

    TImportFixture f_;
    // Members are destroyed in reverse order, so keep the shop declared before the job that points
    // into it.
    std::unique_ptr<modeltest::Shop> shop_;
    std::unique_ptr<TSharedImporterBase> job_;
};

// Looks at the fields as the model sets them up, so Link must not be called here: it would clear
// the default identifier.
TEST_P(ProductImportJobTest, OffersIdentifiersColumnsDescriptionsAndTheStoreName)
{
    const si::TImportFields& fields = Model().Fields();
    const si::TImportFieldInfo* model = fields.Find(QStringLiteral("model"));
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->Options.Contains(si::ifoIsId));
    // The whole list is compared, so a second field marked as identifier by default would fail
    // here.
    EXPECT_EQ(fields.GetIdFields(), QStringList{QStringLiteral("model")});
    // These may be chosen to identify a product, though none of them does so by default.
    for (const QString& name : {QStringLiteral("product_id"), QStringLiteral("sku"), Name(),
             shop_->ci.sl()->CreateFieldName(QStringLiteral("meta_keyword"), 1)}) {
        ASSERT_NE(fields.Find(name), nullptr) << name.toStdString();
        EXPECT_TRUE(fields.Find(name)->Options.Contains(si::ifoCanBeId)) << name.toStdString();
    }
    // These columns must not be offered for linking at all.
    for (const QString& name : {QStringLiteral("date_added"), QStringLiteral("date_modified"),
             QStringLiteral("viewed"), QStringLiteral("language_id")})
        EXPECT_EQ(fields.Find(name), nullptr) << name.toStdString();
    ASSERT_NE(fields.Find(QStringLiteral("price")), nullptr);
    ASSERT_NE(fields.Find(QStringLiteral("store_name")), nullptr);
    // A store name can be imported but cannot tell products apart, as many products share a store.
    EXPECT_FALSE(fields.Find(QStringLiteral("store_name"))->Options.Contains(si::ifoCanBeId));
    ASSERT_NE(
        fields.Find(shop_->ci.sl()->CreateFieldName(QStringLiteral("description"), 1)), nullptr);
    EXPECT_EQ(Model().EntityName(), QStringLiteral("Product"));
}

TEST_P(ProductImportJobTest, ANewModelTwiceInsertsOnceUpdatesOnceAndContinuationRowsAddStores)
{
    Link({QStringLiteral("model"), QStringLiteral("name"), QStringLiteral("price"),
             QStringLiteral("store_name")},
        {QStringLiteral("model")});
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    // The first row makes NEW-7 in the Outlet, and the second has no model and so continues it
    // with the default store. The third finds NEW-7 again and updates it to 12 and "Widget Two".
    // The last updates the existing Product 1 and names a store that does not exist, which must
    // not stop the run from succeeding.
    ASSERT_EQ(
        Import({QStringLiteral("model;name;price;store_name"),
            QStringLiteral("NEW-7;Widget & Co;10.5;Outlet"), QStringLiteral(";;;default"),
            QStringLiteral("NEW-7;Widget Two;12;"), QStringLiteral("Product 1;;101;Nowhere")}),
        si::irSuccess)
        << job_->LastMessage().toStdString();

    // One more product and not two: the second NEW-7 row has to find the product that the same
    // file has just made.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before + 1);
    const int id = ProductOf(QStringLiteral("NEW-7"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(Model().InsertedIds().ToString(), QString::number(id));
    // The list is split at its commas, since a plain search for "28" would also be met by an id
    // such as 128. The new product stands in both lists, inserted by its first row and updated by
    // its second.
    EXPECT_TRUE(Model().UpdatedIds().ToString().split(u',').contains(QString::number(id)));
    EXPECT_TRUE(Model().UpdatedIds().ToString().split(u',').contains(QStringLiteral("28")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1").arg(id)),
        QStringLiteral("12.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = "
                                    "%1 AND language_id = 1")
                         .arg(id)),
        QStringLiteral("Widget Two"));
    // The outlet by the first row, the default store by its continuation.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(store_id ORDER BY store_id) FROM "
                                    "oc_product_to_store WHERE product_id = %1")
                         .arg(id)),
        QStringLiteral("0,3"));
    // Product 1 has id 28 in both fixtures. Its price is written although its store name could not
    // be resolved.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = 28")),
        QStringLiteral("101.0000"));
    // The unknown store neither adds a link nor takes away the one the product had.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM oc_product_to_store "
                                    "WHERE product_id = 28")),
        QStringLiteral("0"));

    // The unknown store is a warning of its row (the fourth, 0-based 3).
    const si::TImportDataErrors& errors = Model().DataErrors();
    const si::TImportDataErrorsInCell* cell = errors.Cell(QStringLiteral("store_name"), 3);
    ASSERT_NE(cell, nullptr);
    // The cell holds text but no error, which is what makes it a warning.
    EXPECT_FALSE(cell->HasError());
    EXPECT_TRUE(cell->GetText().contains(QStringLiteral("Nowhere")))
        << cell->GetText().toStdString();
    EXPECT_EQ(errors.Rows(QStringLiteral("store_name")), QList<int>{3});
}

TEST_P(ProductImportJobTest, IdentifiedByTheNameANewProductGetsTheDefaultStoreAndEscapedTexts)
{
    // The model is linked here as a plain value, and the name in language 1 alone decides whether
    // a row is a new product.
    Link({QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("model")},
        {QStringLiteral("name")});
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    // iPhone is product 40 of the fixtures and is updated; the tea is unknown by name and
    // inserted.
    ASSERT_EQ(Import({QStringLiteral("name;price;model"), QStringLiteral("iPhone;99;"),
                  QStringLiteral("Tea <b>& Cake;3;TEA-1")}),
        si::irSuccess)
        << job_->LastMessage().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = 40")),
        QStringLiteral("99.0000"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before + 1);
    const int id = ProductOf(QStringLiteral("TEA-1"));
    ASSERT_GT(id, 0);
    // The shop stores texts with HTML entities, so "<b>&" of the file becomes "&lt;b&gt;&amp;" in
    // the table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = "
                                    "%1 AND language_id = 1")
                         .arg(id)),
        QStringLiteral("Tea &lt;b&gt;&amp; Cake"));
    // No store column is linked, so the new product falls back to store 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(store_id) FROM oc_product_to_store "
                                    "WHERE product_id = %1")
                         .arg(id)),
        QStringLiteral("0"));

    // The same file again finds both by their names: nothing new.
    ASSERT_EQ(Import({QStringLiteral("name;price;model"), QStringLiteral("iPhone;98;"),
                  QStringLiteral("Tea <b>& Cake;4;TEA-1")}),
        si::irSuccess)
        << job_->LastMessage().toStdString();
    // The file holds the raw name and the table the escaped one. If the lookup compared them
    // unescaped, the tea would be inserted a second time here.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before + 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1").arg(id)),
        QStringLiteral("4.0000"));
}

TEST_P(ProductImportJobTest, AStoreAnExistingProductIsInAlreadyIsNotWrittenAgain)
{
    // Product 3 has lost its default store; the rows deleted from the store
    // links from then on are logged.
    shop_->db.exec(QStringLiteral("DELETE FROM oc_product_to_store WHERE product_id = 30"));
    // Table and trigger are made after the DELETE above, so that the preparation itself is not
    // logged and the count starts at zero.
    shop_->db.exec(QStringLiteral("CREATE TABLE tb_store_deletes (product_id INT, store_id INT)"));
    // A link deleted and written again ends up looking the same, so the final rows alone could not
    // show it. MySQL runs this trigger for a REPLACE that displaces a row as well.
    shop_->db.exec(QStringLiteral(
        "CREATE TRIGGER tb_log_store_delete AFTER DELETE ON oc_product_to_store FOR EACH ROW "
        "INSERT INTO tb_store_deletes VALUES (OLD.product_id, OLD.store_id)"));
    Link({QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("store_name")},
        {QStringLiteral("model")});
    ASSERT_EQ(
        Import({QStringLiteral("model;price;store_name"), QStringLiteral("Product 1;5;default"),
            QStringLiteral("Product 2;6;Outlet"), QStringLiteral("Product 3;7;default")}),
        si::irSuccess)
        << job_->LastMessage().toStdString();

    // Product 1 keeps its store, Product 2 gains the Outlet beside the default store, and Product
    // 3 gets back the link deleted above.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT GROUP_CONCAT(product_id, ':', store_id ORDER BY product_id, store_id) "
                  "FROM oc_product_to_store WHERE product_id IN (28, 29, 30)")),
        QStringLiteral("28:0,29:0,29:3,30:0"));
    // The link Product 1 had was left as it was, not deleted and written again.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM tb_store_deletes")), QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = 28")),
        QStringLiteral("5.0000"));
    // Product 1 counts as updated as well, although its store link needed no write.
    EXPECT_EQ(Model().UpdatedIds().Count(), 3);
}

TEST_P(ProductImportJobTest, APriceListWritesOnlyTheRowOfAnExistingProductAndANewOneWhole)
{
    // Every row of products 1 and 2 outside the product table, as text.
    const auto otherRows = [this] {
        // Each row is prefixed with its table, so equal rows of two tables stay distinct, and the
        // fixed order lets the two snapshots be compared as lists.
        QStringList rows;
        for (const QString& table :
            {QStringLiteral("oc_product_description"), QStringLiteral("oc_product_to_store"),
                QStringLiteral("oc_product_to_category"), QStringLiteral("oc_product_to_layout"),
                QStringLiteral("oc_product_special"), QStringLiteral("oc_product_image")})
            for (const QStringList& row : shop_->db.connection().rows(
                     QStringLiteral("SELECT * FROM %1 WHERE product_id IN (28, 29) ORDER BY 1, 2")
                         .arg(table)))
                rows.append(table + u':' + row.join(u'|'));
        return rows;
    };
    Link({QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity")},
        {QStringLiteral("model")});
    const QStringList before = otherRows();
    // With no rows to begin with, the comparison after the import would hold without proving
    // anything.
    ASSERT_FALSE(before.isEmpty());
    // The new product stands between two existing ones, so one run has to handle both kinds of
    // record.
    ASSERT_EQ(Import({QStringLiteral("model;price;quantity"), QStringLiteral("Product 1;5;7"),
                  QStringLiteral("PRICE-NEW;9;3"), QStringLiteral("Product 2;6;8")}),
        si::irSuccess)
        << job_->LastMessage().toStdString();

    EXPECT_EQ(otherRows(), before);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(price, '/', quantity) FROM oc_product WHERE "
                                    "product_id = 28")),
        QStringLiteral("5.0000/7"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(price, '/', quantity) FROM oc_product WHERE "
                                    "product_id = 29")),
        QStringLiteral("6.0000/8"));
    // The new product between them has its description and the default store.
    const int made = ProductOf(QStringLiteral("PRICE-NEW"));
    ASSERT_GT(made, 0);
    // The file has no name column, yet the new product still needs a description row in language
    // 1.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product_description WHERE "
                                    "product_id = %1 AND language_id = 1")
                         .arg(made)),
        QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT GROUP_CONCAT(store_id) FROM oc_product_to_store WHERE product_id = %1")
                         .arg(made)),
        QStringLiteral("0"));
    EXPECT_EQ(Model().UpdatedIds().Count(), 2);
    EXPECT_EQ(Model().InsertedIds().Count(), 1);
}

// An update of an existing product that sets only columns of its own row
// is recorded from its values without the edit model's rows: every file
// leaves the shop's tables as the edit model's rows leave them (its
// date stamps aside, which are checked to be set on the same rows), and
// its warnings name the same records.
TEST_P(ProductImportJobTest, AnUpdateOfItsOwnRowWritesWhatTheEditModelsRowsWrite)
{
    // Every table that holds rows of products, and their state before.
    const QStringList tables = [this] {
        // The tables are looked up by their product_id column instead of being listed, so the two
        // fixtures may differ in them. This must run before the copies below are made, as those
        // have the column too and would be taken for shop tables.
        QStringList names;
        for (const QStringList& row : shop_->db.connection().rows(QStringLiteral(
                 "SELECT table_name FROM information_schema.columns WHERE table_schema = "
                 "DATABASE() AND column_name = 'product_id' ORDER BY table_name")))
            names.append(row.first());
        return names;
    }();
    ASSERT_TRUE(tables.contains(QStringLiteral("oc_product")));
    for (const QString& table : tables)
        shop_->db.exec(QStringLiteral("CREATE TABLE tb_saved_%1 AS SELECT * FROM %1").arg(table));
    // Puts back all rows, so that each run starts from the same data. The saved copies are never
    // changed.
    const auto restore = [&] {
        for (const QString& table : tables) {
            shop_->db.exec(QStringLiteral("DELETE FROM %1").arg(table));
            shop_->db.exec(QStringLiteral("INSERT INTO %1 SELECT * FROM tb_saved_%1").arg(table));
        }
    };
    // The product's date stamps (the second each run wrote them in).
    QList<int> stampColumns;
    {
        const QList<QStringList> columns =
            shop_->db.connection().rows(QStringLiteral("SHOW COLUMNS FROM oc_product"));
        // Rows of SELECT * come as lists without names, so the stamps are remembered by position,
        // which follows the column order of SHOW COLUMNS.
        for (qsizetype i = 0; i < columns.size(); ++i)
            if (columns.at(i).first() == QLatin1String("date_modified")
                || columns.at(i).first() == QLatin1String("date_added"))
                stampColumns.append(int(i));
    }
    // If a stamp column were missed, its time would stay in the text, and two runs in different
    // seconds would seem to differ.
    ASSERT_EQ(stampColumns.size(), 2);
    // The tables as text, the product's stamps left out; then the products
    // whose stamp the run set.
    const auto state = [&] {
        QStringList rows;
        for (const QString& table : tables) {
            QStringList own;
            for (QStringList row :
                shop_->db.connection().rows(QStringLiteral("SELECT * FROM %1").arg(table))) {
                // The two runs may fall into different seconds, so the stamp values are blanked
                // here; which products got a new one is recorded further down.
                if (table == QLatin1String("oc_product"))
                    for (const int column : stampColumns)
                        row[column].clear();
                own.append(table + u':' + row.join(u'|'));
            }
            // The SELECT has no ORDER BY and its row order is not guaranteed, so the rows are
            // sorted before they are compared.
            own.sort();
            rows += own;
        }
        // A product without a saved row is new and counts as stamped. The <=> operator treats two
        // NULLs as equal, so an untouched NULL date is not taken for a change. An update of
        // Product 1 gives "stamped:28".
        for (const QStringList& row : shop_->db.connection().rows(QStringLiteral(
                 "SELECT p.product_id FROM oc_product p LEFT JOIN tb_saved_oc_product s ON "
                 "s.product_id = p.product_id WHERE s.product_id IS NULL OR NOT (p.date_modified "
                 "<=> s.date_modified) ORDER BY p.product_id")))
            rows.append(QStringLiteral("stamped:") + row.first());
        return rows;
    };
    // The row number goes in front of each text, so a warning that moved to another row would show
    // as a difference.
    const auto warnings = [this] {
        QStringList texts;
        const si::TImportDataErrors& errors = Model().DataErrors();
        for (const QString& field : {QStringLiteral("sku"), QStringLiteral("location")})
            for (int row : errors.Rows(field))
                if (const si::TImportDataErrorsInCell* cell = errors.Cell(field, row))
                    texts.append(QString::number(row) + u':' + cell->GetText());
        return texts;
    };

    // Made longer than the sku column holds, to force the cut that the second file's warning
    // reports.
    const QString longSku(80, u'k');
    // The rows are given without a header, which the loop builds from the columns. A null warning
    // means that no particular text is looked for, though the warnings of both runs must still
    // agree.
    const struct {
        const char* what;
        QStringList columns;
        QStringList rows;
        const char* warning = nullptr;  // in a warning of the direct run
    } files[] = {
        {"a price list, a new product among the existing ones",
            {QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("quantity")},
            {QStringLiteral("Product 1;5;7"), QStringLiteral("OWN-NEW;9;3"),
                QStringLiteral("Product 2;6.25;8")}},
        {"texts the shop keeps escaped, one cut with a warning",
            {QStringLiteral("model"), QStringLiteral("sku"), QStringLiteral("location")},
            {QStringLiteral("Product 1;A&B \"quoted\" <b>;O'Brien's & Co"),
                QStringLiteral("Product 2;") + longSku + QStringLiteral(";shelf 2")},
            "Product ID 29 - Value for field [sku] was truncated"},
        {"a number, a decimal, a date and a flag; a product given twice",
            {QStringLiteral("model"), QStringLiteral("minimum"), QStringLiteral("weight"),
                QStringLiteral("date_available"), QStringLiteral("status")},
            {QStringLiteral("Product 1;3;1.5;2026-03-04;0"),
                QStringLiteral("Product 2;2;0.25;2025-12-31;1"),
                QStringLiteral("Product 1;4;;;1")}},
        {"a description beside the own columns (the edit model's way for all)",
            {QStringLiteral("model"), QStringLiteral("name"), QStringLiteral("price")},
            {QStringLiteral("Product 1;Renamed & more;11"), QStringLiteral("Product 2;;12")}},
    };
    for (const auto& file : files) {
        // Adds the file's description to a failure message, since all files share the same checks.
        SCOPED_TRACE(file.what);
        Link(file.columns, {QStringLiteral("model")});
        QStringList rows{file.columns.join(u';')};
        rows += file.rows;
        QList<QStringList> after;
        QList<QStringList> warned;
        // The run through the edit model's rows comes first and is the reference at index 0; the
        // direct run is at index 1.
        for (const bool direct : {false, true}) {
            Model().SetOwnRowUpdatesDirect(direct);
            const si::TImportResult result = Import(rows);
            ASSERT_EQ(result, si::irSuccess) << job_->LastMessage().toStdString();
            // State and warnings are taken before the restore: afterwards the tables, and with
            // them the stamped products, would be those of the start.
            after.append(state());
            warned.append(warnings());
            // Needed after the second run as well, so that the next file does not start from this
            // one's changes.
            restore();
        }
        EXPECT_EQ(after.at(1), after.at(0));
        EXPECT_EQ(warned.at(1), warned.at(0));
        // Each file updates Product 1, so its stamp must show. This guards against two runs that
        // agree because neither wrote anything.
        EXPECT_TRUE(after.at(0).contains(QStringLiteral("stamped:28")));
        // The cut sku's warning names its product.
        if (file.warning != nullptr)
            EXPECT_THAT(warned.at(1).join(u'\n').toStdString(), ::testing::HasSubstr(file.warning));
    }
}

TEST_P(ProductImportJobTest, AFailedBatchLeavesNoHalfProductAndNamesTheBadRow)
{
    // The description of "Broken" is refused: the batch it goes in fails
    // and runs again record by record.
    shop_->db.exec(QStringLiteral(
        "CREATE TRIGGER tb_refuse_description BEFORE INSERT ON oc_product_description FOR EACH "
        "ROW BEGIN IF NEW.name = 'Broken' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
        "'description refused'; END IF; END"));
    Link({QStringLiteral("model"), QStringLiteral("name"), QStringLiteral("price")},
        {QStringLiteral("model")});
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    QStringList rows{QStringLiteral("model;name;price")};
    // Record 25 is the bad one, with good ones on both sides. Prices are the index plus one, so
    // BATCH-39 costs 40.
    for (int i = 0; i < 40; ++i)
        rows.append(QStringLiteral("BATCH-%1;%2;%3")
                        .arg(i)
                        .arg(i == 25 ? QStringLiteral("Broken") : QStringLiteral("Item %1").arg(i))
                        .arg(i + 1));
    rows.append(QStringLiteral("Product 1;;77"));  // an existing product's update
    // One refused record is enough to make the run not successful, although the others are
    // written.
    EXPECT_NE(Import(rows), si::irSuccess);

    // Of the 40 new records all but the refused one are there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before + 39);
    // Here 0 says that no product row with this model was left behind.
    EXPECT_EQ(ProductOf(QStringLiteral("BATCH-25")), 0);
    // Every new product whole: its description and its store row.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_product p WHERE p.model LIKE 'BATCH-%' AND (NOT EXISTS "
                  "(SELECT 1 FROM oc_product_description d WHERE d.product_id = p.product_id) OR "
                  "NOT EXISTS (SELECT 1 FROM oc_product_to_store s WHERE s.product_id = "
                  "p.product_id))")),
        QStringLiteral("0"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product_description WHERE name LIKE "
                                    "'Item %' AND language_id = 1")),
        QStringLiteral("39"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE model = 'BATCH-39'")),
        QStringLiteral("40.0000"));
    // The update stands after the bad record in the file and must not be lost with it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = 28")),
        QStringLiteral("77.0000"));
    EXPECT_EQ(Model().InsertedIds().Count(), 39);
    // One message for the one bad record, although the batch failed around it. The row number
    // counts data rows from 1, so index 25 is row 26.
    ASSERT_EQ(Model().PostErrors().size(), 1);
    EXPECT_THAT(Model().PostErrors().first().toStdString(), ::testing::HasSubstr("(row 26)"));
    EXPECT_THAT(
        Model().PostErrors().first().toStdString(), ::testing::HasSubstr("description refused"));
}

// A merged batch that fails within the INSERT of its products' own rows
// (the tables keep the rows before the bad one) removes again the rows it
// wrote, told by the values they hold, dates and times with their
// fraction of a second among them: then every record goes again on its
// own, once, and only the bad one is left out and named.
TEST_P(ProductImportJobTest, AFailedBatchRemovesTheRowsItWroteAndWritesEachRecordOnce)
{
    // This time the product's own INSERT is refused, so the error arises in the middle of the
    // statement that writes the product rows.
    shop_->db.exec(QStringLiteral(
        "CREATE TRIGGER tb_refuse_product BEFORE INSERT ON oc_product FOR EACH ROW BEGIN IF "
        "NEW.model = 'BATCH-25' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'product "
        "refused'; END IF; END"));
    Link({QStringLiteral("model"), QStringLiteral("sku"), QStringLiteral("name"),
             QStringLiteral("description"), QStringLiteral("price"), QStringLiteral("quantity")},
        {QStringLiteral("model")});
    const int before = Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    QStringList rows{QStringLiteral("model;sku;name;description;price;quantity")};
    // The first arg replaces each %1 at once and the second the %2, so index 24 gives
    // "BATCH-24;SKU-24;Item 24;Text 24;25;5".
    for (int i = 0; i < 40; ++i)
        rows.append(QStringLiteral("BATCH-%1;SKU-%1;Item %1;Text %1;%2;5").arg(i).arg(i + 1));
    EXPECT_NE(Import(rows), si::irSuccess);

    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), before + 39);
    EXPECT_EQ(ProductOf(QStringLiteral("BATCH-25")), 0);
    // Together with the total above, 39 different models mean that no record was written twice
    // when the batch was run again.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT COUNT(DISTINCT model) FROM oc_product WHERE model LIKE 'BATCH-%'")),
        QStringLiteral("39"));
    // Each whole, with one description and its store row.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_product p WHERE p.model LIKE 'BATCH-%' AND ((SELECT "
                  "COUNT(*) FROM oc_product_description d WHERE d.product_id = p.product_id) <> "
                  "1 OR NOT EXISTS (SELECT 1 FROM oc_product_to_store s WHERE s.product_id = "
                  "p.product_id))")),
        QStringLiteral("0"));
    // The record just before the bad one must have its values in the right columns of both tables.
    EXPECT_EQ(Scalar(QStringLiteral(
                  "SELECT CONCAT(p.sku, '/', d.name, '/', d.description) FROM oc_product p JOIN "
                  "oc_product_description d ON d.product_id = p.product_id WHERE p.model = "
                  "'BATCH-24'")),
        QStringLiteral("SKU-24/Item 24/Text 24"));
    EXPECT_EQ(Model().InsertedIds().Count(), 39);
    ASSERT_EQ(Model().PostErrors().size(), 1);
    EXPECT_THAT(Model().PostErrors().first().toStdString(), ::testing::HasSubstr("(row 26)"));
    EXPECT_THAT(
        Model().PostErrors().first().toStdString(), ::testing::HasSubstr("product refused"));
}

TEST_P(ProductImportJobTest, TheAfterImportQueriesOfProductsReceiveTheRunsIdLists)
{
    Link({QStringLiteral("model"), QStringLiteral("price")}, {QStringLiteral("model")});
    TAfterImportCustomSqlManager& sqls = *Model().AfterImportCustomSqlManager();
    // The pointer form of the cast gives null for another type, so the check fails plainly instead
    // of throwing.
    ASSERT_NE(dynamic_cast<TAfterProductImportCustomSqlManager*>(&sqls), nullptr);
    EXPECT_EQ(sqls.CustomSqlRelation(), csrAfterImportProducts);
    // The order of the runs matters. The first inserts NEW-9 and skips the existing Product 1; the
    // second finds both in the shop and updates them, with nothing added. The word "new" stands
    // for an id that is known only after the first import.
    const struct {
        si::TImportType type;
        const char* added;  // the new product's id, or nothing
        const char* modified;
        const char* skipped;
    } runs[] = {
        {si::itInsert, "new", "", "28"},
        {si::itInsertAndUpdate, "", "28,new", ""},
    };
    for (const auto& run : runs) {
        // The type has to be set before the import it is meant for, and it replaces that of the
        // run before.
        Model().SetImportType(run.type);
        ASSERT_EQ(Import({QStringLiteral("model;price"), QStringLiteral("Product 1;5"),
                      QStringLiteral("NEW-9;8")}),
            si::irSuccess)
            << job_->LastMessage().toStdString();
        const QString id = QString::number(ProductOf(QStringLiteral("NEW-9")));
        // An empty list reaches the query as Null.
        const auto ids = [&id](const char* AText) {
            const QString text = QString::fromLatin1(AText);
            return text.isEmpty() ? QStringLiteral("Null")
                                  : QString(text).replace(QStringLiteral("new"), id);
        };
        // prod.ImpProd joins the added and the modified ids, and an empty half stays as Null. With
        // an id of 60 the first run gives "60,Null" and the second "Null,28,60", which remains a
        // valid list inside IN.
        const struct {
            const char* param;
            QString value;
        } cases[] = {
            {"prod.ImpAddProd", ids(run.added)},
            {"prod.ImpModProd", ids(run.modified)},
            {"prod.ImpProd", ids(run.added) + u',' + ids(run.modified)},
            {"prod.ImpSkipProd", ids(run.skipped)},
        };
        for (const auto& c : cases) {
            QString value;
            ASSERT_TRUE(sqls.GetParamValue(QLatin1String(c.param), value)) << c.param;
            EXPECT_EQ(value, c.value) << c.param << " after run " << int(run.type);
        }
    }
    QString value;
    // A parameter that is not answered for here must be reported as such by the return value.
    EXPECT_FALSE(sqls.GetParamValue(QStringLiteral("prod.SelProd"), value));
}

// Each test above runs once per version, which reaches SetUp through GetParam, so ids such as 28
// and 40 must hold in both fixtures.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductImportJobTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace

}  // namespace tb::sharedimporttest
