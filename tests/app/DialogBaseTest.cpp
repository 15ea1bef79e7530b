// The dialog base: running a dialog and its hooks, captions, the footer
// hint, placement, the user-action log, and the run that stays on screen.

#include "AppTestSupport.h"

#include "app/DialogBase.h"
#include "app/FormPlacement.h"
#include "app/UserActionLog.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QScreen>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// Stands in for a real dialog: each hook notes its name in Calls, so a test can compare which
// hooks ran and in what order, and Initialize and Finalize return whatever the two flags say.
class TfmProbeDialog : public TfmDialogBase {
public:
    explicit TfmProbeDialog(const QString& ACaption = QStringLiteral("Edit product"))
        : TfmDialogBase(nullptr, ACaption)
    {
        setObjectName(QStringLiteral("fmProbeDialog"));
    }
    bool InitializeResult = true;
    bool FinalizeResult = true;
    QStringList Calls;

    bool Initialize() override
    {
        Calls << QStringLiteral("Initialize");
        return InitializeResult;
    }
    bool Finalize() override
    {
        Calls << QStringLiteral("Finalize");
        return FinalizeResult;
    }
    void AfterCloseDialog() override { Calls << QStringLiteral("AfterCloseDialog"); }
};

class DialogBaseTest : public AppTest { };

