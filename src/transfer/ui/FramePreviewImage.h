#pragma once
// The frame that shows one picture wherever the program shows one (the
// viewer window, the watermark page, the remote browser): the picture on a
// checkerboard, fitted into the area or at a zoom from 1/128 to 128 with
// scroll bars; the wheel and the zoom buttons zoom around the mouse, a drag
// pans; the label tells the size and the zoom. Image files and image data
// dropped on it reach OnAssignDropFile (data is first saved into a private
// temporary folder of the run); "Load/Refresh Image" runs the owner's
// action; a double click opens the picture in the viewer window. Handlers
// log what they catch and show nothing. GUI thread.

#include "app/CustomBaseFrame.h"
#include "ui/FormStorage.h"

#include <QtCore/QByteArray>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QAbstractScrollArea>

#include <exception>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QToolButton;

namespace tb {

class TFramePreviewImage;

// A picture with the kind it was read as ("jpg", "png", "gif", "bmp",
// "ico"; empty for another or none).
struct TPreviewPicture {
    QImage image;
    QByteArray kind;
    bool isNull() const { return image.isNull(); }
};

// The picture of a file, its kind by content; null when unreadable.
TPreviewPicture ReadPreviewPicture(const QString& AFileName);

// What the handlers of the picture frames and windows catch: into the main
// log through the application services (the log facade without them) under
// AMethod ("TFramePreviewImage.SaveImageToFile").
void LogPictureFrameError(const std::exception& AError, const QString& AMethod);

// The drawing area of a preview frame: paints the checkerboard and the
// picture, and hands the mouse to the frame.
class TTbScrollBox : public QAbstractScrollArea {
    Q_OBJECT

public:
    TTbScrollBox(TFramePreviewImage* AFrame, QWidget* AParent);
    TFramePreviewImage* Frame() const { return FFrame; }
    // Where the picture is drawn in the area's client coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void wheelEvent(QWheelEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    bool viewportEvent(QEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;

private:
    TFramePreviewImage* FFrame;
    // The picture at the size it was last drawn at.
    QImage FScaled;
    qint64 FScaledKey = 0;
};

class TFramePreviewImage : public TCustomBaseFrame, public IFormStorageClient {
    Q_OBJECT

public:
    enum class TMouseState { msNormal, msDragging };
    using TAssignDroppedImages = std::function<void(const QStringList& AFiles)>;

    explicit TFramePreviewImage(QWidget* AParent = nullptr);
    ~TFramePreviewImage() override;

    // Made through the frame base in AParent, with the popup menu of a right
    // click (none: no menu) and the placeholder picture (none: empty).
    // Null when it could not be made (logged).
    static TFramePreviewImage* CreateFrame(
        QWidget* AParent, QMenu* APopupMenu = nullptr, const QImage& ADefaultImage = {});

    // Back to the fitted view; the label's look restored; repainted.
    void Refresh();
    void ShowDefaultImage();
    // The save dialog proposes the file part of ImageFileName; the picture
    // is written in the format of the chosen extension (the picture's own
    // for an extension no writer knows). Failures are only logged.
    void SaveImageToFile();
    // Writes the picture to AFileName in the format its extension names;
    // false when it could not be written.
    bool WritePictureFile(const QString& AFileName) const;
    void SaveFormStorage(TFormStorage& AStorage) override;
    void RestoreFormStorage(TFormStorage& AStorage) override;
    // Kept for the callers that set it; the checkerboard fills the area.
    void SetEmptyAreaColor(const QColor&) { }

    // The picture; setting it returns to the fitted view.
    const TPreviewPicture& Picture() const { return FPicture; }
    void SetPicture(const TPreviewPicture& APicture);
    // False (the picture unchanged) when the file does not read as one.
    bool LoadPictureFile(const QString& AFileName);
    void ClearPicture();
    const QImage& DefaultImage() const { return FDefaultImage.image; }

    // The stored name; when blank, "logo" and the extension of the picture's
    // kind.
    QString ImageFileName() const;
    void SetImageFileName(const QString& AName) { FImageFileName = AName; }

