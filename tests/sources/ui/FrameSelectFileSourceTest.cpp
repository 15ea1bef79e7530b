// The source frame offscreen: which controls each source and mode shows,
// the dialogs' filters, the logic's hints and questions at the frame's
// boxes, and the sheet branch against the sample sheet source (attaching,
// its checks and its stored settings).

#include "sources/ui/FrameSelectFileSource.h"

#include "foundation/KeyValueDictionary.h"
#include "sources/ui/FrameDelimiter.h"
#include "sources/ui/FrameHttpSslSettings.h"
#include "sources/ui/SampleSheetSource.h"
#include "sources/ui/SourceFramesFactory.h"
#include "sources/ui/SourceFramesTestSupport.h"
#include "sources/ui/SourceProgressWindow.h"
#include "support/WaitUntil.h"
#include "ui/EditPopupButton.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

using sourcestest::OpenHintTexts;
using sourcestest::SourceFramesWindow;

// Shared fixture for the source frame tests. It keeps one real window open for the length of a
// test, and Make puts frames into it. The window has to be shown and active because the tests read
// isVisible, send mouse clicks and look at the focused widget.
class FrameSelectFileSourceTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Window.emplace(Ui);
        Window->show();
        // A failed ASSERT here is a fatal failure in SetUp, so Google Test skips the test body and
        // still runs TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
        // QApplication::focusWidget gives null while no window of the application has the focus,
        // so the focus checks further down depend on this activation.
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.operator->()));
    }
    void TearDown() override
    {
        // Teardown goes in the reverse order of SetUp: open hints first, then the window with its
        // frames, and the base fixture last.
        sourcestest::CloseHints();
        Window.reset();
        AppTest::TearDown();
    }
    TFrameSelectFileSource* Make(TDialogType AType)
    {
        // The window is the frame's parent and therefore its owner. A test may still delete a
        // frame earlier, because Qt takes a deleted child out of its parent.
        TFrameSelectFileSource* frame =
            TFrameSelectFileSource::CreateFrame(Window.operator->(), AType);
        Window->layout()->addWidget(frame);
        frame->show();
        return frame;
    }

    // The sheet sources outlive the frames (the window goes first).
    std::list<TSampleSheetSource> Sheets;
    // The optional delays construction until the base SetUp has run and lets TearDown destroy the
    // window at a chosen moment. As it is declared after Sheets, it would also be destroyed before
    // them if it were not reset.
    std::optional<SourceFramesWindow> Window;
};

}  // namespace

