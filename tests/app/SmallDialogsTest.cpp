// The single-value input dialog and the message dialog for long texts.

#include "AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/HTMLMessageDialog.h"
#include "app/StringDialog.h"
#include "app/UiClock.h"
#include "app/WaitForSheduledTaskForm.h"
#include "foundation/ConstantStorage.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>

namespace tb {

namespace {

// Covers the string, HTML message and scheduled-task dialogs, some run modally and some only
// prepared or shown. For a modal run the test first hands WhenModal a callback, then makes the
// blocking call; the callback types and clicks in the open dialog, and the result is checked once
// the call returns. Balloon warnings live in the THintController singleton rather than in a
// dialog, so tests that raise them read them and then call CloseAll().
class SmallDialogsTest : public AppTest { };

// Gives null when the modal widget is of another class.
TfmStringDialog* AsStringDialog(QWidget* AModal)
{
    return qobject_cast<TfmStringDialog*>(AModal);
}

TEST_F(SmallDialogsTest, BlankValueKeepsTheDialogOpenWithARequiredValueWarning)
{
    // Shared ownership keeps the list alive for as long as the stored callback holds its copy,
    // whatever the order in which the test and the callback end.
    auto balloons = std::make_shared<QStringList>();
    // Has to be set before ExecuteStringDialog, which does not return until the dialog is closed.
    WhenModal([balloons](QWidget* modal) {
        TfmStringDialog* dialog = AsStringDialog(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Profile name"))
            << "blank caption: the field's";
        // Three spaces are not an empty string, yet they count as no value: the click on OK must
        // leave the dialog open.
        dialog->FieldNameTE()->setText(QStringLiteral("   "));
        dialog->bbOk()->click();
        EXPECT_TRUE(dialog->isVisible());
        // One hint adds two entries, header then text, so the two-entry comparison at the end also
        // proves that exactly one balloon was open.
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            *balloons << hint->Header() << hint->Text();
        THintController::Instance().CloseAll();
        dialog->FieldNameTE()->setText(QStringLiteral("  Main shop"));
        dialog->bbOk()->click();
    });
    QString value = QStringLiteral("old");
    EXPECT_TRUE(ExecuteStringDialog(value, QStringLiteral("Profile name")));
    EXPECT_EQ(value, QStringLiteral("  Main shop")) << "returned with its leading blanks";
    EXPECT_EQ(*balloons,
        (QStringList{QStringLiteral("Please enter required value"),
            QStringLiteral("Please enter value for field \"Profile name\".")}));
}

TEST_F(SmallDialogsTest, RequiredValueWarningIsTranslatedWithTheDialog)
{
    TfmStringDialog dialog;
    dialog.SetFieldCaption(QStringLiteral("Profilname"));
    TConstantStorage* texts = dialog.csEditStringDialog();
    // The section header in the translation text below has to match this name, or the entries
    // would not reach this storage.
    EXPECT_EQ(texts->SectionName(), QStringLiteral("fmStringDialog_csEditStringDialog"));
    // Entry 1 becomes the balloon's header and entry 2 its text, where %s takes the field caption
    // set above.
    TTranslationSections sections = ParseTranslationSections(QStringLiteral(
        "[fmStringDialog_csEditStringDialog]\n"
        "1=Bitte einen Wert eingeben\n2=Bitte einen Wert f\u00fcr \"%s\" eingeben.\n"));
    texts->ApplyTranslation(sections);
    dialog.FieldNameTE()->setText(QStringLiteral(" "));
    // Shown without exec(), so the click returns here and the hints can be read on the next lines
    // without a WhenModal callback.
    dialog.show();
    dialog.bbOk()->click();
    const auto hints = THintController::Instance().OpenHints();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first()->Header(), QStringLiteral("Bitte einen Wert eingeben"));
    EXPECT_EQ(hints.first()->Text(),
        QStringLiteral("Bitte einen Wert f\u00fcr \"Profilname\" eingeben."));
    THintController::Instance().CloseAll();
}

TEST_F(SmallDialogsTest, ValidatorRefusalsShowItsTextsAndCancelKeepsTheValue)
{
    auto balloons = std::make_shared<QStringList>();
    WhenModal([balloons](QWidget* modal) {
        TfmStringDialog* dialog = AsStringDialog(modal);
        // The text is not blank, so it passes the required-value check and reaches the validator.
        dialog->FieldNameTE()->setText(QStringLiteral("Default"));
        dialog->bbOk()->click();
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            *balloons << hint->Header() << hint->Text();
        THintController::Instance().CloseAll();
        // Cancels while the edit still holds "Default"; the caller's value must stay "Shop 2" all
        // the same.
        dialog->BitBtn2()->click();
    });
    QString value = QStringLiteral("Shop 2");
    // Answers through its reference arguments and leaves them untouched for an accepted value. The
    // expected list below shows where they go: AText turns into the balloon's header and ACaption
    // into its text.
    const TValueValidation refuseDefault = [](const QString& AValue, bool& AValid,
                                               QString& ACaption, QString& AText) {
        if (AValue == QLatin1String("Default")) {
            AValid = false;
            ACaption = QStringLiteral("The name is reserved.");
            AText = QStringLiteral("Name in use");
        }
    };
    EXPECT_FALSE(ExecuteStringDialog(
        value, QStringLiteral("Name"), {}, false, 0, {}, QStringLiteral("Rename"), refuseDefault));
    EXPECT_EQ(value, QStringLiteral("Shop 2"));
    EXPECT_EQ(*balloons,
        (QStringList{QStringLiteral("Name in use"), QStringLiteral("The name is reserved.")}));
}

TEST_F(SmallDialogsTest, PasswordModeHidesTheTextAndAddsShowCharacters)
{
    TfmStringDialog plain;
    // PrepareStringDialog fills a dialog without running it, so a plain and a password dialog can
    // stand side by side and be compared.
    PrepareStringDialog(plain, {}, QStringLiteral("Passphrase"), {}, false, 0, {}, {}, {});
    TfmStringDialog hidden;
    PrepareStringDialog(hidden, QStringLiteral("secret"), QStringLiteral("Passphrase"), {}, true, 8,
        QStringLiteral("Key passphrase"), {}, {});
    // Measured against the plain dialog, so the check holds whatever the base height is; the 35
    // pixels are what password mode adds.
    EXPECT_EQ(hidden.height(), plain.height() + 35);
    EXPECT_EQ(hidden.FieldNameTE()->echoMode(), QLineEdit::Password);
    ASSERT_NE(hidden.ShowCharacters(), nullptr);
    EXPECT_EQ(hidden.ShowCharacters()->text(), QStringLiteral("Show characters"));
    hidden.ShowCharacters()->setChecked(true);
    EXPECT_EQ(hidden.FieldNameTE()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(hidden.FieldNameTE()->maxLength(), 8);
    EXPECT_EQ(hidden.Label2()->text(), QStringLiteral("Key passphrase"));
    // A blank prompt falls back to this default, while the other dialog shows the prompt it was
    // given.
    EXPECT_EQ(plain.Label2()->text(), QStringLiteral("Please enter value"));
}

TEST_F(SmallDialogsTest, HtmlFromAPeerRendersWithoutScriptsOrRemoteLoads)
{
    TfmHTMLMessageDialog dialog;
    // With both arguments blank, the window title and the heading each fall back to "Message".
    dialog.Prepare({}, {});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Message"));
    EXPECT_EQ(dialog.Label2()->text(), QStringLiteral("Message"));
    // Mixes text that must show with a script, a remote image, a local file image and a link.
    const QString reply = QStringLiteral(
        "<p>Bridge <b>OK</b></p><script>document.write('x')</script>"
        "<img src=\"http://127.0.0.1:1/track.png\"><img src=\"file:///etc/hostname\">"
        "<a href=\"http://example.org\">site</a>");
    dialog.SetString(reply);
    QTextBrowser* browser = dialog.Browser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Bridge OK")));
    EXPECT_FALSE(browser->openLinks());
    EXPECT_FALSE(browser->openExternalLinks());
    // Asks the browser for the resource directly: an invalid QVariant means it supplied no data,
    // and that must hold for local files as well as for http addresses.
    EXPECT_FALSE(browser
                     ->loadResource(
                         QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname")))
                     .isValid());
    EXPECT_FALSE(browser
                     ->loadResource(QTextDocument::ImageResource,
                         QUrl(QStringLiteral("http://127.0.0.1:1/x.png")))
                     .isValid());
    // The dialog was never shown, so isVisible() would be false for any child; isHidden() tells
    // that this button was hidden explicitly.
    EXPECT_TRUE(dialog.BitBtn2()->isHidden());

    // The caller owns the created dialog. This variant shows its string as plain text, so the tags
    // must come back unchanged.
    std::unique_ptr<TfmHTMLMessageDialog> text(TfmHTMLMessageDialog::CreateTextDialog());
    text->Prepare(QStringLiteral("Task log"), QStringLiteral("Errors of the last run"));
    text->SetString(QStringLiteral("<b>not bold</b>"));
    ASSERT_NE(text->TextMemo(), nullptr);
    EXPECT_EQ(text->TextMemo()->toPlainText(), QStringLiteral("<b>not bold</b>"));
    EXPECT_TRUE(text->TextMemo()->isReadOnly());
    EXPECT_EQ(text->windowTitle(), QStringLiteral("Task log"));
    EXPECT_EQ(text->Label2()->text(), QStringLiteral("Errors of the last run"));

    // No WhenModal callback is set here: a blank address and a file address must both be refused
    // by returning false, without a dialog that waits for the user.
    EXPECT_FALSE(ShowURLDialog(QStringLiteral("  ")));
    EXPECT_FALSE(ShowURLDialog(QStringLiteral("file:///etc/passwd")));
}

}  // namespace

namespace {

TEST_F(SmallDialogsTest, ScheduledTaskStartsByItselfAfterThirtySeconds)
{
    // Declared before the dialog, so it is destroyed after it.
    tb::TManualClock clock;
    TfmWaitForSheduledTaskForm dialog;
    dialog.SetProcessName(QStringLiteral("Import prices"));
    auto labels = std::make_shared<QStringList>();
    WhenModal([&clock, labels](QWidget* modal) {
        auto* wait = qobject_cast<TfmWaitForSheduledTaskForm*>(modal);
        ASSERT_NE(wait, nullptr);
        // With the real timer stopped, the count depends on the loop alone, which moves the clock
        // one second and then calls the tick handler itself.
        wait->StartTimer.stop();  // stepped by hand
        *labels << wait->InfoLabel()->text();
        // The visibility test ends the loop early if the dialog closes too soon. One label read
        // before the loop and one after each of 30 ticks make 31, counting from 30 down to 0.
        for (int second = 0; second < 30 && wait->isVisible(); ++second) {
            clock.Advance(1000);
            wait->StartTimerTimer();
            *labels << wait->InfoLabel()->text();
        }
    });
    EXPECT_EQ(dialog.exec(), mrOk);
    // Tells a start by countdown from a click: true here, false for the postponed dialog below,
    // which the button closes with mrRetry.
    EXPECT_TRUE(dialog.IsAutomatedChoice());
    ASSERT_EQ(labels->size(), 31);
    EXPECT_EQ(
        labels->first(), QStringLiteral("\"Import prices\" process will start in 30 second(s)."));
    EXPECT_EQ(
        labels->at(1), QStringLiteral("\"Import prices\" process will start in 29 second(s)."));
    EXPECT_EQ(
        labels->last(), QStringLiteral("\"Import prices\" process will start in 0 second(s)."));

    TfmWaitForSheduledTaskForm postponed;
    WhenModal([](QWidget* modal) {
        qobject_cast<TfmWaitForSheduledTaskForm*>(modal)->BitBtn1()->click();
    });
    EXPECT_EQ(postponed.exec(), mrRetry);
    EXPECT_FALSE(postponed.IsAutomatedChoice());
}

}  // namespace

}  // namespace tb
