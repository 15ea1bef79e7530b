// The older import/export wizard itself over the controller and the
// settings agent, on the test entity: the import walked page by page as a
// user does (Next, Back, the last step), the automatic-import mode that
// only saves a configuration, and the export with its preview. Offscreen,
// on the test server's shop; the wizard runs modally and the test plays the
// user while it is shown.

#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "app/JvDesktopAlertEx.h"
#include "foundation/UserRights.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/ui/BaseImportExportWizard.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameImportSetRelations.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "sources/SourcesCore.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/FrameXMLtoCSV.h"
#include "sources/ui/SourceFramesFactory.h"
#include "support/AllowAllUserAccess.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"
#include "transfer/SftpSession.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using test::OpenCart;

const QString kImpExpWizardTestKey = u"ImpWizardTestManufacturers"_s;
// The next export's stores column reads a table that does not exist.
bool gImpExpWizardFailStores = false;

class ImpExpWizardTestController : public TControllerImportExportBase {
public:
    using TControllerImportExportBase::TControllerImportExportBase;

protected:
    // The base fills the info first so that the two key values set afterwards stand. Import and
    // export get different values, which keeps their settings under separate keys.
    void FillAgentInfo(TAgentOfSettingsInfo& AInfo) override
    {
        TControllerImportExportBase::FillAgentInfo(AInfo);
        AInfo.ImportRegistryKeyValue = kImpExpWizardTestKey;
        AInfo.ExportRegistryKeyValue = u"ExpWizardTestManufacturers"_s;
    }
    std::unique_ptr<TModelBaseImport> CreateImportModel() override
    {
        return std::make_unique<test::TTestManufacturerImport>();
    }
    // The flag is copied when the model is made, so a test has to set it before it starts the
    // export that should fail.
    std::unique_ptr<TModelBaseExport> CreateExportModel() override
    {
        auto model = std::make_unique<test::TTestManufacturerExport>();
        model->FailStores = gImpExpWizardFailStores;
        return model;
    }
};

// Opens a real shop, registers the wizard with its frames and replaces the wizard factory, so that
// a test plays the user by filling in script and then calling a static entry point of the
// controller. The helpers below drive the shown wizard, and the database is read directly to check
// the outcome.
class ImportExportWizardTest : public test::TestEntityShop {
protected:
    // The shop release; a parameterised fixture picks its own.
    virtual OpenCart Release() const { return OpenCart::V2302; }
    void SetUp() override
    {
        // Release() is called here and not in a constructor, where a virtual call would not reach
        // the override of a derived fixture.
        OpenShop(Release());
        RegisterSourcesCore();
        RegisterSourceFramesFactory();
        RegisterImpExpWizard();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        // The entry points such as RunWizard and ExecuteImport are static and take no controller
        // from the test, so the class they work with is set here.
        TControllerImportExportBase::SetControllerClass([](bool AWizardMode) {
            return std::make_unique<ImpExpWizardTestController>(AWizardMode);
        });
        // The wizard's own frames: the links and the export fields.
        RegisterFrameImportSetRelations();
        // The XML page needs this frame; the feed test looks it up in the ImportXML panel and
        // links its fields there.
        RegisterXMLMappingFrame();
        // The real wizard, scripted once it is shown.
        SetImpExpWizardFactory([this](TWizardOptions& AOptions) -> std::unique_ptr<IImpExpWizard> {
            auto wizard = std::make_unique<TfmBaseImportExportWizard>(AOptions);
            TfmBaseImportExportWizard* shown = wizard.get();
            // The wizard blocks its caller while it runs modally, so the script is queued with a
            // zero timer and starts from the wizard's own event loop. With shown as the context
            // object, the call is dropped if the wizard is destroyed before the timer fires.
            QTimer::singleShot(0, shown, [this, shown] {
                // The script is read when the timer fires, not when the factory is set, so a test
                // can put in another one between two runs. An empty one is skipped and the wizard
                // closes as rejected.
                if (script)
                    script(*shown);
                // A script that left it open: closed without OK.
                if (shown->isVisible())
                    shown->QDialog::done(QDialog::Rejected);
            });
            return wizard;
        });
    }
    void TearDown() override
    {
        // These settings are global and outlive the test, and the wizard factory holds a pointer
        // to this fixture, so they are cleared before the fixture goes away. The shop is closed
        // down last, after the hooks are gone.
        SetImpExpWizardFactory({});
        SetImpExpRelationsFrameFactory({});
        SetImpExpExportFieldsFrameFactory({});
        SetCsvPreviewFrameFactory({});
        // The test that turns this on does not turn it off again, so without the reset later
        // exports in the same process would fail too.
        gImpExpWizardFailStores = false;
        SetImpExpWizardRunner(nullptr);
        TControllerImportExportBase::SetControllerClass(nullptr);
        SetUserAccessService(nullptr);
        test::TestEntityShop::TearDown();
    }

