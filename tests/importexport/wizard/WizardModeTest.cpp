// The older import/export controller and its settings agent with a wizard:
// a stand-in wizard carries the real delimiter, preview, regional, source
// and configuration frames, and the test plays the wizard's part (raising
// its events) while it would be shown. Offscreen, on the test server's shop.

#include "StandInWizard.h"
#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "app/BalloonHint.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "sources/SourcesCore.h"
#include "sources/ui/SourceFramesFactory.h"
#include "support/AllowAllUserAccess.h"
#include "support/QStringPrinter.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Label -> CSV column of the test files "name;image;sort_order;store_ids".
inline TImportRelations WizardTestRelations()
{
    // The first number is the column's index in the file, counted from 0, so sort_order is read
    // from the third column.
    TImportRelations relations;
    relations.insert(QStringLiteral("name"), TImportRelation{0, {}, false});
    relations.insert(QStringLiteral("image"), TImportRelation{1, {}, false});
    relations.insert(QStringLiteral("sort_order"), TImportRelation{2, {}, false});
    relations.insert(QStringLiteral("store_ids"), TImportRelation{3, {}, false});
    return relations;
}
using test::OpenCart;
using test::StandInWizard;

// FillAgentInfo gives this key to the agent and savedNames reads from it; if the two differed,
// saved names would seem to be missing.
const QString kWizardTestKey = u"ImpWizardManufacturers"_s;

// The static controller functions create the controller themselves, so its constructor leaves the
// address here for the script. It is valid only while that controller lives.
TControllerImportExportBase* gWizardTestController = nullptr;

// Gives the base controller the test's manufacturer models and registry keys; the rest runs as the
// base class does it.
class WizardTestController : public TControllerImportExportBase {
public:
    explicit WizardTestController(bool AWizardMode) : TControllerImportExportBase(AWizardMode)
    {
        gWizardTestController = this;
    }

protected:
    void FillAgentInfo(TAgentOfSettingsInfo& AInfo) override
    {
        // The base fills the record first and the two keys are set after it, so that nothing the
        // base writes can replace them.
        TControllerImportExportBase::FillAgentInfo(AInfo);
        AInfo.ImportRegistryKeyValue = kWizardTestKey;
        AInfo.ExportRegistryKeyValue = u"ExpWizardManufacturers"_s;
    }
    std::unique_ptr<TModelBaseImport> CreateImportModel() override
    {
        return std::make_unique<test::TTestManufacturerImport>();
    }
    std::unique_ptr<TModelBaseExport> CreateExportModel() override
    {
        return std::make_unique<test::TTestManufacturerExport>();
    }
};

// Installs process-wide factories and services for each test and removes them again. A test
// assigns script and then calls a static controller function, which gets a StandInWizard whose
// Execute runs that script.
class WizardModeTest : public test::TestEntityShop {
protected:
    void SetUp() override
    {
        OpenShop(OpenCart::V2302);
        RegisterSourcesCore();
        RegisterSourceFramesFactory();
        RegisterImpExpWizardRunner();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        TControllerImportExportBase::SetControllerClass(
            [](bool AWizardMode) { return std::make_unique<WizardTestController>(AWizardMode); });
        SetImpExpRelationsFrameFactory(
            [](QWidget* AParent) { return new test::StandInRelationsFrame(AParent); });
        SetImpExpWizardFactory([this](TWizardOptions& AOptions) {
            auto wizard = std::make_unique<StandInWizard>(AOptions);
            // script is looked up when the wizard runs, not when the factory is installed, so a
            // test can assign a new one before each run.
            wizard->whileModal = [this](StandInWizard& AWizard) { return script(AWizard); };
            return wizard;
        });
    }
    void TearDown() override
    {
        // The wizard factory captures this fixture and must be gone before the fixture is. The
        // other settings are process-wide too and would carry over into the next test.
        SetImpExpWizardFactory({});
        SetImpExpRelationsFrameFactory({});
        SetImpExpWizardRunner(nullptr);
        TControllerImportExportBase::SetControllerClass(nullptr);
        SetUserAccessService(nullptr);
        gWizardTestController = nullptr;
        test::TestEntityShop::TearDown();
    }

