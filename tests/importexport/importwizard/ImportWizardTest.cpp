// The import wizard of the per-entity engine over the product import model
// on the test shops (offscreen, the import sources' frames): where Next,
// Back, the tiles and Page Up/Down lead for each kind of source, the
// dialect edit that reads the preview again, the links made by name on the
// first entry only, the three identification checks, the skip rules
// editor, the per-record SQL editor's placeholders, the preview's marks,
// configuration-creation mode and the configuration frames, the Google
// sheet page (its sheets, preview and names row read by the job), the options
// page both ways, the Results page's choice of after-import queries and
// their creation (the SQL tools' stored queries and editor), and the
// dialog behind the controllers' Import button.

#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/AfterImportSqlEditor.h"
#include "importexport/AfterImportSqlService.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/ReaderFromCSV.h"
#include "importexport/SharedImporterBase.h"
#include "importexport/SharedModelImportDataBase.h"
#include "importexport/SqlPlaceholders.h"
#include "importexport/products/ImportProductView.h"
#include "importexport/products/engine/ModelImportDataProduct.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/FrameExcelToCSV.h"
#include "importexport/ui/FrameImportOptions.h"
#include "importexport/ui/FrameImportPreview.h"
#include "importexport/ui/FrameImportSelectSource.h"
#include "importexport/ui/FrameSaveLoadConfig.h"
#include "importexport/ui/FrameSharedImportRelations.h"
#include "importexport/ui/GSheetOptionsFrame.h"
#include "importexport/ui/ImportDialogService.h"
#include "importexport/ui/ImportExpressionManager.h"
#include "importexport/ui/ImportFrameFactory.h"
#include "importexport/ui/ImportRecordSqlEditor.h"
#include "importexport/ui/ImportSkipRulesPopup.h"
#include "importexport/ui/ImportView.h"
#include "importexport/ui/ImportWizardQuestions.h"
#include "sources/GSheetsTestSupport.h"
#include "sources/SourcesCore.h"
#include "sources/ui/ExpressionEditor.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/FrameXMLtoCSV.h"
#include "sources/ui/SourceFramesFactory.h"
#include "sqltools/AfterImportSqlAdapter.h"
#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/DialogCustomSqlEditor.h"

#include "app/BalloonHint.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ProgressDual.h"
#include "app/StringDialog.h"
#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "model/ModelInterfaces.h"
#include "platform/libzip/ZipArchive.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "platform/xlsxwriter/XlsxWriter.h"
#include "support/ModelTestSupport.h"
#include "support/QStringPrinter.h"
#include "support/SourcePeers.h"
#include "ui/CheckComboBox.h"
#include "ui/ControllerServices.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace tb {

namespace {

namespace si = sharedimport;
using test::ReadAll;
using test::WriteAll;

// The window an import is opened from: it hands the shop's connection down.
class TImportWizardHost : public QWidget, public ICiGetter {
public:
    // The connection is borrowed. It is a member of the shop, so the shop has to outlive this
    // window, which TearDown sees to.
    explicit TImportWizardHost(TConnectionInfoBase* ACi) : FCi(ACi) { }
    TConnectionInfoBase* ConnectionInfo() const override { return FCi; }

private:
    TConnectionInfoBase* FCi;
};

class ImportWizardTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    // Registers what the wizard looks up by name or through a factory, and puts recording answers
    // in place of message boxes, so that no test waits for a user. The dialog itself is made by
    // Open, as many tests need several in a row.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        shop_ = std::make_unique<modeltest::Shop>(GetParam());
        RegisterSourcesCore();
        RegisterSourceFramesFactory();
        RegisterImportDialog();
        RegisterProductImportDialog();
        TImportWizardQuestions questions;
        // The question is recorded and answered with the current value of answer_, which a test
        // can switch between two clicks.
        questions.Confirm = [this](QWidget*, const QString& AText) {
            asked_.append(AText);
            return answer_;
        };
        questions.PickOpenFile = [this](QWidget*, const QString&, const QString&) {
            return pickedFile_;
        };
        // Keeps the number and the text of a notice together, as in "5001:Only 1000 first records
        // will be displayed."
        questions.NoticeOnce = [this](int AId, const QString&, const QString& AText) {
            notices_.append(QString::number(AId) + u':' + AText);
        };
        SetImportWizardQuestions(std::move(questions));
        host_ = std::make_unique<TImportWizardHost>(&shop_->ci);
    }
    void TearDown() override
    {
        // The dialog was built on the host window and the job, so it goes first, and the job and
        // the host point to the shop's connection, so the shop goes last. The callbacks hold this
        // fixture and are withdrawn before it ends.
        dialog_.reset();
        job_.reset();
        host_.reset();
        // Balloon hints are kept by one global controller and would otherwise be seen by the next
        // test's Hints().
        THintController::Instance().CloseAll();
        SetImportWizardQuestions({});
        SetImportDialogService(nullptr);
        SetImportFrameFactory(nullptr);
        shop_.reset();
    }
    // A dialog over a new job; the job's dialect ";" with names in the first
    // row, nothing linked (not what an earlier run left in "Default"), the
    // model identifying.
    void Open(bool AConfigCreation = false)
    {
        // A test may open several dialogs in turn. The old dialog goes before the job it works on,
        // and view_ is not valid again until it is taken from the new dialog.
        dialog_.reset();
        job_.reset();
        job_ = std::make_unique<TSharedImporterBase>(&shop_->ci, QString(), AConfigCreation,
            ImportModelClass(QStringLiteral("TModelImportDataProduct")), shop_->profile);
        // The dialect is given to the job before LoadFrames copies it to the pages. The character
        // set is told to the reader and to the job alike.
        job_->ReaderFromCSV().DelimeterSetting =
            TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
        job_->ReaderFromCSV().FieldNamesInFirstRow = true;
        job_->ReaderFromCSV().FileCharset = fcsUtf8;
        job_->SetSourceFileCharset(fcsUtf8);
        // Each field loses its column, its expression and its mark as identification; afterwards
        // "model" alone identifies. The automatic links by name need this state, as they are made
        // just when nothing is linked.
        for (si::TImportFieldInfo& info : job_->ModelImportData()->Fields().Items()) {
            info.SourceFieldName.clear();
            info.Expression.clear();
            info.Options.Exclude(si::ifoIsId);
        }
        job_->ModelImportData()
            ->Fields()
            .Find(QStringLiteral("model"))
            ->Options.Include(si::ifoIsId);
        job_->ModelImportData()->SetImportType(si::itInsertAndUpdate);
        dialog_ = std::make_unique<TImportDialog>(
            host_.get(), ImportViewClass(QStringLiteral("TImportProductView")), job_.get());
        view_ = dialog_->View();
        // Fills the pages from the job. A test that changes the job after this point has to load
        // the frames again for the pages to show it.
        view_->LoadFrames();
        dialog_->show();
        QApplication::processEvents();
    }
    QString Write(const QString& AName, const QByteArray& AContent)
    {
        // The file lies in the fixture's temporary directory and vanishes with it. The same name
        // written twice in a test replaces the former content.
        const QString path = dir_.path() + u'/' + AName;
        WriteAll(path, AContent);
        return path;
    }
    void UseSource(const QString& APath)
    {
        view_->SourceFrame()->SetFileName(APath);
        // The page posts its choice to the job by a timer. Calling the handler directly posts it
        // at once, so the tests need not wait.
        view_->OnPostTimer();
    }
    int Page() const { return view_->PageControl()->ActivePageIndex(); }
    void Next()
    {
        view_->NextClick();
        // Lets queued events run, so that the page, the focus and the hints are settled before a
        // test looks at them.
        QApplication::processEvents();
    }
    // A key typed into the focused control of the dialog.
    void Key(Qt::Key AKey)
    {
        // On the offscreen platform the focus may be nowhere or in another window. The source
        // page's frame then takes the key, from where it travels up to the dialog.
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr || target->window() != dialog_.get())
            target = view_->SourceFrame();
        // Qt offers a key as a shortcut override before it sends the press, so both events are
        // sent in that order, just as for a real key.
        QKeyEvent shortcut(QEvent::ShortcutOverride, AKey, Qt::NoModifier);
        QApplication::sendEvent(target, &shortcut);
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::processEvents();
    }
    QStringList Hints() const
    {
        // One text per open balloon, with the header before the bar. A hint without a header
        // therefore starts with " | ".
        QStringList texts;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            texts.append(hint->Header() + QStringLiteral(" | ") + hint->Text());
        return texts;
    }
    QStringList VisibleTiles() const
    {
        QStringList tiles;
        // Visible tiles in their order, with the number in front where a tile has one, such as "2
        // Delimiter".
        for (TWizardTile* tile : view_->Tiles())
            if (!tile->isHidden())
                tile->Number().isEmpty() ? tiles.append(tile->Caption())
                                         : tiles.append(tile->Number() + u' ' + tile->Caption());
        return tiles;
    }
    TFrameSharedImportRelations& Links() const { return *view_->RelationsFrame(); }
    // The product name exists once per language, so its field has a name built from "name" and the
    // language, here language 1.
    QString Name() const { return shop_->ci.sl()->CreateFieldName(QStringLiteral("name"), 1); }
    qint64 Products()
    {
        // Counted before and after a step, this tells whether anything reached the shop.
        return shop_->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toLongLong();
    }

    QTemporaryDir dir_;
    std::unique_ptr<modeltest::Shop> shop_;
    std::unique_ptr<TImportWizardHost> host_;
    std::unique_ptr<TSharedImporterBase> job_;
    std::unique_ptr<TImportDialog> dialog_;
    // Owned by the dialog: valid from Open until dialog_ is reset.
    TImportView* view_ = nullptr;
    QStringList asked_;
    bool answer_ = true;
    QString pickedFile_;
    QStringList notices_;
};

