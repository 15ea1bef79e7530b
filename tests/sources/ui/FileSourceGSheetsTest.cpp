// The spreadsheet source on the run's Google stand-in, offscreen: the
// source frame's sheet check with it in place of a sample source, and the
// source's stored settings when the account or the spreadsheet changes.

#include "sources/ui/FileSourceGSheets.h"

#include "app/AppSettings.h"
#include "foundation/Base64.h"
#include "sources/GSheetsTestSupport.h"
#include "sources/cloud/GSpreadSheets.h"
#include "sources/ui/FrameSelectAccount.h"
#include "sources/ui/FrameSelectFileSource.h"
#include "sources/ui/SourceFramesTestSupport.h"
#include "support/WaitUntil.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <list>

namespace tb {

namespace {

using gsheetstest::TGSheetsAccount;
using sourcestest::OpenHintTexts;
using sourcestest::SourceFramesWindow;

class FileSourceGSheetsTest : public AppTest {
protected:
    // Done in the constructor so that the settings class is in place before SetUp runs.
    FileSourceGSheetsTest() { SetManagerSettingsClass(AppManagerSettingsFactory()); }
    void SetUp() override
    {
        AppTest::SetUp();
        Account.emplace();
        Window.emplace(Ui);
        Window->show();
        // The frames and their hints are checked for what is shown, so the window has to be
        // exposed first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        // The order follows who uses whom: hints, then the window with its frames, then any
        // account check still running, then the sources, and the account last. Clearing the
        // sources while a check runs would pull them away from under it.
        sourcestest::CloseHints();
        Window.reset();
        test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; });
        Sources.clear();
        Account.reset();
        AppTest::TearDown();
    }
    // The window is the frame's parent and destroys it with itself unless the test deletes the
    // frame earlier.
    TFrameSelectFileSource* Make(TDialogType AType)
    {
        TFrameSelectFileSource* frame =
            TFrameSelectFileSource::CreateFrame(Window.operator->(), AType);
        Window->layout()->addWidget(frame);
        frame->show();
        return frame;
    }

    std::optional<TGSheetsAccount> Account;
    // The sources outlive the frames (the window goes first).
    std::list<TFileSourceGSheets> Sources;
    std::optional<SourceFramesWindow> Window;
};

}  // namespace

