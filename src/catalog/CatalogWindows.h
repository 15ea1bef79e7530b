#pragma once
// What the catalogue windows share beside CatalogWindow.h: the keyword
// column's caption, the vertical grid class of a Content or Data tab, and selecting
// the first row of a list for the screenshot tour, and the picture buttons
// of a window's image panel. RegisterCatalogWindows
// registers every catalogue window's command and tour steps, the shop's
// SQL utilities and, while the file-transfer service is missing, the local
// image service; the program calls it at start.
// Thread: main thread.

#include "catalog/CatalogWindow.h"
#include "ui/EditorBrantle.h"
#include "ui/ImageViewer.h"

#include <QtCore/QPointer>

#include <functional>

namespace tb {

class TControllerBaseEntity;
class TOCConnectionInfo;
class TSharedDisplayerBaseGrid;

void RegisterCatalogWindows();

// The inscription of a toolbar button from its named text (ADefault when
// the text store has none): single, multi, single hint, multi hint.
TInscription NamedInscription(const QString& AName, const QString& ADefault);
// The caption of an SEO keyword column.
QString KeywordCaption(const TOCConnectionInfo& AShop);
// The Content/Data grid of a catalogue editor: the keyword row checks its
// keyword before 3.0 (TVerticalGridUrlAlias), the plain shop grid from 3.0.
TEditorBrantle::TFrameFactory UrlAliasGridClass(bool AVersion3);
// Focuses and selects the list's first row and loads the editor with it.
void SelectFirstRow(TSharedDisplayerBaseGrid& ADisplayer, TControllerBaseEntity& AController);

// The image panel of an entity window: its Upload, Select and Remove
// buttons (enabled with the editor's right) and dropped files write the
// edited record's picture field and post at once; the panel shows the
// picture of the record the editor loads. A local file is uploaded by the
// edit model's post; a chosen shop picture is stored by its name inside the
// shop's image folder.
// A picture of the shop's image folder, picked with APicker (a file dialog
// titled ATitle when none): its shop image name, or empty when none was
// picked or it lies outside the folder (a hint at AParent says why).
QString PickShopImageName(QWidget* AParent,
    const std::function<QString(const QString& AStartFolder)>& APicker, const QString& ATitle);

class TEntityImageButtons : public QObject {
public:
    TEntityImageButtons(
        QObject* AOwner, std::function<TEditorBrantle*()> AEditor, const QString& AImageField);
    void Attach(TOcImageViewer* AViewer);
    TOcImageViewer* Viewer() const { return FViewer; }

    // The picture of the edited record becomes AValue (a local file to
    // upload, a picture of the shop, or empty) and is posted at once.
    bool SetImageAndPost(const QString& AValue);
    // Files dropped on the panel: the first one, when it is a picture.
    bool DropFiles(const QStringList& AFiles);
    void UploadClick();
    void SelectClick();
    // The pickers behind Upload and Select (file dialogs unless replaced).
    std::function<QString(const QString& AStartFolder)> PickLocalFile;
    std::function<QString(const QString& AStartFolder)> PickShopImage;

private:
    std::function<TEditorBrantle*()> FEditor;
    QString FImageField;
    QPointer<TOcImageViewer> FViewer;
};

}  // namespace tb
