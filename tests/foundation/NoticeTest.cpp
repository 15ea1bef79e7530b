// Observables (events by priority) and entity-change notices (gathered for
// 250 ms, delivered once per subscriber).

#include "foundation/Observable.h"
#include "foundation/PubSubEntityChange.h"
#include "support/WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace tb {

namespace {

// Checks a change hub and an observable by attaching small QObject receivers that record what
// reaches them, then comparing the record with the expected calls. Published kinds collect in one
// pending set of the hub, which reaches subscribers later from a timer or at once through
// PublishNow. Tests of the timer path therefore have to wait with Spin or test::SpinUntil, while
// ExecuteAllEvents runs an observable's events before it returns. Receivers are destroyed, throw
// or publish again in the middle of a delivery to show what the remaining ones still get.
void Spin(int AMs)
{
    test::SpinFor(AMs);
}

// Deriving from QObject ties a subscription to the receiver's lifetime, which the destruction test
// depends on.
class Listener : public QObject {
public:
    QList<TEntityChanges> Deliveries;
    QList<qint64> At;  // ms on the test's clock
    // While this is null, At stays empty, so a test that reads At must set it first.
    const QElapsedTimer* Clock = nullptr;
    // Runs after the delivery is recorded, so a hook that throws still leaves its call countable.
    std::function<void(TEntityChanges&)> During;

    void OnChange(TEntityChanges& AChanges)
    {
        Deliveries << AChanges;
        if (Clock)
            At << Clock->elapsed();
        if (During)
            During(AChanges);
    }
    // A second method on the same object gives an event distinct from OnChange. It ignores Clock
    // and During.
    void OnOther(TEntityChanges& AChanges) { Deliveries << AChanges; }
};

}  // namespace

// The publishes fall at about 0, 100 and 200 ms. Were the 250 ms counted from the first one,
// delivery would come near 250. The check near 350 still finds nothing, so each publish restarts
// the wait and delivery comes near 450.
TEST(PubSubEntityChange, QuickPublishesArriveOnceTogetherAfterTheLast)
{
    TPubSubEntityChange hub;
    Listener listener;
    QElapsedTimer clock;
    listener.Clock = &clock;
    hub.Subscribe(TEntityChangeEvent(&listener, &Listener::OnChange), {1, 2, 3});
    clock.start();
    hub.Publish({1});
    Spin(100);
    hub.Publish({2});
    Spin(100);
    hub.Publish({3});
    const qint64 last = clock.elapsed();
    Spin(150);
    EXPECT_TRUE(listener.Deliveries.isEmpty()) << "still gathering";
    test::SpinUntil([&] { return !listener.Deliveries.isEmpty(); });
    ASSERT_EQ(listener.Deliveries.size(), 1);
    EXPECT_EQ(listener.Deliveries[0], TEntityChanges({1, 2, 3}));
    // The bound is 200 rather than 250 to leave room for timer granularity and for the clock being
    // read after Publish returns.
    EXPECT_GE(listener.At[0] - last, 200);
    EXPECT_TRUE(hub.PendingChanges().IsEmpty());
    EXPECT_FALSE(hub.IsPending());
}

TEST(PubSubEntityChange, OnlySubscribersSharingAKindAreCalledWithTheWholeSet)
{
    TPubSubEntityChange hub;
    Listener five, twoNine, none;
    hub.Subscribe(TEntityChangeEvent(&five, &Listener::OnChange), {5});
    hub.Subscribe(TEntityChangeEvent(&twoNine, &Listener::OnChange), {2, 9});
    // The sets {1, 2} and {2, 9} share only 2, yet the subscriber also receives 1, because the
    // published set is not cut down to its own kinds.
    hub.PublishNow({1, 2});
    EXPECT_TRUE(five.Deliveries.isEmpty());
    ASSERT_EQ(twoNine.Deliveries.size(), 1);
    EXPECT_EQ(twoNine.Deliveries[0], TEntityChanges({1, 2}));
    hub.PublishNow({});  // nothing pending: nothing delivered
    EXPECT_EQ(twoNine.Deliveries.size(), 1);
    // Nobody subscribes to 255 yet. The count of 1 at the end shows that this publication is not
    // kept for later subscribers.
    hub.PublishNow({255});
    hub.Subscribe(TEntityChangeEvent(&none, &Listener::OnChange), {0, 255});
    hub.PublishNow({255});
    EXPECT_EQ(none.Deliveries.size(), 1);
}