    // Next, and the page it led to.
    static int next(TfmBaseImportExportWizard& AWizard)
    {
        // The click runs its handlers before it returns, so the index read next is already the new
        // page. A disabled button ignores the click, so an unchanged index can mean a refusing
        // page or a disabled button.
        AWizard.bbNext()->click();
        return AWizard.CurrentPageIndex();
    }
    static int back(TfmBaseImportExportWizard& AWizard)
    {
        AWizard.bbBack()->click();
        return AWizard.CurrentPageIndex();
    }
    // Finds an option's row in the preview tree, which has categories at the top and options below
    // them. The option's key is in the first column's user data and its value is the text of the
    // second. A missing row gives a marker text, so it can't be mistaken for an option with an
    // empty value.
    static QString rowText(TfmBaseImportExportWizard& AWizard, bool AExport, const QString& AField)
    {
        QTreeWidget* tree = AWizard.OptionsPreview(AExport);
        for (int c = 0; c < tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem* category = tree->topLevelItem(c);
            for (int r = 0; r < category->childCount(); ++r)
                if (category->child(r)->data(0, Qt::UserRole).toString() == AField)
                    return category->child(r)->text(1);
        }
        return u"<no row>"_s;
    }
    // The file, its dialect and the links, page by page up to the preview.
    void walkToPreview(TfmBaseImportExportWizard& w, const QString& AFile)
    {
        // An ASSERT in this helper leaves the helper alone, not the script that called it, so
        // after a failure here the caller carries on and may report follow-up failures.
        ASSERT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        ASSERT_NE(w.PreviewFrame(), nullptr);
        IImportSourceFrame* source =
            w.Panel(TImpExpWizardPanel::ImportSource)->findChild<QWidget*>() != nullptr
            ? sourceOf(w)
            : nullptr;
        ASSERT_NE(source, nullptr);
        source->SetFilePath(AFile);
        EXPECT_EQ(next(w), kWpImpDelimeters) << "a CSV file skips the conversion pages";
        // The dialect and the header switch are set before the captions are read, since they
        // decide how the first line is split: at semicolons into four columns, with the names
        // taken from the header.
        w.DelimiterFrame(false)->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
        w.DelimiterFrame(false)->SetIsFirstRowAsColumnNames(true);
        EXPECT_TRUE(w.DelimiterFrame(false)->FrameWidget()->isVisibleTo(&w));
        // The captions count columns from 1, while CSVColumnIndex below counts from 0, so "Name
        // [1]" is index 0 and "sort_order [3]" is index 2.
        EXPECT_EQ(w.CsvPreviewFrame()->ColumnDisplayCaptions(),
            QStringList({u"Name [1]"_s, u"IMAGE [2]"_s, u"sort_order [3]"_s, u"store_ids [4]"_s}));
        EXPECT_EQ(next(w), kWpImpBaseFormat);
        EXPECT_EQ(next(w), kWpImpRelations);
        auto* relations = dynamic_cast<TFrameImportSetRelations*>(w.RelationsFrame());
        ASSERT_NE(relations, nullptr);
        // Linked by the header's names, letter case ignored, and said so.
        const TImportRelations linked = relations->Relations();
        EXPECT_EQ(linked.value(u"name"_s).CSVColumnIndex, 0);
        EXPECT_EQ(linked.value(u"image"_s).CSVColumnIndex, 1);
        EXPECT_EQ(linked.value(u"sort_order"_s).CSVColumnIndex, 2);
        // Other alerts may be showing as well, so one match among them is enough. Header and
        // message are joined because the check does not care which of the two holds the sentence.
        bool told = false;
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            told = told
                || (alert->Header() + alert->MessageText())
                       .contains(u"Tillbay has automatically linked some fields. Please check."_s);
        EXPECT_TRUE(told);
        EXPECT_EQ(next(w), kWpImpRelations) << "no identification field chosen";
        // Linking by header name fills in the columns but chooses no identification, so the same
        // Next that was just refused goes through after this call.
        relations->SetIdentificationFields({u"name"_s});
        EXPECT_EQ(next(w), kWpImpPreview);
    }
    // Looks at the direct children of the import source panel and returns the first that
    // implements the source frame interface, or null if none does. Widgets nested deeper are not
    // considered.
    static IImportSourceFrame* sourceOf(TfmBaseImportExportWizard& AWizard)
    {
        for (QWidget* child : AWizard.Panel(TImpExpWizardPanel::ImportSource)
                                  ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* frame = dynamic_cast<IImportSourceFrame*>(child))
                return frame;
        return nullptr;
    }
    // Searches the panel at all depths. The callers use the result without a null check, so call
    // it once the wizard has its save frame, as on the options preview page.
    static TFrameSaveConfigShared* saveFrame(TfmBaseImportExportWizard& AWizard)
    {
        return AWizard.Panel(TImpExpWizardPanel::ImportConfigSave)
            ->findChild<TFrameSaveConfigShared*>();
    }
    // Reads the two rows of the CSV below by name and in a fixed order, whatever ids they got, so
    // the lists of two runs can be compared directly. After an import they are "Wizard One" with 7
    // and "Wizard Two" with 8.
    QList<QStringList> manufacturers()
    {
        QList<QStringList> rows;
        for (const QString& name : {u"Wizard One"_s, u"Wizard Two"_s})
            rows << QStringList{name,
                db_->scalar(u"SELECT sort_order FROM oc_manufacturer WHERE name = '%1'"_s.arg(name))
                    .toString()};
        return rows;
    }