// Two records under a row of names. The names equal fields of the product model, so the columns
// link by themselves, and an import adds two products.
const QByteArray kImportWizardCsv = "model;price\r\nWIZ-1;5\r\nWIZ-2;6\r\n";

TEST_P(ImportWizardTest, NextFromTheSourceGoesByTheKindOfFile)
{
    QByteArray zip;
    {
        const QString path = dir_.path() + QStringLiteral("/feed.zip");
        TZipWriter writer(path);
        writer.AddData(QStringLiteral("feed/products.csv"), kImportWizardCsv);
        // The archive has to be closed before its bytes are read, as the directory of a ZIP file
        // is written last.
        writer.Close();
        zip = ReadAll(path);
    }
    const struct {
        const char* file;
        QByteArray content;
        int page;  // after Next on page 0
        const char* tilesBefore;  // the visible tiles before Next
    } cases[] = {
        {"products.csv", kImportWizardCsv, TImportView::pgDelimiter,
            "1 Source Selection,2 Delimiter,3 Field Links,4 Options"},
        {"products.txt", kImportWizardCsv, TImportView::pgDelimiter,
            "1 Source Selection,2 Delimiter,3 Field Links,4 Options"},
        {"feed.zip", zip, TImportView::pgDelimiter,
            "1 Source Selection,2 Delimiter,3 Field Links,4 Options"},
        // Neither the name nor the content tells a kind: Next stays.
        {"products.dat", QByteArray("\x01\x02\x03", 3), TImportView::pgSource,
            "1 Source Selection,2 Delimiter,3 Field Links,4 Options"},
        {"products.xml", "<rows><row><model>X</model></row></rows>", TImportView::pgXml,
            "1 Source Selection,2 XML Options,3 Field Links,4 Options"},
    };
    for (const auto& c : cases) {
        // A new dialog for each case, so that each starts on the source page with no kind of file
        // left from the case before.
        Open();
        UseSource(Write(QLatin1String(c.file), c.content));
        // The second tile follows the kind of file even before Next: an XML file brings its own
        // options page, and all other cases here, the unknown one included, show the delimiter.
        EXPECT_EQ(VisibleTiles().join(u','), QLatin1String(c.tilesBefore)) << c.file;
        Next();
        EXPECT_EQ(Page(), c.page) << c.file;
    }
}

// An XML source is mapped on its own page: the mapping frame takes the
// headless converter's place there, the file opens in it, Next converts
// through it, and the frame outlives the window as the job's converter
// with its mapping.
TEST_P(ImportWizardTest, TheXmlPageHoldsTheMappingFrameThatConvertsTheFile)
{
    RegisterXMLMappingFrame();
    // The factory is global. It is taken back when the test ends, so that the tests after it get
    // the converter without a frame again.
    const TScopeExit noFrame([] { SetXMLMappingFrameFactory({}); });
    Open();
    UseSource(Write(QStringLiteral("feed.xml"),
        "<rows><row><model>XML-1</model><price>3</price></row>"
        "<row><model>XML-2</model><price>4</price></row></rows>"));
    Next();
    ASSERT_EQ(Page(), TImportView::pgXml);
    auto* frame = view_->Page(TImportView::pgXml)->findChild<TFrameXMLtoCSV*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isHidden());
    // The converter of the job is the frame itself and not a copy of its settings. The cast gives
    // the address of the interface inside the frame, which may differ from the address of the
    // widget.
    EXPECT_EQ(job_->XmlToCsv(), static_cast<IXMLtoCSVConverter*>(frame));
    EXPECT_EQ(VisibleTiles().join(u','),
        QStringLiteral("1 Source Selection,2 XML Options,3 Field Links,4 Options"));

    // Entering the page again keeps the frame.
    view_->PrevClick();
    Next();
    // One frame after the second visit: the page takes the existing converter up again instead of
    // making another.
    EXPECT_EQ(view_->Page(TImportView::pgXml)->findChildren<TFrameXMLtoCSV*>().size(), 1);

    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations) << Hints().join(u'\n').toStdString();
    EXPECT_EQ(
        Links().Preview()->GetRecordValues(0).join(u'|').contains(QStringLiteral("XML-1")), true)
        << Links().Preview()->GetRecordValues(0).join(u'|').toStdString();

    // Read before the dialog goes, to be compared with the mapping the job holds afterwards.
    const QString mapping = frame->GetConfig();
    // Destroying a window deletes its child widgets. The frame has to be taken out of the page
    // before that, which the missing parent shows below; otherwise the job would be left with a
    // dead converter.
    dialog_.reset();
    ASSERT_NE(job_->XmlToCsv(), nullptr);
    EXPECT_EQ(job_->XmlToCsv()->FrameWidget(), frame);
    EXPECT_EQ(frame->parentWidget(), nullptr);
    EXPECT_EQ(job_->XmlToCsv()->GetConfig(), mapping);
}

// A workbook is read on the spreadsheet page: the sheet list of the file in
// the page's frame, and the sheet chosen there is the one the job keeps.
TEST_P(ImportWizardTest, TheSpreadsheetPageListsTheWorkbooksSheets)
{
    RegisterFrameExcelToCSV();
    // Takes the global factory back at the end, as in the XML test.
    const TScopeExit noFrame([] { SetSpreadsheetFrameFactory({}); });
    Open();
    const QString book = dir_.path() + QStringLiteral("/book.xlsx");
    {
        TXlsxWriter writer(book, QStringLiteral("Stock"));
        writer.writeString(0, 0, QStringLiteral("model"));
        writer.addSheet(QStringLiteral("Prices"));
        writer.writeString(0, 0, QStringLiteral("model"));
        // The workbook has two sheets, and writes go to the sheet added last. It is committed
        // before the wizard opens it.
        writer.commit();
    }
    UseSource(book);
    EXPECT_EQ(VisibleTiles().join(u','),
        QStringLiteral("1 Source Selection,2 SpreadSheet Options,3 Field Links,4 Options"));
    Next();
    ASSERT_EQ(Page(), TImportView::pgSpreadSheet) << Hints().join(u'\n').toStdString();
    auto* frame = view_->Page(TImportView::pgSpreadSheet)->findChild<TFrameExcelToCSV*>();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(job_->SpreadSheetToCsv(), static_cast<ISpreadsheetToCSVConverter*>(frame));
    QStringList sheets;
    for (int i = 0; i < frame->cbTabSheet()->count(); ++i)
        sheets.append(frame->cbTabSheet()->itemText(i));
    EXPECT_EQ(sheets, (QStringList{QStringLiteral("Stock"), QStringLiteral("Prices")}));
    // Chooses "Prices", the second sheet. The dialog is closed straight after, so the choice must
    // have reached the converter without Next.
    frame->cbTabSheet()->setCurrentIndex(1);
    dialog_.reset();
    // The frame can still be asked here because it lives on as the job's converter after the
    // window is gone.
    EXPECT_EQ(frame->parentWidget(), nullptr);
    EXPECT_EQ(job_->SpreadSheetToCsv()->TabSheetName(), QStringLiteral("Prices"));
}

TEST_P(ImportWizardTest, ZipShowsTheDelimiterTileAndThenReadsTheExtractedFile)
{
    const QString path = dir_.path() + QStringLiteral("/feed.zip");
    {
        TZipWriter writer(path);
        writer.AddData(QStringLiteral("feed/products.csv"), kImportWizardCsv);
        writer.Close();
    }
    Open();
    UseSource(path);
    EXPECT_FALSE(view_->FormatTile(TImportView::pgDelimiter)->isHidden());
    // Before Next the source counts as an archive. Next extracts the file in it, and from then on
    // the kind and the local name are those of the CSV file.
    EXPECT_EQ(view_->SourceFrame()->GetFileType(), si::ifkZip);
    Next();
    ASSERT_EQ(Page(), TImportView::pgDelimiter) << Hints().join(u'\n').toStdString();
    EXPECT_TRUE(job_->SourceLocalFileName().endsWith(QStringLiteral(".csv")))
        << job_->SourceLocalFileName().toStdString();
    EXPECT_EQ(view_->SourceFrame()->GetFileType(), si::ifkCsv);
    // The names row is not counted, so the two records of the archive's file give two rows.
    EXPECT_EQ(view_->DelimiterFrame()->Preview()->RowCount(), 2);
}

