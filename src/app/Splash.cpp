/*
 * Keeps one start splash window for the whole process, and lets a snake game take it over for a
 * while. A static record holds the registered factory, the current instance and the site
 * addresses. ShowSplash creates the window from the factory when there is none, so the factory has
 * to be set first. HideSplash only starts the window's timer; TimerEvent then closes the window
 * and clears the instance. Escape, Enter and mouse clicks take the same route through HideSplash.
 */
#include "app/Splash.h"

#include "app/ConnectionSplash.h"
#include "app/Snake.h"
#include "app/UiClock.h"
#include "foundation/DataFolder.h"
#include "foundation/TbEnvironment.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace tb {

namespace {

struct SplashGlobals {
    TfmSplash::TSplashFactory Factory;
    QPointer<TfmSplash> Instance;
    QString SiteUrl;
    QString CompanyUrl;
};

// Function-local, so the record is built on first use and a factory can be registered even from a
// static initialiser, whatever the order of those.
SplashGlobals& Globals()
{
    static SplashGlobals globals;
    return globals;
}

// The product picture, drawn: a deep blue field with the product name.
QPixmap SplashPicture(const QSize& ASize)
{
    QPixmap picture(ASize);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, ASize.width(), ASize.height());
    field.setColorAt(0, QColor(18, 52, 96));
    field.setColorAt(1, QColor(36, 110, 170));
    painter.fillRect(picture.rect(), field);
    painter.setPen(QColor(255, 255, 255, 40));
    // Lines at 45 degrees, 24 pixels apart: each climbs from the bottom edge to the top while
    // moving right by the picture's height. Starting at minus the height (-304 for 304 rows) also
    // covers the upper left corner, which a line starting at x = 0 would miss.
    for (int x = -ASize.height(); x < ASize.width(); x += 24)
        painter.drawLine(x, ASize.height(), x + ASize.height(), 0);
    QFont title(QStringLiteral("Tahoma"));
    title.setPixelSize(44);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(Qt::white);
    painter.drawText(QRect(40, 50, ASize.width() - 80, 60), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("Tillbay"));
    QFont sub(QStringLiteral("Tahoma"));
    sub.setPixelSize(14);
    painter.setFont(sub);
    painter.setPen(QColor(255, 200, 120));
    painter.drawText(QRect(42, 104, ASize.width() - 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
        QStringLiteral("for OpenCart"));
    return picture;
}

}  // namespace

void TfmSplash::SetStartSplashClass(TSplashFactory AFactory)
{
    Globals().Factory = std::move(AFactory);
}

void TfmSplash::SetSiteUrl(const QString& AUrl)
{
    Globals().SiteUrl = AUrl;
}

void TfmSplash::SetCompanyUrl(const QString& AUrl)
{
    Globals().CompanyUrl = AUrl;
}

QString TfmSplash::SiteUrl()
{
    return Globals().SiteUrl;
}

TfmSplash* TfmSplash::Instance()
{
    return Globals().Instance;
}

// Sets up only the frame and the timer. The contents wait for FormCreate, as they need the pure
// virtual link and version positions, which cannot be called while the base class is still being
// constructed.
TfmSplash::TfmSplash(const QSize& APictureSize)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), FPictureSize(APictureSize)
{
    setObjectName(QStringLiteral("fmSplash"));
    setWindowTitle(QStringLiteral("Tillbay"));
    resize(500, 304);
    tSplash.setSingleShot(true);
    connect(&tSplash, &QTimer::timeout, this, &TfmSplash::TimerEvent);
}

TfmSplash::~TfmSplash()
{
    TfmConnectionSplash::UnregisterStartSplash(this);
    // A game still running goes first, while the panel and the timer its
    // end hands back are still there.
    FTimerWasActive = false;
    FSnake.reset();
}

void TfmSplash::FormCreate()
{
    FPanel = new QWidget(this);
    FPanel->setObjectName(QStringLiteral("Panel1"));
    // Created before the labels, so that they lie above it: later siblings are stacked on top.
    FImage = new QLabel(FPanel);
    FImage->setObjectName(QStringLiteral("SplashImage"));
    FImage->setPixmap(SplashPicture(FPictureSize));
    resize(FPictureSize);
    FPanel->setGeometry(rect());
    FImage->setGeometry(rect());
    FVersion = new QLabel(QStringLiteral("Version 1.0.0 (Build 0)"), FPanel);
    FVersion->setObjectName(QStringLiteral("lbVersion"));
    QFont bold(QStringLiteral("Tahoma"));
    bold.setPointSize(8);
    bold.setBold(true);
    FVersion->setFont(bold);
    QPalette white = FVersion->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    FVersion->setPalette(white);
    FSiteLink = new QLabel(FPanel);
    FSiteLink->setObjectName(QStringLiteral("lSiteLink"));
    FSiteLink->setFont(bold);
    QPalette orange = FSiteLink->palette();
    orange.setColor(QPalette::WindowText, QColor(0xFF, 0x6D, 0x00));
    FSiteLink->setPalette(orange);
    FSiteLink->setCursor(Qt::PointingHandCursor);
    FSiteLink->setText(tb::NormalizeUrl(Globals().SiteUrl));
    FSiteLink->setVisible(!Globals().SiteUrl.isEmpty());
    FSiteLink->resize(211, 14);
    FLinkToComp = new QLabel(FPanel);
    FLinkToComp->setObjectName(QStringLiteral("lblLinkToComp"));
    FLinkToComp->setGeometry(280, 232, 220, 68);
    FLinkToComp->setCursor(Qt::PointingHandCursor);
    FSiteLink->move(GetSiteLinkPosition());
    FVersion->move(GetVersionPosition());
    FVersion->resize(300, 14);
    // Mouse events go to the child under the pointer first, so each child passes its events
    // through this window's eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(FPanel), static_cast<QWidget*>(FImage),
             static_cast<QWidget*>(FVersion), static_cast<QWidget*>(FSiteLink),
             static_cast<QWidget*>(FLinkToComp)})
        w->installEventFilter(this);
    if (const QScreen* s = screen())
        move(s->geometry().center() - rect().center());
}

