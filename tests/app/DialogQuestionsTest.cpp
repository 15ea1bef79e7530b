// The program's own answers to its questions: the boxes' texts and
// buttons, the answers each one remembers ("Don't ask me again"), the
// shop-image picker that keeps only files inside the shop's image folder,
// and a question whose dialog lives in a library that registered none
// answering "nothing".

#include "AppTestSupport.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "settings/ConfigItem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>

#include <functional>

namespace tb {

namespace {

class DialogQuestionsTest : public AppTest {
protected:
    // Gives the current profile an image folder and creates one file inside it and one in a
    // neighbouring folder. The files stay empty because only their paths matter.
    void SetUp() override
    {
        AppTest::SetUp();
        TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        ManagerSettings().SetCurrentConfigName(profile->Name());
        profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), ImageFolder());
        for (const QString& file : {ImageFolder() + QStringLiteral("/catalog/a.jpg"),
                 Home() + QStringLiteral("/images-other/b.jpg")}) {
            QDir().mkpath(QFileInfo(file).path());
            QFile picture(file);
            ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        }
    }
    // There is no slash at the end, so "/images-other" also begins with this text; a plain prefix
    // comparison would take the neighbour's files for the shop's.
    QString ImageFolder() const { return Home() + QStringLiteral("/images"); }
};

// Answers the next box with the button of that caption, ticking its
// "Don't ask me again" first where ARemember; its texts land in AText.
void AnswerBox(const QString& AButton, bool ARemember, QString* AText)
{
    // The arguments are copied, but AText is a pointer, so the caller's string must live until the
    // box has been answered. The callers ensure this by asking in the same scope.
    WhenModal([=](QWidget* ABox) {
        // The texts are appended and not replaced: a string used for two boxes holds the texts of
        // both.
        for (QLabel* label : ABox->findChildren<QLabel*>())
            *AText += label->text() + u' ';
        // A box without this checkbox is allowed and is simply answered without ticking anything.
        if (auto* check = ABox->findChild<QCheckBox*>(QStringLiteral("cbSaveDialogState")))
            check->setChecked(ARemember);
        // The ampersand marks a keyboard shortcut in a caption, so "&Yes" has to be compared as
        // "Yes".
        for (QAbstractButton* button : ABox->findChildren<QAbstractButton*>())
            if (button->text().remove(u'&') == AButton) {
                button->click();
                // Leaves right after the click, which may already be closing the box; otherwise
                // the loop would go on and close() would run as well.
                return;
            }
        // Reached when no button has the caption. Closing the box lets the waiting question return
        // instead of blocking the test.
        ABox->close();
    });
}

// Every question is asked three times: with the answer that must not be remembered, with the one
// that must be, and once more when the stored answer has to serve without a box.
TEST_F(DialogQuestionsTest, EachRememberedQuestionShowsItsTextAndKeepsOnlyItsOwnAnswer)
{
    struct Case {
        const char* name;
        std::function<bool(IUiQuestions&)> ask;
        QString text;
        QString id;  // its line in the remembered answers
        QString kept;  // the one answer remembered
        QString other;
    };
    // The kept answer is not always the agreeing one: the bridge question remembers only No.
    // Adding and removing a favourite share the id 16, so an answer stored for one would also
    // match the other.
    const Case cases[] = {
        {"close the program", [](IUiQuestions& AAsk) { return AAsk.ConfirmCloseProgram(); },
            QStringLiteral("Are you sure you want to close Tillbay?"), QStringLiteral("1001="),
            QStringLiteral("Yes"), QStringLiteral("No")},
        {"bridge post on close",
            [](IUiQuestions& AAsk) { return AAsk.ConfirmBridgePostBeforeClose(); },
            QStringLiteral("Bridge connection used. Post changes to remote database?"),
            QStringLiteral("1002="), QStringLiteral("No"), QStringLiteral("Yes")},
        {"multi-edit", [](IUiQuestions& AAsk) { return AAsk.ConfirmMultiEdit(3); },
            QStringLiteral("Apply the changes to 3 selected records?"), QStringLiteral("1101="),
            QStringLiteral("Yes"), QStringLiteral("No")},
        {"quick import",
            [](IUiQuestions& AAsk) { return AAsk.ConfirmQuickImport(QStringLiteral("Prices")); },
            QStringLiteral("Are you sure you want to execute import using config \"Prices\" ?"),
            QStringLiteral("2=6|Quick Import"), QStringLiteral("Yes"), QStringLiteral("No")},
        {"add a favourite", [](IUiQuestions& AAsk) { return AAsk.ConfirmFavorites(true); },
            QStringLiteral("Add to favorites?"), QStringLiteral("16="), QStringLiteral("OK"),
            QStringLiteral("Cancel")},
        {"remove a favourite", [](IUiQuestions& AAsk) { return AAsk.ConfirmFavorites(false); },
            QStringLiteral("Remove from favorites?"), QStringLiteral("16="), QStringLiteral("OK"),
            QStringLiteral("Cancel")},
    };
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    const auto stored = [] { return DialogCheckedStateLines().join(u'\n'); };
    // Turns a caption into the expected result: Yes and OK mean true, while No and Cancel mean
    // false.
    const auto agrees = [](const QString& AButton) {
        return AButton == QStringLiteral("Yes") || AButton == QStringLiteral("OK");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with nothing remembered. Without this the answer kept for adding a
        // favourite would answer the removal under the same id, and no box would appear.
        SetDialogCheckedStateLines({});
        // The other answer, though "Don't ask me again" is ticked, is not kept.
        QString text;
        AnswerBox(c.other, true, &text);
        EXPECT_EQ(c.ask(*questions), agrees(c.other));
        EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
        // The box was ticked here too, so a missing line shows that it is the chosen button which
        // decides about storing.
        EXPECT_FALSE(stored().contains(c.id)) << stored().toStdString();
        // Its own answer is, and answers from then on without a box.
        AnswerBox(c.kept, true, &text);
        EXPECT_EQ(c.ask(*questions), agrees(c.kept));
        EXPECT_TRUE(stored().contains(c.id)) << stored().toStdString();
        // No box is expected now, so AnswerBox is not used, as its callback would be left waiting.
        bool shown = false;
        {
            // The timer fires only if the question opens a box and waits in it. It then notes and
            // closes the box, so a mistake fails the test rather than hanging it, and the block's
            // end stops the timer.
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&shown] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    shown = true;
                    box->close();
                }
            });
            watch.start(10);
            EXPECT_EQ(c.ask(*questions), agrees(c.kept));
        }
        EXPECT_FALSE(shown);
    }
    // The answers are held outside the fixture, behind free functions, so they are cleared again
    // after the last case.
    SetDialogCheckedStateLines({});
}