    static TImpExpAgentOfSetting& agent() { return gWizardTestController->Settings(); }
    static QString value(TOutPutOptions& AOptions, const QString& AName)
    {
        return AOptions.GetOption(AName).AsString();
    }
    // The frame is looked up among the panel's children, so the controller's side must have put it
    // there first; the tests raise OnImportSelection before calling this.
    static TFrameSaveConfigShared* saveFrame(StandInWizard& AWizard)
    {
        return AWizard.Panel(TImpExpWizardPanel::ImportConfigSave)
            ->findChild<TFrameSaveConfigShared*>();
    }
    // Reads the store itself instead of asking the wizard, so a test sees what was really written.
    static QStringList savedNames()
    {
        TStringListCollection configs;
        LoadConfigurationFromRegistry(configs, kWizardTestKey);
        TStringList names;
        configs.NamesToList(names);
        return names.ToStringList();
    }

    // Walks the import pages as a user would: the file, its dialect, the
    // links (the wizard raises its events on leaving each page).
    void setImportFrames(StandInWizard& AWizard, const QString& AFile)
    {
        // importSource starts as null, so OnImportSelection has to be raised before this helper is
        // called.
        AWizard.importSource->SetFilePath(AFile);
        EXPECT_TRUE(AWizard.options.OnPrepareConverting());
        EXPECT_TRUE(AWizard.options.OnConvertFile());
        // The dialect is set before OnFillImportRelations and the links before
        // OnFillImportDataSet, so each event finds the page before it filled in.
        AWizard.importDelimiter->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
        AWizard.importDelimiter->SetIsFirstRowAsColumnNames(true);
        AWizard.options.OnFillImportRelations();
        // The cast holds because SetUp's factory creates no other kind of relations frame.
        auto* relations = static_cast<test::StandInRelationsFrame*>(AWizard.relations);
        relations->relations = WizardTestRelations();
        relations->ids = {u"name"_s};
        AWizard.options.OnFillImportDataSet();
        // Both values differ from the frame's defaults, 0 and false, so a check can tell that they
        // were carried over.
        AWizard.importOptions.method = 1;
        AWizard.importOptions.snapshot = true;
    }

    std::function<bool(StandInWizard&)> script;
};

