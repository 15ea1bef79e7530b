// Frames (names, captions, parent sizing, visibility), the reconnect
// handlers, and MDI child windows (refresh hold, refresh on activation,
// saved window state, the user-action log).

#include "AppTestSupport.h"

#include "app/ChildBase.h"
#include "app/CustomBaseFrame.h"
#include "app/ReconnectHandlers.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Drives frames, reconnect handlers and MDI children through probe subclasses that record which
// virtual hooks ran. The frame tests make a frame with CreateBaseFrame, act on it or its window,
// and compare the title, the panel size or the event log. The child tests make forms with
// TfmChildBase::Create, which ties each one to a TUiServices context and runs its first
// re-initialisation. Both kinds of child and the plain handler owners end up in one shared handler
// list, so the fixture empties that list after each test.
class TFrameProbe : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameProbe(QWidget* AParent = nullptr) : TCustomBaseFrame(AParent) { }
    QStringList Events;
    int UsualHeight = 40;

protected:
    void DoFrameShow() override { Events << QStringLiteral("show"); }
    void DoFrameHide() override { Events << QStringLiteral("hide"); }
};

class FrameAndChildTest : public AppTest {
protected:
    // The reconnect test ends with handlers for a.Other and c still listed, although both objects
    // were locals of the test body and are gone by now. Without this clearing, the next
    // RunReconnectHandlers in another test would call into them.
    void TearDown() override
    {
        TReconnectHandlers::Clear();
        AppTest::TearDown();
    }
};

// Each frame sits in a panel of its own, yet the numbers run on from 1 to 3, so a name is made
// unique within the form and not within the direct parent. The stem is the class name without its
// leading T.
TEST_F(FrameAndChildTest, FramesOfOneClassGetNumberedNames)
{
    QWidget form;
    form.setObjectName(QStringLiteral("fmPreferences"));
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QWidget(&form);
        names << TCustomBaseFrame::CreateBaseFrame<TFrameProbe>(&form, panel)->objectName();
    }
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("FrameProbe1"), QStringLiteral("FrameProbe2"),
            QStringLiteral("FrameProbe3")}));
    // With no owner there are no names to clash with, so the number starts at 1 although the form
    // above already has a FrameProbe1.
    EXPECT_EQ(TCustomBaseFrame::UniqueComponentName(nullptr, QStringLiteral("FrameProbe")),
        QStringLiteral("FrameProbe1"));
}

TEST_F(FrameAndChildTest, SetParentCaptionQuotesTheEntityName)
{
    QWidget window;
    auto* frame = TCustomBaseFrame::CreateBaseFrame<TFrameProbe>(&window);
    frame->SetParentCaption(QStringLiteral("Product"), QStringLiteral("Red shirt"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Product - \"Red shirt\""));
    // A name of blanks counts as empty: neither the dash nor the quotes are added.
    frame->SetParentCaption(QStringLiteral("Product"), QStringLiteral("  "));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Product"));
    QStringList seen;
    frame->OnSetParentCaption = [&seen](const QString& a, const QString& b) { seen << a << b; };
    frame->SetParentCaption(QStringLiteral("Order"), QStringLiteral("17"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Order"), QStringLiteral("17")}));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Product"))
        << "the handler replaces the default";
}

TEST_F(FrameAndChildTest, ParentTakesTheLayoutsUsualSizeFromSevenPixels)
{
    // The heights lie on both sides of the limit: 6 is ignored and the panel keeps its 100, while
    // 7 and 48 become the panel's height.
    for (int height : {6, 7, 48}) {
        QWidget form;
        auto* panel = new QWidget(&form);  // placed by hand, not by a layout
        panel->setGeometry(0, 0, 300, 100);
        auto* frame = TCustomBaseFrame::CreateBaseFrame<TFrameProbe>(&form, panel);
        auto* layout = new QVBoxLayout(frame);
        // Zero margins make the layout's height equal to the content's, so that 6 and 7 hit the
        // limit exactly.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(frame);
        content->setFixedSize(250, height);
        layout->addWidget(content);
        frame->CalculateParentSize();
        EXPECT_EQ(panel->height(), height >= 7 ? height : 100) << height;
    }
    // A parent laid out to fill its own parent is never resized.
    QWidget form;
    auto* formLayout = new QVBoxLayout(&form);
    auto* filled = new QWidget(&form);
    formLayout->addWidget(filled);
    form.resize(400, 300);
    // The layout must have given the inner panel its size before that size is read as the
    // reference.
    form.show();
    const QSize before = filled->size();
    auto* frame = TCustomBaseFrame::CreateBaseFrame<TFrameProbe>(&form, filled);
    auto* content = new QWidget(frame);
    content->setFixedSize(50, 20);
    (new QVBoxLayout(frame))->addWidget(content);
    frame->CalculateParentSize();
    EXPECT_EQ(filled->size(), before);
}

