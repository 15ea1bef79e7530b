// Message boxes, countdown buttons, remembered answers, silent mode,
// desktop alerts and control highlights.

#include "AppTestSupport.h"

#include "app/HTMLMessageDialog.h"
#include "app/HighlightControl.h"
#include "app/JvDesktopAlertEx.h"
#include "app/KqControlCountdownTimer.h"
#include "app/MessageDialogEx.h"
#include "app/MessageDialogs.h"
#include "app/ServiceContainers.h"
#include "foundation/ConstantStorage.h"
#include "foundation/FormatConverter.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// Drives the message routines from the outside. A blocking call needs someone to press a button,
// so a test first registers a WhenModal callback, then makes the call; the callback inspects the
// box inside its modal loop, clicks, and the call returns the answer. Alerts and highlights do not
// block and are checked directly after the call. The tests share process-wide state: the list of
// shown alerts, the DialogCheckedState setting and the translated dialog texts. A test that
// changes one of these has to start from a known value or put it back.
class MessageDialogsTest : public AppTest {
protected:
    void TearDown() override
    {
        // An alert stays on screen after the test body ends, and ShownAlerts() is static, so a
        // leftover would be counted by a later test that expects exactly one alert.
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            delete alert;
        // Comes last, so the alerts are gone before the base fixture takes down what it set up.
        AppTest::TearDown();
    }
};

// Looks up by object name, which is the button's kind ("Yes", "No", "Cancel") and not its caption,
// so it also finds buttons with custom captions. The result is null for a kind the box was not
// given; callers use it unchecked, so ask only for buttons that were requested.
QPushButton* ButtonOf(QWidget* ABox, const char* AName)
{
    return ABox->findChild<QPushButton*>(QLatin1String(AName));
}

// Steps the timer by hand through ExecuteNow(), so ten ticks take no real waiting time. Nobody
// clicks in the callback: the mrNo that exec() returns can only come from the countdown itself
// pressing the button.
TEST_F(MessageDialogsTest, CountdownButtonCountsDownAndPressesNoAfterItsTicks)
{
    // The timeout belongs to one button and not to the box: No shows its remaining count from the
    // start, Yes keeps its plain caption.
    auto box = CreateMessageDialogEx(QStringLiteral("Overwrite the stored configuration?"),
        TMsgDlgType::mtConfirmation,
        {TMsgDlgBtn::mbYes, TMsgDlgBtnEx(TMsgDlgBtn::mbNo).SetTimeout(10)});
    QPushButton* no = box->Button(TMsgDlgBtn::mbNo);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(no->text(), QStringLiteral("&No (10)"));
    EXPECT_EQ(box->Button(TMsgDlgBtn::mbYes)->text(), QStringLiteral("&Yes"));

    QStringList captions;
    WhenModal([&captions](QWidget* modal) {
        SaveScreenshot(modal, QStringLiteral("countdown-message-box"));
        auto* timer = modal->findChild<TKqControlCountdownTimer*>();
        ASSERT_NE(timer, nullptr);
        EXPECT_TRUE(timer->isActive()) << "the countdown runs while the box is shown";
        // The timer may disappear as a result of a tick. The guard then becomes null and ends the
        // loop instead of letting it call a deleted object.
        QPointer<TKqControlCountdownTimer> guard(timer);
        for (int tick = 0; tick < 10 && guard; ++tick) {
            guard->ExecuteNow();
            captions << modal->findChild<QPushButton*>(QStringLiteral("No"))->text();
        }
    });
    EXPECT_EQ(box->exec(), mrNo);
    // Captions are read after each tick: index 0 holds the 9 left after the first tick, index 8
    // the 1 left after the ninth. The tenth tick is the one that presses No, so its caption is not
    // checked.
    ASSERT_EQ(captions.size(), 10);
    EXPECT_EQ(captions.first(), QStringLiteral("&No (9)"));
    EXPECT_EQ(captions.at(8), QStringLiteral("&No (1)"));
    QApplication::processEvents();  // the timer frees itself after its tick
    // Outside a running event loop processEvents() does not carry out deleteLater(), so the
    // deferred deletes are sent explicitly. Without this the timer would still be found as a child
    // of the box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(box->findChild<TKqControlCountdownTimer*>(), nullptr);
    EXPECT_EQ(no->text(), QStringLiteral("&No")) << "the caption comes back when the timer goes";
}