// An option has a stored value and a text for display, and the two may differ: a tab is stored as
// the character and shown as <Tab>. The script fills the frames, raises the collecting event and
// compares both sides, first for the export, then for the import.
TEST_F(WizardModeTest, CollectedOptionsShowReadableTextsAndKeepTypedValues)
{
    script = [this](StandInWizard& w) {
        EXPECT_EQ(w.options.IDList, u"5,7,9"_s) << "the window's selection";
        w.options.OnExportSelection();
        w.exportTarget->SetFilePath(dir_.path() + u"/out.csv"_s);
        w.exportFields.offeredFields = {u"name"_s, u"sort_order"_s};
        w.exportFields.fields = {u"name"_s, u"sort_order"_s};
        // Quoting is off but a quote character is still given: its value must survive while its
        // text is empty.
        w.exportDelimiter->SetDelimeterSetting({u"\t"_s, u"'"_s, false});
        w.exportOptions.method = 1;
        w.options.OnFillExportOptions();
        TOutPutOptions& e = agent().ExportOptions();
        const TImpExpOptionsTable& et = *w.exportTable;
        EXPECT_EQ(
            et.Text(u"Fields"_s), u"Click the button to the right to see current field list"_s);
        EXPECT_EQ(value(e, u"Fields"_s), u"name\r\nsort_order\r\n"_s);
        EXPECT_EQ(et.Text(u"ExportMethod"_s), u"Selected"_s);
        EXPECT_EQ(e.GetOption(u"ExportMethod"_s).AsInteger(), 1);
        EXPECT_EQ(value(e, u"IDList"_s), u"5,7,9"_s);
        EXPECT_EQ(et.Text(u"Delimiter"_s), u"<Tab>"_s);
        EXPECT_EQ(value(e, u"Delimiter"_s), u"\t"_s);
        EXPECT_EQ(et.Text(u"UseQuoteCharacter"_s), u"No"_s);
        EXPECT_FALSE(e.GetOption(u"UseQuoteCharacter"_s).AsBoolean());
        EXPECT_EQ(et.Text(u"QuoteCharacter"_s), QString()) << "no quote shown when off";
        EXPECT_EQ(value(e, u"QuoteCharacter"_s), u"'"_s);
        EXPECT_EQ(et.Text(u"FirstRowIsNames"_s), u"Yes"_s);
        EXPECT_EQ(
            et.Text(u"Decimal"_s), QString(w.exportRegional->FormatSettings().DecimalSeparator));
        EXPECT_EQ(w.exportFieldRows.size(), 2u);
        EXPECT_EQ(w.exportFieldRows.at(1).DBName, u"sort_order"_s);
        // Method 0 takes everything, so the ids 5,7,9 passed to RunWizard are no longer stored and
        // the table shows a star. et still refers to the table of the first fill, so this check
        // relies on that table being filled again in place.
        w.exportOptions.method = 0;
        w.options.OnFillExportOptions();
        EXPECT_EQ(et.Text(u"IDList"_s), u"*"_s);
        EXPECT_EQ(value(e, u"IDList"_s), QString()) << "all entities";

        w.options.OnImportSelection();
        setImportFrames(w, WriteFile(u"in.csv"_s, "name;image;sort_order;store_ids\r\n"));
        QCheckBox* fromRow =
            w.preview->FrameWidget()->findChild<QCheckBox*>(u"cbStartImportFromRow"_s);
        QSpinBox* first =
            w.preview->FrameWidget()->findChild<QSpinBox*>(u"seFirstImportLineNumber"_s);
        QSpinBox* last =
            w.preview->FrameWidget()->findChild<QSpinBox*>(u"seLastImportLineNumber"_s);
        struct TCase {
            bool checked;
            int first;
            int last;
            QString range;
            int firstValue;
            int lastValue;
        };
        // A range counts only when the box is checked and first is not above last. So 3 to 10 and
        // 4 to 4 are kept, while 10 to 3 and an unchecked 3 to 10 both give -1 and -1, shown as
        // All Rows.
        const TCase cases[] = {{true, 3, 10, u"3 - 10"_s, 3, 10}, {true, 4, 4, u"4 - 4"_s, 4, 4},
            {true, 10, 3, u"All Rows"_s, -1, -1}, {false, 3, 10, u"All Rows"_s, -1, -1}};
        for (const TCase& c : cases) {
            // A spin box clamps a value to its maximum, so the limit is raised before the value is
            // set.
            last->setMaximum(100000);
            first->setValue(c.first);
            last->setValue(c.last);
            fromRow->setChecked(c.checked);
            w.options.OnFillImportOptions();
            TImportOutPutOptions& i = agent().ImportOptions();
            EXPECT_EQ(w.importTable->Text(u"Range"_s), c.range);
            EXPECT_EQ(i.GetOption(u"NV_FirstImportLine"_s).AsInteger(), c.firstValue) << c.first;
            EXPECT_EQ(i.GetOption(u"NV_LastImportLine"_s).AsInteger(), c.lastValue) << c.last;
        }
        TImportOutPutOptions& i = agent().ImportOptions();
        const TImpExpOptionsTable& it = *w.importTable;
        // The last case left no range, so the first line is stored as -1 and shown as First.
        EXPECT_EQ(it.Text(u"NV_FirstImportLine"_s), u"First"_s);
        EXPECT_EQ(it.Text(u"ImportRelations"_s),
            u"Click the button to the right to see current relations"_s);
        EXPECT_EQ(it.Text(u"ImportMethod"_s), u"Add Only"_s);
        EXPECT_EQ(i.GetOption(u"ImportMethod"_s).AsInteger(), 1);
        EXPECT_EQ(value(i, u"IdentificationFields"_s), u"name"_s);
        EXPECT_EQ(value(i, u"FileForImport"_s), dir_.path() + u"/in.csv"_s);
        EXPECT_EQ(it.Text(u"Delimiter"_s), u";"_s);
        EXPECT_EQ(it.Text(u"UseQuoteCharacter"_s), u"Yes"_s);
        EXPECT_EQ(it.Text(u"QuoteCharacter"_s), u"\""_s);
        EXPECT_EQ(it.Text(u"NeedAutoImportSnapShot"_s), u"Yes"_s);
        EXPECT_EQ(it.Text(u"FileCharSet"_s), u"Charset ... "_s);
        // One row for each of the four links in WizardTestRelations.
        EXPECT_EQ(w.relationRows.size(), 4u);
        return false;
    };
    EXPECT_FALSE(TControllerImportExportBase::RunWizard(u"5,7,9"_s));
}

