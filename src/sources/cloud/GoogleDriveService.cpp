/*
 * Builds Drive v3 requests and turns their JSON answers into TDriveFile records. A
 * TFilesListRequest collects filters, order and paging through chained setters; its Prepare turns
 * the filters into search conditions, written with TSearchForFilesQueryCondition, and GetQuery
 * joins them into the URL parameters. TGoogleDriveService sends its requests through exec, which
 * counts them and keeps the last error text, and its methods fill their output arguments from the
 * answer.
 */
#include "sources/cloud/GoogleDriveService.h"

#include "app/AppSettings.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tb {

namespace {

// Trailing slashes are cut because the paths added to the base begin with "/".
QString driveBase()
{
    QString base = GoogleDriveApiUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// A request of the Drive API: the path after the base ("/drive/v3/about").
TSimpleAPIsRequest driveRequest(const QString& APath, const QStringList& ASegments,
    const TRedirectQuery& AQuery, TRequestMethod AMethod = TRequestMethod::rmGet)
{
    // An unset base stays empty, so that a bare path is never passed on as an address.
    const QString base = driveBase();
    return TSimpleAPIsRequest(base.isEmpty() ? base : base + APath, ASegments, AQuery, AMethod);
}

// Joins with a blank only. Two conditions added in a row get no operator between them; the caller
// has to call AddOrOperator in between.
void driveAppend(QString& AText, const QString& APart)
{
    if (!AText.isEmpty())
        AText += QLatin1Char(' ');
    AText += APart;
}

void driveAddOnce(QStringList& AList, const QString& AValue)
{
    // Empty values are dropped and the first occurrence keeps its place, which matters for the
    // sort fields.
    if (!AValue.isEmpty() && !AList.contains(AValue))
        AList.append(AValue);
}

}  // namespace

QString GoogleDriveApiUrl()
{
    return ServiceSetting(ServiceKeys::GoogleApiUrl);
}

QString DriveQueryQuote(const QString& AValue)
{
    // Quotes and backslashes get a backslash in front, since a bare quote would end the text
    // early: it's becomes 'it\'s'.
    QString quoted;
    quoted.reserve(AValue.size() + 2);
    for (const QChar c : AValue) {
        if (c == u'\'' || c == u'\\')
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void TSearchForFilesQueryCondition::ClearCondition()
{
    FQueryCondition.clear();
    // The flag goes with the text; left set, it would put brackets around the next simple
    // condition.
    FInclBrackets = false;
}

void TSearchForFilesQueryCondition::AddBoolCondition(const QString& AField, bool AValue)
{
    if (!AField.isEmpty())
        driveAppend(FQueryCondition,
            QStringLiteral("%1 = %2").arg(
                AField, AValue ? QStringLiteral("True") : QStringLiteral("False")));
}

void TSearchForFilesQueryCondition::AddCompareCondition(
    const QString& AField, const QString& AValue, const QString& AOperator)
{
    // An empty value adds nothing, not even a comparison with ''. An "or" added before it would
    // then be left without a right side.
    if (!AField.isEmpty() && !AValue.isEmpty())
        driveAppend(FQueryCondition,
            QStringLiteral("%1 %2 %3").arg(AField, AOperator, DriveQueryQuote(AValue)));
}

void TSearchForFilesQueryCondition::AddInCondition(const QString& AField, const QString& AValue)
{
    // The value comes first here, unlike in a comparison: 'abc' in parents.
    if (!AField.isEmpty() && !AValue.isEmpty())
        driveAppend(
            FQueryCondition, QStringLiteral("%1 in %2").arg(DriveQueryQuote(AValue), AField));
}

void TSearchForFilesQueryCondition::AddOrOperator()
{
    // An "or" needs something on its left, so a leading one is ignored.
    if (FQueryCondition.isEmpty())
        return;
    // The brackets keep the alternatives together once GetQuery joins this text to others with
    // "and".
    FInclBrackets = true;
    driveAppend(FQueryCondition, QStringLiteral("or"));
}

QString TSearchForFilesQueryCondition::ConditionToText() const
{
    return FInclBrackets ? QLatin1Char('(') + FQueryCondition + QLatin1Char(')') : FQueryCondition;
}

QString TFilesListRequest::GetBaseUrl() const
{
    const QString base = driveBase();
    return base.isEmpty() ? base : base + QStringLiteral("/drive/v3/files");
}

void TFilesListRequest::Prepare()
{
    // Files in the trash are excluded unless SetShowDeleted(true) was called.
    if (!FShowDeleted) {
        TSearchForFilesQueryCondition trashed;
        trashed.AddBoolCondition(QStringLiteral("trashed"), false);
        FQueryConditions.append(trashed.ConditionToText());
    }
    if (!FParentDir.isEmpty()) {
        TSearchForFilesQueryCondition parent;
        parent.AddInCondition(QStringLiteral("parents"), FParentDir);
        FQueryConditions.append(parent.ConditionToText());
    }
    if (!FMimeTypes.isEmpty()) {
        TSearchForFilesQueryCondition types;
        // One type gives mimeType = 'a'; two give (mimeType = 'a' or mimeType = 'b').
        for (qsizetype i = 0; i < FMimeTypes.size(); ++i) {
            if (i > 0)
                types.AddOrOperator();
            types.AddCompareCondition(
                QStringLiteral("mimeType"), FMimeTypes[i], QStringLiteral("="));
        }
        FQueryConditions.append(types.ConditionToText());
    }
    TAPIsRequest::Prepare();
}

TRedirectQuery TFilesListRequest::GetQuery() const
{
    TRedirectQuery query;
    if (!FOrderByFields.isEmpty())
        query.append({QStringLiteral("orderBy"), FOrderByFields.join(QLatin1Char(','))});
    if (!FFields.isEmpty())
        query.append({QStringLiteral("fields"), FFields.join(QLatin1Char(','))});
    // Every condition has to hold: a parent and two types give trashed = False and 'abc' in
    // parents and (mimeType = 'a' or mimeType = 'b').
    if (!FQueryConditions.isEmpty())
        query.append({QStringLiteral("q"), FQueryConditions.join(QStringLiteral(" and "))});
    // A size of 0 or less is not sent, which leaves the page length to the service.
    if (FPageSize > 0)
        query.append({QStringLiteral("pageSize"), QString::number(FPageSize)});
    if (!FPageToken.isEmpty())
        query.append({QStringLiteral("pageToken"), FPageToken});
    if (!FSpaces.isEmpty())
        query.append({QStringLiteral("spaces"), FSpaces});
    return query;
}

TFilesListRequest& TFilesListRequest::SetFieldsToSelect(const QString& AFields)
{
    driveAddOnce(FFields, AFields);
    return *this;
}

TFilesListRequest& TFilesListRequest::SetOrderBy(const QString& AField)
{
    driveAddOnce(FOrderByFields, AField);
    return *this;
}

TFilesListRequest& TFilesListRequest::SetMimeType(const QString& AType)
{
    // Empty types are refused here because Prepare puts an "or" between entries, and an empty
    // entry would leave that "or" without its condition.
    if (!AType.isEmpty())
        FMimeTypes.append(AType);
    return *this;
}

TFilesListRequest& TFilesListRequest::SetPageSize(int AValue)
{
    FPageSize = AValue;
    return *this;
}

TFilesListRequest& TFilesListRequest::SetPageToken(const QString& AValue)
{
    // An empty token removes the parameter from the query, which asks for the first page.
    FPageToken = AValue;
    return *this;
}

TFilesListRequest& TFilesListRequest::SetParentDir(const QString& AValue)
{
    FParentDir = AValue;
    return *this;
}

TFilesListRequest& TFilesListRequest::SetQuery(const TSearchForFilesQueryCondition& ACondition)
{
    const QString text = ACondition.ConditionToText();
    // Conditions add up: each call narrows the result further, whereas SetParentDir or SetSpaces
    // replaces the earlier value. An empty condition is left out, since it would put a stray "and"
    // into the query.
    if (!text.isEmpty())
        FQueryConditions.append(text);
    return *this;
}

TFilesListRequest& TFilesListRequest::SetShowDeleted(bool AValue)
{
    FShowDeleted = AValue;
    return *this;
}

TFilesListRequest& TFilesListRequest::SetSpaces(const QString& AValue)
{
    FSpaces = AValue;
    return *this;
}

// Keys the answer lacks give empty texts and lists, so the content depends on the fields that were
// requested.
TDriveFile TDriveFile::FromJson(const QJsonObject& AObject)
{
    TDriveFile f;
    f.FId = AObject.value(QLatin1String("id")).toString();
    f.FKind = AObject.value(QLatin1String("kind")).toString();
    f.FMimeType = AObject.value(QLatin1String("mimeType")).toString();
    f.FName = AObject.value(QLatin1String("name")).toString();
    f.FDescription = AObject.value(QLatin1String("description")).toString();
    f.FModifiedTime = AObject.value(QLatin1String("modifiedTime")).toString();
    // The service sends the size as a text (int64 in JSON).
    const QJsonValue size = AObject.value(QLatin1String("size"));
    // A missing size takes the second branch and gives 0, the same as an empty file.
    f.FSize = size.isString() ? size.toString().toLongLong() : qint64(size.toDouble());
    for (const QJsonValue& parent : AObject.value(QLatin1String("parents")).toArray())
        f.FParents.append(parent.toString());
    for (const QJsonValue& owner : AObject.value(QLatin1String("owners")).toArray()) {
        const QJsonObject o = owner.toObject();
        f.FOwners.append({o.value(QLatin1String("displayName")).toString(),
            o.value(QLatin1String("emailAddress")).toString(),
            o.value(QLatin1String("me")).toBool()});
    }
    return f;
}

// Type and name are sent even when empty; the other keys only when they are set. Owners and
// modification time are never sent.
QJsonObject TDriveFile::ToCreateJson() const
{
    QJsonObject o;
    if (!FId.isEmpty())
        o.insert(QStringLiteral("id"), FId);
    if (!FKind.isEmpty())
        o.insert(QStringLiteral("kind"), FKind);
    o.insert(QStringLiteral("mimeType"), FMimeType);
    o.insert(QStringLiteral("name"), FName);
    if (!FDescription.isEmpty())
        o.insert(QStringLiteral("description"), FDescription);
    // Written as a text, the form in which FromJson receives it, which keeps large sizes exact.
    if (FSize > 0)
        o.insert(QStringLiteral("size"), QString::number(FSize));
    if (!FParents.isEmpty())
        o.insert(QStringLiteral("parents"), QJsonArray::fromStringList(FParents));
    return o;
}

bool TGoogleDriveService::exec(TAPIsRequest& ARequest)
{
    // Counted before sending, so failures are included and a listing counts once per page.
    ++requests_;
    TServiceClient client(oauth_);
    if (client.ExecRequest(ARequest)) {
        lastError_.clear();
        return true;
    }
    lastError_ = GoogleErrorMessage(ARequest.FResponse);
    // A failure always leaves a text, so an empty lastError_ after a request means that it
    // succeeded.
    if (lastError_.isEmpty())
        lastError_ = QStringLiteral("No answer from the Drive service");
    return false;
}

bool TGoogleDriveService::ListFiles(TFilesListRequest& ARequest, QList<TDriveFile>& AFiles)
{
    QString token;
    do {
        // The first round sends an empty token, so a token the caller set earlier is overwritten
        // and the listing starts at the first page.
        ARequest.SetPageToken(token);
        if (!exec(ARequest))
            return false;
        const QJsonObject answer =
            QJsonDocument::fromJson(ARequest.FResponse.FResponseStr.toUtf8()).object();
        // Files are added behind what the caller's list already holds. If a later page fails, the
        // files of the earlier pages stay in it although the result is false.
        for (const QJsonValue& file : answer.value(QLatin1String("files")).toArray())
            AFiles.append(TDriveFile::FromJson(file.toObject()));
        // The last page carries no token, which ends the loop.
        token = answer.value(QLatin1String("nextPageToken")).toString();
    } while (!token.isEmpty());
    return true;
}

bool TGoogleDriveService::GetFile(const QString& AId, TDriveFile& AFile)
{
    // The id is passed as its own path segment. No field selection is sent, so the service decides
    // which fields come back, and AFile is left untouched on failure.
    TSimpleAPIsRequest request = driveRequest(QStringLiteral("/drive/v3/files"), {AId}, {});
    if (!exec(request))
        return false;
    AFile = TDriveFile::FromJson(
        QJsonDocument::fromJson(request.FResponse.FResponseStr.toUtf8()).object());
    return true;
}

bool TGoogleDriveService::CreateFile(const TDriveFile& AFile, TDriveFile& ACreated)
{
    // Description and size are not among the requested fields, so they are empty and 0 in ACreated
    // even if AFile had them.
    TSimpleAPIsRequest request = driveRequest(QStringLiteral("/drive/v3/files"), {},
        {{QStringLiteral("fields"),
            QStringLiteral("id,kind,mimeType,modifiedTime,name,owners,parents")}},
        TRequestMethod::rmPost);
    request.SetBody(
        QString::fromUtf8(QJsonDocument(AFile.ToCreateJson()).toJson(QJsonDocument::Compact)));
    if (!exec(request))
        return false;
    ACreated = TDriveFile::FromJson(
        QJsonDocument::fromJson(request.FResponse.FResponseStr.toUtf8()).object());
    return true;
}

bool TGoogleDriveService::About(QJsonObject& AAbout)
{
    // This call of the Drive service requires a "fields" parameter, so the selection cannot be
    // left out.
    TSimpleAPIsRequest request = driveRequest(QStringLiteral("/drive/v3/about"), {},
        {{QStringLiteral("fields"), QStringLiteral("user,storageQuota,maxImportSizes")}});
    if (!exec(request))
        return false;
    AAbout = QJsonDocument::fromJson(request.FResponse.FResponseStr.toUtf8()).object();
    return true;
}

}  // namespace tb
