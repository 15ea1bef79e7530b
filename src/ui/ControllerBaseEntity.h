#pragma once
// The entity controller: the spine of every entity window. It owns the
// window's list displayer, editor and binder, builds the toolbar, keeps the
// captions of the selection-dependent buttons in step with the selection,
// runs the toolbar actions and shortcuts, links a child controller to its
// master, and refreshes the list 100 ms after other windows publish changes
// of the entity kinds it listens to (while the editor holds unposted
// changes, after their post or cancel instead). An entity controller names its
// displayer, editor and subscription; nothing else.
//
// Controllers are made in two steps, the C++ constructor and the virtual
// construction CreateController; MakeController does both.
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "model/ConnectionInfoComponent.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QAction;
class QWidget;

namespace tb {

class IEntityEditor;
class TEditorBinderBase;
class TSearchDialogController;
class TSharedDisplayerBase;
class TSharedDisplayerBaseGrid;

struct TInscription {
    QString Single;
    QString Multi;  // one %d for the number of selected rows
    QString SingleHint;
    QString MultiHint;
};

// Splits a text at its line breaks: single, multi, single hint (else
// single), multi hint (else multi). A one-line text repeats its line.
void ParseInscription(TInscription& AInscription, const QString& AText);

struct TDynamicBarItem {
    TInscription Inscription;
    QString ShortCut;  // a blank and the shortcut text
    QPointer<QAction> Item;
};

class TDynamicBarItems : public QList<TDynamicBarItem> {
public:
    void AddDynamicBarItem(
        QAction* AItem, const TInscription& AInscription, const QString& AShortCut);
    void SetProperties(int ASelectionCount);
};

// "(Ctrl+E)", "(Delete)": the shortcut text of a key with its modifiers.
QString ShortCutText(int AKey, Qt::KeyboardModifiers AModifiers);

class TControllerBaseEntity : public TConnectionInfoComponent {
public:
    using TDisplayerClass = std::function<TSharedDisplayerBase*(
        QObject* AOwner, QWidget* AParent, const QString& AName)>;
    using TEditorClass =
        std::function<std::unique_ptr<IEntityEditor>(QObject* AOwner, QWidget* AParent)>;

    TControllerBaseEntity(QObject* AOwner, TControllerBaseEntity* ALinkedController,
        QWidget* AEditorPanel, QWidget* ADisplayerParent);
    ~TControllerBaseEntity() override;

    // The virtual construction (see the header comment).
    virtual void CreateController();
    // The class name, whose name without the leading T names the controller.
    virtual QString ClassName() const { return QStringLiteral("TControllerBaseEntity"); }
    // What the editor edits, in lower case, as questions name it: the words
    // of the class name after "TController" ("option value").
    virtual QString EditorName() const;

    TSharedDisplayerBase* Displayer() const { return FDisplayer; }
    IEntityEditor* Editor() const { return FEditor.get(); }
    TEditorBinderBase* Binder() const { return FBinder.get(); }
    TControllerBaseEntity* LinkedController() const { return FLinkedController; }
    QAction* BarButtonEdit() const { return FBarButtonEdit; }
    QAction* BarButtonDelete() const { return FBarButtonDelete; }
    TSearchDialogController* SearchController() const { return FSearchController.get(); }
    const TDynamicBarItems& DynamicBarItems() const { return FDynamicBarItems; }

    virtual void RefreshClick();
    virtual void InsertClick();
    virtual void EditClick();
    virtual void DeleteClick();
    virtual void OnBinderEdit(QObject* Sender);
    virtual void OnDisplayerKeyUp(int AKey, Qt::KeyboardModifiers AShift);
    virtual void OnDisplayerKeyDown(int AKey, Qt::KeyboardModifiers AShift);
    virtual void BeforeRefresh(QObject* Sender);
    virtual void AfterRefresh(QObject* Sender);
    virtual void OnEntityChange(TEntityChanges& AEntityChanges);
    virtual void LinkToController(TControllerBaseEntity* AMaster);
    virtual void RefreshWithDelay();
    virtual void RefreshNow();
    // True when the editor's id list holds at least one id.
    bool HasSelection() const;

protected:
    virtual TDisplayerClass GetDisplayerClass() const = 0;
    // The displayer class of the search dialog's results (the list's own by default).
    virtual TDisplayerClass GetSearchDisplayerClass() const { return GetDisplayerClass(); }
    virtual TEditorClass GetEditorClass() const = 0;
    virtual std::unique_ptr<TEditorBinderBase> CreateBinder() = 0;
    virtual TEntityChanges GetEntityChangesSubscription() const { return {}; }
    virtual TInscription GetEditInscription() const;
    virtual TInscription GetDeleteInscription() const;
    virtual TInscription GetDeleteConfirmationInscription() const;
    virtual QString GetInsertCaption() const { return QStringLiteral("Add New"); }
    virtual QString GetRefreshCaption() const { return QStringLiteral("Refresh"); }
    virtual void BuildToolbar();
    virtual QAction* AddRefreshButton();
    virtual QAction* AddInsertButton();
    virtual QAction* AddEditButton();
    virtual QAction* AddDeleteButton();
    virtual void DeleteWithConfirmation();
    virtual void AfterCreate() { }
    virtual void HookDisplayerEvents() { }
    int Permission() const;

    TDynamicBarItems FDynamicBarItems;
    TControllerBaseEntity* FLinkedController = nullptr;
    TSharedDisplayerBase* FDisplayer = nullptr;
    std::unique_ptr<IEntityEditor> FEditor;
    std::unique_ptr<TEditorBinderBase> FBinder;
    std::unique_ptr<TSearchDialogController> FSearchController;
    QAction* FBarButtonEdit = nullptr;
    QAction* FBarButtonDelete = nullptr;

private:
    QObject* FOwnerForm;
    TControllerBaseEntity* FLinkedAtCreation;
    QWidget* FEditorPanel;
    QWidget* FDisplayerParent;
    bool FSubscribed = false;
};

// A controller over a grid displayer: grid binder, key and double-click hooks.
class TControllerBaseGridEntity : public TControllerBaseEntity {
public:
    using TControllerBaseEntity::TControllerBaseEntity;
    TSharedDisplayerBaseGrid* GridDisplayer() const;

protected:
    std::unique_ptr<TEditorBinderBase> CreateBinder() override;
    void HookDisplayerEvents() override;
    void LinkToController(TControllerBaseEntity* AMaster) override;
};

// The shop's grid controllers: the short "Edit" / "Delete" captions.
class TControllerGridBase : public TControllerBaseGridEntity {
public:
    using TControllerBaseGridEntity::TControllerBaseGridEntity;
    TOCConnectionInfo& ci() const { return dynamic_cast<TOCConnectionInfo&>(*Fci); }

protected:
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

template <class T, class... Args> T* MakeController(Args&&... AArgs)
{
    auto* controller = new T(std::forward<Args>(AArgs)...);
    controller->CreateController();
    return controller;
}

}  // namespace tb