// Clicks through the three built-in sources of an open frame and compares the visible controls
// with a table, then does the same by hand for a save frame, where the FTP part hangs on a check
// box instead of a source choice.
TEST_F(FrameSelectFileSourceTest, EachSourceAndModeShowsItsOwnControls)
{
    TFrameSelectFileSource* open = Make(stOpen);
    // With this option on, the table expects the SSL panel for fsHttp and for neither of the other
    // two sources.
    open->SetShowSslSni(true);
    const struct {
        TFileSource source;
        bool local, url, ftp, ssl, charset;
    } sources[] = {
        {fsLocal, true, false, false, false, true},
        {fsHttp, false, true, false, true, true},
        {fsFtp, false, false, true, false, true},
    };
    for (const auto& c : sources) {
        // The source's ordinal is used as the item index, so the order of the buttons must match
        // the order of the enumeration. Reordering one without the other makes FileSource differ
        // from the clicked row.
        QTest::mouseClick(open->ChoiceSourceCB()->Item(int(c.source)), Qt::LeftButton);
        EXPECT_EQ(open->FileSource(), c.source);
        // isVisible is true only if the parents are visible too, which is why Make shows the
        // frame. The streamed source value tells which row failed.
        EXPECT_EQ(open->editFileName()->isVisible(), c.local) << c.source;
        EXPECT_EQ(open->edtHTTPFilePath()->isVisible(), c.url) << c.source;
        EXPECT_EQ(open->FtpSettingsGroup()->isVisible(), c.ftp) << c.source;
        EXPECT_EQ(open->edtFTPFilePath()->isVisible(), c.ftp) << c.source;
        EXPECT_EQ(open->HttpSslSettingsPanel()->isVisible(), c.ssl) << c.source;
        EXPECT_EQ(open->editCharset()->isVisible(), c.charset) << c.source;
        EXPECT_FALSE(open->cbUploadToFTP()->isVisible());
        EXPECT_FALSE(open->ChoiceTargetCB()->isVisible());
        EXPECT_TRUE(open->lFrameHint()->text().startsWith(
            QStringLiteral("Select source to import file from.")));
    }
    // A protocol change sets its port.
    open->cbFTPProtocol()->setCurrentIndex(1);
    EXPECT_EQ(open->FtpSettings().Port, 22);
    // Moving from 22 back to 21 shows that the second change overwrites a port that is already
    // filled in.
    open->cbFTPProtocol()->setCurrentIndex(3);
    EXPECT_EQ(open->FtpSettings().Port, 21);

    // Without a sheet source a save frame has a single target, so neither choice is shown and the
    // charset box is hidden as well.
    TFrameSelectFileSource* save = Make(stSave);
    EXPECT_FALSE(save->ChoiceSourceCB()->isVisible());
    EXPECT_FALSE(save->ChoiceTargetCB()->isVisible());
    EXPECT_FALSE(save->editCharset()->isVisible());
    EXPECT_TRUE(
        save->lFrameHint()->text().startsWith(QStringLiteral("Specify location to save file to.")));
    EXPECT_TRUE(save->cbUploadToFTP()->isVisible());
    EXPECT_FALSE(save->FtpSettingsGroup()->isVisible());
    // The click is aimed at the tick box at the left edge. The default position is the widget's
    // centre, and a check box stretched by the layout does not react to clicks beyond its text.
    QTest::mouseClick(
        save->cbUploadToFTP(), Qt::LeftButton, {}, QPoint(6, save->cbUploadToFTP()->height() / 2));
    // Ticking the box reveals the same FTP group that the open frame uses, but the path is entered
    // in beUploadFTPPath, and edtFTPFilePath stays hidden.
    EXPECT_TRUE(save->FtpSettingsGroup()->isVisible());
    EXPECT_TRUE(save->beUploadFTPPath()->isVisible());
    EXPECT_FALSE(save->edtFTPFilePath()->isVisible());
    // The box is ticked at this point, so the switch has to hide it regardless of its state.
    save->SetVisibleUploadToFTP(false);
    EXPECT_FALSE(save->cbUploadToFTP()->isVisible());
    // An export writes UTF-8 when the charset is left to detection.
    EXPECT_EQ(save->FileCharset(), fcsUtf8);
}

// The filter is a chain of caption|pattern pairs derived from the set of file types. Two or more
// types get a combined entry in front, a single type gets none, and an empty set leaves just the
// closing entry for all files.
TEST_F(FrameSelectFileSourceTest, TheDialogFiltersFollowTheFileKinds)
{
    TFrameSelectFileSource* frame = Make(stOpen);
    // These are the types a new open frame starts with. The combined entry lists the extensions in
    // the opposite order to the separate entries: *.ods comes first there, while *.txt opens the
    // separate ones.
    EXPECT_EQ(frame->DialogFilter(),
        QStringLiteral("All suitable files (*.ods;*.xls;*.xlsx;*.zip;*.xml;*.csv;*.txt)|"
                       "*.ods;*.xls;*.xlsx;*.zip;*.xml;*.csv;*.txt|Text files (*.txt)|*.txt|"
                       "CSV files (*.csv)|*.csv|XML files (*.xml)|*.xml|ZIP files (*.zip)|*.zip|"
                       "Microsoft Excel (*.xlsx)|*.xlsx|Microsoft Excel 97-2003 (*.xls)|*.xls|"
                       "OpenDocument Spreadsheet (*.ods)|*.ods|All files (*.*)|*.*"));
    // The default extension is not simply that of the first separate entry, which is *.txt here.
    // The cases below give txt for the SQL set, xml for XML alone and csv again for an empty set.
    EXPECT_EQ(frame->DefaultExt(), QStringLiteral("csv"));
    const struct {
        TDialogFileTypes types;
        const char* filter;
        const char* ext;
    } cases[] = {
        {TFileSourceHelper::SqlFileTypes(),
            "All suitable files (*.sql;*.txt)|*.sql;*.txt|Text files (*.txt)|*.txt|"
            "SQL script files (*.sql)|*.sql|All files (*.*)|*.*",
            "txt"},
        {TDialogFileTypes{dftXML}, "XML files (*.xml)|*.xml|All files (*.*)|*.*", "xml"},
        {TDialogFileTypes{}, "All files (*.*)|*.*", "csv"},
    };
    for (const auto& c : cases) {
        // One frame goes through the cases in turn, so SetFileTypes must build the filter anew:
        // the XML case would fail if *.sql were left over from the case before.
        frame->SetFileTypes(c.types);
        EXPECT_EQ(frame->DialogFilter(), QString::fromLatin1(c.filter));
        EXPECT_EQ(frame->DefaultExt(), QString::fromLatin1(c.ext));
    }
}