TEST(PubSubEntityChange, PublishNowDeliversWhatIsPendingAtOnce)
{
    TPubSubEntityChange hub;
    Listener listener;
    hub.Subscribe(TEntityChangeEvent(&listener, &Listener::OnChange), {4, 7});
    hub.Publish({4});
    EXPECT_TRUE(hub.IsPending());
    // Kind 7 joins the pending 4 before delivery, so the listener gets one call with both instead
    // of two calls.
    hub.PublishNow({7});
    ASSERT_EQ(listener.Deliveries.size(), 1);
    EXPECT_EQ(listener.Deliveries[0], TEntityChanges({4, 7}));
    EXPECT_FALSE(hub.IsPending());
    // Longer than the 250 ms gathering time, so a timer left running from Publish would have fired
    // by now.
    Spin(350);
    EXPECT_EQ(listener.Deliveries.size(), 1);  // the timer was stopped
}

TEST(PubSubEntityChange, SubscriptionsMergeAndShrink)
{
    TPubSubEntityChange hub;
    Listener listener;
    const TEntityChangeEvent event(&listener, &Listener::OnChange);
    hub.Subscribe(event, {1});
    // The same object and method extend the existing entry to {1, 2}. OnOther makes a second
    // entry, hence the count of 2.
    hub.Subscribe(event, {2});
    hub.Subscribe(TEntityChangeEvent(&listener, &Listener::OnOther), {3});
    EXPECT_EQ(hub.SubscriberCount(), 2);
    // Takes away kind 1 only. The entry survives with {2} and disappears once that last kind is
    // removed too.
    hub.UnSubscribe(event, {1});
    EXPECT_EQ(hub.SubscriberCount(), 2);
    hub.PublishNow({1});
    EXPECT_TRUE(listener.Deliveries.isEmpty());
    hub.PublishNow({2});
    EXPECT_EQ(listener.Deliveries.size(), 1);
    hub.UnSubscribe(event, {2});
    EXPECT_EQ(hub.SubscriberCount(), 1);
    hub.Subscribe(TEntityChangeEvent(), {1});  // unassigned: ignored
    hub.UnSubscribe(TEntityChangeEvent(), {3});
    EXPECT_EQ(hub.SubscriberCount(), 1);
}

TEST(PubSubEntityChange, DestroyedSubscriberIsNeverCalled)
{
    TPubSubEntityChange hub;
    auto gone = std::make_unique<Listener>();
    Listener stays;
    hub.Subscribe(TEntityChangeEvent(gone.get(), &Listener::OnChange), {1});
    hub.Subscribe(TEntityChangeEvent(gone.get(), &Listener::OnOther), {1});
    hub.Subscribe(TEntityChangeEvent(&stays, &Listener::OnChange), {1});
    hub.Publish({1});
    // Both entries of the destroyed object go, OnChange and OnOther alike, and the pending kind 1
    // still reaches the other listener.
    gone.reset();  // while a delivery is pending
    EXPECT_EQ(hub.SubscriberCount(), 1);
    test::SpinUntil([&] { return !stays.Deliveries.isEmpty(); });
    EXPECT_EQ(stays.Deliveries.size(), 1);

    // Destroyed by an earlier subscriber during the delivery itself.
    auto victim = std::make_unique<Listener>();
    Listener killer;
    killer.During = [&](TEntityChanges&) { victim.reset(); };
    // The killer must subscribe before the victim, so that the victim's entry is still ahead in
    // the delivery when its object dies.
    hub.Subscribe(TEntityChangeEvent(&killer, &Listener::OnChange), {2});
    hub.Subscribe(TEntityChangeEvent(victim.get(), &Listener::OnChange), {2});
    hub.PublishNow({2});
    EXPECT_EQ(killer.Deliveries.size(), 1);
    EXPECT_FALSE(victim);
}

