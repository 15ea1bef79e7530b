#pragma once
// The options window of the older generation ("Options & Values"): the
// shop's product options (type, sort order, name in the store language) and
// the values of the selected option (image, sort order, name), each list
// with its editor. Deleting options asks with the number of products that
// use them and takes their values and product rows with them. Opened from
// the Window menu's "Older Windows".
// Thread: main thread.

#include "catalog/OldEntityPanel.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/OldOptionModels.h"
#include "ui/ControllerBaseEntityOld.h"
#include "ui/FrameBaseModelEditor.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QDockWidget;

namespace tb {

class TEditorFieldsFrame;

class TFrameOptionEdit : public TFrameBaseModelEditor {
public:
    using TFrameBaseModelEditor::TFrameBaseModelEditor;
    bool ConnectToModel(TBaseModel* AModel) override;
    TEditorFieldsFrame* Name = nullptr;
    TEditorFieldsFrame* Data = nullptr;
    // The name rows of the further store languages, by language id.
    std::map<int, TEditorFieldsFrame*> LanguageNames;

protected:
    void OnCreateAdditLangTab(QWidget* ATab, int ALanguageId) override;

private:
    std::vector<std::unique_ptr<TDataSetFields>> FLanguageFields;
};

class TControllerOptionEntity
    : public TOldEntityController<TModelOptionEntity, TModelEditOption, TFrameOptionEdit> {
public:
    using TOldEntityController::TOldEntityController;
    // The current option's id as text ("" without one).
    QString GetSelectedOptionID() const;
    // The question Delete asks for the ids (with the products that use them).
    QString DeleteQuestion(const QList<int>& AIds) override;

protected:
    void AnnounceDelete() override;
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;
};

class TFrameOptionValueEdit : public TFrameOptionEdit {
public:
    using TFrameOptionEdit::TFrameOptionEdit;
    bool ConnectToModel(TBaseModel* AModel) override;
    void ExecuteOnScrollActions() override;
    TFramePreviewEntityImage* FramePreviewImages = nullptr;
};

class TControllerValueEntity
    : public TOldEntityController<TModelValueEntity, TModelEditValue, TFrameOptionValueEdit> {
public:
    using TOldEntityController::TOldEntityController;
    void SetOnGetOptionIDs(std::function<QString()> A);

protected:
    void AnnounceDelete() override;
    QString GetItemCaption() const override;
    QString GetEditActionText() const override;
    QString GetDeleteActionText() const override;
    QString GetDeleteConfirmationText() const override;
    TEntityChanges GetEntityChanges() const override { return {kEntityChangeOldOptionRecord}; }
    void EntityChanged(TEntityChanges& AEntityChanges) override;
};

class TfmOptions : public TfmSharedChild {
    Q_OBJECT

public:
    explicit TfmOptions(QWidget* AOwner = nullptr);

    QDockWidget* dpOptions;
    QDockWidget* dpEditOptions;
    QDockWidget* dpValues;
    QDockWidget* dpEditValues;
    TControllerOptionEntity* Options() const { return FOptions; }
    TControllerValueEntity* Values() const { return FValues; }

protected:
    void CreateControllers() override;

private:
    QPointer<TOldEntityPanel> FOptionPanel;
    QPointer<TOldEntityPanel> FValuePanel;
    QPointer<TControllerOptionEntity> FOptions;
    QPointer<TControllerValueEntity> FValues;
};

TfmOptions* ShowOptionsOld(TUiServices& AUi);

}  // namespace tb