// Follows a message from the check that raises it to the user: an import that finds no file ends
// in a hint, an export over an existing file ends in a question, and silent mode produces neither.
TEST_F(FrameSelectFileSourceTest, TheLogicsHintsAndQuestionsReachTheFramesBoxes)
{
    // A mask that matches nothing: the hint at the file box.
    TFrameSelectFileSource* open = Make(stOpen);
    const QString mask = DataDir() + QStringLiteral("/nothing-*.csv");
    open->editFileName()->setEditText(mask);
    // The failure comes back in three ways that are checked in turn: the false result, the text in
    // LastMessage and the hint with the focus at the file box.
    EXPECT_FALSE(open->DownloadFileIfNeed());
    EXPECT_TRUE(
        open->LastMessage().startsWith(QStringLiteral("File is not found: \"%1\"").arg(mask)));
    // Waits for a hint to appear before its text is read, so the check does not depend on the hint
    // opening within the call.
    ASSERT_TRUE(test::SpinUntil([] { return !OpenHintTexts().isEmpty(); }));
    EXPECT_TRUE(OpenHintTexts().value(0).contains(QStringLiteral("File is not found")));
    QWidget* focused = QApplication::focusWidget();
    // The box is an editable combo box, so the focus may be reported for the box or for its inner
    // line edit. Either one is right.
    EXPECT_TRUE(focused == open->editFileName() || focused == open->editFileName()->lineEdit());
    // The hint has to go now, because the second half expects an empty list of hints.
    sourcestest::CloseHints();

    // An existing export file answered No: false, asked once, no hint.
    TFrameSelectFileSource* save = Make(stSave);
    const QString target = DataDir() + QStringLiteral("/export.csv");
    {
        // Opening for writing creates an empty file, and the QFile closes it at the end of the
        // block, so the target exists when CanSaveFile looks for it.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    save->editFileName()->setEditText(target);
    // The answers are used up one per question: the first CanSaveFile gets false, the second gets
    // true.
    Questions().overwriteExport = {false, true};
    EXPECT_FALSE(save->CanSaveFile());
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmOverwriteExportFile")), 1);
    // Gives a late hint time to open. Without the pause the check for no hints could pass too
    // early.
    test::SpinFor(50);
    EXPECT_TRUE(OpenHintTexts().isEmpty());
    EXPECT_TRUE(save->CanSaveFile());
    EXPECT_EQ(save->CachedFilePath(), target);
    // Silent: nothing asked, nothing hinted.
    save->SetSilentMode(true);
    EXPECT_TRUE(save->CanSaveFile());
    // The count is still 2, from the No and the Yes above, so the silent call added no question.
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmOverwriteExportFile")), 2);
    EXPECT_TRUE(OpenHintTexts().isEmpty());
}

// Attaches and detaches the same sheet source twice on both kinds of frame, to show that a detach
// leaves nothing behind that the next attach would double. The last part keeps the source attached
// to the export and works through its controls.
TEST_F(FrameSelectFileSourceTest, ASheetSourceAttachesAndDetachesCleanly)
{
    TFrameSelectFileSource* open = Make(stOpen);
    TFrameSelectFileSource* save = Make(stSave);
    // A std::list does not move its elements as it grows, so this reference and the pointers
    // handed to the frames stay valid when more sources are added.
    TSampleSheetSource& sheet = Sheets.emplace_back();
    for (int round = 0; round < 2; ++round) {
        for (TFrameSelectFileSource* frame : {open, save}) {
            frame->SetFileSourceGSheets(&sheet);
            // The sheet is appended after the three built-in sources and so has index 3. The
            // target choice grows from 1 to 2 in the same way, and the detach takes both back.
            EXPECT_EQ(frame->ChoiceSourceCB()->Count(), 4);
            EXPECT_EQ(
                frame->ChoiceSourceCB()->ItemCaption(3), QStringLiteral("Google spreadsheets"));
            EXPECT_EQ(frame->ChoiceTargetCB()->Count(), 2);
            ASSERT_NE(frame->NewSheetPopupButton(), nullptr);
            EXPECT_EQ(frame->NewSheetPopupButton()->PopupMenu()->actions().value(0)->text(),
                QStringLiteral("[DATE]"));
            EXPECT_NE(
                frame->pnlGAccount()->findChild<QWidget*>(QStringLiteral("FrameSelectAccount")),
                nullptr);
            frame->SetFileSourceGSheets(nullptr);
            EXPECT_EQ(frame->ChoiceSourceCB()->Count(), 3);
            EXPECT_EQ(frame->ChoiceTargetCB()->Count(), 1);
            EXPECT_FALSE(frame->ChoiceTargetCB()->isVisible());
            // The lookup comes straight after the detach, so the account frame must have left the
            // panel by the time SetFileSourceGSheets returns, not at some later event.
            EXPECT_EQ(
                frame->pnlGAccount()->findChild<QWidget*>(QStringLiteral("FrameSelectAccount")),
                nullptr);
        }
    }
    // Attached to an export: the target choice and, for the sheet, its
    // controls, enabled only for a verified account.
    save->SetFileSourceGSheets(&sheet);
    EXPECT_TRUE(save->ChoiceTargetCB()->isVisible());
    // Item 1 of the target choice stands for fsGSheets, while index 1 of the source choice belongs
    // to a built-in source. Here an item index is not the source's ordinal.
    QTest::mouseClick(save->ChoiceTargetCB()->Item(1), Qt::LeftButton);
    EXPECT_EQ(save->FileSource(), fsGSheets);
    EXPECT_TRUE(save->CloudGroup()->isVisible());
    EXPECT_TRUE(save->SheetActionGroup()->isVisible());
    EXPECT_TRUE(save->hlGSheets()->isVisible());
    EXPECT_FALSE(save->cbUploadToFTP()->isVisible());
    EXPECT_FALSE(save->teCloudFile()->isEnabled());
    // Choosing the account in the sheet source's own box is enough: the frame has to notice the
    // change and enable its file box without another call.
    sheet.AccountBox()->setCurrentIndex(0);
    EXPECT_EQ(sheet.ServiceName(), QStringLiteral("shop@example.com"));
    EXPECT_TRUE(save->teCloudFile()->isEnabled());
    // The sample source supplies the picked spreadsheet. The frame then shows its name, fills the
    // list of sheet titles and returns that name from FilePath.
    QTest::mouseClick(save->btnCloudFile(), Qt::LeftButton);
    EXPECT_EQ(save->teCloudFile()->text(), QStringLiteral("Price list"));
    EXPECT_EQ(save->SheetTitleCB()->count(), 2);
    EXPECT_EQ(save->FilePath(), QStringLiteral("Price list"));
    // The click has to reach the sheet source as esaInsert and also swap the list of existing
    // titles for the box that takes a new one.
    QTest::mouseClick(save->rbInsertNewSheet(), Qt::LeftButton);
    EXPECT_EQ(sheet.SheetAction(), esaInsert);
    EXPECT_TRUE(save->edtNewSheetTitle()->isVisible());
    EXPECT_FALSE(save->SheetTitleCB()->isVisible());
    save->SetFileSourceGSheets(nullptr);
}

// Runs InitSpreadSheet through its outcomes. A row sets up a sheet source and a frame, then states
// the result, the hint text, the box that gets the focus and the answers to the replace question.
TEST_F(FrameSelectFileSourceTest, TheSheetCheckNamesWhatIsMissingAtItsControl)
{
    // The stages build on one another: NoAccount sets nothing, NoFile sets the account, and Ready
    // sets the account and the file. The NoAccount row thus lacks a file too, and its expected
    // hint shows that the account is checked first.
    enum TSetup { NoAccount, NoFile, Ready };
    const struct {
        const char* name;
        TDialogType mode;
        TSetup setup;
        TExportSheetAction action;
        const char* title;  // the sheet title, or the new sheet's
        bool initialize;  // Initialize's result
        bool opens;  // the spreadsheet is open afterwards
        bool append;  // AppendSheet's result
        // Serves both as the script of answers and as the expected number of questions, so an
        // empty list means that nothing may be asked.
        QList<bool> replaceAnswers;
        bool result;
        const char* hint;  // empty: none
        const char* control;  // the box focused
    } cases[] = {
        {"no account", stSave, NoAccount, esaReplace, "Sheet1", true, true, true, {}, false,
            "Google account is not specified", "btnAddAccount"},
        {"no spreadsheet", stOpen, NoFile, esaReplace, "Sheet1", true, true, true, {}, false,
            "File name is not specified", "teCloudFile"},
        {"blank title", stSave, Ready, esaReplace, "", true, true, true, {}, false,
            "Sheet title can not be empty", "SheetTitleCB"},
        {"forbidden in the list", stSave, Ready, esaAppend, "a/b", true, true, true, {}, false,
            "Forbidden symbols in sheet title / : ? \\", "SheetTitleCB"},
        {"forbidden in a new title", stSave, Ready, esaInsert, "x:y", true, true, true, {}, false,
            "Forbidden symbols in sheet title / : ? \\", "edtNewSheetTitle"},
        {"cannot open", stOpen, Ready, esaReplace, "Sheet1", false, false, true, {}, false,
            "Cannot open spreadsheet", "teCloudFile"},
        {"open mode, sheet not activated", stOpen, Ready, esaReplace, "Sheet1", false, true, true,
            {}, true, "", ""},
        {"import", stOpen, Ready, esaReplace, "Sheet1", true, true, true, {}, true, "", ""},
        {"insert creates", stSave, Ready, esaInsert, "Export", false, true, true, {}, true, "", ""},
        {"insert fails", stSave, Ready, esaInsert, "Export", false, true, false, {}, false,
            "Cannot create sheet", "edtNewSheetTitle"},
        {"known title, rename", stSave, Ready, esaInsert, "Prices", true, true, true, {false},
            false, "", "edtNewSheetTitle"},
        {"known title, replace", stSave, Ready, esaInsert, "Prices", true, true, true, {true}, true,
            "", ""},
    };
    // A row gets its own source and frame, so that titles, created sheets and messages of one row
    // cannot affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSampleSheetSource& sheet = Sheets.emplace_back();
        sheet.InitializeResult = c.initialize;
        sheet.OpensOnInitialize = c.opens;
        sheet.AppendSheetResult = c.append;
        if (c.setup != NoAccount)
            sheet.SetServiceName(sheet.Accounts.value(0));
        if (c.setup == Ready)
            sheet.SetFile(sheet.PickedFileID, sheet.PickedFileName);
        TFrameSelectFileSource* frame = Make(c.mode);
        frame->SetFileSourceGSheets(&sheet);
        frame->SetFileSource(fsGSheets);
        const QString title = QString::fromLatin1(c.title);
        // For an insert the tested title goes into the new title alone, and the existing one gets
        // a valid "Sheet1". With "x:y" a hint about forbidden symbols can then come from the new
        // title only.
        sheet.SetSheetTitle(c.action == esaInsert ? QStringLiteral("Sheet1") : title);
        sheet.SetInsertSheetTitle(title);
        sheet.SetSheetAction(c.action);
        // A title for the list, such as "a/b", has to be among the source's titles before the
        // frame can select it. For an insert the list is left as it is, because whether the title
        // is already known decides if the question is asked.
        if (c.action != esaInsert && !title.isEmpty() && !sheet.Titles.contains(title))
            sheet.Titles << title;
        // The values were set directly on the source. Passing its saved settings back through the
        // frame brings the frame's controls in line with them.
        frame->SetGSheetsSettings(sheet.SaveSettings());
        // Clears the selection for the blank title. It has to follow the settings, which may
        // select an entry themselves.
        if (c.action != esaInsert && title.isEmpty())
            frame->SheetTitleCB()->setCurrentIndex(-1);
        Questions().replaceSheet = c.replaceAnswers;
        // Questions add up over the whole test, so the row is judged by the difference from this
        // starting count.
        const qsizetype asked = Questions().count(QStringLiteral("AskReplaceExistingSheet"));

        // Initialize returning false is not a failure by itself. An import passes if the
        // spreadsheet is open afterwards, and an insert goes on to create the sheet. The import
        // row where it stays closed ends in "Cannot open spreadsheet".
        EXPECT_EQ(frame->InitSpreadSheet(), c.result);
        EXPECT_EQ(Questions().count(QStringLiteral("AskReplaceExistingSheet")) - asked,
            c.replaceAnswers.size());
        const QString hint = QString::fromLatin1(c.hint);
        EXPECT_EQ(frame->LastMessage(), hint);
        if (hint.isEmpty()) {
            EXPECT_TRUE(OpenHintTexts().isEmpty()) << OpenHintTexts().join(u'|').toStdString();
        } else {
            ASSERT_TRUE(test::SpinUntil([] { return !OpenHintTexts().isEmpty(); }));
            EXPECT_EQ(OpenHintTexts().value(0), hint);
        }
        // Checked apart from the hint because the rename row has a control but no hint: after the
        // answer false, the focus goes to the new title box so that another title can be typed.
        if (*c.control) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            EXPECT_EQ(focused->objectName(), QString::fromLatin1(c.control));
        }
        if (QString::fromLatin1(c.name) == QLatin1String("insert creates")) {
            // The created title must be recorded on both sides, by the source as an appended sheet
            // and by the frame in NewSheetsTitle.
            EXPECT_EQ(sheet.AppendedSheets, QStringList({QStringLiteral("Export")}));
            EXPECT_EQ(frame->NewSheetsTitle(), QStringList({QStringLiteral("Export")}));
            // A sheet this frame created is not asked about again.
            sheet.InitializeResult = true;
            // The sheet is now found, as in the two rows with a known title that do ask. What
            // differs is that the frame holds "Export" among its own new sheets, so the count
            // stays at its start value.
            EXPECT_TRUE(frame->InitSpreadSheet());
            EXPECT_EQ(Questions().count(QStringLiteral("AskReplaceExistingSheet")), asked);
        }
        // A hint left open would be the first text read in the next row.
        sourcestest::CloseHints();
        frame->SetFileSourceGSheets(nullptr);
        delete frame;
    }
}

