/*
 * Adds a progress line to the start splash, made when the first caption or percentage arrives.
 */
#include "app/SplashOpenCart.h"

#include <QtCore/QUrl>
#include <QtWidgets/QLabel>

namespace tb {

TfmSplashOpenCart::TfmSplashOpenCart() : TfmSplash(QSize(499, 298))
{
    setObjectName(QStringLiteral("fmSplashOpenCart"));
}

// Needs the panel, so FormCreate must have run.
QLabel* TfmSplashOpenCart::Progress()
{
    if (!FProgress) {
        FProgress = new QLabel(Panel1());
        FProgress->setObjectName(QStringLiteral("Progress"));
        FProgress->setTextFormat(Qt::PlainText);
        FProgress->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        QFont f = FProgress->font();
        f.setPointSize(7);
        FProgress->setFont(f);
        QPalette p = FProgress->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        FProgress->setPalette(p);
        FProgress->setGeometry(5, 5, Panel1()->width() - 10, 15);
        // A child added to a visible parent stays hidden until shown.
        FProgress->show();
        FPercent = 0;
    }
    return FProgress;
}

void TfmSplashOpenCart::ShowProgress()
{
    // arg() fills only the suffix, so a "%1" in the caption stays.
    Progress()->setText(FText + QStringLiteral(" (%1%)").arg(FPercent));
    FProgress->repaint();
}

void TfmSplashOpenCart::SetSplashText(const QString& AText)
{
    Progress();
    FText = AText;
    ShowProgress();
}

void TfmSplashOpenCart::SetSplashProgress(int APercent)
{
    // Comes first, because creating the label sets FPercent to 0 and would wipe the new value.
    Progress();
    FPercent = APercent;
    if (!FText.isEmpty())
        ShowProgress();
    FProgress->repaint();
}

void TfmSplashOpenCart::SplashCreated()
{
    TfmSplash::SplashCreated();
    // Only the text is shortened; a click still opens the full address.
    const QString host = QUrl(SiteUrl()).host();
    if (!host.isEmpty())
        lSiteLink()->setText(host);
}

}  // namespace tb
