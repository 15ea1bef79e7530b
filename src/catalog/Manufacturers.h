#pragma once
// The manufacturers window: the list of the shop's manufacturers (id, name,
// SEO keyword, sort order), the editor (Content: name, sort order and, before
// 3.0, the keyword; SEO: the keyword per store and language from 3.0 on;
// Stores: the store assignment) and the logo panel, where a logo is chosen
// among the shop's pictures, uploaded from this computer, dropped or removed.
// The main window's Manufacturers command opens it.
// Thread: main thread.

#include "catalog/CatalogWindows.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelEditDataWithUrlAlias.h"
#include "shopmodel/ModelGetDataManufacturer.h"
#include "ui/ControllerGridOf.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBrantle.h"
#include "ui/ImageViewer.h"
#include "ui/SharedChild.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QPointer>

class QDockWidget;

namespace tb {

class TDisplayerFilterManufacturer : public TDisplayerWithSearchFilter {
public:
    using TDisplayerWithSearchFilter::TDisplayerWithSearchFilter;
};

class TDisplayerManufacturer : public TOCDisplayerBaseGrid<TModelGetDataManufacturer> {
public:
    using TOCDisplayerBaseGrid::TOCDisplayerBaseGrid;
    QString ClassName() const override { return QStringLiteral("TDisplayerManufacturer"); }
    void CreateFrame() override;

protected:
    TFilterFactory DisplayerFilterClass() const override;
    void InitializeColumns() override;
};

class TEditorManufacturer : public TOCEditor<TModelEditDataManufacturer> {
    Q_OBJECT

public:
    using TOCEditor::TOCEditor;
    QString ClassName() const override { return QStringLiteral("TEditorManufacturer"); }
    TFrameSharedEditorVerticalGridBrantle* ContentFrame() const { return FContent; }

protected:
    void CreateTabs() override;
    TEntityChanges GetPostEntityChanges() const override { return {kEntityChangeManufacturer}; }
    TEntityChanges GetDeleteEntityChanges() const override { return {kEntityChangeManufacturer}; }
    int GetUserAccessPermissionId() override { return kManufacturerRight; }
    QString CaptionInfo() override { return QStringLiteral("Edit Manufacturer"); }
    void LoadImageOfSingleRecord() override;
    void AfterApplyChanges() override;

private:
    TFrameSharedEditorVerticalGridBrantle* FContent = nullptr;
};

class TControllerManufacturer
    : public TControllerGridOf<TDisplayerManufacturer, TEditorManufacturer> {
public:
    using TControllerGridOf::TControllerGridOf;
    QString ClassName() const override { return QStringLiteral("TControllerManufacturer"); }
    TEditorManufacturer* EditorManufacturer() const { return EditorOf(); }
    TDisplayerManufacturer* DisplayerManufacturer() const { return DisplayerOf(); }
    TOcImageViewer* ImageViewer() const { return FImageViewer.get(); }
    TEntityImageButtons* ImageButtons() const { return FImageButtons; }

    void CreateImageViewer(QWidget* AParent);
    // The logo of the edited manufacturer becomes AValue (a local file to
    // upload, a picture of the shop, or empty) and is posted at once.
    bool SetImageAndPost(const QString& AValue);
    // Files dropped on the panel: the first one, when it is a picture.
    bool DropFiles(const QStringList& AFiles);

protected:
    TEntityChanges GetEntityChangesSubscription() const override
    {
        return {kEntityChangeManufacturer};
    }
    TInscription GetEditInscription() const override;
    TInscription GetDeleteInscription() const override;

private:
    // In the image panel; freed with the controller.
    std::unique_ptr<TOcImageViewer> FImageViewer;
    TEntityImageButtons* FImageButtons = nullptr;
};

class TfmManufacturers : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmManufacturers(QWidget* AOwner = nullptr);

    QDockWidget* dpDisplayer;
    QDockWidget* dpEditor;
    QDockWidget* dpImage;
    TControllerManufacturer* Manufacturers() const { return FManufacturers; }

protected:
    void CreateControllers() override;

private:
    QPointer<TControllerManufacturer> FManufacturers;
};

// The Manufacturers command of the main window and its screenshot-tour steps.
void RegisterManufacturers(TUiServices& AUi);
// Opens (or brings forward) the manufacturers window in the main window.
TfmManufacturers* ShowManufacturers(TUiServices& AUi);

}  // namespace tb