    // An export of these fields to AFile through the last step; the
    // preview's text, the file and the choice after the export opened.
    struct TExportRun {
        QString preview;
        // The path handed to the open hook, with "file " or "folder " in front to tell which kind
        // was asked for. It stays empty if nothing was opened.
        QString opened;
        bool closed = false;
    };
    // Replaces script with one that goes from the welcome page to the finished export. That script
    // refers to this call's locals, which is fine while RunWizard blocks, but a later run has to
    // set its own script before it starts the wizard.
    TExportRun exportTo(const QString& AFile, const QStringList& AFields,
        const std::function<void(TfmBaseImportExportWizard&)>& ABeforeExport = {})
    {
        TExportRun run;
        script = [&](TfmBaseImportExportWizard& w) {
            w.acExport()->trigger();
            EXPECT_EQ(w.CurrentPageIndex(), kWpExpFileSelection);
            w.ExportTargetFrame()->SetFilePath(AFile);
            w.DelimiterFrame(true)->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
            w.ExportFieldsFrame()->SelectFields(AFields);
            // The hook runs after the file, dialect and fields are set and before the jump to the
            // last step, so it can still change what the export will do.
            if (ABeforeExport)
                ABeforeExport(w);
            // Triggering a disabled action does nothing, so the jump would be lost if it came
            // before the wizard had enabled it. SpinUntil waits for that.
            EXPECT_TRUE(test::SpinUntil([&] { return w.acGototheLast()->isEnabled(); }));
            w.acGototheLast()->trigger();
            EXPECT_EQ(w.CurrentPageIndex(), kWpExpOptionsPreview);
            EXPECT_EQ(w.bbNext()->text(), u"Export"_s);
            // This Next carries out the export, so the preview text and the disabled ways back to
            // the start are checked after it.
            EXPECT_EQ(next(w), kWpExpPreview);
            EXPECT_EQ(w.bbNext()->text(), u"&Finish"_s);
            EXPECT_FALSE(w.btnGotoStart()->isEnabled());
            EXPECT_FALSE(w.acGototheFirst()->isEnabled());
            run.preview = w.ExportPreviewText()->toPlainText();
            // Records the request to open the result. It has to be in place before the Finish
            // click below, which acts on the choice set after it.
            w.OnOpenPath = [&run](const QString& APath, bool AFolder) {
                run.opened = (AFolder ? u"folder "_s : u"file "_s) + APath;
            };
            w.SetAfterExportChoice(2);
            w.bbNext()->click();
            run.closed = !w.isVisible();
        };
        // True tells that the wizard was finished, not that the export worked: the run with the
        // failing stores column also passes this check.
        EXPECT_TRUE(TControllerImportExportBase::RunWizard(QString()));
        return run;
    }

    // What the user does in the next wizard run. It is called once per shown wizard by the timer
    // set in SetUp.
    std::function<void(TfmBaseImportExportWizard&)> script;
};

// "Name" and "IMAGE" differ in case from the field names, which lets the walk check that linking
// ignores case. The two data rows account for the count rising by 2 and, with the header, for the
// preview's total of 3.
const QByteArray kImpExpWizardCsv =
    "Name;IMAGE;sort_order;store_ids\r\n\"Wizard One\";;7;0\r\n\"Wizard Two\";;8;0\r\n";

