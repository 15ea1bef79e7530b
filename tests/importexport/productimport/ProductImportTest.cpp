// The product import on both shop fixtures, each case checked in the
// database: categories by path, name and id, manufacturers, stores,
// specials per customer group, additional images, attributes with and
// without a group column, options and their values, unknown class titles;
// bad input named by row and line with nothing of a rejected row written;
// a product whose option value statement fails leaving no trace (nor the
// option made for it); a cancel in the middle of a portion; a binary file
// refused at once; every field exported, the products deleted, imported
// and exported again.

#include "TestEntityShop.h"

#include "../productexport/PlainExportOptions.h"

#include "../oldengine/OldEngineRun.h"
#include "foundation/FakeServices.h"
#include "importexport/ImportStatementMerger.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "model/ConnectionInfoBase.h"
#include "model/OCConnectionInfo.h"
#include "shopmodel/ModelEditProduct.h"
#include "support/QStringPrinter.h"
#include "support/ShopLanguages.h"

#include <QtCore/QRandomGenerator>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mysql.h>

namespace tb::test {

namespace {

using namespace Qt::StringLiterals;

class ProductImportTest : public TestEntityShop, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        OpenShop(GetParam());
        services_ = std::make_unique<ScopedFakeServices>(dir_.path() + u"/data"_s);
        ci_ = std::make_unique<TOCConnectionInfo>();
        ci_->Initialize(*main_);
        SetGlobalConnectionInfo(ci_.get());
    }
    void TearDown() override
    {
        SetGlobalConnectionInfo(nullptr);
        ci_.reset();
        services_.reset();
        TestEntityShop::TearDown();
    }

    // Imports the lines (the first one the labels, ";" between cells)
    // with a fresh model; AOptions adjusts the options first, APreOptions
    // those of the file's reading.
    OldEngineRun Import(const QStringList& ALines,
        const std::function<void(TModelProductsImport&)>& AOptions = {},
        const QByteArray& ARaw = {},
        const std::function<void(TPreImportOptions&)>& APreOptions = {})
    {
        TModelProductsImport model;
        model.ProductImportOptions().UploadImages = false;
        model.BaseOptions().IDFields = u"model"_s;
        if (AOptions)
            AOptions(model);
        const QByteArray content = ARaw.isEmpty() ? ALines.join(u"\r\n"_s).toUtf8() + "\r\n" : ARaw;
        const QString file = WriteFile(u"import.csv"_s, content);
        TImportRelations relations;
        const QStringList labels = ALines.value(0).split(u';');
        for (int i = 0; i < labels.size(); ++i)
            relations.insert(labels.at(i), TImportRelation{i, {}, false});
        TPreImportModel pre;
        PrepareOldEngine(model, pre, file, relations);
        if (APreOptions)
            APreOptions(pre.Options());
        OldEngineRun run = RunOldEngine(model, pre);
        errors_ = run.preErrors + run.importErrors;
        counters_ = model.ImportCounters();
        return run;
    }
    QString Scalar(const QString& ASql) { return db_->scalar(ASql).toString(); }
    int Int(const QString& ASql) { return db_->scalar(ASql).toInt(); }
    int ProductId(const QString& AModel)
    {
        return Int(u"SELECT COALESCE(MAX(product_id), 0) FROM oc_product WHERE model = '%1'"_s.arg(
            AModel));
    }
    QStringList Column(const QString& ASql)
    {
        QStringList result;
        for (const QStringList& row : db_->connection().rows(ASql))
            result.append(row.value(0));
        return result;
    }

    // The log lines naming data row ARow ("Row N (line M): reason").
    QStringList LinesOfRow(int ARow) const
    {
        QStringList lines;
        const QString head = u"Row %1 (line "_s.arg(ARow);
        for (const QString& error : errors_)
            for (const QString& line : error.split(u'\n'))
                if (line.startsWith(head))
                    lines.append(line);
        return lines;
    }

    std::unique_ptr<ScopedFakeServices> services_;
    std::unique_ptr<TOCConnectionInfo> ci_;
    QStringList errors_;
    TImportCounters counters_;
};

TEST_P(ProductImportTest, CaseTableOfOneFile)
{
    db_->exec(u"INSERT INTO oc_customer_group (customer_group_id, approval, sort_order) "
              "VALUES (2, 0, 2)"_s);
    db_->exec(u"INSERT INTO oc_customer_group_description (customer_group_id, language_id, "
              "name, description) VALUES (2, 1, 'Wholesale', '')"_s);
    const int taxBefore = Int(u"SELECT tax_class_id FROM oc_product WHERE product_id = 28"_s);
    ASSERT_GT(taxBefore, 0);
    const QString labels = u"model;name_(en-gb);price;category_(en-gb);manufacturer;stores;"
                           "special_price;special_customer_group;extra_images;"
                           "extra_images_sort_order;attributes_groups_(en-gb);"
                           "attributes_names_(en-gb);attributes_texts_(en-gb);"
                           "options_names_(en-gb);options_types;options_values_names_(en-gb);"
                           "options_values_quantities;options_values_subtract;"
                           "options_values_prices_prefixes;tax_class;weight_class_(en-gb)"_s;
    const OldEngineRun run = Import({labels,
        u"T-1;Alpha & Co;5.5;A|B;Acme;Default;10|12;Default|Wholesale;a.jpg|b.jpg|c.jpg;1|2;Specs;"
        "Weight|Colour;2 kg| red ;Size;Select;S|M|L;5|3|1;2|1|0;*|-|+;;"_s,
        u"T-2;Beta;6;A|C;ACME;;;;;;Specs;Weight|Colour;3 kg|blue;;;;;;;;"_s,
        u"T-3;Gamma;7;;   ;Nowhere;;;;;;;;;;;;;;;"_s,
        u"Product 1;;123.45;;;;;;;;;;;;;;;;;Bogus tax;Bogus weight"_s});
    EXPECT_FALSE(run.cancelled);
    const int p1 = ProductId(u"T-1"_s);
    const int p2 = ProductId(u"T-2"_s);
    const int p3 = ProductId(u"T-3"_s);
    ASSERT_GT(p1, 0) << errors_.join(u"\n"_s).toStdString();
    ASSERT_GT(p2, 0);
    ASSERT_GT(p3, 0);

    // Texts in the form the shop's admin stores them.
    EXPECT_EQ(Scalar(u"SELECT name FROM oc_product_description WHERE product_id = %1"_s.arg(p1)),
        u"Alpha &amp; Co"_s);
    // Paths A|B and A|C: A once, B and C under it, B's category_path rows.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_category_description WHERE name = 'A'"_s), 1);
    const int a = Int(u"SELECT category_id FROM oc_category_description WHERE name = 'A'"_s);
    const int b = Int(u"SELECT category_id FROM oc_category_description WHERE name = 'B'"_s);
    EXPECT_EQ(Int(u"SELECT parent_id FROM oc_category WHERE category_id = %1"_s.arg(b)), a);
    EXPECT_EQ(Column(u"SELECT CONCAT(path_id, ':', level) FROM oc_category_path WHERE "
                     "category_id = %1 ORDER BY level"_s.arg(b)),
        (QStringList{u"%1:0"_s.arg(a), u"%1:1"_s.arg(b)}));
    EXPECT_EQ(
        Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = %1"_s.arg(p1)),
        QStringList{QString::number(b)});
    // Acme and ACME are two manufacturers; a blank one links none.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_manufacturer WHERE name IN ('Acme', 'ACME')"_s), 2);
    EXPECT_NE(Int(u"SELECT manufacturer_id FROM oc_product WHERE product_id = %1"_s.arg(p1)),
        Int(u"SELECT manufacturer_id FROM oc_product WHERE product_id = %1"_s.arg(p2)));
    EXPECT_EQ(Int(u"SELECT manufacturer_id FROM oc_product WHERE product_id = %1"_s.arg(p3)), 0);
    // "Default" is store 0; unknown store names leave the default store.
    for (int p : {p1, p2, p3})
        EXPECT_EQ(
            Column(u"SELECT store_id FROM oc_product_to_store WHERE product_id = %1"_s.arg(p)),
            QStringList{u"0"_s});
    // Specials 10|12 for Default|Wholesale.
    EXPECT_EQ(Column(u"SELECT CONCAT(customer_group_id, ':', ROUND(price)) FROM "
                     "oc_product_special WHERE product_id = %1 ORDER BY price"_s.arg(p1)),
        (QStringList{u"1:10"_s, u"2:12"_s}));
    // Image columns of 3 and 2 pieces: 2 rows.
    EXPECT_EQ(Column(u"SELECT CONCAT(image, ':', sort_order) FROM oc_product_image WHERE "
                     "product_id = %1 ORDER BY sort_order"_s.arg(p1)),
        (QStringList{u"a.jpg:1"_s, u"b.jpg:2"_s}));
    // Group Specs with Weight and Colour, made once for both products; texts trimmed.
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_attribute_group_description WHERE name = 'Specs'"_s), 1);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute_description WHERE name IN ('Weight', "
                  "'Colour')"_s),
        2);
    EXPECT_EQ(Column(u"SELECT pa.text FROM oc_product_attribute pa JOIN oc_attribute_description "
                     "ad ON ad.attribute_id = pa.attribute_id WHERE pa.product_id = %1 ORDER BY "
                     "ad.name"_s.arg(p1)),
        (QStringList{u"red"_s, u"2 kg"_s}));
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_attribute WHERE product_id = %1"_s.arg(p2)), 2);
    // Size S|M|L, 5|3|1: one product option, three values; subtract 2 is 0,
    // prefix * is +, type Select is select.
    EXPECT_EQ(Scalar(u"SELECT o.type FROM `oc_option` o JOIN oc_option_description od ON "
                     "od.option_id = o.option_id WHERE od.name = 'Size'"_s),
        u"select"_s);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_option WHERE product_id = %1"_s.arg(p1)), 1);
    EXPECT_EQ(Column(u"SELECT CONCAT(ovd.name, ':', pov.quantity, ':', pov.subtract, ':', "
                     "pov.price_prefix) FROM oc_product_option_value pov JOIN "
                     "oc_option_value_description ovd ON ovd.option_value_id = "
                     "pov.option_value_id JOIN oc_product_option po ON po.product_option_id = "
                     "pov.product_option_id WHERE pov.product_id = %1 ORDER BY pov.quantity "
                     "DESC"_s.arg(p1)),
        (QStringList{u"S:5:0:+"_s, u"M:3:1:-"_s, u"L:1:0:+"_s}));
    // An unknown tax class or weight class leaves the column as it was, with a warning.
    EXPECT_EQ(Int(u"SELECT tax_class_id FROM oc_product WHERE product_id = 28"_s), taxBefore);
    EXPECT_EQ(
        Scalar(u"SELECT ROUND(price, 2) FROM oc_product WHERE product_id = 28"_s), u"123.45"_s);
    EXPECT_TRUE(errors_.join(u'\n').contains(u"Row 4 (line 5): the tax class \"Bogus tax\""_s))
        << (errors_.join(u'\n')).toStdString();
    EXPECT_TRUE(errors_.join(u'\n').contains(u"\"Bogus weight\""_s))
        << (errors_.join(u'\n')).toStdString();
    // A new product has the shop's defaults.
    EXPECT_EQ(Int(u"SELECT status FROM oc_product WHERE product_id = %1"_s.arg(p3)), 1);
    EXPECT_GT(Int(u"SELECT stock_status_id FROM oc_product WHERE product_id = %1"_s.arg(p3)), 0);
}

