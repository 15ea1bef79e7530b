// The product field catalogue and the product export on both shop fixtures:
// the fields a shop offers (per language, its own extra columns, the SEO
// keyword only before 3.0), the export of every field against a golden file
// per release (two languages, an option with values beside one without,
// specials, stores, full image addresses), the earlier file kept when a
// container breaks or the user cancels, and the warnings of values that
// cannot be read back and of a category loop.

#include "PlainExportOptions.h"
#include "TestEntityShop.h"

#include "importexport/products/engine/FieldsListProducts.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "settings/ConfigItem.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {

namespace {

using namespace Qt::StringLiterals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The seeding methods change the shop before a test asks for labels or exports. Export() then
// builds a new model with plain options and keeps it in export_, so a test can set further
// options, run it and read its warnings. The results come back through FileBytes() as raw bytes or
// through Rows() as unquoted cells, both from products.csv in the test's directory.
class ProductExportTest : public TestEntityShop, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override { OpenShop(GetParam()); }

    bool v3() const { return GetParam() == OpenCart::V3038; }
    // Chooses the golden file, as the two releases do not offer the same fields.
    QString version() const { return v3() ? u"30"_s : u"23"_s; }

    // A copy of the rows of language 1 as language 2, texts marked " (de)".
    void CopyLanguageRows(const QString& ATable, const QStringList& ATexts)
    {
        // The rows pass through a helper table, which carries over columns that are not named
        // here, whatever the release has. A helper left behind would make the CREATE below fail.
        db_->exec(u"DROP TABLE IF EXISTS tb_copy"_s);
        db_->exec(
            u"CREATE TABLE tb_copy AS SELECT * FROM oc_%1 WHERE language_id = 1"_s.arg(ATable));
        // The language id is changed in the copy. Inserting the rows back under language 1 would
        // repeat existing keys.
        QStringList sets{u"language_id = 2"_s};
        for (const QString& text : ATexts)
            sets.append(u"%1 = CONCAT(%1, ' (de)')"_s.arg(text));
        db_->exec(u"UPDATE tb_copy SET %1"_s.arg(sets.join(u", "_s)));
        db_->exec(u"INSERT INTO oc_%1 SELECT * FROM tb_copy"_s.arg(ATable));
        db_->exec(u"DROP TABLE tb_copy"_s);
    }
    void SeedSecondLanguage()
    {
        db_->exec(u"DROP TABLE IF EXISTS tb_copy"_s);
        db_->exec(u"CREATE TABLE tb_copy AS SELECT * FROM oc_language WHERE language_id = 1"_s);
        // The code is what the labels carry: it makes "name_(de-de)" beside "name_(en-gb)".
        db_->exec(u"UPDATE tb_copy SET language_id = 2, name = 'Deutsch', code = 'de-de'"_s);
        db_->exec(u"INSERT INTO oc_language SELECT * FROM tb_copy"_s);
        db_->exec(u"DROP TABLE tb_copy"_s);
        // The copies are taken as the texts stand now. Changes made to English texts afterwards do
        // not reach language 2.
        CopyLanguageRows(u"product_description"_s, {u"name"_s});
        CopyLanguageRows(u"category_description"_s, {u"name"_s});
        CopyLanguageRows(u"attribute_description"_s, {u"name"_s});
        CopyLanguageRows(u"attribute_group_description"_s, {u"name"_s});
        CopyLanguageRows(u"option_description"_s, {u"name"_s});
        CopyLanguageRows(u"option_value_description"_s, {u"name"_s});
        CopyLanguageRows(u"stock_status"_s, {u"name"_s});
        CopyLanguageRows(u"weight_class_description"_s, {u"title"_s});
        CopyLanguageRows(u"length_class_description"_s, {u"title"_s});
        // One attribute text in English only.
        CopyLanguageRows(u"product_attribute"_s, {u"text"_s});
        // Leaves an attribute with a text in one language and none in the other, so the German
        // cell has an entry to fill without a row.
        db_->exec(u"DELETE FROM oc_product_attribute WHERE language_id = 2 AND product_id = 43 "
                  "AND attribute_id = 2"_s);
    }

