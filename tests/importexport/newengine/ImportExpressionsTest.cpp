// The per-entity import's value expressions and database values, with the
// program's expression engine on a private server of its own (a mariadbd
// in a temporary folder, plugged in as the program plugs in its own): a
// relation computed from source columns and the record's current value, and
// a skip rule over the value the shop holds.

#include "TestManufacturerImportData.h"

#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/ReaderFromCSV.h"
#include "platform/localserver/LocalServer.h"
#include "sources/SourcesCore.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace sharedimport;
using tb::modeltest::Shop;

TEST(ImportExpressions, RelationsAndRulesReadSourceColumnsAndTheShopsValues)
{
    QTemporaryDir base;
    TLocalServerOptions options;
    options.baseFolder = base.path();
    TLocalServer server(options);
    TLocalServerHook hook(server);
    SetLocalServer(&hook);
    RegisterSourcesCore();
    struct TTakeDown {
        ~TTakeDown()
        {
            SetExpressionEvaluatorFactory(nullptr);
            SetLocalServer(nullptr);
        }
    } takeDown;

    Shop shop(OpenCart::V3038);
    shop.db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
    shop.db.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                                "sort_order) VALUES (5, 'Apple', '', 1), (8, 'Sony', '', 2)"));
    TTestManufacturerImportData* model = TTestManufacturerImportData::Create(&shop.ci);
    model->Fields().Find(QStringLiteral("sort_order"))->Expression =
        QStringLiteral("=[DB_FIELD_VALUE] + [SOURCE_FIELD(bump)]");
    model->Fields().Find(QStringLiteral("image"))->Expression =
        QStringLiteral("=CONCAT('catalog/', [SOURCE_FIELD(logo)], '.png')");
    // Skipped where the shop's sort order is above the row's cap.
    model->RecordSkipRules().append({QStringLiteral("sort_order"), rsvtDbField, rscBigger,
        QStringLiteral("cap"), rsvtSourceField});

    QTemporaryDir dir;
    QFile file(dir.path() + QStringLiteral("/expr.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("name;bump;logo;cap\r\nApple;10;apple2;5\r\nSony;10;sony;1\r\nNewco;3;n'co;5\r\n");
    file.close();
    TReaderFromCSV reader;
    reader.FileName = file.fileName();
    reader.DelimeterSetting = TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    model->ExecuteImport(&reader);

    const QString rows =
        shop.db
            .scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(manufacturer_id, '|', name, '|', "
                                   "image, '|', sort_order) ORDER BY name SEPARATOR ',') FROM "
                                   "oc_manufacturer"))
            .toString();
    // Apple: 1 + 10. Sony: 2 above its cap 1, skipped. Newco: no value of
    // its own yet, which the sum takes as nothing: 3. The quote of its logo
    // stays inside the expression's literal.
    EXPECT_EQ(
        rows, QStringLiteral("5|Apple|catalog/apple2.png|11,9|Newco|catalog/n'co.png|3,8|Sony||2"));
    EXPECT_EQ(model->SkippedIds().ToString(), QStringLiteral("8"));
    EXPECT_EQ(model->ImportResult(), irSuccess);
    delete model;
}

}  // namespace
}  // namespace tb::test