// Each row gets its own spreadsheet, source and frame, so no outcome carries over. A row gives the
// settings and the scripted answers, and then the result, the hint and the sheets to expect.
TEST_F(FileSourceGSheetsTest, TheSheetCheckAgainstTheService)
{
    const struct {
        const char* name;
        TDialogType mode;
        // When false, the settings carry an id the service has no spreadsheet for.
        bool knownBook;
        TExportSheetAction action;
        const char* title;  // the sheet title, or the new sheet's
        bool refuseAdd;  // the service refuses to add a sheet
        // The replies to the question whether to replace an existing sheet. Their number is also
        // how often the question must be asked, so an empty list means not at all.
        QList<bool> replaceAnswers;
        bool result;
        const char* hint;  // empty: none
        const char* created;  // the sheet the stand-in then has (empty: none)
    } cases[] = {
        {"forbidden in the list", stSave, true, esaAppend, "a/b", false, {}, false,
            "Forbidden symbols in sheet title / : ? \\", ""},
        {"forbidden in a new title", stSave, true, esaInsert, "x:y", false, {}, false,
            "Forbidden symbols in sheet title / : ? \\", ""},
        {"cannot open", stOpen, false, esaReplace, "Sheet1", false, {}, false,
            "Cannot open spreadsheet", ""},
        {"import", stOpen, true, esaReplace, "Prices", false, {}, true, "", ""},
        {"replace", stSave, true, esaReplace, "Prices", false, {}, true, "", ""},
        {"insert creates", stSave, true, esaInsert, "Export [DATE]", false, {}, true, "",
            "Export 2024-05-01"},
        {"insert refused", stSave, true, esaInsert, "Export", true, {}, false,
            "Cannot create sheet", ""},
        {"known title, rename", stSave, true, esaInsert, "Prices", false, {false}, false, "", ""},
        {"known title, replace", stSave, true, esaInsert, "Prices", false, {true}, true, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with the sheets Sheet1 and Prices. A sheet created by one case would
        // otherwise be a known title in the next.
        const QString book = Account->NewBook({{u"Sheet1"_qs, {}}, {u"Prices"_qs, {{u"SKU"_qs}}}});
        if (c.refuseAdd)
            TGSheetsAccount::ScriptSheets(book, u"batchUpdate"_qs, 1, 500);
        TFileSourceGSheets& source = Sources.emplace_back();
        // A fixed day makes the macro's result predictable: "Export [DATE]" becomes "Export
        // 2024-05-01".
        source.Today = [] { return QDate(2024, 5, 1); };
        TFrameSelectFileSource* frame = Make(c.mode);
        frame->SetFileSourceGSheets(&source);
        frame->SetFileSource(fsGSheets);
        const QString title = QString::fromLatin1(c.title);
        // For an insert the active sheet is Sheet1 and the case's title is the name of the new
        // sheet. For the other actions the title names the sheet in the list.
        frame->SetGSheetsSettings(Account->SettingsText(c.knownBook ? book : book + u"-gone"_qs,
            c.action == esaInsert ? u"Sheet1"_qs : title, c.action, title));
        EXPECT_EQ(source.ServiceName(), Account->account);
        Questions().replaceSheet = c.replaceAnswers;
        // The question log runs on through all cases, so the count from before the check is
        // subtracted afterwards.
        const qsizetype asked = Questions().count(u"AskReplaceExistingSheet"_qs);

        // Declining to replace "Prices" gives false without a hint, and agreeing gives true
        // without a new sheet.
        EXPECT_EQ(frame->InitSpreadSheet(), c.result);
        EXPECT_EQ(
            Questions().count(u"AskReplaceExistingSheet"_qs) - asked, c.replaceAnswers.size());
        const QString hint = QString::fromLatin1(c.hint);
        EXPECT_EQ(frame->LastMessage(), hint);
        if (!hint.isEmpty()) {
            // The message is already stored at this point, but its hint may open only after events
            // have run.
            ASSERT_TRUE(test::SpinUntil([] { return !OpenHintTexts().isEmpty(); }));
            EXPECT_EQ(OpenHintTexts().value(0), hint);
        }
        QStringList titles{u"Sheet1"_qs, u"Prices"_qs};
        // An empty string here means that the case creates no sheet, so the two original titles
        // are expected.
        if (*c.created) {
            titles << QString::fromLatin1(c.created);
            EXPECT_EQ(source.SheetTitle(), QString::fromLatin1(c.created));
        }
        // Once open, the titles are the service's, a created one among them.
        EXPECT_EQ(source.Active(),
            c.knownBook && !QString::fromLatin1(c.hint).startsWith(u"Forbidden"_qs));
        // A title with forbidden symbols is refused before the spreadsheet is opened, so there is
        // no list to compare. A refused insert is different: the check fails, but the source stays
        // open with Sheet1 and Prices.
        if (source.Active()) {
            QStringList stored;
            source.LoadGSheetsTitles(stored);
            EXPECT_EQ(stored, titles);
        }
        sourcestest::CloseHints();
        // The source stays in the list until TearDown, so it is detached before its frame is
        // deleted.
        frame->SetFileSourceGSheets(nullptr);
        delete frame;
    }
}

// An account the stored settings name is shown without the user choosing
// it: it is checked all the same, and the sheet controls follow the answer.
TEST_F(FileSourceGSheetsTest, TheStoredAccountIsCheckedWithoutTheUserChoosingIt)
{
    const QString book = Account->NewBook({{u"Sheet1"_qs, {}}, {u"Prices"_qs, {}}});
    // An account whose tokens the service never issued.
    GetCloudStorageManager().AddCloudStorage(std::make_shared<TCloudStorageService>(
        TCloudServiceKind::cskGDrive, u"{}"_qs, QString(), u"Old account"_qs));
    // Both dialog modes and both load orders are covered, because the check has to start in each
    // of them without a choice by the user.
    const struct {
        TDialogType mode;
        const char* account;
        bool settingsFirst;  // the settings are loaded before the frame is made
        bool verified;
    } cases[] = {
        {stOpen, "Shop sheets", false, true},
        {stSave, "Shop sheets", false, true},
        {stSave, "Shop sheets", true, true},
        {stOpen, "Old account", false, false},
        {stSave, "Old account", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.account << ", mode " << int(c.mode) << ", settings "
                                        << (c.settingsFirst ? "first" : "after"));
        // Written by hand so that the account can be one the service rejects, while the
        // spreadsheet and its sheets stay the same in each case.
        TFileSourceGSheetsSettings stored;
        stored.SetServiceName(QString::fromLatin1(c.account));
        stored.FFileID = book;
        stored.FFileName = u"Prices"_qs;
        stored.FActiveSheet = u"Prices"_qs;
        stored.FSheets = QStringList{u"Sheet1"_qs, u"Prices"_qs};
        const QString text = stored.SaveSettings();
        TFileSourceGSheets& source = Sources.emplace_back();
        // Here the source knows its account before there is a frame, so the later load of the same
        // text brings no new account. The check must run nevertheless.
        if (c.settingsFirst)
            source.LoadSettings(text);
        TFrameSelectFileSource* frame = Make(c.mode);
        frame->SetFileSourceGSheets(&source);
        frame->SetGSheetsSettings(text);
        frame->SetFileSource(fsGSheets);
        // The number of running checks is shared by all account frames, so zero means that this
        // frame's check has ended too.
        ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
        // Lets events that are still queued reach the controls before they are looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(source.ServiceName(), QString::fromLatin1(c.account));
        EXPECT_EQ(source.IsVerifiedAccount(), c.verified);
        EXPECT_EQ(frame->SheetTitleCB()->isEnabled(), c.verified);
        // Asks for visibility relative to the frame, so the answer does not depend on whether the
        // widgets above the frame are shown.
        EXPECT_EQ(source.AccountFrame()->WarningGroup()->isVisibleTo(frame), !c.verified);
        // The stored sheet stays on display even when the account is refused and the box is
        // disabled.
        EXPECT_EQ(frame->SheetTitleCB()->currentText(), u"Prices"_qs);
        frame->SetFileSourceGSheets(nullptr);
        delete frame;
    }
}

// Follows one source from empty to loaded, opened, moved to another account and given a
// spreadsheet by the picker. A second source takes settings with an unknown account.
TEST_F(FileSourceGSheetsTest, StoredSettingsFollowTheAccountAndTheSpreadsheet)
{
    const QString book = Account->NewBook({{u"Sheet1"_qs, {}}, {u"Prices"_qs, {}}});
    // The stored form is Base64 over lines separated by CR LF, and the sheet list is the fifth of
    // them, hence value(4) below.
    TFileSourceGSheets& source = Sources.emplace_back();
    // No spreadsheet open: the stored list is empty.
    EXPECT_EQ(Base64ToUnicode(source.SaveSettings()).split(u"\r\n"_qs).value(4), u"Sheets="_qs);

    // Loading only takes the settings over. The spreadsheet is not open until Initialize has
    // succeeded.
    source.LoadSettings(Account->SettingsText(book, u"Prices"_qs));
    EXPECT_FALSE(source.Active());
    ASSERT_TRUE(source.Initialize()) << source.Reader()->LastError().toStdString();
    EXPECT_EQ(source.SheetTitle(), u"Prices"_qs);
    EXPECT_EQ(source.FileName(), u"Prices"_qs);
    EXPECT_TRUE(source.ViewEditUrl().contains(book));
    TFileSourceGSheetsSettings saved;
    // The settings are read back through their own class. Now that the spreadsheet is open, both
    // sheets are stored with it.
    saved.LoadSettings(source.SaveSettings());
    EXPECT_EQ(saved.FSheets, (QStringList{u"Sheet1"_qs, u"Prices"_qs}));
    EXPECT_EQ(saved.FActiveSheet, u"Prices"_qs);

    // An account the list does not know: no account, no spreadsheet, no sheets.
    TFileSourceGSheetsSettings unknown;
    unknown.LoadSettings(Account->SettingsText(book, u"Prices"_qs));
    unknown.SetServiceName(u"Nobody"_qs);
    // The spreadsheet, list and sheet are filled in after the account name, so the text is sure to
    // carry them. Their absence from the second source is then due to its unknown account.
    unknown.FFileID = book;
    unknown.FSheets = QStringList{u"Prices"_qs};
    unknown.FActiveSheet = u"Prices"_qs;
    TFileSourceGSheets& other = Sources.emplace_back();
    other.LoadSettings(unknown.SaveSettings());
    QStringList titles;
    other.LoadGSheetsTitles(titles);
    EXPECT_TRUE(titles.isEmpty()) << titles.join(u',').toStdString();
    EXPECT_FALSE(other.Initialize());

    // Another account empties the spreadsheet, the sheet and the list.
    source.SetServiceName(u"Somebody else"_qs);
    EXPECT_FALSE(source.Active());
    EXPECT_TRUE(source.FileID().isEmpty());
    EXPECT_TRUE(source.SheetTitle().isEmpty());
    source.LoadGSheetsTitles(titles);
    EXPECT_TRUE(titles.isEmpty());

    // The picker the Drive browser registers; without one nothing is picked.
    source.SetServiceName(Account->account);
    // The account is valid again, but with no picker registered Execute returns false.
    EXPECT_FALSE(source.Execute());
    // The picker is registered globally and refers to a local of this test, so it is taken away
    // again at the end.
    SetGSheetsPicker([&book](const std::shared_ptr<TOAuth2>&) {
        return TPickedSpreadsheet{book, u"Prices"_qs};
    });
    EXPECT_TRUE(source.Execute());
    EXPECT_EQ(source.FileID(), book);
    SetGSheetsPicker([&book](const std::shared_ptr<TOAuth2>&) {
        return TPickedSpreadsheet{book + u"-gone"_qs, u"Gone"_qs};
    });
    // A picked spreadsheet that cannot be opened is an error and throws, whereas false stands for
    // nothing picked.
    EXPECT_THROW(source.Execute(), EFileSourceGSheetsException);
    SetGSheetsPicker(nullptr);
}

}  // namespace tb