TEST(PubSubEntityChange, ARaisingSubscriberStopsTheDeliveryAndThePendingSetIsCleared)
{
    TPubSubEntityChange hub;
    Listener first, second;
    first.During = [](TEntityChanges&) { throw std::runtime_error("refresh failed"); };
    hub.Subscribe(TEntityChangeEvent(&first, &Listener::OnChange), {1});
    hub.Subscribe(TEntityChangeEvent(&second, &Listener::OnChange), {1});
    // PublishNow lets the exception through to its caller, and the second listener, next in
    // subscription order, is not reached.
    EXPECT_THROW(hub.PublishNow({1}), std::runtime_error);
    EXPECT_TRUE(second.Deliveries.isEmpty());
    // Cleared even though the delivery failed; otherwise kind 1 would go out again with the next
    // publication.
    EXPECT_TRUE(hub.PendingChanges().IsEmpty());
    // From the timer, the error is logged instead and does not escape.
    hub.Publish({1});
    // The first call came from PublishNow and the second comes from the timer. Both count because
    // Listener records before it throws.
    test::SpinUntil([&] { return first.Deliveries.size() >= 2; });
    EXPECT_EQ(first.Deliveries.size(), 2);
    EXPECT_TRUE(hub.PendingChanges().IsEmpty());
}

TEST(PubSubEntityChange, KindsPublishedDuringADeliveryAreClearedWithIt)
{
    TPubSubEntityChange hub;
    Listener publisher, other;
    // Subscribed first, the publisher adds 8 before the hub reaches the other listener, so {1} has
    // grown to {1, 8} by then.
    publisher.During = [&](TEntityChanges&) { hub.Publish({8}); };
    hub.Subscribe(TEntityChangeEvent(&publisher, &Listener::OnChange), {1});
    hub.Subscribe(TEntityChangeEvent(&other, &Listener::OnChange), {8});
    hub.PublishNow({1});
    ASSERT_EQ(other.Deliveries.size(), 1);  // it joined the set being delivered
    EXPECT_EQ(other.Deliveries[0], TEntityChanges({1, 8}));
    // Outlasts the gathering time, showing that the nested Publish causes no second delivery.
    Spin(400);
    EXPECT_EQ(other.Deliveries.size(), 1);
}

TEST(PubSubEntityChange, TheProcessWideHub)
{
    TPubSubEntityChange* hub = PubSubEntityChange();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(PubSubEntityChange(), hub);
    // Deleting the hub makes the next call create a new one, so a pointer held from before must
    // not be used again. The new address is not compared with the old, since the allocator may
    // reuse it.
    delete hub;
    TPubSubEntityChange* again = PubSubEntityChange();
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(PubSubEntityChange(), again);
}

TEST(EntityChanges, SetOperations)
{
    // Kinds run from 0 to 255. Both ends are kept, while 256 and -1 are dropped without an error.
    TEntityChanges set{0, 9, 255, 256, -1};
    EXPECT_EQ(set.Kinds(), (QList<int>{0, 9, 255}));
    set -= TEntityChanges{9};
    EXPECT_FALSE(set.Contains(9));
    EXPECT_TRUE(set.Intersects({255}));
    EXPECT_FALSE(set.Intersects({1, 2}));
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
}

// ---------------------------------------------------------------- observables

namespace {

// Hooks share one log, so the order of calls across different objects can be read from it. The log
// is not owned and must outlive the calls.
class Hook : public QObject {
public:
    explicit Hook(QStringList* ALog, QString AName) : Log(ALog), Name(std::move(AName)) { }
    QStringList* Log;
    QString Name;
    QObject* Sender = nullptr;
    void Run(QObject* ASender)
    {
        *Log << Name;
        Sender = ASender;
    }
    void Other(QObject*) { *Log << Name + QStringLiteral("-other"); }
};

}  // namespace