    // Product 28: Radio (Large, Small) and a text option without values,
    // a special for the default group, a second store, an escaped name.
    void SeedProduct28()
    {
        // The product's own options would stand among the seeded ones and change the expected
        // cells.
        db_->exec(u"DELETE FROM oc_product_option WHERE product_id = 28"_s);
        db_->exec(u"DELETE FROM oc_product_option_value WHERE product_id = 28"_s);
        // Option 900 gets two values below and 901 none. The text of 901 sits in the option row
        // itself.
        db_->exec(u"INSERT INTO oc_product_option (product_option_id, product_id, option_id, "
                  "value, required) VALUES (900, 28, 1, '', 1), (901, 28, 4, 'Engrave me', 0)"_s);
        // The two values differ in quantity, price, prefix and weight, so a cell whose entries
        // were swapped would be noticed.
        db_->exec(u"INSERT INTO oc_product_option_value (product_option_value_id, "
                  "product_option_id, product_id, option_id, option_value_id, quantity, "
                  "subtract, price, price_prefix, points, points_prefix, weight, weight_prefix) "
                  "VALUES (950, 900, 28, 1, 43, 5, 1, 2.5, '+', 0, '+', 0, '+'), "
                  "(951, 900, 28, 1, 32, 7, 0, 0, '-', 1, '+', 0.25, '+')"_s);
        db_->exec(u"INSERT INTO oc_product_special (product_id, customer_group_id, priority, "
                  "price, date_start, date_end) VALUES (28, 1, 1, 89.5, '2026-01-01', "
                  "'2026-02-01')"_s);
        // ssl is a reserved word of the server and needs the backticks.
        db_->exec(u"INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES (1, 'Outlet', "
                  "'http://outlet.example/', '')"_s);
        db_->exec(u"INSERT INTO oc_product_to_store (product_id, store_id) VALUES (28, 1)"_s);
        // Stored with the entity as the shop stores it, and expected as a plain "&" in the file.
        db_->exec(u"UPDATE oc_product_description SET name = 'HTC &amp; Touch HD' WHERE "
                  "product_id = 28 AND language_id = 1"_s);
    }

    TModelProductsExport& Export(const QStringList& ALabels)
    {
        export_ = std::make_unique<TModelProductsExport>();
        // The returned list is dropped here: the call is made for what it does to the model,
        // before the options are filled.
        export_->GetFieldList();
        SetPlainProductExportOptions(export_->Options(), dir_.path() + u"/products.csv"_s, ALabels);
        return *export_;
    }
    QStringList Offered()
    {
        // A model of its own, so asking for the labels does not replace the one in export_. The
        // list reflects the shop at the time of the call, so columns and languages have to be
        // added before it.
        TModelProductsExport model;
        return model.GetFieldList().split(QLatin1Char('\n'));
    }
    QByteArray FileBytes() { return ReadFile(dir_.path() + u"/products.csv"_s); }
    // The cells of the data rows (no quoted separators in the fields asked).
    QList<QStringList> Rows()
    {
        QList<QStringList> rows;
        const QStringList lines = QString::fromUtf8(FileBytes()).split(u"\r\n"_s);
        // Begins at 1 to pass over the header line.
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines.at(i).isEmpty()) {
                QStringList cells = lines.at(i).split(QLatin1Char(';'));
                // Takes off the outer quotes and turns doubled quotes inside into single ones. A
                // bare cell stays as it is.
                for (QString& cell : cells)
                    if (cell.size() >= 2 && cell.startsWith(QLatin1Char('"')))
                        cell = cell.mid(1, cell.size() - 2).replace(u"\"\""_s, u"\""_s);
                rows.append(cells);
            }
        return rows;
    }
    void SetStoreUrl(const QString& AUrl)
    {
        TConfigItem* item = main_->ConfigItem();
        // While this is on, the store's address is taken from the database host, and the URL set
        // below would not count.
        item->SetSettings(u"StoreUrlSameAsDBHost"_s, u"False"_s);
        item->SetSettings(u"StoreURL"_s, AUrl);
    }

    std::unique_ptr<TModelProductsExport> export_;
};

