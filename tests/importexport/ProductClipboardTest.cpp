// The product window's clipboard side on both shop fixtures, offscreen:
// the copy and paste service by class names over the desktop clipboard, the copy options dialog
// (which tables go along, "only with SHIFT" remembered in the profile, Cancel copies nothing), the
// paste under its progress dialog, whose Cancel stops after the record being posted, with a report
// of what was pasted, what stopped it and which values were refused, and the product pages the
// window opens. Outcomes are read back from the clipboard and the server.
#include "support/ModelTestSupport.h"

#include "app/ProgressDual.h"
#include "db/ConnectionSetup.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/products/Copier.h"
#include "importexport/products/DesktopClipboard.h"
#include "importexport/products/Paster.h"
#include "importexport/products/ProductCopyPaste.h"
#include "products/ProductPages.h"
#include "support/WaitUntil.h"
#include "ui/ControllerServices.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Runs AAct on the next options dialog that comes up (AAct closes it with
// OK or Cancel); true in *AShown once it came. Watching stops when it came,
// after ATries looks or when *AWatching turns false.
void OnOptionsDialog(std::function<void(TOptionsDialog&)> AAct, bool* AShown,
    std::shared_ptr<bool> AWatching = std::make_shared<bool>(true), int ATries = 500)
{
    QTimer::singleShot(10, [AAct, AShown, AWatching, ATries] {
        if (!*AWatching)
            return;
        if (auto* dialog = dynamic_cast<TOptionsDialog*>(QApplication::activeModalWidget())) {
            *AShown = true;
            AAct(*dialog);
            return;
        }
        if (ATries > 0)
            OnOptionsDialog(AAct, AShown, AWatching, ATries - 1);
    });
}

QStringList CopiedTables(const QByteArray& ADocument)
{
    QStringList tables;
    const std::optional<TXmlNode> root = TXmlNode::Parse(ADocument);
    const TXmlNode* products = root ? root->Child(QStringLiteral("PRODUCT")) : nullptr;
    if (products == nullptr || products->Children().empty())
        return tables;
    for (const TXmlNode& table : products->Children().front().Children())
        tables << table.Name();
    return tables;
}

// A paste that presses the progress dialog's Cancel while the first
// product is being pasted, as a user would.
class TCancellingPaste : public TModelPasteDataProduct {
public:
    using TModelPasteDataProduct::TModelPasteDataProduct;

protected:
    void PasteRecord(const TXmlNode& ARecordNode) override
    {
        TModelPasteDataProduct::PasteRecord(ARecordNode);
        if (pressed_)
            return;
        pressed_ = true;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TfmProgressDual*>(window))
                progress->CancelBtn()->click();
    }

private:
    bool pressed_ = false;
};

TEST(ProductPagesTest, AtMostFifteenPagesOpenInListOrder)
{
    QList<QUrl> opened;
    SetUrlOpener([&](const QUrl& AUrl) { opened << AUrl; });
    TIntList twenty;
    for (int id = 101; id <= 120; ++id)
        twenty.append(id);
    const struct {
        QString store;
        TIntList ids;
        bool admin;
        int count;
        QString first;
    } cases[] = {
        {QStringLiteral("http://shop.example"), twenty, false, 15,
            QStringLiteral("http://shop.example/index.php?route=product/product&product_id=101")},
        {QStringLiteral("https://shop.example/store/"), {42, 30}, true, 2,
            QStringLiteral("https://shop.example/store/admin/index.php?route=catalog/product/"
                           "edit&product_id=42")},
        {QStringLiteral("http://shop.example"), {}, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.store.toStdString());
        opened.clear();
        EXPECT_EQ(ViewProductPages(c.store, c.ids, c.admin), c.count);
        ASSERT_EQ(opened.size(), c.count);
        if (c.count == 0)
            continue;
        EXPECT_EQ(opened.first().toString(), c.first);
        // The first ids of the list, in its order.
        EXPECT_TRUE(opened.last().toString().endsWith(
            QStringLiteral("product_id=%1").arg(c.ids.at(c.count - 1))));
    }
    SetUrlOpener({});
}

class ProductClipboardTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
        SetGlobalConnectionInfo(&shop->ci);
        modeltest::TestSettings().SetCurrentConfigName(shop->profile->Name());
        RegisterDesktopClipboard();
        RegisterProductClipboardCommands();
        TCopier::SetShiftKeyState([this] { return shift; });
    }
    void TearDown() override
    {
        TCopier::SetShiftKeyState({});
        SetCopyPasteService(nullptr);
        SetClipboardAccess(nullptr);
        SetGlobalConnectionInfo(nullptr);
    }
    bool Copy(const TIntList& AIds)
    {
        return TCopier::Copy(
            nullptr,
            [](QObject* AOwner) { return std::make_unique<TModelCopyDataProduct>(AOwner); }, AIds,
            true);
    }
    QByteArray Clipboard() { return ClipboardAccess().Data(ProductsClipboardMimeType()); }
    QString Setting()
    {
        TModelCopyDataProduct model(&shop->ci);
        return modeltest::TestSettings().GetCustomSetting(TCopier::OptionsSettingName(model));
    }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }
    int MaxId() { return Text(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt(); }

    std::unique_ptr<Shop> shop;
    bool shift = false;
};

