/*
 * Tells subscribers that a window is about to close, before the window's own close handling runs.
 * Subscribing puts an event filter on the form and an entry in FFormsCloseEventMap; the close
 * event then passes one action by reference through the subscribers in turn. FObjectsMap remembers
 * the form of each subscriber, and FSubscriberGone the connection that reports its destruction. A
 * registration lasts for one close: afterwards the form is unwatched, and subscribers must
 * register again to hear of another.
 */
#include "ui/TbFormObservable.h"

#include "foundation/LogFacade.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QWidget>

namespace tb {

namespace {
QPointer<TTbFormObservable> GFormObservable;
}  // namespace

TTbFormObservable* FormObservable()
{
    // Made on first use and owned by the application object. The QPointer turns null when that
    // object deletes it, so no dangling pointer is handed out.
    if (!GFormObservable)
        GFormObservable = new TTbFormObservable(QCoreApplication::instance());
    return GFormObservable.data();
}

TTbFormObservable::TTbFormObservable(QObject* AOwner) : QObject(AOwner) { }

TTbFormObservable::~TTbFormObservable()
{
    // Every watched form gets its own close handling back.
    const QList<const QObject*> forms = FFormsCloseEventMap.keys();
    for (const QObject* form : forms)
        StopWatching(form);
    for (const QMetaObject::Connection& connection : std::as_const(FSubscriberGone))
        disconnect(connection);
    if (GFormObservable == this)
        GFormObservable = nullptr;
}

QWidget* TTbFormObservable::OwnerForm(const QObject* AObject)
{
    // Starts at the parent, so an object that is itself a window gets the window above it, or
    // null.
    for (QObject* owner = AObject ? AObject->parent() : nullptr; owner; owner = owner->parent()) {
        auto* widget = qobject_cast<QWidget*>(owner);
        if (widget && widget->isWindow())
            return widget;
    }
    return nullptr;
}

bool TTbFormObservable::IsWatched(const QWidget* AForm) const
{
    return FFormsCloseEventMap.contains(AForm);
}

int TTbFormObservable::SubscriberCount(const QWidget* AForm) const
{
    const auto it = FFormsCloseEventMap.constFind(AForm);
    return it == FFormsCloseEventMap.cend() ? 0 : int(it->Subscribers.size());
}

void TTbFormObservable::Subscribe(QObject* ASubscriber, QWidget* AForm)
{
    // The subscriber arrives as a plain QObject, so the interface is found by a cast across the
    // class. Objects without it, and null forms, are ignored silently.
    auto* handler = dynamic_cast<IFormCloseSubscriber*>(ASubscriber);
    if (!AForm || !handler)
        return;
    WatchSubscriber(ASubscriber);
    FObjectsMap.insert(ASubscriber, AForm);
    // Duplicates are not filtered: subscribing twice to one form yields two entries and two calls.
    AddSubscriber(AForm, TSubscriber{ASubscriber, handler});
}

void TTbFormObservable::Subscribe(QObject* ASubscriber)
{
    Subscribe(ASubscriber, OwnerForm(ASubscriber));
}

void TTbFormObservable::UnSubscribe(QObject* ASubscriber, QWidget* AForm)
{
    if (!AForm || !dynamic_cast<IFormCloseSubscriber*>(ASubscriber))
        return;
    FObjectsMap.remove(ASubscriber);
    const auto gone = FSubscriberGone.find(ASubscriber);
    if (gone != FSubscriberGone.end()) {
        disconnect(*gone);
        FSubscriberGone.erase(gone);
    }
    const auto it = FFormsCloseEventMap.find(AForm);
    if (it == FFormsCloseEventMap.end())
        return;
    for (qsizetype i = 0; i < it->Subscribers.size(); ++i) {
        if (it->Subscribers.at(i).Object == ASubscriber) {
            it->Subscribers.removeAt(i);
            break;
        }
    }
    // With the last subscriber gone the filter is removed too, so no form stays watched without an
    // audience.
    if (it->Subscribers.isEmpty())
        StopWatching(AForm);
}

void TTbFormObservable::UnSubscribe(QObject* ASubscriber)
{
    // Prefers the form given at subscription, since the object may have a different owner by now.
    // After a close that record is gone and the owner's window is tried; having no entry for it is
    // harmless.
    const QPointer<QWidget> form = FObjectsMap.value(ASubscriber);
    UnSubscribe(ASubscriber, form ? form.data() : OwnerForm(ASubscriber));
}

void TTbFormObservable::AddSubscriber(QWidget* AForm, const TSubscriber& ASubscriber)
{
    auto it = FFormsCloseEventMap.find(AForm);
    if (it != FFormsCloseEventMap.end()) {
        it->Subscribers.append(ASubscriber);
        return;
    }
    TFormCloseSubscribers entry;
    entry.Form = AForm;
    entry.Subscribers.append(ASubscriber);
    // A form freed while watched leaves the registry with it.
    entry.FormGone = connect(AForm, &QObject::destroyed, this, [this](QObject* AGone) {
        StopWatching(AGone);
        for (auto pair = FObjectsMap.begin(); pair != FObjectsMap.end();)
            pair = pair.value() ? std::next(pair) : FObjectsMap.erase(pair);
    });
    FFormsCloseEventMap.insert(AForm, entry);
    // Installed only with the first entry for a form; later subscribers return above and share
    // this filter.
    AForm->installEventFilter(this);
}

void TTbFormObservable::StopWatching(const QObject* AForm)
{
    const auto it = FFormsCloseEventMap.find(AForm);
    if (it == FFormsCloseEventMap.end())
        return;
    disconnect(it->FormGone);
    if (it->Form)
        it->Form->removeEventFilter(this);
    FFormsCloseEventMap.erase(it);
}

void TTbFormObservable::WatchSubscriber(QObject* ASubscriber)
{
    // One connection per subscriber is enough however many forms it joins, because SubscriberGone
    // searches them all.
    if (FSubscriberGone.contains(ASubscriber))
        return;
    FSubscriberGone.insert(ASubscriber,
        connect(ASubscriber, &QObject::destroyed, this,
            [this](QObject* AGone) { SubscriberGone(AGone); }));
}

void TTbFormObservable::SubscriberGone(QObject* ASubscriber)
{
    // Its interface is gone with it: every entry it holds leaves, on every
    // form, and a form whose list empties is no longer watched.
    FSubscriberGone.remove(ASubscriber);
    FObjectsMap.remove(ASubscriber);
    // Works on a copy of the keys, because StopWatching erases from the map inside the loop.
    const QList<const QObject*> forms = FFormsCloseEventMap.keys();
    for (const QObject* form : forms) {
        auto it = FFormsCloseEventMap.find(form);
        it->Subscribers.removeIf([](const TSubscriber& AEntry) { return !AEntry.Object; });
        if (it->Subscribers.isEmpty())
            StopWatching(form);
    }
}

bool TTbFormObservable::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::Close && AWatched->isWidgetType())
        OnFormCloseEvent(static_cast<QWidget*>(AWatched), AEvent);
    // The form's own close handling runs next, with the action as left here.
    return false;
}