// No default is passed, so the box picks one: the first OK or Yes in array order, and Retry when
// neither is there. No, OK, Yes gives OK while Yes, OK gives Yes, so position decides between the
// two and not the kind.
TEST_F(MessageDialogsTest, DefaultButtonIsFirstOkOrYesElseRetry)
{
    struct Case {
        TMsgDlgBtnExArray Buttons;
        const char* Default;
    };
    const Case cases[] = {
        {{TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbRetry}, "Retry"},
        {{TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbYes}, "OK"},
        {{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbOK}, "Yes"},
    };
    for (const Case& c : cases) {
        auto box = CreateMessageDialogEx(QStringLiteral("Text"), TMsgDlgType::mtWarning, c.Buttons);
        const auto buttons = box->findChildren<QPushButton*>();
        // Collects the names of all default buttons, so a box with two defaults, or with none,
        // fails as well as one with the wrong default.
        QStringList defaults;
        for (QPushButton* button : buttons) {
            if (button->isDefault())
                defaults << button->objectName();
        }
        EXPECT_EQ(defaults, QStringList{QLatin1String(c.Default)});
    }
}

// No is passed before Yes on purpose: a layout by kind would put Yes first. The width of this
// short box then serves as the baseline for the one with the long caption.
TEST_F(MessageDialogsTest, ButtonsFollowArrayOrderAndLongCaptionsWidenTheBox)
{
    auto plain = CreateMessageDialogEx(QStringLiteral("Save?"), TMsgDlgType::mtConfirmation,
        {TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes});
    const int plainWidth = plain->width();
    EXPECT_LT(plain->Button(TMsgDlgBtn::mbNo)->x(), plain->Button(TMsgDlgBtn::mbYes)->x())
        << "laid out in array order, not kind order";

    const QString longCaption = QStringLiteral("Save the changes to every selected product now");
    auto box = CreateMessageDialogEx(QStringLiteral("Save?"), TMsgDlgType::mtConfirmation,
        {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, longCaption), TMsgDlgBtn::mbNo});
    QPushButton* yes = box->Button(TMsgDlgBtn::mbYes);
    EXPECT_EQ(yes->text(), longCaption);
    // The button has to hold the whole text in its own font plus 18 pixels of room, so a long
    // translated caption is not cut off.
    EXPECT_GE(yes->width(), yes->fontMetrics().horizontalAdvance(longCaption) + 18);
    EXPECT_GT(box->width(), plainWidth);
    QPushButton* no = box->Button(TMsgDlgBtn::mbNo);
    EXPECT_GE(no->x(), yes->x() + yes->width()) << "the buttons do not overlap";
    EXPECT_LE(no->x() + no->width(), box->width());
    // Centred means equal margins: the space left of the first button equals the space right of
    // the last. In a box 400 wide, a row from 50 to 350 leaves 50 on both sides.
    EXPECT_EQ(yes->x(), box->width() - (no->x() + no->width())) << "the row is centred";
}

