#pragma once
// The editor shortcuts: one registry per UI context (TUiServices owns it)
// that turns Ctrl+S, Escape
// and Ctrl+Tab / Ctrl+Shift+Tab pressed anywhere inside a subscribed control
// into post, cancel and page navigation of the editor that subscribed it.
// The handler is looked up from the focused widget up its parents; a key
// whose search finds no subscriber goes on as usual (the window's own
// shortcuts). GUI thread.

#include <QtCore/QFlags>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;
class QKeyEvent;

namespace tb {

class IShortCutHandler {
public:
    virtual ~IShortCutHandler() = default;
    virtual void ShortCutPost() = 0;
    virtual void ShortCutCancel() = 0;
    virtual void ShortCutNextPage() = 0;
    virtual void ShortCutPrevPage() = 0;
};

enum class TShortCutType { sctPost = 1, sctPageNav = 2 };
Q_DECLARE_FLAGS(TShortCutTypes, TShortCutType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShortCutTypes)

class TControllerShortCut : public QObject {
    Q_OBJECT

public:
    // Watches the keys of the whole application from now on.
    TControllerShortCut();
    ~TControllerShortCut() override;

    // Nothing unless both are given; a control may be subscribed more than
    // once. A freed control leaves with all its subscriptions.
    void Subscribe(QWidget* AWinControl, IShortCutHandler* AHandler, TShortCutTypes ATypes);
    void Unsubscribe(IShortCutHandler* AHandler);
    int SubscriberCount() const { return int(FSubscribers.size()); }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    struct TShortCutSubscriber {
        QPointer<QWidget> FControl;
        IShortCutHandler* FHandler = nullptr;
        TShortCutTypes FTypes;
    };
    enum class TKey { None, Post, Cancel, NextPage, PrevPage };
    static TKey KeyOf(const QKeyEvent& AEvent);
    // The first subscriber of AStart or of one of its parents (of that
    // kind; any kind for a zero AType).
    IShortCutHandler* FindHandler(QWidget* AStart, TShortCutTypes AType) const;
    void ControlGone(QObject* AControl);

    QList<TShortCutSubscriber> FSubscribers;
};

}  // namespace tb
