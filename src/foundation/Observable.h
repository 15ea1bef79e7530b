#pragma once
// A list of notify events, each with a priority, that are called together:
// every high-priority event first, then the normal ones, then the low ones
// (each group in the order the events were added). An event whose object is
// a QObject is dropped when that object is destroyed, so a closed window is
// never called. Main thread.

#include "foundation/DestructionWatch.h"
#include "foundation/Exception.h"
#include "foundation/NotifyEvent.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>
namespace tb {

enum class TPriorityOfEvent { pLow = 0, pNormal = 1, pHigh = 2 };

// Adding an event that is already listed.
class EDuplicateEvent : public EProgrammingError {
public:
    EDuplicateEvent() : EProgrammingError(QStringLiteral("Duplicates not allowed")) { }
};

class TObservable : public QObject {
    Q_OBJECT

public:
    explicit TObservable(QObject* AOwner = nullptr);
    ~TObservable() override;

    // Ignored for an unassigned event; raises EDuplicateEvent for one that is
    // listed already.
    void AddEvent(
        const TNotifyEvent& AEvent, TPriorityOfEvent APriority = TPriorityOfEvent::pNormal);
    void RemoveEvent(const TNotifyEvent& AEvent);
    // Removes every event whose object is AOwner.
    void RemoveOwnedEvents(const QObject* AOwner);
    // Calls the events by priority with ASender. An event removed by an
    // earlier one during the walk is not called; one added is called next time.
    void ExecuteAllEvents(QObject* ASender);
    bool IsEmpty() const { return FListOfEvents.isEmpty(); }
    int Count() const { return int(FListOfEvents.size()); }

private:
    struct Entry {
        TNotifyEvent event;
        TPriorityOfEvent priority;
        bool removed = false;
    };
    void UnwatchIfUnused(QObject* AComponent);

    QList<std::shared_ptr<Entry>> FListOfEvents;
    TDestructionWatch FWatch;
};

}  // namespace tb
