#pragma once
// TReBrandingForm: the never-shown window that holds the program's default
// logo in its two sizes (the 128-pixel one is the picture image panels and
// thumbnails show when there is none of their own, the 32-pixel one the
// program's small logo). One lives for the whole run, owned by the
// application; ReBrandingForm() gives it, making it on first use.
// LoadImageFromResource fills a picture from a PNG built into the program.
// Thread: main thread.

#include <QtWidgets/QWidget>

class QLabel;
class QPixmap;

namespace tb {

class TReBrandingForm : public QWidget {
    Q_OBJECT

public:
    TReBrandingForm();

    // The 128-pixel logo.
    QLabel* GetDefaultImage() const { return FDefaultImage; }
    QLabel* DefaultImage32() const { return FDefaultImage32; }

private:
    QLabel* FDefaultImage;
    QLabel* FDefaultImage32;
};

// The run's logo holder: made when first asked for and freed when the
// application ends; null without a QApplication.
TReBrandingForm* ReBrandingForm();

// Fills the picture from the PNG resource ":/rcdata/" + AResourceName.
// Throws Exception when there is no such resource or it is no readable PNG;
// the picture is then unchanged.
void LoadImageFromResource(QPixmap& APicture, const QString& AResourceName);
void LoadImageFromResource(QLabel* AImage, const QString& AResourceName);

}  // namespace tb
