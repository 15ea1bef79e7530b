#pragma once
// The options window ("Options and Values"): on the left the shop's product
// options (list and editor: names per language, type, sort order), on the
// right the values of the selected options (list, editor: names, sort order,
// option; and the value's picture panel, where a picture is chosen among the
// shop's, uploaded from this computer, dropped or removed). Any option may
// have values, whatever its type. Deleting asks with the number of products
// that use the options or values, which lose them too. The main window's
// "Options && Values" command opens it.
// Thread: main thread.

#include "catalog/CatalogLookups.h"
#include "catalog/CatalogWindows.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataOption.h"
#include "shopmodel/ModelGetDataOptionValue.h"
#include "ui/ControllerGridOf.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorBrantle.h"
#include "ui/ImageViewer.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

// The option type row: one item per kind from "select" to "datetime" (the
// stored text, its caption), nothing else.
class TTbImageComboBoxPropertiesOptionType : public TTbLocalLookupComboBoxProperties {
public:
    TTbImageComboBoxPropertiesOptionType();
};

// The value list's filter: the values of the selected options, or all.
class TDisplayerFilterOptionValue : public TDisplayerFilterAssignment {
public:
    TDisplayerFilterOptionValue(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override
    {
        return QStringLiteral("TDisplayerFilterOptionValue");
    }
};

// The option list. Its name is also that of the displayers' option flags
// (ui/SharedDisplayerBaseGrid.h): it keeps its unit's name as a namespace.
namespace DisplayerOption {

class TDisplayerOption : public TOCDisplayerBaseGrid<TModelGetDataOption> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerOption"); }
    void CreateFrame() override;

protected:
    void InitializeColumns() override;
};

}  // namespace DisplayerOption

class TDisplayerOptionValue : public TOCDisplayerBaseGrid<TModelGetDataOptionValue> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerOptionValue"); }
    void CreateFrame() override;
    // Under "Assigned" the option column would only repeat the selection.
    void ApplyColumnVisibility() override;
    QString GetFieldCaptionForSearch(const QString& AFieldName) const override;

protected:
    TFilterFactory DisplayerFilterClass() const override;
    void InitializeColumns() override;
};

class TEditorOption : public TOCEditor<TModelEditDataOption> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorOption"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeOption}; }
    // Value lists, lookups and product option tabs follow a delete.
    TEntityChanges GetDeleteEntityChanges() const override
    {
        return {kEntityChangeOptions, kEntityChangeOptionValues};
    }
    int GetUserAccessPermissionId() override { return kOptionRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Option"); }

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
};

class TEditorOptionValue : public TOCEditor<TModelEditDataOptionValue> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorOptionValue"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeOptionValue}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeOptionValues}; }
    int GetUserAccessPermissionId() override { return kOptionRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Value"); }
    // The picture panel shows the value as it was saved.
    void AfterPostChanges() override;
    void LoadImageOfSingleRecord() override;

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
};

class TControllerOption
    : public TControllerGridOf<DisplayerOption::TDisplayerOption, TEditorOption> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerOption"); }
    TEditorOption* EditorOption() const { return EditorOf(); }
    DisplayerOption::TDisplayerOption* DisplayerOption() const { return DisplayerOf(); }

protected:
    TEntityChanges GetEntityChangesSubscription() const override { return {kEntityChangeOptions}; }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    // The question names the products that lose the options.
    TInscription GetDeleteConfirmationInscription() const override;
};

class TControllerOptionValue : public TControllerGridOf<TDisplayerOptionValue, TEditorOptionValue> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerOptionValue"); }
    TEditorOptionValue* EditorOptionValue() const { return EditorOf(); }
    TDisplayerOptionValue* DisplayerOptionValue() const { return DisplayerOf(); }
    void LinkToController(TControllerBaseEntity* AMaster) override;

    // The value's picture panel, in AParent.
    void CreateImageViewer(QWidget* AParent);
    TOcImageViewer* ImageViewer() const { return FImageViewer.get(); }
    TEntityImageButtons* ImageButtons() const { return FImageButtons; }

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeOptionValues};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;
    // The question names the products that lose the values.
    TInscription GetDeleteConfirmationInscription() const override;

private:
    // In the image panel; freed with the controller.
    std::unique_ptr<TOcImageViewer> FImageViewer;
    TEntityImageButtons* FImageButtons = nullptr;
};

class TfmOptionTb : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmOptionTb(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayerOption;
    QDockWidget* dpDisplayerValue;
    QDockWidget* dpEditorOption;
    QDockWidget* dpEditorValue;
    QDockWidget* dpValueImage;
    TControllerOption* Option() const { return FOption; }
    TControllerOptionValue* Value() const { return FValue; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerOption> FOption;
    QPointer<TControllerOptionValue> FValue;
};

// Opens (or brings forward) the options window in the main window.
TfmOptionTb* ShowOptions(TUiServices& AUi);
// The "Options && Values" command of the main window and its screenshot-tour steps.
void RegisterOptionWindows(TUiServices& AUi);

}  // namespace tb
