/*
 * Asks the update service whether a newer program version exists and, if so, offers it with a
 * button and a balloon hint. CheckNewVersion replaces the process's one thread and one checker;
 * the thread waits, sends the request and parses the reply. Its finished signal returns control to
 * the checker, which reads the result and starts a timer that creates the button. A click on the
 * button or the balloon leads to DownloadClick, which opens the download link. Outside the
 * worker's own code everything here belongs to the main thread.
 */
#include "app/CheckForNewVersion.h"

#include "app/AppSettings.h"
#include "app/BalloonHint.h"
#include "app/ConnectionSplash.h"
#include "app/Constants.h"
#include "app/DataRelatedMethods.h"
#include "app/ReleaseNotes.h"
#include "app/SharedIcons.h"
#include "foundation/Base64.h"
#include "foundation/ExecuteWithDelay.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TbEnvironment.h"
#include "platform/curl/InternetUtils.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRandomGenerator>
#include <QtCore/QUrl>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

std::unique_ptr<TCheckVersionThread> gThread;
std::unique_ptr<TCheckForNewVersion> gChecker;
// Kept outside the checker, so the last version found survives a new check until another is found
// or Finallize clears it.
QString gNewVersionLabel;

// NUL is left out on purpose: SplitUpdateReply treats it as the end of an unquoted item, not as a
// blank.
bool IsItemSpace(QChar AChar)
{
    return AChar.unicode() >= 1 && AChar.unicode() <= 32;
}

// Unlike IsItemSpace this strips NUL too, so an item made only of control characters becomes empty
// and is dropped from the reply.
QString TrimControl(const QString& AText)
{
    qsizetype begin = 0, end = AText.size();
    while (begin < end && AText[begin].unicode() < 33)
        ++begin;
    while (end > begin && AText[end - 1].unicode() < 33)
        --end;
    return AText.mid(begin, end - begin);
}

// Off only when the settings exist, hold the key and say false. No settings object or no stored
// value counts as on.
bool SettingOnWhenUnknown(const QString& AKey)
{
    if (!ManagerSettingsAssigned())
        return true;
    TCustomManagerSettings& settings = ManagerSettings();
    return !settings.ValuePresent(AKey) || settings.GetBooleanSettings(AKey);
}

QString ClickHereText()
{
    return SharedCV(QStringLiteral("cvClickHereToDownloadUpdate"),
        QStringLiteral("Click here to download update."));
}

}  // namespace

// ---------------------------------------------------------------- parameters

TCheckForNewVersionParams TCheckForNewVersionParams::Create(QWidget* AButtonContainer)
{
    TCheckForNewVersionParams params;
    params.FButtonContainer = AButtonContainer;
    return params;
}

TCheckForNewVersionParams& TCheckForNewVersionParams::SetGetCartVersion(
    TGetCartVersion AGetCartVersion)
{
    FGetCartVersion = std::move(AGetCartVersion);
    return *this;
}

// ---------------------------------------------------------------- reply and links

