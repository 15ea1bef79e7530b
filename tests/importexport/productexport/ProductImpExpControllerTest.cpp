// The product controller and its option frames (offscreen) on the 3.0
// fixture: the import options round trip through a saved configuration's
// texts (a manufacturer that is no number logged, the rest still applied),
// the folder button's start, the image method of the export page, the
// wizard's import branch waiting for the product import, the FTP warning
// over the picture options until valid settings are saved, and the service
// the product window calls, with a stand-in import model in the slot.

#include "PlainExportOptions.h"
#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "app/EntityActionRuns.h"
#include "app/PreferencesHook.h"
#include "connsetup/ui/PreferencesTestSupport.h"
#include "foundation/DataFolder.h"
#include "foundation/FakeServices.h"
#include "foundation/Log.h"
#include "foundation/ScopeGuard.h"
#include "foundation/StringListCollection.h"
#include "foundation/UserAccess.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/ControllerImpExpProducts.h"
#include "importexport/products/FrameProductsImpExpOptions.h"
#include "importexport/products/ProductImportExport.h"
#include "importexport/products/engine/ModelProductsExport.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "importexport/products/engine/ProductImportModelSlot.h"
#include "model/ConnectionInfoBase.h"
#include "model/OCConnectionInfo.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "sources/SourcesCore.h"
#include "support/AllowAllUserAccess.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ui/FrameFtpSettingsBase.h"
#include "transfer/ui/FrameFtpWarningMsg.h"
#include "ui/FtpWarningFrameFactory.h"
#include "ui/SettingControlList.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace tb::test {

