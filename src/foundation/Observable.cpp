#include "foundation/Observable.h"

namespace tb {

TObservable::TObservable(QObject* AOwner)
    : QObject(AOwner), FWatch(this, [this](QObject* AObject) { RemoveOwnedEvents(AObject); })
{
}

TObservable::~TObservable() = default;

void TObservable::AddEvent(const TNotifyEvent& AEvent, TPriorityOfEvent APriority)
{
    if (!AEvent.Assigned())
        return;
    for (const auto& entry : FListOfEvents) {
        if (entry->event == AEvent)
            throw EDuplicateEvent();
    }
    FListOfEvents.append(std::make_shared<Entry>(Entry{AEvent, APriority}));
    FWatch.Watch(AEvent.Component());
}

void TObservable::RemoveEvent(const TNotifyEvent& AEvent)
{
    for (qsizetype i = 0; i < FListOfEvents.size(); ++i) {
        if (FListOfEvents[i]->event == AEvent) {
            QObject* component = AEvent.Component();
            FListOfEvents[i]->removed = true;
            FListOfEvents.removeAt(i);
            UnwatchIfUnused(component);
            return;
        }
    }
}

void TObservable::RemoveOwnedEvents(const QObject* AOwner)
{
    for (qsizetype i = FListOfEvents.size() - 1; i >= 0; --i) {
        const TNotifyEvent& event = FListOfEvents[i]->event;
        if (event.Object() == AOwner || event.Component() == AOwner) {
            FListOfEvents[i]->removed = true;
            FListOfEvents.removeAt(i);
        }
    }
    FWatch.Unwatch(const_cast<QObject*>(AOwner));
}

void TObservable::ExecuteAllEvents(QObject* ASender)
{
    if (FListOfEvents.isEmpty())
        return;
    const QList<std::shared_ptr<Entry>> snapshot = FListOfEvents;
    for (const TPriorityOfEvent priority :
        {TPriorityOfEvent::pHigh, TPriorityOfEvent::pNormal, TPriorityOfEvent::pLow}) {
        for (const auto& entry : snapshot) {
            if (entry->priority == priority && !entry->removed)
                entry->event(ASender);
        }
    }
}

void TObservable::UnwatchIfUnused(QObject* AComponent)
{
    if (!AComponent)
        return;
    for (const auto& entry : FListOfEvents) {
        if (entry->event.Component() == AComponent)
            return;  // other events of that object stay watched
    }
    FWatch.Unwatch(AComponent);
}

}  // namespace tb