// A remembered answer is one line, "id=result|name": 21=6|Clear cache says dialog 21 was answered
// with 6, mrYes; 7 is mrNo. Each row sets the stored lines, answers the box once and compares the
// complete list afterwards.
TEST_F(MessageDialogsTest, CheckedStateRemembersAnswersButNeverCancel)
{
    // SaveOnly limits which answer may be stored: -1 sets no limit, mrYes stores nothing but Yes.
    // Before and After hold the whole list and not just the line of dialog 21, so damage to other
    // lines shows up too.
    struct Case {
        const char* Name;
        bool Check;
        const char* Press;
        int SaveOnly;
        QStringList Before;
        QStringList After;
    };
    // The "?" stands where the result number belongs. A valid number would be returned without
    // showing a box, and the callback that answers it would have nothing to act on; the unreadable
    // value lets a line exist beforehand and still brings up the box.
    const Case cases[] = {
        {"checked Yes is stored", true, "Yes", -1, {}, {QStringLiteral("21=6|Clear cache")}},
        {"unchecked answer deletes the line", false, "No", -1, {QStringLiteral("21=?|Clear cache")},
            {}},
        {"checked Cancel is not stored", true, "Cancel", -1, {}, {}},
        {"save-only Yes, No answered: line deleted", true, "No", mrYes,
            {QStringLiteral("21=?|Clear cache")}, {}},
        {"save-only Yes, Yes answered: stored", true, "Yes", mrYes, {},
            {QStringLiteral("21=6|Clear cache")}},
        {"other dialogs' lines stay", true, "No", -1, {QStringLiteral("5=6|Other")},
            {QStringLiteral("5=6|Other"), QStringLiteral("21=7|Clear cache")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetDialogCheckedStateLines(c.Before);
        WhenModal([&c](QWidget* modal) {
            auto* check = modal->findChild<QCheckBox*>(QStringLiteral("cbSaveDialogState"));
            ASSERT_NE(check, nullptr);
            EXPECT_EQ(check->text(), QStringLiteral("Don't ask me again"));
            // The box opens unchecked even in the rows where a line for this dialog already
            // exists.
            EXPECT_FALSE(check->isChecked());
            // Has to happen before the click, because the click ends the dialog and the state of
            // the check box decides what becomes of the stored line.
            check->setChecked(c.Check);
            ButtonOf(modal, c.Press)->click();
        });
        const int result = MessageDlgCheckedState(21, QStringLiteral("Clear the image cache?"),
            QStringLiteral("Clear cache"),
            MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo)
                | MsgDlgButton(TMsgDlgBtn::mbCancel),
            TMsgDlgBtn::mbYes, TMsgDlgType::mtConfirmation, c.SaveOnly);
        EXPECT_NE(result, mrNone);
        // In the save-only row answered with No, 7 is not the permitted 6, so nothing is stored
        // and the old line goes, although the box was checked. In the last row the line of dialog
        // 5 stays in front and the new one is added behind it.
        EXPECT_EQ(DialogCheckedStateLines(), c.After);
    }
}

TEST_F(MessageDialogsTest, StoredAnswerIsReturnedWithoutShowingAndTextFormRoundTrips)
{
    // The setting is a single string in which a line break is written out as backslash, r,
    // backslash, n. The three lines are a valid one, one without a number, and one without the
    // "|".
    ManagerSettings().SetSettings(
        QStringLiteral("DialogCheckedState"), QStringLiteral("17=6|\\r\\n18=x|Broken\\r\\n19=7"));
    EXPECT_EQ(DialogCheckedStateLines(),
        (QStringList{
            QStringLiteral("17=6|"), QStringLiteral("18=x|Broken"), QStringLiteral("19=7")}));
    // No callback is registered for this call. The stored 6 has to be returned without a box,
    // since nobody would be there to press its button.
    EXPECT_EQ(MessageDlgCheckedState(17, QStringLiteral("Go?"), {},
                  MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo),
                  TMsgDlgBtn::mbYes, TMsgDlgType::mtConfirmation),
        mrYes);

    // A value that is no number before "|" (and one without "|") shows the box.
    for (int id : {18, 19}) {
        // For id 19 the stored 7 equals the mrNo clicked below, so the result alone could not tell
        // a stored answer from a given one. The flag proves that the box really came up.
        bool shown = false;
        WhenModal([&shown](QWidget* modal) {
            shown = true;
            ButtonOf(modal, "No")->click();
        });
        EXPECT_EQ(MessageDlgCheckedState(id, QStringLiteral("Go?"), QStringLiteral("Go"),
                      MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo),
                      TMsgDlgBtn::mbYes, TMsgDlgType::mtConfirmation),
            mrNo);
        EXPECT_TRUE(shown) << id;
    }
    // Answered without the check box: those lines are gone; the rest stays,
    // written back with the four-character line breaks.
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("DialogCheckedState")),
        QStringLiteral("17=6|"));
    SetDialogCheckedStateLines({QStringLiteral("1=6|A"), QStringLiteral("2=7|B")});
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("DialogCheckedState")),
        QStringLiteral("1=6|A\\r\\n2=7|B"));
}