TEST_P(ProductImportTest, AttributesWithoutGroupFoundByNameTheSecondTime)
{
    const QStringList file{u"model;attributes_names_(en-gb);attributes_texts_(en-gb)"_s,
        u"N-1;Finish|Clockspeed;matt|3 GHz"_s, u"N-2;Finish;glossy"_s};
    const int groups = Int(u"SELECT COUNT(*) FROM oc_attribute_group"_s);
    const int attributes = Int(u"SELECT COUNT(*) FROM oc_attribute"_s);
    Import(file);
    // Clockspeed is in a group of the fixture; Finish is new, in one group of the run.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute_group"_s), groups + 1);
    EXPECT_EQ(Scalar(u"SELECT name FROM oc_attribute_group_description WHERE "
                     "attribute_group_id = (SELECT MAX(attribute_group_id) FROM "
                     "oc_attribute_group)"_s),
        TModelProductsImport::ImportedAttributesGroupName());
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute"_s), attributes + 1);
    Import(file);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute_group"_s), groups + 1);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute"_s), attributes + 1);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_attribute WHERE product_id = %1"_s.arg(
                  ProductId(u"N-1"_s))),
        2);
}

TEST_P(ProductImportTest, CategoriesByNameAndById)
{
    db_->exec(u"INSERT INTO oc_category (category_id, parent_id, top, `column`, sort_order, "
              "status, date_added, date_modified) VALUES (901, 20, 0, 1, 0, 1, NOW(), NOW()), "
              "(902, 18, 0, 1, 0, 1, NOW(), NOW())"_s);
    db_->exec(u"INSERT INTO oc_category_description (category_id, language_id, name, "
              "description, meta_title, meta_description, meta_keyword) VALUES (901, 1, 'Twin', "
              "'', 'Twin', '', ''), (902, 1, 'twin', '', 'twin', '', '')"_s);
    Import({u"model;category_(en-gb)"_s, u"C-1;Twin"_s},
        [](TModelProductsImport& m) { m.ProductImportOptions().CategoryImportMethod = cimName; });
    EXPECT_EQ(Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = %1 "
                     "ORDER BY category_id"_s.arg(ProductId(u"C-1"_s))),
        (QStringList{u"901"_s, u"902"_s}));
    const int categories = Int(u"SELECT COUNT(*) FROM oc_category"_s);
    Import({u"model;category_(en-gb)"_s, u"C-2;12x"_s, u"C-3;20"_s},
        [](TModelProductsImport& m) { m.ProductImportOptions().CategoryImportMethod = cimID; });
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_to_category WHERE product_id = %1"_s.arg(
                  ProductId(u"C-2"_s))),
        0);
    EXPECT_EQ(Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = %1"_s.arg(
                  ProductId(u"C-3"_s))),
        QStringList{u"20"_s});
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_category"_s), categories);
}

// Product tables a rejected row must not reach.
const QStringList kProductTables{u"product"_s, u"product_description"_s, u"product_to_store"_s,
    u"product_to_category"_s, u"product_option"_s, u"product_option_value"_s};