// Follows one configuration through its life: a blank name is refused, a typed name is saved, an
// unattended import runs it, and the wizard opens with it again. The steps share one store, so
// their order matters.
TEST_F(WizardModeTest, AConfigurationSavedInTheWizardIsWhatTheUnattendedImportRuns)
{
    // Only the names are quoted and the images are empty; separator and quote character match what
    // setImportFrames sets.
    const QString file = WriteFile(u"in.csv"_s,
        "name;image;sort_order;store_ids\r\n\"Wizard One\";;1;0\r\n\"Wizard Two\";;2;0\r\n");
    // A blank name: a hint at the name box, nothing saved.
    script = [](StandInWizard& w) {
        w.options.OnImportSelection();
        EXPECT_FALSE(w.options.OnCheckConfig());
        const QList<TBalloonHint*> hints = THintController::Instance().OpenHints();
        EXPECT_EQ(hints.size(), 1);
        if (!hints.isEmpty()) {
            EXPECT_EQ(hints.first()->Header(), u"Enter config name, please."_s);
        }
        return false;
    };
    QString name;
    EXPECT_FALSE(TControllerImportExportBase::AddOrModifyConfiguration(name));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(savedNames().isEmpty());

    // A name of no saved configuration, closed without saving: kept.
    script = [](StandInWizard& w) {
        w.options.OnImportSelection();
        return false;
    };
    name = u"Not There"_s;
    // True although the wizard answered false: a name given from the start is kept.
    EXPECT_TRUE(TControllerImportExportBase::AddOrModifyConfiguration(name));
    EXPECT_EQ(name, u"Not There"_s);

    // Saved under the typed name, which an unattended run then imports.
    script = [this, file](StandInWizard& w) {
        EXPECT_EQ(w.options.WizardMode, wmAutoImport);
        w.options.OnImportSelection();
        setImportFrames(w, file);
        // Replaces the Add Only that setImportFrames chose; the value 0 is checked again when the
        // configuration is applied.
        w.importOptions.method = 0;
        // The settings are read, changed and put back, so those not named here keep their values.
        TFormatSettings formats = w.importRegional->FormatSettings();
        formats.DecimalSeparator = u',';
        formats.ShortDateFormat = u"dd.mm.yyyy"_s;
        w.importRegional->SetFormatSettings(formats);
        // Collects the frames' values into the import options before the name is checked and the
        // configuration is saved.
        w.options.OnFillImportOptions();
        saveFrame(w)->editListConfigSave()->setEditText(u"Evening"_s);
        // With a name typed, this check saves the configuration and answers true, which Execute
        // then returns.
        return w.options.OnCheckConfig();
    };
    name.clear();
    EXPECT_TRUE(TControllerImportExportBase::AddOrModifyConfiguration(name));
    EXPECT_EQ(name, u"evening"_s) << "as the store keeps names";
    EXPECT_EQ(savedNames(), QStringList({u"evening"_s}));
    // setImportFrames switched the snapshot on, and the choice was saved with the rest.
    EXPECT_TRUE(TControllerImportExportBase::NeedImportSnapShot(name));
    QString log;
    EXPECT_TRUE(TControllerImportExportBase::ExecuteImport(name, log, nullptr, -1))
        << log.toStdString();
    EXPECT_EQ(Count(u"name LIKE 'Wizard %'"_s), 2) << log.toStdString();

    // Applying it in the wizard sets every frame as it was saved.
    script = [file](StandInWizard& w) {
        // The configuration named in the call has been applied once this event returns; the script
        // does not pick it from a list.
        w.options.OnImportSelection();
        EXPECT_EQ(w.importSource->FilePath(), file);
        const TDelimeterSetting d = w.importDelimiter->DelimeterSetting();
        EXPECT_EQ(d.Delimiter, u";"_s);
        EXPECT_EQ(d.QuoteCharacter, u"\""_s);
        EXPECT_TRUE(d.UseQuoteCharacter);
        EXPECT_TRUE(w.importDelimiter->IsFirstRowAsColumnNames());
        auto* relations = static_cast<test::StandInRelationsFrame*>(w.relations);
        EXPECT_EQ(relations->relations, WizardTestRelations());
        EXPECT_EQ(relations->ids, QStringList({u"name"_s}));
        EXPECT_EQ(w.importOptions.method, 0);
        EXPECT_TRUE(w.importOptions.snapshot);
        EXPECT_EQ(w.importRegional->FormatSettings().DecimalSeparator, u',');
        EXPECT_EQ(w.importRegional->FormatSettings().ShortDateFormat, u"dd.mm.yyyy"_s);
        // No row range was chosen before saving, so the box must come back unchecked.
        EXPECT_FALSE(w.preview->FrameWidget()
                         ->findChild<QCheckBox*>(u"cbStartImportFromRow"_s)
                         ->isChecked());
        return false;
    };
    // The store holds evening; the name is found although its case differs.
    name = u"EVENING"_s;
    EXPECT_TRUE(TControllerImportExportBase::AddOrModifyConfiguration(name));
}

