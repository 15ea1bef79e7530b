/*
 * Opens the remote file browser for the rest of the program and stages it for the screenshot tour.
 * RegisterFTPBrowserWindows hooks RunFTPFileBrowser in as the file-transfer browser, which runs
 * the dialog modally on the request's settings and hands back the chosen path. The tour steps
 * instead show the dialog without a modal run, on a server read from the environment, or fill the
 * upload queue with made-up pictures while sending is stopped. What they change for a picture is
 * put back when the tour goes on or the dialog is destroyed.
 */
#include "transfer/ui/FTPBrowserWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "settings/FileTransferSettings.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ui/BrowserPictureLoader.h"
#include "transfer/ui/FTPBrowserForm.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <exception>
#include <memory>

namespace tb {

namespace {

// The tour's file server: the record's text form and the folder below its
// login folder that holds the shop's files. Without them the tour leaves
// the browser out.
bool ftpBrowserTourServer(TFTPClientSettings& ASettings, QString& AFolder)
{
    const QString text = qEnvironmentVariable("TILLBAY_SCREENSHOT_FTP");
    if (text.isEmpty())
        return false;
    // Cleared first, so that nothing the caller left in the record remains where the text sets no
    // value.
    ClearFTPClientSettings(ASettings);
    FTPClientSettingsFromString(text, ASettings);
    // Only the server text decides the result; an unset folder variable comes back as an empty
    // string.
    AFolder = qEnvironmentVariable("TILLBAY_SCREENSHOT_FTP_FOLDER");
    return true;
}

// The browser over the main window, opened on APath.
QWidget* ShowFTPBrowserForTour(QWidget& AMain, bool AFolderMode, const QString& APath)
{
    TFTPClientSettings settings;
    QString folder;
    if (!ftpBrowserTourServer(settings, folder))
        return nullptr;
    auto* form = new TFTPFileBrowserForm(settings, &AMain);
    form->SelectBaseDirMode = AFolderMode;
    form->SelectBaseDirMode_1 = AFolderMode;
    // Must come before SetInitialPath, which moves the base folder along. With the folder "shop"
    // the base is "shop/", and file mode then starts at image below it. That is why the file step
    // opens "catalog/demo" but the folder step "image/catalog".
    form->ActiveBaseDir = IncludeTrailingSlash(folder);
    if (!AFolderMode)
        form->SetInitialPath(QStringLiteral("image"));
    if (!form->Open(APath))
        return nullptr;
    // Shown without a modal loop, so control returns to the tour with the dialog still open.
    form->show();
    // Freed, and its connection closed, once the tour goes on.
    FreeAfterScreenshot(form);
    return form;
}

// The preview of the tour's browser: the tour's server is none of the
// sample shop's profile, so its pictures come over the browser's own
// connection.
class TTourPictureLoader : public IBrowserPictureLoader {
public:
    explicit TTourPictureLoader(TFTPFileBrowserForm* AForm) : form_(AForm) { }
    void LoadPicture(
        const QString& AImageName, const QObject*, TBrowserPictureLoaded ACompletion) override
    {
        // Stays null unless the download and the decoding both succeed.
        QImage picture;
        QTemporaryDir dir;
        // The picture comes from the node focused at the time of the call; AImageName is only
        // handed back to the completion.
        QTreeWidgetItem* node = form_ ? form_->FTPTreeView()->currentItem() : nullptr;
        if (node && form_->FTP() && dir.isValid()) {
            // A failed download is logged and goes no further, so the completion below still runs
            // and the requester gets its answer.
            try {
                const QString copy = dir.filePath(QStringLiteral("preview"));
                form_->FTP()->DownloadFile(form_->GetNodeDirPath(node), copy);
                picture.load(copy);
            } catch (const std::exception& e) {
                LogException(e, QStringLiteral("TTourPictureLoader.LoadPicture"));
            }
        }
        ACompletion(AImageName, picture);
    }
    void ForceRefresh(const QString& AImageName, const QObject* AOwner,
        TBrowserPictureLoaded ACompletion) override
    {
        LoadPicture(AImageName, AOwner, std::move(ACompletion));
    }
    // LoadPicture calls its completion before it returns, so no request is ever pending here.
    void DropRequests(const QObject*) override { }

private:
    // Becomes null when the dialog is destroyed, since the registered loader may outlive it;
    // LoadPicture then answers with a null picture.
    QPointer<TFTPFileBrowserForm> form_;
};

// The status bar while pictures wait for their upload to the tour's shop:
// they are held in the queue (nothing is sent) and counted by the indicator,
// which the sample shop, uploading nothing, otherwise hides. All of it goes
// when the tour goes on.
QWidget* ShowUploadsForTour(TfmMain& AMain)
{
    TFTPClientSettings settings;
    QString folder;
    TFTPTaskManager* manager = GetFTPTaskManager();
    auto pictures = std::make_shared<QTemporaryDir>();
    if (!ftpBrowserTourServer(settings, folder) || !manager || !pictures->isValid())
        return nullptr;
    const bool wasStopped = manager->ForceStopFTPManager();
    // Stopped before the first task is added, so that no made-up picture starts uploading. The
    // earlier state is kept in wasStopped for each way out.
    manager->SetForceStopFTPManager(true);
    TFTPConfig* config = manager->GetConfig(settings.Server);
    if (!config) {
        manager->SetForceStopFTPManager(wasStopped);
        return nullptr;
    }
    const qint32 configID = config->ConfigID();
    // With the folder "shop" the first picture's target is
    // "/shop/image/catalog/demo/garden_chair_1.jpg".
    const QString target = QStringLiteral("/%1/image/catalog/demo/").arg(folder);
    for (const char* name : {"garden_chair_1.jpg", "garden_chair_2.jpg", "garden_table.jpg",
             "parasol_blue.jpg", "parasol_red.jpg"}) {
        const QString file = pictures->filePath(QLatin1String(name));
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor(0x60, 0x90, 0x40));
        picture.save(file);
        config->AddUploadTask(
            file, target + QLatin1String(name), TTaskPriority::ttpLower, {}, {}, nullptr, false);
    }
    QToolButton* indicator = AMain.UploadButton();
    const bool wasVisible = indicator->isVisible();
    indicator->setVisible(true);
    AMain.RefreshUploadIndicator();
    WriteLog(QStringLiteral("Status bar shows \"%1\"").arg(indicator->text()),
        QStringLiteral("TScreenshotTour"));
    const QPointer<TFTPTaskManager> held(manager);
    const QPointer<TfmMain> main(&AMain);
    // Runs after this function has returned, hence the guarded pointers and the configuration's ID
    // instead of its pointer. Capturing pictures keeps the temporary folder, and the files the
    // tasks name, until the undo is released.
    UndoAfterScreenshot([held, main, configID, wasStopped, wasVisible, pictures] {
        if (held) {
            // The tasks go before the stop flag is restored; the other way round the queue could
            // start sending them.
            held->DeleteTaskFromConfig(configID);
            held->SetForceStopFTPManager(wasStopped);
        }
        if (main) {
            main->UploadButton()->setVisible(wasVisible);
            main->RefreshUploadIndicator();
        }
    });
    return nullptr;
}

}  // namespace

