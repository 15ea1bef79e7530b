#pragma once
// What the Drive picker shows: the account's folder tree, the file list of
// every folder it opened (kept until Refresh asks for it again), the last
// search under the folder id "search_results", and the account check. The
// loads run in one worker thread at a time; the dialog reads the results
// in the main thread once a load has ended. Not shared between threads at
// the same moment.

#include "sources/cloud/GoogleDriveService.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TOAuth2;

inline const QString kSearchResultsFolderID = QStringLiteral("search_results");

// A folder of the tree: the file, its first parent and its subfolders.
struct TDriveTreeNode {
    TDriveFile FFile;
    QString FParentID;
    QStringList FChildFolders;
};

// The folders in the order they were found, by id.
class THierarchicalStruct {
public:
    void AddFolder(const TDriveFile& AFile);
    void BuildHierarchicalStruct();
    QString GetRootNodeID() const;
    QString BuildFullPath(const QString& AId) const;
    const TDriveTreeNode* Node(const QString& AId) const;
    QStringList RootNodes() const { return FRootNodes; }
    void Clear();

private:
    QString FRootNodeID;
    QHash<QString, TDriveTreeNode> FNodeHash;
    QStringList FNodes;
    QStringList FRootNodes;
};

class TViewModelGoogleDrive {
public:
    explicit TViewModelGoogleDrive(std::shared_ptr<TOAuth2> AOAuth2);

    void AddFilterMimeType(const QString& AType);
    // True when the about request was answered; else ErrorMessage() says why.
    bool CheckDriveAbout();
    const QJsonObject& GetDriveAbout();
    QString ErrorMessage() const { return FErrorMessage; }
    // The about answer, the root folder and its subfolders, again.
    void Refresh();
    // Loads the folder's files when forced or not cached yet.
    void ActivateFolder(const QString& AFolderID, bool AForceReload);
    QString ActiveFolderID() const { return FActiveFolderID; }
    QList<TDriveFile> GetFilesList(const QString& AFolderID) const;
    QString GetFullPath(const QString& AFolderID) const;
    void Search(const QString& AText);
    // Creates the file on the Drive; on success AFile is the service's copy,
    // kept in its parent's list.
    bool CreateNewFile(TDriveFile& AFile);
    const THierarchicalStruct& MyDrive() const { return FMyDrive; }
    QString LastError() const { return FLastError; }
    // The Drive requests sent so far (tests read it).
    int RequestCount() const { return FRequests; }

private:
    void loadDriveAbout();
    void loadRootFolder();
    void loadFolders(const QString& AFolderID);
    void loadFolderFiles(const QString& AFolderID);
    void loadFilesPages(
        TGoogleDriveService& ADrive, TFilesListRequest& ARequest, QList<TDriveFile>& AList);
    // One service per call: each load may run in another worker thread.
    template <class F> auto withDrive(F AWork);

    std::shared_ptr<TOAuth2> FOAuth2;
    QString FErrorMessage;
    bool FHasAbout = false;
    QString FLastError;
    int FRequests = 0;
    QString FActiveFolderID;
    QStringList FFilterMimeType;
    QJsonObject FDriveAbout;
    THierarchicalStruct FMyDrive;
    QHash<QString, QList<TDriveFile>> FDriveFiles;
};

}  // namespace tb
