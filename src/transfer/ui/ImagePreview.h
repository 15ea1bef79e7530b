#pragma once
// The viewer window: one picture in a preview frame, in a resizable window
// or covering the screen under the mouse (Enter toggles, a double click on
// the picture too); Esc leaves full screen first and closes only then; the
// picture can be saved; with a navigation handler Prev and Next
// (Ctrl+Left, Ctrl+Right) ask the owner for the neighbouring picture. Its
// size and place are kept between showings. It is the image viewer the
// windows below reach through their interface (RegisterImageViewer). GUI
// thread.

#include "transfer/ui/FramePreviewImage.h"

#include <QtCore/QRect>
#include <QtWidgets/QDialog>

#include <functional>

class QAction;
class QMenu;

namespace tb {

class TfmImagePreview : public QDialog {
    Q_OBJECT

public:
    using TOnNavigate = std::function<void(TfmImagePreview* ASender, bool ANext)>;

    // The frame's picture is a copy of APicture.
    TfmImagePreview(
        const TPreviewPicture& APicture, const QString& AImageFileName, QWidget* AParent);
    ~TfmImagePreview() override;

    TFramePreviewImage* FrameImage() const { return FFrameImage; }
    const TPreviewPicture& Picture() const { return FFrameImage->Picture(); }
    void SetPicture(const TPreviewPicture& APicture) { FFrameImage->SetPicture(APicture); }
    QString ImageFileName() const { return FFrameImage->ImageFileName(); }
    // The title follows: the caption, then the name in double quotes.
    void SetImageFileName(const QString& AName);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& ACaption);
    // Prev and Next show exactly while a handler is set.
    void SetOnNavigate(TOnNavigate AHandler);

    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool AOn);
    void ReverseScreenMode() { SetFullScreen(!FFullScreen); }
    QRect SaveRect() const { return FSaveRect; }

    QAction* acSaveImage() const { return FacSaveImage; }
    QAction* acFullScreen() const { return FacFullScreen; }
    QAction* acClose() const { return FacClose; }
    QAction* aGoNext() const { return FaGoNext; }
    QAction* aGoPrev() const { return FaGoPrev; }
    QWidget* NavigateGroup() const { return FNavigateGroup; }
    QWidget* ButtonsGroup() const { return FButtonsGroup; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // In full screen it leaves full screen; else closes the window (OK).
    void CloseClick();
    void reject() override;
    // Keeps the window's size and place for the next showing.
    void SavePlacement();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    void UpdateTitle();
    void RestorePlacement(QWidget* AParent);

    TFramePreviewImage* FFrameImage = nullptr;
    QRect FSaveRect;
    bool FFullScreen = false;
    TOnNavigate FOnNavigate;
    QString FCaption = QStringLiteral("Image Preview");
    QAction* FacSaveImage = nullptr;
    QAction* FacFullScreen = nullptr;
    QAction* FacClose = nullptr;
    QAction* FaGoNext = nullptr;
    QAction* FaGoPrev = nullptr;
    QWidget* FNavigateGroup = nullptr;
    QWidget* FButtonsGroup = nullptr;
    QMenu* FPopupMenu = nullptr;
};

// Shows APicture named AImageFileName in a viewer window over AParent's
// window, modally (through the questions of AParent's UI context where it
// has one), and frees it afterwards.
void ShowImagePreview(QWidget* AParent, const TPreviewPicture& APicture,
    const QString& AImageFileName, TfmImagePreview::TOnNavigate AOnNavigate = {});

// Registers the viewer window as the image viewer of the windows below
// (ui/ImageViewerService.h). Main thread, at start.
void RegisterImageViewer();

}  // namespace tb