TEST_P(ImportWizardTest, TheOptionsTileFromTheSourceChecksEverythingOnTheWay)
{
    // A valid file: prepared, linked by name (model identifies) and shown.
    Open();
    UseSource(Write(QStringLiteral("ok.csv"), kImportWizardCsv));
    // Jumping to the last tile walks through the pages between: the file is prepared, the dialect
    // checked and the links made. The wizard stops at the first page that has something to object
    // to.
    view_->ClickTile(TImportView::pgOptions);
    EXPECT_EQ(Page(), TImportView::pgOptions) << Hints().join(u'\n').toStdString();
    EXPECT_EQ(job_->ModelImportData()->Fields().Find(QStringLiteral("model"))->SourceFieldName,
        QStringLiteral("model"));
    EXPECT_EQ(view_->ButtonNext()->text(), QStringLiteral("Import [Page Down]"));

    // No column for the identification: stopped on the links.
    Open();
    // The file has no "model" column, so the identifying field finds no link by name although
    // "price" and "sku" do.
    UseSource(Write(QStringLiteral("noid.csv"), "price;sku\r\n5;A\r\n"));
    view_->ClickTile(TImportView::pgOptions);
    EXPECT_EQ(Page(), TImportView::pgRelations);
    EXPECT_TRUE(Hints().join(u'\n').contains(QStringLiteral("Not all identification fields")))
        << Hints().join(u'\n').toStdString();

    // No delimiter: stopped on the dialect.
    THintController::Instance().CloseAll();
    Open();
    // The delimiter is emptied in the job after the dialog was made, so the frames are loaded
    // again to take it over.
    job_->ReaderFromCSV().DelimeterSetting = TDelimeterSetting::Create(QString(), QString());
    view_->LoadFrames();
    UseSource(Write(QStringLiteral("nodelim.csv"), kImportWizardCsv));
    view_->ClickTile(TImportView::pgOptions);
    EXPECT_EQ(Page(), TImportView::pgDelimiter);

    // A missing file: back on the source with the reason.
    THintController::Instance().CloseAll();
    Open();
    UseSource(dir_.path() + QStringLiteral("/missing.csv"));
    view_->ClickTile(TImportView::pgRelations);
    EXPECT_EQ(Page(), TImportView::pgSource);
    EXPECT_TRUE(Hints().join(u'\n').contains(QStringLiteral("does not exists")))
        << Hints().join(u'\n').toStdString();
}

TEST_P(ImportWizardTest, PageUpOnTheFirstPageStaysAndPageDownOnTheLastEndsTheWizard)
{
    Open();
    UseSource(Write(QStringLiteral("keys.csv"), kImportWizardCsv));
    // On the first page Back is disabled, and the key must not lead around it.
    EXPECT_FALSE(view_->ButtonPrev()->isEnabled());
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Page(), TImportView::pgSource);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Page(), TImportView::pgDelimiter);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Page(), TImportView::pgSource);
    // Two presses lead over the delimiter page to the links; the third goes on to the options,
    // provided the links pass their checks.
    Key(Qt::Key_PageDown);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(Page(), TImportView::pgRelations);
    Key(Qt::Key_PageDown);
    ASSERT_EQ(Page(), TImportView::pgOptions) << Hints().join(u'\n').toStdString();
    const qint64 before = Products();
    // On the options page the key starts the import, and the call returns when it is done. Both
    // records are new, so the count grows by two.
    Key(Qt::Key_PageDown);  // the import
    ASSERT_EQ(Page(), TImportView::pgResults);
    EXPECT_EQ(Products(), before + 2);
    // After an import there is no way back: Back and the tiles are disabled, and Page Up below
    // changes nothing.
    EXPECT_FALSE(view_->ButtonPrev()->isEnabled());
    EXPECT_FALSE(view_->TileMenu()->isEnabled());
    EXPECT_EQ(view_->ButtonNext()->text(), QStringLiteral("Finish [Page Down]"));
    EXPECT_TRUE(view_->AfterImportFrame()->LogView()->toPlainText().contains(
        QStringLiteral("2 data base records were inserted")))
        << view_->AfterImportFrame()->LogView()->toPlainText().toStdString();
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Page(), TImportView::pgResults);
    Key(Qt::Key_PageDown);
    EXPECT_EQ(dialog_->ModalResult(), mrOk);
    // Finishing is a regular end and asks nothing, unlike closing the wizard midway.
    EXPECT_TRUE(asked_.isEmpty()) << asked_.join(u'\n').toStdString();
}

TEST_P(ImportWizardTest, BackWalksThePagesWithoutChecks)
{
    Open();
    UseSource(Write(QStringLiteral("back.csv"), kImportWizardCsv));
    view_->ClickTile(TImportView::pgOptions);
    ASSERT_EQ(Page(), TImportView::pgOptions);
    // The preview lies over the options page and is no page of its own. The first Back therefore
    // closes just the preview, and the page number stays the same.
    view_->OptionsFrame()->PreviewButton()->click();
    ASSERT_TRUE(view_->PreviewShown());
    view_->PrevClick();
    EXPECT_EQ(Page(), TImportView::pgOptions);
    EXPECT_FALSE(view_->PreviewShown());
    // Options, links, dialect, source. The source stands twice because a further Back on the first
    // page stays there.
    const int expected[] = {TImportView::pgRelations, TImportView::pgDelimiter,
        TImportView::pgSource, TImportView::pgSource};
    for (int page : expected) {
        view_->PrevClick();
        EXPECT_EQ(Page(), page);
    }
}

TEST_P(ImportWizardTest, EditingTheDelimiterReadsThePreviewAgain)
{
    Open();
    UseSource(Write(QStringLiteral("comma.csv"), "model,price,sku\r\nA,1,x\r\nB,2,y\r\n"));
    Next();
    ASSERT_EQ(Page(), TImportView::pgDelimiter);
    TFrameCsvFilePreview& preview = *view_->DelimiterFrame()->Preview();
    // Read with the job's ";" the whole line "model,price,sku" is one column. With "," it falls
    // into three.
    EXPECT_EQ(preview.ColumnCount(), 1);
    auto* delimiter =
        view_->DelimiterFrame()->findChild<QComboBox*>(QStringLiteral("editDelimiter"));
    ASSERT_NE(delimiter, nullptr);
    delimiter->setEditText(QStringLiteral(","));
    QApplication::processEvents();
    EXPECT_EQ(preview.ColumnCount(), 3);
    EXPECT_EQ(preview.ColumnRealCaptions(),
        (QStringList{QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("sku")}));
    EXPECT_EQ(job_->ReaderFromCSV().DelimeterSetting.Delimiter, QStringLiteral(","));
    // Loading the frame from the job changes no preview by itself.
    job_->ReaderFromCSV().DelimeterSetting =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));
    view_->DelimiterFrame()->Load();
    EXPECT_EQ(preview.ColumnCount(), 3);
}

TEST_P(ImportWizardTest, LinksAreMadeByNameOnlyWhileNothingIsLinked)
{
    Open();
    // The names differ from the fields in case, and are linked all the same. No field is named
    // after "Colour", so that column, number 2, stays unassigned.
    UseSource(Write(QStringLiteral("names.csv"), "Model;PRICE;Colour\r\nA;1;red\r\n"));
    Next();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    TFrameSharedImportRelations& links = Links();
    EXPECT_EQ(
        links.SourceFieldOf(links.RowOfField(QStringLiteral("model"))), QStringLiteral("Model"));
    EXPECT_EQ(
        links.SourceFieldOf(links.RowOfField(QStringLiteral("price"))), QStringLiteral("PRICE"));
    EXPECT_TRUE(links.Preview()->OnIsColumnAssigned(0));
    EXPECT_FALSE(links.Preview()->OnIsColumnAssigned(2));

    // Unlinked by hand, the price stays unlinked on the next entry.
    links.SetSourceField(links.RowOfField(QStringLiteral("price")), QString());
    view_->PrevClick();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    EXPECT_EQ(links.SourceFieldOf(links.RowOfField(QStringLiteral("price"))), QString());
    EXPECT_EQ(job_->ModelImportData()->Fields().Find(QStringLiteral("price"))->SourceFieldName,
        QString());

    // A configuration that only feeds one field by an expression links nothing.
    Open();
    for (si::TImportFieldInfo& info : job_->ModelImportData()->Fields().Items())
        info.SourceFieldName.clear();
    // A field fed by an expression counts as linked too. With "sku" set to a constant, "model"
    // stays without a column although the file has one of its name.
    job_->ModelImportData()->Fields().Find(QStringLiteral("sku"))->Expression =
        QStringLiteral("'S'");
    view_->LoadFrames();
    UseSource(Write(QStringLiteral("names2.csv"), "Model;PRICE\r\nA;1\r\n"));
    Next();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    EXPECT_EQ(Links().SourceFieldOf(Links().RowOfField(QStringLiteral("model"))), QString());

    // Double-clicking another column asks before relinking; No keeps the link.
    Links().SetSourceField(Links().RowOfField(QStringLiteral("model")), QStringLiteral("Model"));
    Links().FieldsGrid()->setCurrentCell(Links().RowOfField(QStringLiteral("model")), 0);
    // The row of "model" is current and column 1 is PRICE. With No the link to "Model" stays; with
    // Yes below it is replaced. The question names the column with its number counted from one,
    // "Model [1]".
    answer_ = false;
    Links().OnNeedAssignColumn(1);
    ASSERT_EQ(asked_.size(), 1);
    EXPECT_TRUE(asked_.first().contains(QStringLiteral("already assigned to column [Model [1]]")))
        << asked_.first().toStdString();
    EXPECT_EQ(Links().SourceFieldOf(Links().RowOfField(QStringLiteral("model"))),
        QStringLiteral("Model"));
    answer_ = true;
    Links().OnNeedAssignColumn(1);
    EXPECT_EQ(Links().SourceFieldOf(Links().RowOfField(QStringLiteral("model"))),
        QStringLiteral("PRICE"));
}