TEST_P(ProductImportTest, BadRowsNamedAndLeftOutTheRestImported)
{
    QStringList lines{u"model;name_(en-gb);price;quantity"_s};
    for (int i = 1; i <= 600; ++i)
        lines.append(u"B-%1;Item %1;%1.5;%1"_s.arg(i));
    lines[100] = u"B-100;Item 100;n/a;100"_s;
    lines[200] = u"B-200;Item 200;200.5"_s;
    lines[500] = u"B-500;\"Item 500;500.5;500"_s;
    QByteArray raw = lines.join(u"\r\n"_s).toUtf8() + "\r\n";
    // Row 300 in Windows-1252: "Caf\xe9".
    raw.replace("Item 300;", "Caf\xe9 300;");
    Import(lines, {}, raw);
    const QString log = errors_.join(u'\n');
    // Each bad row once, named by row and line, with its reason.
    static const struct {
        int Row;
        const char16_t* Reason;
    } bad[] = {{100, u"\"n/a\""}, {200, u""}, {500, u""}};
    for (const auto& [row, reason] : bad) {
        const QStringList named = LinesOfRow(row);
        ASSERT_EQ(named.size(), 1) << row << "\n" << log.toStdString();
        EXPECT_TRUE(named.first().startsWith(u"Row %1 (line %2): "_s.arg(row).arg(row + 1)))
            << named.first().toStdString();
        EXPECT_TRUE(named.first().contains(QString::fromUtf16(reason)))
            << named.first().toStdString();
    }
    for (const QString& model : {u"B-100"_s, u"B-200"_s, u"B-500"_s})
        EXPECT_EQ(ProductId(model), 0) << model.toStdString() << "\n" << log.toStdString();
    EXPECT_GT(ProductId(u"B-499"_s), 0) << log.toStdString();
    EXPECT_GT(ProductId(u"B-1"_s), 0);
    // The broken quote swallows what follows it up to the next quote (none):
    // rows after it are named, never half-written.
    const int imported = Int(u"SELECT COUNT(*) FROM oc_product WHERE model LIKE 'B-%'"_s);
    EXPECT_GE(imported, 496);
    for (int row = 501; row <= 600; ++row)
        EXPECT_TRUE(ProductId(u"B-%1"_s.arg(row)) > 0 || !LinesOfRow(row).isEmpty())
            << row << "\n"
            << log.toStdString();
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_product p LEFT JOIN oc_product_description d ON "
            "d.product_id = p.product_id WHERE p.model LIKE 'B-%' AND d.product_id IS NULL"_s),
        0);
    // The Windows-1252 row is either named or stored as valid text, never cut.
    const QString cafe = Scalar(u"SELECT d.name FROM oc_product p JOIN oc_product_description d "
                                "ON d.product_id = p.product_id WHERE p.model = 'B-300'"_s);
    EXPECT_TRUE(cafe.isEmpty() ? !LinesOfRow(300).isEmpty() : cafe.endsWith(u" 300"_s))
        << cafe.toStdString();
    // Stored with a replacement character only where the log names the row.
    if (cafe.contains(QChar::ReplacementCharacter))
        EXPECT_FALSE(LinesOfRow(300).isEmpty()) << cafe.toStdString();
}

TEST_P(ProductImportTest, RandomBytesOneErrorShopUntouched)
{
    QByteArray noise(100 * 1024 * 1024, '\0');
    QRandomGenerator generator(72);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const int products = Int(u"SELECT COUNT(*) FROM oc_product"_s);
    const QString checksum = Scalar(
        u"SELECT BIT_XOR(CRC32(CONCAT_WS(',', product_id, model, price, quantity, date_modified))) FROM oc_product"_s);
    Import({u"model;name_(en-gb);price"_s}, {}, noise);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product"_s), products);
    EXPECT_EQ(
        Scalar(
            u"SELECT BIT_XOR(CRC32(CONCAT_WS(',', product_id, model, price, quantity, date_modified))) FROM oc_product"_s),
        checksum);
    ASSERT_EQ(errors_.size(), 1) << errors_.join(u'\n').left(2000).toStdString();
    EXPECT_TRUE(errors_.first().contains(u"binary data"_s)) << errors_.first().toStdString();
}

TEST_P(ProductImportTest, FailingOptionValueLeavesNoTraceOfTheNewProduct)
{
    db_->exec(u"CREATE TRIGGER tb_refuse BEFORE INSERT ON oc_product_option_value FOR EACH ROW "
              "BEGIN IF NEW.quantity = 999 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
              "'refused'; END IF; END"_s);
    const QString labels = u"model;name_(en-gb);options_names_(en-gb);options_types;"
                           "options_values_names_(en-gb);options_values_quantities"_s;
    Import({labels, u"O-1;One;Size;select;S;1"_s, u"O-2;Two;Finish;radio;Matt;999"_s,
        u"O-3;Three;Size;select;L;3"_s});
    EXPECT_TRUE(errors_.join(u'\n').contains(u"refused"_s)) << (errors_.join(u'\n')).toStdString();
    EXPECT_GT(ProductId(u"O-1"_s), 0);
    EXPECT_GT(ProductId(u"O-3"_s), 0);
    // The option and value made for the rejected row are taken out again.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_option_description WHERE name = 'Finish'"_s), 0);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_option_value_description WHERE name = 'Matt'"_s), 0);
    const int lastId = Int(u"SELECT MAX(product_id) FROM oc_product"_s);
    // The failed product's id lies between the two others; no table names it.
    const int failed = ProductId(u"O-1"_s) + 1;
    ASSERT_LT(failed, lastId + 1);
    for (const QString& table : kProductTables)
        EXPECT_EQ(
            Int(u"SELECT COUNT(*) FROM oc_%1 WHERE product_id = %2"_s.arg(table).arg(failed)), 0)
            << table.toStdString();
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_option_value WHERE product_id = %1"_s.arg(
                  ProductId(u"O-3"_s))),
        1);
}

TEST_P(ProductImportTest, ARowTheServerRefusesAtOnceIsLeftOutAndTheLaterRowsImported)
{
    // The attribute and the option are made while the row is read, before
    // its product statements; the server refuses the second row's.
    db_->exec(u"CREATE TRIGGER tb_refuse_attribute BEFORE INSERT ON oc_attribute_description "
              "FOR EACH ROW BEGIN IF NEW.name = 'Refused' THEN SIGNAL SQLSTATE '45000' SET "
              "MESSAGE_TEXT = 'attribute refused'; END IF; END"_s);
    db_->exec(u"CREATE TRIGGER tb_refuse_option BEFORE INSERT ON oc_option_description "
              "FOR EACH ROW BEGIN IF NEW.name = 'Refused' THEN SIGNAL SQLSTATE '45000' SET "
              "MESSAGE_TEXT = 'option refused'; END IF; END"_s);
    const QString labels = u"model;name_(en-gb);attributes_names_(en-gb);"
                           "attributes_texts_(en-gb);options_names_(en-gb);options_types;"
                           "options_values_names_(en-gb)"_s;
    Import({labels, u"R-1;One;Fine;a;;;"_s, u"R-2;Two;Good|Refused;b|c;;;"_s,
        u"R-3;Three;;;Refused;select;S"_s, u"R-4;Four;Later;d;Tone;radio;T"_s});
    const QString log = errors_.join(u'\n');
    EXPECT_EQ(LinesOfRow(2).size(), 1) << log.toStdString();
    EXPECT_TRUE(LinesOfRow(2).value(0).startsWith(u"Row 2 (line 3): "_s)) << log.toStdString();
    EXPECT_TRUE(LinesOfRow(2).value(0).contains(u"attribute refused"_s)) << log.toStdString();
    EXPECT_TRUE(LinesOfRow(3).value(0).contains(u"option refused"_s)) << log.toStdString();
    EXPECT_EQ(ProductId(u"R-2"_s), 0);
    EXPECT_EQ(ProductId(u"R-3"_s), 0);
    const int later = ProductId(u"R-4"_s);
    ASSERT_GT(later, 0) << log.toStdString();
    EXPECT_GT(ProductId(u"R-1"_s), 0);
    EXPECT_EQ(counters_.Added, 2);
    EXPECT_EQ(counters_.Skipped, 2);
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_product_attribute WHERE product_id = %1"_s.arg(later)), 1);
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_product_option_value WHERE product_id = %1"_s.arg(later)), 1);
    // Nothing nameless stays behind, nor what was made for the refused rows.
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute a LEFT JOIN oc_attribute_description d ON "
                  "d.attribute_id = a.attribute_id WHERE d.attribute_id IS NULL"_s),
        0);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM `oc_option` o LEFT JOIN oc_option_description d ON "
                  "d.option_id = o.option_id WHERE d.option_id IS NULL"_s),
        0);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute_description WHERE name = 'Good'"_s), 0);
}

TEST_P(ProductImportTest, AGroupMadeForAFailedRowStaysForTheLaterRowUsingIt)
{
    // Row 1 makes the group for attributes without one, row 2 puts its new
    // attribute in it; row 1's statements then fail.
    db_->exec(u"CREATE TRIGGER tb_refuse_text BEFORE INSERT ON oc_product_attribute FOR EACH ROW "
              "BEGIN IF NEW.text = 'refused' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
              "'refused'; END IF; END"_s);
    Import({u"model;attributes_names_(en-gb);attributes_texts_(en-gb)"_s, u"G-1;Alpha;refused"_s,
        u"G-2;Beta;fine"_s});
    ASSERT_EQ(ProductId(u"G-1"_s), 0);
    const int product = ProductId(u"G-2"_s);
    ASSERT_GT(product, 0) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(Column(u"SELECT gd.name FROM oc_product_attribute pa JOIN oc_attribute a ON "
                     "a.attribute_id = pa.attribute_id JOIN oc_attribute_group_description gd ON "
                     "gd.attribute_group_id = a.attribute_group_id WHERE pa.product_id = %1"_s.arg(
                         product)),
        QStringList{TModelProductsImport::ImportedAttributesGroupName()});
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_attribute_description WHERE name = 'Alpha'"_s), 0);
}

