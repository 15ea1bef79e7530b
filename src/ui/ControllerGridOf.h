#pragma once
// TControllerOf<D, E, B>: an entity controller on the base B whose list is a
// displayer of class D and whose editor is of class E; an entity controller
// then names only its subscription and its inscriptions. B is the shop's
// grid controller (TControllerGridOf<D, E>) or its tree controller
// (TControllerTreeListOf<D, E>).
// Thread: main thread.

#include "ui/ControllerBaseEntity.h"
#include "ui/ControllerTreeList.h"
#include "ui/EditorBrantle.h"
#include "ui/SharedDisplayerBase.h"

namespace tb {

template <class D, class E, class B = TControllerGridBase> class TControllerOf : public B {
public:
    using B::B;
    // The editor and list as their own classes (null before they exist).
    E* EditorOf() const
    {
        auto* adapter = dynamic_cast<TEntityEditorOf*>(this->Editor());
        return adapter ? static_cast<E*>(adapter->Editor()) : nullptr;
    }
    D* DisplayerOf() const { return static_cast<D*>(this->Displayer()); }

protected:
    typename B::TDisplayerClass GetDisplayerClass() const override
    {
        return
            [](QObject* AOwner, QWidget* AParent, const QString& AName) -> TSharedDisplayerBase* {
                return MakeDisplayer<D>(AOwner, AParent, AName);
            };
    }
    typename B::TEditorClass GetEditorClass() const override
    {
        return
            [](QObject* AOwner, QWidget* AParent) { return MakeEntityEditor<E>(AOwner, AParent); };
    }
};

// Classes rather than aliases, so that a controller names its base
// (TControllerGridOf::LinkToController) and inherits its constructors by it.
template <class D, class E> class TControllerGridOf : public TControllerOf<D, E> {
public:
    using TControllerOf<D, E>::TControllerOf;
};

template <class D, class E>
class TControllerTreeListOf : public TControllerOf<D, E, TControllerTreeListBase> {
public:
    using TControllerOf<D, E, TControllerTreeListBase>::TControllerOf;
};

}  // namespace tb
