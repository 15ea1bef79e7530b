// The export wizard over the category export model on both shop fixtures
// (offscreen, the import sources' frames): where Next and the tiles lead and
// what they check on the way, the Next button's captions in both modes, the
// record choice, the target that cannot be written ("Try Again"), the
// results page (the file, its warnings, a failure, a file too large to
// show), the action after the export and its stored index, and the dialog
// behind the controllers' Export Data button.

#include "../sharedexport/SharedExportTestSupport.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QPushButton>

#include "importexport/SharedExporterBase.h"
#include "importexport/WriterToCSV.h"
#include "importexport/ui/ExportDialogService.h"
#include "importexport/ui/ExportView.h"
#include "importexport/ui/FrameSaveLoadConfig.h"
#include "importexport/ui/FrameSharedExportFields.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "importexport/ui/ImportWizardQuestions.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/SourceFramesFactory.h"

#include "app/BalloonHint.h"
#include "app/MsgDlgBtnEx.h"
#include "foundation/Base64.h"
#include "settings/ConfigItem.h"
#include "support/AllowAllUserAccess.h"
#include "transfer/FTPClient.h"
#include "ui/ControllerServices.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>

namespace tb::exporttest {

namespace {

// The window an export is opened from: it hands the shop's connection down.
class TExportWizardHost : public QWidget, public ICiGetter {
public:
    // The connection is not owned: it belongs to the fixture's shop, which is released after this
    // window.
    explicit TExportWizardHost(TConnectionInfoBase* ACi) : FCi(ACi) { }
    TConnectionInfoBase* ConnectionInfo() const override { return FCi; }

private:
    TConnectionInfoBase* FCi;
};

// Runs a real wizard over a seeded shop, with each question, file choice and opened URL replaced
// by a callback. The callbacks record what they were given and answer from members such as
// confirm_ and openResult_, which a test sets before the step that asks. A test calls Open, moves
// with NextTo or ClickTile, then checks the page, the job and the files in dir_.
class ExportWizardTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test writes its files
        // without a valid folder.
        ASSERT_TRUE(dir_.isValid());
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        captioned_ = std::make_unique<TCaptionedShop>(GetParam());
        shop_ = &captioned_->shop;
        // Gives the categories 1001 to 1020; the record counts and ids checked in the tests rest
        // on these 20.
        SeedCategories(*shop_, 20);
        // The registrations come before the first Open, which looks up the model and view classes
        // by name.
        RegisterSourcesCore();
        RegisterSourceFramesFactory();
        RegisterCatalogExportModels();
        RegisterExportDialog();
        TImportWizardQuestions questions;
        // The lambdas capture the fixture, not the answer, so a value a test assigns later counts
        // at the moment of the question.
        questions.Confirm = [this](QWidget*, const QString& AText) {
            asked_.append(AText);
            return confirm_;
        };
        questions.PickOpenFile = [this](QWidget*, const QString&, const QString&) {
            return pickedFile_;
        };
        // The answer is a function so that a test can repair the target while the dialog is
        // "open". With none set the answer is no, which also keeps a failing target from being
        // retried forever.
        questions.TryAgain = [this](QWidget*, const QString& AText) {
            asked_.append(AText);
            return tryAgain_ ? tryAgain_() : false;
        };
        questions.Attention = [this](const QString& AText) { asked_.append(AText); };
        SetImportWizardQuestions(std::move(questions));
        // The prefix records which of the two ways of opening was asked for, and openResult_ lets
        // a test play a system on which nothing opens.
        TFrameExportPreview::SetUrlOpener([this](const QUrl& AUrl, bool ASelect) {
            opened_.append((ASelect ? QStringLiteral("select:") : QStringLiteral("open:"))
                + AUrl.toLocalFile());
            return openResult_;
        });
        host_ = std::make_unique<TExportWizardHost>(&shop_->ci);
    }
    // Takes things down in the reverse order of their use: the dialog points to the job and the
    // host, and both of these to the shop's connection. The callbacks and services are global and
    // partly capture this fixture, so they are reset before it goes away.
    void TearDown() override
    {
        dialog_.reset();
        job_.reset();
        host_.reset();
        THintController::Instance().CloseAll();
        TFrameExportPreview::SetUrlOpener({});
        SetImportWizardQuestions({});
        SetExportDialogService(nullptr);
        SetImportFrameFactory(nullptr);
        captioned_.reset();
        SetUserAccessService(nullptr);
    }