// Each row calls one routine and expects three things: no modal box, one log line under the given
// method name, and one alert. The log line puts "Silent", the kind and "Message:" before the text,
// while the alert carries the bare text.
TEST_F(MessageDialogsTest, SilentModeTurnsSimpleMessagesIntoLogLinesAndAlerts)
{
    Services->EnableSilentMode();
    struct Case {
        std::function<void()> Show;
        const char* Method;
        const char* Line;
        const char* AlertText;
    };
    // The method name is matched as logged: ShowHintWarning is found under a name without
    // parentheses, the others under one with them. Its title "Field" appears neither in the log
    // line nor in the alert text.
    const Case cases[] = {
        {[] { ShowMessageWarning(QStringLiteral("Disk almost full")); }, "ShowMessageCustom()",
            "Silent Warning Message: Disk almost full", "Disk almost full"},
        {[] { ShowMessageError(QStringLiteral("Upload failed")); }, "ShowMessageCustom()",
            "Silent Error Message: Upload failed", "Upload failed"},
        {[] { ShowMessageInformation(QStringLiteral("Done")); }, "ShowMessageCustom()",
            "Silent Information Message: Done", "Done"},
        {[] { ShowMessageInfoWithHelpButton(QStringLiteral("See help"), [] {}); },
            "ShowMessageInfoWithHelpButton()", "Silent Information Message: See help", "See help"},
        {[] { ShowHintWarning(nullptr, QStringLiteral("Field"), QStringLiteral("Required")); },
            "ShowMessageCustom", "Silent Warning Message: Required", "Required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        // Alerts and log lines of the previous row have to go first, since the checks below expect
        // exactly one of each.
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            delete alert;
        Services->Lines.clear();
        // Held by a shared pointer that the callback copies, so the flag stays valid for as long
        // as the watcher keeps the callback.
        auto modalSeen = std::make_shared<bool>(false);
        WhenModal(
            [modalSeen](QWidget* modal) {
                *modalSeen = true;
                // Hidden and not closed, because a message box may refuse close(), as the
                // confirmation test below shows. An unexpected box then fails the test instead of
                // blocking it.
                modal->hide();
            },
            5);
        c.Show();
        Spin(80);  // lets the watcher run out
        EXPECT_FALSE(*modalSeen) << "no modal box in silent mode";
        EXPECT_EQ(Services->TextsOf(QLatin1String(c.Method)), QStringList{QLatin1String(c.Line)});
        const auto alerts = TJvDesktopAlertEx::ShownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first()->MessageText(), QLatin1String(c.AlertText));
        EXPECT_EQ(alerts.first()->DisplayTime(), 5000);
    }
}

// A confirmation needs an answer, so silent mode must not replace it with an alert. Yes gives
// true; Escape counts as No and gives false.
TEST_F(MessageDialogsTest, ConfirmationStaysModalInSilentModeAndEscapePressesNo)
{
    Services->EnableSilentMode();
    bool shown = false;
    WhenModal([&shown](QWidget* modal) {
        shown = true;
        EXPECT_TRUE(modal->windowFlags() & Qt::WindowStaysOnTopHint);
        modal->close();  // refused: only a button closes it
        EXPECT_TRUE(modal->isVisible());
        // Sent straight to the dialog, so the test does not depend on which window has the
        // keyboard focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &escape);
    });
    EXPECT_FALSE(ShowConfirmation(QStringLiteral("Delete 12 products?")));
    EXPECT_TRUE(shown);

    // The second call passes no text, so the box falls back to its standard question. Its
    // countdown of 3 sits on No, the default button; Yes is clicked before any tick can press No.
    WhenModal([](QWidget* modal) {
        auto* label = modal->findChild<QLabel*>(QStringLiteral("Message"));
        EXPECT_EQ(label->text(), QStringLiteral("Are you sure?"));
        auto* no = ButtonOf(modal, "No");
        EXPECT_TRUE(no->isDefault());
        EXPECT_EQ(no->text(), QStringLiteral("&No (3)")) << "the default button counts down";
        ButtonOf(modal, "Yes")->click();
    });
    EXPECT_TRUE(ShowConfirmation({}, true, 3));
}