TEST_P(ProductExportTest, OffersTheShopsFieldsPerLanguageAndItsOwnColumns)
{
    SeedSecondLanguage();
    // A column no release has. It must turn up as a field without being known beforehand.
    db_->exec(u"ALTER TABLE oc_product ADD COLUMN supplier_code VARCHAR(32) NOT NULL DEFAULT ''"_s);
    const QStringList labels = Offered();
    for (const QString& label : {u"product_id"_s, u"model"_s, u"supplier_code"_s, u"name_(en-gb)"_s,
             u"name_(de-de)"_s, u"description_(de-de)"_s, u"stock_status_(en-gb)"_s,
             u"manufacturer"_s, u"tax_class"_s, u"weight_class_(de-de)"_s, u"category_(en-gb)"_s,
             u"category_(de-de)"_s, u"extra_images"_s, u"stores"_s, u"attributes_names_(de-de)"_s,
             u"options_values_names_(en-gb)"_s, u"options_values_prices"_s,
             u"special_customer_group"_s})
        EXPECT_THAT(labels, Contains(label));
    // The first three are columns of the product tables that are not offered. The bare "name" is
    // missing because texts carry their language, and the key columns of the text table are not
    // repeated per language.
    for (const QString& label : {u"date_added"_s, u"date_modified"_s, u"stock_status_id"_s,
             u"name"_s, u"language_id_(en-gb)"_s, u"product_id_(en-gb)"_s})
        EXPECT_THAT(labels, Not(Contains(label)));
    // The keyword lies in url_alias before 3.0 only.
    EXPECT_EQ(labels.contains(u"SEO_keyword"_s), !v3());
    // The fixed entries in their order, after the columns of the two tables.
    EXPECT_LT(labels.indexOf(u"meta_keyword_(de-de)"_s), labels.indexOf(u"extra_images"_s));
    EXPECT_LT(labels.indexOf(u"stores"_s), labels.indexOf(u"attributes_names_(en-gb)"_s));
    EXPECT_EQ(labels.last(), u"special_customer_group"_s);

    // Reads the shop after the ALTER above, so the added column appears among the identification
    // fields too.
    TFieldsListProducts list(false, TProductShopSchema::Read(*main_));
    EXPECT_EQ(
        list.GetImportIDFields(), u"product_id,model,sku,upc,supplier_code,ean,jan,isbn,mpn"_s);
    EXPECT_EQ(list.GetImportMainIDField(), u"product_id"_s);
}

TEST_P(ProductExportTest, AllFieldsMatchTheGoldenFile)
{
    // Comes before SeedProduct28(), which changes the English name of product 28 after the German
    // copy is taken.
    SeedSecondLanguage();
    SeedProduct28();
    // A fixed address keeps the image cells the same wherever the test database runs.
    SetStoreUrl(u"http://shop.example/base"_s);
    const QStringList labels = Offered();
    TModelProductsExport& e = Export(labels);
    e.Options().ImageExportMethod = u"1"_s;
    const TExportResult result = e.ExecuteExport();
    ASSERT_TRUE(result.Success) << result.Error.toStdString();
    // The number of products in both fixtures. The seeding adds no product.
    EXPECT_EQ(result.RowsWritten, 19);

    const QString golden =
        QStringLiteral(TB_PRODUCT_GOLDEN_DIR "/products-all-%1.csv").arg(version());
    QFile file(golden);
    // A golden file that cannot be opened counts as empty, so the comparison fails instead of
    // passing unnoticed.
    const QByteArray expected = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const QByteArray actual = FileBytes();
    // Leaves what was written beside the golden file, where the two can be compared.
    if (actual != expected) {
        QFile written(golden + u".actual"_s);
        if (written.open(QIODevice::WriteOnly))
            written.write(actual);
    }
    // Compared inside EXPECT_TRUE so that a failure names the file and does not print both
    // contents.
    EXPECT_TRUE(actual == expected) << "differs from " << golden.toStdString();
}