// The wording follows the number of editors: one gives "The product editor has", two give "The
// category and product editors have". Each case presses a different button, so the table covers
// Post, Discard and Cancel once each.
TEST_F(DialogQuestionsTest, TheUnpostedQuestionsNameTheirEditorsAndAnswerByTheirButtons)
{
    struct Case {
        const char* name;
        std::function<TUnpostedChoice(IUiQuestions&)> ask;
        QString text;
        QString button;
        TUnpostedChoice answer;
    };
    const Case cases[] = {
        {"refresh",
            [](IUiQuestions& AAsk) {
                return AAsk.AskUnpostedBeforeRefresh(QStringLiteral("manufacturer"));
            },
            QStringLiteral("The manufacturer editor has changes that are not posted. Post them "
                           "before the list is refreshed?"),
            QStringLiteral("Post"), TUnpostedChoice::Post},
        {"reconnect",
            [](IUiQuestions& AAsk) {
                return AAsk.AskUnpostedBeforeReconnect(
                    {QStringLiteral("category"), QStringLiteral("product")});
            },
            QStringLiteral("The category and product editors have changes that are not posted. "
                           "Post them before reconnecting?"),
            QStringLiteral("Discard"), TUnpostedChoice::Discard},
        {"close",
            [](IUiQuestions& AAsk) {
                return AAsk.AskUnpostedBeforeClose({QStringLiteral("product")});
            },
            QStringLiteral("The product editor has changes that are not posted. Post them "
                           "before the window is closed?"),
            QStringLiteral("Cancel"), TUnpostedChoice::Cancel},
    };
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        // Nothing is ticked here, because this test is about the texts and the three-way answer
        // and not about remembering.
        AnswerBox(c.button, false, &text);
        EXPECT_EQ(c.ask(*questions), c.answer);
        EXPECT_TRUE(text.contains(c.text)) << text.toStdString();
    }
}

TEST_F(DialogQuestionsTest, TheShopImagePickerKeepsOnlyFilesInsideTheShopsImageFolder)
{
    struct Case {
        const char* name;
        QString chosen;  // empty: the dialog is cancelled
        QString expected;
    };
    const QList<Case> cases = {
        {"inside", ImageFolder() + QStringLiteral("/catalog/a.jpg"),
            QStringLiteral("catalog/a.jpg")},
        // Its name starts like the image folder's, but it is another folder.
        {"beside", Home() + QStringLiteral("/images-other/b.jpg"), QString()},
        {"cancelled", QString(), QString()},
    };
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        // Capturing by reference is fine here, since the picker blocks and the callback runs while
        // the case and the flag still exist.
        WhenModal([&](QWidget* AModal) {
            // The cast gives null for any other kind of window. That window is closed so the call
            // can return, and the shown flag then fails the case.
            auto* dialog = qobject_cast<QFileDialog*>(AModal);
            shown = dialog != nullptr;
            if (!dialog) {
                AModal->close();
                return;
            }
            if (c.chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            // QFileDialog makes accept() protected, so it is called through QDialog, where it is
            // public. Being virtual, it still runs the file dialog's own handling of the selected
            // file.
            dialog->selectFile(c.chosen);
            static_cast<QDialog*>(dialog)->accept();  // the button's slot
        });
        // The result is relative to the image folder: images/catalog/a.jpg under the home folder
        // comes back as catalog/a.jpg. A file outside and a cancelled dialog both give an empty
        // string, so a caller cannot tell them apart.
        EXPECT_EQ(questions->PickShopImage(nullptr), c.expected);
        // Two of the three cases expect an empty string, which a picker that never opened would
        // give as well; this check rules that out.
        EXPECT_TRUE(shown);
    }
}

TEST_F(DialogQuestionsTest, AQuestionWithoutItsDialogAnswersNothingAndSaysSoInTheLog)
{
    // Registers an empty set, so the questions made next find no dialog to open.
    RegisterQuestionDialogs({});
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    EXPECT_EQ(questions->AskDropOption(nullptr), doNone);
    // The id passed in is not handed back: without a dialog the selection is empty, just as if
    // nothing had been picked.
    EXPECT_TRUE(questions->PickProducts(nullptr, {42}).isEmpty());
    const QString log = MainLog();
    // Each of the two questions writes its own line, so the silent answers above can still be
    // traced in the log.
    EXPECT_EQ(log.count(QStringLiteral("The dialog of this question is not available")), 2)
        << log.toStdString();
}

}  // namespace

}  // namespace tb
