#include "foundation/PubSubEntityChange.h"

#include "foundation/LogFacade.h"

#include <QtCore/QCoreApplication>

namespace tb {

namespace {

TPubSubEntityChange* gHub = nullptr;

void FreeHub()
{
    delete gHub;  // its destructor clears gHub
}

// Clears the pending set when a delivery ends, also by an exception.
struct ClearOnExit {
    TEntityChanges& changes;
    ~ClearOnExit() { changes.Clear(); }
};

}  // namespace

QList<int> TEntityChanges::Kinds() const
{
    QList<int> kinds;
    for (int kind = 0; kind < 256; ++kind) {
        if (FBits.test(size_t(kind)))
            kinds << kind;
    }
    return kinds;
}

TPubSubEntityChange::TPubSubEntityChange(QObject* AOwner)
    : QObject(AOwner), FPublishTimer(new QTimer(this)),
      FWatch(this, [this](QObject* AObject) { RemoveSubscribersOf(AObject); })
{
    FPublishTimer->setInterval(kPublishDelayMs);
    FPublishTimer->setSingleShot(true);
    FPublishTimer->setTimerType(Qt::PreciseTimer);  // a coarse one may fire 5% early
    connect(FPublishTimer, &QTimer::timeout, this, &TPubSubEntityChange::OnTimer);
}

TPubSubEntityChange::~TPubSubEntityChange()
{
    if (gHub == this)
        gHub = nullptr;
}

void TPubSubEntityChange::Subscribe(
    const TEntityChangeEvent& AEntityChangeEvent, const TEntityChanges& AEntityChanges)
{
    if (!AEntityChangeEvent.Assigned())
        return;
    for (const auto& subscriber : FSubscribers) {
        if (subscriber->EntityChangeEvent == AEntityChangeEvent) {
            subscriber->EntityChanges += AEntityChanges;
            return;
        }
    }
    FSubscribers.append(
        std::make_shared<TSubscriber>(TSubscriber{AEntityChangeEvent, AEntityChanges}));
    FWatch.Watch(AEntityChangeEvent.Component());
}

void TPubSubEntityChange::UnSubscribe(
    const TEntityChangeEvent& AEntityChangeEvent, const TEntityChanges& AEntityChanges)
{
    if (!AEntityChangeEvent.Assigned())
        return;
    for (qsizetype i = FSubscribers.size() - 1; i >= 0; --i) {
        const auto subscriber = FSubscribers[i];
        if (!(subscriber->EntityChangeEvent == AEntityChangeEvent))
            continue;
        subscriber->EntityChanges -= AEntityChanges;
        if (subscriber->EntityChanges.IsEmpty()) {
            subscriber->removed = true;
            FSubscribers.removeAt(i);
            UnwatchIfUnused(AEntityChangeEvent.Component());
        }
        return;
    }
}

void TPubSubEntityChange::Publish(const TEntityChanges& AEntityChanges)
{
    FPublishChanges += AEntityChanges;
    FPublishTimer->stop();
    FPublishTimer->start();
}

void TPubSubEntityChange::PublishNow(const TEntityChanges& AEntityChanges)
{
    FPublishChanges += AEntityChanges;
    Deliver();
}

void TPubSubEntityChange::Deliver()
{
    FPublishTimer->stop();
    if (FPublishChanges.IsEmpty())
        return;
    ClearOnExit clear{FPublishChanges};
    // A snapshot: subscribers that go away during the delivery are skipped,
    // new ones wait for the next delivery.
    const QList<std::shared_ptr<TSubscriber>> subscribers = FSubscribers;
    for (const auto& subscriber : subscribers) {
        if (!subscriber->removed && subscriber->EntityChanges.Intersects(FPublishChanges))
            subscriber->EntityChangeEvent(FPublishChanges);
    }
}

void TPubSubEntityChange::OnTimer()
{
    // Nothing may escape into the event loop.
    try {
        Deliver();
    } catch (const std::exception& error) {
        LogException(error, QStringLiteral("TPubSubEntityChange.OnTimer"));
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TPubSubEntityChange.OnTimer"));
    }
}

void TPubSubEntityChange::RemoveSubscribersOf(QObject* AComponent)
{
    for (qsizetype i = FSubscribers.size() - 1; i >= 0; --i) {
        if (FSubscribers[i]->EntityChangeEvent.Component() == AComponent) {
            FSubscribers[i]->removed = true;
            FSubscribers.removeAt(i);
        }
    }
}

void TPubSubEntityChange::UnwatchIfUnused(QObject* AComponent)
{
    if (!AComponent)
        return;
    for (const auto& subscriber : FSubscribers) {
        if (subscriber->EntityChangeEvent.Component() == AComponent)
            return;
    }
    FWatch.Unwatch(AComponent);
}

TPubSubEntityChange* PubSubEntityChange()
{
    if (!gHub) {
        gHub = new TPubSubEntityChange(nullptr);
        static bool registered = false;
        if (!registered) {
            registered = true;
            qAddPostRoutine(FreeHub);
        }
    }
    return gHub;
}

}  // namespace tb
