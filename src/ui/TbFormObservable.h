#pragma once
// A process-wide registry through which components on a form hear that the
// form closes, without the form's code knowing them: a subscriber names its
// form, the registry watches the form's close event ahead of the form's own
// handler (closeEvent) and, when the form closes, tells every subscriber,
// then lets the form's own handler run and stops watching. A subscription
// covers one closing of the form. GUI thread.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace tb {

// What a closing form does once its close handlers have run.
enum class TCloseAction {
    caNone,  // the form stays open
    caHide,  // the form closes (the default)
};

class IFormCloseSubscriber {
public:
    virtual ~IFormCloseSubscriber() = default;
    // AAction comes in as the form's close action and may be changed; the
    // form's own handler and the form see the changed value.
    virtual void OnFormClose(QWidget* AForm, TCloseAction& AAction) = 0;
};

class TTbFormObservable : public QObject {
    Q_OBJECT

public:
    explicit TTbFormObservable(QObject* AOwner = nullptr);
    ~TTbFormObservable() override;

    // Nothing unless both are given and ASubscriber implements
    // IFormCloseSubscriber. The same subscriber may stand in a form's list
    // more than once; it is then told once per entry.
    void Subscribe(QObject* ASubscriber, QWidget* AForm);
    // The form is the first window up ASubscriber's parent chain (not
    // ASubscriber itself); none found means nothing happens.
    void Subscribe(QObject* ASubscriber);
    // Removes one entry; the form is no longer watched once its list is empty.
    void UnSubscribe(QObject* ASubscriber, QWidget* AForm);
    // The form the subscriber last subscribed to, else its parent-chain form.
    void UnSubscribe(QObject* ASubscriber);

    bool IsWatched(const QWidget* AForm) const;
    int SubscriberCount(const QWidget* AForm) const;

    static QWidget* OwnerForm(const QObject* AObject);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TSubscriber {
        QPointer<QObject> Object;
        IFormCloseSubscriber* Handler = nullptr;
    };
    struct TFormCloseSubscribers {
        QPointer<QWidget> Form;
        QList<TSubscriber> Subscribers;
        QMetaObject::Connection FormGone;
    };

    void AddSubscriber(QWidget* AForm, const TSubscriber& ASubscriber);
    void StopWatching(const QObject* AForm);
    void WatchSubscriber(QObject* ASubscriber);
    void SubscriberGone(QObject* ASubscriber);
    void OnFormCloseEvent(QWidget* AForm, QEvent* AEvent);

    QHash<const QObject*, QPointer<QWidget>> FObjectsMap;
    QHash<const QObject*, TFormCloseSubscribers> FFormsCloseEventMap;
    QHash<const QObject*, QMetaObject::Connection> FSubscriberGone;
};

// The one registry of the run, created on first use with the application as
// its owner; destroying it clears this reference.
TTbFormObservable* FormObservable();

}  // namespace tb