// Refuses the right numbered 9 alone. The user still counts as logged in, so a refusal comes from
// the right and not from a missing login.
class DenyProductViewAccess final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != 9; }
    bool LoggedIn() override { return true; }
};

// Exports twice from one wizard, first with every right and then with one taken away, and checks
// that only the first file exists. The configuration is saved after the second pass, so it holds
// that pass's file path.
TEST_F(WizardModeTest, AnExportNeedsTheViewRightAndItsSavedConfigurationComesBack)
{
    const QString allowed = dir_.path() + u"/all.csv"_s;
    const QString refused = dir_.path() + u"/refused.csv"_s;
    script = [&](StandInWizard& w) {
        w.options.OnExportSelection();
        w.exportFields.fields = {u"name"_s, u"sort_order"_s};
        w.exportDelimiter->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
        for (const QString& target : {allowed, refused}) {
            // Swapped before the second fill and run, so the same wizard and controller meet the
            // changed rights.
            if (target == refused)
                SetUserAccessService(std::make_shared<DenyProductViewAccess>());
            w.exportTarget->SetFilePath(target);
            w.options.OnFillExportOptions();
            w.options.OnExecuteExport();
        }
        EXPECT_TRUE(agent().LastOperationLog().join(u"\n"_s).contains(u"Export refused"_s));
        auto* save =
            w.Panel(TImpExpWizardPanel::ExportConfigSave)->findChild<TFrameSaveConfigShared*>();
        save->editListConfigSave()->setEditText(u"Out"_s);
        EXPECT_TRUE(save->SaveConfigurationListSilent());
        return true;
    };
    EXPECT_TRUE(TControllerImportExportBase::RunWizard(QString()));
    // The saved export comes back into every export frame.
    script = [&](StandInWizard& w) {
        w.options.OnExportSelection();
        auto* use =
            w.Panel(TImpExpWizardPanel::ExportConfigUse)->findChild<TFrameUseConfigShared*>();
        // Saved as Out and looked up in lower case; an index of 0 or more means that the list has
        // it.
        EXPECT_GE(use->SetConfigName(u"out"_s), 0);
        use->ApplySelectedConfiguration();
        EXPECT_EQ(w.exportTarget->FilePath(), refused);
        EXPECT_EQ(w.exportFields.fields, QStringList({u"name"_s, u"sort_order"_s}));
        EXPECT_EQ(w.exportDelimiter->DelimeterSetting().Delimiter, u";"_s);
        EXPECT_TRUE(w.exportDelimiter->DelimeterSetting().UseQuoteCharacter);
        EXPECT_TRUE(w.exportFields.header);
        // The first run never set a method, so this is the default, All.
        EXPECT_EQ(w.exportOptions.method, 0);
        return false;
    };
    TControllerImportExportBase::RunWizard(QString());
    const QList<QByteArray> lines = ReadFile(allowed).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().contains("name")) << lines.first().toStdString();
    // Splitting text that ends in a line break leaves an empty last element, which is taken off.
    // With 3 manufacturers there would be the header, 3 rows and the empty tail, 5 elements; less
    // 1 gives 4, which is 3 + 1.
    EXPECT_EQ(lines.size() - (lines.last().trimmed().isEmpty() ? 1 : 0), Count() + 1)
        << "the header and every manufacturer";
    EXPECT_FALSE(QFile::exists(refused));
}

}  // namespace

}  // namespace tb
