#pragma once
// The entity controller: the spine of every entity window. It owns the
// window's list displayer, editor and binder, builds the toolbar, keeps the
// captions of the selection-dependent buttons in step with the selection,
// runs the toolbar actions and shortcuts (the shared ones, export, import,
// mass change, copy, paste, clone, reports, stored SQL and add-ons, through
// the services of ui/ControllerServices.h, and only where the controller's
// class hooks name their classes and the service is registered), links a
// child controller to its master, and refreshes the list 100 ms after other
// windows publish changes of the entity kinds it listens to (while the
// editor holds unposted changes, after their post or cancel instead). An
// entity controller names its displayer, editor, subscription and class
// hooks; nothing else.
//
// Controllers are made in two steps, the C++ constructor and the virtual
// construction CreateController; MakeController does both.
// Thread: main thread.

#include "foundation/PubSubEntityChange.h"
#include "model/ConnectionInfoComponent.h"
#include "ui/ControllerServices.h"
#include "ui/TbBarManager.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QMenu>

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

class TControllerBaseEntity : public TConnectionInfoComponent, public ICustomSqlToolbar {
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

    TSharedDisplayerBase* Displayer() const { return FDisplayer.get(); }
    IEntityEditor* Editor() const { return FEditor.get(); }
    TEditorBinderBase* Binder() const { return FBinder.get(); }
    TControllerBaseEntity* LinkedController() const { return FLinkedController; }
    QAction* BarButtonEdit() const { return FBarButtonEdit; }
    QAction* BarButtonDelete() const { return FBarButtonDelete; }
    QAction* BarButtonCopy() const { return FBarButtonCopy; }
    QAction* BarButtonPaste() const { return FBarButtonPaste; }
    QAction* BarButtonClone() const { return FBarButtonClone; }
    QAction* BarButtonMassChanger() const { return FBarButtonMassChanger; }
    QMenu* BarButtonCustomSql() const { return FBarButtonCustomSql; }
    QMenu* ReportsMenu() const { return FReportsMenu; }
    QMenu* AddonsMenu() const { return FAddonsMenu; }
    TSearchDialogController* SearchController() const { return FSearchController.get(); }
    const TDynamicBarItems& DynamicBarItems() const { return FDynamicBarItems; }

    virtual void RefreshClick();
    virtual void InsertClick();
    virtual void EditClick();
    virtual void DeleteClick();
    // The selected ids in the export dialog.
    virtual void ExportClick();
    // The import dialog; the list is read again shortly after an import ran.
    virtual void ImportClick();
    // The mass-change dialog over the selected ids (nothing without one);
    // the list is read again when changes were applied.
    virtual void MassChangeClick();
    // The selected records to the clipboard; true when they were copied.
    // Paste then follows the clipboard.
    virtual bool CopyClick();
    // The clipboard's records as new ones, then the list again.
    virtual void PasteClick();
    // Copy, then paste when the copy ran.
    virtual void CloneClick();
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
    bool HasSelection() const override;

    // The stored SQL menu's side (ICustomSqlToolbar).
    TTbBarManager* GetBar() const override;
    QMenu* GetSubItem() const override { return FBarButtonCustomSql; }
    // A run that changed the shop without showing rows reads the list again
    // after 500 ms.
    void OnCustomSqlExecuted(const QString& ACustomSql, TCustomSqlExecuteResult AResult) override;
    // The controller's parameter (GetCustomSqlParamName) is the selected
    // ids, sorted and joined by commas, or "Null".
    bool GetCustomSqlParamValue(const QString& AParamName, QString& AValue) override;