TEST_P(ImportWizardTest, TheIdentificationChecksNameTheirProblem)
{
    // The macro that stands for the field's current value in the database. It is refused for a
    // field that identifies the record, which the second case provokes.
    const QString macro = TSharedModelImportDataBase::ExpressionFieldMacroName();
    const struct {
        const char* idSource;  // the model's column
        QString idExpression;
        bool identifies;
        // Part of the expected hint; null means that the links pass and the options page is
        // reached.
        const char* balloon;
    } cases[] = {
        {"gone", QString(), true, "Not all identification fields are assigned."},
        {"model", QStringLiteral("CONCAT(") + macro + QStringLiteral(", 'x')"), true,
            "macros \"[DB_FIELD_VALUE]\" is not al"},
        {"model", QString(), false, "Select identification field, please."},
        {"model", QString(), true, nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts without hints, as the last one expects that there are none at all.
        THintController::Instance().CloseAll();
        Open();
        UseSource(Write(QStringLiteral("ids.csv"), kImportWizardCsv));
        Next();
        Next();
        ASSERT_EQ(Page(), TImportView::pgRelations);
        TFrameSharedImportRelations& links = Links();
        const int row = links.RowOfField(QStringLiteral("model"));
        links.SetSourceField(row, QLatin1String(c.idSource));
        links.SetExpression(row, c.idExpression);
        // Sets every entry and not just that of "model", so that a field ticked earlier cannot
        // serve as the identification in the third case.
        for (int i = 0; i < links.IdFieldsBox()->count(); ++i)
            links.IdFieldsBox()->SetItemState(i,
                c.identifies && links.IdFieldsBox()->ItemValue(i) == QLatin1String("model")
                    ? Qt::Checked
                    : Qt::Unchecked);
        Next();
        if (c.balloon == nullptr) {
            EXPECT_EQ(Page(), TImportView::pgOptions);
            EXPECT_TRUE(Hints().isEmpty()) << Hints().join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(Page(), TImportView::pgRelations) << c.balloon;
        EXPECT_TRUE(Hints().join(u'\n').contains(QLatin1String(c.balloon)))
            << Hints().join(u'\n').toStdString();
    }
}

TEST_P(ImportWizardTest, ThePreviewMarksErrorsWarningsAndSkippedRowsAndWritesNothing)
{
    Open();
    // Eighty characters are more than the model column takes, which gives the warning about a
    // truncated value. The other rows give an unreadable price and, with "Product 1", a product
    // that the shop already has.
    const QString longModel(80, u'M');
    UseSource(Write(QStringLiteral("preview.csv"),
        "model;price\r\nPV-1;n/a\r\n" + longModel.toLatin1() + ";3\r\nProduct 1;4\r\n"));
    view_->ClickTile(TImportView::pgOptions);
    ASSERT_EQ(Page(), TImportView::pgOptions) << Hints().join(u'\n').toStdString();
    // Modify only: the new models are skipped rows.
    view_->OptionsFrame()->ImportTypeButtons()->button(int(si::itUpdate))->click();
    const qint64 before = Products();
    view_->OptionsFrame()->PreviewButton()->click();
    ASSERT_TRUE(view_->PreviewShown());
    TFrameImportPreview& preview = *view_->PreviewFrame();
    QTableWidget& grid = *preview.Grid();
    // The grid's rows count from 0, the record numbers and the rows in the comments from 1.
    // Columns are found by their field name.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_FALSE(preview.ErrorPanel()->isHidden());
    const int price = preview.ColumnOf(QStringLiteral("price"));
    const int model = preview.ColumnOf(QStringLiteral("model"));
    const int id = preview.ColumnOf(QStringLiteral("DB_ID"));
    ASSERT_GE(price, 0);
    EXPECT_EQ(
        grid.item(0, preview.ColumnOf(QStringLiteral("RECORD_NO")))->text(), QStringLiteral("1"));
    // Row 1 is skipped (no product PV-1 to modify) and grey whatever it holds.
    EXPECT_EQ(grid.item(0, price)->foreground().color(), TFrameImportPreview::SkippedColor());
    EXPECT_TRUE(grid.item(0, price)->font().italic());
    EXPECT_EQ(grid.item(0, id)->text(), QString());
    // Row 3 updates product 28.
    EXPECT_EQ(grid.item(2, id)->text(), QStringLiteral("28"));
    EXPECT_EQ(Products(), before);

    // Add and modify: the "n/a" price an error, the long model a warning.
    view_->OptionsFrame()->ImportTypeButtons()->button(int(si::itInsertAndUpdate))->click();
    // Closes the open preview. Pressing the button again builds it anew with the changed import
    // type, in the same frame and grid.
    view_->PrevClick();
    view_->OptionsFrame()->PreviewButton()->click();
    EXPECT_EQ(grid.item(0, price)->text(), QStringLiteral("Error"));
    EXPECT_EQ(grid.item(0, price)->background().color(), TFrameImportPreview::ErrorColor());
    EXPECT_TRUE(grid.item(0, price)->font().bold());
    EXPECT_EQ(grid.item(1, model)->background().color(), TFrameImportPreview::WarningColor());
    EXPECT_TRUE(grid.item(1, model)->text().startsWith(QStringLiteral("MMMM")));
    EXPECT_TRUE(grid.item(1, model)->toolTip().contains(QStringLiteral("truncated")))
        << grid.item(1, model)->toolTip().toStdString();
    // The search starts in the last row, and the one error is in the first, so FindError has to go
    // on from the top when it reaches the end.
    grid.setCurrentCell(2, 0);
    EXPECT_TRUE(preview.FindError());
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_EQ(grid.currentColumn(), price);
    EXPECT_EQ(Products(), before);
    // Three records are below the limit, so there was no notice yet.
    EXPECT_TRUE(notices_.isEmpty());

    // A file of 1001 records is announced before its preview.
    QByteArray many = "model;price\r\n";
    // One record more than the preview shows. The notice comes, and the grid stops at 1000 rows.
    for (int i = 0; i < 1001; ++i)
        many += "MANY-" + QByteArray::number(i) + ";1\r\n";
    Open();
    UseSource(Write(QStringLiteral("many.csv"), many));
    view_->ClickTile(TImportView::pgOptions);
    ASSERT_EQ(Page(), TImportView::pgOptions);
    view_->OptionsFrame()->PreviewButton()->click();
    EXPECT_EQ(
        notices_, QStringList{QStringLiteral("5001:Only 1000 first records will be displayed.")});
    EXPECT_EQ(view_->PreviewFrame()->Grid()->rowCount(), 1000);
    EXPECT_EQ(Products(), before);
}

TEST_P(ImportWizardTest, ConfigurationCreationModeImportsNothingAndSavesOnTheLastPage)
{
    // The same wizard for making a configuration: the last step saves settings where it would
    // otherwise import, so the captions of the Next button differ and Back stays enabled to the
    // end.
    Open(true);
    UseSource(Write(QStringLiteral("config.csv"), kImportWizardCsv));
    view_->ClickTile(TImportView::pgOptions);
    ASSERT_EQ(Page(), TImportView::pgOptions);
    EXPECT_EQ(view_->ButtonNext()->text(), QStringLiteral("Next [Page Down]"));
    const qint64 before = Products();
    Next();
    ASSERT_EQ(Page(), TImportView::pgResults);
    EXPECT_EQ(Products(), before);
    EXPECT_EQ(view_->ButtonNext()->text(), QStringLiteral("Save [Page Down]"));
    EXPECT_TRUE(view_->ButtonPrev()->isEnabled());
    // Without a name nothing is saved and the wizard stays.
    Next();
    EXPECT_EQ(Page(), TImportView::pgResults);
    EXPECT_NE(dialog_->ModalResult(), mrOk);
    // A slash cannot be part of a name and is replaced by an underscore. The configuration is
    // stored as "a_b", and the box shows that name.
    view_->AfterImportFrame()->SaveConfigFrame()->ComboBox()->setEditText(QStringLiteral("a/b"));
    Next();
    EXPECT_EQ(dialog_->ModalResult(), mrOk);
    EXPECT_TRUE(job_->GetConfigList().HasConfig(QStringLiteral("a_b")));
    EXPECT_EQ(view_->AfterImportFrame()->SaveConfigFrame()->ComboBox()->currentText(),
        QStringLiteral("a_b"));
}

TEST_P(ImportWizardTest, LoadingAConfigurationFileAsksBeforeReplacingOneOfItsName)
{
    Open();
    job_->ModelImportData()->SetImportType(si::itUpdate);
    ASSERT_TRUE(job_->SaveConfig(QStringLiteral("supplier")));
    // The stored text is written to a file of the same name, so that loading the file meets an
    // existing configuration.
    const QString text = job_->GetConfigList().EntryText(QStringLiteral("supplier.icf"));
    ASSERT_FALSE(text.isEmpty());
    pickedFile_ = Write(QStringLiteral("supplier.icf"), text.toUtf8());
    // The job is changed after the save. Whether the file was applied can then be told by the
    // import type going back to itUpdate.
    job_->ModelImportData()->SetImportType(si::itInsert);
    TFrameLoadConfig& frame = *view_->SourceFrame()->LoadConfigFrame();

    // No leaves both the job and the list as they are. The question is compared before the second
    // click adds another one.
    answer_ = false;
    frame.OnMainButtonClick();
    EXPECT_EQ(
        asked_, QStringList{QStringLiteral("Configuration \"supplier\" already exists. Replace?")});
    EXPECT_EQ(job_->ModelImportData()->ImportType(), si::itInsert);

    answer_ = true;
    frame.OnMainButtonClick();
    EXPECT_EQ(job_->ModelImportData()->ImportType(), si::itUpdate);
    // The options page shows what the configuration holds.
    EXPECT_EQ(view_->OptionsFrame()->ImportTypeButtons()->checkedId(), int(si::itUpdate));
    EXPECT_EQ(frame.ComboBox()->currentText(), QStringLiteral("supplier"));
}

TEST_P(ImportWizardTest, CancelInTheProgressWindowKeepsEachProductWholeOrAbsent)
{
    QByteArray rows = "model;name;price\r\n";
    // Enough records for the run to be still going when the first products are seen. Name and
    // model carry the same number, which lets the query at the end match them.
    for (int i = 0; i < 3000; ++i)
        rows +=
            "CANCEL-" + QByteArray::number(i) + ";Cancelled " + QByteArray::number(i) + ";1\r\n";
    Open();
    job_->ReaderFromCSV().SetPortionSize(200);
    UseSource(Write(QStringLiteral("cancel.csv"), rows));
    Next();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    // The name's field includes the language, so its link is made by hand. The assertion after
    // Next makes sure that it has reached the model.
    Links().SetSourceField(Links().RowOfField(Name()), QStringLiteral("name"));
    Next();
    ASSERT_EQ(Page(), TImportView::pgOptions) << Hints().join(u'\n').toStdString();
    ASSERT_EQ(
        job_->ModelImportData()->Fields().Find(Name())->SourceFieldName, QStringLiteral("name"));
    // Cancel is pressed in the progress window once the first products are there.
    const qint64 before = Products();
    bool pressed = false;
    // The import blocks the test inside Next, so Cancel has to come from within. An interval of 0
    // lets the timer fire whenever the running import lets events through.
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Waits until at least one product is written, so that the run is stopped in the middle
        // and not before it began; once pressed, it does nothing more.
        if (pressed || Products() == before)
            return;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<TfmProgressDual*>(top);
                progress && progress->isVisible()) {
                progress->SetCancelButtonPressed(true);
                pressed = true;
            }
    });
    poll.start();
    Next();
    poll.stop();
    ASSERT_EQ(Page(), TImportView::pgResults);
    ASSERT_TRUE(pressed);
    const qint64 added = Products() - before;
    EXPECT_GT(added, 0);
    // Fewer than all records proves that Cancel took effect before the end.
    EXPECT_LT(added, 3000);
    // Every product written has its name and its store.
    EXPECT_EQ(
        shop_->db
            .scalar(QStringLiteral(
                "SELECT COUNT(*) FROM oc_product p JOIN oc_product_description d ON "
                "d.product_id = p.product_id AND d.language_id = 1 JOIN oc_product_to_store s "
                "ON s.product_id = p.product_id AND s.store_id = 0 WHERE p.model LIKE 'CANCEL-%' "
                "AND d.name = CONCAT('Cancelled ', SUBSTRING(p.model, 8))"))
            .toLongLong(),
        added);
}

