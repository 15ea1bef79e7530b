#pragma once
// The remote browser: a modal dialog that walks the folder tree of the
// shop's file server (FTP, FTPS, FTPES or SFTP) over a connection of its own
// and picks a folder or a file, with a preview of the focused picture when a
// picture loader is registered (BrowserPictureLoader.h). Folders are listed
// when first expanded. Of the folders that cannot be entered only the
// configured base folder is created, and only when its parent's listing
// shows that it does not exist; any other refusal shows the server's reply.
// Main thread.

#include "app/DialogBase.h"
#include "settings/FileTransferSettings.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TFTPClient;
class TFTPFileBrowserForm;

// Checks a chosen file: true lets the dialog close; false keeps it open
// and shows AErrorMessage when it is not empty.
using TOnSelectValidation = std::function<bool(
    TFTPFileBrowserForm* ASender, const QString& AImageName, QString& AErrorMessage)>;

class TFTPFileBrowserForm : public TfmDialogBase {
    Q_OBJECT

public:
    // The node pictures (column 0's decoration), as the listing shows them.
    enum TNodeImage { niFolder = 0, niOpenFolder = 1, niFile = 2, niLink = 4 };
    // Columns of the tree.
    enum TColumn { colName = 0, colSort = 1, colSize = 2, colItemType = 3 };

    // On the current profile's file-transfer settings.
    explicit TFTPFileBrowserForm(QWidget* AOwner = nullptr);
    // On these settings.
    explicit TFTPFileBrowserForm(const TFTPClientSettings& ASettings, QWidget* AOwner = nullptr);
    ~TFTPFileBrowserForm() override;

    // Connects, fills the tree, opens APath (when not empty), runs the
    // dialog modally and disconnects; true when it closed with OK, the
    // choice then in FileName. False, after an information box, when the
    // connection failed (the reason in ConnectError).
    bool Execute1(const QString& APath);
    // The first half of Execute1: connects and fills the tree, without the
    // modal run. False (after the box) when the connection failed.
    bool Open(const QString& APath);
    void Disconnect();

    // Lists the folder of AParent (the tree's start folder for null) into it.
    void FillBranch(QTreeWidgetItem* AParent);
    // Expands the tree along APath (relative to the start folder) as far as
    // its parts are found and focuses the last one found.
    void ShowTreeListNode(const QString& APath);
    // Runs what double click, Enter and Right do on the focused node.
    void OpenFocusedNode();
    // The OK action: closes with OK when the focus is on an acceptable pick.
    void OkAction();

    bool ShowLinks() const { return FShowLinks; }
    void SetShowLinks(bool AValue);
    QString CurrentPath() const { return FCurrentPath; }
    void SetCurrentPath(const QString& AValue);
    QString EnabledDir() const { return FEnabledDir; }
    void SetEnabledDir(const QString& AValue) { FEnabledDir = AValue; }
    QString InitialPath() const { return FInitialPath; }
    // Also moves the base folder by the same path.
    void SetInitialPath(const QString& AValue);
    QString FTPRoot() const { return CurrentPath(); }
    // "ftp://host" (or sftp, ftps, ftpes); empty without a connection.
    QString FTPPrefix() const;
    bool PreviewImageVisible() const;
    void SetPreviewImageVisible(bool AValue);
    QString ConnectError() const { return FConnectError; }

    // The folder of ANode with "/" at the end (the file's full name for a
    // file), on the server.
    QString GetNodeDirPath(QTreeWidgetItem* ANode) const;
    // ANode's path below the tree's start folder, without a leading "/".
    QString GetNodeFilePath(QTreeWidgetItem* ANode) const;
    QString GetNodeFullPath(QTreeWidgetItem* ANode) const;
    static int NodeImage(const QTreeWidgetItem* ANode);
    static TFTPItemType NodeItemType(const QTreeWidgetItem* ANode);
    // The shown name of a listing entry; empty for those not shown.
    static QString NormalizeListName(const QString& AName, TFTPItemType AType);

    QTreeWidget* FTPTreeView() const { return FTree; }
    QLabel* FullFTPPathLabel() const { return FPathLabel; }
    QLabel* ItemCountLabel() const { return FCountLabel; }
    QGroupBox* PreviewGroup() const { return FPreviewGroup; }
    QLabel* PreviewImage() const { return FPreviewImage; }
    QToolButton* PreviewRefreshButton() const { return FPreviewRefresh; }
    QTimer& PictureLoadTimer() { return FPictureLoadTimer; }
    TFTPClient* FTP() const { return FFTP.get(); }

    // The result: the chosen folder or file below the tree's start folder,
    // with the initial path in front.
    QString FileName;
    // Folder choice: only folders are listed, the preview is hidden.
    bool SelectBaseDirMode = false;
    // In folder choice, still start the tree at the base folder.
    bool SelectBaseDirMode_1 = false;
    // The base folder below the login folder where the tree starts.
    QString ActiveBaseDir;
    // The focus may not leave the base folder.
    bool LockHomeDir = false;
    // The login folder, with "/" at the end.
    QString LoginDir;
    TOnSelectValidation OnSelectValidation;

    void done(int AResult) override;

protected:
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateControls();
    QString StartDir() const;
    bool StartsAtBaseDir() const;
    // Walks from the login folder into the base folder, making the parts its
    // parent's listing does not show. Throws the client's error.
    void CreateBaseDir();
    void AddNodes(QTreeWidgetItem* AParent, const TFTPClientListItems& AItems);
    void SetNodeImage(QTreeWidgetItem* ANode, int AImage);
    void NodeExpanding(QTreeWidgetItem* ANode);
    void FocusChanged(QTreeWidgetItem* ACurrent, QTreeWidgetItem* APrevious);
    void ShowRealDirFromLinkNode(QTreeWidgetItem* ANode);
    void UpdateItemCount();
    void PictureTimerTick();
    void ForceRefreshPicture();
    void PictureLoaded(const QString& AImageName, const QImage& APicture);
    QString FocusedPictureName() const;

    QString FCurrentPath;
    QString FEnabledDir;
    QString FInitialPath;
    QString FConnectError;
    QString LastImageFileName;
    bool FShowLinks = true;
    QSet<TFTPItemType> ShowDirItemTypes;
    QSet<TFTPItemType> LinkDirItemTypes;
    TFTPClientSettings fFTPClientSettings;
    bool fCreatedWithSettings = false;
    bool FRevertingFocus = false;
    bool FPreviewWanted = true;
    std::unique_ptr<TFTPClient> FFTP;

    QTreeWidget* FTree = nullptr;
    QLabel* FPathLabel = nullptr;
    QLabel* FCountLabel = nullptr;
    QGroupBox* FPreviewGroup = nullptr;
    QLabel* FPreviewImage = nullptr;
    QToolButton* FPreviewRefresh = nullptr;
    QTimer FPictureLoadTimer;
};

}  // namespace tb
