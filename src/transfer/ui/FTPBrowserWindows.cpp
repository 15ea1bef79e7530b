#include "transfer/ui/FTPBrowserWindows.h"

#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/PathUtils.h"
#include "settings/FileTransferSettings.h"
#include "transfer/ui/FTPBrowserForm.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeWidget>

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
        QWidget* form = ShowFTPBrowserForTour(AMain, false, QStringLiteral("catalog/demo"));
        if (auto* browser = qobject_cast<TFTPFileBrowserForm*>(form)) {
            QTreeWidgetItem* demo = browser->FTPTreeView()->currentItem();
            if (demo && demo->childCount() > 0)
                browser->FTPTreeView()->setCurrentItem(demo->child(0));
        }
        return form;
    });
}

}  // namespace tb