TEST_P(ImportWizardTest, TheSkipRulesRoundTripAndTheBoxCountsTheTablesRows)
{
    Open();
    // A reference to the model's own list, so what ApplyLinksToModel writes is seen through it
    // below.
    si::TRecordSkipRules& rules = job_->ModelImportData()->RecordSkipRules();
    rules.clear();
    Links().Load();
    EXPECT_EQ(Links().SkipRulesBox()->text(), QStringLiteral("0 skip rules configured"));

    rules = si::TRecordSkipRules();
    rules.append({QStringLiteral("price"), si::rsvtSourceField, si::rscBigger,
        QStringLiteral("100"), si::rsvtExpression});
    rules.append({QStringLiteral("model"), si::rsvtDbField, si::rscNotEqual,
        QStringLiteral("model"), si::rsvtSourceField});
    const QString stored = rules.SaveToString();
    Links().Load();
    EXPECT_EQ(Links().SkipRulesBox()->text(), QStringLiteral("2 skip rules configured"));
    // Written back without an edit, the rules have to give the same text; both kinds of fields and
    // the expression must survive the table.
    Links().ApplyLinksToModel();
    EXPECT_EQ(rules.SaveToString(), stored);

    UseSource(Write(QStringLiteral("rules.csv"), "model;price\r\nR-1;5\r\n"));
    Next();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    Links().ShowSkipRules();
    TImportSkipRulesEditor& editor = *Links().SkipRulesEditor();
    editor.AddRule();
    // The box counts the rows of the table. The model still has two rules here, as nothing has
    // been applied yet.
    EXPECT_EQ(Links().SkipRulesBox()->text(), QStringLiteral("3 skip rules configured"));
    // A new rule starts with the model's first field on the left, "=" as the condition and a
    // quoted sample text on the right.
    const QString firstField = job_->ModelImportData()->Fields().Items().first().DbFieldName;
    EXPECT_EQ(editor.Value(2, TImportSkipRulesEditor::sLeft), firstField);
    EXPECT_EQ(
        qobject_cast<QComboBox*>(editor.Table()->cellWidget(2, TImportSkipRulesEditor::kEquation))
            ->currentText(),
        QStringLiteral("="));
    EXPECT_EQ(
        editor.Value(2, TImportSkipRulesEditor::sRight), QStringLiteral("'Some forbidden value'"));

    // An expression that names no column goes with a switch to a column;
    // back to an expression it goes again only because the type changed.
    const auto right = TImportSkipRulesEditor::sRight;
    // The quoted text is no column and is dropped. Setting the same type once more must keep
    // "price", since a choice that changes nothing may not cost the value.
    editor.ChangeType(2, right, si::rsvtSourceField);
    EXPECT_EQ(editor.Value(2, right), QString());
    editor.SetValue(2, right, QStringLiteral("price"));
    editor.ChangeType(2, right, si::rsvtSourceField);
    EXPECT_EQ(editor.Value(2, right), QStringLiteral("price"));
    editor.ChangeType(2, right, si::rsvtExpression);
    EXPECT_EQ(editor.Value(2, right), QString());
    editor.SetValue(2, right, QStringLiteral("'x'"));
    editor.ChangeType(2, right, si::rsvtExpression);
    EXPECT_EQ(editor.Value(2, right), QStringLiteral("'x'"));

    // A rule without a first value is not saved; the box still counts it.
    editor.SetValue(0, TImportSkipRulesEditor::sLeft, QString());
    Links().ApplyLinksToModel();
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.at(0).LeftSide, QStringLiteral("model"));
    EXPECT_EQ(rules.at(1).RightSide, QStringLiteral("'x'"));
    EXPECT_EQ(rules.at(1).RecordSkipCondition, si::rscEqual);
    EXPECT_EQ(Links().SkipRulesBox()->text(), QStringLiteral("3 skip rules configured"));

    // Deletes the incomplete row from the table. The rows below move up, so the rule added last is
    // now at index 1 and is edited there.
    editor.Table()->setCurrentCell(0, TImportSkipRulesEditor::kEquation);
    editor.DeleteCurrentRule();
    EXPECT_EQ(Links().SkipRulesBox()->text(), QStringLiteral("2 skip rules configured"));
    editor.SetValue(1, right, QStringLiteral("'y'"));
    EXPECT_EQ(editor.Value(1, right), QStringLiteral("'y'"));
}

