#pragma once
// The Drive service (version 3) as the spreadsheet picker needs it: the
// files list with its search query (each value quoted and escaped for the
// Drive query language, the query one encoded parameter), paging through
// nextPageToken, one file, a new file, and the account's "about". Sizes are
// 64-bit. Requests report failure through their results (LastError() holds
// Google's message). Any thread; an object belongs to one.

#include "sources/cloud/ServiceClient.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TOAuth2;

inline const QString kFolderMimeType = QStringLiteral("application/vnd.google-apps.folder");
inline const QString kSpreadsheetMimeType =
    QStringLiteral("application/vnd.google-apps.spreadsheet");
inline const QString kDocumentMimeType = QStringLiteral("application/vnd.google-apps.document");

// Scheme and host of the Drive API, from the deployment values.
QString GoogleDriveApiUrl();

// One condition of a files search, built as text.
struct TSearchForFilesQueryCondition {
    QString FQueryCondition;
    bool FInclBrackets = false;

    void ClearCondition();
    // field = True / False
    void AddBoolCondition(const QString& AField, bool AValue);
    // field operator 'value'
    void AddCompareCondition(
        const QString& AField, const QString& AValue, const QString& AOperator);
    // 'value' in field
    void AddInCondition(const QString& AField, const QString& AValue);
    void AddOrOperator();
    QString ConditionToText() const;
};

// A value between single quotes of the Drive query language: an apostrophe
// or a backslash in it gets a backslash in front.
QString DriveQueryQuote(const QString& AValue);

class TFilesListRequest : public TAPIsRequest {
public:
    QString GetBaseUrl() const override;
    TRedirectQuery GetQuery() const override;
    // Adds the trashed, parent and MIME type conditions (once).
    void Prepare() override;

    TFilesListRequest& SetFieldsToSelect(const QString& AFields);
    TFilesListRequest& SetOrderBy(const QString& AField);
    TFilesListRequest& SetMimeType(const QString& AType);
    TFilesListRequest& SetPageSize(int AValue);
    TFilesListRequest& SetPageToken(const QString& AValue);
    TFilesListRequest& SetParentDir(const QString& AValue);
    // A ready condition; it comes before the computed ones.
    TFilesListRequest& SetQuery(const TSearchForFilesQueryCondition& ACondition);
    TFilesListRequest& SetShowDeleted(bool AValue);
    TFilesListRequest& SetSpaces(const QString& AValue);

private:
    int FPageSize = 0;
    QString FPageToken;
    QString FParentDir;
    QString FSpaces = QStringLiteral("drive");
    bool FShowDeleted = false;
    QStringList FOrderByFields;
    QStringList FQueryConditions;
    QStringList FFields;
    QStringList FMimeTypes;
};

struct TOwnerInfo {
    QString FDisplayName;
    QString FEmailAddress;
    bool FMe = false;
};

struct TDriveFile {
    QString FId;
    QString FKind;
    QString FMimeType;
    QString FName;
    QString FDescription;
    QString FModifiedTime;
    qint64 FSize = 0;  // 0: none given
    QStringList FParents;
    QList<TOwnerInfo> FOwners;

    static TDriveFile FromJson(const QJsonObject& AObject);
    // The members a new file is created with (owners never go).
    QJsonObject ToCreateJson() const;
    bool IsFolder() const { return FMimeType == kFolderMimeType; }
};

class TGoogleDriveService {
public:
    explicit TGoogleDriveService(std::shared_ptr<TOAuth2> AOAuth2) : oauth_(std::move(AOAuth2)) { }

    // Every page of the list; false when a page was refused (the files of
    // the pages before it are kept).
    bool ListFiles(TFilesListRequest& ARequest, QList<TDriveFile>& AFiles);
    // "root" is the drive's root folder.
    bool GetFile(const QString& AId, TDriveFile& AFile);
    // The new file as the service made it.
    bool CreateFile(const TDriveFile& AFile, TDriveFile& ACreated);
    // The account's user and quota; false with Google's message.
    bool About(QJsonObject& AAbout);
    QString LastError() const { return lastError_; }
    int RequestCount() const { return requests_; }

private:
    bool exec(TAPIsRequest& ARequest);

    std::shared_ptr<TOAuth2> oauth_;
    QString lastError_;
    int requests_ = 0;
};

}  // namespace tb
