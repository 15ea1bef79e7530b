/*
 * Turns clicks and file drops on an image viewer into an immediate change of one picture field.
 * Upload, Select, Remove and a drop all lead to SetImageAndPost, which writes the field through
 * the editor's model, posts and loads the picture again. The editor is not kept: it is fetched
 * through the FEditor callback when an action needs it, and it may be null. CreateEntityImagePanel
 * builds the viewer first, then the buttons, and attaches them last.
 */
#include "ui/EntityImageButtons.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "shopmodel/ImageTransfer.h"

#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QLayout>

namespace tb {

TEntityImageButtons::TEntityImageButtons(
    QObject* AOwner, std::function<TEditorBrantle*()> AEditor, const QString& AImageField)
    : QObject(AOwner), FEditor(std::move(AEditor)), FImageField(AImageField)
{
}

void TEntityImageButtons::Attach(TOcImageViewer* AViewer)
{
    // Stored before the early return, so Viewer() answers even when there is no editor.
    FViewer = AViewer;
    TEditorBrantle* editor = FEditor();
    if (!editor || !AViewer)
        return;
    // The callback stays in the editor and may outlive the viewer, so it holds a guarded pointer
    // that turns null when the viewer is destroyed.
    const QPointer<TOcImageViewer> viewer = AViewer;
    editor->OnImageLoad = [viewer](const QString& AImageName, const QString& ALabel) {
        if (viewer)
            viewer->LoadImage(AImageName, ALabel);
    };
    editor->LoadImages = true;
    const bool granted = editor->IsUserAccessGranted(false);
    for (QAction* button :
        {AViewer->ButtonUpload(), AViewer->ButtonSelect(), AViewer->ButtonRemove()})
        button->setEnabled(granted);
    connect(AViewer->ButtonUpload(), &QAction::triggered, this, [this] { UploadClick(); });
    connect(AViewer->ButtonSelect(), &QAction::triggered, this, [this] { SelectClick(); });
    connect(
        AViewer->ButtonRemove(), &QAction::triggered, this, [this] { SetImageAndPost(QString()); });
    AViewer->OnFilesDropped = [this](const QStringList& AFiles) { DropFiles(AFiles); };
    // Runs last, once OnImageLoad and LoadImages are set.
    editor->LoadImage();
}

bool TEntityImageButtons::SetImageAndPost(const QString& AValue)
{
    TEditorBrantle* editor = FEditor();
    const qsizetype edited = editor ? editor->IdList().size() : 0;
    // With three edited ids and FWholeSelection off nothing is written; with one id, or three and
    // the flag on, the change goes ahead. A null editor counts as zero ids.
    if (edited == 0 || (edited > 1 && !FWholeSelection))
        return false;
    TSharedModelEditDataBase& model = editor->BaseModel();
    model.StartEditing(false);
    model.SetFieldValue(FImageField, AValue);
    const bool posted = editor->ApplyChanges();
    // A refused post is cancelled so that the new picture does not stay behind as a pending
    // change. The picture is loaded again in both cases.
    if (!posted)
        editor->CancelChanges();
    editor->LoadImage();
    return posted;
}

bool TEntityImageButtons::DropFiles(const QStringList& AFiles)
{
    if (AFiles.isEmpty())
        return false;
    // A non-empty text is the reason for refusing the file, shown as it is.
    const QString refusal = ImageFileRefusal(AFiles.first());
    if (!refusal.isEmpty()) {
        ShowHintWarning(FViewer, QStringLiteral("Image"), refusal);
        return false;
    }
    return SetImageAndPost(AFiles.first());
}

void TEntityImageButtons::UploadClick()
{
    TEditorBrantle* editor = FEditor();
    if (editor == nullptr)
        return;
    const QString current = editor->BaseModel().FieldValueAsString(FImageField);
    IImageTransferService* service = ImageTransferService();
    const QString full = service ? service->GetFullImagePath(current) : QString();
    const QString start = full.isEmpty() ? QString() : QFileInfo(full).absolutePath();
    const QString file = UiServicesOf(FViewer).Questions().PickOpenFile(
        FViewer, QStringLiteral("Upload Picture"), start, kPictureFileFilter);
    // An empty name must stop here: passed on, it would clear the picture just as Remove does.
    if (!file.isEmpty())
        SetImageAndPost(file);
}

void TEntityImageButtons::SelectClick()
{
    const QString name = PickShopImageName(
        FViewer, UiServicesOf(FViewer).Questions(), QStringLiteral("Select Picture"));
    if (!name.isEmpty())
        SetImageAndPost(name);
}

TEntityImagePanel CreateEntityImagePanel(QObject* AOwner, QWidget* AParent,
    std::function<TEditorBrantle*()> AEditor, const QString& AImageField, bool AWholeSelection)
{
    TEntityImagePanel panel;
    panel.viewer = new TOcImageViewer(AParent);
    if (AParent->layout())
        AParent->layout()->addWidget(panel.viewer);
    // The viewer is already in the layout at this point, so without an editor the panel still
    // shows, with buttons left null.
    if (!AEditor())
        return panel;
    panel.buttons = new TEntityImageButtons(AOwner, std::move(AEditor), AImageField);
    panel.buttons->SetWholeSelection(AWholeSelection);
    panel.buttons->Attach(panel.viewer);
    return panel;
}

}  // namespace tb
