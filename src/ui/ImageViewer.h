#pragma once
// The image panel of entity windows: the picture of the focused record,
// loaded a moment after it is asked for (moving through records loads only
// the last), from the local disk when the stored name is a local file
// ("Local Image" is shown then), else from the shop's image folder through
// the image transfer service (the logo while it downloads; the error
// picture when it cannot be had). A double click on the picture opens it in the
// program's viewer window (ui/ImageViewerService.h). TOcImageViewer adds the
// Upload, Select and Remove buttons, whose actions the entity controller
// sets. Files dropped on the panel go to OnFilesDropped.
// Thread: main thread.

#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <functional>

class QAction;
class QLabel;
class QToolBar;

namespace tb {

class TSharedImageViewerBase : public QFrame {
    Q_OBJECT

public:
    explicit TSharedImageViewerBase(QWidget* AParent);
    ~TSharedImageViewerBase() override;

    void LoadImage(const QString& AImageName, const QString& ALabel, bool AForceRefresh = false,
        int ALoadDelay = 300);
    const QString& ImageName() const { return FImageName; }
    // The file shown (local or from the image folder); empty for the default picture.
    const QString& LastImageFileName() const { return FLastImageFileName; }
    bool ShowsLocalImage() const;
    bool ShowsDefaultImage() const { return FLastImageFileName.isEmpty(); }
    // The picture could not be had (a failed download, a broken file).
    bool ShowsErrorImage() const { return FShowsError; }
    QLabel* PreviewImage() const { return FPicture; }
    QLabel* Inscription() const { return FInscription; }
    bool LoadPending() const { return FLoadImageDelay.isActive(); }

    std::function<void(const QStringList& AFiles)> OnFilesDropped;
    // The shown picture in the viewer window; false for the default picture
    // or without a viewer.
    bool ShowInViewer();

protected:
    virtual void CreateControls() { }
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void Construct();

private:
    void LoadNow();
    void ShowDefault();
    void ShowError();
    void ShowPicture();
    // APath read and shown for AName; ALater: the answer of a download.
    void ShowLoaded(const QString& AName, const QString& APath, bool ALocal, bool ALater);

    QLabel* FPicture;
    QLabel* FLocalImageLabel;
    QLabel* FInscription;
    QLabel* FFileName;
    QTimer FLoadImageDelay;
    QString FLastImageFileName;
    QString FImageName;
    QPixmap FPixmap;
    bool FForceRefresh = false;
    bool FShowsError = false;
    quint64 FLoadRequest = 0;

protected:
    QLayout* FMainLayout = nullptr;
};

class TOcImageViewer : public TSharedImageViewerBase {
    Q_OBJECT

public:
    explicit TOcImageViewer(QWidget* AParent);
    QAction* ButtonUpload() const { return FButtonUpload; }
    QAction* ButtonSelect() const { return FButtonSelect; }
    QAction* ButtonRemove() const { return FButtonRemove; }

protected:
    void CreateControls() override;

private:
    QToolBar* FBar = nullptr;
    QAction* FButtonUpload = nullptr;
    QAction* FButtonSelect = nullptr;
    QAction* FButtonRemove = nullptr;
};

}  // namespace tb