// Finalize runs only when the dialog ends with OK, and only then is the result true.
// AfterCloseDialog runs in every case, even when Initialize fails and the dialog is not shown, so
// cleanup placed there can rely on being called.
TEST_F(DialogBaseTest, ExecuteModRunsHooksByHowTheDialogEnds)
{
    struct Case {
        const char* Name;
        bool Initialize;
        // Receives the dialog while it is on screen and ends it in the way the case names.
        std::function<void(TfmDialogBase*)> End;  // null: never shown
        bool Result;
        QStringList Calls;
    };
    const QStringList all{QStringLiteral("Initialize"), QStringLiteral("Finalize"),
        QStringLiteral("AfterCloseDialog")};
    const QStringList noFinalize{QStringLiteral("Initialize"), QStringLiteral("AfterCloseDialog")};
    const Case cases[] = {
        {"OK", true, [](TfmDialogBase* d) { d->bbOk()->click(); }, true, all},
        {"Ctrl+Enter", true, [](TfmDialogBase* d) { d->acBaseOk()->trigger(); }, true, all},
        {"Cancel", true, [](TfmDialogBase* d) { d->BitBtn2()->click(); }, false, noFinalize},
        {"Escape", true,
            [](TfmDialogBase* d) {
                // sendEvent delivers the key directly and at once, so the case does not depend on
                // the dialog having the keyboard focus.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(d, &esc);
            },
            false, noFinalize},
        {"window closed", true, [](TfmDialogBase* d) { d->close(); }, false, noFinalize},
        {"Initialize fails", false, nullptr, false,
            {QStringLiteral("Initialize"), QStringLiteral("AfterCloseDialog")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TfmProbeDialog dialog;
        dialog.InitializeResult = c.Initialize;
        // The flag is shared and the case is captured by value, so the callback stays valid
        // whenever it runs, even after this pass of the loop.
        auto shown = std::make_shared<bool>(false);
        // When Initialize fails no dialog appears, so no callback is scheduled that would be left
        // waiting for one.
        if (c.End) {
            WhenModal([c, shown](QWidget* modal) {
                *shown = true;
                c.End(static_cast<TfmDialogBase*>(modal));
            });
        }
        // The call blocks until the dialog ends, which is why the callback had to be set up
        // beforehand.
        EXPECT_EQ(dialog.ExecuteMod(), c.Result);
        EXPECT_EQ(dialog.Calls, c.Calls);
        // A std::function converts to true when it holds a target, so the dialog must have been
        // shown exactly in the cases with an End.
        EXPECT_EQ(*shown, bool(c.End));
    }
}

// The dialog is already visible before the run. ExecuteMod then returns false without waiting,
// skips Finalize and leaves the dialog on screen, while Initialize and AfterCloseDialog still run
// as a pair.
TEST_F(DialogBaseTest, ExecuteModOnADialogAlreadyShowingDoesNotFinalize)
{
    TfmProbeDialog dialog;
    dialog.show();
    EXPECT_FALSE(dialog.ExecuteMod()) << "nothing was confirmed by this run";
    EXPECT_EQ(dialog.Calls,
        (QStringList{QStringLiteral("Initialize"), QStringLiteral("AfterCloseDialog")}));
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(DialogBaseTest, FormCaptionAndHelpTopic)
{
    TfmProbeDialog dialog;
    dialog.SetFormCaption(QStringLiteral("Red shirt"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit product - \"Red shirt\""));
    // A blank name brings back the bare caption. The title is thus built anew from the original
    // caption each time, and earlier names do not pile up in it.
    dialog.SetFormCaption(QStringLiteral("   "));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit product"));
    dialog.SetFormDescription(QStringLiteral("Change the product"));
    EXPECT_EQ(dialog.Label2()->text(), QStringLiteral("Change the product"));

    // The probe has no Q_OBJECT of its own, so its meta-object carries the base class's name. That
    // is why the topic is fmDialogBase and not fmProbeDialog.
    EXPECT_EQ(dialog.HelpTopic(), QStringLiteral("fmDialogBase")) << "class name less its T";
    // A name set here takes precedence over the class name. In the encoded tag blanks become plus
    // signs and the brackets stay as they are.
    dialog.HelpStringName = QStringLiteral("Import Products (CSV)");
    EXPECT_EQ(EncodeHelpTopicTag(dialog.HelpTopic()), QStringLiteral("Import+Products+(CSV)"));
    // The slash, ampersand and equals sign would break the link's query and are escaped; the
    // underscore, dot and at sign pass through.
    EXPECT_EQ(
        EncodeHelpTopicTag(QStringLiteral("a/b&c=d_e.f@g")), QStringLiteral("a%2Fb%26c%3Dd_e.f@g"));
    // With an empty help name the class name is used, again without its leading T.
    EXPECT_EQ(
        HelpTopicTag({}, QStringLiteral("TfmStringDialog")), QStringLiteral("fmStringDialog"));
}

TEST_F(DialogBaseTest, FooterHintShowsPlainHintsOnOneLineAndHidesFormattedOnes)
{
    TfmProbeDialog dialog;
    // A child widget reports itself visible only while its window is shown, so the dialog must be
    // up before the hints are checked.
    dialog.show();
    struct Case {
        QString Hint;
        bool Shown;
        QString Text;
    };
    // A line break turns into a blank to keep the hint on one line. Text with tags is hidden
    // altogether rather than shown with its markup, and so is a blank hint.
    const Case cases[] = {
        {QStringLiteral("First line\nsecond line"), true, QStringLiteral("First line second line")},
        {QStringLiteral("Press <b>Apply</b>"), false, {}},
        {QStringLiteral("See <a href=x>help</a>"), false, {}},
        {QStringLiteral("   "), false, {}},
    };
    for (const Case& c : cases) {
        dialog.ApplyApplicationHint(c.Hint);
        EXPECT_EQ(dialog.lbHint()->isVisible(), c.Shown) << c.Hint.toStdString();
        EXPECT_EQ(dialog.imgHint()->isVisible(), c.Shown);
        if (c.Shown) {
            EXPECT_EQ(dialog.lbHint()->text(), c.Text);
        }
    }
    // The last case left the label hidden, so a plain hint that still does not show proves that
    // the switch is respected.
    dialog.ShowBottomHint = false;
    dialog.ApplyApplicationHint(QStringLiteral("ignored"));
    EXPECT_FALSE(dialog.lbHint()->isVisible());
}

TEST_F(DialogBaseTest, UserActionLinesAreWrittenForTheFourEvents)
{
    // The name is set before the dialog is constructed, because the first of the four lines is
    // already about its creation.
    Services->UserName = QStringLiteral("anna");
    {
        // The inner block matters: the fourth line is written when the dialog is destroyed, so the
        // log may be read only after the block ends.
        TfmProbeDialog dialog(QStringLiteral("Export orders"));
        WhenModal([](QWidget* modal) { static_cast<TfmDialogBase*>(modal)->BitBtn2()->click(); });
        dialog.ExecuteMod();
    }
    EXPECT_EQ(Services->TextsOf(QStringLiteral("%AL%")),
        (QStringList{QStringLiteral("User \"anna\" try to create \"Export orders\" dialog form"),
            QStringLiteral("User \"anna\" showing \"Export orders\" dialog form"),
            QStringLiteral("User \"anna\" closing \"Export orders\" dialog form"),
            QStringLiteral("User \"anna\" destroying \"Export orders\" dialog form")}));
}

TEST_F(DialogBaseTest, PlacementIsFittedToTheDesktop)
{
    const QRect desk = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    {
        TfmProbeDialog big;
        // The dialog is larger than the desktop both ways, so it is cut to the desktop's size and
        // moved to its corner.
        big.resize(desk.width() + 300, desk.height() + 100);
        big.show();
        EXPECT_EQ(big.pos(), QPoint(0, 0));
        EXPECT_EQ(big.size(), desk.size());
    }
    {
        TfmProbeDialog off;
        off.resize(300, 200);
        // The dialog would fit but starts 50 pixels beyond the right edge; it is brought back to x
        // = 0 and not merely pushed inside that edge.
        off.move(desk.width() + 50, 20);
        off.show();
        EXPECT_EQ(off.x(), 0);
    }
}

TEST_F(DialogBaseTest, StoredPlacementIsUsedOnlyWhenNeedRestoreDialogFormIsOn)
{
    {
        TfmProbeDialog dialog;
        dialog.show();
        // The size is changed after show(), so that the placement applied on showing does not
        // overwrite it. Ending with OK then stores 420 by 260 for the next dialog.
        dialog.resize(420, 260);
        dialog.move(30, 40);
        dialog.bbOk()->click();
    }
    {
        TfmProbeDialog dialog;
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(420, 260));
    }
    // The stored size still exists at this point; with the setting off it is passed over and the
    // dialog opens in its designed 706 by 294.
    ManagerSettings().SetBooleanSettings(QStringLiteral("NeedRestoreDialogForm"), false);
    TfmProbeDialog designed;
    designed.show();
    EXPECT_EQ(designed.size(), QSize(706, 294));
}

TEST_F(DialogBaseTest, ExecuteModWithoutCloseKeepsTheDialogUpUntilCloseMod)
{
    QWidget main;
    main.show();
    TfmProbeDialog dialog;
    int runs = 0;
    // The caller loops while its work asks for corrections, then closes.
    for (;;) {
        // The run below blocks until OK is pressed, so the click is scheduled before each run.
        // Naming the dialog as context cancels the click if the dialog is gone.
        QTimer::singleShot(30, &dialog, [&dialog] { dialog.bbOk()->click(); });
        const bool ok = dialog.ExecuteModWithoutClose();
        ++runs;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(dialog.isVisible()) << "stays on screen after OK";
        EXPECT_FALSE(main.isEnabled()) << "the other windows stay disabled";
        if (runs == 2)
            break;
    }
    dialog.CloseMod();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(main.isEnabled());
    // Each confirmed run calls Finalize, so two runs give two calls although the dialog closes
    // only once.
    EXPECT_EQ(dialog.Calls.count(QStringLiteral("Finalize")), 2);

    TfmProbeDialog neverRun;
    neverRun.CloseMod();  // nothing to end: no effect
    EXPECT_FALSE(neverRun.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(DialogBaseTest, EventLoopEndingDuringExecuteModWithoutCloseRestoresWindows)
{
    QWidget main;
    main.show();
    TfmProbeDialog dialog;
    bool ran = false;
    // Starts as true so that the false checked below can only come from the call itself; ran shows
    // that the call returned at all.
    bool result = true;
    // As in the program: the dialog waits inside the application's loop,
    // and the application is told to quit while it waits; quitting closes
    // the windows first. (An exit asked for outside that loop would stay
    // pending until the next one starts, and every wait until then would
    // end at once.)
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(30, [] { QCoreApplication::quit(); });
        result = dialog.ExecuteModWithoutClose();
        ran = true;
    });
    // Should the quit be lost, the test still ends (and fails).
    QTimer guard;
    // Ends the loop with code 1 after five seconds, while a normal quit gives 0, so the check on
    // exec() tells the two apart.
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the quit went through";
    EXPECT_TRUE(ran);
    EXPECT_FALSE(result);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(main.isEnabled());

    QElapsedTimer waited;
    waited.start();
    // A leftover exit request would end this wait at once. The limit of 40 for a wait of 50 leaves
    // room for timer inaccuracy.
    Spin(50);
    EXPECT_GE(waited.elapsed(), 40) << "later waits wait again";
}

TEST_F(DialogBaseTest, DialogFreedWhileItWaitsEndsTheWaitSafely)
{
    QWidget main;
    main.show();
    // The dialog lives on the heap because a timer deletes it in the middle of its own wait. The
    // QPointer turns null on deletion and shows that this happened.
    auto* dialog = new TfmProbeDialog();
    QPointer<TfmProbeDialog> guard(dialog);
    QTimer::singleShot(30, [dialog] { delete dialog; });
    // The object no longer exists when this call returns, so after its wait the method must not
    // touch members before checking that the dialog is still there.
    EXPECT_FALSE(dialog->ExecuteModWithoutClose());
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(main.isEnabled()) << "the disabled windows come back";

    // The same deletion during the ordinary modal run, which must also come back with false.
    auto* modal = new TfmProbeDialog();
    QTimer::singleShot(30, [modal] { delete modal; });
    EXPECT_FALSE(modal->ExecuteMod());
}

}  // namespace

}  // namespace tb