// Both texts are far too big for an alert: 200 wide letters run into the width limit of 600, 20
// lines into the height limit of 150. The later alert is placed above the earlier one.
TEST_F(MessageDialogsTest, AlertSizeIsCappedAndHeaderDefaults)
{
    TJvDesktopAlertEx* wide = ShowDesktopAlertInformation(QString(200, QLatin1Char('W')));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->width(), 600);
    EXPECT_EQ(wide->Header(), QStringLiteral("Tillbay Notification"));
    TJvDesktopAlertEx* tall = ShowDesktopAlert(
        QStringList(20, QStringLiteral("line")).join(QLatin1Char('\n')), QStringLiteral("Backup"));
    EXPECT_EQ(tall->height(), 150);
    EXPECT_EQ(tall->Header(), QStringLiteral("Backup"));
    EXPECT_LT(tall->geometry().bottom(), wide->geometry().top()) << "stacked, not overlapping";

    int clicks = 0;
    TJvDesktopAlertEx* clickable =
        ShowDesktopAlertWarning(QStringLiteral("Click me"), {}, 5, [&clicks] { ++clicks; });
    QPointer<TJvDesktopAlertEx> guard(clickable);
    // The click handler reacts to the release of the button, so this single event is enough and no
    // press is sent before it.
    QMouseEvent press(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(clickable, &press);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(clickable->Closed());
    EXPECT_FALSE(TJvDesktopAlertEx::ShownAlerts().contains(clickable));
    // A clicked alert leaves ShownAlerts() at once while the object lives on, so TearDown would
    // not find it. The guard makes this delete harmless if the alert has already gone.
    delete guard.data();  // its own free comes a second later
}

// Three flashes take 3 * 2 + 1 = 7 ticks: drawn on 1, 3 and 5, erased on 2, 4 and 6, freed on 7.
// After the sixth tick the highlight is still listed, with nothing drawn.
TEST_F(MessageDialogsTest, HighlightDrawsOnOddTicksErasesOnEvenAndFreesItselfOnTheSeventh)
{
    QWidget host;
    host.resize(200, 100);
    auto* field = new QWidget(&host);
    field->setGeometry(10, 10, 120, 30);
    host.show();
    THighlightControl* highlight = HighlightControl(field, 3, 100, Qt::red);
    // Its own timer could add ticks between the manual ones and shift the drawn and erased frames.
    highlight->stop();  // stepped by hand
    QPointer<THighlightControl> guard(highlight);
    QList<bool> frames;
    for (int tick = 1; tick <= 6; ++tick) {
        highlight->OnHighlightTimer();
        frames << highlight->FrameShown();
    }
    EXPECT_EQ(frames, (QList<bool>{true, false, true, false, true, false}));
    EXPECT_TRUE(THighlightControlList::Instance().Items().contains(highlight));
    highlight->OnHighlightTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(THighlightControlList::Instance().Items().contains(highlight));

    // A second highlight on the same control is added beside the first and does not replace it. No
    // events are processed in between, so both are still listed when they are counted.
    HighlightControl(field);
    HighlightControl(field);
    EXPECT_EQ(THighlightControlList::Instance().Items().size(), 2);
    THighlightControlList::FreeAllHighlightControl();
    EXPECT_TRUE(THighlightControlList::Instance().Items().isEmpty());
}

// A button set keeps no order, so captions are handed out by kind: Yes takes the first, No the
// second, although Cancel is named first in the call. Cancel is left without an entry and keeps
// its standard caption.
TEST_F(MessageDialogsTest, ButtonSetCaptionsGoInKindOrder)
{
    WhenModal([](QWidget* modal) {
        EXPECT_EQ(ButtonOf(modal, "Yes")->text(), QStringLiteral("Keep"));
        EXPECT_EQ(ButtonOf(modal, "No")->text(), QStringLiteral("Drop"));
        EXPECT_EQ(ButtonOf(modal, "Cancel")->text(), QStringLiteral("Cancel"));
        ButtonOf(modal, "No")->click();
    });
    EXPECT_EQ(
        MessageDlgExButtons(QStringLiteral("Keep the local copy?"), TMsgDlgType::mtConfirmation,
            MsgDlgButton(TMsgDlgBtn::mbCancel) | MsgDlgButton(TMsgDlgBtn::mbNo)
                | MsgDlgButton(TMsgDlgBtn::mbYes),
            {QStringLiteral("Keep"), QStringLiteral("Drop")}),
        mrNo);
}