namespace {

using namespace Qt::StringLiterals;

// The manufacturers' import of the engine tests, holding the product options.
class StandInProductImport : public TTestManufacturerImport, public IProductImportOptionsHolder {
public:
    // The newest instance announces itself here, because the slot's maker hands the model to its
    // caller and the tests keep no pointer to it.
    StandInProductImport() { last = this; }
    ~StandInProductImport() override
    {
        // The options are copied as the model dies, so a test can still read them after a run that
        // has already destroyed it. The copy stays until the next instance is destroyed.
        seen = FProductOptions;
        // Only the instance still on record clears the pointer. If a second one was built
        // meanwhile, the first one's end leaves the newer pointer alone.
        if (last == this)
            last = nullptr;
    }
    TImportProductOptions& ProductImportOptions() override { return FProductOptions; }
    static inline StandInProductImport* last = nullptr;
    static inline TImportProductOptions seen;

private:
    TImportProductOptions FProductOptions;
};

// Puts each option on its own line as Name=Value [DisplayValue], for example "DefaultCategory=-1
// []". One string comparison then checks names, order, stored values and display texts together.
QString OptionsText(const TImpExpOptionList& AOptions)
{
    QStringList lines;
    for (const TImpExpOption& o : AOptions)
        lines.append(o.Name + u"="_s + o.Value.toString() + u" ["_s + o.DisplayValue + u"]"_s);
    return lines.join(u"\n"_s);
}

// Stores a saved product import under that name beside the others.
bool SaveProductImportConfiguration(const QString& AName, const QStringList& ALines)
{
    // The whole list is loaded, changed and written back, since saving only the new entry would
    // lose the others. An entry that already has this name gets its lines replaced.
    TStringListCollection configs;
    LoadConfigurationFromRegistry(configs, u"Products_Import_Config_List"_s);
    configs.GetListByName(AName) = TStringList(ALines);
    return SaveConfigurationToRegistry(
        configs, u"Products_Import_Config_List"_s, &ManagerSettings().SecretStore());
}

// Opens the shop with every right granted and the import model slot empty. A test that needs a
// model or a denied right sets it itself, and TearDown resets these process-wide hooks.
class ProductImpExpControllerTest : public TestEntityShop {
protected:
    void SetUp() override
    {
        OpenShop(OpenCart::V3038);
        RegisterSourcesCore();
        SetUserAccessService(std::make_shared<AllowAllUserAccess>());
        // An earlier test in the same process may have left a maker behind, and the tests that
        // expect the import to be unavailable depend on an empty slot.
        SetProductImportModelMaker(nullptr);
    }
    void TearDown() override
    {
        // The slot, the controller class and the access service outlive the test object, so they
        // are reset before the base class takes the shop down.
        SetProductImportModelMaker(nullptr);
        TControllerImportExportBase::SetControllerClass(nullptr);
        SetUserAccessService(nullptr);
        TestEntityShop::TearDown();
    }
};

TEST_F(ProductImpExpControllerTest, ImportOptionsRoundTripThroughTheirStoredTexts)
{
    // The id and name are read from the fixture, so the expected texts below hold whichever
    // manufacturer comes first in it.
    const int maker = db_->scalar(u"SELECT MIN(manufacturer_id) FROM oc_manufacturer"_s).toInt();
    const QString makerName =
        db_->scalar(u"SELECT name FROM oc_manufacturer WHERE manufacturer_id = %1"_s.arg(maker))
            .toString();
    std::unique_ptr<TFrameProductsImportOptions> frame(new TFrameProductsImportOptions);
    // A fresh frame.
    EXPECT_EQ(OptionsText(frame->GetOptions()).toStdString(),
        "CategoryImportMethod=0 [Full Category Path (Use this option if you use full category "
        "path in .csv file) ]\nDefaultCategory=-1 []\nCreateCategoryIfNotFound=true [Yes]\n"
        "DefaultManufacturer=0 []\nCreateManufacturerIfNotFound=true [Yes]\n"
        "UploadImages=true [Yes]\nDefaultImagesPath= []\nClearCurrentCategories=false [No]\n"
        "ClearCurrentOptions=false [No]\nClearCurrentSpecialPrice=true [Yes]\n"
        "ClearCurrentImages=false [No]");
    // Index 8 is ClearCurrentOptions in the order listed above. Its caption speaks of
    // regenerating, so the stored key and the visible text have to be looked up separately.
    EXPECT_EQ(frame->GetOptions().at(8).Caption, u"Regenerate products options & values"_s);

    // Every key set from its stored text, in the stored order.
    const QList<QPair<QString, QString>> stored{{u"CategoryImportMethod"_s, u"2"_s},
        {u"CreateCategoryIfNotFound"_s, u"False"_s},
        {u"DefaultManufacturer"_s, QString::number(maker)},
        {u"CreateManufacturerIfNotFound"_s, u"0"_s}, {u"UploadImages"_s, u"False"_s},
        {u"DefaultImagesPath"_s, u"http://pictures.example/"_s},
        {u"ClearCurrentCategories"_s, u"True"_s}, {u"ClearCurrentOptions"_s, u"1"_s},
        {u"ClearCurrentSpecialPrice"_s, u"False"_s}, {u"ClearCurrentImages"_s, u"True"_s},
        {u"NotAnOption"_s, u"True"_s}};
    // DefaultCategory is not among the stored keys and so stays at -1 below. NotAnOption must be
    // ignored: had it been taken in, the text would have gained a line. Both "False" and "0" count
    // as off, "True" and "1" as on.
    for (const auto& [name, value] : stored)
        frame->SetOption(name, value);
    EXPECT_EQ(OptionsText(frame->GetOptions()).toStdString(),
        (u"CategoryImportMethod=2 [Category ID (Use this option if you use category id in .csv "
         "file)]\nDefaultCategory=-1 []\nCreateCategoryIfNotFound=false [No]\n"
         "DefaultManufacturer="_s
            + QString::number(maker) + u" ["_s + makerName
            + u"]\nCreateManufacturerIfNotFound=false [No]\nUploadImages=false [No]\n"
              "DefaultImagesPath=http://pictures.example/ [http://pictures.example/]\n"
              "ClearCurrentCategories=true [Yes]\nClearCurrentOptions=true [Yes]\n"
              "ClearCurrentSpecialPrice=false [No]\nClearCurrentImages=true [Yes]"_s)
            .toStdString());

    // Texts that are no Boolean take each key's own fallback; a manufacturer
    // that is no number is logged, keeps the combo and stops nothing.
    ScopedFakeServices services(dir_.path() + u"/data"_s);
    const QString logFile = GetMainLog()->LogFileName();
    // The log may already hold entries, so its size is noted now and only what is appended after
    // this point is examined.
    const qint64 logStart = QFileInfo(logFile).size();
    // The fallbacks are not the state of a fresh frame: special prices start checked but fall back
    // to false, and images start unchecked but fall back to true. Create-category goes from false
    // to true here, and clear-categories from true to false.
    for (const QString& name : {u"CreateCategoryIfNotFound"_s, u"ClearCurrentCategories"_s,
             u"ClearCurrentSpecialPrice"_s, u"ClearCurrentImages"_s})
        frame->SetOption(name, u"maybe"_s);
    frame->SetOption(u"DefaultManufacturer"_s, u"Apple"_s);
    // A text that is no number clears this choice, so the earlier 2 becomes -1. The manufacturer
    // above behaves differently and keeps its earlier selection.
    frame->SetOption(u"CategoryImportMethod"_s, u"first"_s);
    const TImpExpOptionList o = frame->GetOptions();
    EXPECT_EQ(o.at(2).Value, QVariant(true));
    EXPECT_EQ(o.at(7).Value, QVariant(false));
    EXPECT_EQ(o.at(9).Value, QVariant(false)) << "special prices fall back to false";
    EXPECT_EQ(o.at(10).Value, QVariant(true)) << "images fall back to true";
    EXPECT_EQ(o.at(3).Value, QVariant(maker));
    EXPECT_EQ(o.at(0).Value, QVariant(-1)) << "no item for a text that is no number";
    QFile logText(logFile);
    ASSERT_TRUE(logText.open(QIODevice::ReadOnly));
    logText.seek(logStart);
    const QString logged = QString::fromUtf8(logText.readAll());
    // Exactly one entry is expected although six bad texts were set: the four "maybe" texts and
    // "first" take their fallback without an exception in the log.
    EXPECT_EQ(logged.count(u"[TFrameProductsImportOptions.SetOption]: Exception"_s), 1);
    EXPECT_THAT(logged.toStdString(), ::testing::HasSubstr("\"Apple\""));
}

TEST_F(ProductImpExpControllerTest, TheFolderButtonStartsInTheEditsFolderElseTheDataFolder)
{
    std::unique_ptr<TFrameProductsImportOptions> frame(new TFrameProductsImportOptions);
    QStringList starts;
    // The callback stands in for the folder dialog. It records the folder the dialog would have
    // opened in and always answers with the test's directory.
    frame->OnChooseFolder = [&](QWidget*, const QString& AStart) {
        starts.append(AStart);
        return dir_.path();
    };
    // Three presses follow. The missing folder makes the first start in the data folder, the
    // second starts in the folder just chosen, and the third, with the edit cleared, starts in the
    // data folder again.
    frame->beDefaultImagesPath()->setText(dir_.path() + u"/no-such-folder"_s);
    frame->beDefaultImagesPathPropertiesButtonClick();
    EXPECT_EQ(frame->beDefaultImagesPath()->text(), dir_.path()) << "the chosen folder";
    frame->beDefaultImagesPathPropertiesButtonClick();
    frame->beDefaultImagesPath()->clear();
    frame->beDefaultImagesPathPropertiesButtonClick();
    // The starts are compared as one list, which also proves that each press asked exactly once.
    EXPECT_EQ(starts, QStringList({GetUserDataDir(true), dir_.path(), GetUserDataDir(true)}));
    // Without a warning frame the FTP panel stays hidden.
    EXPECT_TRUE(frame->pnlFtpWarningMsg()->isHidden());
}

// The warning frame registered as the program registers it, and a current
// profile without FTP settings in a home of the test's: the task manager
// reads the program's settings.
class ProductImportFtpWarningTest : public ProductImpExpControllerTest {
protected:
    void SetUp() override
    {
        ProductImpExpControllerTest::SetUp();
        // The factory must be in place before a frame is constructed, because the tests of this
        // fixture expect the warning panel to be filled by it.
        RegisterFtpWarningFrame();
        // The private home comes before the first use of the settings below, so the profile is
        // added there and not in the settings of whoever runs the tests.
        home_.emplace();
        profile_ = ManagerSettings().AddConfigItem(u"shop"_s);
        ManagerSettings().SetCurrentConfigName(profile_->Name());
    }
    void TearDown() override
    {
        SetFtpWarningFrameFactory({});
        // The profile pointer is borrowed from the settings, so it is dropped before the home they
        // live in goes away.
        profile_ = nullptr;
        home_.reset();
        ProductImpExpControllerTest::TearDown();
    }

