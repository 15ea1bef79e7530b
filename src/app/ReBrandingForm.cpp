/*
 * Creates one widget on the first request and hands the same one to later callers, with the two
 * logo pixmaps loaded into its child labels. Its owner is a function-local static, and a Qt post
 * routine empties that owner at application shutdown. The label form of LoadImageFromResource goes
 * through the pixmap form, so a failed load throws before the label is touched.
 */
#include "app/ReBrandingForm.h"

#include "foundation/Exception.h"
#include "foundation/OwnedObject.h"
#include "platform/widgets/DrawingHelpers.h"

#include <QtCore/QPointer>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace tb {

namespace {

QLabel* NewImage(QWidget* AParent)
{
    auto* image = new QLabel(AParent);
    image->setAttribute(Qt::WA_TranslucentBackground);
    return image;
}

TOwnedObject<TReBrandingForm>& TheForm()
{
    static TOwnedObject<TReBrandingForm> form;
    return form;
}

// Freed while the application object still stands, before it takes its
// windows down.
void FreeForm()
{
    TheForm().reset();
}

}  // namespace

TReBrandingForm::TReBrandingForm()
    : QWidget(nullptr, Qt::Tool), FDefaultImage(NewImage(this)), FDefaultImage32(NewImage(this))
{
    setObjectName(QStringLiteral("ReBrandingForm"));
    setWindowTitle(QStringLiteral("ReBrandingForm"));
    LoadImageFromResource(FDefaultImage32, QStringLiteral("manager_logo_png_32"));
    LoadImageFromResource(FDefaultImage, QStringLiteral("manager_logo_png_128"));
}

TReBrandingForm* ReBrandingForm()
{
    TOwnedObject<TReBrandingForm>& form = TheForm();
    // A QWidget needs a QApplication, so a plain QCoreApplication fails this cast too and the
    // caller gets null.
    if (!form && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // If a logo fails to load, the constructor throws before reset runs, so the owner stays
        // empty and the next call tries again.
        form.reset(new TReBrandingForm());
        qAddPostRoutine(&FreeForm);
    }
    return form.get();
}

void LoadImageFromResource(QPixmap& APicture, const QString& AResourceName)
{
    QPixmap picture;
    if (!LoadGraphicFromPngResource(picture, AResourceName))
        throw Exception(QStringLiteral("The picture \"%1\" is not built into the program or is not "
                                       "a readable PNG image.")
                            .arg(AResourceName));
    APicture = picture;
}

void LoadImageFromResource(QLabel* AImage, const QString& AResourceName)
{
    QPixmap picture;
    LoadImageFromResource(picture, AResourceName);
    AImage->setPixmap(picture);
    // No layout manages these labels, so each takes its picture's size here.
    AImage->resize(picture.size());
}

}  // namespace tb
