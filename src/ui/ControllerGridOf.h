#pragma once
// TControllerGridOf<D, E>: a shop grid controller whose list is a displayer
// of class D and whose editor is of class E; an entity controller then names
// only its subscription and its inscriptions.
// Thread: main thread.

#include "ui/ControllerBaseEntity.h"
#include "ui/EditorBrantle.h"
#include "ui/SharedDisplayerBase.h"

namespace tb {

template <class D, class E> class TControllerGridOf : public TControllerGridBase {
public:
    using TControllerGridBase::TControllerGridBase;
    // The editor and list as their own classes (null before they exist).
    E* EditorOf() const
    {
        auto* adapter = dynamic_cast<TEntityEditorOf*>(Editor());
        return adapter ? static_cast<E*>(adapter->Editor()) : nullptr;
    }
    D* DisplayerOf() const { return static_cast<D*>(Displayer()); }

protected:
    TDisplayerClass GetDisplayerClass() const override
    {
        return
            [](QObject* AOwner, QWidget* AParent, const QString& AName) -> TSharedDisplayerBase* {
                return MakeDisplayer<D>(AOwner, AParent, AName);
            };
    }
    TEditorClass GetEditorClass() const override
    {
        return
            [](QObject* AOwner, QWidget* AParent) { return MakeEntityEditor<E>(AOwner, AParent); };
    }
};

}  // namespace tb