// The walk on both releases of the shop.
class ImportExportWizardReleaseTest : public ImportExportWizardTest,
                                      public ::testing::WithParamInterface<OpenCart> {
protected:
    OpenCart Release() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Releases, ImportExportWizardReleaseTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Names the test instances by release instead of by index. Whatever is not V2302 becomes
        // "V3038", so a third release needs a branch of its own, as the test framework rejects
        // duplicate names.
        return AInfo.param == OpenCart::V2302 ? std::string("V2302") : std::string("V3038");
    });

// Imports the same file twice, first through the wizard and then from the configuration saved on
// the way, with the rows deleted in between. Equal rows after both runs show that the
// configuration holds what the user set up by hand.
TEST_P(ImportExportWizardReleaseTest, AnImportWalksEveryPageAndImportsWhatTheUnattendedRunImports)
{
    const QString file = WriteFile(u"in.csv"_s, kImpExpWizardCsv);
    const qint64 before = Count();
    // Starts false and is set at the very end of the script, so a script that stops early fails
    // the check after the run.
    bool finished = false;
    script = [&](TfmBaseImportExportWizard& w) {
        EXPECT_EQ(w.CurrentPageIndex(), kWpWelcome);
        EXPECT_FALSE(w.bbNext()->isVisible()) << "the welcome page offers only its two buttons";
        EXPECT_EQ(w.windowTitle(), u"Import/Export Products"_s);
        w.acImport()->trigger();
        walkToPreview(w, file);
        EXPECT_EQ(w.PreviewFrame()->TotalRowCount(), 3) << "the header and two rows";
        // Back and forth keeps the links.
        EXPECT_EQ(back(w), kWpImpRelations);
        EXPECT_EQ(next(w), kWpImpPreview);
        EXPECT_EQ(next(w), kWpImpOptions);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        EXPECT_EQ(w.bbNext()->text(), u"Import"_s);
        EXPECT_EQ(rowText(w, false, u"ImportMethod"_s), u"Add and Modify "_s);
        EXPECT_EQ(rowText(w, false, u"ImportRelations"_s),
            u"Click the button to the right to see current relations"_s);
        EXPECT_EQ(rowText(w, false, u"FileForImport"_s), file);
        // "Change" opens the page where the option is set.
        w.ChangeButtonOf(false, u"MVSeparator"_s)->click();
        EXPECT_EQ(w.CurrentPageIndex(), kWpImpOptions);
        // The button read "Import" on the options preview. Going back to an earlier page has to
        // restore the plain label, since the next click there does not import.
        EXPECT_EQ(w.bbNext()->text(), u"&Next >"_s);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        // The configuration is saved before the Next that imports, because the finish page has no
        // way back. It is typed with a capital and run further down in lower case.
        saveFrame(w)->editListConfigSave()->setEditText(u"Walked"_s);
        EXPECT_TRUE(saveFrame(w)->SaveConfigurationListSilent());
        EXPECT_EQ(next(w), kWpFinish);
        EXPECT_FALSE(w.bbBack()->isEnabled());
        EXPECT_FALSE(w.bbCancel()->isEnabled());
        EXPECT_EQ(w.bbNext()->text(), u"&Finish"_s);
        // The text is matched letter for letter, including the wizard's own spelling. The whole
        // report is printed if it is missing.
        EXPECT_TRUE(w.ImportResultsText()->toPlainText().contains(u"No errors occured"_s))
            << w.ImportResultsText()->toPlainText().toStdString();
        w.bbNext()->click();
        // Being hidden is not enough, as a cancelled wizard is hidden too, so the result is
        // checked as well.
        finished = !w.isVisible() && w.result() == QDialog::Accepted;
    };
    EXPECT_TRUE(TControllerImportExportBase::RunWizard(QString()));
    EXPECT_TRUE(finished);
    EXPECT_EQ(Count(), before + 2);
    const QList<QStringList> walked = manufacturers();
    EXPECT_EQ(walked.at(0).at(1), u"7"_s);

    // The saved configuration, run unattended on a shop without the rows.
    db_->exec(u"DELETE FROM oc_manufacturer WHERE name LIKE 'Wizard %'"_s);
    QString log;
    // The rows were deleted just before, so the comparison after this run holds if it added them
    // again with the sort orders 7 and 8.
    EXPECT_TRUE(TControllerImportExportBase::ExecuteImport(u"walked"_s, log, nullptr, -1))
        << log.toStdString();
    EXPECT_EQ(manufacturers(), walked);
}