    // Builds a fresh job and wizard, and may be called several times in a test. Pointers to frames
    // of an earlier wizard must not be used after it. With ids the options page offers "Selected
    // only"; with AConfigCreation the wizard saves a configuration and exports nothing.
    void Open(const TIntList& AIds = {}, bool AConfigCreation = false)
    {
        // The dialog goes first because it holds a plain pointer to the job.
        dialog_.reset();
        job_.reset();
        // Each wizard starts from the model's defaults: the "Default"
        // configuration that the wizard before stored on closing is dropped.
        shop_->profile->RemoveFile(QStringLiteral("Export/Category/Default"));
        job_ = std::make_unique<TSharedExporterBase>(&shop_->ci,
            ExportModelClass(QStringLiteral("TModelExportDataCategory")), AConfigCreation,
            QString(), AIds, shop_->profile);
        // The file, dialect and fields are set on the job before the dialog is built and its
        // frames are loaded. The two fields give rows such as "1001";"0".
        job_->WriterToCSV().SetFileName(Target());
        job_->WriterToCSV().SetDelimeterSetting(
            TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\"")));
        job_->ModelExportData()->FieldsForExport() = {
            QStringLiteral("category_id"), QStringLiteral("parent_id")};
        dialog_ = std::make_unique<TExportDialog>(
            host_.get(), ExportViewClass(QStringLiteral("TExportView")), job_.get());
        view_ = dialog_->View();
        view_->LoadFrames();
    }
    // Named after the test's process: the upload tests of both fixtures run at
    // the same time and write into the same folder of the test FTP server.
    QString TargetName() const
    {
        return QStringLiteral("categories-%1.csv").arg(QCoreApplication::applicationPid());
    }
    QString Target() const { return dir_.filePath(TargetName()); }
    int Active() const { return view_->PageControl()->ActivePageIndex(); }
    // Presses Next until the page is reached, and does nothing if the wizard is already there or
    // past it. Going to pgResults passes the options page and so runs the export.
    void NextTo(TExportView::TPage APage)
    {
        while (Active() < APage) {
            const int before = Active();
            view_->NextClick();
            // A refused step leaves the page unchanged, which would loop forever, so the lack of
            // progress ends the loop with the last message and the questions asked. The ASSERT
            // leaves only this helper; the calling test goes on.
            ASSERT_GT(Active(), before)
                << "stuck on page " << before << ": "
                << view_->TargetFrame()->FileSourceFrame()->LastMessage().toStdString() << " / "
                << asked_.join(u'|').toStdString();
        }
    }

    QTemporaryDir dir_;
    std::unique_ptr<TCaptionedShop> captioned_;
    modeltest::Shop* shop_ = nullptr;
    std::unique_ptr<TExportWizardHost> host_;
    std::unique_ptr<TSharedExporterBase> job_;
    std::unique_ptr<TExportDialog> dialog_;
    TExportView* view_ = nullptr;
    // The target page's file-source frame of the import sources.
    TFrameSelectFileSource& SourceFrame() const
    {
        auto* frame = qobject_cast<TFrameSelectFileSource*>(
            view_->TargetFrame()->FileSourceFrame()->FrameWidget());
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    // The upload typed into the target page, as a user fills it.
    void TypeUpload(const QString& AUser, const QString& APassword, const QString& AFolder)
    {
        // Fills the widgets only. The job receives the values when the target page is posted,
        // either by Post or by moving on through the wizard.
        TFrameSelectFileSource& frame = SourceFrame();
        frame.cbUploadToFTP()->setChecked(true);
        // The entries of the protocol box are in the order of the enum, so its value serves as the
        // index.
        frame.cbFTPProtocol()->setCurrentIndex(int(TFileProtocol::fpFTP));
        frame.edtFTPServerAddress()->setEditText(QStringLiteral("localhost"));
        frame.seFTPPort()->setValue(Env("TB_TEST_FTP_PORT").toInt());
        frame.edtFTPLogin()->setEditText(AUser);
        frame.edtFTPPassword()->setText(APassword);
        frame.editTimeout()->setValue(10);
        frame.beUploadFTPPath()->setText(AFolder);
    }

    QStringList asked_;
    QStringList opened_;
    bool openResult_ = true;
    bool confirm_ = true;
    QString pickedFile_;
    std::function<bool()> tryAgain_;
};