TEST_P(ProductExportTest, PortionsByKeyRangeExportWhatTheirIdsExport)
{
    SeedSecondLanguage();
    SeedProduct28();
    // Product 36 leaves its rows behind, inside the key range of a portion;
    // one of its option values points at an option of product 28.
    db_->exec(u"DELETE FROM oc_product WHERE product_id = 36"_s);
    // The row belongs to the deleted product 36 but to option 900 of product 28. Collected by
    // option alone it would add a value to product 28, and collected by key range it would bring
    // in a product that is gone.
    db_->exec(u"INSERT INTO oc_product_option_value (product_option_value_id, "
              "product_option_id, product_id, option_id, option_value_id, quantity, subtract, "
              "price, price_prefix, points, points_prefix, weight, weight_prefix) VALUES (952, "
              "900, 36, 1, 31, 9, 0, 1, '+', 0, '+', 0, '+')"_s);
    const QStringList labels = Offered();
    // Runs the same labels with another selection and portion size. The bytes come back so that
    // the runs can be compared whole, including the order of rows and entries.
    const auto exported = [&](const QString& AIDList, int APortionSize) {
        TModelProductsExport& e = Export(labels);
        e.BaseOptions().IDList = AIDList;
        e.BaseOptions().PortionSize = APortionSize;
        const TExportResult result = e.ExecuteExport();
        EXPECT_TRUE(result.Success) << result.Error.toStdString();
        // The 19 products of the shop less number 36.
        EXPECT_EQ(result.RowsWritten, 18);
        return FileBytes().toStdString();
    };
    // The reference: each remaining product is named, so the leftovers of 36 are not asked for.
    const std::string byIds =
        exported(u"28,29,30,31,32,33,34,35,40,41,42,43,44,45,46,47,48,49"_s, 5000);
    // Without a list the products are taken by key range. Number 36 lies between 35 and 40, so a
    // range across that gap meets its rows. Portions of three and a single large one must both
    // give the reference bytes.
    EXPECT_EQ(exported(QString(), 3), byIds);
    EXPECT_EQ(exported(QString(), 5000), byIds);

    // The fields of one language read that language's rows.
    Export({u"product_id"_s, u"name_(de-de)"_s}).BaseOptions().IDList = u"28,40"_s;
    ASSERT_TRUE(export_->ExecuteExport().Success);
    const QList<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    // No "&" here: the German name was copied before SeedProduct28() changed the English one.
    EXPECT_EQ(rows.at(0).at(1), u"HTC Touch HD (de)"_s);
    EXPECT_EQ(rows.at(1).at(1), u"iPhone (de)"_s);
}

TEST_P(ProductExportTest, MultiValueCellsLineUpEntryByEntry)
{
    SeedProduct28();
    // Several fields of one option and several of one special, so their entries can be compared
    // position by position.
    const QStringList labels{u"product_id"_s, u"options_names_(en-gb)"_s, u"options_types"_s,
        u"options_values"_s, u"options_required"_s, u"options_values_names_(en-gb)"_s,
        u"options_values_prices"_s, u"options_values_prices_prefixes"_s,
        u"options_values_quantities"_s, u"special_price"_s, u"special_customer_group"_s,
        u"stores"_s, u"name_(en-gb)"_s, u"special_date_start"_s};
    // A special without dates before the dated one: the date cell keeps its
    // empty first entry, in line with the prices.
    db_->exec(u"INSERT INTO oc_product_special (product_id, customer_group_id, priority, price, "
              "date_start, date_end) VALUES (28, 1, 0, 70, '0000-00-00', '0000-00-00')"_s);
    Export(labels).BaseOptions().IDList = u"28"_s;
    ASSERT_TRUE(export_->ExecuteExport().Success);
    const QList<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 1);
    // The option cells have three entries each: Radio with Large, Radio with Small, and Text
    // without a value. "options_values" is filled for the third alone, and the fields of values
    // are empty there, hence "2.5|0|". The specials come by priority, 70 before 89.5, and the zero
    // date is written as an empty entry.
    const QStringList expected{u"28"_s, u"Radio|Radio|Text"_s, u"radio|radio|text"_s,
        u"||Engrave me"_s, u"1|1|0"_s, u"Large|Small|"_s, u"2.5|0|"_s, u"+|-|"_s, u"5|7|"_s,
        u"70|89.5"_s, u"Default|Default"_s, u"Default|Outlet"_s, u"HTC & Touch HD"_s,
        u"|2026-01-01"_s};
    EXPECT_EQ(rows.first(), expected);
}

