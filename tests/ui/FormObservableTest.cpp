// The form-close registry: subscribers hear of one closing of their form
// before the form's own close handling, which then sees their close action;
// leaving subscribers, freed subscribers and a freed registry give the form
// its own handling back.

#include "ui/TbFormObservable.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// A form whose own close handler records the order and the action it saw.
class TProbeForm : public QWidget {
public:
    // Borrowed from the fixture and used without a null check, so it has to be set before the form
    // can receive a close event; SetUp does that before show().
    QStringList* Trace = nullptr;
    bool SawAccepted = false;

protected:
    void closeEvent(QCloseEvent* AEvent) override
    {
        // Qt hands over a close event already accepted, so false here means a subscriber's caNone
        // was turned into an ignored event before this handler ran.
        SawAccepted = AEvent->isAccepted();
        *Trace << QStringLiteral("form");
        // The form keeps the action it was handed.
    }
};

class TProbeSubscriber : public QObject, public IFormCloseSubscriber {
public:
    // AParent matters only to the one-argument Subscribe, which looks for the form by walking up
    // the owners.
    TProbeSubscriber(QStringList* ATrace, QString AName, QObject* AParent = nullptr)
        : QObject(AParent), Trace(ATrace), Name(std::move(AName))
    {
    }
    void OnFormClose(QWidget*, TCloseAction& AAction) override
    {
        *Trace << Name;
        // Without KeepOpen the action is left as it arrived rather than set to a closing one, so
        // this subscriber has no say in the outcome.
        if (KeepOpen)
            AAction = TCloseAction::caNone;
    }
    QStringList* Trace;
    QString Name;
    bool KeepOpen = false;
};

class FormObservableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.Trace = &trace;
        // Shown first, so the keep-open test can tell a form that stayed visible from one that
        // never was.
        form.show();
    }
    // Members are destroyed in reverse order: the registry goes first, while the form still
    // exists, and the trace that the form writes to goes last. Keep this order when adding
    // members.
    QStringList trace;
    TProbeForm form;
    TTbFormObservable registry;
};

TEST_F(FormObservableTest, SubscribersRunBeforeTheFormsOwnHandlerOncePerSubscription)
{
    TProbeSubscriber first(&trace, QStringLiteral("first"));
    TProbeSubscriber second(&trace, QStringLiteral("second"));
    registry.Subscribe(&first, &form);
    registry.Subscribe(&second, &form);
    ASSERT_TRUE(registry.IsWatched(&form));

    // close() returns true when its event ends up accepted.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(trace, (QStringList{u"first"_s, u"second"_s, u"form"_s}));
    EXPECT_TRUE(form.SawAccepted);
    EXPECT_FALSE(registry.IsWatched(&form));

    // The subscription covered that one closing.
    trace.clear();
    form.show();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(trace, QStringList{u"form"_s});
}

TEST_F(FormObservableTest, ASubscriberKeepingTheFormOpenIsSeenByTheFormAndStillLeaves)
{
    TProbeSubscriber keeper(&trace, QStringLiteral("keeper"));
    keeper.KeepOpen = true;
    registry.Subscribe(&keeper, &form);

    // close() returns false because the event was ignored. The subscription is still used up,
    // which IsWatched confirms below.
    EXPECT_FALSE(form.close());
    EXPECT_FALSE(form.SawAccepted);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(trace, (QStringList{u"keeper"_s, u"form"_s}));
    EXPECT_FALSE(registry.IsWatched(&form));
}

TEST_F(FormObservableTest, TwiceSubscribedIsToldTwiceAndOneUnsubscribeRemovesOne)
{
    TProbeSubscriber twice(&trace, QStringLiteral("twice"));
    registry.Subscribe(&twice, &form);
    // A repeated subscription is kept as an entry of its own: two entries less one leave 1, and
    // the Subscribe after the count makes two calls again.
    registry.Subscribe(&twice, &form);
    registry.UnSubscribe(&twice, &form);
    EXPECT_TRUE(registry.IsWatched(&form));
    EXPECT_EQ(registry.SubscriberCount(&form), 1);
    registry.Subscribe(&twice, &form);

    form.close();
    EXPECT_EQ(trace, (QStringList{u"twice"_s, u"twice"_s, u"form"_s}));
}