void TTbFormObservable::OnFormCloseEvent(QWidget* AForm, QEvent* AEvent)
{
    auto* closeEvent = static_cast<QCloseEvent*>(AEvent);
    // The action starts from the event's own state: caHide for an accepted event, caNone for one
    // already refused. Each subscriber sees what the earlier ones made of it.
    TCloseAction action = closeEvent->isAccepted() ? TCloseAction::caHide : TCloseAction::caNone;
    try {
        if (FFormsCloseEventMap.contains(AForm)) {
            // The count is taken once: a subscriber that joins while the form
            // closes is not told, one that leaves meanwhile is skipped.
            const qsizetype count = FFormsCloseEventMap.value(AForm).Subscribers.size();
            for (qsizetype i = 0; i < count; ++i) {
                // The entry is looked up anew for each index and the subscriber copied out,
                // because OnFormClose may unsubscribe or add forms and so invalidate iterators and
                // references.
                const auto it = FFormsCloseEventMap.constFind(AForm);
                if (it == FFormsCloseEventMap.cend() || i >= it->Subscribers.size())
                    break;
                const TSubscriber subscriber = it->Subscribers.at(i);
                if (subscriber.Object)
                    subscriber.Handler->OnFormClose(AForm, action);
            }
            StopWatching(AForm);
        }
        for (auto pair = FObjectsMap.begin(); pair != FObjectsMap.end();) {
            if (pair.value() == AForm || !pair.value())
                pair = FObjectsMap.erase(pair);
            else
                ++pair;
        }
    } catch (...) {
        // An exception ends the round: the subscribers after it are not called and the form stays
        // watched. The action reached so far still decides the event below.
        LogException(
            std::current_exception(), QStringLiteral("TTbFormObservable.OnFormCloseEvent"));
    }
    // Only caNone clears the accepted flag; any other action sets it.
    closeEvent->setAccepted(action != TCloseAction::caNone);
}

}  // namespace tb