// Translation takes two steps: ApplyTranslation() loads the texts into the shared storage, and
// TranslateVclDialogTexts() carries them over to the dialogs. The test checks the state after each
// step, then undoes both, because these texts are global.
TEST_F(MessageDialogsTest, StandardCaptionsAndTitlesComeFromTheSharedTextsOfTheLanguage)
{
    TConstantStorage* shared = SharedStringConstantsData().SharedConstants;
    // A language file for the shared texts: the button captions in German.
    const QHash<QString, QString> german = {
        {QStringLiteral("App_SMsgDlgYes"), QStringLiteral("&Ja")},
        {QStringLiteral("App_SMsgDlgNo"), QStringLiteral("&Nein")},
        {QStringLiteral("App_SMsgDlgCancel"), QStringLiteral("Abbrechen")},
        {QStringLiteral("App_SMsgDlgClose"), QStringLiteral("&Schlie\u00dfen")}};
    QString file = QLatin1Char('[') + shared->SectionName() + QStringLiteral("]\n");
    for (const QString& line : shared->LanguageSourceLines()) {
        // "name=00000012,text": the entry's name and its translation id.
        const QString name = line.section(QLatin1Char('='), 0, 0);
        if (!german.contains(name))
            continue;
        // toInt() drops the leading zeros: "App_SMsgDlgYes=00000012,..." would give id 12 and the
        // file line "12=&Ja". Entries are matched by id in the file, so the name serves only to
        // find it.
        const int id = line.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0).toInt();
        file += QStringLiteral("%1=%2\n").arg(id).arg(german.value(name));
    }
    // Builds a new box for each check, so its captions and title reflect the texts in force at
    // that moment.
    auto box = [] {
        return CreateMessageDialogEx(QStringLiteral("Delete the product?"),
            TMsgDlgType::mtConfirmation,
            {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel, TMsgDlgBtn::mbClose});
    };
    auto captions = [](const TKqMessageDialog& ABox) {
        return QStringList{ABox.Button(TMsgDlgBtn::mbYes)->text(),
            ABox.Button(TMsgDlgBtn::mbNo)->text(), ABox.Button(TMsgDlgBtn::mbCancel)->text(),
            ABox.Button(TMsgDlgBtn::mbClose)->text()};
    };
    const QStringList english = {QStringLiteral("&Yes"), QStringLiteral("&No"),
        QStringLiteral("Cancel"), QStringLiteral("&Close")};

    shared->ApplyTranslation(ParseTranslationSections(file));
    EXPECT_EQ(captions(*box()), english) << "built-in texts until they are translated";
    EXPECT_EQ(box()->windowTitle(), QStringLiteral("Confirm"));
    TranslateVclDialogTexts(QStringLiteral("  "));
    EXPECT_EQ(captions(*box()), english) << "a blank program name changes nothing";

    // The program name becomes the title in place of the one for the kind of message, so a
    // confirmation and an error box now carry the same title.
    TranslateVclDialogTexts(QStringLiteral("Tillbay"));
    EXPECT_EQ(captions(*box()),
        (QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nein"), QStringLiteral("Abbrechen"),
            QStringLiteral("&Schlie\u00dfen")}));
    EXPECT_EQ(box()->windowTitle(), QStringLiteral("Tillbay"));
    EXPECT_EQ(CreateMessageDialogEx(QStringLiteral("x"), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK})
                  ->windowTitle(),
        QStringLiteral("Tillbay"));
    EXPECT_EQ(MsgDlgBtnCaption(TMsgDlgBtn::mbOK), QStringLiteral("OK")) << "untranslated entry";
    // Returns the text of the error, or an empty string when nothing was thrown, so a conversion
    // that wrongly succeeds fails the comparison.
    auto conversionError = [](const std::function<void()>& AConvert) {
        try {
            AConvert();
        } catch (const tb::EFormatConverter& e) {
            return e.message();
        }
        return QString();
    };
    const tb::TInvariantConvertion& invariant = tb::TInvariantConvertion::Instance();
    // The same call also replaces the texts of conversion errors. The German file has no entries
    // for them, so they appear in the English of the shared texts, which still differs from the
    // built-in wording checked at the end.
    EXPECT_EQ(conversionError([&] { invariant.StrToInt(QStringLiteral("x")); }),
        QStringLiteral("Cannot convert \"x\" to integer"));
    EXPECT_EQ(conversionError([&] { invariant.StrToCurr(QStringLiteral("y")); }),
        QStringLiteral("Cannot convert \"y\" to float"));
    EXPECT_EQ(conversionError([&] { invariant.StrToDate(QStringLiteral("z")); }),
        QStringLiteral("Cannot convert \"z\" to date/datetime"));

    // Back to English: the next translation puts the texts back.
    shared->ApplyTranslation(nullptr);
    TranslateVclDialogTexts(QStringLiteral("Tillbay"));
    EXPECT_EQ(captions(*box()), english);

    // Going back to English leaves the program name as title and the shared error texts in place.
    // Restore() brings back the built-in ones; without it later tests would see the changed titles
    // and messages.
    TResourceStrings::Restore();
    EXPECT_EQ(box()->windowTitle(), QStringLiteral("Confirm"));
    EXPECT_EQ(conversionError([&] { invariant.StrToInt(QStringLiteral("x")); }),
        QStringLiteral("'x' is not a valid integer value"));
}

