#pragma once
// Entity-change notices. Editors publish which kinds of entity (a number 0 to
// 255 each: products, categories, orders...) have changed; lists and windows
// subscribe to the kinds they show. Notices published in quick succession are
// gathered for 250 ms after the last one and delivered together, so one save
// that touches several kinds causes one refresh per subscriber. A subscriber
// whose object is a QObject is dropped when that object is destroyed.
//
// Main thread: the delivery timer runs on its event loop. A worker hands its
// notices to the main thread first.

#include "foundation/DestructionWatch.h"
#include "foundation/NotifyEvent.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <bitset>
#include <initializer_list>
#include <memory>

namespace tb {

using TEntityChange = quint8;

// A set of entity kinds (bit n stands for kind n).
class TEntityChanges {
public:
    TEntityChanges() = default;
    TEntityChanges(std::initializer_list<int> AKinds)
    {
        for (int kind : AKinds)
            Include(kind);
    }
    void Include(int AKind)
    {
        if (AKind >= 0 && AKind < 256)
            FBits.set(size_t(AKind));
    }
    void Exclude(int AKind)
    {
        if (AKind >= 0 && AKind < 256)
            FBits.reset(size_t(AKind));
    }
    bool Contains(int AKind) const
    {
        return AKind >= 0 && AKind < 256 && FBits.test(size_t(AKind));
    }
    bool IsEmpty() const { return FBits.none(); }
    bool Intersects(const TEntityChanges& AOther) const { return (FBits & AOther.FBits).any(); }
    void Clear() { FBits.reset(); }
    TEntityChanges& operator+=(const TEntityChanges& AOther)
    {
        FBits |= AOther.FBits;
        return *this;
    }
    TEntityChanges& operator-=(const TEntityChanges& AOther)
    {
        FBits &= ~AOther.FBits;
        return *this;
    }
    friend bool operator==(const TEntityChanges&, const TEntityChanges&) = default;
    QList<int> Kinds() const;

private:
    std::bitset<256> FBits;
};

// The subscriber's method; it receives the whole pending set.
using TEntityChangeEvent = TMethodEvent<TEntityChanges&>;

class TPubSubEntityChange : public QObject {
    Q_OBJECT

public:
    static constexpr int kPublishDelayMs = 250;

    explicit TPubSubEntityChange(QObject* AOwner = nullptr);
    ~TPubSubEntityChange() override;

    // Adds the kinds to the subscriber with the same method and object, or
    // appends a new subscriber. Ignored for an unassigned event.
    void Subscribe(
        const TEntityChangeEvent& AEntityChangeEvent, const TEntityChanges& AEntityChanges);
    // Removes the kinds from the last such subscriber; one left with no kinds
    // is deleted.
    void UnSubscribe(
        const TEntityChangeEvent& AEntityChangeEvent, const TEntityChanges& AEntityChanges);

    // Delivery 250 ms after the last Publish.
    void Publish(const TEntityChanges& AEntityChanges);
    // Delivery now (with whatever else is pending). An exception of a
    // subscriber reaches the caller; the pending set is cleared all the same.
    void PublishNow(const TEntityChanges& AEntityChanges);

    const TEntityChanges& PendingChanges() const { return FPublishChanges; }
    int SubscriberCount() const { return int(FSubscribers.size()); }
    bool IsPending() const { return FPublishTimer->isActive(); }

private:
    struct TSubscriber {
        TEntityChangeEvent EntityChangeEvent;
        TEntityChanges EntityChanges;
        bool removed = false;
    };
    void Deliver();
    void OnTimer();
    void RemoveSubscribersOf(QObject* AComponent);
    void UnwatchIfUnused(QObject* AComponent);

    QTimer* FPublishTimer;
    QList<std::shared_ptr<TSubscriber>> FSubscribers;
    TEntityChanges FPublishChanges;
    TDestructionWatch FWatch;
};

// The process-wide hub, created on first use, freed when the application
// object is destroyed.
TPubSubEntityChange* PubSubEntityChange();

}  // namespace tb
