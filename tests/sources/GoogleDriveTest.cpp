// The Drive client against the run's Google stand-in: the search query as
// the service's parser reads it, paging through a large folder, one file,
// a new file, the 64-bit size, and the account check's error message.

#include "sources/GSheetsTestSupport.h"

#include "sources/cloud/GoogleDriveService.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

using namespace tb::gsheetstest;
using namespace Qt::StringLiterals;

namespace {

// The size goes in as decimal text and only when it is above zero, so an entry made with the
// default size has no "size" field at all. Every entry gets exactly one parent and the same
// modified time.
QJsonObject DriveFileJson(const QString& AId, const QString& AName, const QString& AMime,
    const QString& AParent, qint64 ASize = 0)
{
    QJsonObject file{{u"id"_s, AId}, {u"name"_s, AName}, {u"mimeType"_s, AMime},
        {u"parents"_s, QJsonArray{AParent}}, {u"modifiedTime"_s, u"2024-04-30T08:15:00.000Z"_s}};
    if (ASize > 0)
        file.insert(u"size"_s, QString::number(ASize));
    return file;
}

// The files are posted under the fixture's client id, which differs from the bearer token that
// DriveQueries uses to pick out requests. The list must be loaded before the client asks for it.
void LoadDrive(const TGSheetsFixture& AFixture, const QJsonArray& AFiles)
{
    GSheetsPeerCall(u"/_drive"_s,
        QJsonDocument(QJsonObject{{u"client_id"_s, AFixture.client.clientId}, {u"files"_s, AFiles}})
            .toJson(QJsonDocument::Compact));
}

// The decoded "q" of the Drive list requests the stand-in logged for the
// fixture's account (tests run side by side on one stand-in).
QStringList DriveQueries(const TGSheetsFixture& AFixture)
{
    // The token is read at the time of the call, so only requests sent with the token the account
    // holds now are counted. Requests of other tests, and those sent with an earlier token, drop
    // out.
    const QString bearer = u"Bearer "_s + AFixture.oauth->Token().AccessToken();
    QStringList queries;
    for (const QJsonObject& entry : CloudPeerLog())
        if (entry.value("path"_L1).toString() == "/drive/v3/files"_L1
            && entry.value("method"_L1).toString() == "GET"_L1
            && entry.value("headers"_L1).toObject().value("Authorization"_L1).toString() == bearer)
            queries.append(CloudField(CloudQueryOf(entry), "q"));
    return queries;
}

}  // namespace

TEST(GoogleDriveQuery, ConditionsAreQuotedEscapedAndBracketed)
{
    const struct {
        const char16_t* name;
        std::function<void(TSearchForFilesQueryCondition&)> build;
        const char16_t* text;
    } cases[] = {
        {u"bool", [](auto& c) { c.AddBoolCondition(u"trashed"_s, false); }, u"trashed = False"},
        {u"apostrophe and ampersand",
            [](auto& c) { c.AddCompareCondition(u"name"_s, u"O'Brien & Sons"_s, u"contains"_s); },
            u"name contains 'O\\'Brien & Sons'"},
        {u"backslash", [](auto& c) { c.AddCompareCondition(u"name"_s, u"a\\b"_s, u"="_s); },
            u"name = 'a\\\\b'"},
        {u"in", [](auto& c) { c.AddInCondition(u"parents"_s, u"f-1"_s); }, u"'f-1' in parents"},
        {u"or",
            [](auto& c) {
                // Brackets come with the "or": they keep the alternatives together once further
                // conditions are joined with "and". A lone comparison stays bare, as the backslash
                // case shows.
                c.AddCompareCondition(u"mimeType"_s, u"a"_s, u"="_s);
                c.AddOrOperator();
                c.AddCompareCondition(u"mimeType"_s, u"b"_s, u"="_s);
            },
            u"(mimeType = 'a' or mimeType = 'b')"},
        {u"empty parts add nothing",
            [](auto& c) {
                // Each call here lacks a field name or a value, and the "or" has nothing to join.
                // The result must be empty text, without a stray "or" or bracket.
                c.AddBoolCondition({}, true);
                c.AddCompareCondition(u"name"_s, {}, u"="_s);
                c.AddInCondition(u"parents"_s, {});
                c.AddOrOperator();
            },
            u""},
    };
    for (const auto& c : cases) {
        TSearchForFilesQueryCondition condition;
        c.build(condition);
        EXPECT_EQ(condition.ConditionToText(), QString::fromUtf16(c.text))
            << QString::fromUtf16(c.name).toStdString();
    }
}