// What the expression editor offers: the file's columns by their real
// captions with their display captions and the first row as sample values;
// the field's current value only for a field expression, not for a skip
// rule's value. The text confirmed in the editor comes back to the row.
TEST_P(ImportWizardTest, TheExpressionEditorOffersTheSourceColumnsAndWritesTheTextBack)
{
    RegisterExpressionEditor();
    const TScopeExit noEditor([] { SetExpressionEditorFactory(nullptr); });
    Open();
    // The third column has no caption and the last value holds an apostrophe, so the editor is
    // checked with an unnamed column and with a value that contains a quote.
    UseSource(Write(QStringLiteral("expr.csv"), "model;price;;note\r\nE-1;5;x;O'Brien\r\n"));
    Next();
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    // What one opening of the editor offered. The checks come after the last opening, because a
    // failed ASSERT inside the callback would not end the test.
    struct TSeen {
        QStringList names, descriptions, values, entries;
        QString fieldMacro, prefix, suffix, insertCaption;
    };
    QList<TSeen> seen;
    QString typed;
    bool cancel = false;
    // Declared before it is assigned, because the function starts itself again: it tries every 10
    // ms until the editor is the active modal window.
    std::function<void()> onModal;
    onModal = [&] {
        auto* editor = qobject_cast<TfmExpressionEditor*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            QTimer::singleShot(10, onModal);
            return;
        }
        IExpressionEvaluator& engine = editor->ExpressionEngine();
        // The text is emptied before the completion is read, so that the entries are those offered
        // for an empty expression.
        editor->SetExpressionText(QString());
        seen.append({engine.MacroIndexNamesList(), engine.MacroDescriptionsList(),
            engine.MacroValuesList(), editor->CompletionEntries(), engine.FieldValueMacroName(),
            engine.MacroValueNamePrefix(), engine.MacroValueNameSufix(),
            editor->acInsertMacro()->text()});
        editor->SetExpressionText(typed);
        if (cancel)
            editor->reject();
        else
            QTest::keyClick(editor->editExpr(), Qt::Key_Return, Qt::ControlModifier);
    };

    const int price = Links().RowOfField(QStringLiteral("price"));
    Links().FieldsGrid()->setCurrentCell(price, 0);
    typed = QStringLiteral("[DB_FIELD_VALUE] * [SOURCE_FIELD(price)]");
    // Queued before the call, since EditExpression does not return until the editor is closed.
    QTimer::singleShot(10, onModal);
    Links().EditExpression();
    EXPECT_EQ(Links().ExpressionOf(price), typed);
    Links().ApplyLinksToModel();
    EXPECT_EQ(job_->ModelImportData()->Fields().Find(QStringLiteral("price"))->Expression, typed);

    // Cancelled: the row keeps its text.
    cancel = true;
    typed = QStringLiteral("1");
    QTimer::singleShot(10, onModal);
    Links().EditExpression();
    EXPECT_EQ(
        Links().ExpressionOf(price), QStringLiteral("[DB_FIELD_VALUE] * [SOURCE_FIELD(price)]"));

    cancel = false;
    Links().ShowSkipRules();
    TImportSkipRulesEditor& rules = *Links().SkipRulesEditor();
    rules.AddRule();
    // Rules are added at the end, so the new one is the last row.
    const int rule = rules.RuleCount() - 1;
    typed = QStringLiteral("UPPER([SOURCE_FIELD(note)])");
    QTimer::singleShot(10, onModal);
    rules.EditExpression(rule, TImportSkipRulesEditor::sRight);
    EXPECT_EQ(rules.Value(rule, TImportSkipRulesEditor::sRight), typed);

    // In order: the confirmed field expression, the cancelled one and the skip rule. The first two
    // are for a field, the third is not.
    ASSERT_EQ(seen.size(), 3);
    const QStringList names = Links().Preview()->ColumnRealCaptions();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.at(0), QStringLiteral("model"));
    for (const TSeen& one : seen) {
        EXPECT_EQ(one.names, names);
        EXPECT_EQ(one.descriptions, Links().Preview()->ColumnDisplayCaptions());
        // The first row of the file serves as sample values, in the order of the columns.
        EXPECT_EQ(one.values.mid(0, 4),
            (QStringList{QStringLiteral("E-1"), QStringLiteral("5"), QStringLiteral("x"),
                QStringLiteral("O'Brien")}));
        EXPECT_EQ(one.prefix, QStringLiteral("[SOURCE_FIELD("));
        EXPECT_EQ(one.suffix, QStringLiteral(")]"));
        EXPECT_EQ(one.insertCaption, QStringLiteral("Insert value from import source"));
    }
    EXPECT_EQ(seen[0].fieldMacro, QStringLiteral("[DB_FIELD_VALUE]"));
    EXPECT_EQ(seen[0].entries,
        (QStringList{QStringLiteral("[DB_FIELD_VALUE]"), QStringLiteral("[SOURCE_FIELD()]")}));
    // A skip rule has no field value to refer to, so the macro is empty and the completion offers
    // just the source columns.
    EXPECT_EQ(seen[2].fieldMacro, QString());
    EXPECT_EQ(seen[2].entries, QStringList{QStringLiteral("[SOURCE_FIELD()]")});
}

TEST(ImportRecordSqlEditor, InsertsPlaceholdersOnlyOutsideQuotes)
{
    TImportRecordSqlEditor editor(nullptr, QStringLiteral("Add Custom SQL"),
        PerRecordSqlPlaceholders(
            {QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("sku")}));
    // Three columns and the current ID in front of them make four entries, so "sku" is at index 3.
    EXPECT_EQ(editor.Placeholders()->count(), 4);
    EXPECT_EQ(editor.Placeholders()->itemText(0), QStringLiteral(":`[CURRENT_ID]`"));
    EXPECT_EQ(editor.Placeholders()->itemText(3), QStringLiteral(":`[SOURCE_FIELD(sku)]`"));
    editor.SetText(QStringLiteral("UPDATE /*PREFIX*/product SET sku = '' WHERE product_id = "));
    QTextCursor cursor = editor.Editor()->textCursor();
    // One past the first quote is the place between the two quotes of the empty string. A
    // placeholder there would be plain text of the literal, so the button is off and the direct
    // call is refused too.
    cursor.setPosition(int(editor.Text().indexOf(u'\'')) + 1);
    editor.Editor()->setTextCursor(cursor);
    EXPECT_FALSE(editor.InsertButton()->isEnabled());
    EXPECT_FALSE(editor.InsertPlaceholder(3));
    // Behind the last character the cursor is outside any quotes, and the button works again. It
    // inserts the chosen entry where the cursor stands.
    cursor.movePosition(QTextCursor::End);
    editor.Editor()->setTextCursor(cursor);
    EXPECT_TRUE(editor.InsertButton()->isEnabled());
    editor.Placeholders()->setCurrentIndex(0);
    editor.InsertButton()->click();
    EXPECT_EQ(editor.Text(),
        QStringLiteral("UPDATE /*PREFIX*/product SET sku = '' WHERE "
                       "product_id = :`[CURRENT_ID]`"));
}

TEST_P(ImportWizardTest, TheOptionsPassBetweenModelAndPageAndClearedSeparatorsKeepTheModels)
{
    Open();
    TSharedModelImportDataBase& model = *job_->ModelImportData();
    TFrameImportOptions& options = *view_->OptionsFrame();
    QStringList methods;
    // Shows the number of each button beside its text. These numbers are the values of the import
    // type, by which the buttons are looked up elsewhere.
    for (QAbstractButton* button : options.ImportTypeButtons()->buttons())
        methods.append(
            QString::number(options.ImportTypeButtons()->id(button)) + u' ' + button->text());
    EXPECT_EQ(methods,
        (QStringList{QStringLiteral("0 Add and Modify"), QStringLiteral("1 Add Only"),
            QStringLiteral("2 Modify Only"), QStringLiteral("3 Just Add")}));
    // The box for snapshots does not exist in a normal import; it is made when a configuration is
    // created.
    EXPECT_EQ(options.SnapshotBox(), nullptr);

    model.SetImportType(si::itUpdate);
    model.SetMultipleValuesSeparator(QStringLiteral("#"));
    model.SetMultipleRecordsSeparator(QStringLiteral("~~"));
    model.SetFirstRecord(2);
    model.SetLastRecord(5);
    job_->SetMakeDBSnapShots(true);
    // From the job to the page. Post below goes the other way.
    options.Load();
    EXPECT_EQ(options.ImportTypeButtons()->checkedId(), int(si::itUpdate));
    EXPECT_EQ(options.MultiValueSeparatorEdit()->text(), QStringLiteral("#"));
    EXPECT_EQ(options.MultiRecordSeparatorEdit()->text(), QStringLiteral("~~"));
    EXPECT_EQ(options.FirstRecordEdit()->value(), 2);
    EXPECT_EQ(options.LastRecordEdit()->value(), 5);

    options.ImportTypeButtons()->button(int(si::itForceInsert))->click();
    // An empty separator could not part any values, so Post keeps the "#" of the model, while the
    // changed record separator is taken over.
    options.MultiValueSeparatorEdit()->clear();
    options.MultiRecordSeparatorEdit()->setText(QStringLiteral("<br>"));
    options.FirstRecordEdit()->setValue(3);
    options.LastRecordEdit()->setValue(0);
    options.Post();
    EXPECT_EQ(model.ImportType(), si::itForceInsert);
    EXPECT_EQ(model.MultipleValuesSeparator(), QStringLiteral("#"));
    EXPECT_EQ(model.MultipleRecordsSeparator(), QStringLiteral("<br>"));
    EXPECT_EQ(model.FirstRecord(), 3);
    EXPECT_EQ(model.LastRecord(), 0);
    // Without the box the page has no say in the snapshots, and Post leaves the job's setting
    // alone.
    EXPECT_TRUE(job_->MakeDBSnapShots());

    // The advanced area opens and closes with its button.
    view_->ClickTile(TImportView::pgOptions);
    EXPECT_TRUE(options.AdvancedArea()->isHidden());
    options.AdvancedButton()->click();
    EXPECT_FALSE(options.AdvancedArea()->isHidden());
    EXPECT_EQ(options.AdvancedButton()->text(), QStringLiteral("Hide advanced options"));
    options.AdvancedButton()->click();
    EXPECT_TRUE(options.AdvancedArea()->isHidden());
    EXPECT_EQ(options.AdvancedButton()->text(), QStringLiteral("Show advanced options"));
}

TEST_P(ImportWizardTest, TheSnapshotChoiceIsOfferedWhenCreatingAConfiguration)
{
    Open(true);
    TFrameImportOptions& options = *view_->OptionsFrame();
    ASSERT_NE(options.SnapshotBox(), nullptr);
    // Set in the job after the frames were loaded, so Load is called to bring it to the box. Post
    // then carries the unticked box back.
    job_->SetMakeDBSnapShots(true);
    options.Load();
    EXPECT_TRUE(options.SnapshotBox()->isChecked());
    options.SnapshotBox()->setChecked(false);
    options.Post();
    EXPECT_FALSE(job_->MakeDBSnapShots());
    // No import runs in this mode, so the results page has no log.
    EXPECT_EQ(view_->AfterImportFrame()->LogView(), nullptr);
}

