#pragma once
// The manufacturers window of the older generation: the list of the shop's
// manufacturers (id, name, image, sort order) with its editor (General:
// name, image and sort order; SEO: the keyword; Stores: the store
// assignment; the shop's further columns), paged on the server. The picture
// is shown beside the rows; one picked on this computer is uploaded into the
// shop's image folder when the record is saved. A delete
// takes the manufacturers' store rows and SEO keywords with them and leaves
// their products without a manufacturer. The keyword lies in url_alias
// before 3.0 and in seo_url from 3.0 on. Opened from the Window menu's "Older
// Windows".
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "shopmodel/OldManufacturerModels.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <memory>

class QDockWidget;

namespace tb {

class TEditorFieldsFrame;

class TFrameManufacturerEdit : public TFrameBaseModelEditor {
public:
    using TFrameBaseModelEditor::TFrameBaseModelEditor;
    bool ConnectToModel(TBaseModel* AModel) override;
    void SetMultiEditMode(bool AValue) override;
    void ExecuteOnScrollActions() override;

    TEditorFieldsFrame* General = nullptr;
    TFramePreviewEntityImage* FramePreviewImages = nullptr;
    TEditorFieldsFrame* Seo = nullptr;
    TFrameStoresAssignment* FrameStores = nullptr;

private:
    std::unique_ptr<TDataSetFields> FKeyword;
};

class TControllerManufacturerEntity : public TOldEntityController<TModelManufacturerEntity,
                                          TModelEditManufacturer, TFrameManufacturerEdit> {
public:
    using TOldEntityController::TOldEntityController;

protected:
    void AnnounceDelete() override;
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;
    QString GetDeleteConfirmationText() const override;
    QString GetNumericSortFields() const override { return QStringLiteral("name,sort_order"); }
};

class TfmManufacturersOld : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmManufacturersOld(QWidget* AOwner = nullptr);

    QDockWidget* dpManufacturers;
    QDockWidget* dpEditor;
    TControllerManufacturerEntity* Controller() const { return FController; }
    TOldEntityPanel* Panel() const { return FPanel; }

protected:
    void CreateControllers() override;

private:
    QPointer<TOldEntityPanel> FPanel;
    QPointer<TControllerManufacturerEntity> FController;
};

TfmManufacturersOld* ShowManufacturersOld(TUiServices& AUi);

}  // namespace tb