TEST_P(ProductClipboardTest, ACopyOnTheDesktopClipboardPastesAsANewProductInItsCategories)
{
    // The entity windows reach the product copy and paste by the class names.
    ICopyPasteService* service = CopyPasteService();
    ASSERT_NE(service, nullptr);
    const QString copyClass = QStringLiteral("TModelCopyDataProduct");
    const QString pasteClass = QStringLiteral("TModelPasteDataProduct");
    QGuiApplication::clipboard()->setText(QStringLiteral("plain text"));
    EXPECT_FALSE(service->IsCanPaste(nullptr, pasteClass));
    EXPECT_FALSE(service->Copy(nullptr, copyClass, {}));
    // A class nobody registered copies nothing.
    EXPECT_FALSE(service->Copy(nullptr, QStringLiteral("TModelCopyDataNothing"), {42}));
    // The options dialog asks which tables go along: all of them.
    uitest::AnswerModals({QStringLiteral("OK")}, nullptr);
    ASSERT_TRUE(service->Copy(nullptr, copyClass, {42}));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("application/x-tillbayapp-products")));
    const std::optional<TXmlNode> root =
        TXmlNode::Parse(data->data(QStringLiteral("application/x-tillbayapp-products")));
    ASSERT_TRUE(root);
    ASSERT_NE(root->Child(QStringLiteral("PRODUCT")), nullptr);
    EXPECT_EQ(root->Child(QStringLiteral("PRODUCT"))->Children().size(), 1u);
    ASSERT_TRUE(service->IsCanPaste(nullptr, pasteClass));
    EXPECT_FALSE(service->IsCanPaste(nullptr, QStringLiteral("TModelPasteDataNothing")));
    EXPECT_EQ(service->Paste(nullptr, QStringLiteral("TModelPasteDataNothing"), nullptr).size(), 0);

    // Pasted outside a product list: the categories the copy names, no others
    // (the product window's test pastes into the tree's categories too).
    const TIntList pasted = service->Paste(nullptr, pasteClass, nullptr);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                  "oc_product_to_category WHERE product_id = %1")
                       .arg(pasted.at(0))),
        QStringLiteral("20,28"));
    EXPECT_EQ(
        Text(
            QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(pasted.at(0))),
        QStringLiteral("Product 15"));
}

TEST_P(ProductClipboardTest, TheOptionsDialogChoosesTheTablesAndRemembersTheShiftChoice)
{
    const QStringList all =
        TCopyPasteInfosOpencart::ProductCopyPasteInfo(shop->ci).AdditionalDataForCopy;
    EXPECT_EQ(TCopier::OptionsSettingName(TModelCopyDataProduct(&shop->ci)),
        QStringLiteral("TCopierTModelCopyDataProductshow_options_only_if_shift_pressed"));

    // First copy: the dialog lists every table, checked; two are unticked
    // and the dialog is to come only with SHIFT from now on.
    bool shown = false;
    QStringList captions;
    OnOptionsDialog(
        [&](TOptionsDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("Copying options"));
            EXPECT_EQ(ADialog.size(), QSize(350, 350));
            EXPECT_EQ(ADialog.Grid()->objectName(), QStringLiteral("TOptionsDialogPRODUCTGrid"));
            EXPECT_FALSE(ADialog.cbShowOnlyIfShift()->isChecked());
            for (int row = 0; row < ADialog.Grid()->rowCount(); ++row) {
                EXPECT_EQ(ADialog.Grid()->item(row, 0)->checkState(), Qt::Checked);
                captions << ADialog.Grid()->item(row, 1)->text();
            }
            ADialog.Grid()->item(3, 0)->setCheckState(Qt::Unchecked);  // product_image
            ADialog.Grid()->item(4, 0)->setCheckState(Qt::Unchecked);  // product_option
            ADialog.cbShowOnlyIfShift()->setChecked(true);
            ADialog.bbOk()->click();
        },
        &shown);
    ASSERT_TRUE(Copy({42}));
    EXPECT_TRUE(shown);
    ASSERT_EQ(captions.size(), all.size());
    EXPECT_EQ(captions.at(8), QStringLiteral("Product to category"));
    QStringList chosen = all;
    chosen.removeAll(QStringLiteral("product_image"));
    chosen.removeAll(QStringLiteral("product_option"));
    EXPECT_EQ(CopiedTables(Clipboard()), QStringList{QStringLiteral("product")} + chosen);
    EXPECT_EQ(Setting(), QStringLiteral("1"));

    // SHIFT up: no dialog, every table travels.
    shown = false;
    const auto watching = std::make_shared<bool>(true);
    OnOptionsDialog([](TOptionsDialog& ADialog) { ADialog.BitBtn2()->click(); }, &shown, watching);
    ASSERT_TRUE(Copy({30}));
    *watching = false;
    EXPECT_FALSE(shown);
    EXPECT_EQ(CopiedTables(Clipboard()), QStringList{QStringLiteral("product")} + all);

    // SHIFT down: the dialog again, its box ticked. Unchecking every row
    // and cancelling copies nothing, yet the unticked box is kept.
    shift = true;
    const QByteArray before = Clipboard();
    OnOptionsDialog(
        [](TOptionsDialog& ADialog) {
            EXPECT_TRUE(ADialog.cbShowOnlyIfShift()->isChecked());
            ADialog.UncheckAllButton()->click();
            EXPECT_TRUE(ADialog.CheckedNames().isEmpty());
            ADialog.CheckAllButton()->click();
            EXPECT_EQ(ADialog.CheckedNames().size(), ADialog.Grid()->rowCount());
            ADialog.cbShowOnlyIfShift()->setChecked(false);
            ADialog.BitBtn2()->click();
        },
        &shown);
    EXPECT_FALSE(Copy({42}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Clipboard(), before);
    EXPECT_EQ(Setting(), QStringLiteral("0"));
}