// Sends one set of sheet settings through both stores, the list of name=value lines and the
// key-value store, and reads each back into a fresh source and frame.
TEST_F(FrameSelectFileSourceTest, TheSheetSettingsAreStoredWithTheFrameAndComeBack)
{
    TSampleSheetSource& first = Sheets.emplace_back();
    first.SetServiceName(first.Accounts.value(0));
    first.SetFile(QStringLiteral("sheet-42"), QStringLiteral("Stock"));
    first.SetSheetAction(esaAppend);
    first.SetSheetTitle(QStringLiteral("Prices"));
    TFrameSelectFileSource* frame = Make(stSave);
    // The source already holds its account, file, action and title. Attaching must not reset them,
    // because the stored text is compared with its SaveSettings below.
    frame->SetFileSourceGSheets(&first);
    QStringList lines;
    frame->AddFrameSettingsToStringList(lines);
    // The key starts with the frame's object name, which keeps lines of different frames apart in
    // one list.
    const QString key = frame->objectName() + QStringLiteral("_GSheets=");
    const auto stored = std::find_if(
        lines.begin(), lines.end(), [&](const QString& ALine) { return ALine.startsWith(key); });
    ASSERT_NE(stored, lines.end());
    EXPECT_EQ(stored->mid(key.size()), first.SaveSettings());

    TSampleSheetSource& second = Sheets.emplace_back();
    TFrameSelectFileSource* other = Make(stSave);
    // The lines are found by name, so the second frame has to take over the first one's name, both
    // as its object name and in its settings.
    other->setObjectName(frame->objectName());
    other->Settings().ComponentName = frame->objectName();
    // The source must be attached before the restore, since the restored file, title and action
    // are written into it.
    other->SetFileSourceGSheets(&second);
    other->RestoreFrameSettingsFromStringList(lines);
    EXPECT_EQ(second.FileID(), QStringLiteral("sheet-42"));
    EXPECT_EQ(other->teCloudFile()->text(), QStringLiteral("Stock"));
    EXPECT_EQ(other->SheetTitleCB()->currentText(), QStringLiteral("Prices"));
    EXPECT_TRUE(other->rbAppendToSheet()->isChecked());

    // The key-value store keeps it under its fixed key.
    TKeyValueDic store;
    frame->SaveSettingsToKeyValue(store);
    // This key does not contain the frame's name, so the third frame can load from the store
    // without being renamed.
    EXPECT_EQ(
        store.GetValue(QStringLiteral("fs_google_sheet_params")).toString(), first.SaveSettings());
    TSampleSheetSource& third = Sheets.emplace_back();
    TFrameSelectFileSource* fromStore = Make(stSave);
    fromStore->SetFileSourceGSheets(&third);
    fromStore->LoadSettingsFromKeyValue(store);
    EXPECT_EQ(third.FileID(), QStringLiteral("sheet-42"));
    EXPECT_EQ(fromStore->teCloudFile()->text(), QStringLiteral("Stock"));
    frame->SetFileSourceGSheets(nullptr);
    other->SetFileSourceGSheets(nullptr);
    fromStore->SetFileSourceGSheets(nullptr);
}

}  // namespace tb