// Events are added with priorities mixed. Higher priorities run first, and equal ones keep the
// order in which they were added, so high1 precedes high2 although low1 was added before both.
TEST(Observable, EventsRunByPriority)
{
    QStringList log;
    Hook low1(&log, QStringLiteral("low1")), normal1(&log, QStringLiteral("normal1")),
        high1(&log, QStringLiteral("high1")), low2(&log, QStringLiteral("low2")),
        high2(&log, QStringLiteral("high2"));
    TObservable observable;
    EXPECT_TRUE(observable.IsEmpty());
    observable.ExecuteAllEvents(nullptr);  // nothing to do
    observable.AddEvent(TNotifyEvent(&low1, &Hook::Run), TPriorityOfEvent::pLow);
    observable.AddEvent(TNotifyEvent(&normal1, &Hook::Run), TPriorityOfEvent::pNormal);
    observable.AddEvent(TNotifyEvent(&high1, &Hook::Run), TPriorityOfEvent::pHigh);
    observable.AddEvent(TNotifyEvent(&low2, &Hook::Run), TPriorityOfEvent::pLow);
    observable.AddEvent(TNotifyEvent(&high2, &Hook::Run), TPriorityOfEvent::pHigh);
    QObject sender;
    observable.ExecuteAllEvents(&sender);
    EXPECT_EQ(log,
        (QStringList{QStringLiteral("high1"), QStringLiteral("high2"), QStringLiteral("normal1"),
            QStringLiteral("low1"), QStringLiteral("low2")}));
    EXPECT_EQ(low2.Sender, &sender);
}

TEST(Observable, DuplicatesRaiseUnassignedAreIgnored)
{
    QStringList log;
    Hook hook(&log, QStringLiteral("h"));
    TObservable observable;
    observable.AddEvent(TNotifyEvent(&hook, &Hook::Run), TPriorityOfEvent::pNormal);
    // Object and method alone decide what a duplicate is; asking for another priority does not
    // make the event new.
    EXPECT_THROW(observable.AddEvent(TNotifyEvent(&hook, &Hook::Run), TPriorityOfEvent::pHigh),
        EDuplicateEvent);
    observable.AddEvent(
        TNotifyEvent(&hook, &Hook::Other), TPriorityOfEvent::pHigh);  // another method
    observable.AddEvent(TNotifyEvent(), TPriorityOfEvent::pHigh);
    EXPECT_EQ(observable.Count(), 2);
    // An event built afresh matches the stored one by object and method, so callers need not keep
    // the original.
    observable.RemoveEvent(TNotifyEvent(&hook, &Hook::Run));
    observable.ExecuteAllEvents(nullptr);
    EXPECT_EQ(log, QStringList{QStringLiteral("h-other")});
}

TEST(Observable, DestroyedObjectsLoseTheirEvents)
{
    QStringList log;
    auto gone = std::make_unique<Hook>(&log, QStringLiteral("gone"));
    Hook stays(&log, QStringLiteral("stays"));
    TObservable observable;
    observable.AddEvent(TNotifyEvent(gone.get(), &Hook::Run), TPriorityOfEvent::pHigh);
    observable.AddEvent(TNotifyEvent(gone.get(), &Hook::Other), TPriorityOfEvent::pLow);
    observable.AddEvent(TNotifyEvent(&stays, &Hook::Run), TPriorityOfEvent::pNormal);
    gone.reset();
    EXPECT_EQ(observable.Count(), 1);
    observable.ExecuteAllEvents(nullptr);
    EXPECT_EQ(log, QStringList{QStringLiteral("stays")});

    // One event that removes the owner of a later one during the walk.
    auto victim = std::make_unique<Hook>(&log, QStringLiteral("victim"));
    observable.AddEvent(TNotifyEvent(victim.get(), &Hook::Run), TPriorityOfEvent::pLow);
    // With a null owner, no object's destruction removes this event. High priority makes it run
    // before the victim's low one, which is then skipped.
    observable.AddEvent(TNotifyEvent::FromFunction(nullptr, [&](QObject*) { victim.reset(); }),
        TPriorityOfEvent::pHigh);
    log.clear();
    observable.ExecuteAllEvents(nullptr);
    EXPECT_EQ(log, QStringList{QStringLiteral("stays")});
    // Removes events by owner while that owner is still alive.
    observable.RemoveOwnedEvents(&stays);
    EXPECT_EQ(observable.Count(), 1);  // the function event alone
}

}  // namespace tb