// In this mode the wizard ends at the options preview and its Finish button stores the
// configuration. The test checks that the shop is untouched until that configuration is run by the
// name handed back.
TEST_F(ImportExportWizardTest, TheAutomaticImportModeSavesTheConfigurationWithoutImporting)
{
    const QString file = WriteFile(u"in.csv"_s, kImpExpWizardCsv);
    const qint64 before = Count();
    script = [&](TfmBaseImportExportWizard& w) {
        EXPECT_EQ(w.CurrentPageIndex(), kWpImpFileSelection) << "it starts on the import file";
        EXPECT_FALSE(w.bbBack()->isEnabled());
        EXPECT_FALSE(w.btnGotoStart()->isEnabled());
        EXPECT_FALSE(w.acExport()->isEnabled());
        walkToPreview(w, file);
        EXPECT_EQ(next(w), kWpImpOptions);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        EXPECT_EQ(w.bbNext()->text(), u"&Finish"_s);
        // A blank name: it stays.
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        // Finish closes the wizard here and does not move to another page, so the unchanged page
        // index alone would not show that the blank name was refused.
        EXPECT_TRUE(w.isVisible());
        saveFrame(w)->editListConfigSave()->setEditText(u"Evening"_s);
        w.bbNext()->click();
        EXPECT_FALSE(w.isVisible()) << "closed once the configuration was accepted";
    };
    QString name;
    EXPECT_TRUE(TControllerImportExportBase::AddOrModifyConfiguration(name));
    // The name was typed as "Evening" and comes back in lower case. The returned form is the one
    // passed to ExecuteImport below.
    EXPECT_EQ(name, u"evening"_s);
    EXPECT_EQ(Count(), before) << "nothing imported while the configuration is made";
    QString log;
    EXPECT_TRUE(TControllerImportExportBase::ExecuteImport(name, log, nullptr, -1))
        << log.toStdString();
    EXPECT_EQ(Count(), before + 2);
}

// Refuses one right and grants the others, with the user still logged in, so a refusal comes from
// that right and not from a missing login.
class DenyImportRight final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kProductRight; }
    bool LoggedIn() override { return true; }
};

TEST_F(ImportExportWizardTest, ARefusedImportSaysSoOnTheFinishPage)
{
    const QString file = WriteFile(u"in.csv"_s, kImpExpWizardCsv);
    const qint64 before = Count();
    QString results;
    script = [&](TfmBaseImportExportWizard& w) {
        w.acImport()->trigger();
        walkToPreview(w, file);
        EXPECT_EQ(next(w), kWpImpOptions);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        // The right is withdrawn at the last moment, after the pages have been walked with full
        // access, so that the import itself meets the refusal. TearDown removes this service
        // again.
        SetUserAccessService(std::make_shared<DenyImportRight>());
        EXPECT_EQ(next(w), kWpFinish);
        // The text is copied out while the wizard is still shown, since the checks follow after
        // the run. The script leaves the finish page open, and the fixture then closes the wizard
        // as rejected, which is why RunWizard's result is not checked.
        results = w.ImportResultsText()->toPlainText();
    };
    TControllerImportExportBase::RunWizard(QString());
    EXPECT_TRUE(results.contains(u"Import refused"_s)) << results.toStdString();
    EXPECT_EQ(Count(), before);
}

TEST_F(ImportExportWizardTest, AConfigurationWhoseFileIsGoneCannotBeFollowedToTheLastStep)
{
    const QString file = WriteFile(u"gone.csv"_s, kImpExpWizardCsv);
    // The first run just stores the configuration. It stops short of the import and the fixture
    // closes the wizard, but the configuration was already saved by the silent save.
    script = [&](TfmBaseImportExportWizard& w) {
        w.acImport()->trigger();
        walkToPreview(w, file);
        EXPECT_EQ(next(w), kWpImpOptions);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        saveFrame(w)->editListConfigSave()->setEditText(u"Gone"_s);
        EXPECT_TRUE(saveFrame(w)->SaveConfigurationListSilent());
    };
    TControllerImportExportBase::RunWizard(QString());
    ASSERT_TRUE(QFile::remove(file));

    script = [&](TfmBaseImportExportWizard& w) {
        w.acImport()->trigger();
        // An ASSERT inside the script leaves the script alone. The timer callback then closes the
        // wizard, so a failure here does not leave the modal run hanging.
        ASSERT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        auto* use =
            w.Panel(TImpExpWizardPanel::ImportConfigUse)->findChild<TFrameUseConfigShared*>();
        ASSERT_NE(use, nullptr);
        // The return value is the position in the list. A negative one means that the name was not
        // found and there would be nothing to apply.
        ASSERT_GE(use->SetConfigName(u"gone"_s), 0);
        use->ApplySelectedConfiguration();
        EXPECT_TRUE(test::SpinUntil([&] { return w.acGototheLast()->isEnabled(); }))
            << "the configuration gives every step";
        // The action is enabled because the configuration fills in the steps, and the missing file
        // is noticed during the jump. The wizard then stays on the file page and says why in an
        // alert.
        w.acGototheLast()->trigger();
        EXPECT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        bool shown = false;
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            shown = shown || alert->Header() == u"Cannot proceed using current config."_s;
        EXPECT_TRUE(shown);
    };
    TControllerImportExportBase::RunWizard(QString());
}