TEST_P(ProductClipboardTest, CancelStopsAfterTheRecordBeingPostedAndTheReportSaysWhatStays)
{
    TModelCopyDataProduct copy(&shop->ci);
    copy.CopyEntitiesToClipBoard({42, 30, 33});
    // A value the paste refuses, in the first product.
    QByteArray document = Clipboard();
    document.replace("<product><", "<product><secret_column>1</secret_column><");
    ClipboardAccess().SetData(ProductsClipboardMimeType(), document);

    const int before = MaxId();
    QStringList texts;
    // The cancel's confirmation, then the report.
    uitest::AnswerModals({QStringLiteral("Yes"), QStringLiteral("OK")}, &texts, 3000);
    const TPasteOutcome outcome = TPaster::Paste(
        nullptr, [](QObject* AOwner) { return std::make_unique<TCancellingPaste>(AOwner); });
    EXPECT_EQ(outcome.RecordCount, 3);
    EXPECT_TRUE(outcome.Cancelled);
    EXPECT_TRUE(outcome.Error.isEmpty()) << outcome.Error.toStdString();
    ASSERT_EQ(outcome.PastedIds, TIntList({before + 1}));
    EXPECT_EQ(MaxId(), before + 1);
    ASSERT_TRUE(test::SpinUntil([&] { return texts.size() == 2; }));
    const QString report = texts.at(1);
    for (const QString& part : {QStringLiteral("The paste was cancelled after 1 of 3 records."),
             QStringLiteral("The records pasted before stay, with the ids %1.").arg(before + 1),
             QStringLiteral(
                 "Column \"secret_column\" of \"product\" was not pasted: the shop's table has "
                 "no such column.")})
        EXPECT_TRUE(report.contains(part)) << report.toStdString();
}

TEST_P(ProductClipboardTest, AnErrorPartWayIsReportedWithTheRecordsPastedBeforeIt)
{
    TModelCopyDataProduct copy(&shop->ci);
    copy.CopyEntitiesToClipBoard({42, 30, 33});
    // The shop refuses the second product (the document is in id order: 30, 33, 42).
    const QString refused =
        Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 33"));
    shop->db.exec(QStringLiteral(
        "CREATE TRIGGER refuse_model BEFORE INSERT ON oc_product FOR EACH ROW "
        "IF NEW.model = %1 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the shop'; "
        "END IF")
                      .arg(shop->connection.quoteString(refused)));
    const int before = MaxId();
    QStringList texts;
    uitest::AnswerModals({QStringLiteral("OK")}, &texts, 3000);
    const TPasteOutcome outcome = TPaster::Paste(
        nullptr, [](QObject* AOwner) { return std::make_unique<TModelPasteDataProduct>(AOwner); });
    EXPECT_FALSE(outcome.Cancelled);
    EXPECT_TRUE(outcome.Error.contains(QStringLiteral("refused by the shop")))
        << outcome.Error.toStdString();
    ASSERT_EQ(outcome.PastedIds.size(), 1);
    EXPECT_EQ(
        Text(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id > %1").arg(before)),
        QStringLiteral("1"));
    ASSERT_TRUE(test::SpinUntil([&] { return !texts.isEmpty(); }));
    EXPECT_TRUE(texts.first().contains(
        QStringLiteral("The paste stopped with an error after 1 of 3 records:")))
        << texts.first().toStdString();
    EXPECT_TRUE(
        texts.first().contains(QStringLiteral("The records pasted before stay, with the ids %1.")
                                   .arg(outcome.PastedIds.first())));
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductClipboardTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb
