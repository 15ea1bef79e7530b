// The co-branding logo on a label: the windowed part of TCobranding, kept
// apart so that the rest of it stays in the core library.
#include "app/Cobranding.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

namespace tb {

void TCobranding::SetLogo(QLabel* AImage) const
{
    if (!AImage)
        return;
    AImage->setVisible(FLogoExists);
    if (!FLogoExists)
        return;
    const QPixmap logo(FFullLogoPath);
    if (logo.isNull()) {
        AImage->setVisible(false);
        return;
    }
    AImage->setScaledContents(true);
    AImage->setAttribute(Qt::WA_TranslucentBackground);
    AImage->setPixmap(logo);
    if (FLogoLeft >= 0 && FLogoTop >= 0 && FLogoWidth > 0 && FLogoHeight > 0)
        AImage->setGeometry(FLogoLeft, FLogoTop, FLogoWidth, FLogoHeight);
    if (!FCompanyUrl.trimmed().isEmpty())
        AImage->setCursor(Qt::PointingHandCursor);
    else
        AImage->unsetCursor();
}

}  // namespace tb