TEST_P(ExportWizardTest, PagesChecksAndTheNextButton)
{
    Open();
    ASSERT_NE(view_->DelimiterFrame(), nullptr);
    // The name joins the classes of the dialog, the job and the model, which keeps the settings of
    // different export models apart.
    EXPECT_EQ(dialog_->GetSettingsName(),
        QStringLiteral("TExportDialogTSharedExporterBaseTModelExportDataCategory"));
    // No ids selected: only the first item, with the count of all records.
    EXPECT_EQ(view_->OptionsFrame()->AllItem()->text(), QStringLiteral("All (20 records)"));
    EXPECT_EQ(view_->OptionsFrame()->SelectedItem(), nullptr);

    // Each case starts on a newly opened wizard: arrange brings it into a state, act makes the one
    // step under test, and expected is the page it must end on.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> act;
        TExportView::TPage expected;
    };
    // Returns a function instead of clicking at once, so the click happens when the case runs, on
    // the wizard that is open by then.
    const auto tile = [this](TExportView::TPage APage) {
        return [this, APage] { view_->ClickTile(APage); };
    };
    const Case cases[] = {
        {"Next from an empty field list stays there",
            [this] {
                NextTo(TExportView::pgFields);
                view_->FieldsFrame()->RemoveAll();
            },
            [this] { view_->NextClick(); }, TExportView::pgFields},
        {"a tile jump to the options checks the dialect on the way",
            [this] {
                // An empty delimiter is not a usable dialect, so the jump must stop at the
                // delimiter page although the options were asked for.
                view_->DelimiterFrame()->SetDelimeterSetting(
                    TDelimeterSetting::Create(QString(), QStringLiteral("\"")));
            },
            tile(TExportView::pgOptions), TExportView::pgDelimiter},
        {"a tile jump to the options checks the field list on the way",
            [this] { view_->FieldsFrame()->RemoveAll(); }, tile(TExportView::pgOptions),
            TExportView::pgFields},
        {"an invalid path returns to the target from past it",
            [this] {
                // Moves past the target first, so that the jump back to the fields shows the path
                // being checked in that direction too.
                NextTo(TExportView::pgOptions);
                // A folder cannot be made below a file.
                WriteAll(dir_.filePath(QStringLiteral("blocker")), QByteArray("x"));
                view_->TargetFrame()->SetFilePath(dir_.filePath(QStringLiteral("blocker/x.csv")));
            },
            tile(TExportView::pgFields), TExportView::pgTarget},
        {"a valid setup reaches the options by tile", [] {}, tile(TExportView::pgOptions),
            TExportView::pgOptions},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wizard for each case keeps an emptied field list or a bad path from deciding the
        // next one.
        Open();
        c.arrange();
        c.act();
        EXPECT_EQ(Active(), c.expected);
        // The hint controller is shared by the whole process, so a hint left by a refused step is
        // closed before the next case.
        THintController::Instance().CloseAll();
    }

    // The captions in normal mode; the export runs on Next of the options.
    Open();
    NextTo(TExportView::pgOptions);
    EXPECT_TRUE(view_->ButtonNext()->text().startsWith(QStringLiteral("Export")));
    view_->NextClick();
    ASSERT_EQ(Active(), TExportView::pgResults);
    EXPECT_TRUE(view_->ButtonNext()->text().startsWith(QStringLiteral("Finish")));
    EXPECT_TRUE(QFileInfo::exists(Target()));

    // Configuration creation: nothing exported, "Next" and "Save", a save
    // without a name keeps the dialog open.
    QFile::remove(Target());
    // The target was removed just before, so a file found at the end could only come from this
    // run.
    Open({}, true);
    NextTo(TExportView::pgOptions);
    EXPECT_TRUE(view_->ButtonNext()->text().startsWith(QStringLiteral("Next")));
    view_->NextClick();
    ASSERT_EQ(Active(), TExportView::pgResults);
    EXPECT_TRUE(view_->ButtonNext()->text().startsWith(QStringLiteral("Save")));
    EXPECT_FALSE(QFileInfo::exists(Target()));
    // With no name there is nothing to save under, so Next must neither accept the dialog nor
    // leave the page.
    view_->PreviewFrame()->SaveConfigFrame()->ComboBox()->setEditText(QString());
    view_->NextClick();
    EXPECT_NE(dialog_->result(), mrOk);
    EXPECT_EQ(Active(), TExportView::pgResults);

    // The close box asks; Finish does not.
    asked_.clear();
    // confirm_ is still true, so the question is answered with yes and closing is allowed.
    EXPECT_TRUE(dialog_->CanClose(mrCancel));
    EXPECT_EQ(asked_, QStringList{QStringLiteral("Do you want to close export wizard ?")});
}

