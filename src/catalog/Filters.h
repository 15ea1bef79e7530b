#pragma once
// The filters window: the shop's filter groups on the left; on the right
// the editor of the selected group with its names, its values and the
// categories and products linked to the focused value. The main window's
// Filters command opens it.
// Thread: main thread.

#include "catalog/FrameEditorFilterGroup.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataFilterGroup.h"
#include "shopmodel/ModelGetDataFilter.h"
#include "ui/ControllerGridOf.h"
#include "ui/EditorBrantle.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

class TDisplayerFilterGroup : public TOCDisplayerBaseGrid<TModelGetDataFilterGroup> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerFilterGroup"); }
    void CreateFrame() override;
    // The id is read, never shown.
    void ApplyColumnVisibility() override;

protected:
    void InitializeColumns() override;
};

class TEditorFilterGroup : public TOCEditor<TModelEditDataFilterGroup> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorFilterGroup"); }
    TFrameEditorFilterGroup* Frame() const { return FFrame; }
    // Saves the link rows the page added, alone, when the user holds the
    // right to edit filter groups; says why not otherwise. False when they
    // were not saved.
    bool PostLinks();

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeFilterGroup}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeFilterGroup}; }
    int GetUserAccessPermissionId() override { return kFilterGroupRight; }
    QString CaptionInfo() override { return QStringLiteral("Filter Group Editor"); }

private:
    TFrameEditorFilterGroup* FFrame = nullptr;
};

class TControllerFilters : public TControllerGridOf<TDisplayerFilterGroup, TEditorFilterGroup> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerFilters"); }
    QString EditorName() const override { return QStringLiteral("filter group"); }
    TEditorFilterGroup* EditorFilterGroup() const { return EditorOf(); }
    TDisplayerFilterGroup* DisplayerFilterGroup() const { return DisplayerOf(); }

protected:
    void DeleteWithConfirmation() override;
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeFilterGroupsBulk, kEntityChangeFilterGroupsAll};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
};

class TfmFilters : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmFilters(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    TControllerFilters* Filters() const { return FFilters; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerFilters> FFilters;
};

TfmFilters* ShowFilters(TUiServices& AUi);
// The Filters command of the main window and its screenshot-tour steps.
void RegisterFilterWindows(TUiServices& AUi);

}  // namespace tb