    // Optional, so that the home exists only from SetUp to TearDown and can end before the base
    // class's TearDown runs.
    std::optional<test::PrivateSettingsHome> home_;
    TConfigItem* profile_ = nullptr;
};

TEST_F(ProductImportFtpWarningTest, TheFtpWarningShowsUntilTheShopsFtpSettingsCheckOut)
{
    TFTPTaskManager manager;
    // No FTP settings: the warning stands over the picture options.
    std::unique_ptr<TFrameProductsImportOptions> frame(new TFrameProductsImportOptions);
    // Qt reports a widget as visible only when its parents are shown too, so the frame has to be
    // shown before the check on the panel means anything.
    frame->show();
    QWidget* warning = frame->pnlFtpWarningMsg();
    EXPECT_TRUE(warning->isVisible());
    // Finding the button inside the panel shows that the registered warning frame was really put
    // there, not just that an empty panel is visible.
    ASSERT_NE(warning->findChild<QPushButton*>(u"bFTPSettings"_s), nullptr);
    // Valid settings saved: the manager's check hides it.
    const test::TestShop files(db_->name());
    // The account and the store folder go into the current profile first. The refresh then makes
    // the manager take them up, and only after that does the check have something valid to test.
    profile_->SetFTPClientSettings(test::TestShop::ftpSettings());
    profile_->SetSettings(u"FTPStoreDir"_s, files.ftpStoreDir());
    RegisterFileTransferService();
    manager.RefreshSetting();
    manager.CheckFTPSettings();
    // The result of the check arrives later through the event loop, so the test keeps that loop
    // running until the panel hides or the wait runs out.
    EXPECT_TRUE(test::SpinUntil([&] { return warning->isHidden(); }, 20000));
}

TEST_F(ProductImportFtpWarningTest, TheFtpWarningHidesOnceValidSettingsAreSavedInThePreferences)
{
    RegisterFileTransferService();
    // The dialog with the FTP page, as the program registers them.
    RegisterSettingControlList();
    // The dialog is registered separately from its FTP page; the handler below fails the test if
    // the page is not found in the dialog.
    RegisterPreferencesDialog();
    RegisterFtpSettingsPage();
    // The guard runs even when an assertion leaves the test early. Being declared before the
    // manager and the frame, it is destroyed after them, so the hooks outlast both.
    const TScopeExit noDialog([] {
        SetPreferencesDialogHooks({});
        SetPreferencesDialogClass({});
        if (ManagerSettingsAssigned())
            ManagerSettings().ControlsMapFree();
    });
    TFTPTaskManager manager;
    std::unique_ptr<TFrameProductsImportOptions> frame(new TFrameProductsImportOptions);
    frame->show();
    QWidget* warning = frame->pnlFtpWarningMsg();
    ASSERT_TRUE(warning->isVisible()) << "no FTP settings yet";

    // The user types the shop's FTP account into the page and presses OK.
    const test::TestShop files(db_->name());
    const TFTPClientSettings account = test::TestShop::ftpSettings();
    // Set only after the handler has filled in every field. The assertion after the dialog then
    // tells a finished entry from one that stopped halfway.
    bool typed = false;
    // The handler is arranged before the dialog opens, because ShowPreferences does not return
    // until the modal dialog is closed.
    preferencestest::WhenModalIs(preferencestest::IsPreferencesDialog, [&](QWidget* AModal) {
        TfmPreferencesBase* dialog = preferencestest::AsPreferences(AModal);
        auto* page = dialog->PrefTab(TPrefTabType::pttFtp)->findChild<TFrameFtpSettingsBase*>();
        if (!page) {
            ADD_FAILURE() << "no FTP page";
            // The dialog must be closed here as well; otherwise its modal loop would go on and the
            // test would hang instead of failing.
            dialog->reject();
            return;
        }
        preferencestest::PrefDialogType(page->cbFTPAddress(), account.Server);
        preferencestest::PrefDialogType(page->cbFTPPort(), QString::number(account.Port));
        preferencestest::PrefDialogType(page->cbFTPUserName(), account.Username);
        preferencestest::PrefDialogType(page->beFTPPassword(), account.Password);
        preferencestest::PrefDialogType(page->beStoreRootDir(), files.ftpStoreDir());
        typed = true;
        QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
    });
    // 1 is the value of QDialog::Accepted, so this also proves that OK was accepted and not
    // refused by the dialog.
    EXPECT_EQ(ShowPreferences({TPrefTabType::pttFtp}), 1);
    ASSERT_TRUE(typed);
    // Checks the stored setting apart from the warning, so a failure shows whether saving or the
    // connection test went wrong.
    EXPECT_EQ(ManagerSettings().GetSettings(u"FTPAddress"_s), account.Server);
    // Saving the new account tests it; the test's end hides the warning.
    EXPECT_TRUE(test::SpinUntil([&] { return warning->isHidden(); }, 20000));
    EXPECT_TRUE(manager.IsFtpConnectionValid());
}

TEST_F(ProductImpExpControllerTest, ExportImageMethodAndTheWizardsBranches)
{
    TFrameProductsExportOptions frame;
    // The stored text becomes the index of the method: "1" gives 1, "0" gives 0, and "full", which
    // is no number, ends at 0.
    for (const auto& [text, index] : {std::pair{u"1"_s, 1}, {u"0"_s, 0}, {u"full"_s, 0}}) {
        frame.SetOption(u"ExportImageMethod"_s, text);
        EXPECT_EQ(frame.GetOptions().first().Value, QVariant(index)) << text.toStdString();
    }
    EXPECT_EQ(frame.GetOptions().first().Caption, u"Export Image Method"_s);

    TControllerImpExpProducts controller(true);
    controller.Initialize();
    // The same options object is filled four times, so each fill has to set both button states
    // anew and not rely on their defaults.
    TWizardOptions options;
    controller.FillWizardOptions(options);
    EXPECT_TRUE(options.ExportButtonEnabled);
    EXPECT_FALSE(options.ImportButtonEnabled) << "no product import yet";
    // Filling the slot is enough to enable the import button; the existing controller notices it
    // at the next fill and need not be rebuilt.
    SetProductImportModelMaker([] { return std::make_unique<StandInProductImport>(); });
    controller.FillWizardOptions(options);
    EXPECT_TRUE(options.ImportButtonEnabled);
    // Refusing right 9 switches off the export button alone. The import button stays on, which
    // shows that the two branches are checked separately.
    auto deny = std::make_shared<DenyOneUserAccess>();
    deny->Denied = 9;
    SetUserAccessService(deny);
    controller.FillWizardOptions(options);
    EXPECT_FALSE(options.ExportButtonEnabled);
    EXPECT_TRUE(options.ImportButtonEnabled);

    // The export's image method comes from the output option.
    SetUserAccessService(std::make_shared<AllowAllUserAccess>());
    controller.DoExportSelection();
    TOutPutOptions& out = controller.Settings().ExportOptions();
    // The method is set as the number 1 and arrives in the model's options as the text "1", so the
    // value changes type on its way through ApplyExportOptions.
    out.SetOption(u"ExportImageMethod"_s, 1);
    out.SetOption(u"FileForExport"_s, dir_.path() + u"/p.csv"_s);
    out.SetOption(u"Fields"_s, u"product_id"_s);
    controller.ApplyExportOptions(out);
    EXPECT_EQ(controller.ProductsExportModel()->Options().ImageExportMethod, u"1"_s);
}

TEST_F(ProductImpExpControllerTest, TheServiceRunsSavedImportsOnlyWithTheImportModel)
{
    // The columns are name (0), image (1), sort_order (2) and store_ids (3). The relations below
    // use only 0 and 2, so the one data row should yield the manufacturer Maker A.
    const QString file =
        WriteFile(u"makers.csv"_s, "name;image;sort_order;store_ids\r\n\"Maker A\";;1;0\r\n");
    const QString sep = OptionSeparator();
    // These are the key=value lines of a saved configuration. FileForImport packs several parts
    // into one value, joined by the same separator the program uses, so the test does not spell it
    // out.
    const QStringList lines{u"FileForImport=0"_s + sep + sep + file + sep + u"4"_s + sep,
        u"ImportRelations="_s + ImportRelationsToOptionText([] {
            TImportRelations r;
            r.insert(u"name"_s, TImportRelation{0, {}, false});
            r.insert(u"sort_order"_s, TImportRelation{2, {}, false});
            return r;
        }()),
        u"QuoteCharacter=\""_s, u"Delimiter=;"_s, u"ImportMethod=0"_s, u"MVSeparator=|"_s,
        u"UseQuoteCharacter=True"_s, u"FirstRowIsNames=True"_s, u"IdentificationFields=name"_s,
        u"AdditionalOptions="_s + JoinOptionTokens({u"DefaultCategory"_s, u"28"_s}),
        u"ConfigName=Nightly"_s};
    ASSERT_TRUE(SaveProductImportConfiguration(u"Nightly"_s, lines));

    RegisterProductImportExport();
    IProductImportExportService* service = ProductImportExportService();
    ASSERT_NE(service, nullptr);
    const QStringList names = service->ImportConfigurationNames();
    ASSERT_EQ(names.size(), 1);
    // Compared without regard to case, so the test does not depend on the stored name keeping its
    // capital letter.
    EXPECT_EQ(names.first().compare(u"Nightly"_s, Qt::CaseInsensitive), 0);
    EXPECT_FALSE(service->ImportAvailable());
    QString log;
    // With the slot still empty the run must return false, explain itself in the log and leave the
    // table untouched; the count below checks the last of these.
    EXPECT_FALSE(service->ExecuteImport(u"Nightly"_s, log, -1));
    EXPECT_THAT(log.toStdString(), ::testing::HasSubstr("not available"));
    EXPECT_EQ(Count(u"name = 'Maker A'"_s), 0);

    SetProductImportModelMaker([] { return std::make_unique<StandInProductImport>(); });
    EXPECT_TRUE(service->ImportAvailable());
    // The same service object now runs the same configuration: the maker is looked up on use, so a
    // model may be supplied after registration.
    EXPECT_TRUE(service->ExecuteImport(u"Nightly"_s, log, -1)) << log.toStdString();
    EXPECT_THAT(log.toStdString(), ::testing::HasSubstr("-- Results --"));
    EXPECT_EQ(Count(u"name = 'Maker A'"_s), 1);
    // The product options of the configuration reached the import model;
    // the keys it lacks took their fallbacks (a configuration without
    // "ClearCurrentImages" keeps the images, as the box starts unchecked).
    EXPECT_FALSE(StandInProductImport::seen.DeleteProductImages);
    // The value was stored as the text "28" among the additional options and must arrive as a
    // number.
    EXPECT_EQ(StandInProductImport::seen.DefaultCategory, 28);
    EXPECT_TRUE(StandInProductImport::seen.CreateCategoryIfNeed);
    // A fresh options frame has this box checked, yet a configuration without the key runs with
    // false, so special prices are deleted only when the configuration says so.
    EXPECT_FALSE(StandInProductImport::seen.DeleteCurrentSpecialPrice);

    // Without the import right nothing runs.
    auto deny = std::make_shared<DenyOneUserAccess>();
    // Right 10 governs the import here, as 9 governed the export in the wizard test. The model is
    // still in the slot, so only the missing right can stop this run.
    deny->Denied = 10;
    SetUserAccessService(deny);
    // The row from the successful run is removed first. If the refused run imported anyway, the
    // count would be 1 again.
    db_->exec(u"DELETE FROM oc_manufacturer WHERE name = 'Maker A'"_s);
    EXPECT_FALSE(service->ExecuteImport(u"Nightly"_s, log, -1));
    EXPECT_EQ(Count(u"name = 'Maker A'"_s), 0);
    // The service is process-wide, so it is taken out before the next test.
    SetProductImportExportService(nullptr);
}

// A saved product import of the shop's own export, run as the product
// window's drop-down runs it: the product model writes the file back, the
// log holds the results.
TEST_F(ProductImpExpControllerTest, ASavedImportOfTheShopsOwnExportRunsWithTheProductModel)
{
    ScopedFakeServices services(dir_.path() + u"/data"_s);
    TOCConnectionInfo ci;
    ci.Initialize(*main_);
    // The global keeps the address of a local object, so it is cleared at the end of the test,
    // before that object is destroyed.
    SetGlobalConnectionInfo(&ci);
    const QStringList fields{u"model"_s, u"name_(en-gb)"_s, u"price"_s, u"quantity"_s,
        u"category_(en-gb)"_s, u"manufacturer"_s};
    TModelProductsExport exporter;
    exporter.GetFieldList();
    TExportProductsOptions& eo = exporter.Options();
    SetPlainProductExportOptions(eo, dir_.path() + u"/own.csv"_s, fields);
    ASSERT_TRUE(exporter.ExecuteExport().Success);
    // All prices in product order form one text, so a single comparison later shows whether every
    // one came back to its own product.
    const QString prices =
        db_->scalar(u"SELECT GROUP_CONCAT(price ORDER BY product_id) FROM oc_product"_s).toString();
    const int products = db_->scalar(u"SELECT COUNT(*) FROM oc_product"_s).toInt();
    // The prices are overwritten after the export, so the original values now exist only in the
    // file and only the import can restore them.
    db_->exec(u"UPDATE oc_product SET price = 1"_s);

    TImportRelations relations;
    // The file's columns follow the order of the field list, so each field maps to its own
    // position: model to 0, name_(en-gb) to 1, price to 2.
    for (int i = 0; i < fields.size(); ++i)
        relations.insert(fields.at(i), TImportRelation{i, {}, false});
    const QString sep = OptionSeparator();
    // The import reads the very file the export wrote, with model as the identifying field. Image
    // upload is off because the field list has no image column.
    const QStringList lines{u"FileForImport=0"_s + sep + sep + eo.FileName + sep + u"4"_s + sep,
        u"ImportRelations="_s + ImportRelationsToOptionText(relations), u"QuoteCharacter=\""_s,
        u"Delimiter=;"_s, u"ImportMethod=0"_s, u"MVSeparator=|"_s, u"UseQuoteCharacter=True"_s,
        u"FirstRowIsNames=True"_s, u"IdentificationFields=model"_s,
        u"AdditionalOptions="_s + JoinOptionTokens({u"UploadImages"_s, u"False"_s}),
        u"ConfigName=Own export"_s};
    ASSERT_TRUE(SaveProductImportConfiguration(u"Own export"_s, lines));

    RegisterProductImportExport();
    // The fixture emptied the slot in SetUp, so the real product model has to be registered before
    // the import can be available.
    TModelProductsImport::Register();
    IProductImportExportService* service = ProductImportExportService();
    ASSERT_TRUE(service->ImportAvailable());
    QString log;
    EXPECT_TRUE(service->ExecuteImport(u"Own export"_s, log, -1)) << log.toStdString();
    // Each exported row must be matched to its existing product, so the modified count equals the
    // number of products and nothing is created.
    EXPECT_TRUE(log.contains(u"  |  Modified :  %1"_s.arg(products))) << log.toStdString();
    EXPECT_TRUE(log.contains(u"  |  Created  :  0"_s)) << log.toStdString();
    EXPECT_EQ(
        db_->scalar(u"SELECT GROUP_CONCAT(price ORDER BY product_id) FROM oc_product"_s).toString(),
        prices);
    // The log's counts are checked against the table too: an import that added rows would raise
    // this number even if it reported none.
    EXPECT_EQ(db_->scalar(u"SELECT COUNT(*) FROM oc_product"_s).toInt(), products);
    SetProductImportExportService(nullptr);
    SetGlobalConnectionInfo(nullptr);
}

}  // namespace

}  // namespace tb::test