TEST_P(ProductExportTest, ImagesAsStoredOrAsFullAddresses)
{
    // The blank has to become %20 in an address but stay a blank in the stored form.
    db_->exec(u"UPDATE oc_product SET image = 'catalog/a b.jpg' WHERE product_id = 28"_s);
    // A product without an image must give an empty cell and not the bare address of the image
    // folder.
    db_->exec(u"UPDATE oc_product SET image = '' WHERE product_id = 29"_s);
    db_->exec(u"DELETE FROM oc_product_image WHERE product_id IN (28, 29)"_s);
    // Stored with a leading slash, which must not lead to a double slash in the address.
    db_->exec(u"INSERT INTO oc_product_image (product_id, image, sort_order) VALUES "
              "(28, '/catalog/x.png', 1)"_s);
    const QStringList labels{u"product_id"_s, u"image"_s, u"extra_images"_s};
    const QList<QStringList> asStored{
        {u"28"_s, u"catalog/a b.jpg"_s, u"/catalog/x.png"_s}, {u"29"_s, QString(), QString()}};
    struct {
        const char* method;
        QString storeUrl;
        QList<QStringList> rows;
    } cases[] = {
        {"1", u"http://shop.example"_s,
            {{u"28"_s, u"http://shop.example/image/catalog/a%20b.jpg"_s,
                 u"http://shop.example/image/catalog/x.png"_s},
                {u"29"_s, QString(), QString()}}},
        {"0", u"http://shop.example"_s, asStored},
        // No address to build without a store URL (nor a host to take it from).
        {"1", QString(), asStored},
    };
    // The case without a URL stands last because the host emptied for it is not put back.
    for (const auto& c : cases) {
        SetStoreUrl(c.storeUrl);
        if (c.storeUrl.isEmpty())
            main_->ConfigItem()->SetSettings(u"DatabaseUrl"_s, QString());
        Export(labels).BaseOptions().IDList = u"28,29"_s;
        // Set on the new model: Export() has just replaced the one of the case before.
        export_->Options().ImageExportMethod = QString::fromLatin1(c.method);
        ASSERT_TRUE(export_->ExecuteExport().Success);
        EXPECT_EQ(Rows(), c.rows) << c.method << " " << c.storeUrl.toStdString();
    }
}

TEST_P(ProductExportTest, ABrokenContainerOrACancelKeepsTheEarlierFile)
{
    const QByteArray earlier = "the earlier export\r\n";
    WriteFile(u"products.csv"_s, earlier);
    const QStringList labels{u"product_id"_s, u"name_(en-gb)"_s, u"special_price"_s};

    // Cancel after the first row.
    Export(labels).BaseOptions().OnExportProcess = [](qint64) { return true; };
    // The callback returns true at the first row, so the cancel comes after writing has begun and
    // the earlier file still has to survive.
    TExportResult result = export_->ExecuteExport();
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Success);
    EXPECT_EQ(FileBytes(), earlier);

    // The special_price field reads this column. The product and name fields are intact, so one
    // broken container is enough to fail the export.
    db_->exec(u"ALTER TABLE oc_product_special DROP COLUMN price"_s);
    result = Export(labels).ExecuteExport();
    EXPECT_FALSE(result.Success);
    EXPECT_FALSE(result.Cancelled);
    EXPECT_THAT(result.Error.toStdString(), HasSubstr("price"));
    EXPECT_EQ(FileBytes(), earlier);

    // The category names are read as a portion's categories are opened: a
    // broken name table fails the export too, not a file of empty paths.
    db_->exec(u"ALTER TABLE oc_category_description DROP COLUMN name"_s);
    // special_price is left out of the labels because its column is already gone. The failure here
    // can then come from the category names alone.
    result = Export({u"product_id"_s, u"category_(en-gb)"_s}).ExecuteExport();
    EXPECT_FALSE(result.Success);
    EXPECT_THAT(result.Error.toStdString(), HasSubstr("name"));
    EXPECT_EQ(FileBytes(), earlier);
}