TEST_P(ProductImportTest, NewProductsDescribedInEveryShopLanguage)
{
    AddShopLanguage(*db_, 2, u"de-de"_s, u"Deutsch"_s);
    // A price file without names, and a file with the first language's names.
    Import({u"model;price"_s, u"L-1;4"_s});
    Import({u"model;name_(en-gb)"_s, u"L-2;Two"_s});
    for (const auto& [model, names] : {std::pair{u"L-1"_s, QStringList{u"1:"_s, u"2:"_s}},
             std::pair{u"L-2"_s, QStringList{u"1:Two"_s, u"2:"_s}}})
        EXPECT_EQ(Column(u"SELECT CONCAT(language_id, ':', name) FROM oc_product_description "
                         "WHERE product_id = %1 ORDER BY language_id"_s.arg(ProductId(model))),
            names)
            << model.toStdString();
    EXPECT_EQ(errors_.filter(u"no product name"_s).size(), 1) << errors_.join(u'\n').toStdString();
}

TEST_P(ProductImportTest, RowsCreatedFromOneLanguageAreNamedInEveryShopLanguage)
{
    AddShopLanguage(*db_, 2, u"de-de"_s, u"Deutsch"_s);
    Import({u"model;name_(en-gb);category_(en-gb);attributes_groups_(en-gb);"
            "attributes_names_(en-gb);attributes_texts_(en-gb);options_names_(en-gb);"
            "options_types;options_values_names_(en-gb)"_s,
               u"W-1;One;Garden|Sheds & Huts;Build;Wood;Oak & Ash;Finish;select;Oiled"_s},
        [](TModelProductsImport& m) { m.ProductImportOptions().CreateCategoryIfNeed = true; });
    const int product = ProductId(u"W-1"_s);
    ASSERT_GT(product, 0) << errors_.join(u'\n').toStdString();
    // What is new gets the file's text in the second language too, stored
    // as the first language's is.
    const struct {
        const char* table;
        const char* column;
        QString where;
        QString text;
    } cases[] = {
        {"category_description", "name",
            u"category_id = (SELECT MAX(category_id) FROM oc_category)"_s, u"Sheds &amp; Huts"_s},
        {"category_description", "meta_title",
            u"category_id = (SELECT MAX(category_id) FROM oc_category)"_s, u"Sheds &amp; Huts"_s},
        {"attribute_group_description", "name",
            u"attribute_group_id IN (SELECT attribute_group_id FROM oc_attribute_group_description "
            "WHERE name = 'Build')"_s,
            u"Build"_s},
        {"attribute_description", "name",
            u"attribute_id IN (SELECT attribute_id FROM oc_product_attribute WHERE product_id = %1)"_s
                .arg(product),
            u"Wood"_s},
        {"product_attribute", "text", u"product_id = %1"_s.arg(product), u"Oak &amp; Ash"_s},
        {"option_description", "name",
            u"option_id IN (SELECT option_id FROM oc_product_option WHERE product_id = %1)"_s.arg(
                product),
            u"Finish"_s},
        {"option_value_description", "name",
            u"option_value_id IN (SELECT option_value_id FROM oc_product_option_value WHERE "
            "product_id = %1)"_s.arg(product),
            u"Oiled"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            Column(u"SELECT CONCAT(language_id, ':', %1) FROM oc_%2 WHERE %3 ORDER BY "
                   "language_id"_s.arg(QLatin1String(c.column), QLatin1String(c.table), c.where)),
            (QStringList{u"1:"_s + c.text, u"2:"_s + c.text}))
            << c.table << "." << c.column;
}

TEST_P(ProductImportTest, DefaultsAndUnknownOptionTypesLeaveExistingProductsAndOptionsAlone)
{
    const int manufacturer = Int(u"SELECT MAX(manufacturer_id) FROM oc_manufacturer"_s);
    const int category = Int(u"SELECT MAX(category_id) FROM oc_category"_s);
    db_->exec(u"UPDATE oc_product SET manufacturer_id = 0 WHERE product_id = 28"_s);
    const QStringList categoriesBefore =
        Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = 28"_s);
    const QString selectType = Scalar(u"SELECT o.type FROM `oc_option` o JOIN "
                                      "oc_option_description od ON od.option_id = o.option_id "
                                      "WHERE od.name = 'Select'"_s);
    ASSERT_EQ(selectType, u"select"_s);
    Import({u"model;price;options_names_(en-gb);options_types;options_values_names_(en-gb)"_s,
               u"Product 1;99;Select;dropdown;Red"_s, u"D-1;5;;;"_s},
        [&](TModelProductsImport& m) {
            m.ProductImportOptions().DefaultManufacturer = manufacturer;
            m.ProductImportOptions().DefaultCategory = category;
        });
    // The existing product keeps its manufacturer and categories; the new one gets both.
    EXPECT_EQ(Int(u"SELECT manufacturer_id FROM oc_product WHERE product_id = 28"_s), 0);
    EXPECT_EQ(Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = 28"_s),
        categoriesBefore);
    const int created = ProductId(u"D-1"_s);
    EXPECT_EQ(Int(u"SELECT manufacturer_id FROM oc_product WHERE product_id = %1"_s.arg(created)),
        manufacturer);
    EXPECT_EQ(Column(u"SELECT category_id FROM oc_product_to_category WHERE product_id = %1"_s.arg(
                  created)),
        QStringList{QString::number(category)});
    // "dropdown" is no type: the shop's option keeps its own.
    EXPECT_EQ(Scalar(u"SELECT o.type FROM `oc_option` o JOIN oc_option_description od ON "
                     "od.option_id = o.option_id WHERE od.name = 'Select'"_s),
        u"select"_s);
    EXPECT_FALSE(LinesOfRow(1).filter(u"\"dropdown\""_s).isEmpty())
        << errors_.join(u'\n').toStdString();
}

TEST_P(ProductImportTest, PricesThatAreNoNumbersAreLeftOutWithTheRowNamed)
{
    const QString labels = u"model;special_price;special_customer_group;options_names_(en-gb);"
                           "options_types;options_values_names_(en-gb);options_values_prices"_s;
    Import({labels, u"S-1;call;Default;Size;select;S;inf"_s, u"S-2;7;Default;Size;select;M;nan"_s});
    const int first = ProductId(u"S-1"_s);
    const int second = ProductId(u"S-2"_s);
    ASSERT_GT(first, 0) << errors_.join(u'\n').toStdString();
    ASSERT_GT(second, 0);
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_product_special WHERE product_id = %1"_s.arg(first)), 0);
    EXPECT_EQ(
        Column(u"SELECT ROUND(price) FROM oc_product_special WHERE product_id = %1"_s.arg(second)),
        QStringList{u"7"_s});
    EXPECT_EQ(Column(u"SELECT ROUND(price) FROM oc_product_option_value WHERE product_id IN (%1, "
                     "%2)"_s.arg(first)
                         .arg(second)),
        (QStringList{u"0"_s, u"0"_s}));
    EXPECT_FALSE(LinesOfRow(1).filter(u"\"call\""_s).isEmpty())
        << errors_.join(u'\n').toStdString();
    EXPECT_FALSE(LinesOfRow(1).filter(u"\"inf\""_s).isEmpty());
    EXPECT_FALSE(LinesOfRow(2).filter(u"\"nan\""_s).isEmpty());
}

TEST_P(ProductImportTest, ANewRowWithoutProductColumnsIsSkippedAndNamed)
{
    // Only a name for an id the shop lacks: there is no product row to make.
    Import({u"product_id;name_(en-gb)"_s, u"9001;Lonely"_s, u"28;Renamed"_s},
        [](TModelProductsImport& m) { m.BaseOptions().IDFields = u"product_id"_s; });
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product WHERE product_id = 9001"_s), 0);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product_description WHERE name = 'Lonely'"_s), 0);
    EXPECT_EQ(LinesOfRow(1).size(), 1) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(counters_.Added, 0);
    EXPECT_EQ(counters_.Skipped, 1);
    EXPECT_EQ(counters_.Modified, 1);
    EXPECT_EQ(
        Scalar(u"SELECT name FROM oc_product_description WHERE product_id = 28"_s), u"Renamed"_s);
}

