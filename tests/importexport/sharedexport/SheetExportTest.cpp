// Exports into a Google sheet on the run's Google stand-in, on both shop
// fixtures: the category export job through the registered sheet-writer
// factory, and the shop's product names and models through the sheet
// writer, each checked cell for cell against the database.

#include "SharedExportTestSupport.h"

#include "importexport/GSheetExportWriterFactory.h"
#include "importexport/SharedExporterBase.h"
#include "sources/GSheetsServices.h"
#include "sources/GSheetsTestSupport.h"
#include "sources/WriterToGSheets.h"
#include "support/AllowAllUserAccess.h"

namespace tb::exporttest {

namespace {

using gsheetstest::TGSheetsAccount;

class SheetExportTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        captioned_ = std::make_unique<TCaptionedShop>(GetParam());
        shop_ = &captioned_->shop;
        sheets_ = std::make_unique<TGSheetsAccount>();
    }
    void TearDown() override
    {
        SetGSheetExportWriterFactory(nullptr);
        sheets_.reset();
        shop_ = nullptr;
        captioned_.reset();
        SetUserAccessService(nullptr);
    }

    TImportFixture f_;
    std::unique_ptr<TCaptionedShop> captioned_;
    modeltest::Shop* shop_ = nullptr;
    std::unique_ptr<TGSheetsAccount> sheets_;
};

TEST_P(SheetExportTest, TheCategoryJobWritesTheDatabaseRowsIntoTheSheet)
{
    SeedCategories(*shop_, 250);
    SetGSheetExportWriterFactory(MakeGSheetExportWriterFactory());
    const QString book = sheets_->NewBook({{QStringLiteral("Sheet1"), {{QStringLiteral("old")}}}});
    auto job = std::make_unique<TSharedExporterBase>(
        &shop_->ci,
        [](QObject* AOwner) -> TSharedModelExportDataBase* {
            return TModelExportDataCategory::Create(AOwner);
        },
        false, QString(), TIntList(), shop_->profile);
    job->SetExportTarget(etGSheet);
    job->SetLastGSheetSettings(sheets_->SettingsText(book, QStringLiteral("Sheet1")));
    job->ModelExportData()->SetExportAll(true);
    job->ModelExportData()->SetFieldNamesInFirstRow(false);
    job->ModelExportData()->FieldsForExport() = {QStringLiteral("category_id")};
    ASSERT_EQ(job->ExecuteExport(false), erSuccess) << job->LastMessage().toStdString();

    const QList<QStringList> expected = shop_->db.connection().rows(
        QStringLiteral("SELECT category_id FROM oc_category ORDER BY category_id"));
    EXPECT_EQ(expected.size(), 250);
    EXPECT_EQ(TGSheetsAccount::PeerTexts(book, QStringLiteral("Sheet1")), expected);

    // A sheet the spreadsheet does not have ends the run with its name.
    job->SetLastGSheetSettings(sheets_->SettingsText(book, QStringLiteral("Gone")));
    EXPECT_EQ(job->ExecuteExport(false), erFailure);
    EXPECT_EQ(job->LastMessage(), QStringLiteral("The spreadsheet has no sheet \"Gone\""));
}

TEST_P(SheetExportTest, ProductNamesAndModelsArriveCellForCell)
{
    const QList<QStringList> products = shop_->db.connection().rows(QStringLiteral(
        "SELECT pd.name, p.model FROM oc_product p JOIN oc_product_description pd ON "
        "pd.product_id = p.product_id AND pd.language_id = (SELECT MIN(language_id) FROM "
        "oc_language) ORDER BY p.product_id"));
    ASSERT_GT(products.size(), 10);
    const QString title = QStringLiteral("Products & models");
    const QString book = sheets_->NewBook({{title, {}}});
    TWriterToGSheets writer(sheets_->oauth, book, title, true);
    writer.Initialize();
    for (const QStringList& row : products) {
        for (const QString& cell : row)
            writer.WriteValue(cell);
        writer.NewRow();
    }
    writer.Finalize(true);
    EXPECT_EQ(writer.CountRows(), products.size());
    EXPECT_EQ(TGSheetsAccount::PeerTexts(book, title), products);
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, SheetExportTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb::exporttest
