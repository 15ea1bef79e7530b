/*
 * Builds a frameless dialog in code, with a caption, a rich-text view, a site link and two
 * buttons, and runs it modally from ShowReleaseNotes. Links from the notes and from the site label
 * both end in OpenLink, which checks the scheme and calls the replaceable OnOpenUrl. The download
 * button runs the stored callback before the dialog closes. As there is no title bar, an event
 * filter on the header widgets and the frame moves the window.
 */
#include "app/ReleaseNotes.h"

#include "app/Constants.h"
#include "foundation/LogFacade.h"
#include "foundation/OwnedObject.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextBrowser>

namespace tb {

namespace {

// Rich text only: no picture, style sheet or page is fetched for the notes,
// from the network or from the disk.
class TNotesBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Returns an invalid value for every request. Text given to setHtml does not come through
    // here, so the notes themselves still appear.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};

QFont Verdana(int APixels, bool ABold = false)
{
    QFont font(QStringLiteral("Verdana"));
    // A pixel size keeps the text in proportion to the panels, whose sizes are also fixed in
    // pixels.
    font.setPixelSize(APixels);
    font.setBold(ABold);
    return font;
}

QFrame* ColouredPanel(QWidget* AParent, const QString& AName, const QColor& AColor, QSize ASize)
{
    auto* panel = new QFrame(AParent);
    panel->setObjectName(AName);
    panel->setFixedSize(ASize);
    // Without this the panel would not paint the Window colour set in its palette below.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, AColor);
    panel->setPalette(palette);
    return panel;
}

QPushButton* FlatButton(QFrame* APanel, const QString& AName, const QString& AText,
    const QColor& AColor, const QColor& AText2)
{
    auto* button = new QPushButton(AText, APanel);
    button->setObjectName(AName);
    button->setFlat(true);
    button->setFont(Verdana(14));
    button->setCursor(Qt::PointingHandCursor);
    // The hover colour is derived from the base colour: darker(110) divides its brightness by 1.1,
    // so a grey of 224 becomes about 204.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(AColor.name(), AText2.name(), AColor.darker(110).name()));
    auto* row = new QHBoxLayout(APanel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    return button;
}

}  // namespace

// Without a parent the active window takes that role, which is how ShowReleaseNotes gets an owner
// to centre on. There may be no active window, and then the parent is null.
TfmReleaseNotes::TfmReleaseNotes(QWidget* AParent)
    : QDialog(
        AParent ? AParent : QApplication::activeWindow(), Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fmReleaseNotes"));
    setWindowTitle(QStringLiteral("Release Notes"));
    resize(882, 576);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(250, 250, 250));
    setPalette(palette);
    // Set as a default that a caller can replace after construction; with an empty function
    // OpenLink opens nothing.
    OnOpenUrl = [](const QString& AUrl) { return OpenURL(AUrl); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("pnlFormBorder"));
    border->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    outer->addWidget(border);
    auto* layout = new QVBoxLayout(border);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);