// False covers both a cancelled dialog and a failed connection; for the latter AError holds the
// reason. APath is written only on a choice, so the caller's value survives a cancel.
bool RunFTPFileBrowser(const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError)
{
    TFTPFileBrowserForm form(ARequest.Settings, QApplication::activeWindow());
    form.SelectBaseDirMode = ARequest.FolderMode;
    form.ActiveBaseDir = IncludeTrailingSlash(ARequest.BaseFolder);
    form.LockHomeDir = ARequest.LockHomeDir;
    form.SetShowLinks(ARequest.ShowLinks);
    // Set after ActiveBaseDir, because it moves the base folder by the same path.
    if (!ARequest.InitialPath.isEmpty())
        form.SetInitialPath(ARequest.InitialPath);
    const bool chosen = form.Execute1({});
    AError = form.ConnectError();
    if (chosen)
        APath = form.FileName;
    return chosen;
}

void RegisterFTPBrowserWindows()
{
    SetFileTransferBrowser(&RunFTPFileBrowser);
    AddScreenshotStep(QStringLiteral("ftp-browser-folders"), [](TfmMain& AMain) -> QWidget* {
        return ShowFTPBrowserForTour(AMain, true, QStringLiteral("image/catalog"));
    });
    AddScreenshotStep(QStringLiteral("status-bar-uploads"), &ShowUploadsForTour);
    AddScreenshotStep(QStringLiteral("ftp-browser-files"), [](TfmMain& AMain) -> QWidget* {
        // The registered loader comes back once the browser goes.
        const std::shared_ptr<IBrowserPictureLoader> registered = BrowserPictureLoader();
        // A loader without a form answers every request with a null picture, so focus changes
        // while the dialog opens do not reach the registered loader. The real one needs the form,
        // which does not exist yet.
        SetBrowserPictureLoader(std::make_shared<TTourPictureLoader>(nullptr));
        QWidget* form = ShowFTPBrowserForTour(AMain, false, QStringLiteral("catalog/demo"));
        auto* browser = qobject_cast<TFTPFileBrowserForm*>(form);
        if (!browser) {
            SetBrowserPictureLoader(registered);
            return form;
        }
        QObject::connect(
            browser, &QObject::destroyed, [registered] { SetBrowserPictureLoader(registered); });
        // Registered before the preview is shown and the focus moves to the first child, so that
        // this picture is requested over the dialog's own connection.
        SetBrowserPictureLoader(std::make_shared<TTourPictureLoader>(browser));
        browser->SetPreviewImageVisible(true);
        QTreeWidgetItem* demo = browser->FTPTreeView()->currentItem();
        if (demo && demo->childCount() > 0)
            browser->FTPTreeView()->setCurrentItem(demo->child(0));
        // The picture is in the preview before the tour takes it.
        QEventLoop wait;
        QTimer poll;
        int tries = 0;
        // Ends the wait at the first tick that finds a picture. Without one, tries reaches 101 on
        // the 101st tick, about 5 seconds at 50 ms each, and the tour goes on with an empty
        // preview.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!browser->PreviewImage()->pixmap().isNull() || ++tries > 100)
                wait.quit();
        });
        poll.start(50);
        // The nested loop keeps events running, which the dialog's own timers need to request the
        // picture.
        wait.exec();
        return form;
    });
}

}  // namespace tb