TEST_P(ProductImportTest, CancelAfterRow1234KeepsTheRowsBefore)
{
    QStringList lines{u"model;name_(en-gb);price"_s};
    for (int i = 1; i <= 3000; ++i)
        lines.append(u"K-%1;Item %1;%1"_s.arg(i));
    Import(lines, [](TModelProductsImport& m) {
        m.BaseOptions().OnImportProcess = [](int ARecNo) { return ARecNo >= 1234; };
    });
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product WHERE model LIKE 'K-%'"_s), 1234);
    EXPECT_GT(ProductId(u"K-1234"_s), 0);
    EXPECT_EQ(ProductId(u"K-1235"_s), 0);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product p JOIN oc_product_description d ON "
                  "d.product_id = p.product_id WHERE p.model LIKE 'K-%'"_s),
        1234);
}

// A batch of rows goes to the server as multi-row statements; when one row
// of it is refused there, the batch runs again row by row: that row is named
// and left out (a new one wholly; an existing one as far as the shop's
// engine undoes it), every other row lands with its own linked rows. On the
// fixture's MyISAM tables and on InnoDB, for new products and for updates.
TEST_P(ProductImportTest, ARowRefusedInsideAMultiRowBatchIsNamedAndTheOthersLand)
{
    constexpr int kRows = 450;  // more than two batches of 200
    constexpr int kRefused = 321;
    const auto lines = [](double APriceShift, bool ARefuse) {
        QStringList result{u"model;name_(en-gb);price;quantity;category_(en-gb)"_s};
        for (int i = 1; i <= kRows; ++i)
            result.append(u"M-%1;%2;%3;%4;Merged|Batch"_s.arg(i)
                              .arg(ARefuse && i == kRefused ? u"Refused"_s : u"Item %1"_s.arg(i))
                              .arg(i + APriceShift)
                              .arg(i * 2));
        return result;
    };
    // The server's refusals name the row without its line.
    const auto named = [this](int ARow) {
        QStringList lines;
        for (const QString& error : errors_)
            if (error.startsWith(u"Row %1:"_s.arg(ARow))
                || error.startsWith(u"Row %1 "_s.arg(ARow)))
                lines.append(error);
        return lines;
    };
    for (const bool innodb : {false, true}) {
        SCOPED_TRACE(innodb ? "InnoDB" : "MyISAM");
        if (innodb) {
            TModelProductsImport probe;
            probe.GetFieldList();
            for (const QStringList& row :
                db_->connection().rows(u"SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE 'oc\\_%'"_s))
                if (row.value(0).startsWith(u"oc_product") || row.value(0) == u"oc_url_alias"
                    || row.value(0) == u"oc_seo_url")
                    db_->exec(u"ALTER TABLE `%1` ENGINE=InnoDB"_s.arg(row.value(0)));
        }
        db_->exec(u"DROP TRIGGER IF EXISTS tb_refuse_name"_s);
        db_->exec(u"CREATE TRIGGER tb_refuse_name BEFORE INSERT ON oc_product_description FOR "
                  "EACH ROW BEGIN IF NEW.name = 'Refused' THEN SIGNAL SQLSTATE '45000' SET "
                  "MESSAGE_TEXT = 'name refused'; END IF; END"_s);
        const int before = Int(u"SELECT COALESCE(MAX(product_id), 0) FROM oc_product"_s);

        // New products: ids in file order after the shop's, each linked row its own.
        Import(lines(0.5, true));
        QString log = errors_.join(u'\n');
        ASSERT_EQ(named(kRefused).size(), 1) << log.toStdString();
        EXPECT_TRUE(named(kRefused).first().contains(u"name refused"_s)) << log.toStdString();
        EXPECT_EQ(counters_.Added, kRows - 1);
        EXPECT_EQ(ProductId(u"M-%1"_s.arg(kRefused)), 0);
        const int refusedId = before + kRefused;
        for (const QString& table : kProductTables)
            EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_%1 WHERE product_id = %2"_s.arg(table).arg(
                          refusedId)),
                0)
                << table.toStdString();
        EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product WHERE model LIKE 'M-%' AND product_id <> "
                      "%1 + CAST(SUBSTRING(model, 3) AS UNSIGNED)"_s.arg(before)),
            0);
        const int category =
            Int(u"SELECT category_id FROM oc_category_description WHERE name = 'Batch'"_s);
        ASSERT_GT(category, 0);
        const auto checkRows = [&](double APriceShift) {
            const auto rows = db_->connection().rows(
                u"SELECT p.model, p.price, p.quantity, d.name, "
                "(SELECT COUNT(*) FROM oc_product_to_store s WHERE s.product_id = p.product_id "
                "AND s.store_id = 0), (SELECT GROUP_CONCAT(c.category_id) FROM "
                "oc_product_to_category c WHERE c.product_id = p.product_id) FROM oc_product p "
                "JOIN oc_product_description d ON d.product_id = p.product_id AND d.language_id = "
                "1 WHERE p.model LIKE 'M-%' ORDER BY p.product_id"_s);
            EXPECT_EQ(rows.size(), kRows - 1);
            for (const QStringList& row : rows) {
                const int i = row.value(0).mid(2).toInt();
                if (i == kRefused)
                    continue;
                EXPECT_EQ(row.value(1).toDouble(), i + APriceShift) << row.value(0).toStdString();
                EXPECT_EQ(row.value(2).toInt(), i * 2) << row.value(0).toStdString();
                EXPECT_EQ(row.value(3), u"Item %1"_s.arg(i)) << row.value(0).toStdString();
                EXPECT_EQ(row.value(4), u"1"_s) << row.value(0).toStdString();
                EXPECT_EQ(row.value(5), QString::number(category)) << row.value(0).toStdString();
            }
        };
        checkRows(0.5);

        // The same models again as updates, the refused row among them.
        Import(lines(0.25, true));
        log = errors_.join(u'\n');
        ASSERT_EQ(named(kRefused).size(), 1) << log.toStdString();
        EXPECT_TRUE(named(kRefused).first().contains(u"name refused"_s)) << log.toStdString();
        // The refused row was new: it is refused again as a new product.
        EXPECT_EQ(counters_.Modified, kRows - 1);
        checkRows(0.25);
        // Refused as an update: the others change, the row keeps its name.
        Import(lines(0.75, false));
        ASSERT_TRUE(named(kRefused).isEmpty()) << errors_.join(u'\n').toStdString();
        const int refusedNow = ProductId(u"M-%1"_s.arg(kRefused));
        ASSERT_GT(refusedNow, 0);
        QStringList again = lines(0.125, true);
        Import(again);
        log = errors_.join(u'\n');
        ASSERT_EQ(named(kRefused).size(), 1) << log.toStdString();
        EXPECT_TRUE(named(kRefused).first().contains(u"name refused"_s)) << log.toStdString();
        EXPECT_EQ(counters_.Modified, kRows - 1);
        EXPECT_EQ(Scalar(u"SELECT name FROM oc_product_description WHERE product_id = %1 AND "
                         "language_id = 1"_s.arg(refusedNow)),
            u"Item %1"_s.arg(kRefused));
        // InnoDB rolls the row back; MyISAM keeps its product row, and says so.
        if (innodb)
            EXPECT_EQ(
                Scalar(u"SELECT price FROM oc_product WHERE product_id = %1"_s.arg(refusedNow))
                    .toDouble(),
                kRefused + 0.75);
        else
            EXPECT_TRUE(named(kRefused).first().contains(u"partly written"_s)) << log.toStdString();
        for (const QStringList& row : db_->connection().rows(
                 u"SELECT p.model, p.price FROM oc_product p WHERE p.model LIKE 'M-%'"_s))
            if (row.value(0) != u"M-%1"_s.arg(kRefused))
                EXPECT_EQ(row.value(1).toDouble(), row.value(0).mid(2).toInt() + 0.125)
                    << row.value(0).toStdString();
        db_->exec(u"DELETE p, d, s, c FROM oc_product p LEFT JOIN oc_product_description d ON "
                  "d.product_id = p.product_id LEFT JOIN oc_product_to_store s ON s.product_id = "
                  "p.product_id LEFT JOIN oc_product_to_category c ON c.product_id = "
                  "p.product_id WHERE p.model LIKE 'M-%'"_s);
    }
}