    auto* header = new QWidget(border);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto* headerRows = new QVBoxLayout(header);
    headerRows->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("View changelog and proceed to download"), header);
    caption->setObjectName(QStringLiteral("lblCaption"));
    caption->setFont(Verdana(32));
    auto* subCaption = new QLabel(
        QStringLiteral("Check what's new in latest version and proceed to download"), header);
    subCaption->setObjectName(QStringLiteral("lblHeader"));
    subCaption->setFont(Verdana(19));
    subCaption->setStyleSheet(QStringLiteral("color: #616161;"));
    headerRows->addWidget(caption);
    headerRows->addWidget(subCaption);
    layout->addWidget(header);

    auto* browserPanel = new QFrame(border);
    browserPanel->setObjectName(QStringLiteral("pnlWebBrowser"));
    auto* browserRow = new QVBoxLayout(browserPanel);
    browserRow->setContentsMargins(0, 0, 0, 0);
    FWebBrowser = new TNotesBrowser(browserPanel);
    FWebBrowser->setObjectName(QStringLiteral("FWebBrowser"));
    // With both settings off the browser neither navigates nor opens anything itself. A click only
    // emits anchorClicked, which leaves the decision to OpenLink.
    FWebBrowser->setOpenLinks(false);
    FWebBrowser->setOpenExternalLinks(false);
    connect(FWebBrowser, &QTextBrowser::anchorClicked, this,
        [this](const QUrl& AUrl) { OpenLink(AUrl.toString()); });
    browserRow->addWidget(FWebBrowser);
    // The stretch factor gives the notes the spare height, while the header and the button row
    // keep their own.
    layout->addWidget(browserPanel, 1);

    auto* bottom = new QHBoxLayout();
    FSiteUrl = new QLabel(border);
    FSiteUrl->setObjectName(QStringLiteral("lblSiteUrl"));
    FSiteUrl->setFont(Verdana(14));
    FSiteUrl->setTextFormat(Qt::RichText);
    const QString link = Constants().GetUrlGetLastNews();
    // Escaping keeps an '&' or a quote in an address from breaking the markup. Both values go into
    // one arg call, so a "%20" in the first address is not taken for a placeholder when the second
    // is filled in.
    FSiteUrl->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(link.toHtmlEscaped(), Constants().GetBaseManagerSiteUrl().toHtmlEscaped()));
    connect(FSiteUrl, &QLabel::linkActivated, this, &TfmReleaseNotes::SiteUrlClick);
    bottom->addWidget(FSiteUrl);
    bottom->addStretch(1);
    QFrame* download =
        ColouredPanel(border, QStringLiteral("pnlDownload"), QColor(76, 175, 80), QSize(281, 40));
    FDownload = FlatButton(download, QStringLiteral("sbDownload"),
        QStringLiteral("Download New Version"), QColor(76, 175, 80), Qt::white);
    FDownload->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    QFrame* cancel = ColouredPanel(
        border, QStringLiteral("pnlCancelButton"), QColor(224, 224, 224), QSize(150, 40));
    FCancel = FlatButton(cancel, QStringLiteral("sbCancel"), QStringLiteral("Cancel"),
        QColor(224, 224, 224), QColor(33, 33, 33));
    bottom->addWidget(download);
    bottom->addSpacing(12);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(FDownload, &QPushButton::clicked, this, [this] {
        // The callback is optional and runs while the dialog is still open. If it throws, the
        // error is logged and the dialog still closes as accepted, and the exception does not
        // travel into Qt's signal code.
        if (FDownloadEvent) {
            try {
                FDownloadEvent();
            } catch (...) {
                LogException(
                    std::current_exception(), QStringLiteral("TfmReleaseNotes.sbDownloadClick"));
            }
        }
        done(QDialog::Accepted);
    });
    // Cancel closes with the rejected result and never runs the download callback.
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The mouse events go to the child under the pointer first, so the labels need the filter as
    // well as the window. The notes view and the buttons are left out, so selecting text or
    // pressing a button there does not start a drag. A press that a child ignores passes to its
    // parent and may be filtered again, which only computes the same offset.
    for (QWidget* dragArea : {static_cast<QWidget*>(this), static_cast<QWidget*>(border), header,
             static_cast<QWidget*>(caption), static_cast<QWidget*>(subCaption)})
        dragArea->installEventFilter(this);
}

void TfmReleaseNotes::ShowReleaseNotes(
    const QString& AReleaseNotes, std::function<void()> ADownloadEvent)
{
    const TOwnedObject<TfmReleaseNotes> window(new TfmReleaseNotes());
    window->SetReleaseNotes(AReleaseNotes);
    window->SetDownloadEvent(std::move(ADownloadEvent));
    // The window is placed so that both centres meet. At 882 by 576 its own centre is (440, 287),
    // so an owner centred at (1000, 600) puts the top left corner at (560, 313). Without an owner
    // the position is left to the system.
    if (QWidget* owner = window->parentWidget())
        window->move(owner->window()->geometry().center() - window->rect().center());
    // Blocks until the dialog closes, so the download callback has finished, if it ran at all,
    // when ShowReleaseNotes returns.
    window->exec();
}

void TfmReleaseNotes::SetReleaseNotes(const QString& AHtml)
{
    FWebBrowser->setHtml(AHtml);
}

void TfmReleaseNotes::SetDownloadEvent(std::function<void()> ADownloadEvent)
{
    FDownloadEvent = std::move(ADownloadEvent);
}

void TfmReleaseNotes::SiteUrlClick(const QString& ALink)
{
    if (ALink.trimmed().isEmpty())
        return;
    // Normalised before OpenLink, because the scheme check there works on the finished address.
    OpenLink(NormalizeUrl(ALink.trimmed()));
}

void TfmReleaseNotes::OpenLink(const QString& ALink)
{
    // Only web addresses go to the browser; a link of the notes that names a
    // file or a program is not followed.
    if (!UrlHasScheme(ALink, {TUrlScheme::usHttp, TUrlScheme::usHttps}))
        return;
    try {
        // Called from signal handlers, so an exception from the opener is logged here and goes no
        // further.
        if (OnOpenUrl)
            OnOpenUrl(ALink);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmReleaseNotes.OpenLink"));
    }
}

bool TfmReleaseNotes::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // Screen coordinates are used throughout, so it does not matter which widget the pointer is
    // over.
    Q_UNUSED(AWatched);
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(AEvent);
        if (press->button() == Qt::LeftButton) {
            FDragging = true;
            // Keeps the distance from the window's corner to the pointer. With the corner at (400,
            // 200) and a press at (500, 300) the offset is (100, 100), so moving the pointer to
            // (530, 310) puts the corner at (430, 210).
            FDragOffset = press->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove:
        // Only a left press sets the flag, so moves with just another button held leave the window
        // where it is.
        if (FDragging)
            move(static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint() - FDragOffset);
        break;
    case QEvent::MouseButtonRelease:
        FDragging = false;
        break;
    default:
        break;
    }
    // The event is passed on after the drag handling, so watching these widgets does not by itself
    // swallow their clicks.
    return QDialog::eventFilter(AWatched, AEvent);
}

}  // namespace tb
