/*
 * Gives window tests a manufacturer list, an editor that records its calls, and the controller
 * that joins them. TestWindow::open makes the controller over the two host panels; the
 * controller's factories name the displayer and editor classes, and its typed accessors cast back
 * to those same classes. TestWindow keeps only a reference to the shop and hands out its
 * connection information, so the shop must outlive the window. The editor writes nothing to a
 * database: it counts or stores what it is asked in public fields that a test can read or set.
 */
#pragma once
// A manufacturers window for the window tests, built the way the program's
// entity windows are: a list over a manufacturer read model with a filter
// bar, a minimal editor that remembers what it was asked, the controller,
// and a window that hands out the test shop's connection information.

#include "app/UiServices.h"
#include "model/OCModelGetDataBase.h"
#include "support/ModelTestSupport.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/DisplayerFilter.h"
#include "ui/EntityEditor.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb::test {

using tb::modeltest::Shop;

class ManufacturerTestModel : public TOCModelGetDataBase {
public:
    explicit ManufacturerTestModel(QObject* AOwner) : TOCModelGetDataBase(AOwner) { }

protected:
    QString GetMainTableName() const override { return ci().tnManufacturer(); }
    QString GetIdFieldName() const override { return ci().fnManufacturer_ManufacturerId(); }
};

class ManufacturerTestDisplayer : public TOCDisplayerBaseGrid<ManufacturerTestModel> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TManufacturerTestDisplayer"); }

protected:
    TFilterFactory DisplayerFilterClass() const override
    {
        return [](QObject* owner, QToolBar* bar, TTbBarManager* manager) -> TDisplayerFilterBase* {
            return new TDisplayerWithSearchFilter(owner, bar, manager);
        };
    }
    void InitializeColumns() override
    {
        // Base setup runs first; the id, name and sort order columns are then added in that order.
        TOCDisplayerBaseGrid::InitializeColumns();
        const TOCConnectionInfo& shop = ModelGetData().ci();
        // The id column is read-only; the two columns after it carry cfImmediatePost instead.
        AddFieldColumn(EditPropertiesClass<TTbIdEditProperties>(),
            shop.fnManufacturer_ManufacturerId(), shop.tnManufacturer(),
            cfReadOnly | cfVisible | cfSearchable);
        AddFieldColumn(nullptr, shop.fnManufacturer_Name(), shop.tnManufacturer(),
            cfImmediatePost | cfVisible | cfSearchable);
        AddFieldColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
            shop.fnManufacturer_SortOrder(), shop.tnManufacturer(),
            cfImmediatePost | cfVisible | cfSearchable);
    }
};

// The smallest editor: it remembers what it was asked to do.
class TestEditor : public IEntityEditor {
public:
    // The widget belongs to its Qt parent. The editor keeps a plain pointer and never deletes it,
    // so the pointer is valid only as long as the parent is.
    explicit TestEditor(QWidget* parent) : widget(new QWidget(parent)) { }
    QWidget* EditorWidget() override { return widget; }
    // Hands out the member itself, so ids written through this reference are what a test reads
    // from ids.
    TIdList& IdList() override { return ids; }
    QString GetIdFieldName() const override { return QStringLiteral("manufacturer_id"); }
    void Edit() override { ++edits; }
    // Nothing in this class sets the flag back: after one Insert, IsInserting answers true until a
    // test clears the field.
    void Insert() override { inserting = true; }
    bool IsInserting() const override { return inserting; }
    // No method here changes modified; a test sets it to play an editor with unsaved changes.
    bool Modified() const override { return modified; }
    bool ApplyChanges() override { return true; }
    void CancelChanges() override { ++cancels; }
    void CancelModel() override { }
    void ShowEditor(const QString& AHint) override { hints.append(AHint); }
    bool CanDelete(bool) override { return true; }
    // Keeps the question's text and reports the deletion as not executed, so no record goes
    // through this editor.
    void Delete(const QString& AConfirmation, bool& AExecuted) override
    {
        confirmations.append(AConfirmation);
        AExecuted = false;
    }
    void BindWithQuery(TDataSet*) override { }
    void LoadImage() override { }
    bool IsUserAccessGranted(bool) override { return true; }
    void SetChangesCallBack(TChangesCallBack) override { }

    QWidget* widget;
    TIdList ids;
    int edits = 0;
    int cancels = 0;
    bool inserting = false;
    bool modified = false;
    QStringList hints;
    QStringList confirmations;
};

class ManufacturerTestController : public TControllerGridBase {
public:
    using TControllerGridBase::TControllerGridBase;
    QString ClassName() const override { return QStringLiteral("TControllerTestManufacturer"); }
    // The unchecked cast holds because GetEditorClass makes a TestEditor. A subclass that names
    // another editor there must not use this accessor.
    TestEditor& editor() const { return static_cast<TestEditor&>(*Editor()); }
    ManufacturerTestDisplayer& displayer() const
    {
        return static_cast<ManufacturerTestDisplayer&>(*Displayer());
    }

protected:
    TDisplayerClass GetDisplayerClass() const override
    {
        return [](QObject* owner, QWidget* parent, const QString& name) -> TSharedDisplayerBase* {
            return MakeDisplayer<ManufacturerTestDisplayer>(owner, parent, name);
        };
    }
    TEditorClass GetEditorClass() const override
    {
        return [](QObject*, QWidget* parent) -> std::unique_ptr<IEntityEditor> {
            return std::make_unique<TestEditor>(parent);
        };
    }
    TEntityChanges GetEntityChangesSubscription() const override { return {101}; }
};

// The test window: the shop's connection information and a UI context for
// everything on it.
class TestWindow : public QWidget, public ICiGetter, public IUiServicesHolder {
public:
    explicit TestWindow(Shop& shop) : shop_(shop)
    {
        auto* layout = new QVBoxLayout(this);
        list = new QWidget(this);
        list->setLayout(new QVBoxLayout);
        editorPanel = new QWidget(this);
        layout->addWidget(list, 1);
        layout->addWidget(editorPanel);
        resize(800, 500);
    }
    TConnectionInfoBase* ConnectionInfo() const override { return &shop_.ci; }
    TUiServices* HeldUiServices() const override { return ui.get(); }
    ManufacturerTestController* open()
    {
        // On a second call the new controller is built before the assignment destroys the old one.
        // The caller gets a borrowed pointer; the window stays the owner.
        controller = MakeController<ManufacturerTestController>(this, nullptr, editorPanel, list);
        return controller.get();
    }
    // Goes after the controller and the editors it holds.
    const std::unique_ptr<TUiServices> ui = std::make_unique<TUiServices>();
    Shop& shop_;
    QWidget* list;
    QWidget* editorPanel;
    // As the last member it is destroyed first, while list and editorPanel still exist; the
    // QWidget base destructor deletes those later.
    std::unique_ptr<ManufacturerTestController> controller;
};

}  // namespace tb::test