// A session strict for transactional tables only refuses a bad value of a
// MyISAM table when the row is alone: the row is named and left out also
// when it came second in a batch, as a new product and as an update.
TEST_P(ProductImportTest, AStrictSessionRefusesABadValueOfALaterRowOfABatch)
{
    main_->Connection().execute(u"SET SESSION sql_mode = 'STRICT_TRANS_TABLES'"_s);
    const QString tooLong(70, u'x');
    const auto named = [this](int ARow) {
        return std::count_if(errors_.begin(), errors_.end(),
            [ARow](const QString& AError) { return AError.startsWith(u"Row %1"_s.arg(ARow)); });
    };
    Import({u"model;name_(en-gb);price"_s, u"S-1;One;1"_s, u"%1;Two;2"_s.arg(tooLong),
        u"S-3;Three;3"_s});
    EXPECT_EQ(named(2), 1) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(counters_.Added, 2);
    EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product WHERE model LIKE 'xxx%'"_s), 0);
    for (const QString& m : {u"S-1"_s, u"S-3"_s})
        EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product p JOIN oc_product_description d ON "
                      "d.product_id = p.product_id JOIN oc_product_to_store s ON s.product_id = "
                      "p.product_id WHERE p.model = '%1'"_s.arg(m)),
            1)
            << m.toStdString();

    Import({u"model;sku;price"_s, u"S-1;A;11"_s, u"S-3;%1;13"_s.arg(tooLong), u"S-1;B;21"_s});
    EXPECT_EQ(named(2), 1) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(counters_.Modified, 2);
    EXPECT_EQ(Scalar(u"SELECT sku FROM oc_product WHERE model = 'S-3'"_s), u""_s);
    EXPECT_EQ(Scalar(u"SELECT price FROM oc_product WHERE model = 'S-3'"_s).toDouble(), 3);
    EXPECT_EQ(Scalar(u"SELECT sku FROM oc_product WHERE model = 'S-1'"_s), u"B"_s);
}

// A batch refused on the fixture's MyISAM tables is undone by deleting what
// it wrote: a product the shop numbered meanwhile on one of the batch's ids
// stays; when the deleting fails, the rows that may stay half written are
// named and not written a second time.
TEST_P(ProductImportTest, AFailedBatchUndoesOnlyItsOwnProductsAndWritesNoSecondCopy)
{
    const auto named = [this](int ARow) {
        return std::count_if(errors_.begin(), errors_.end(),
            [ARow](const QString& AError) { return AError.startsWith(u"Row %1"_s.arg(ARow)); });
    };
    const auto count = [this](const QString& AModel) {
        return Int(u"SELECT COUNT(*) FROM oc_product WHERE model = '%1'"_s.arg(AModel));
    };
    db_->exec(u"CREATE TRIGGER tb_refuse_model BEFORE INSERT ON oc_product FOR EACH ROW BEGIN "
              "IF NEW.model = 'Refused' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'model "
              "refused'; END IF; END"_s);
    const int before = Int(u"SELECT MAX(product_id) FROM oc_product"_s);
    // The shop's own product, planted on the third row's id after the
    // batch stopped at the second.
    bool planted = false;
    Import({u"model;name_(en-gb);price"_s, u"P-1;One;1"_s, u"Refused;Two;2"_s, u"P-3;Three;3"_s},
        [&](TModelProductsImport& AModel) {
            AModel.OnMergedBatchUndo = [&] {
                if (planted)
                    return;
                planted = true;
                db_->exec(u"SET SESSION sql_mode = ''"_s);
                db_->exec(
                    u"INSERT INTO oc_product (product_id, model) VALUES (%1, 'Planted')"_s.arg(
                        before + 3));
                db_->exec(u"INSERT INTO oc_product_description (product_id, language_id, name) "
                          "VALUES (%1, 1, 'Planted')"_s.arg(before + 3));
            };
        });
    ASSERT_TRUE(planted);
    EXPECT_EQ(named(2), 1) << errors_.join(u'\n').toStdString();
    EXPECT_EQ(counters_.Added, 2);
    EXPECT_EQ(Scalar(u"SELECT model FROM oc_product WHERE product_id = %1"_s.arg(before + 3)),
        u"Planted"_s);
    EXPECT_EQ(
        Int(u"SELECT COUNT(*) FROM oc_product_description WHERE product_id = %1"_s.arg(before + 3)),
        1);
    for (const QString& m : {u"P-1"_s, u"P-3"_s})
        EXPECT_EQ(count(m), 1) << m.toStdString();

    // The description of the second row refused, and every deleting of one.
    db_->exec(u"CREATE TRIGGER tb_refuse_name BEFORE INSERT ON oc_product_description FOR "
              "EACH ROW BEGIN IF NEW.name = 'Refused' THEN SIGNAL SQLSTATE '45000' SET "
              "MESSAGE_TEXT = 'name refused'; END IF; END"_s);
    db_->exec(u"CREATE TRIGGER tb_keep_names BEFORE DELETE ON oc_product_description FOR EACH "
              "ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'names kept'"_s);
    Import({u"model;name_(en-gb);price"_s, u"D-1;One;1"_s, u"D-2;Refused;2"_s, u"D-3;Three;3"_s});
    const QString log = errors_.join(u'\n');
    for (int row = 1; row <= 3; ++row) {
        const QString m = u"D-%1"_s.arg(row);
        EXPECT_LE(count(m), 1) << m.toStdString();
        EXPECT_EQ(named(row), 1) << log.toStdString();
    }
    EXPECT_TRUE(log.contains(u"names kept"_s)) << log.toStdString();
    EXPECT_EQ(counters_.Added, 0);
}

// A model made in an earlier portion and named again later is that product,
// found in the shop by its model (also one stored escaped), not made twice;
// named again in the same portion, the later row's values win too.
TEST_P(ProductImportTest, AModelMadeInAnEarlierPortionIsUpdatedByALaterOne)
{
    for (const auto& [prefix, portion] : {std::pair{u"S"_s, 3}, std::pair{u"M"_s, 5000}}) {
        SCOPED_TRACE(portion);
        QStringList lines{u"model;name_(en-gb);price"_s};
        for (const char* line : {"P-1;One;1", "A&B;Amp;2", "P-3;Three;3", "P-1;One again;11",
                 "P-4;Four;4", "A&B;Amp again;12", "P-4;Four again;14"})
            lines.append(prefix + QString::fromLatin1(line));
        const OldEngineRun run = Import(lines, {}, {},
            [size = portion](TPreImportOptions& AOptions) { AOptions.PortionSize = size; });
        ASSERT_TRUE(run.importErrors.isEmpty()) << run.importErrors.join(u'\n').toStdString();
        EXPECT_EQ(counters_.Added, 4);
        EXPECT_EQ(counters_.Modified, 3);
        static const struct {
            const char16_t* Model;
            const char16_t* Name;
            double Price;
        } expected[] = {{u"P-1", u"One again", 11}, {u"A&amp;B", u"Amp again", 12},
            {u"P-3", u"Three", 3}, {u"P-4", u"Four again", 14}};
        for (const auto& [stored, name, price] : expected) {
            const QString m = prefix + QString::fromUtf16(stored);
            SCOPED_TRACE(m.toStdString());
            EXPECT_EQ(Int(u"SELECT COUNT(*) FROM oc_product WHERE model = '%1'"_s.arg(m)), 1);
            EXPECT_EQ(
                Scalar(u"SELECT price FROM oc_product WHERE model = '%1'"_s.arg(m)).toDouble(),
                price);
            EXPECT_EQ(Scalar(u"SELECT d.name FROM oc_product p JOIN oc_product_description d ON "
                             "d.product_id = p.product_id WHERE p.model = '%1'"_s.arg(m)),
                QString::fromUtf16(name));
        }
    }
}