TEST_F(ImportExportWizardTest, TheExportPreviewShowsTheWrittenFileAndNeverAnEarlierOne)
{
    const QString file = dir_.path() + u"/out.csv"_s;
    // Next on an empty field list stays on the fields page.
    script = [&](TfmBaseImportExportWizard& w) {
        w.acExport()->trigger();
        w.ExportTargetFrame()->SetFilePath(file);
        w.DelimiterFrame(true)->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
        EXPECT_EQ(next(w), kWpExpDelimiters);
        EXPECT_EQ(next(w), kWpExpBaseFormat);
        EXPECT_EQ(next(w), kWpExpFields);
        EXPECT_EQ(next(w), kWpExpFields);
        w.ExportFieldsFrame()->SelectFields({u"name"_s});
        EXPECT_EQ(next(w), kWpExpOptions);
        EXPECT_EQ(back(w), kWpExpFields);
        EXPECT_EQ(back(w), kWpExpBaseFormat);
    };
    TControllerImportExportBase::RunWizard(QString());

    const TExportRun written = exportTo(file, {u"name"_s, u"sort_order"_s});
    const QByteArray first = ReadFile(file);
    // Without this, an empty file and an empty preview would compare equal and the next check
    // would prove nothing.
    ASSERT_FALSE(first.isEmpty());
    // The text widget gives its lines back with a bare line feed, so the file's line ends are
    // converted before the comparison.
    EXPECT_EQ(written.preview, QString::fromUtf8(first).replace(u"\r\n"_s, u"\n"_s));
    EXPECT_EQ(written.opened, u"file "_s + file);
    EXPECT_TRUE(written.closed);

    // A failed export keeps the earlier file, which is not shown as its result.
    gImpExpWizardFailStores = true;
    // The stores column has to be among the fields, as it is the one that reads the missing table.
    // The target is the file of the run before, so there is an earlier result to be kept.
    const TExportRun failed = exportTo(file, {u"name"_s, u"store_ids"_s});
    EXPECT_EQ(ReadFile(file), first);
    EXPECT_TRUE(failed.preview.startsWith(u"The export did not finish."_s))
        << failed.preview.toStdString();
    EXPECT_TRUE(failed.preview.contains(u"the earlier file was kept"_s));
    EXPECT_TRUE(failed.opened.isEmpty()) << "nothing to open";
}