TEST_P(ExportWizardTest, RecordChoiceWithSelectedCategories)
{
    Open(TIntList{1001, 1002, 1003});
    ASSERT_NE(view_->OptionsFrame()->SelectedItem(), nullptr);
    EXPECT_EQ(view_->OptionsFrame()->AllItem()->text(), QStringLiteral("All (20 records)"));
    EXPECT_EQ(
        view_->OptionsFrame()->SelectedItem()->text(), QStringLiteral("Selected only (3 records)"));
    // The choice has to be made before the options page is left, because that step runs the
    // export.
    view_->OptionsFrame()->SelectedItem()->setChecked(true);
    NextTo(TExportView::pgResults);
    const QStringList lines =
        view_->PreviewFrame()->Memo()->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    // One header line and the three selected categories; empty parts were dropped, so a final line
    // break does not count.
    EXPECT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_FALSE(job_->ModelExportData()->ExportAll());
}

TEST_P(ExportWizardTest, TargetThatIsAFolderAsksToTryAgain)
{
    // A folder that took the target's place after the first page (it stays
    // unwritable also for root).
    Open();
    // The target page has to be passed while the path is still good. Only then does the folder
    // take its place, so the failure comes from the export step and not from the page's check.
    NextTo(TExportView::pgOptions);
    ASSERT_TRUE(QDir().mkpath(Target()));
    // Cancel on the "Try Again" dialog stays on the options with nothing exported.
    tryAgain_ = [] { return false; };
    view_->NextClick();
    EXPECT_EQ(Active(), TExportView::pgOptions);
    // A single question shows that a refusal ends the attempt instead of asking again.
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_.first().contains(Target()));
    EXPECT_TRUE(asked_.first().contains(QStringLiteral("Try Again")));
    EXPECT_TRUE(QFileInfo(Target()).isDir());
    EXPECT_TRUE(QDir(Target()).isEmpty());
    // The count is still empty, not "0": no export got as far as logging a result.
    EXPECT_TRUE(job_->ProcessLog().GetValue(QStringLiteral("exported_count")).isEmpty());

    // Removing the folder and pressing Try Again exports.
    asked_.clear();
    // Removes the folder while the question is being answered, and answers yes only if that
    // worked, so the retry finds a free path.
    tryAgain_ = [this] { return QDir(Target()).removeRecursively(); };
    view_->NextClick();
    // Again one question: the second attempt succeeded without another.
    EXPECT_EQ(asked_.size(), 1);
    ASSERT_EQ(Active(), TExportView::pgResults);
    EXPECT_TRUE(QFileInfo(Target()).isFile());
    // 1020 is the last of the 20 seeded categories, so finding it shows that the rows were written
    // to the end.
    EXPECT_TRUE(view_->PreviewFrame()->Memo()->toPlainText().contains(QStringLiteral("1020")))
        << view_->PreviewFrame()->Memo()->toPlainText().toStdString();
}

TEST_P(ExportWizardTest, AFailedExportLeavesTheOldFileAsItWas)
{
    Open();
    NextTo(TExportView::pgOptions);
    const QByteArray old("the owner's earlier export\r\n");
    // Stands in for an earlier export at the same path, written just before the run so that its
    // bytes can be compared afterwards.
    WriteAll(Target(), old);
    // The column goes away under the wizard: the run fails.
    shop_->db.exec(QStringLiteral("ALTER TABLE oc_category CHANGE parent_id parent_gone INT"));
    // parent_id is one of the exported fields, so the query fails once the column is renamed. The
    // wizard still goes on to the results page, which shows the failure.
    view_->NextClick();
    ASSERT_EQ(Active(), TExportView::pgResults);
    EXPECT_TRUE(job_->ModelExportData()->Failed());
    EXPECT_TRUE(view_->PreviewFrame()->Memo()->toPlainText().startsWith(
        QStringLiteral("The export failed.")));
    // The bytes must be the same, so a run may replace the target only once it has succeeded, not
    // empty it at the start.
    EXPECT_EQ(ReadAll(Target()), old);
}