TEST_F(MessageDialogsTest, ServiceContainerMessagesGoThroughTheMessageRoutines)
{
    TCommonUtilsMethodsContainer common;
    // Milliseconds are cut to whole seconds and not rounded: 2500 gives 2 seconds, so 2000, and
    // 999 gives 0.
    struct AlertCase {
        quint16 Milliseconds;
        int DisplayTime;
    };
    for (const AlertCase& c : {AlertCase{2500, 2000}, AlertCase{999, 0}}) {
        SCOPED_TRACE(c.Milliseconds);
        for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
            delete alert;
        common.ShowAlertMessage(QStringLiteral("Backup done"), c.Milliseconds);
        const auto alerts = TJvDesktopAlertEx::ShownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first()->DisplayTime(), c.DisplayTime) << "whole seconds";
        EXPECT_EQ(alerts.first()->Header(), QStringLiteral("Tillbay Notification"));
    }

    const TMsgDlgButtons yesNo = MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo);
    // The stored answer is Yes while the call names No as default, so mrYes can only come from the
    // stored line.
    SetDialogCheckedStateLines({QStringLiteral("17=6|")});
    EXPECT_EQ(common.MessageDlgWithCB(17, QStringLiteral("Post the changes?"), QStringLiteral("x"),
                  QString(), yesNo, TMsgDlgBtn::mbNo, TMsgDlgType::mtWarning, -1, nullptr),
        mrYes)
        << "a remembered answer, without a box";

    auto title = std::make_shared<QString>();
    WhenModal([title](QWidget* modal) {
        *title = modal->windowTitle();
        auto* remember = modal->findChild<QCheckBox*>(QStringLiteral("cbSaveDialogState"));
        ASSERT_NE(remember, nullptr);
        remember->setChecked(true);
        ButtonOf(modal, "No")->click();
    });
    // The type passed is a warning and the third argument is "x", yet neither shows in the title.
    // The fourth argument is the name that ends up behind the "|" of the stored line, after id 18
    // and 7 for mrNo.
    EXPECT_EQ(common.MessageDlgWithCB(18, QStringLiteral("Post the changes?"), QStringLiteral("x"),
                  QStringLiteral("PostChanges"), yesNo, TMsgDlgBtn::mbNo, TMsgDlgType::mtWarning,
                  -1, nullptr),
        mrNo);
    EXPECT_EQ(*title, QStringLiteral("Confirm")) << "always a confirmation box";
    EXPECT_TRUE(DialogCheckedStateLines().contains(QStringLiteral("18=7|PostChanges")));

    auto shown = std::make_shared<QString>();
    WhenModal([shown](QWidget* modal) {
        auto* dialog = qobject_cast<TfmHTMLMessageDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "the HTML message dialog, not a plain box";
        *shown = dialog->windowTitle();
        dialog->bbOk()->click();
    });
    common.ShowHTMLMessage(QStringLiteral("<b>Bridge</b> refused"), QStringLiteral("Bridge reply"),
        QStringLiteral("Reply"), QString(), nullptr);
    EXPECT_EQ(*shown, QStringLiteral("Bridge reply"));
}

}  // namespace

}  // namespace tb