TEST_P(ProductExportTest, APortionReadAheadThatFailsOrACancelKeepsTheEarlierFile)
{
    const QByteArray earlier = "the earlier export\r\n";
    WriteFile(u"products.csv"_s, earlier);
    const QStringList labels{u"product_id"_s, u"name_(en-gb)"_s, u"special_price"_s};
    // Two rows per portion make a small shop span many portions. An empty callback lets the export
    // run to its end.
    const auto twoPerPortion = [&](std::function<bool(qint64)> AOnRow) {
        Export(labels).BaseOptions().PortionSize = 2;
        export_->BaseOptions().OnExportProcess = std::move(AOnRow);
        return export_->ExecuteExport();
    };

    // Cancelled in the second portion, while the third is being read.
    TExportResult result = twoPerPortion([](qint64 ADone) { return ADone == 3; });
    // Row 3 is the first of the second portion, so the first portion is complete and the cancel
    // falls into the next.
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.RowsWritten, 3);
    EXPECT_EQ(FileBytes(), earlier);
    // The connection is free again: the whole export runs on it.
    result = twoPerPortion({});
    ASSERT_TRUE(result.Success) << result.Error.toStdString();
    // The full count of this shop, used below as the upper limit for the broken run.
    const qint64 products = result.RowsWritten;
    // More than four products mean at least three portions of two, so there is one to read ahead.
    EXPECT_GT(products, 4);
    EXPECT_EQ(Rows().size(), products);

    // A column dropped while the first portion is written: a later portion
    // fails, and the file written so far does not take the earlier one's place.
    WriteFile(u"products.csv"_s, earlier);
    // The callback runs between two rows of the first portion, so the column disappears at a known
    // point of the export.
    result = twoPerPortion([&](qint64 ADone) {
        if (ADone == 1)
            db_->exec(u"ALTER TABLE oc_product_special DROP COLUMN price"_s);
        return false;
    });
    EXPECT_FALSE(result.Success);
    EXPECT_FALSE(result.Cancelled);
    // The first portion was read before the column went, so both its rows are written. How many
    // portions had been read ahead by then is not fixed, and the count is given as a range.
    EXPECT_GE(result.RowsWritten, 2);
    EXPECT_LT(result.RowsWritten, products);
    EXPECT_THAT(result.Error.toStdString(), HasSubstr("price"));
    EXPECT_EQ(FileBytes(), earlier);
}