// Fills the shop until the exported file is exactly as large as the preview's limit, then
// lengthens one name by a character. Row sizes are measured from real exports instead of being
// assumed, so the sum follows the export format.
TEST_F(ImportExportWizardTest, AnExportedFileOfTwoMebibytesIsShownAndOneByteMoreIsNot)
{
    const QString file = dir_.path() + u"/big.csv"_s;
    // Exports over the same file and reads its size through a new QFileInfo, which has no older
    // size cached.
    const auto exportedSize = [&] {
        exportTo(file, {u"name"_s});
        return QFileInfo(file).size();
    };
    const auto addRows = [&](int ACount, int ALength) {
        // The query below makes one row per recursion step, and about 30,800 rows are needed, so
        // the session's limit on recursive steps is raised first.
        db_->exec(u"SET SESSION max_recursive_iterations = 1000000"_s);
        // The names consist of the letter m, which takes one byte in the file and needs no
        // escaping, so a name of n characters adds n bytes plus the overhead.
        db_->exec(u"INSERT INTO oc_manufacturer (name, image, sort_order) "
                  "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                  "SELECT REPEAT('m', %2), '', 0 FROM s"_s.arg(ACount)
                      .arg(ALength));
    };
    const qint64 empty = exportedSize();
    addRows(1, 10);
    const qint64 one = exportedSize();
    const qint64 overhead = one - empty - 10;  // quotes and line end of a row
    const qint64 limit = TfmBaseImportExportWizard::kMaxPreviewFileSize;
    const qint64 full = 64 + overhead;
    // Leaves room for a last row of at least one character. With an overhead of 4 a full row takes
    // 68 bytes, and the extra 1 taken off here makes the rest computed below come out between 1
    // and 68, not 0.
    const qint64 rows = (limit - one - overhead - 1) / full;
    addRows(int(rows), 64);
    qint64 rest = limit - one - rows * full - overhead;
    // A rest above 64 would make a name longer than the full rows use, so it is split in two. With
    // an overhead of 4, a rest of 67 becomes names of 33 and 30: 33 + 4 + 30 + 4 equals the 67 + 4
    // still to fill.
    if (rest > 64) {
        addRows(1, int(rest / 2));
        rest -= rest / 2 + overhead;
    }
    addRows(1, int(rest));
    const TExportRun exact = exportTo(file, {u"name"_s});
    ASSERT_EQ(QFileInfo(file).size(), limit);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of two mebibytes.
    EXPECT_TRUE(exact.preview == QString::fromUtf8(ReadFile(file)).replace(u"\r\n"_s, u"\n"_s))
        << "the whole file is shown";

    // Going from 10 to 11 letters adds exactly one byte. The limit of one row matters because the
    // filler row may also have come out at 10 letters.
    db_->exec(u"UPDATE oc_manufacturer SET name = REPEAT('m', 11) WHERE name = REPEAT('m', 10) "
              "LIMIT 1"_s);
    const TExportRun over = exportTo(file, {u"name"_s});
    ASSERT_EQ(QFileInfo(file).size(), limit + 1);
    EXPECT_EQ(over.preview, u"File is too large for preview and it was not loaded."_s);
}

TEST_F(ImportExportWizardTest, AnXmlFeedIsMappedThenLinkedAndImportsWhatItsCsvExportHolds)
{
    // The fixture's manufacturers as a supplier's feed, under new names.
    QList<QStringList> feedRows;
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n";
    const qint64 fixture = Count();
    for (qint64 i = 0; i < fixture; ++i) {
        const QString name = db_->scalar(u"SELECT name FROM oc_manufacturer ORDER BY "
                                         "manufacturer_id LIMIT 1 OFFSET %1"_s.arg(i))
                                 .toString();
        // The prefix makes the names new to the shop, so the import adds rows beside the fixture's
        // own. The sort orders 10, 11 and so on tell the rows apart.
        feedRows << QStringList{u"Feed "_s + name, QString::number(10 + i)};
        feed += "  <manufacturer><name>Feed " + name.toUtf8() + "</name><sort_order>"
            + QByteArray::number(10 + i) + "</sort_order></manufacturer>\n";
    }
    feed += "</catalog>\n";
    const QString file = WriteFile(u"feed.xml"_s, feed);
    script = [&](TfmBaseImportExportWizard& w) {
        w.acImport()->trigger();
        sourceOf(w)->SetFilePath(file);
        ASSERT_EQ(next(w), kWpImpXML);
        auto* mapping = w.Panel(TImpExpWizardPanel::ImportXML)->findChild<TFrameXMLtoCSV*>();
        ASSERT_NE(mapping, nullptr);
        EXPECT_EQ(mapping->Model().BaseNodeName(), u"manufacturer"_s) << "the base node proposed";
        mapping->btnAutoLink()->click();
        for (const QString& field : {u"name"_s, u"sort_order"_s}) {
            // The row is checked before it is used, as a negative value cast to size_t would
            // become a huge index.
            const int row = mapping->Model().MapRowOf(field);
            ASSERT_GE(row, 0) << field.toStdString();
            EXPECT_EQ(mapping->Model().MapRows()[size_t(row)].NodeName, field) << "linked by name";
        }
        ASSERT_EQ(next(w), kWpImpDelimeters);
        EXPECT_FALSE(w.DelimiterFrame(false)->FrameWidget()->isVisibleTo(&w))
            << "the converted file's dialect is the converter's";
        EXPECT_EQ(next(w), kWpImpBaseFormat);
        EXPECT_EQ(next(w), kWpImpRelations);
        auto* relations = dynamic_cast<TFrameImportSetRelations*>(w.RelationsFrame());
        ASSERT_NE(relations, nullptr);
        // The column's position depends on the conversion, so the check asks just whether the name
        // was linked, not where.
        EXPECT_GE(relations->Relations().value(u"name"_s).CSVColumnIndex, 0);
        relations->SetIdentificationFields({u"name"_s});
        EXPECT_EQ(next(w), kWpImpPreview);
        EXPECT_EQ(next(w), kWpImpOptions);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        EXPECT_EQ(next(w), kWpFinish);
        w.bbNext()->click();
    };
    EXPECT_TRUE(TControllerImportExportBase::RunWizard(QString()));
    QList<QStringList> imported;
    // Names are stored escaped, so the ampersand is looked up as its entity, and single quotes are
    // doubled for the SQL literal. The result keeps the unescaped name to compare with the feed.
    for (const QStringList& row : feedRows)
        imported << QStringList{row.first(),
            db_->scalar(
                   u"SELECT sort_order FROM oc_manufacturer WHERE name = '%1'"_s.arg(
                       QString(row.first()).replace(u"'"_s, u"''"_s).replace(u"&"_s, u"&amp;"_s)))
                .toString()};
    EXPECT_EQ(imported, feedRows);

    // The CSV export of those rows holds the feed's values.
    const QString csv = dir_.path() + u"/feed-export.csv"_s;
    exportTo(csv, {u"name"_s, u"sort_order"_s});
    // With the quotes removed, a line reads like "Feed X;10", the same as a feed row joined with a
    // semicolon. This relies on the two fields being exported in that order.
    const QStringList exported = QString::fromUtf8(ReadFile(csv)).remove(u'"').split(u"\r\n"_s);
    for (const QStringList& row : feedRows)
        EXPECT_TRUE(exported.contains(row.join(u";"_s))) << row.join(u";"_s).toStdString();
}