TEST_P(ExportWizardTest, ResultsPageFileWarningsFailureAndTheActionAfter)
{
    Open();
    NextTo(TExportView::pgResults);
    TFrameExportPreview* preview = view_->PreviewFrame();
    // The header, then the rows.
    EXPECT_EQ(
        preview->Memo()->toPlainText().split(u'\n').value(1), QStringLiteral("\"1001\";\"0\""));
    // The dialog is not shown in these tests, so isVisible would be false in either case; isHidden
    // tells whether the label itself was hidden.
    EXPECT_TRUE(preview->WarningLabel()->isHidden());

    // A failed run shows its message instead of the file.
    preview->PrepareFrame(erFailure);
    EXPECT_TRUE(preview->Memo()->toPlainText().startsWith(QStringLiteral("The export failed.")));
    EXPECT_FALSE(preview->Memo()->toPlainText().contains(QStringLiteral("1001;")));

    // A file over 2 MiB is not loaded.
    {
        // Replaces the exported file with 3 MiB. The inner block closes the file, so all its bytes
        // are on disk before the page looks at it.
        QFile big(Target());
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(3 * 1024 * 1024, 'x'));
    }
    preview->PrepareFrame(erSuccess);
    EXPECT_EQ(preview->Memo()->toPlainText(),
        QStringLiteral("File is too large to preview, so it was not loaded."));

    // Finish with "Open result file" when nothing opens it: the warning and the folder.
    preview->AfterExitRadioGroup()->button(2)->setChecked(true);
    // Every attempt to open something now fails, for the file as well as for the folder tried
    // after it.
    openResult_ = false;
    view_->NextClick();
    EXPECT_EQ(dialog_->result(), mrOk);
    // The order matters: first the result file, then its folder as the way out. Both are plain
    // opens, without selecting the file.
    EXPECT_EQ(opened_,
        (QStringList{QStringLiteral("open:") + Target(), QStringLiteral("open:") + dir_.path()}));
    // The key begins with the model's class name, so each export model remembers its own action.
    EXPECT_EQ(shop_->profile->GetCustomSetting(
                  QStringLiteral("TModelExportDataCategoryAfterExportWizardExitActionIndex")),
        QStringLiteral("2"));

    // Stored indexes out of range or not a number select the folder.
    for (const char* stored : {"7", "x", "-1", "0"}) {
        SCOPED_TRACE(stored);
        // Stored before Open, because the new wizard selects the action from the setting when it
        // is built.
        shop_->profile->SetCustomSetting(
            QStringLiteral("TModelExportDataCategoryAfterExportWizardExitActionIndex"),
            QLatin1String(stored));
        Open();
        // Button 1 is the folder. "0" is a valid index and has to be kept, which shows that the
        // fallback applies only to values that cannot be used.
        EXPECT_EQ(view_->PreviewFrame()->AfterExitRadioGroup()->checkedId(),
            QLatin1String(stored) == QLatin1String("0") ? 0 : 1);
    }
}

TEST_P(ExportWizardTest, TheUploadTypedOnTheTargetPageRunsAfterTheExport)
{
    struct Case {
        const char* name;
        QString password;
        bool arrives;
    };
    // Both cases run the same export and differ only in the password, so any difference in the
    // outcome comes from the upload.
    const Case cases[] = {
        {"the server's password", Env("TB_TEST_FTP_PASSWORD"), true},
        // The test FTP server refuses the login.
        {"a wrong password", QStringLiteral("not-the-password"), false},
    };
    // The service has to be registered before the first export, since the upload runs as part of
    // the step to the results page.
    RegisterFileTransferService();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The server's folder is reachable on the local disk, so the arrival of the file is
        // checked by reading it directly, without a second transfer.
        const QString remote = Env("TB_TEST_FTP_CHROOT_DIR") + u'/' + TargetName();
        // Both files are removed first, so one that exists afterwards was written by this case.
        QFile::remove(remote);
        QFile::remove(Target());
        Open();
        TypeUpload(Env("TB_TEST_FTP_CHROOT_USER"), c.password, QString());
        // No Post is called here: leaving the target page hands the typed upload to the job.
        NextTo(TExportView::pgResults);
        TFrameExportPreview* preview = view_->PreviewFrame();
        EXPECT_TRUE(job_->UploadToFtp());
        // Holds for both cases: a refused upload does not undo the export, and the preview still
        // shows its rows.
        EXPECT_TRUE(QFileInfo(Target()).isFile());
        EXPECT_EQ(
            preview->Memo()->toPlainText().split(u'\n').value(1), QStringLiteral("\"1001\";\"0\""));
        if (c.arrives) {
            EXPECT_TRUE(job_->UploadWarning().isEmpty()) << job_->UploadWarning().toStdString();
            EXPECT_TRUE(preview->WarningLabel()->isHidden());
            EXPECT_EQ(ReadAll(remote), ReadAll(Target()));
        } else {
            // A failed upload is reported as a warning beside the preview, not as a failed export,
            // and nothing is left on the server.
            EXPECT_FALSE(job_->UploadWarning().isEmpty());
            EXPECT_FALSE(preview->WarningLabel()->isHidden());
            EXPECT_TRUE(preview->WarningLabel()->text().contains(job_->UploadWarning()));
            EXPECT_FALSE(QFileInfo::exists(remote));
        }
        // The server's folder outlives the test, unlike dir_, so the uploaded file is removed
        // here.
        QFile::remove(remote);
    }
}

