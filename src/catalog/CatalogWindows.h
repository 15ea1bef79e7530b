#pragma once
// What the catalogue windows share: opening a window once in the main
// window's MDI area (or bringing the open one forward), the keyword column's
// caption, the vertical grid class of a Content or Data tab, and selecting
// the first row of a list for the screenshot tour, and the picture buttons
// of a window's image panel. RegisterCatalogWindows
// registers every catalogue window's command and tour steps, the shop's
// SQL utilities and, while the file-transfer service is missing, the local
// image service; the program calls it at start.
// Thread: main thread.

#include "app/ChildBase.h"
#include "app/MainWindow.h"
#include "app/TbCore.h"
#include "ui/EditorBrantle.h"
#include "ui/ImageViewer.h"

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QPointer>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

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
// Widens the list's columns of those fields to at least those widths (the
// names and keywords are what a list is read for).
void WidenColumns(TSharedDisplayerBaseGrid& ADisplayer, const QList<QPair<QString, int>>& AWidths);
// Focuses and selects the list's first row and loads the editor with it.
void SelectFirstRow(TSharedDisplayerBaseGrid& ADisplayer, TControllerBaseEntity& AController);
// Puts a new window into the main window's MDI area (shown on its own without one).
void ShowInMainWindow(QWidget* AWindow);

// The image panel of an entity window: its Upload, Select and Remove
// buttons (enabled with the editor's right) and dropped files write the
// edited record's picture field and post at once; the panel shows the
// picture of the record the editor loads. A local file is uploaded by the
// edit model's post; a chosen shop picture is stored by its name inside the
// shop's image folder.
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

// The open window of class T brought forward, else a new one (T::Instance()
// answers the open one).
template <class T> T* ShowCatalogWindow()
{
    if (T* open = T::Instance()) {
        if (QMdiSubWindow* sub = open->SubWindow())
            sub->mdiArea()->setActiveSubWindow(sub);
        open->show();
        return open;
    }
    auto* window = TfmChildBase::Create<T>();
    ShowInMainWindow(window);
    return window;
}

}  // namespace tb