TEST_F(ImportExportWizardTest, AnUploadAfterTheExportLandsAndAFailureIsNamedWithTheFileKept)
{
    RegisterFileTransferService();
    RegisterSftpSessionFactory();
    // The directory the FTP server serves, as seen on the local disk, so the test can check an
    // upload by reading the file there.
    const QString chroot = qEnvironmentVariable("TB_TEST_FTP_CHROOT_DIR");
    ASSERT_FALSE(chroot.isEmpty()) << "the run's FTP server";
    ASSERT_TRUE(QDir().mkpath(chroot + u"/wizard-up"_s));
    // The good login comes first and the wrong one second, under different file names, so the file
    // that landed in the first round can't be taken for a result of the second.
    for (const bool wrongPassword : {false, true}) {
        SCOPED_TRACE(wrongPassword);
        const QString name = wrongPassword ? u"refused.csv"_s : u"landed.csv"_s;
        const QString file = dir_.path() + u"/"_s + name;
        const QString landed = chroot + u"/wizard-up/"_s + name;
        const TExportRun run = exportTo(file, {u"name"_s}, [&](TfmBaseImportExportWizard& w) {
            auto* target = dynamic_cast<TFrameSelectFileSource*>(w.ExportTargetFrame());
            ASSERT_NE(target, nullptr);
            TFTPClientSettings ftp;
            ftp.Server = qEnvironmentVariable("TB_TEST_FTP_HOST");
            ftp.Port = qEnvironmentVariable("TB_TEST_FTP_PORT").toInt();
            ftp.Username = qEnvironmentVariable("TB_TEST_FTP_CHROOT_USER");
            ftp.Password = wrongPassword ? u"not-the-password"_s
                                         : qEnvironmentVariable("TB_TEST_FTP_PASSWORD");
            ftp.ConnectTimeout = 10;
            target->SetFtpSettings(ftp);
            // The settings alone start no upload; the box has to be ticked too. Both widgets are
            // found by object name, so renaming them in the frame breaks this lookup.
            target->findChild<QCheckBox*>(u"cbUploadToFTP"_s)->setChecked(true);
            target->findChild<QLineEdit*>(u"beUploadFTPPath"_s)->setText(u"/wizard-up/"_s);
        });
        EXPECT_TRUE(QFileInfo(file).isFile()) << "the exported file stays";
        if (wrongPassword) {
            EXPECT_FALSE(QFile::exists(landed));
            EXPECT_TRUE(run.preview.startsWith(u"exported, but the upload failed: "_s))
                << run.preview.toStdString();
            // 530 is the FTP reply for a login that was not accepted, so its presence shows that
            // the server's answer reached the user.
            EXPECT_TRUE(run.preview.contains(u"530"_s)) << "the server's reason";
        } else {
            EXPECT_EQ(ReadFile(landed), ReadFile(file));
            EXPECT_FALSE(run.preview.contains(u"upload failed"_s)) << run.preview.toStdString();
        }
    }
}

}  // namespace

}  // namespace tb
