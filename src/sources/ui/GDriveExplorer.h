#pragma once
// The Drive browser that picks a spreadsheet: the folder tree beside the
// open folder's files (owner, last modified, size), a search over the whole
// Drive, "Refresh" and "New Sheet". The Drive answers are loaded in worker
// threads (one at a time) while the loading panel covers the dialog; their
// results reach the controls through queued calls, which Qt drops once the
// dialog is gone. GUI thread.

#include "app/DialogBase.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtWidgets/QFrame>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class TViewModelGoogleDrive;
struct TDriveFile;

// Covers its parent's controls with "Loading..." until HidePanel.
class TLoadingPanel : public QFrame {
    Q_OBJECT
public:
    explicit TLoadingPanel(QWidget* AOwner);
    void ShowPanel();
    // Shows the hidden controls again after 250 ms.
    void HidePanel();
    QTimer FHidePanelTimer;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void hideNow();
    QList<QPointer<QWidget>> FHideControls;
};

class TGDriveExplorer : public TfmDialogBase {
    Q_OBJECT
public:
    explicit TGDriveExplorer(QWidget* AOwner = nullptr);
    ~TGDriveExplorer() override;

    // True on OK with a file chosen.
    bool ShowExplorer(TViewModelGoogleDrive* AViewModel);
    // For a dialog run by its owner (the tests, the tour).
    void SetViewModel(TViewModelGoogleDrive* AViewModel) { FViewModel = AViewModel; }
    QString GetFileId() const;
    QString GetFileName() const;

    // Opens the folder in a worker; dropped while a folder change runs.
    void LoadData(const QString& AFolderID, bool AForce);
    void RunSearch();
    void ClearSearch();
    void NewSheet();
    // Loads running (the dialog cannot close meanwhile).
    bool Loading() const { return FCanCloseView > 0; }

    QAction* acRefresh() const { return FRefresh; }
    QAction* acNewSheet() const { return FNewSheet; }
    QAction* acListView() const { return FListView; }
    QAction* acGridView() const { return FGridView; }
    QLineEdit* edSearch() const { return FSearch; }
    QLabel* lbPath() const { return FPath; }
    QTreeWidget* tvFolders() const { return FTree; }
    QTreeWidget* lvFiles() const { return FList; }
    QListWidget* lvGrid() const { return FGrid; }
    TLoadingPanel* LoadingPanel() const { return FLoadingPanel; }
    QTimer tmrLoadData;

    static QString RetrievingDataText()
    {
        return QStringLiteral("Retrieving data. Please wait...");
    }
    // The list's texts of a file: owner, modified time, size.
    static QString OwnerText(const TDriveFile& AFile);
    static QString ModifiedText(const QString& AIsoTime);
    static QString SizeText(qint64 ASize);

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void startWorker(const std::function<void()>& AWork, const std::function<void()>& ADone);
    void loadDataTimer();
    void fillFolderTree();
    void addFolderNodes(QTreeWidgetItem* AParent, const QStringList& AIds);
    void openRootFolder();
    QTreeWidgetItem* findNode(const QString& AId) const;
    void loadSubfolderNodes(QTreeWidgetItem* ANode);
    void fillFileList();
    void addListItem(const TDriveFile& AFile);
    void folderFocused(QTreeWidgetItem* ANode);
    void itemActivated(QTreeWidgetItem* AItem);
    void newNameEdited(QTreeWidgetItem* AItem);
    void setListMode(bool AReport);

    TViewModelGoogleDrive* FViewModel = nullptr;
    TLoadingPanel* FLoadingPanel;
    QSet<QString> FLoadedFolders;
    QTreeWidgetItem* FNewListItem = nullptr;
    int FCanCloseView = 0;
    int FChangeFolder = 0;
    QPointer<QThread> FWorker;

    QAction* FRefresh;
    QAction* FNewSheet;
    QAction* FListView;
    QAction* FGridView;
    QLineEdit* FSearch;
    QLabel* FPath;
    QTreeWidget* FTree;
    QStackedWidget* FViews;
    QTreeWidget* FList;
    QListWidget* FGrid;
};

// Registers the browser as the spreadsheet picker of the sheet source.
void RegisterGDriveExplorer();

}  // namespace tb