namespace tb::test {

namespace {

// Records what the ribbon's run asks of the service.
class RecordingProductService : public IProductImportExportService {
public:
    bool RunWizard(const QString& AIDList) override
    {
        // Each request is kept in order, including an empty one, so the test can tell a call
        // without a selection from no call at all.
        wizardIds.append(AIDList);
        return true;
    }
    // The remaining calls do nothing and report failure or an empty result, since this test needs
    // only the wizard.
    bool AddOrModifyConfiguration(QString&) override { return false; }
    bool ExecuteImport(const QString&, QString&, int) override { return false; }
    QStringList ImportConfigurationNames() override { return {}; }
    bool ImportAvailable() const override { return false; }
    QStringList wizardIds;
};

// Needs no shop or fixture, because the recording service answers in place of the real one.
TEST(ProductImportExportRunTest, TheRibbonCommandOpensTheWizardOverTheSelection)
{
    // Registering comes first because it supplies the ribbon command's run; the recorder then
    // replaces the registered service. In the opposite order the recorder could be overwritten.
    RegisterProductImportExport();
    auto recording = std::make_shared<RecordingProductService>();
    SetProductImportExportService(recording);
    const std::shared_ptr<IEntityActionRun> run =
        EntityActionRun(QStringLiteral("acImportExportProductsWizard"));
    ASSERT_NE(run, nullptr);
    TEntityActionRequest request;
    request.ProductIdList = QStringLiteral("28,30");
    run->Execute(request);
    // Without a selection the wizard must still open, with an empty id list instead of being
    // skipped.
    run->Execute(TEntityActionRequest{});
    EXPECT_EQ(recording->wizardIds, QStringList({QStringLiteral("28,30"), QString()}));
    SetProductImportExportService(nullptr);
    // Both the service and the command's run are process-wide, so each is removed to leave later
    // tests an empty registry entry.
    RegisterEntityActionRun(QStringLiteral("acImportExportProductsWizard"), nullptr);
}

}  // namespace

}  // namespace tb::test
