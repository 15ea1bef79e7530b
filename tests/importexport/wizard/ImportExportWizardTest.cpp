// The older import/export wizard itself over the controller and the
// settings agent, on the test entity: the import walked page by page as a
// user does (Next, Back, the last step), the automatic-import mode that
// only saves a configuration, and the export with its preview. Offscreen,
// on the test server's shop; the wizard runs modally and the test plays the
// user while it is shown.

#include "StandInWizard.h"
#include "TestEntityShop.h"
#include "TestManufacturerEntity.h"

#include "app/JvDesktopAlertEx.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/ui/BaseImportExportWizard.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "sources/SourcesCore.h"
#include "sources/ui/SourceFramesFactory.h"
#include "support/AllowAllUserAccess.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"

#include <QtCore/QTimer>
#include <QtWidgets/QComboBox>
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

class ImpExpWizardTestController : public TControllerImportExportBase {
public:
    using TControllerImportExportBase::TControllerImportExportBase;

protected:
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
    std::unique_ptr<TModelBaseExport> CreateExportModel() override
    {
        return std::make_unique<test::TTestManufacturerExport>();
    }
};

class ImportExportWizardTest : public test::TestEntityShop {
protected:
    void SetUp() override
    {
        OpenShop(OpenCart::V2302);
        RegisterSourcesCore();
        RegisterSourceFramesFactory();
        RegisterImpExpWizard();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        TControllerImportExportBase::SetControllerClass([](bool AWizardMode) {
            return std::make_unique<ImpExpWizardTestController>(AWizardMode);
        });
        SetImpExpRelationsFrameFactory([this](QWidget* AParent) {
            relations_ = new test::StandInRelationsFrame(AParent);
            return relations_;
        });
        // The real wizard, scripted once it is shown.
        SetImpExpWizardFactory([this](TWizardOptions& AOptions) -> std::unique_ptr<IImpExpWizard> {
            auto wizard = std::make_unique<TfmBaseImportExportWizard>(AOptions);
            TfmBaseImportExportWizard* shown = wizard.get();
            QTimer::singleShot(0, shown, [this, shown] {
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
        SetImpExpWizardFactory({});
        SetImpExpRelationsFrameFactory({});
        SetImpExpWizardRunner(nullptr);
        TControllerImportExportBase::SetControllerClass(nullptr);
        SetUserAccessService(nullptr);
        test::TestEntityShop::TearDown();
    }

    // Next, and the page it led to.
    static int next(TfmBaseImportExportWizard& AWizard)
    {
        AWizard.bbNext()->click();
        return AWizard.CurrentPageIndex();
    }
    static int back(TfmBaseImportExportWizard& AWizard)
    {
        AWizard.bbBack()->click();
        return AWizard.CurrentPageIndex();
    }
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
        ASSERT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        ASSERT_NE(w.PreviewFrame(), nullptr);
        IImportSourceFrame* source =
            w.Panel(TImpExpWizardPanel::ImportSource)->findChild<QWidget*>() != nullptr
            ? sourceOf(w)
            : nullptr;
        ASSERT_NE(source, nullptr);
        source->SetFilePath(AFile);
        EXPECT_EQ(next(w), kWpImpDelimeters) << "a CSV file skips the conversion pages";
        w.DelimiterFrame(false)->SetDelimeterSetting(TDelimeterSetting::Create(u";"_s, u"\""_s));
        w.DelimiterFrame(false)->SetIsFirstRowAsColumnNames(true);
        EXPECT_TRUE(w.DelimiterFrame(false)->FrameWidget()->isVisibleTo(&w));
        EXPECT_EQ(w.CsvPreviewFrame()->ColumnDisplayCaptions(),
            QStringList({u"name [1]"_s, u"image [2]"_s, u"sort_order [3]"_s, u"store_ids [4]"_s}));
        EXPECT_EQ(next(w), kWpImpBaseFormat);
        EXPECT_EQ(next(w), kWpImpRelations);
        ASSERT_NE(relations_, nullptr);
        EXPECT_EQ(next(w), kWpImpRelations) << "no identification field chosen";
        relations_->relations.insert(u"name"_s, TImportRelation{0, {}, false});
        relations_->relations.insert(u"sort_order"_s, TImportRelation{2, {}, false});
        relations_->ids = {u"name"_s};
        EXPECT_EQ(next(w), kWpImpPreview);
    }
    static IImportSourceFrame* sourceOf(TfmBaseImportExportWizard& AWizard)
    {
        for (QWidget* child : AWizard.Panel(TImpExpWizardPanel::ImportSource)
                 ->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* frame = dynamic_cast<IImportSourceFrame*>(child))
                return frame;
        return nullptr;
    }
    static TFrameSaveConfigShared* saveFrame(TfmBaseImportExportWizard& AWizard)
    {
        return AWizard.Panel(TImpExpWizardPanel::ImportConfigSave)
            ->findChild<TFrameSaveConfigShared*>();
    }
    QList<QStringList> manufacturers()
    {
        QList<QStringList> rows;
        for (const QString& name : {u"Wizard One"_s, u"Wizard Two"_s})
            rows << QStringList{name,
                db_->scalar(u"SELECT sort_order FROM oc_manufacturer WHERE name = '%1'"_s.arg(name))
                    .toString()};
        return rows;
    }

    std::function<void(TfmBaseImportExportWizard&)> script;
    test::StandInRelationsFrame* relations_ = nullptr;
};

const QByteArray kImpExpWizardCsv =
    "name;image;sort_order;store_ids\r\n\"Wizard One\";;7;0\r\n\"Wizard Two\";;8;0\r\n";

TEST_F(ImportExportWizardTest, AnImportWalksEveryPageAndImportsWhatTheUnattendedRunImports)
{
    const QString file = WriteFile(u"in.csv"_s, kImpExpWizardCsv);
    const qint64 before = Count();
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
        EXPECT_EQ(w.bbNext()->text(), u"&Next >"_s);
        EXPECT_EQ(next(w), kWpImpOptionsPreview);
        saveFrame(w)->editListConfigSave()->setEditText(u"Walked"_s);
        EXPECT_TRUE(saveFrame(w)->SaveConfigurationListSilent());
        EXPECT_EQ(next(w), kWpFinish);
        EXPECT_FALSE(w.bbBack()->isEnabled());
        EXPECT_FALSE(w.bbCancel()->isEnabled());
        EXPECT_EQ(w.bbNext()->text(), u"&Finish"_s);
        EXPECT_TRUE(w.ImportResultsText()->toPlainText().contains(u"No errors occured"_s))
            << w.ImportResultsText()->toPlainText().toStdString();
        w.bbNext()->click();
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
    EXPECT_TRUE(TControllerImportExportBase::ExecuteImport(u"walked"_s, log, nullptr, -1))
        << log.toStdString();
    EXPECT_EQ(manufacturers(), walked);
}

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
        EXPECT_TRUE(w.isVisible());
        saveFrame(w)->editListConfigSave()->setEditText(u"Evening"_s);
        w.bbNext()->click();
        EXPECT_FALSE(w.isVisible()) << "closed once the configuration was accepted";
    };
    QString name;
    EXPECT_TRUE(TControllerImportExportBase::AddOrModifyConfiguration(name));
    EXPECT_EQ(name, u"evening"_s);
    EXPECT_EQ(Count(), before) << "nothing imported while the configuration is made";
    QString log;
    EXPECT_TRUE(TControllerImportExportBase::ExecuteImport(name, log, nullptr, -1))
        << log.toStdString();
    EXPECT_EQ(Count(), before + 2);
}

TEST_F(ImportExportWizardTest, AConfigurationWhoseFileIsGoneCannotBeFollowedToTheLastStep)
{
    const QString file = WriteFile(u"gone.csv"_s, kImpExpWizardCsv);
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
        ASSERT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        auto* use = w.Panel(TImpExpWizardPanel::ImportConfigUse)->findChild<TFrameUseConfigShared*>();
        ASSERT_NE(use, nullptr);
        ASSERT_GE(use->SetConfigName(u"gone"_s), 0);
        use->ApplySelectedConfiguration();
        EXPECT_TRUE(test::SpinUntil([&] { return w.acGototheLast()->isEnabled(); }))
            << "the configuration gives every step";
        w.acGototheLast()->trigger();
        EXPECT_EQ(w.CurrentPageIndex(), kWpImpFileSelection);
        bool shown = false;
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            shown = shown || alert->Header() == u"Cannot proceed using current config."_s;
        EXPECT_TRUE(shown);
    };
    TControllerImportExportBase::RunWizard(QString());
}

}  // namespace

}  // namespace tb