TEST_F(FrameAndChildTest, HidingAndShowingAFrameRunsEachStepOnce)
{
    QWidget window;
    auto* frame = TCustomBaseFrame::CreateBaseFrame<TFrameProbe>(&window);
    int afterShow = 0;
    frame->OnAfterShow = [&afterShow](TCustomBaseFrame*) { ++afterShow; };
    window.show();
    // Showing the window can already run the show steps of the frame inside it. The log and the
    // counter start afresh here, so only the explicit hide and show below are counted.
    frame->Events.clear();
    afterShow = 0;
    frame->hide();
    frame->show();
    EXPECT_EQ(frame->Events, (QStringList{QStringLiteral("hide"), QStringLiteral("show")}));
    EXPECT_EQ(afterShow, 1);
}

// A plain struct and not a QObject, because a handler is identified by an object pointer together
// with a member function pointer.
struct THandlerOwner {
    // Not owned. All owners in a test write to the same list, so its order is the order of the run
    // across objects.
    QStringList* Log;
    QString Name;
    bool RemoveSelf = false;
    void Reinit()
    {
        *Log << Name;
        if (RemoveSelf)
            UnregisterReconnectHandler(this, &THandlerOwner::Reinit);
    }
    void Other() { *Log << Name + QStringLiteral(".Other"); }
};

TEST_F(FrameAndChildTest, ReconnectHandlersAreListedOnceAndRunInOrder)
{
    QStringList log;
    THandlerOwner a{&log, QStringLiteral("a")};
    THandlerOwner b{&log, QStringLiteral("b"), true};
    THandlerOwner c{&log, QStringLiteral("c")};
    // Registering returns a non-null value for a new pair and null for one that is already listed.
    EXPECT_NE(RegisterReconnectHandler(&a, &THandlerOwner::Reinit), nullptr);
    EXPECT_EQ(RegisterReconnectHandler(&a, &THandlerOwner::Reinit), nullptr) << "same pair: once";
    RegisterReconnectHandler(&a, &THandlerOwner::Other);
    RegisterReconnectHandler(&b, &THandlerOwner::Reinit);
    RegisterReconnectHandler(&c, &THandlerOwner::Reinit);
    // The four entries are a.Reinit, a.Other, b.Reinit and c.Reinit: a second method of the same
    // object is an entry of its own, and the refused duplicate adds none.
    EXPECT_EQ(ReconnectHandlerCount(), 4);
    int steps = 0;
    // The callback runs once for each handler, four times here. Each time it starts a nested run;
    // if that were carried out, names would repeat in the log.
    RunReconnectHandlers([&steps] {
        ++steps;
        RunReconnectHandlers();  // a run during a run does nothing
    });
    EXPECT_EQ(log,
        (QStringList{QStringLiteral("a"), QStringLiteral("a.Other"), QStringLiteral("b"),
            QStringLiteral("c")}))
        << "b removing itself does not make the run skip c";
    EXPECT_EQ(steps, 4);
    // Only b took itself off, so 4 becomes 3. The next removal takes just a.Reinit, and a.Other
    // stays.
    EXPECT_EQ(ReconnectHandlerCount(), 3);
    UnregisterReconnectHandler(&a, &THandlerOwner::Reinit);
    log.clear();
    RunReconnectHandlers();
    EXPECT_EQ(log, (QStringList{QStringLiteral("a.Other"), QStringLiteral("c")}));
}

// Counts re-initialisations and refreshes in place of loading data. With ACallBase false it acts
// as a subclass that forgets the base ReinitChildForm, the call that releases the refresh hold.
class TfmChildProbe : public TfmChildBase {
    Q_OBJECT

public:
    explicit TfmChildProbe(bool ACallBase = true)
        : TfmChildBase(nullptr, QStringLiteral("Products")), CallBase(ACallBase)
    {
        setObjectName(QStringLiteral("fmChildProbe"));
    }
    bool CallBase;
    int Refreshes = 0;
    int Reinits = 0;
    void ReinitChildForm() override
    {
        // Counted before the base call is decided, so both kinds of probe show that the hook ran.
        ++Reinits;
        if (CallBase)
            TfmChildBase::ReinitChildForm();
    }
    void RefreshFormData() override { ++Refreshes; }
};

TEST_F(FrameAndChildTest, RefreshHoldIsReleasedByTheBaseReinit)
{
    std::unique_ptr<TfmChildProbe> child(TfmChildBase::Create<TfmChildProbe>(Ui));
    EXPECT_TRUE(child->CanFormDataRefresh());
    EXPECT_EQ(child->Reinits, 1);
    std::unique_ptr<TfmChildProbe> held(TfmChildBase::Create<TfmChildProbe>(Ui, false));
    EXPECT_FALSE(held->CanFormDataRefresh()) << "a subclass that skips the base keeps the hold";
    // The hold counter is already 0 after Create, and two more releases must leave it there. One
    // Disable then makes it 1 and blocks refreshing; had it sunk to -2, the same call would give
    // -1 and block nothing.
    child->EnableFormDataRefresh();
    child->EnableFormDataRefresh();
    child->DisableFormDataRefresh();
    EXPECT_FALSE(child->CanFormDataRefresh()) << "the counter never went below 0";
    child->EnableFormDataRefresh();
    RunReconnectHandlers();
    EXPECT_EQ(child->Reinits, 2) << "a reconnect re-initialises every child";
    EXPECT_EQ(held->Reinits, 2);
    // Two children were listed, so destroying one leaves a count of 1.
    held.reset();
    EXPECT_EQ(ReconnectHandlerCount(), 1) << "a destroyed child leaves the list";
}