// The portions read ahead through an SSH tunnel (forwarded on a thread of
// its own) give the file of the direct connection.
TEST_P(ProductExportTest, PortionsReadAheadThroughAnSshTunnelGiveTheSameFile)
{
    SeedSecondLanguage();
    SeedProduct28();
    const QStringList labels = Offered();
    // The same labels and portion size for both connections, so a difference in the bytes can come
    // from the way the portions were read.
    const auto exported = [&](TTbConnection* AConnection) {
        TModelProductsExport& e = Export(labels);
        e.SetConnection(AConnection);
        e.BaseOptions().PortionSize = 3;
        const TExportResult result = e.ExecuteExport();
        EXPECT_TRUE(result.Success) << result.Error.toStdString();
        // With more than three portions there are several to read ahead while others are written.
        EXPECT_GT(result.Portions, 3);
        return FileBytes();
    };
    // Taken first, as the reference for the run through the tunnel.
    const QByteArray direct = exported(main_.get());

    const SshServer s = sshServer();
    // A second profile for the same database, reached over SSH. The table prefix has to be set for
    // it as well, or the shop's tables would not be found.
    TConfigItem* item = profile(u"shopssh"_s, db_->name(), TDatabaseConnectionType::dctSsh);
    item->SetSettings(u"CommonTablePrefix"_s, u"oc_"_s);
    item->SetSettings(u"DatabaseUrl"_s, QString());
    item->SetSettings(u"SSHHost"_s, s.host);
    item->SetIntegerSettings(u"SSHPort"_s, s.port);
    item->SetSettings(u"SSHUser"_s, s.user);
    item->SetSettings(u"SSHAuthType"_s, u"ByPassword"_s);
    item->SetSettings(u"SSHPassword"_s, s.password);
    std::unique_ptr<TTbConnection> ssh = connectionFor(u"shopssh"_s);
    ssh->Connect();
    // Without this check a connection that went around the tunnel would also give the same file,
    // and the test would prove nothing.
    ASSERT_NE(ssh->SSHTunel(), nullptr);
    EXPECT_EQ(exported(ssh.get()), direct);
}

TEST_P(ProductExportTest, SeparatorsInValuesAndACategoryLoopAreReported)
{
    // Desktops (20) > PC (26); Desktops made a child of PC.
    db_->exec(u"UPDATE oc_category SET parent_id = 26 WHERE category_id = 20"_s);
    // The separator between the names of a path now stands inside a name, so the written path
    // cannot be split back into its categories.
    db_->exec(u"UPDATE oc_category_description SET name = 'Tops | Tees' WHERE category_id = 28"_s);
    SeedProduct28();
    // Value 43 is the first value of the seeded option on product 28, so its cell holds the
    // separator inside an entry.
    db_->exec(u"UPDATE oc_option_value_description SET name = 'S|M' WHERE option_value_id = 43"_s);
    // Clears the products' own categories, so the paths expected below come from the rows inserted
    // next.
    db_->exec(u"DELETE FROM oc_product_to_category WHERE product_id IN (28, 30, 33)"_s);
    // 33 comes after 28 in the same category: its path is a known one.
    db_->exec(u"INSERT INTO oc_product_to_category (product_id, category_id) VALUES (28, 26), "
              "(28, 28), (30, 20), (33, 28)"_s);
    Export({u"product_id"_s, u"category_(en-gb)"_s, u"options_values_names_(en-gb)"_s})
        .BaseOptions()
        .IDList = u"28,30,33"_s;
    const TExportResult result = export_->ExecuteExport();
    ASSERT_TRUE(result.Success) << result.Error.toStdString();
    // Exported unchanged; the path of a loop ends where it closes.
    const QString monitors =
        db_->scalar(u"SELECT name FROM oc_category_description WHERE category_id = 26"_s)
            .toString();
    // The names are read from the shop and not written out, so the test does not depend on the
    // texts of a fixture.
    const QString desktops =
        db_->scalar(u"SELECT name FROM oc_category_description WHERE category_id = 20"_s)
            .toString();
    // The join finds no row when category 28 is at the top level. The name is then empty, and the
    // expected paths begin with the category itself.
    const QString parent28 = db_->scalar(u"SELECT cd.name FROM oc_category c JOIN "
                                         "oc_category_description cd ON cd.category_id = "
                                         "c.parent_id WHERE c.category_id = 28"_s)
                                 .toString();
    const QList<QStringList> rows = Rows();
    ASSERT_EQ(rows.size(), 3);
    // Category 26 has the parent 20, whose parent is 26 again: the path stops there and reads as
    // 20, then 26. Two separators stand between this path and the one of category 28.
    EXPECT_EQ(rows.at(0).at(1),
        desktops + u"|"_s + monitors + u"||"_s
            + (parent28.isEmpty() ? QString() : parent28 + u"|"_s) + u"Tops | Tees"_s);
    // Three entries: "S|M", "Small" and the empty one of the text option. Read back they would
    // count as four, which is what the warning is for.
    EXPECT_EQ(rows.at(0).at(2), u"S|M|Small|"_s);
    // The same loop entered from category 20 gives the reverse order, 26 and then 20.
    EXPECT_EQ(rows.at(1).at(1), monitors + u"|"_s + desktops);
    EXPECT_EQ(
        rows.at(2).at(1), (parent28.isEmpty() ? QString() : parent28 + u"|"_s) + u"Tops | Tees"_s);
    const QString warnings = export_->ExportWarnings().join(u"\n"_s);
    EXPECT_THAT(warnings.toStdString(), HasSubstr("Product 28: a value of \"category_(en-gb)\""));
    EXPECT_THAT(warnings.toStdString(),
        HasSubstr("Product 28: a value of \"options_values_names_(en-gb)\""));
    EXPECT_THAT(warnings.toStdString(), HasSubstr("lead back to category"));
    // The path of category 28 has already been built for product 28, and the warning must still
    // come for product 33.
    EXPECT_THAT(warnings.toStdString(), HasSubstr("Product 33: a value of \"category_(en-gb)\""));
    // Product 30 lies in the loop, but none of its names holds the separator, so it gets no
    // warning about its value.
    EXPECT_THAT(warnings.toStdString(), Not(HasSubstr("Product 30: a value")));
}