    // 0: fitted into the area; else the scale, kept within 1/128 and 128.
    float Zoom() const { return FZoom; }
    void SetZoom(float AZoom);
    // Zooms by AFactor keeping the picture point under APoint (client
    // coordinates of the drawing area) in place.
    void ZoomAtPoint(const QPoint& APoint, float AFactor);
    // The scale the fitted view draws at.
    double FitScale() const;

    const TAssignDroppedImages& OnAssignDropFile() const { return FOnAssignDropFile; }
    // Drops are taken exactly while a handler is set.
    void SetOnAssignDropFile(TAssignDroppedImages AHandler);
    void SetOnForceRefreshClick(std::function<void(TFramePreviewImage* ASender)> AHandler);
    // What the drop targets hand on: image files pass to the handler.
    void FilesListDropped(const QStringList& AFiles);
    // Image data under AName (blank: a name made from the time), saved with
    // the extension of its kind into the run's private temporary folder.
    void VirtualFileDropped(const QString& AName, const QByteArray& AData);
    // What a drop of AData does: its files, else its image data.
    bool AcceptsDrop(const QMimeData& AData) const;
    void DropMimeData(const QMimeData& AData);

    // The viewer window for this frame's picture, modally (what btPreview
    // does).
    void ShowPreview();
    // What a double click on the drawing area does instead of the preview
    // (the viewer toggles its full screen so).
    std::function<void()> OnAreaDoubleClick;

    QFrame* PanelMain() const { return FPanelMain; }
    TTbScrollBox* PreviewBox() const { return FsbPicture; }
    QLabel* lbImageSize() const { return FlbImageSize; }
    QToolButton* btOriginalSize() const { return FbtOriginalSize; }
    QToolButton* bZoomIn() const { return FbZoomIn; }
    QToolButton* bZoomOut() const { return FbZoomOut; }
    QToolButton* btForceRefresh() const { return FbtForceRefresh; }
    QToolButton* btPreview() const { return FbtPreview; }
    QAction* aZoomIn() const { return FaZoomIn; }
    QAction* aZoomOut() const { return FaZoomOut; }
    QAction* aZoomOrigin() const { return FaZoomOrigin; }
    QMenu* PopupMenuImage() const { return FPopupMenuImage; }
    QColor EvenColor() const { return FEvenColor; }
    QColor OddColor() const { return FOddColor; }
    TMouseState MouseState() const { return FMouseState; }
    // The label's text: the size and, zoomed, the zoom.
    QString LabelText() const;
    // The frame the zoom buttons act on: the focused preview, else the one
    // under the mouse, else this one.
    TFramePreviewImage* GetActivePreviewFrame();
    // The place of the buttons, after every resize.
    void ArrangeButtons();

    // The run's private folder for dropped image data.
    static QString DroppedDataFolder();

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    friend class TTbScrollBox;
    void InitFrame(QMenu* APopupMenu, const QImage& ADefaultImage);
    void PictureChanged();
    void ZoomChanged();
    void SetLabelImageSize();
    void ZoomByAction(float AFactor);
    void ZoomOriginTriggered(bool AChecked);
    void StartPanning(const QPoint& APos);
    void Pan(const QPoint& APos);
    void EndPanning();

    QFrame* FPanelMain = nullptr;
    TTbScrollBox* FsbPicture = nullptr;
    QLabel* FlbImageSize = nullptr;
    QToolButton* FbtOriginalSize = nullptr;
    QToolButton* FbZoomIn = nullptr;
    QToolButton* FbZoomOut = nullptr;
    QToolButton* FbtForceRefresh = nullptr;
    QToolButton* FbtPreview = nullptr;
    QAction* FaZoomIn = nullptr;
    QAction* FaZoomOut = nullptr;
    QAction* FaZoomOrigin = nullptr;
    QMenu* FPopupMenuImage = nullptr;  // not owned
    TMouseState FMouseState = TMouseState::msNormal;
    QPoint FOldPos;
    QPoint FOldScroll;
    std::function<void(TFramePreviewImage*)> FOnForceRefreshClick;
    QString FImageFileName;
    QColor FEvenColor = QColor(0xFFFFFF);
    QColor FOddColor = QColor(0xC0C0C0);
    TPreviewPicture FDefaultImage;
    TAssignDroppedImages FOnAssignDropFile;
    TPreviewPicture FPicture;
    float FZoom = 0;
    bool FDestroying = false;
};

}  // namespace tb