namespace tb {

// Fills the FTP controls by typing, stores them in two ways and restores each into a new frame. In
// both stores the password must not appear as typed, yet it has to come back intact.
TEST_F(FrameSelectFileSourceTest, WhatTheControlsHoldIsStoredAndComesBackWithoutThePassword)
{
    TFrameSelectFileSource* frame = Make(stOpen);
    QTest::mouseClick(frame->ChoiceSourceCB()->Item(int(fsFtp)), Qt::LeftButton);
    // No port is typed anywhere in this test, so the 22 expected after the restore comes from this
    // protocol choice.
    frame->cbFTPProtocol()->setCurrentIndex(int(TFileProtocol::fpSFTP));
    // Server and login are editable combo boxes and take the keys through their line edits. The
    // password and the path receive them directly.
    QTest::keyClicks(frame->edtFTPServerAddress()->lineEdit(), QStringLiteral("sftp.example.com"));
    QTest::keyClicks(frame->edtFTPLogin()->lineEdit(), QStringLiteral("shop"));
    QTest::keyClicks(frame->edtFTPPassword(), QStringLiteral("s3cret!"));
    QTest::keyClicks(frame->edtFTPFilePath(), QStringLiteral("/export/*.csv"));
    frame->editTimeout()->setValue(30);
    frame->cbUsePassiveMode()->setChecked(false);
    frame->editCharset()->setCurrentIndex(4);

    // The name=value form.
    QStringList lines;
    frame->AddFrameSettingsToStringList(lines);
    // Only the plain text is ruled out here. The restored frame returns the same password, so it
    // is stored in another form and not left out.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("s3cret!")));
    TFrameSelectFileSource* other = Make(stOpen);
    other->setObjectName(frame->objectName());
    other->Settings().ComponentName = frame->objectName();
    other->RestoreFrameSettingsFromStringList(lines);
    EXPECT_EQ(other->FileSource(), fsFtp);
    EXPECT_TRUE(other->FtpSettingsGroup()->isVisible());
    const TFTPClientSettings ftp = other->FtpSettings();
    EXPECT_EQ(ftp.Server, QStringLiteral("sftp.example.com"));
    EXPECT_EQ(ftp.Port, 22);
    EXPECT_EQ(ftp.Username, QStringLiteral("shop"));
    EXPECT_EQ(ftp.Password, QStringLiteral("s3cret!"));
    EXPECT_EQ(other->cbFTPProtocol()->currentText(), QStringLiteral("SFTP"));
    EXPECT_EQ(other->edtFTPFilePath()->text(), QStringLiteral("/export/*.csv"));
    EXPECT_EQ(other->GetCharsetAsString(), QStringLiteral("UTF-16"));

    // The window's form storage: the boxes' histories and texts.
    QTest::mouseClick(frame->ChoiceSourceCB()->Item(int(fsHttp)), Qt::LeftButton);
    QTest::keyClicks(frame->edtHTTPFilePath()->lineEdit(),
        QStringLiteral("https://supplier.example/prices.php"));
    TFormStorage storage(QStringLiteral("SourceFrameTestWindow"));
    // Saving also enters the typed address in the box's own history, as the search straight after
    // it shows.
    frame->SaveFormStorage(storage);
    EXPECT_EQ(
        frame->edtHTTPFilePath()->findText(QStringLiteral("https://supplier.example/prices.php")),
        0);
    EXPECT_FALSE(storage.ReadValue(frame->objectName() + QStringLiteral("_edtFTPPassword_Text"))
                     .toString()
                     .contains(QStringLiteral("s3cret!")));
    TFrameSelectFileSource* third = Make(stOpen);
    third->setObjectName(frame->objectName());
    third->Settings().ComponentName = frame->objectName();
    third->RestoreFormStorage(storage);
    // The source was switched to HTTP before saving, and the hidden FTP values are still expected
    // to come back with it.
    EXPECT_EQ(third->FileSource(), fsHttp);
    EXPECT_EQ(third->edtHTTPFilePath()->currentText(),
        QStringLiteral("https://supplier.example/prices.php"));
    // One entry means that the restored text and the restored history did not add the same address
    // twice.
    EXPECT_EQ(third->edtHTTPFilePath()->count(), 1);
    EXPECT_EQ(third->edtFTPServerAddress()->findText(QStringLiteral("sftp.example.com")), 0);
    EXPECT_EQ(third->edtFTPPassword()->text(), QStringLiteral("s3cret!"));
    // The passive mode and the timeout are checked in this half alone; after the name=value
    // restore they are not looked at.
    EXPECT_FALSE(third->cbUsePassiveMode()->isChecked());
    EXPECT_EQ(third->editTimeout()->value(), 30);
}

}  // namespace tb