TEST_P(ExportWizardTest, TheUploadSettingsGoIntoAConfigurationAndComeBackFromIt)
{
    Open();
    TypeUpload(QStringLiteral("shop"), QStringLiteral("s3cret-page"), QStringLiteral("/exports"));
    // A fixed number replaces the port from the environment. No export runs in this test, so
    // nothing connects to it.
    SourceFrame().seFTPPort()->setValue(2121);
    // Hands the page's values to the job; SaveConfig below stores what the job holds.
    view_->TargetFrame()->Post();
    ASSERT_TRUE(job_->UploadToFtp());
    EXPECT_EQ(job_->FtpSettings().Server, QStringLiteral("localhost"));
    EXPECT_EQ(job_->FtpSettings().Port, 2121);
    EXPECT_EQ(job_->FtpSettings().Username, QStringLiteral("shop"));
    EXPECT_EQ(job_->FtpSettings().Password, QStringLiteral("s3cret-page"));
    EXPECT_EQ(job_->FtpSettings().ConnectTimeout, 10);
    EXPECT_EQ(job_->FtpPath(), QStringLiteral("/exports"));
    ASSERT_TRUE(job_->SaveConfig(QStringLiteral("uploading")));
    const QString stored = job_->GetConfigList().CurrentConfig().Text();
    EXPECT_TRUE(stored.contains(QStringLiteral("ftp_server=localhost")));
    EXPECT_TRUE(stored.contains(QStringLiteral("ftp_connect_time_out=10")));
    // The password must not appear as typed in the stored text, yet the load below gives it back,
    // so it is kept in another form.
    EXPECT_FALSE(stored.contains(QStringLiteral("s3cret-page")));

    // Another wizard whose page holds other values: loading the
    // configuration shows its upload.
    Open();
    // Each typed text differs from the saved one, and the box is then unchecked, so the checks
    // after the load cannot pass on values that were already on the page.
    TypeUpload(QStringLiteral("other"), QStringLiteral("other"), QStringLiteral("/other"));
    SourceFrame().cbUploadToFTP()->setChecked(false);
    // Open drops only the "Default" configuration, so "uploading" is still there for this new job
    // to load.
    ASSERT_TRUE(job_->LoadConfig(QStringLiteral("uploading"), false));
    TFrameSelectFileSource& frame = SourceFrame();
    EXPECT_TRUE(frame.cbUploadToFTP()->isChecked());
    EXPECT_EQ(frame.edtFTPServerAddress()->currentText(), QStringLiteral("localhost"));
    EXPECT_EQ(frame.seFTPPort()->value(), 2121);
    EXPECT_EQ(frame.edtFTPLogin()->currentText(), QStringLiteral("shop"));
    EXPECT_EQ(frame.edtFTPPassword()->text(), QStringLiteral("s3cret-page"));
    EXPECT_EQ(frame.editTimeout()->value(), 10);
    EXPECT_EQ(frame.beUploadFTPPath()->text(), QStringLiteral("/exports"));

    // Unchecked on the page, the job uploads nothing and keeps the rest.
    frame.cbUploadToFTP()->setChecked(false);
    view_->TargetFrame()->Post();
    // Unchecking switches off the upload alone; the server stays, so checking the box again needs
    // no new typing.
    EXPECT_FALSE(job_->UploadToFtp());
    EXPECT_EQ(job_->FtpSettings().Server, QStringLiteral("localhost"));
}