TEST_P(ProductExportTest, PastAThousandProductsAFieldsWarningsAreCounted)
{
    db_->exec(u"UPDATE oc_category_description SET name = 'Tops | Tees' WHERE category_id = 28"_s);
    // The insert below gives two columns. In strict mode the server would refuse it for columns
    // that have no default.
    db_->exec(u"SET SESSION sql_mode = ''"_s);
    // seq_1_to_1002 is a table the server's sequence engine makes up on the spot. The new ids run
    // from 5001 to 6002.
    db_->exec(u"INSERT INTO oc_product (product_id, model) SELECT 5000 + seq, 'bulk' FROM "
              "seq_1_to_1002"_s);
    db_->exec(u"INSERT INTO oc_product_to_category (product_id, category_id) SELECT 5000 + seq, "
              "28 FROM seq_1_to_1002"_s);
    // Counted in the shop, since products of the fixture can be in category 28 beside the 1002 new
    // ones. DISTINCT counts a product once, as the warnings do.
    const int inCategory =
        db_->scalar(u"SELECT COUNT(DISTINCT product_id) FROM oc_product_to_category WHERE "
                    "category_id = 28"_s)
            .toInt();
    // Guards the test itself: below the limit no summary line would be written, and the last
    // expectation would have nothing to find.
    ASSERT_GT(inCategory, TModelProductsExport::kMaxWarningsPerField);
    const TExportResult result = Export({u"product_id"_s, u"category_(en-gb)"_s}).ExecuteExport();
    ASSERT_TRUE(result.Success) << result.Error.toStdString();
    const QStringList warnings = export_->ExportWarnings();
    // Up to the limit each product has a line of its own. The products beyond it are left to the
    // counting line.
    EXPECT_EQ(warnings.filter(u"a value of \"category_(en-gb)\" holds"_s).size(),
        TModelProductsExport::kMaxWarningsPerField);
    // Single lines and counted remainder add up to the number of products in the category, so no
    // product goes unreported.
    EXPECT_THAT(warnings,
        Contains(
            u"%1 more products have a value of \"category_(en-gb)\" that holds the "
            "separator \"|\"."_s.arg(inCategory - TModelProductsExport::kMaxWarningsPerField)));
}

INSTANTIATE_TEST_SUITE_P(Releases, ProductExportTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V3038 ? std::string("OC3038") : std::string("OC2302");
    });

}  // namespace

}  // namespace tb::test