namespace tb {

// Creates the four frames through the interfaces the wizards use, then casts two of them back to
// their classes to see how the arguments were applied.
TEST_F(FrameSelectFileSourceTest, TheWizardsMakeTheFramesThroughTheRegisteredFactory)
{
    // The factory is a global setting, so this also fails if an earlier test in the same process
    // left one registered.
    ASSERT_EQ(ImportFrameFactory(), nullptr);
    RegisterSourceFramesFactory();
    IImportFrameFactory* factory = ImportFrameFactory();
    ASSERT_NE(factory, nullptr);
    QWidget* host = Window.operator->();
    IImportSourceFrame* source = factory->CreateSourceFrame(host, true, TImportFrameFileKinds::SQL);
    IImportDelimiterFrame* dialect = factory->CreateDelimiterFrame(host, true);
    IImportPreviewFrame* preview = factory->CreatePreviewFrame(host);
    IImportSimpleFileFrame* file = factory->CreateSimpleFileFrame(host, false, true);
    // Unregistered before the checks, so that an ASSERT failing below cannot leave the factory in
    // place for the next test.
    SetImportFrameFactory(nullptr);
    for (QWidget* widget : {source->FrameWidget(), dialect->FrameWidget(), preview->FrameWidget(),
             file->FrameWidget()})
        EXPECT_EQ(widget->parentWidget(), host);
    // The cast gives null if the factory made some other class. The flag true became stSave, and
    // the SQL kind became the SQL file types.
    auto* sourceFrame = dynamic_cast<TFrameSelectFileSource*>(source);
    ASSERT_NE(sourceFrame, nullptr);
    EXPECT_EQ(sourceFrame->DialogType(), stSave);
    EXPECT_EQ(sourceFrame->FileTypes(), TFileSourceHelper::SqlFileTypes());
    // An export's dialect has no names option.
    auto* dialectFrame = dynamic_cast<TFrameDelimiter*>(dialect);
    ASSERT_NE(dialectFrame, nullptr);
    EXPECT_TRUE(dialectFrame->ItIsExport());
    EXPECT_TRUE(dialectFrame->cbFirstRowIsColumnNames()->isHidden());
    dialect->SetDelimeterSetting(
        TDelimeterSetting::Create(QStringLiteral("|"), QStringLiteral("'")));
    EXPECT_EQ(dialect->DelimeterSetting().Delimiter, QStringLiteral("|"));
    // The interface returns the source as a plain number. A new frame starts on the local file.
    EXPECT_EQ(source->FileSourceOrdinal(), int(fsLocal));
}

}  // namespace tb