TEST(GoogleDrive, ListsAFolderThroughItsPagesAndSearchesAsTyped)
{
    TGSheetsFixture f;
    ManagerSettings().SetSettings(ServiceKeys::GoogleApiUrl, Env("TB_TEST_GOOGLE_URL"));
    QJsonArray files{DriveFileJson(u"f-prices"_s, u"Prices"_s, kFolderMimeType, u"root"_s),
        DriveFileJson(u"s-obrien"_s, u"O'Brien & Sons #1 prices"_s, kSpreadsheetMimeType,
            u"f-prices"_s, 5LL * 1024 * 1024 * 1024),
        DriveFileJson(u"s-trash"_s, u"O'Brien & Sons old"_s, kSpreadsheetMimeType, u"f-prices"_s)};
    // A QJsonArray hands out copies, so the entry is taken out, marked and put back. Index 2 is
    // the last entry only until the loop below appends more.
    QJsonObject trashed = files.last().toObject();
    trashed.insert(u"trashed"_s, true);
    files.replace(2, trashed);
    // This adds 1233 sheets. With s-obrien the folder then holds 1234 files that are not trashed;
    // f-prices itself sits under root and does not count.
    for (int n = 1; n < 1234; ++n)
        files.append(DriveFileJson(u"s-%1"_s.arg(n), u"Sheet %1"_s.arg(n, 4, 10, QChar(u'0')),
            kSpreadsheetMimeType, u"f-prices"_s));
    LoadDrive(f, files);
    TGoogleDriveService drive(f.oauth);

    // The log already holds whatever this account asked for earlier, so its length is kept and
    // skipped when the listing's queries are read.
    const qsizetype before = DriveQueries(f).size();
    TFilesListRequest list;
    // Repeated setters add up: the two MIME types become one bracketed "or". The page token has to
    // be among the selected fields, since Drive returns only the fields named and paging would
    // otherwise end after the first page.
    list.SetOrderBy(u"folder"_s)
        .SetOrderBy(u"name"_s)
        .SetFieldsToSelect(u"nextPageToken"_s)
        .SetFieldsToSelect(u"files(id,name,mimeType,parents,modifiedTime,size,owners)"_s)
        .SetParentDir(u"f-prices"_s)
        .SetMimeType(kFolderMimeType)
        .SetMimeType(kSpreadsheetMimeType)
        .SetPageSize(500);
    QList<TDriveFile> found;
    ASSERT_TRUE(drive.ListFiles(list, found)) << drive.LastError().toStdString();
    EXPECT_EQ(found.size(), 1234);
    // 1234 files at 500 a page make pages of 500, 500 and 234, hence three requests.
    EXPECT_EQ(drive.RequestCount(), 3);
    QSet<QString> ids;
    for (const TDriveFile& file : found)
        ids.insert(file.FId);
    // As many distinct ids as files means no page was read twice in place of another.
    EXPECT_EQ(ids.size(), 1234);
    EXPECT_FALSE(ids.contains(u"s-trash"_s));
    const QStringList queries = DriveQueries(f).mid(before);
    ASSERT_EQ(queries.size(), 3);
    EXPECT_EQ(queries.first(),
        u"trashed = False and 'f-prices' in parents and (mimeType = "
        "'application/vnd.google-apps.folder' or mimeType = "
        "'application/vnd.google-apps.spreadsheet')"_s);
    // The condition must stay the same from page to page; a page token belongs to the query that
    // produced it.
    EXPECT_EQ(queries.last(), queries.first());

    TSearchForFilesQueryCondition name;
    name.AddCompareCondition(u"name"_s, u"O'Brien & Sons"_s, u"contains"_s);
    TFilesListRequest search;
    search.SetQuery(name).SetMimeType(kSpreadsheetMimeType);
    QList<TDriveFile> hits;
    ASSERT_TRUE(drive.ListFiles(search, hits)) << drive.LastError().toStdString();
    // The trashed file's name contains the searched text too, so a single hit shows that the
    // trashed condition is added to a caller's own query as well.
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().FName, u"O'Brien & Sons #1 prices"_s);
    // 5 GiB is 5368709120, above the 32-bit limit of 4294967295, so a narrower type anywhere on
    // the way would change the value.
    EXPECT_EQ(hits.first().FSize, 5LL * 1024 * 1024 * 1024);
    EXPECT_TRUE(hits.first().FOwners.isEmpty());
    // The caller's condition comes first, and a single MIME type gets no brackets.
    EXPECT_EQ(DriveQueries(f).last(),
        u"name contains 'O\\'Brien & Sons' and trashed = False and mimeType = "
        "'application/vnd.google-apps.spreadsheet'"_s);
}

