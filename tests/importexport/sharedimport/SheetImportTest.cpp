// The import job reading a Google sheet of the run's Google stand-in
// through the registered sheet-reader factory, on both shop fixtures:
// every row once and in order, in portions that each start after the last.

#include "SharedImportTestSupport.h"
#include "TestManufacturerImportData.h"

#include "importexport/SharedImporterBase.h"
#include "importexport/SheetReaderFactory.h"
#include "sources/GSheetsServices.h"
#include "sources/GSheetsTestSupport.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"

namespace tb::sharedimporttest {

namespace {

namespace si = sharedimport;

class SheetImportTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        shop_ = std::make_unique<modeltest::Shop>(GetParam());
        // The fixture's own manufacturers go first, so that whatever the table holds after the
        // import came from the sheet.
        shop_->db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        shop_->db.exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        sheets_ = std::make_unique<gsheetstest::TGSheetsAccount>();
    }
    void TearDown() override
    {
        // The factory is registered outside the fixture object, so it is taken back here;
        // otherwise it would stay set for later tests after the account is gone.
        SetSheetReaderFactory(nullptr);
        sheets_.reset();
        shop_.reset();
    }

    TImportFixture f_;
    std::unique_ptr<modeltest::Shop> shop_;
    std::unique_ptr<gsheetstest::TGSheetsAccount> sheets_;
};

TEST_P(SheetImportTest, TheJobImportsEveryRowOfTheSheetOnce)
{
    QList<QStringList> rows{{QStringLiteral("name"), QStringLiteral("sort_order")}};
    // n runs from 1 to 1199, which with the heading makes 1200 sheet rows. The padding gives
    // "Maker 0001", so the names have equal length.
    for (int n = 1; n < 1200; ++n)
        rows.append(
            {QStringLiteral("Maker %1").arg(n, 4, 10, QLatin1Char('0')), QString::number(n)});
    const QString book = sheets_->NewBook({{QStringLiteral("Sheet1"), rows}});
    SetSheetReaderFactory(MakeGSheetReaderFactory());
    EXPECT_TRUE(TSharedImporterBase::OfferedSources().contains(si::fsGSheets));

    auto job = std::make_unique<TSharedImporterBase>(
        &shop_->ci, QString(), false,
        [](QObject* AOwner) -> TSharedModelImportDataBase* {
            return test::TTestManufacturerImportData::Create(AOwner);
        },
        shop_->profile);
    job->SetImportSource(si::fsGSheets);
    job->SetLastGSheetSettings(sheets_->SettingsText(book, QStringLiteral("Sheet1")));
    ASSERT_EQ(job->ExecuteImport(), si::irSuccess) << job->LastMessage().toStdString();

    const QList<QStringList> stored = shop_->db.connection().rows(
        QStringLiteral("SELECT name, sort_order FROM oc_manufacturer ORDER BY manufacturer_id"));
    EXPECT_EQ(stored.size(), 1199);
    // mid(1) drops the heading row. Ordering by id compares the order of insertion too, so a
    // repeated, missing or swapped row fails here.
    EXPECT_EQ(stored, rows.mid(1));
    // Portions are 500 rows long: 1 to 500, 501 to 1000, then 1001 to 1200, where the last one
    // stops at the sheet's end instead of asking up to 1500. An overlap or a gap between portions
    // would change these texts.
    EXPECT_EQ(gsheetstest::TGSheetsAccount::RangesOf(book),
        (QStringList{QStringLiteral("Sheet1!A1 append"), QStringLiteral("Sheet1!1:500 get"),
            QStringLiteral("Sheet1!501:1000 get"), QStringLiteral("Sheet1!1001:1200 get")}));
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, SheetImportTest, ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace

}  // namespace tb::sharedimporttest
