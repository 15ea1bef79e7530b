#pragma once
// The attributes window: two linked entity windows in one. On the left the
// shop's attribute groups (list and editor), on the right the attributes of
// the selected groups (list and editor), each with its own toolbar. Names
// are edited in every store language at once, one row per language. A new
// attribute joins the first selected group; deleting groups deletes their
// attributes and the product values that use them. The main window's
// Attributes command opens it.
// Thread: main thread.

#include "catalog/AttributeLookups.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataAttribute.h"
#include "shopmodel/ModelGetDataAttribute.h"
#include "ui/ControllerGridOf.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBrantle.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

// The attribute list's filter: the attributes of the selected groups, or all.
class TDisplayerFilterAttribute : public TDisplayerFilterAssignment {
public:
    TDisplayerFilterAttribute(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override { return QStringLiteral("TDisplayerFilterAttribute"); }
};

class TDisplayerAttributeGroup : public TOCDisplayerBaseGrid<TModelGetDataAttributeGroup> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerAttributeGroup"); }
    void CreateFrame() override;

protected:
    void InitializeColumns() override;
};

class TDisplayerAttribute : public TOCDisplayerBaseGrid<TModelGetDataAttribute> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerAttribute"); }
    void CreateFrame() override;
    // While the list shows the selected groups' attributes, the group
    // column would only repeat the selection: it is hidden then.
    void ApplyColumnVisibility() override;

protected:
    TFilterFactory DisplayerFilterClass() const override;
    void InitializeColumns() override;
};

// The Content tab of both editors: a name row per store language, then the
// sort order.
class TEditorAttributeGroup : public TOCEditor<TModelEditDataAttributeGroup> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorAttributeGroup"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeAttributeGroup}; }
    // Products and attribute lists follow a deleted group.
    TEntityChanges GetDeleteEntityChanges() const override
    {
        return {kEntityChangeProducts, kEntityChangeAttributes};
    }
    int GetUserAccessPermissionId() override { return kAttributeRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Attribute Group"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
};

class TEditorAttribute : public TOCEditor<TModelEditDataAttribute> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorAttribute"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeAttribute}; }
    int GetUserAccessPermissionId() override { return kAttributeRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Attribute"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
};

class TControllerAttributeGroup
    : public TControllerGridOf<TDisplayerAttributeGroup, TEditorAttributeGroup> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerAttributeGroup"); }
    TEditorAttributeGroup* EditorAttributeGroup() const { return EditorOf(); }
    TDisplayerAttributeGroup* DisplayerAttributeGroup() const { return DisplayerOf(); }

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeAttributeGroups};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

class TControllerAttribute : public TControllerGridOf<TDisplayerAttribute, TEditorAttribute> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerAttribute"); }
    TEditorAttribute* EditorAttribute() const { return EditorOf(); }
    TDisplayerAttribute* DisplayerAttribute() const { return DisplayerOf(); }
    void LinkToController(TControllerBaseEntity* AMaster) override;

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeAttributes};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

class TfmAttributes : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmAttributes(QWidget* AOwner = nullptr);

    QDockWidget* dpAttributeGroup;
    QDockWidget* dpAttributeGroupEdit;
    QDockWidget* dpAttribute;
    QDockWidget* dpAttributeEdit;
    TControllerAttributeGroup* ControllerAttributeGroup() const
    {
        return FControllerAttributeGroup;
    }
    TControllerAttribute* ControllerAttribute() const { return FControllerAttribute; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerAttributeGroup> FControllerAttributeGroup;
    QPointer<TControllerAttribute> FControllerAttribute;
};

// Opens (or brings forward) the attributes window in the main window.
TfmAttributes* ShowAttributes(TUiServices& AUi);
// The Attributes command of the main window and its screenshot-tour steps.
void RegisterAttributeWindows(TUiServices& AUi);

}  // namespace tb