TEST_F(FrameAndChildTest, EachContextKnowsItsOwnOpenWindowsAndWhatIsInsideAWindowFindsItsContext)
{
    TUiServices other;
    auto* mine = TfmChildBase::Create<TfmChildProbe>(Ui);
    // Declared after its context, so it is destroyed before it.
    std::unique_ptr<TfmChildProbe> theirs(TfmChildBase::Create<TfmChildProbe>(other));
    // Two levels below the child form, so the context has to be found by walking up the parents.
    auto* deep = new QLabel(new QWidget(mine));
    EXPECT_EQ(&UiServicesOf(deep), &Ui);
    EXPECT_EQ(&UiServicesOf(theirs.get()), &other);
    EXPECT_EQ(Ui.OpenWindow<TfmChildProbe>(), mine);
    EXPECT_EQ(other.OpenWindow<TfmChildProbe>(), theirs.get());
    // Under its base class too, and not once it is gone.
    EXPECT_EQ(Ui.OpenWindow<TfmChildBase>(), mine);
    delete mine;
    EXPECT_EQ(Ui.OpenWindow<TfmChildProbe>(), nullptr);
    EXPECT_EQ(other.OpenWindow<TfmChildProbe>(), theirs.get());

    QWidget outside;
    EXPECT_THROW(UiServicesOf(&outside), EProgrammingError);
    // Built directly and not through Create, so no context was ever attached and asking for it
    // throws.
    const auto made = std::make_unique<TfmChildProbe>();
    EXPECT_THROW(made->Ui(), EProgrammingError) << "made without Create";
}

TEST_F(FrameAndChildTest, InactiveChildRefreshesOnceWhenNextActivated)
{
    QMdiArea area;
    area.resize(800, 600);
    // Raw pointers are enough: each form becomes a child of its sub-window, and the area owns the
    // sub-windows.
    auto* first = TfmChildBase::Create<TfmChildProbe>(Ui);
    auto* second = TfmChildBase::Create<TfmChildProbe>(Ui);
    QMdiSubWindow* firstSub = area.addSubWindow(first);
    QMdiSubWindow* secondSub = area.addSubWindow(second);
    area.show();
    first->show();
    second->show();
    area.setActiveSubWindow(secondSub);
    ASSERT_TRUE(second->IsActiveChild());

    second->RefreshWhenActive();
    EXPECT_EQ(second->Refreshes, 1) << "active: at once";
    // On an inactive child this only sets NeedRefreshOnActivate. The next activation does the
    // refresh and clears the flag, so switching away and back later finds nothing to do.
    first->RefreshWhenActive();
    EXPECT_EQ(first->Refreshes, 0) << "inactive: not before it is activated";
    EXPECT_TRUE(first->NeedRefreshOnActivate);
    area.setActiveSubWindow(firstSub);
    EXPECT_EQ(first->Refreshes, 1);
    EXPECT_FALSE(first->NeedRefreshOnActivate);
    area.setActiveSubWindow(secondSub);
    area.setActiveSubWindow(firstSub);
    EXPECT_EQ(first->Refreshes, 1) << "kept data are not refreshed again";
}

TEST_F(FrameAndChildTest, ClosingAMaximisedChildMarksARestoreAndLogsTheFourEvents)
{
    Services->UserName = QStringLiteral("bob");
    QMdiArea area;
    area.resize(700, 500);
    auto* child = TfmChildBase::Create<TfmChildProbe>(Ui);
    QMdiSubWindow* sub = area.addSubWindow(child);
    area.show();
    sub->showNormal();
    EXPECT_EQ(child->SavedWindowState(), Qt::WindowNoState);
    sub->showMaximized();
    // Becomes null if closing deletes the form, so the check below does not touch a dead object.
    QPointer<TfmChildProbe> guard(child);
    child->close();
    EXPECT_TRUE(guard && child->RestorePending());
    child->RestoreFormState();
    EXPECT_FALSE(child->RestorePending());
    EXPECT_FALSE(sub->isMaximized()) << "the state saved at creation is back";
    // Deletes the form inside as well. That has to happen before the log is read, or the
    // destroying line would be absent.
    delete sub;
    QStringList lines = Services->TextsOf(QStringLiteral("%AL%"));
    lines.removeDuplicates();  // shown once per show of its MDI window
    EXPECT_EQ(lines,
        (QStringList{QStringLiteral("User \"bob\" is trying to create \"Products\" MDI Child form"),
            QStringLiteral("User \"bob\" showing \"Products\" MDI Child form"),
            QStringLiteral("User \"bob\" closing \"Products\" MDI Child form"),
            QStringLiteral("User \"bob\" destroying \"Products\" MDI Child form")}));
}

}  // namespace

}  // namespace tb

#include "FrameAndChildTest.moc"