QStringList SplitUpdateReply(const QString& AText)
{
    // Items are separated by "|" or blanks, and quotes protect both. The text 1|"a ""b"" c"||x
    // gives 1, then a "b" c, an empty item and x; the empty one is removed at the end, so x
    // becomes the third item. Positions in the result count non-empty items only.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = AText.size();
    const auto skipSpace = [&] {
        while (i < n && IsItemSpace(AText[i]))
            ++i;
    };
    skipSpace();
    while (i < n) {
        QString item;
        if (AText[i] == u'"') {
            ++i;
            while (i < n) {
                if (AText[i] == u'"') {
                    // A doubled quote stands for one quote inside the item; a single one ends it.
                    // Without a closing quote the item runs to the end of the text.
                    if (i + 1 < n && AText[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += AText[i++];
            }
        } else {
            while (i < n && AText[i] != u'|' && !IsItemSpace(AText[i]) && AText[i] != QChar(0))
                item += AText[i++];
            // The NUL has to be consumed here: neither skipSpace nor the "|" step passes over it,
            // and the loop would stay on the same character.
            if (i < n && AText[i] == QChar(0))
                ++i;
        }
        items << item;
        skipSpace();
        if (i < n && AText[i] == u'|') {
            ++i;
            skipSpace();
            if (i >= n)
                items << QString();  // a "|" at the very end
        }
    }
    QStringList result;
    for (const QString& item : std::as_const(items)) {
        const QString trimmed = TrimControl(item);
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    return result;
}

TUpdateReply ParseUpdateReply(const QString& AText)
{
    TUpdateReply reply;
    const QStringList items = SplitUpdateReply(AText);
    if (!items.isEmpty()) {
        bool ok = false;
        const int first = items[0].toInt(&ok, 10);
        // Only a first item that reads as the decimal number 1 announces a new version; other
        // numbers and words mean there is none.
        reply.IsNewVersion = ok && first == 1;
    }
    // Fields are found by position. For 1|a|b|2.5|c|SGk= there are six items: the first says a
    // version exists, the fourth gives 2.5 and the sixth decodes to Hi. A shorter reply leaves the
    // later fields empty, even when the first item is 1.
    if (items.size() >= 4)
        reply.NewVersionString = items[3];
    if (items.size() >= 6)
        reply.ReleaseNote = DecodeBase64(items[5]);
    return reply;
}

QString FormUrlEncode(const QString& AText)
{
    static const QByteArray kept = QByteArrayLiteral("*@._-$!'()");
    QString out;
    // Works on bytes of the local encoding, not on characters: "1.0 b+" becomes 1.0+b%2B, and in a
    // UTF-8 locale an e with an acute accent becomes %C3%A9.
    for (const char c : AText.toLocal8Bit()) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || kept.contains(c))
            out += QLatin1Char(c);
        else if (byte == ' ')
            out += u'+';
        else
            out += u'%' + QStringLiteral("%1").arg(uint(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString UpdateCheckUrl(
    const QString& AProgramVersion, const QString& ACartVersion, const QString& ALocale)
{
    QString url = Constants().GetCheckForUpdate();
    url.replace(QStringLiteral("%s"), FormUrlEncode(AProgramVersion));
    // The parameters are joined with "&", so the address from Constants must already contain its
    // "?" part. An unknown shop version is left out rather than sent empty.
    if (!ACartVersion.isEmpty())
        url += QStringLiteral("&cart_version=") + FormUrlEncode(ACartVersion);
    url += QStringLiteral("&locale=") + ALocale;
    return url;
}

QString NewVersionDownloadUrl(const QString& AProgramVersion)
{
    QString url = Constants().GetDownloadUrl();
    return url.replace(QStringLiteral("%s"), FormUrlEncode(AProgramVersion));
}

// ---------------------------------------------------------------- thread

TCheckVersionThread::TCheckVersionThread(TGetCartVersion AGetCartVersion, int ADelayMs)
    : FHTTP(std::make_unique<TKqHTTP>()), FGetCartVersion(std::move(AGetCartVersion)),
      FDelayMs(ADelayMs)
{
    // Read here, in the main thread: the profile's proxy and the CA file.
    SetHttpProxyParams(*FHTTP);
    TKqHttpSetup setup;
    setup.SSLVersion = TKqTlsChoice::Auto;
    setup.CaFile = ServiceSetting(ServiceKeys::CaFile);
    // Copied from FHTTP after SetHttpProxyParams has run on it; building the setup earlier would
    // miss the proxy set there.
    setup.Proxy = FHTTP->Proxy();
    FHTTP->Setup(&setup);
}

TCheckVersionThread::~TCheckVersionThread()
{
    // The order matters: first the request to stop, then the abort of a transfer in progress, then
    // the wait. run() uses FHTTP and FGetCartVersion, so they must outlive it, and destroying a
    // running QThread ends the program. The caller is blocked until run() returns.
    Terminate();
    FHTTP->Abort();
    wait();
}

void TCheckVersionThread::run()
{
    // An exception that left run() would terminate the process, so whatever Execute does not
    // handle ends in the log.
    try {
        Execute();
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TCheckVersionThread.Execute"),
            QStringLiteral(".log"));
    } catch (...) {
        LogStr(QStringLiteral("non-standard exception"),
            QStringLiteral("TCheckVersionThread.Execute"), QStringLiteral(".log"));
    }
}

void TCheckVersionThread::Execute()
{
    // A false result from HSleep means the wait did not run its course, and the check ends without
    // a request.
    if (FDelayMs > 0 && !HSleep(FDelayMs))
        return;
    if (Terminated() || QCoreApplication::closingDown())
        return;
    QString cartVersion;
    if (FGetCartVersion) {
        try {
            cartVersion = FGetCartVersion();
        } catch (...) {
            cartVersion.clear();  // the request goes without it
        }
    }
    const QString url =
        UpdateCheckUrl(GetModuleVersionStr({}, false), cartVersion, GetUserLocaleName());
    // The log lines use this masked form; the request itself uses url.
    const QString shown = MaskUrlSecrets(url);
    const QString method = QStringLiteral("Update check");
    // Set before the transfer, so it stays true when the request fails.
    FRequestSent = true;
    QByteArray body;
    try {
        // Both handlers below return before FReply is assigned, so a failed request shows the user
        // nothing and leaves only a log line. Other exceptions go on to run().
        body = FHTTP->Get(url);
    } catch (const EKqSocketError& E) {
        // No network, or the service's host is out of reach: nothing to
        // report but that (in words, not as a socket error number).
        LogStr(
            QStringLiteral("Skipped: no connection to %1 (%2)").arg(QUrl(url).host(), E.Detail()),
            method);
        return;
    } catch (const EKqHttpError& E) {
        LogStr(QStringLiteral("Asked %1: %2").arg(shown, E.Message()), method);
        return;
    }
    // Written in the worker and read by the checker only after the finished signal, so no lock is
    // used.
    FReply = ParseUpdateReply(QString::fromUtf8(body));
    LogStr(QStringLiteral("Asked %1: %2")
               .arg(shown,
                   FReply.IsNewVersion
                       ? QStringLiteral("version %1 is available").arg(FReply.NewVersionString)
                       : QStringLiteral("no newer version")),
        method);
}

// ---------------------------------------------------------------- checker

TCheckForNewVersion::TTimings& TCheckForNewVersion::Timings()
{
    // Returned by reference, so a change applies to the whole process. Request delays are read
    // when a check starts, hint times when a hint is due.
    static TTimings timings;
    return timings;
}

TCheckForNewVersion::TCheckForNewVersion()
{
    setObjectName(QStringLiteral("CheckForNewVersion"));
    // The default opener; a caller can replace it, and a false result is logged by
    // DownloadNewVersion.
    OnOpenUrl = [](const QString& AUrl) { return OpenURL(AUrl); };
    FDownloadTimer.setSingleShot(false);
    FDownloadTimer.setInterval(Timings().DownloadTimerMs);
    connect(&FDownloadTimer, &QTimer::timeout, this, &TCheckForNewVersion::OnDownloadTimerEvent);
}

TCheckForNewVersion::~TCheckForNewVersion()
{
    try {
        // A thread that ends after the checker is gone calls nothing.
        if (gThread)
            gThread->disconnect(this);
        FDownloadTimer.stop();
        // The filters come off before the widgets are closed or released, so their last events do
        // not reach this object while it is being destroyed.
        if (QWidget* hint = FJvBalloonHint) {
            hint->removeEventFilter(this);
            hint->close();
        }
        if (FbtnDownloadUpdates) {
            FbtnDownloadUpdates->removeEventFilter(this);
            FbtnDownloadUpdates.reset();
        }
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TCheckForNewVersion.Destroy"));
    }
}

void TCheckForNewVersion::CheckNewVersion(QWidget* AContainerItem, TGetCartVersion AGetCartVersion)
{
    CheckNewVersion(TCheckForNewVersionParams::Create(AContainerItem)
                        .SetGetCartVersion(std::move(AGetCartVersion)));
}

void TCheckForNewVersion::CheckNewVersion(const TCheckForNewVersionParams& AParams)
{
    TfmConnectionSplash::ShowSplash(QStringLiteral("Check new version. Please wait..."));
    // The destructor hides the splash on each way out, exceptions included. It covers only the
    // start of the check, since the request runs after this method has returned.
    struct THide {
        ~THide() { TfmConnectionSplash::HideSplash(); }
    } hide;
    // The old thread goes first: its destructor waits for the worker, so the old checker is
    // replaced only when that worker has ended. A check still in progress is thereby cancelled.
    gThread.reset();
    gChecker.reset(new TCheckForNewVersion());
    gChecker->FParams.Assign(AParams);
    const TTimings& timings = Timings();
    // bounded() excludes its upper limit: with a delay of 1000 and a jitter of 500 the request
    // starts after 1000 to 1499 ms. A jitter of zero or less skips the random call.
    const int jitter = timings.RequestJitterMs > 0
        ? int(QRandomGenerator::global()->bounded(timings.RequestJitterMs))
        : 0;
    gThread = std::make_unique<TCheckVersionThread>(
        AParams.FGetCartVersion, timings.RequestDelayMs + jitter);
    // Connected before the start, so the signal of a very short run is not missed. The queued
    // connection runs the slot in the checker's thread, and a checker deleted before then is not
    // called.
    connect(gThread.get(), &QThread::finished, gChecker.get(),
        &TCheckForNewVersion::OnTerminateCheckVersionThread, Qt::QueuedConnection);
    gThread->start(QThread::NormalPriority);
}

TCheckForNewVersion* TCheckForNewVersion::Instance()
{
    return gChecker.get();
}

TCheckVersionThread* TCheckForNewVersion::Thread()
{
    return gThread.get();
}

QString TCheckForNewVersion::NewVersionLabel()
{
    return gNewVersionLabel;
}

void TCheckForNewVersion::Finallize()
{
    gThread.reset();
    gChecker.reset();
    gNewVersionLabel.clear();
}

void TCheckForNewVersion::OnTerminateCheckVersionThread()
{
    // Failure and "no newer version" look the same here: both end without a button.
    if (!gThread || !gThread->IsNewVersion())
        return;
    FReleaseNote = gThread->ReleaseNote();
    // Stored before the setting is tested, so the label is available through NewVersionLabel even
    // when the user has switched the button off.
    gNewVersionLabel = gThread->NewVersionString();
    if (SettingOnWhenUnknown(QStringLiteral("CheckForUpdates"))) {
        FDownloadTimer.setInterval(Timings().DownloadTimerMs);
        FDownloadTimer.start();
    }
}

void TCheckForNewVersion::OnDownloadTimerEvent()
{
    // The timer repeats, so without this stop another button would be added at each interval.
    FDownloadTimer.stop();
    if (QCoreApplication::closingDown() || !FParams.FButtonContainer)
        return;
    try {
        QWidget* container = FParams.FButtonContainer;
        auto* button = new QToolButton(container);
        button->setObjectName(QStringLiteral("btnDownloadUpdates"));
        button->setFixedSize(93, 24);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QIcon icon = SharedIcon(QStringLiteral("si_download"));
        if (icon.isNull())
            icon = QIcon::fromTheme(
                QStringLiteral("download"), button->style()->standardIcon(QStyle::SP_ArrowDown));
        button->setIcon(icon);
        button->setText(QStringLiteral("Update"));
        button->setToolTip(ClickHereText());
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this, &TCheckForNewVersion::ButtonClick);
        // A container without a layout gets a row without margins; one that has a layout keeps it
        // and the button is added there.
        if (!container->layout()) {
            auto* row = new QHBoxLayout(container);
            row->setContentsMargins(0, 0, 0, 0);
        }
        container->layout()->addWidget(button);
        FbtnDownloadUpdates.reset(button);
        container->setVisible(true);
        // The hint reads the button's position when the delay ends, not now, so it points to where
        // the button is by then.
        TExecuteWithDelay::Execute(
            this, [this] { ShowNewVersionHint(Timings().FirstHintMs); },
            Timings().FirstHintDelayMs);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TCheckForNewVersion.OnDownloadTimerEvent"));
    }
}

void TCheckForNewVersion::ButtonClick()
{
    // Release notes come before the download when the reply brought some; the download then waits
    // for the callback of their window.
    if (FReleaseNote.isEmpty()) {
        DownloadClick();
        return;
    }
    // A new check can replace the checker while the notes are open; the callback then finds a null
    // pointer and does nothing.
    QPointer<TCheckForNewVersion> self(this);
    TfmReleaseNotes::ShowReleaseNotes(FReleaseNote, [self] {
        if (self)
            self->DownloadClick();
    });
}

void TCheckForNewVersion::DownloadClick()
{
    try {
        QWidget* main = FbtnDownloadUpdates ? FbtnDownloadUpdates->window() : nullptr;
        // A disabled window, as under a modal dialog, is not brought to the front; the download
        // goes on regardless.
        if (main && main->isVisible() && main->isEnabled())
            main->activateWindow();
    } catch (...) {
        // the download goes on without the focus
    }
    DownloadNewVersion();
}

void TCheckForNewVersion::DownloadNewVersion()
{
    // No updater program on Linux: the link opens in the web browser, where
    // the user takes the package for the system.
    const QString url = NewVersionDownloadUrl(GetModuleVersionStr({}, false));
    try {
        // An empty OnOpenUrl and an opener that returns false are handled alike: the link goes to
        // the log, where the user can still find it.
        if (!OnOpenUrl || !OnOpenUrl(url))
            LogStr(QStringLiteral("The download link could not be opened: ") + url,
                QStringLiteral("TCheckForNewVersion.DownloadNewVersion"));
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TCheckForNewVersion.DownloadNewVersion"));
    }
}

void TCheckForNewVersion::ShowNewVersionHint(int AVisibleTime)
{
    if (QCoreApplication::closingDown())
        return;
    // This setting silences the balloon only; whether the button appears is decided by
    // CheckForUpdates in OnTerminateCheckVersionThread.
    if (!SettingOnWhenUnknown(QStringLiteral("NeedCheckNewVersion")))
        return;
    if (!FbtnDownloadUpdates || !FbtnDownloadUpdates->parentWidget())
        return;
    // Moving the mouse over the button again does not stack a second balloon or restart the time
    // of the one on screen.
    if (FJvBalloonHint && FJvBalloonHint->isVisible())
        return;
    // Taking the hint from the controller puts it on the shared list, so a key or a press
    // elsewhere in the application closes it as well.
    TBalloonHint* hint = THintController::Instance().NewHint();
    hint->setObjectName(QStringLiteral("NewVersionBalloon"));
    hint->installEventFilter(this);
    FJvBalloonHint = hint;
    const QRect anchor(FbtnDownloadUpdates->mapToGlobal(QPoint(0, 0)), FbtnDownloadUpdates->size());
    hint->ShowHint(anchor,
        SharedCV(QStringLiteral("cvNewVersionAvailable"),
            QStringLiteral("Your software version is outdated!")),
        ClickHereText(), TJvDesktopAlertIcon::Information, AVisibleTime);
}

bool TCheckForNewVersion::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The type first: a widget being destroyed still passes events here,
    // and is no button or balloon any more.
    const QEvent::Type type = AEvent->type();
    if (type != QEvent::Enter && type != QEvent::MouseButtonPress)
        return QObject::eventFilter(AWatched, AEvent);
    // Compared as plain QObject addresses, so AWatched needs no cast. When there is no button or
    // balloon the pointer is null and matches no watched object.
    const QObject* button = FbtnDownloadUpdates.get();
    const QObject* balloon = FJvBalloonHint.get();
    if (AWatched == button && type == QEvent::Enter) {
        ShowNewVersionHint(Timings().HoverHintMs);
    } else if (AWatched == balloon && type == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(AEvent);
        TBalloonHint* hint = FJvBalloonHint.data();
        // A left click on the balloon downloads at once, without the release notes that
        // ButtonClick would show first. Returning true consumes the press. The hint's deletion is
        // deferred after close(), so it still exists while its own event is being handled.
        if (press->button() == Qt::LeftButton) {
            hint->close();
            DownloadClick();
            return true;
        }
        // A right click only dismisses the balloon; the button stays for later.
        if (press->button() == Qt::RightButton) {
            hint->close();
            return true;
        }
    }
    return QObject::eventFilter(AWatched, AEvent);
}

}  // namespace tb