TEST_F(FormObservableTest, AFreedSubscriberLeavesAndTheLastOneGivesTheFormBack)
{
    auto gone = std::make_unique<TProbeSubscriber>(&trace, QStringLiteral("gone"));
    TProbeSubscriber stays(&trace, QStringLiteral("stays"));
    registry.Subscribe(gone.get(), &form);
    registry.Subscribe(&stays, &form);
    // Destroyed without unsubscribing. The count has to fall from 2 to 1 by itself, or the next
    // closing would call a dead object.
    gone.reset();
    EXPECT_EQ(registry.SubscriberCount(&form), 1);
    // Without a form argument the subscriber is still found; it was the last one, so the form is
    // no longer watched.
    registry.UnSubscribe(&stays);
    EXPECT_FALSE(registry.IsWatched(&form));

    auto only = std::make_unique<TProbeSubscriber>(&trace, QStringLiteral("only"));
    registry.Subscribe(only.get(), &form);
    only.reset();
    EXPECT_FALSE(registry.IsWatched(&form));
    form.close();
    EXPECT_EQ(trace, QStringList{u"form"_s});
}

TEST_F(FormObservableTest, TheOwnerChainNamesTheFormAndNothingHappensWithoutOne)
{
    auto* panel = new QWidget(&form);
    // The owner chain runs from the subscriber to the panel to the form. The panel owns the
    // subscriber, so both are freed with the form.
    auto* onPanel = new TProbeSubscriber(&trace, QStringLiteral("panel"), panel);
    registry.Subscribe(onPanel);
    EXPECT_TRUE(registry.IsWatched(&form));

    // This chain ends at a plain QObject, so there is no form to watch and the call is ignored.
    QObject loose;
    TProbeSubscriber noForm(&trace, QStringLiteral("loose"), &loose);
    registry.Subscribe(&noForm);
    QObject notASubscriber;
    // The form is named here, but the object does not implement IFormCloseSubscriber; the count
    // stays at 1.
    registry.Subscribe(&notASubscriber, &form);
    EXPECT_EQ(registry.SubscriberCount(&form), 1);

    form.close();
    EXPECT_EQ(trace, (QStringList{u"panel"_s, u"form"_s}));
}

TEST_F(FormObservableTest, AFreedRegistryGivesEveryWatchedFormItsOwnHandlingBack)
{
    TProbeSubscriber subscriber(&trace, QStringLiteral("subscriber"));
    {
        TTbFormObservable shortLived;
        shortLived.Subscribe(&subscriber, &form);
    }
    // The subscriber is still alive and never unsubscribed, so its absence from the trace comes
    // from the registry's end alone.
    form.close();
    EXPECT_EQ(trace, QStringList{u"form"_s});

    // The process-wide one comes back new once it was freed.
    TTbFormObservable* global = FormObservable();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(FormObservable(), global);
    delete global;
    // Compared with null and not with the old pointer, since the new object may be given the same
    // address.
    EXPECT_NE(FormObservable(), nullptr);
}

TEST_F(FormObservableTest, AFormFreedWhileWatchedLeavesTheRegistry)
{
    TProbeSubscriber subscriber(&trace, QStringLiteral("subscriber"));
    auto other = std::make_unique<QWidget>();
    registry.Subscribe(&subscriber, other.get());
    // Dangles after the reset below and serves just as a key for the lookup; it must not be
    // dereferenced.
    const QWidget* gone = other.get();
    other.reset();
    EXPECT_FALSE(registry.IsWatched(gone));
    // The form is gone already, so this has to cope with finding nothing to remove.
    registry.UnSubscribe(&subscriber);
}

}  // namespace

}  // namespace tb
