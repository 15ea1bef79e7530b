#pragma once
// The image panel's buttons of an entity window: Upload, Select and Remove
// (enabled with the editor's right) and files dropped on the panel write
// the edited record's picture field and post at once; the panel shows the
// picture of the record the editor loads. A local file is uploaded by the
// edit model's post; a chosen shop picture is stored by its name inside the
// shop's image folder.
// Thread: main thread.

#include "ui/EditorBrantle.h"
#include "ui/ImageViewer.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

namespace tb {

class TEntityImageButtons;

// The image panel of an entity window: the viewer and its buttons.
struct TEntityImagePanel {
    TOcImageViewer* viewer = nullptr;
    TEntityImageButtons* buttons = nullptr;  // null without an editor
};

// Makes the image panel in AParent (the viewer joins AParent's layout when
// it has one) for the picture field AImageField of the records AEditor
// edits; the buttons belong to AOwner and act on the whole selection where
// AWholeSelection. Without an editor the panel gets no buttons.
TEntityImagePanel CreateEntityImagePanel(QObject* AOwner, QWidget* AParent,
    std::function<TEditorBrantle*()> AEditor, const QString& AImageField,
    bool AWholeSelection = false);

class TEntityImageButtons : public QObject {
public:
    TEntityImageButtons(
        QObject* AOwner, std::function<TEditorBrantle*()> AEditor, const QString& AImageField);
    void Attach(TOcImageViewer* AViewer);
    TOcImageViewer* Viewer() const { return FViewer; }
    // Whether every edited record gets the picture (an editor that edits a
    // selection in bulk); by default only a single edited record does.
    void SetWholeSelection(bool AOn) { FWholeSelection = AOn; }

    // The picture of the edited record(s) becomes AValue (a local file to
    // upload, a picture of the shop, or empty) and is posted at once.
    bool SetImageAndPost(const QString& AValue);
    // Files dropped on the panel: the first one, when it is a picture.
    bool DropFiles(const QStringList& AFiles);
    // The file choosers are asked in the context of the viewer's window.
    void UploadClick();
    void SelectClick();

private:
    std::function<TEditorBrantle*()> FEditor;
    QString FImageField;
    QPointer<TOcImageViewer> FViewer;
    bool FWholeSelection = false;
};

}  // namespace tb