    // The reports of GetReportRelation into the menu, which hides when there
    // is none.
    virtual void FillReportsMenu(QMenu* AMenu);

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
    virtual QAction* AddExportButton();
    virtual QAction* AddImportButton();
    virtual QAction* AddMassChangerButton();
    virtual QAction* AddCopyButton();
    virtual QAction* AddPasteButton();
    virtual QAction* AddCloneButton();
    // The "Reports" sub-menu, filled; none without the report service.
    virtual QMenu* AddReportsButton();
    // The "Custom SQLs" sub-menu; none without the stored SQL service.
    virtual QMenu* AddCustomSqlButton();
    // The "Addons" sub-menu of a window kind; none without the add-on
    // service. The base toolbar never adds it: an entity controller does.
    virtual QMenu* AddAddonsButton(int AFormId);
    // One report of the sub-menu: a click shows it with the selected ids as
    // the condition " IN (<ids>) " of GetReportIdListParamName.
    virtual QAction* AddReportMenuItem(QMenu* AMenu, const QString& AReportName);
    virtual void DeleteWithConfirmation();
    virtual void AfterCreate() { }
    virtual void HookDisplayerEvents() { }
    int Permission() const;
    // A button of the editor's right on the main bar and in the popup menu,
    // with the glyphs AGlyph + "_16_png" and "_32_png".
    QAction* AddSharedButton(const QString& AName, const QString& AGlyph, const QString& ACaption,
        bool ABeginGroup, TBarPaintStyle AStyle, std::function<void()> AClick);
    // The window the controller's dialogs open over.
    QWidget* OwnerWidget() const;
    // Paste is enabled while the clipboard holds records it can paste.
    void UpdatePasteButton();

    // The class hooks: the names of the classes the shared buttons run with,
    // empty for none (and then no button).
    virtual QString GetCopyModelClass() const { return {}; }
    virtual QString GetPasteModelClass() const { return {}; }
    virtual QString GetMassChangerModelClass() const { return {}; }
    virtual QString GetMassChangerFrameClass() const
    {
        return QStringLiteral("TSharedMassChangerFrame");
    }
    virtual QString GetExporterClass() const { return QStringLiteral("TSharedExporterBase"); }
    virtual QString GetExportModelClass() const { return {}; }
    virtual QString GetExportViewClass() const { return QStringLiteral("TExportView"); }
    virtual QString GetImporterClass() const { return QStringLiteral("TSharedImporterBase"); }
    virtual QString GetImportModelClass() const { return {}; }
    virtual QString GetImportViewClass() const { return QStringLiteral("TImportView"); }
    // The reports' relation and the report value that takes the id condition
    // (both set, or no Reports button).
    virtual TCustomReportRelation GetReportRelation() const { return crrNoRelation; }
    virtual QString GetReportIdListParamName() const { return {}; }
    // The stored SQLs' relation (csrNone: no "Custom SQLs" button) and the
    // parameter that takes the selected ids.
    virtual TCustomSqlRelation CustomSqlRelation() const { return csrNone; }
    virtual QString GetCustomSqlParamName() const { return {}; }

    TDynamicBarItems FDynamicBarItems;
    TControllerBaseEntity* FLinkedController = nullptr;
    std::unique_ptr<TSharedDisplayerBase> FDisplayer;
    std::unique_ptr<IEntityEditor> FEditor;
    std::unique_ptr<TEditorBinderBase> FBinder;
    std::unique_ptr<TSearchDialogController> FSearchController;
    QAction* FBarButtonEdit = nullptr;
    QAction* FBarButtonDelete = nullptr;
    QPointer<QAction> FBarButtonCopy;
    QPointer<QAction> FBarButtonPaste;
    QPointer<QAction> FBarButtonClone;
    QPointer<QAction> FBarButtonMassChanger;
    QPointer<QMenu> FBarButtonCustomSql;
    QPointer<QMenu> FReportsMenu;
    QPointer<QMenu> FAddonsMenu;

private:
    QObject* FOwnerForm;
    TControllerBaseEntity* FLinkedAtCreation;
    QWidget* FEditorPanel;
    QWidget* FDisplayerParent;
    bool FSubscribed = false;
    bool FCustomSqlRegistered = false;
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

// A controller made and created; its window owns it (TfmSharedChild::OwnController).
template <class T, class... Args> std::unique_ptr<T> MakeController(Args&&... AArgs)
{
    auto controller = std::make_unique<T>(std::forward<Args>(AArgs)...);
    controller->CreateController();
    return controller;
}

}  // namespace tb