// The merged statements of several records leave a table as the records'
// own statements one after the other do: plain, IGNORE and ON DUPLICATE KEY
// INSERTs, UPDATEs by id with a value that differs and one that does not,
// DELETEs of id lists; texts with quotes, commas and backslashes. The joined
// UPDATE's rows go as a SELECT each, and as one table value constructor on
// a server that takes it.
TEST_P(ProductImportTest, MergedRecordStatementsLeaveTheTableAsTheirOwnDo)
{
    const auto records = [](const QString& ATable) {
        QList<QStringList> result;
        for (int i = 1; i <= 6; ++i) {
            const QString t = u"`%1`"_s.arg(ATable);
            QStringList r{u"DELETE FROM %1 WHERE (`id` IN (%2))"_s.arg(t).arg(i + 100),
                u"INSERT INTO %1 (`id`,`a`,`b`) VALUES (%2,%3,'it''s, \\'%2\\' (x)')"_s.arg(t)
                    .arg(i)
                    .arg(i * 10),
                u"INSERT IGNORE INTO %1 (`id`,`a`) VALUES (%2,1)"_s.arg(t).arg(i + 100),
                u"INSERT INTO %1 (`id`,`a`,`b`) VALUES (%2,0,'new') ON DUPLICATE KEY UPDATE "
                "`a`=VALUES(`a`),`b`=VALUES(`b`)"_s.arg(t)
                    .arg(i % 2 == 0 ? i : i + 200),
                u"UPDATE %1 SET `a`='%2',`c`='2026-12-20 10:00:00',`b`=NULL WHERE (`id` = %3)"_s
                    .arg(t)
                    .arg(i * 7)
                    .arg(i)};
            result.append(r);
        }
        return result;
    };
    for (const QString& table : {u"tb_rows_one"_s, u"tb_rows_merged"_s, u"tb_rows_values"_s}) {
        db_->exec(u"CREATE TABLE %1 (id INT NOT NULL PRIMARY KEY, a INT NOT NULL DEFAULT 0, b "
                  "VARCHAR(40) NULL, c DATETIME NULL)"_s.arg(table));
        db_->exec(u"INSERT INTO %1 (id, a, b) VALUES (101, 5, 'old'), (103, 5, 'old'), (2, 9, "
                  "'x'), (4, 9, 'x'), (6, 9, 'x'), (105, 1, 'keep')"_s.arg(table));
    }
    for (const QString& table : {u"tb_rows_one"_s, u"tb_rows_merged"_s, u"tb_rows_values"_s})
        db_->exec(u"DELETE FROM %1 WHERE id IN (2, 4, 6)"_s.arg(table));
    for (const QStringList& record : records(u"tb_rows_one"_s))
        for (const QString& statement : record)
            db_->exec(statement);
    const QString select =
        u"SELECT id, a, COALESCE(b, '-'), COALESCE(c, '-') FROM %1 ORDER BY id"_s;
    st_mysql* server = db_->connection().handle();
    const bool serverTakesValues = TImportStatementMerger::SupportsRowConstructors(
        QString::fromUtf8(mysql_get_server_info(server)), mysql_get_server_version(server));
    for (const bool values : {false, true}) {
        SCOPED_TRACE(values ? "table value constructor" : "a SELECT per row");
        if (values && !serverTakesValues)
            continue;
        const QString table = values ? u"tb_rows_values"_s : u"tb_rows_merged"_s;
        TImportStatementMerger merger(values);
        for (const QStringList& record : records(table))
            ASSERT_EQ(merger.Add(record), TImportStatementMerger::arAdded);
        const QStringList merged = merger.Statements();
        EXPECT_EQ(merged.size(), 5) << merged.join(u'\n').toStdString();
        EXPECT_EQ(merged.join(u'\n').contains(u" UNION ALL VALUES ("_s), values);
        for (const QString& statement : merged)
            db_->exec(statement);
        EXPECT_EQ(db_->connection().rows(select.arg(table)),
            db_->connection().rows(select.arg(u"tb_rows_one"_s)));
    }
    EXPECT_EQ(db_->connection().rows(select.arg(u"tb_rows_one"_s)).size(), 15);
    // Which servers take them: MariaDB from 10.3.3; MySQL writes them otherwise.
    const struct {
        const char* Version;
        unsigned long Number;
        bool Takes;
    } servers[] = {{"10.11.19-MariaDB-0+deb12u1", 101119, true}, {"10.3.3-MariaDB", 100303, true},
        {"10.3.2-MariaDB-log", 100302, false}, {"5.5.5-10.6.16-MariaDB", 100616, true},
        {"8.0.36", 80036, false}, {"5.7.44-log", 50744, false}};
    for (const auto& server : servers) {
        EXPECT_EQ(TImportStatementMerger::SupportsRowConstructors(
                      QString::fromLatin1(server.Version), server.Number),
            server.Takes)
            << server.Version;
        // The imports ask by the text the store's metadata keeps (@@version).
        EXPECT_EQ(
            TImportStatementMerger::SupportsRowConstructors(QString::fromLatin1(server.Version)),
            server.Takes)
            << server.Version;
    }
    EXPECT_FALSE(TImportStatementMerger::SupportsRowConstructors(QString()));
    EXPECT_FALSE(TImportStatementMerger::SupportsRowConstructors(u"MariaDB"_s));
    EXPECT_EQ(TImportStatementMerger::SupportsRowConstructors(Scalar(u"SELECT @@version"_s)),
        serverTakesValues);

    // Statements that depend on the ones before stay alone; another order starts anew.
    TImportStatementMerger other;
    EXPECT_EQ(other.Add({u"INSERT INTO `t` (`id`) VALUES (1)"_s,
                  u"SET @tb_product_option = LAST_INSERT_ID()"_s}),
        TImportStatementMerger::arUnmergeable);
    EXPECT_EQ(other.Add({u"INSERT INTO `t` (`id`,`a`) VALUES (1,@x)"_s}),
        TImportStatementMerger::arUnmergeable);
    EXPECT_EQ(
        other.Add({u"INSERT INTO `t` (`id`) VALUES (1)"_s, u"INSERT INTO `u` (`id`) VALUES (1)"_s}),
        TImportStatementMerger::arAdded);
    EXPECT_EQ(
        other.Add({u"INSERT INTO `u` (`id`) VALUES (2)"_s, u"INSERT INTO `t` (`id`) VALUES (2)"_s}),
        TImportStatementMerger::arConflict);
    EXPECT_EQ(other.Add({u"INSERT INTO `t` (`id`) VALUES (3)"_s}, true),
        TImportStatementMerger::arUnmergeable);

    // An UPDATE of a row that the group updates already, by the record itself
    // or by one before it, must follow it; another row or other columns merge.
    TImportStatementMerger updates;
    const auto update = [](const char* AColumn, int AValue, int AId) {
        return u"UPDATE `t` SET `%1`='%2' WHERE (`id` = %3)"_s.arg(
            QLatin1String(AColumn), QString::number(AValue), QString::number(AId));
    };
    EXPECT_EQ(
        updates.Add({update("a", 1, 5), update("a", 2, 5)}), TImportStatementMerger::arUnmergeable);
    EXPECT_EQ(updates.Add({update("a", 1, 5)}), TImportStatementMerger::arAdded);
    EXPECT_EQ(
        updates.Add({update("a", 3, 6), update("a", 4, 6)}), TImportStatementMerger::arConflict);
    EXPECT_EQ(updates.Add({update("a", 5, 5)}), TImportStatementMerger::arConflict);
    EXPECT_EQ(updates.Add({update("a", 6, 7), update("b", 6, 7)}), TImportStatementMerger::arAdded);
    EXPECT_EQ(updates.Add({update("a", 7, 8), update("b", 7, 8)}), TImportStatementMerger::arAdded);
    EXPECT_EQ(updates.Statements().size(), 2);
}