// While a window exists it is used again: only its minimum time, the user's right to close it and
// its start time are set anew.
bool TfmSplash::ShowSplash(int AMinTime, bool AUserCanClose)
{
    try {
        SplashGlobals& g = Globals();
        if (!g.Instance) {
            if (!g.Factory)
                return false;
            TfmSplash* splash = g.Factory();
            if (!splash)
                return false;
            g.Instance = splash;
            splash->FormCreate();
            splash->SplashCreated();
        }
        TfmSplash* splash = g.Instance;
        splash->FMinShowTime = AMinTime == -1 ? 4 : AMinTime;
        splash->FUserCanClose = AUserCanClose;
        splash->FStartTime = tb::UiNow();
        splash->show();
        // Paints at once, without waiting for the event loop.
        RefreshSplash();
        return true;
    } catch (...) {
        return false;
    }
}

// Having no window counts as success, since there is nothing left to hide.
bool TfmSplash::HideSplash(bool AForceHide, int ACloseAfterTime)
{
    try {
        TfmSplash* splash = Globals().Instance;
        if (!splash)
            return true;
        const qint64 delay = ACloseAfterTime == -1 ? 1000 : qint64(ACloseAfterTime) + 1000;
        // With a minimum of 4 s and 1 s gone, 3000 ms beat the default delay of 1000 ms; after 10
        // s the rest is -6000 ms and the delay wins. A close time of 500 makes the delay 1500 ms.
        const qint64 elapsed = splash->FStartTime.secsTo(tb::UiNow());
        const qint64 interval =
            AForceHide ? 10 : std::max((qint64(splash->FMinShowTime) - elapsed) * 1000, delay);
        // QTimer takes an int, so a longer wait is capped. Starting a running timer replaces its
        // earlier wait.
        splash->tSplash.start(int(std::min<qint64>(interval, INT_MAX)));
        return true;
    } catch (...) {
        return false;
    }
}

bool TfmSplash::RefreshSplash()
{
    TfmSplash* splash = Globals().Instance;
    if (!splash)
        return false;
    try {
        splash->repaint();
        return true;
    } catch (...) {
        return false;
    }
}

// The 60 seconds only hold back an unforced HideSplash; a close by the user is forced and takes 10
// ms.
void TfmSplash::ShowAbout()
{
    if (Globals().Instance)
        return;
    ShowSplash(60, true);
}

void TfmSplash::TimerEvent()
{
    tSplash.stop();
    SplashGlobals& g = Globals();
    if (g.Instance) {
        TfmSplash* splash = g.Instance;
        // Cleared before the close, so that a later ShowSplash builds a new window instead of
        // showing one about to be deleted.
        g.Instance = nullptr;
        splash->close();
        // Freed once this timer event has returned.
        splash->deleteLater();
    }
}

void TfmSplash::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    // The label is null until FormCreate has run; its first text is a placeholder that is replaced
    // on every show.
    if (FVersion)
        FVersion->setText(QStringLiteral("Version: ") + GetModuleVersionStr(GetAppExePath(), true));
    TfmConnectionSplash::RegisterStartSplash(this);
}

void TfmSplash::hideEvent(QHideEvent* AEvent)
{
    QWidget::hideEvent(AEvent);
    TfmConnectionSplash::UnregisterStartSplash(this);
}

// Goes through the timer, so the window is not deleted inside the key or mouse event that asked
// for the close.
void TfmSplash::CloseByUser()
{
    if (FUserCanClose)
        HideSplash(true, -1);
}

// Needs the panel from FormCreate and runs one game at a time. The window itself is the game's
// host, so the panel covering it is hidden meanwhile.
void TfmSplash::StartSnakeGame()
{
    if (FSnake || !FPanel)
        return;
    FPanel->hide();
    // Read before stop() clears it. The later start() without an argument repeats the last
    // interval in full: a wait of 3000 ms with 1000 ms left begins again at 3000 ms.
    FTimerWasActive = tSplash.isActive();
    tSplash.stop();
    FSnake.reset(new TSnake(
        this, nullptr, SnakeSmallImages(),
        [this] {
            (void)FSnake.release();  // it goes by itself once its event is done
            FPanel->show();
            // The close that was on its way before the game comes again.
            if (FTimerWasActive)
                tSplash.start();
        },
        41, 28, 48));
}

void TfmSplash::keyPressEvent(QKeyEvent* AEvent)
{
    // The modifiers must be exactly Ctrl; with Shift held as well the key goes on to the base
    // class.
    if (AEvent->key() == Qt::Key_S && AEvent->modifiers() == Qt::ControlModifier) {
        StartSnakeGame();
        return;
    }
    if (AEvent->key() == Qt::Key_Escape || AEvent->key() == Qt::Key_Return
        || AEvent->key() == Qt::Key_Enter) {
        CloseByUser();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

bool TfmSplash::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // A link without an address counts as plain window area, where a release asks for the close.
    if (AEvent->type() == QEvent::MouseButtonRelease) {
        if (AWatched == FSiteLink && !Globals().SiteUrl.isEmpty())
            tb::OpenURL(Globals().SiteUrl);
        else if (AWatched == FLinkToComp && !Globals().CompanyUrl.isEmpty())
            tb::OpenURL(Globals().CompanyUrl);
        else
            CloseByUser();
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

}  // namespace tb
