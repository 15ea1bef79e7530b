/*
 * Keeps what a Google Drive browser shows: the account data, a tree of the folders met so far and
 * one file list per folder, with search results stored as a folder of their own. Requests go
 * through withDrive, which makes a service for one piece of work and carries its request count and
 * error over to the model. Folders found while listing files are added to the tree as well, so it
 * grows as the user moves about. Refresh loads the account data and the top of the tree, and
 * ActivateFolder loads a folder's files on first use.
 */
#include "sources/cloud/ViewModelGoogleDrive.h"

#include "foundation/Log.h"

namespace tb {

namespace {

const QString kViewModelFilesFields = QStringLiteral(
    "files(id,name,mimeType,parents,modifiedTime,size,owners(displayName,me,emailAddress))");
const QString kViewModelSearchFields =
    QStringLiteral("files(id,name,mimeType,modifiedTime,size,owners(displayName,me,emailAddress))");

// A page-wise list of files, folders first, then by name.
TFilesListRequest viewModelFilesRequest(const QString& AFields)
{
    TFilesListRequest request;
    // The order and field setters are called repeatedly to add up. "nextPageToken" has to be
    // selected too, because Drive returns only the fields asked for and further pages need it.
    request.SetOrderBy(QStringLiteral("folder"))
        .SetOrderBy(QStringLiteral("name"))
        .SetFieldsToSelect(QStringLiteral("nextPageToken"))
        .SetFieldsToSelect(AFields)
        .SetPageSize(500);
    return request;
}

}  // namespace

// The first entry for an id wins, so adding a known folder again changes neither its name nor its
// parent. Only the first parent is kept; a file without parents gets an empty one.
void THierarchicalStruct::AddFolder(const TDriveFile& AFile)
{
    if (FNodeHash.contains(AFile.FId))
        return;
    TDriveTreeNode node;
    node.FFile = AFile;
    node.FParentID = AFile.FParents.value(0);
    FNodeHash.insert(AFile.FId, node);
    FNodes.append(AFile.FId);
    if (node.FParentID == FRootNodeID)
        FRootNodes.append(AFile.FId);
}

// Can run after every batch: a child already linked is not added twice, and one whose parent is
// not loaded yet is passed over until a later run finds it.
void THierarchicalStruct::BuildHierarchicalStruct()
{
    for (const QString& id : std::as_const(FNodes)) {
        const QString parent = FNodeHash.value(id).FParentID;
        if (parent == FRootNodeID)
            continue;
        auto found = FNodeHash.find(parent);
        if (found != FNodeHash.end() && !found->FChildFolders.contains(id))
            found->FChildFolders.append(id);
    }
}

QString THierarchicalStruct::GetRootNodeID() const
{
    return FRootNodes.isEmpty() ? FRootNodeID : FRootNodes.first();
}

// Climbs from parent to parent and joins the names on the way back, as in "My Drive > Work >
// Plans". An unknown parent yields an empty text, so the path then starts at the topmost folder
// known.
QString THierarchicalStruct::BuildFullPath(const QString& AId) const
{
    const auto found = FNodeHash.constFind(AId);
    if (found == FNodeHash.constEnd())
        return {};
    if (found->FParentID.isEmpty() || found->FParentID == AId)
        return found->FFile.FName;
    const QString parent = BuildFullPath(found->FParentID);
    return parent.isEmpty() ? found->FFile.FName
                            : parent + QStringLiteral(" > ") + found->FFile.FName;
}

// The pointer leads into the hash, so it must not be kept across AddFolder or Clear.
const TDriveTreeNode* THierarchicalStruct::Node(const QString& AId) const
{
    const auto found = FNodeHash.constFind(AId);
    return found == FNodeHash.constEnd() ? nullptr : &*found;
}

void THierarchicalStruct::Clear()
{
    FNodeHash.clear();
    FNodes.clear();
    FRootNodes.clear();
}

TViewModelGoogleDrive::TViewModelGoogleDrive(std::shared_ptr<TOAuth2> AOAuth2)
    : FOAuth2(std::move(AOAuth2))
{
}

// The count object is declared after the service and thus destroyed before it, so it can still
// read the service's figures, even when the work throws. An empty error does not overwrite an
// earlier one.
template <class F> auto TViewModelGoogleDrive::withDrive(F AWork)
{
    TGoogleDriveService drive(FOAuth2);
    struct TCount {
        TViewModelGoogleDrive& model;
        TGoogleDriveService& drive;
        ~TCount()
        {
            model.FRequests += drive.RequestCount();
            if (!drive.LastError().isEmpty())
                model.FLastError = drive.LastError();
        }
    } count{*this, drive};
    return AWork(drive);
}

// Takes effect with the next load; lists already cached stay as they are.
void TViewModelGoogleDrive::AddFilterMimeType(const QString& AType)
{
    if (!FFilterMimeType.contains(AType))
        FFilterMimeType.append(AType);
}

// The message is cleared first so that it tells about this load alone. A failure keeps earlier
// account data, and if there was none, the next GetDriveAbout tries again.
void TViewModelGoogleDrive::loadDriveAbout()
{
    FErrorMessage.clear();
    withDrive([this](TGoogleDriveService& ADrive) {
        QJsonObject about;
        if (ADrive.About(about)) {
            FDriveAbout = about;
            FHasAbout = true;
        } else {
            FErrorMessage = ADrive.LastError();
            WriteLog(FErrorMessage, QStringLiteral("TViewModelGoogleDrive.LoadDriveAbout"));
        }
    });
}

const QJsonObject& TViewModelGoogleDrive::GetDriveAbout()
{
    if (!FHasAbout)
        loadDriveAbout();
    return FDriveAbout;
}

// Calls GetDriveAbout for its effect only. With the data already there no request is made and the
// outcome of the last load counts.
bool TViewModelGoogleDrive::CheckDriveAbout()
{
    GetDriveAbout();
    return FErrorMessage.isEmpty();
}

void TViewModelGoogleDrive::loadRootFolder()
{
    withDrive([this](TGoogleDriveService& ADrive) {
        TDriveFile root;
        if (ADrive.GetFile(QStringLiteral("root"), root))
            FMyDrive.AddFolder(root);
    });
}

// Loads one level, the direct subfolders; an empty id stands for the root.
void TViewModelGoogleDrive::loadFolders(const QString& AFolderID)
{
    const QString parent = AFolderID.isEmpty() ? FMyDrive.GetRootNodeID() : AFolderID;
    if (parent.isEmpty())
        return;
    withDrive([&](TGoogleDriveService& ADrive) {
        TFilesListRequest request;
        request.SetOrderBy(QStringLiteral("name"))
            .SetFieldsToSelect(QStringLiteral("nextPageToken"))
            .SetFieldsToSelect(QStringLiteral("files(id,name,mimeType,parents)"))
            .SetMimeType(kFolderMimeType)
            .SetPageSize(500)
            .SetParentDir(parent);
        QList<TDriveFile> folders;
        ADrive.ListFiles(request, folders);
        for (const TDriveFile& folder : std::as_const(folders))
            FMyDrive.AddFolder(folder);
    });
    FMyDrive.BuildHierarchicalStruct();
}

// The root folder has to be in the tree before loadFolders, which takes its id from there when
// given none. Cached file lists are not touched.
void TViewModelGoogleDrive::Refresh()
{
    loadDriveAbout();
    loadRootFolder();
    loadFolders({});
}

// The list passed in is an entry of FDriveFiles, so nothing may insert into that hash while the
// pages load. Links are rebuilt only when a folder was among the files.
void TViewModelGoogleDrive::loadFilesPages(
    TGoogleDriveService& ADrive, TFilesListRequest& ARequest, QList<TDriveFile>& AList)
{
    AList.clear();
    ADrive.ListFiles(ARequest, AList);
    bool folders = false;
    for (const TDriveFile& file : std::as_const(AList))
        if (file.IsFolder()) {
            FMyDrive.AddFolder(file);
            folders = true;
        }
    if (folders)
        FMyDrive.BuildHierarchicalStruct();
}

void TViewModelGoogleDrive::loadFolderFiles(const QString& AFolderID)
{
    withDrive([&](TGoogleDriveService& ADrive) {
        TFilesListRequest request = viewModelFilesRequest(kViewModelFilesFields);
        request.SetParentDir(AFolderID);
        for (const QString& type : std::as_const(FFilterMimeType))
            request.SetMimeType(type);
        // The entry is created even when the folder turns out empty, which spares ActivateFolder a
        // second request for it.
        loadFilesPages(ADrive, request, FDriveFiles[AFolderID]);
    });
}

// Returning to a folder seen before only switches the active id; a forced call reloads even the
// active one.
void TViewModelGoogleDrive::ActivateFolder(const QString& AFolderID, bool AForceReload)
{
    if (AFolderID == FActiveFolderID && !AForceReload)
        return;
    if (AForceReload || !FDriveFiles.contains(AFolderID))
        loadFolderFiles(AFolderID);
    FActiveFolderID = AFolderID;
}

// Makes no request: a folder not loaded yet gives an empty list.
QList<TDriveFile> TViewModelGoogleDrive::GetFilesList(const QString& AFolderID) const
{
    return FDriveFiles.value(AFolderID);
}

QString TViewModelGoogleDrive::GetFullPath(const QString& AFolderID) const
{
    return FMyDrive.BuildFullPath(AFolderID);
}

// Each search replaces the results of the one before, which GetFilesList returns under
// kSearchResultsFolderID. The folder type is left out of the filter, while the other types still
// apply.
void TViewModelGoogleDrive::Search(const QString& AText)
{
    FActiveFolderID = kSearchResultsFolderID;
    withDrive([&](TGoogleDriveService& ADrive) {
        TSearchForFilesQueryCondition name;
        name.AddCompareCondition(QStringLiteral("name"), AText, QStringLiteral("contains"));
        TFilesListRequest request = viewModelFilesRequest(kViewModelSearchFields);
        request.SetQuery(name);
        for (const QString& type : std::as_const(FFilterMimeType))
            if (type != kFolderMimeType)
                request.SetMimeType(type);
        loadFilesPages(ADrive, request, FDriveFiles[kSearchResultsFolderID]);
    });
}

// On success the caller's file is replaced by the one the service returned, and that one's first
// parent decides which cached list it joins, at the end and not in name order. On failure the
// caller's file stays unchanged.
bool TViewModelGoogleDrive::CreateNewFile(TDriveFile& AFile)
{
    return withDrive([&](TGoogleDriveService& ADrive) {
        TDriveFile created;
        if (!ADrive.CreateFile(AFile, created))
            return false;
        AFile = created;
        FDriveFiles[AFile.FParents.value(0)].append(AFile);
        return true;
    });
}

}  // namespace tb