TEST(GoogleDrive, RootNewFilesAndTheAccountCheck)
{
    TGSheetsFixture f;
    ManagerSettings().SetSettings(ServiceKeys::GoogleApiUrl, Env("TB_TEST_GOOGLE_URL"));
    // An empty drive lets the listing below expect exactly the one file created here.
    LoadDrive(f, {});
    TGoogleDriveService drive(f.oauth);
    TDriveFile root;
    ASSERT_TRUE(drive.GetFile(u"root"_s, root)) << drive.LastError().toStdString();
    EXPECT_EQ(root.FName, u"My Drive"_s);
    EXPECT_TRUE(root.IsFolder());

    TDriveFile sheet;
    sheet.FName = u"New file"_s;
    sheet.FMimeType = kSpreadsheetMimeType;
    sheet.FParents = {root.FId};
    // QJsonObject keeps its keys sorted, so the compact text can be compared whole. It also proves
    // that unset members such as the id and size are not sent.
    EXPECT_EQ(QJsonDocument(sheet.ToCreateJson()).toJson(QJsonDocument::Compact),
        QByteArray("{\"mimeType\":\"application/vnd.google-apps.spreadsheet\",\"name\":\"New "
                   "file\",\"parents\":[\"")
            + root.FId.toUtf8() + "\"]}");
    TDriveFile created;
    ASSERT_TRUE(drive.CreateFile(sheet, created)) << drive.LastError().toStdString();
    EXPECT_FALSE(created.FId.isEmpty());
    EXPECT_EQ(created.FParents, QStringList{root.FId});
    TFilesListRequest list;
    list.SetParentDir(root.FId);
    QList<TDriveFile> inRoot;
    ASSERT_TRUE(drive.ListFiles(list, inRoot));
    ASSERT_EQ(inRoot.size(), 1);
    EXPECT_EQ(inRoot.first().FId, created.FId);
    // The failure is scripted only after the successful create, and the same request is then sent
    // again, so the status is the only difference.
    ScriptPeer(f.client, u"create"_s, u"500"_s);
    EXPECT_FALSE(drive.CreateFile(sheet, created));
    EXPECT_EQ(drive.LastError(), u"Internal Error"_s);

    QJsonObject about;
    ASSERT_TRUE(drive.About(about));
    EXPECT_EQ(
        about.value("user"_L1).toObject().value("displayName"_L1).toString(), u"Shop Owner"_s);
    ScriptPeer(f.client, u"about"_s, u"403"_s);
    EXPECT_FALSE(drive.About(about));
    EXPECT_EQ(drive.LastError(), u"The user has not granted the app access to Drive."_s);
    // A query the service does not take is refused with its reason.
    TSearchForFilesQueryCondition odd;
    // The text is set directly, past the Add methods, so that a condition they did not build
    // reaches the service.
    odd.FQueryCondition = u"modifiedTime > '2024-01-01'"_s;
    TFilesListRequest refused;
    refused.SetQuery(odd);
    QList<TDriveFile> none;
    EXPECT_FALSE(drive.ListFiles(refused, none));
    EXPECT_TRUE(drive.LastError().startsWith(u"Invalid Value"_s))
        << drive.LastError().toStdString();
}

}  // namespace tb