TEST_P(ImportWizardTest, TheResultsPageListsTheAfterImportQueriesAndPostsTheCheckedOnes)
{
    QTemporaryDir sqlHome;
    ASSERT_TRUE(sqlHome.isValid());
    const QString folder = sqlHome.path() + QStringLiteral("/Custom_SQL");
    QDir().mkpath(folder);
    // The manager is global and gets a folder of this test. It is removed again at the end, before
    // the folder goes, since the guard is declared after the directory.
    SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(folder));
    RegisterAfterImportSqlService();
    const TScopeExit restore([] {
        SetAfterImportSqlService(nullptr);
        SetCustomSqlManager(nullptr);
    });
    const auto store = [](const QString& AName, TCustomSqlRelation ARelation) {
        TCustomSql* sql = CustomSqlManager().AddCustomSql(AName);
        sql->SetSql(QStringLiteral("SELECT 1"));
        sql->Save();
        sql->SetCustomSqlRelation(ARelation);
    };
    store(QStringLiteral("a_prices"), csrAfterImportProducts);
    // A query that is not meant for the time after a product import, so it must not appear in the
    // list.
    store(QStringLiteral("b_report"), csrSimple);
    store(QStringLiteral("c_stock"), csrAfterImportProducts);

    Open();
    TAfterImportCustomSqlManager& manager = *job_->ModelImportData()->AfterImportCustomSqlManager();
    // One checked name that exists and one that has no stored query. The list shows the first as
    // ticked and leaves the second out.
    manager.SetCustomSqls({QStringLiteral("c_stock"), QStringLiteral("gone")});
    TFrameAfterImportOperations& results = *view_->AfterImportFrame();
    results.Load();
    QTableWidget* list = results.CustomSqlList();
    ASSERT_NE(list, nullptr);
    const auto rows = [list] {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts.append(list->item(row, 0)->text()
                + (list->item(row, 0)->checkState() == Qt::Checked ? QStringLiteral(" [x]")
                                                                   : QStringLiteral(" [ ]")));
        return texts;
    };
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("a_prices [ ]"), QStringLiteral("c_stock [x]")}));

    list->item(0, 0)->setCheckState(Qt::Checked);
    list->item(1, 0)->setCheckState(Qt::Unchecked);
    results.Post();
    // Post takes the ticked rows alone, so "c_stock" is gone as well as the name without a query.
    EXPECT_EQ(manager.CustomSqls(), QStringList{QStringLiteral("a_prices")});

    // Add new SQL through the SQL tools' editor: the name question answered
    // from the list (empty: the proposed name kept), the editor confirmed
    // unless told otherwise.
    EXPECT_FALSE(results.AddSqlButton()->isEnabled());
    RegisterAfterImportSqlEditor();
    const TScopeExit noEditor([] {
        SetAfterImportSqlEditor(nullptr);
        TfmDialogCustomSqlEditor::SetRunDialog({});
    });
    QStringList names;
    bool confirm = true;
    // Stands in for running a dialog. The question for the name takes the next answer from the
    // list, or keeps the proposal when there is none; the SQL editor is accepted or rejected as
    // confirm says.
    TfmDialogCustomSqlEditor::SetRunDialog([&](QDialog& ADialog) {
        if (auto* question = qobject_cast<TfmStringDialog*>(&ADialog)) {
            const QString name = names.isEmpty() ? QString() : names.takeFirst();
            if (!name.isEmpty())
                question->SetEditValue(name);
            return int(QDialog::Accepted);
        }
        confirm ? ADialog.accept() : ADialog.reject();
        return ADialog.result();
    });
    // Twice with the proposed name: the second proposal gets a number, "New Custom SQL (2)", as
    // the first name is taken by then.
    results.AddNewSql();
    results.AddNewSql();
    names = {QStringLiteral("a_prices")};  // taken: the new query is refused
    results.AddNewSql();
    confirm = false;
    results.AddNewSql();
    names = {QStringLiteral("d_renamed")};
    confirm = true;
    results.AddNewSql();
    // Five calls leave three new rows, each ticked at once. The ticks of the older rows stay as
    // they were set above.
    EXPECT_EQ(rows(),
        (QStringList{QStringLiteral("a_prices [x]"), QStringLiteral("c_stock [ ]"),
            QStringLiteral("New Custom SQL [x]"), QStringLiteral("New Custom SQL (2) [x]"),
            QStringLiteral("d_renamed [x]")}));
    QStringList stored;
    for (const std::unique_ptr<TCustomSql>& sql : CustomSqlManager().CustomSqls())
        stored.append(sql->Name() + u':' + QString::number(int(sql->CustomSqlRelation())));
    // The order is by character: a blank sorts before a colon, so the entry with (2) comes first,
    // and capitals come before small letters.
    stored.sort();
    const QString kind = QString::number(int(csrAfterImportProducts));
    EXPECT_EQ(stored,
        (QStringList{QStringLiteral("New Custom SQL (2):") + kind,
            QStringLiteral("New Custom SQL:") + kind, QStringLiteral("a_prices:") + kind,
            QStringLiteral("b_report:") + QString::number(int(csrSimple)),
            QStringLiteral("c_stock:") + kind, QStringLiteral("d_renamed:") + kind}));
    // Nothing of the refused and the cancelled query is left in the folder.
    const QStringList files = QDir(folder).entryList(QDir::Files);
    EXPECT_FALSE(files.join(u'|').contains(QStringLiteral("New Custom SQL (3)")))
        << files.join(u'|').toStdString();
}

// The source page offers the Google sheet as the fourth source; the sheet
// chosen there is the one the job reads.
TEST_P(ImportWizardTest, AGoogleSheetIsTheFourthSourceAndTheJobReadsIt)
{
    gsheetstest::TGSheetsAccount sheets;
    const QString book = sheets.NewBook({{QStringLiteral("Sheet1"),
        {{QStringLiteral("model"), QStringLiteral("price")},
            {QStringLiteral("GS-1"), QStringLiteral("5")},
            {QStringLiteral("GS-2"), QStringLiteral("6")}}}});
    Open();
    auto* frame = view_->SourceFrame()->findChild<TFrameSelectFileSource*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->ChoiceSourceCB()->Count(), 4);
    EXPECT_EQ(frame->ChoiceSourceCB()->ItemCaption(3), QStringLiteral("Google spreadsheets"));
    frame->ChoiceSourceCB()->Item(3)->click();
    // The settings go to the frame as one text with the file and the sheet, and the timer's
    // handler posts them to the job.
    frame->SetGSheetsSettings(sheets.SettingsText(book, QStringLiteral("Sheet1")));
    view_->OnPostTimer();
    EXPECT_EQ(job_->ImportSource(), si::fsGSheets);
    TFileSourceGSheetsSettings posted;
    posted.LoadSettings(job_->LastGSheetSettings());
    EXPECT_EQ(posted.FFileID, book);
    EXPECT_EQ(posted.FActiveSheet, QStringLiteral("Sheet1"));
    Next();
    EXPECT_EQ(Page(), TImportView::pgGSheet);

    // The test does not go through the links page, so the columns are linked in the model directly
    // before the job is run.
    for (const char* field : {"model", "price"})
        job_->ModelImportData()->Fields().Find(QLatin1String(field))->SourceFieldName =
            QLatin1String(field);
    ASSERT_EQ(job_->ExecuteImport(), si::irSuccess) << job_->LastMessage().toStdString();
    EXPECT_EQ(shop_->db
                  .scalar(QStringLiteral(
                      "SELECT COUNT(*) FROM oc_product WHERE (model = 'GS-1' AND price = 5) OR "
                      "(model = 'GS-2' AND price = 6)"))
                  .toInt(),
        2);
}