TEST_P(ExportWizardTest, SqlColumnsOfAConfigurationFileAreShownAndAskedFor)
{
    // :CurrentId stands for the id of the exported row, so category 1001 gives 2002.
    const QString sql = QStringLiteral("SELECT :CurrentId * 2");
    pickedFile_ = dir_.filePath(QStringLiteral("doubled.ecf"));
    // The caption and the SQL are stored as Base64, whose alphabet has no "|" or line break, so
    // neither can split the field's parts or the line. Quoting is off, hence the bare 1001;2002
    // expected below.
    WriteAll(pickedFile_,
        "fields=category_id|doubled\r\nexpression_fields=doubled|"
            + EncodeBase64(QStringLiteral("Doubled id")).toUtf8() + "|3|"
            + EncodeBase64(sql).toUtf8() + "\r\ndelimiter=;\r\nuse_quote=0\r\nexportmethod=0\r\n");
    struct Case {
        const char* name;
        bool answer;
        QString row;
    };
    const Case cases[] = {
        {"refused: the column stays empty", false, QStringLiteral("1001;")},
        {"approved: the query runs", true, QStringLiteral("1001;2002")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Target());
        // One selected category keeps the output to a single row, which can be compared as a
        // whole.
        Open(TIntList{1001});
        // The load frame's "Open configuration" button.
        view_->TargetFrame()->LoadConfigFrame()->MainButton()->click();
        // The configuration takes its name from the file, doubled.ecf without the extension.
        ASSERT_EQ(job_->CurrentConfig(), QStringLiteral("doubled"));
        // The SQL column of a loaded file counts as unapproved until the user has agreed to it,
        // which is what makes the run ask.
        ASSERT_EQ(job_->ModelExportData()->UnapprovedExtendedFields().size(), 1);
        asked_.clear();
        // Set after the load and together with an emptied list, so the one question counted below
        // is the one asked on the way to the results.
        confirm_ = c.answer;
        NextTo(TExportView::pgResults);
        // The question names the column and shows its SQL before anything runs.
        ASSERT_EQ(asked_.size(), 1) << asked_.join(u'|').toStdString();
        EXPECT_TRUE(asked_.first().contains(QStringLiteral("Doubled id")));
        EXPECT_TRUE(asked_.first().contains(sql));
        // Skips the first three bytes of the file and compares all the rest, so a header or a line
        // break after the row would fail the check. Refusing keeps the column's place: the
        // delimiter is written with nothing behind it.
        EXPECT_EQ(ReadAll(Target()).mid(3), c.row.toUtf8());
        // Loading stored the configuration under this name, so it is deleted to let the next case
        // load the file afresh and be asked again.
        job_->GetConfigList().DeleteConfig(QStringLiteral("doubled"));
    }
}

TEST(ExportGSheetsDetails, LabelsAndTheUrlOnTheClipboard)
{
    // The frame works by itself, without a shop, a job or a wizard, so this is a plain test
    // outside the fixture.
    TFrameExportGSheetsDetails frame;
    frame.SetFilename(QStringLiteral("Shop categories"));
    frame.SetEditUrl(QStringLiteral("https://sheets.example/d/abc/edit"));
    frame.SetSheetTitle(QStringLiteral("Sheet1"));
    frame.SetStartTime(QStringLiteral("21-12-2026 06:00"));
    // Set as a number and shown as "2500", without a thousand separator.
    frame.SetExportedRows(2500);
    frame.SetExecutionTime(QStringLiteral("00:00:03"));
    EXPECT_EQ(frame.FilenameLabel()->text(), QStringLiteral("Shop categories"));
    EXPECT_EQ(frame.ExportedRowsLabel()->text(), QStringLiteral("2500"));
    EXPECT_EQ(frame.SheetTitleLabel()->text(), QStringLiteral("Sheet1"));
    EXPECT_EQ(frame.CopyUrlButton()->text(), QStringLiteral("Copy URL to Clipboard"));
    // The button has to copy the edit URL set above, not the file name or the sheet title shown in
    // the labels.
    frame.CopyUrlButton()->click();
    EXPECT_EQ(
        QGuiApplication::clipboard()->text(), QStringLiteral("https://sheets.example/d/abc/edit"));
}

// Runs each TEST_P of the fixture once per shop fixture; the plain test above runs only once.
INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ExportWizardTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb::exporttest