namespace tb {

// Shows two states in the same window, a plain download and a wait before a retry, and then
// cancels it.
TEST_F(FrameSelectFileSourceTest, TheProgressWindowShowsTheWaitAndTakesCancel)
{
    TSourceProgressWindow progress(Window.operator->());
    TFileSourceProgressState state;
    state.Title = QStringLiteral("Downloading file. Please wait...");
    state.Text = QStringLiteral("Downloading file (512 out of 2,048 KB)");
    state.PositionKB = 512;
    state.MaxKB = 2048;
    progress.Show(state);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_EQ(progress.TextLabel()->text(), state.Text);
    EXPECT_FALSE(progress.AttemptLabel()->isVisible());
    // With an error, attempt and countdown filled in, a second Show has to update the open window
    // and reveal the labels that were hidden before.
    state.Error = QStringLiteral("Error: Socket Error # 10054");
    state.Attempt = QStringLiteral("Attempt 1 of 20");
    state.Countdown = QStringLiteral("Restart after 60 sec");
    progress.Show(state);
    EXPECT_EQ(progress.AttemptLabel()->text(), QStringLiteral("Attempt 1 of 20"));
    EXPECT_TRUE(progress.CountdownLabel()->isVisible());
    // Read before and after the click, so that showing a state is proved not to raise the request
    // by itself.
    EXPECT_FALSE(progress.CancelRequested());
    QTest::mouseClick(progress.CancelButton(), Qt::LeftButton);
    EXPECT_TRUE(progress.CancelRequested());
    progress.Close();
    EXPECT_FALSE(progress.isVisible());
}

}  // namespace tb