// The source page keeps a spreadsheet that cannot be opened. The sheet
// page lists the spreadsheet's sheets with the one of the source page chosen
// and previews it; another sheet and the names row chosen there
// are what the links page shows and the job reads, and the source page
// shows that sheet too.
TEST_P(ImportWizardTest, TheSheetPagePreviewsTheSheetAndTheJobReadsTheOneChosen)
{
    gsheetstest::TGSheetsAccount sheets;
    QList<QStringList> stock{{QStringLiteral("model"), QStringLiteral("price")}};
    // Thirty records and the names row make 31 rows, more than a preview shows, so that preview
    // and import can be told apart.
    for (int i = 1; i <= 30; ++i)
        stock.append({QStringLiteral("GST-%1").arg(i), QString::number(i)});
    const QString book = sheets.NewBook({{QStringLiteral("Sheet1"),
                                             {{QStringLiteral("model"), QStringLiteral("price")},
                                                 {QStringLiteral("GSP-1"), QStringLiteral("5")}}},
        {QStringLiteral("Stock"), stock}});
    Open();
    auto* source = view_->SourceFrame()->findChild<TFrameSelectFileSource*>();
    ASSERT_NE(source, nullptr);
    source->ChoiceSourceCB()->Item(3)->click();
    // Without a spreadsheet, or with one the service cannot open, the source
    // page stays and says why.
    const struct {
        QString settings;
        const char* hint;
    } refused[] = {
        {sheets.SettingsText(QString(), QStringLiteral("Sheet1")), "No spreadsheet is chosen"},
        {sheets.SettingsText(book + QStringLiteral("-gone"), QStringLiteral("Sheet1")),
            "Cannot open the spreadsheet"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.hint);
        source->SetGSheetsSettings(r.settings);
        view_->OnPostTimer();
        Next();
        EXPECT_EQ(Page(), TImportView::pgSource);
        // Exactly one hint for each case. They are closed at the end of the loop, so the next case
        // does not count this one's.
        ASSERT_EQ(Hints().size(), 1);
        EXPECT_TRUE(Hints().value(0).contains(QLatin1String(r.hint)))
            << Hints().value(0).toStdString();
        THintController::Instance().CloseAll();
    }
    source->SetGSheetsSettings(sheets.SettingsText(book, QStringLiteral("Sheet1")));
    view_->OnPostTimer();
    Next();
    ASSERT_EQ(Page(), TImportView::pgGSheet);
    IGSheetOptionsFrame* options = view_->GSheetOptionsFrame();
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->FrameWidget()->isVisible());
    auto* combo = options->FrameWidget()->findChild<QComboBox*>(QStringLiteral("cbGSheets"));
    auto* names =
        options->FrameWidget()->findChild<QCheckBox*>(QStringLiteral("cbFirstRowIsColumnNames"));
    auto* preview = options->FrameWidget()->findChild<TFrameCsvFilePreview*>();
    // Found by object name inside the frame; all three have to exist before they are used below.
    ASSERT_TRUE(combo && names && preview);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(names->isChecked());
    EXPECT_EQ(preview->RowCount(), 1);
    EXPECT_EQ(preview->GetRecordValues(0), (QStringList{QStringLiteral("GSP-1"), u"5"_qs}));

    combo->setCurrentIndex(combo->findText(QStringLiteral("Stock")));
    // A preview's rows of the 31 (the names row among them).
    EXPECT_EQ(preview->RowCount(), 24);
    EXPECT_EQ(preview->GetRecordValues(0).value(0), QStringLiteral("GST-1"));
    TFileSourceGSheetsSettings posted;
    posted.LoadSettings(job_->LastGSheetSettings());
    EXPECT_EQ(posted.FActiveSheet, QStringLiteral("Stock"));
    EXPECT_EQ(posted.FFileID, book);
    EXPECT_EQ(source->SheetTitleCB()->currentText(), QStringLiteral("Stock"));
    names->setChecked(false);
    EXPECT_FALSE(job_->GSheetNamesInFirstRow());
    // With the box unticked the names row becomes a record, so 24 rows become 25: the preview
    // reads the same 25 rows of the sheet either way.
    EXPECT_EQ(preview->RowCount(), 25);
    names->setChecked(true);
    EXPECT_TRUE(job_->GSheetNamesInFirstRow());

    // Back and forth keeps the choice.
    view_->PrevClick();
    QApplication::processEvents();
    ASSERT_EQ(Page(), TImportView::pgSource);
    // Coming back, the source page posts its settings again. They must already carry "Stock", or
    // this would put the first sheet back.
    view_->OnPostTimer();
    Next();
    ASSERT_EQ(Page(), TImportView::pgGSheet);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Stock"));
    // The links page shows the chosen sheet's columns and links them by
    // name; the run then reads that sheet.
    Next();
    ASSERT_EQ(Page(), TImportView::pgRelations);
    auto* linksPreview = view_->RelationsFrame()->findChild<TFrameCsvFilePreview*>();
    ASSERT_NE(linksPreview, nullptr);
    EXPECT_EQ(linksPreview->ColumnRealCaptions(),
        (QStringList{QStringLiteral("model"), QStringLiteral("price")}));
    EXPECT_EQ(linksPreview->GetRecordValues(0).value(0), QStringLiteral("GST-1"));
    // Brings the links of the page into the model, as the job is run here without pressing Next.
    Links().SynchronizeModelImportData();
    for (const char* field : {"model", "price"})
        EXPECT_EQ(job_->ModelImportData()->Fields().Find(QLatin1String(field))->SourceFieldName,
            QLatin1String(field));
    ASSERT_EQ(job_->ExecuteImport(), si::irSuccess) << job_->LastMessage().toStdString();
    // All thirty records are imported although the preview had 24, and none of the first sheet's.
    EXPECT_EQ(
        shop_->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model LIKE 'GST-%'"))
            .toInt(),
        30);
    EXPECT_EQ(
        shop_->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'GSP-1'"))
            .toInt(),
        0);
    // One reader all along: the spreadsheet was opened once.
    int opens = 0;
    for (const QJsonObject& entry : gsheetstest::TGSheetsAccount::SheetsRequests(book))
        opens += entry.value(QLatin1String("path")).toString()
            == QStringLiteral("/v4/spreadsheets/") + book;
    EXPECT_EQ(opens, 1);
}

// Customize Parameters asks only for a query's own parameters (the id lists
// come from the import), starts from what was saved for it, keeps the other
// queries' values and says so when a query has nothing of its own.
TEST_P(ImportWizardTest, CustomizeParametersAsksForTheQuerysOwnValuesAndKeepsThem)
{
    QTemporaryDir sqlHome;
    ASSERT_TRUE(sqlHome.isValid());
    const QString folder = sqlHome.path() + QStringLiteral("/Custom_SQL");
    QDir().mkpath(folder);
    SetCustomSqlManager(std::make_unique<TCustomSqlManagerOpenCart>(folder));
    RegisterAfterImportSqlService();
    RegisterAfterImportSqlEditor();
    const TScopeExit restore([] {
        // The question refers to local variables of this test, so it is withdrawn along with the
        // other globals.
        SetCustomSqlParamsAsk({});
        SetAfterImportSqlEditor(nullptr);
        SetAfterImportSqlService(nullptr);
        SetCustomSqlManager(nullptr);
    });
    const auto store = [](const QString& AName, const QString& AText) {
        TCustomSql* sql = CustomSqlManager().AddCustomSql(AName);
        sql->SetSql(AText);
        sql->Save();
        sql->SetCustomSqlRelation(csrAfterImportProducts);
    };
    // Both parameters are ID lists that the import fills, so this query has nothing to ask for.
    // The second one mixes two values of its own with such a list.
    store(QStringLiteral("a_ids_only"),
        QStringLiteral("UPDATE oc_product SET status = 1 WHERE product_id IN (:`prod.ImpProd`) "
                       "OR product_id IN (:`prod.ImpSkipProd`)"));
    store(QStringLiteral("b_own"),
        QStringLiteral("UPDATE oc_product SET sku = :`NewSku`, upc = :`NewUpc` "
                       "WHERE product_id IN (:`prod.ImpAddProd`)"));
    Open();
    TAfterImportCustomSqlManager& manager = *job_->ModelImportData()->AfterImportCustomSqlManager();
    // A value saved for another query, to show that saving for "b_own" leaves it in place.
    TParamValueList other;
    other.Add(QStringLiteral("Kept"), QStringLiteral("1"));
    TCustomSqlToParamValuesList saved;
    saved.append({QStringLiteral("elsewhere"), other});
    manager.SetCustomSqlToParamValues(saved.SaveToString());
    TFrameAfterImportOperations& results = *view_->AfterImportFrame();
    results.Load();
    QTableWidget* list = results.CustomSqlList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_TRUE(results.CustomizeParametersButton()->isEnabled());

    QStringList asked;
    bool confirm = true;
    QStringList answers;
    // Notes the values shown at the start, then fills in as many answers as there are. With the
    // single answer "S-2" the second parameter keeps its value.
    SetCustomSqlParamsAsk([&](TCustomSql& ASql) {
        QStringList shown;
        for (const TNameAndValue& value : ASql.ParamValues())
            shown.append(value.Name + u'=' + value.Value.toString());
        asked.append(shown.join(u','));
        for (int i = 0; i < ASql.ParamValues().size() && i < answers.size(); ++i)
            ASql.ParamValues()[i].Value = answers.at(i);
        return confirm;
    });
    const auto savedFor = [&manager](const QString& AName) {
        TCustomSqlToParamValuesList all;
        all.LoadFromString(manager.CustomSqlToParamValues());
        const TParamValueList* values = all.GetParamValues(AName);
        // Tells a query for which nothing is saved from one that is saved with values.
        if (values == nullptr)
            return QStringLiteral("none");
        QStringList texts;
        for (const TNameAndValue& value : *values)
            texts.append(value.Name + u'=' + value.Value.toString());
        return texts.join(u',');
    };

    list->setCurrentCell(0, 0);
    // No question is asked for the first query; the hint says why, and having no header it begins
    // with the bar.
    results.CustomizeSqlParameters();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(
        Hints().contains(QStringLiteral(" | This custom SQL has no parameters to customize")))
        << Hints().join(u'\n').toStdString();

    list->setCurrentCell(1, 0);
    answers = {QStringLiteral("S-1"), QStringLiteral("U-1")};
    results.CustomizeSqlParameters();
    answers = {QStringLiteral("S-2")};
    results.CustomizeSqlParameters();
    // Cancelled: the question shows the values saved before, and what was typed into it is not
    // stored.
    confirm = false;
    answers = {QStringLiteral("cancelled")};
    results.CustomizeSqlParameters();
    EXPECT_EQ(asked,
        (QStringList{QStringLiteral("NewSku=,NewUpc="), QStringLiteral("NewSku=S-1,NewUpc=U-1"),
            QStringLiteral("NewSku=S-2,NewUpc=U-1")}));
    EXPECT_EQ(savedFor(QStringLiteral("b_own")), QStringLiteral("NewSku=S-2,NewUpc=U-1"));
    EXPECT_EQ(savedFor(QStringLiteral("elsewhere")), QStringLiteral("Kept=1"));
    EXPECT_EQ(savedFor(QStringLiteral("a_ids_only")), QStringLiteral("none"));
}

// Runs each test of the fixture on both shops. The test of the SQL editor above needs no shop and
// runs once.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ImportWizardTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

}  // namespace

}  // namespace tb
