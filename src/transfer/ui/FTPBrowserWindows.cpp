#include "transfer/ui/FTPBrowserWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "settings/FileTransferSettings.h"
#include "transfer/FTPClient.h"
#include "transfer/ui/BrowserPictureLoader.h"
#include "transfer/ui/FTPBrowserForm.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTreeWidget>

#include <exception>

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
    ClearFTPClientSettings(ASettings);
    FTPClientSettingsFromString(text, ASettings);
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
    form->ActiveBaseDir = IncludeTrailingSlash(folder);
    if (!AFolderMode)
        form->SetInitialPath(QStringLiteral("image"));
    if (!form->Open(APath))
        return nullptr;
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
        QImage picture;
        QTemporaryDir dir;
        QTreeWidgetItem* node = form_ ? form_->FTPTreeView()->currentItem() : nullptr;
        if (node && form_->FTP() && dir.isValid()) {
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
    void DropRequests(const QObject*) override { }

private:
    QPointer<TFTPFileBrowserForm> form_;
};

}  // namespace

bool RunFTPFileBrowser(const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError)
{
    TFTPFileBrowserForm form(ARequest.Settings, QApplication::activeWindow());
    form.SelectBaseDirMode = ARequest.FolderMode;
    form.ActiveBaseDir = IncludeTrailingSlash(ARequest.BaseFolder);
    form.LockHomeDir = ARequest.LockHomeDir;
    form.SetShowLinks(ARequest.ShowLinks);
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
    AddScreenshotStep(QStringLiteral("ftp-browser-files"), [](TfmMain& AMain) -> QWidget* {
        // The registered loader comes back once the browser goes.
        const std::shared_ptr<IBrowserPictureLoader> registered = BrowserPictureLoader();
        SetBrowserPictureLoader(std::make_shared<TTourPictureLoader>(nullptr));
        QWidget* form = ShowFTPBrowserForTour(AMain, false, QStringLiteral("catalog/demo"));
        auto* browser = qobject_cast<TFTPFileBrowserForm*>(form);
        if (!browser) {
            SetBrowserPictureLoader(registered);
            return form;
        }
        QObject::connect(
            browser, &QObject::destroyed, [registered] { SetBrowserPictureLoader(registered); });
        SetBrowserPictureLoader(std::make_shared<TTourPictureLoader>(browser));
        browser->SetPreviewImageVisible(true);
        QTreeWidgetItem* demo = browser->FTPTreeView()->currentItem();
        if (demo && demo->childCount() > 0)
            browser->FTPTreeView()->setCurrentItem(demo->child(0));
        // The picture is in the preview before the tour takes it.
        QEventLoop wait;
        QTimer poll;
        int tries = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!browser->PreviewImage()->pixmap().isNull() || ++tries > 100)
                wait.quit();
        });
        poll.start(50);
        wait.exec();
        return form;
    });
}

}  // namespace tb