// With key ranges a merged UPDATE reads the table first, in the ranges of
// its ids, and a merged DELETE of an id list names each run of ids by one
// BETWEEN: for lists in runs, with gaps, in any order, with an id twice and
// near the largest INT, both tables end as the records' own statements leave
// them. A list over a column that is no id column stays a list (a text
// column's '2.5' lies between 1 and 3 but is not in (1,2,3)).
TEST_P(ProductImportTest, KeyRangesOfMergedStatementsTouchTheSameRows)
{
    const struct {
        const char* Name;
        QStringList Lists;  // each record's DELETE list; its first id is the UPDATE's
        bool Run;  // three consecutive ids or more
    } cases[] = {
        {"one run", {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s}, true},
        {"runs and gaps in any order",
            {u"9"_s, u"3,4"_s, u"5"_s, u"20"_s, u"1"_s, u"12,13,14"_s, u"15"_s, u"7"_s}, true},
        {"only gaps", {u"2"_s, u"5"_s, u"8"_s, u"30"_s}, false},
        {"two in a row and an id twice", {u"10"_s, u"11"_s, u"40,10"_s}, false},
        {"one record", {u"17"_s}, false},
        {"near the largest INT", {u"2147483645"_s, u"2147483646,3"_s, u"2147483647"_s}, true},
    };
    const QStringList sides{u"tb_kr_one"_s, u"tb_kr_merged"_s};
    for (const QString& side : sides) {
        db_->exec(u"CREATE TABLE %1_rows (id INT NOT NULL PRIMARY KEY, a INT NOT NULL DEFAULT 0, "
                  "b VARCHAR(40) NULL)"_s.arg(side));
        db_->exec(
            u"CREATE TABLE %1_links (link_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
            "product_id INT NOT NULL, code VARCHAR(20) NOT NULL, KEY (product_id))"_s.arg(side));
    }
    QStringList ids;
    for (int id = 1; id <= 45; ++id)
        ids.append(QString::number(id));
    ids += {u"2147483645"_s, u"2147483646"_s, u"2147483647"_s};
    const auto records = [](const QString& ASide, const QStringList& ALists) {
        QList<QStringList> result;
        for (const QString& list : ALists) {
            const QString id = list.section(u',', 0, 0);
            result.append({u"DELETE FROM `%1_links` WHERE (product_id IN (%2))"_s.arg(ASide, list),
                u"DELETE FROM `%1_links` WHERE (`code` IN (%2))"_s.arg(ASide, list),
                u"UPDATE `%1_rows` SET `a`='%2',`b`='t %2' WHERE (`id` = %2)"_s.arg(ASide, id)});
        }
        return result;
    };
    st_mysql* server = db_->connection().handle();
    const bool values = TImportStatementMerger::SupportsRowConstructors(
        QString::fromUtf8(mysql_get_server_info(server)), mysql_get_server_version(server));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& side : sides) {
            db_->exec(u"DELETE FROM %1_rows"_s.arg(side));
            db_->exec(u"DELETE FROM %1_links"_s.arg(side));
            for (const QString& id : ids) {
                db_->exec(u"INSERT INTO %1_rows (id, a, b) VALUES (%2, 0, 'old')"_s.arg(side, id));
                // Two links of the product; codes that the lists name and
                // codes a range of them would take (numbers only: a strict
                // session refuses to compare another text with a number).
                db_->exec(u"INSERT INTO %1_links (product_id, code) VALUES (%2, '%3'), (%2, "
                          "'%3.25')"_s.arg(side, id, QString::number(id.toLongLong() + 1000)));
                db_->exec(
                    u"INSERT INTO %1_links (product_id, code) VALUES (0, '%2'), (0, '%2.5')"_s.arg(
                        side, id));
            }
        }
        for (const QStringList& record : records(sides.at(0), c.Lists))
            for (const QString& statement : record)
                db_->exec(statement);
        TImportStatementMerger merger(values);
        merger.SetKeyRanges(true);
        for (const QStringList& record : records(sides.at(1), c.Lists))
            ASSERT_EQ(merger.Add(record), TImportStatementMerger::arAdded);
        const QStringList merged = merger.Statements();
        const QString text = merged.join(u'\n');
        EXPECT_EQ(merged.size(), 3) << text.toStdString();
        EXPECT_EQ(text.contains(u"product_id BETWEEN "_s), c.Run) << text.toStdString();
        EXPECT_EQ(text.contains(u" STRAIGHT_JOIN ("_s), c.Lists.size() > 1) << text.toStdString();
        EXPECT_FALSE(text.contains(u"`code` BETWEEN"_s)) << text.toStdString();
        for (const QString& statement : merged)
            db_->exec(statement);
        for (const QString& table : {u"rows"_s, u"links"_s}) {
            const QString select = u"SELECT * FROM %1_%2 ORDER BY 1"_s;
            EXPECT_EQ(db_->connection().rows(select.arg(sides.at(1), table)),
                db_->connection().rows(select.arg(sides.at(0), table)))
                << table.toStdString();
        }
    }
    // A list that holds something other than whole numbers is never merged
    // into ranges.
    EXPECT_EQ(
        TImportStatementMerger::KeyRangeCondition(u"c"_s, {u"1"_s, u"2"_s, u"x"_s}), QString());
    EXPECT_EQ(TImportStatementMerger::KeyRangeCondition(u"c"_s, {u"4"_s, u" 3"_s, u"2"_s, u"9"_s}),
        u"(c BETWEEN 2 AND 4 OR c IN (9))"_s);
}

// The lines of an export of every offered field, the product ids left out.
QStringList ExportWithoutIds(const QString& AFile)
{
    TModelProductsExport exporter;
    const QStringList labels = exporter.GetFieldList().split(u'\n', Qt::SkipEmptyParts);
    SetPlainProductExportOptions(exporter.Options(), AFile, labels);
    EXPECT_TRUE(exporter.ExecuteExport().Success);
    QFile file(AFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u"\r\n"_s)) {
        // product_id is the first column; no model of the fixture holds a ";".
        lines.append(line.section(u';', 1));
    }
    return lines;
}

TEST_P(ProductImportTest, RoundTripOfEveryFieldIntoTheEmptiedShop)
{
    const QString file = dir_.path() + u"/all.csv"_s;
    const QStringList before = ExportWithoutIds(file);
    ASSERT_GT(before.size(), 10);
    QList<int> ids;
    for (const QStringList& row : db_->connection().rows(u"SELECT product_id FROM oc_product"_s))
        ids.append(row.value(0).toInt());
    TModelEditProduct edit;
    ASSERT_TRUE(edit.Delete(ids));
    ASSERT_EQ(Int(u"SELECT COUNT(*) FROM oc_product"_s), 0);

    QFile exported(file);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray content = exported.readAll();
    const QStringList labels = QString::fromUtf8(content.left(content.indexOf("\r\n"))).split(u';');
    TModelProductsImport model;
    model.ProductImportOptions().UploadImages = false;
    model.ProductImportOptions().CreateCategoryIfNeed = false;
    model.BaseOptions().IDFields = u"product_id"_s;
    TImportRelations relations;
    for (int i = 0; i < labels.size(); ++i)
        relations.insert(QString(labels.at(i)).remove(u'"'), TImportRelation{i, {}, false});
    TPreImportModel pre;
    PrepareOldEngine(model, pre, file, relations);
    const OldEngineRun run = RunOldEngine(model, pre);
    EXPECT_TRUE(run.preErrors.isEmpty()) << run.preErrors.join(u'\n').toStdString();
    EXPECT_TRUE(run.importErrors.isEmpty()) << run.importErrors.join(u'\n').toStdString();

    const QStringList after = ExportWithoutIds(dir_.path() + u"/again.csv"_s);
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        EXPECT_EQ(after.at(i), before.at(i)) << "line " << i;
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductImportTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb::test
