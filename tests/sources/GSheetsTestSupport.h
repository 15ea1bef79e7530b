#pragma once
// What the Google-sheet tests share: a private home whose deployment values
// point the sign-in and the Sheets API at the run's Google stand-in, one
// account signed in over it and added to the account list, and the
// stand-in's spreadsheets (load, read back, script failures, the requests
// it logged for a spreadsheet). Main thread.

#include "sources/CloudTestSupport.h"

#include "app/AppSettings.h"
#include "foundation/FakeServices.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/cloud/CloudStorageManager.h"
#include "support/PrivateSettingsHome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

namespace tb::gsheetstest {

using namespace tb::cloudtest;

struct TGSheetsAppSettings {
    TGSheetsAppSettings() { RegisterAppManagerSettings(); }
};

inline QByteArray GSheetsPeerCall(const QString& APath, const QByteArray& ABody = {},
    const QString& AType = QStringLiteral("application/json"))
{
    TKqHTTP http;
    TKqHTTP::SetDefaultParams(http);
    TKqHttpSetup setup;
    setup.CaFile = Env("TB_TEST_CA_FILE");
    http.Setup(&setup);
    const QString url = Env("TB_TEST_GOOGLE_URL") + APath;
    return ABody.isNull() ? http.Get(url) : http.Post(url, ABody, AType);
}

// A sheet of the stand-in: its title and rows (texts), the grid's size
// (0: the stand-in's default, 1000 rows and 26 columns or the rows given).
struct TPeerSheet {
    QString title;
    QList<QStringList> rows;
    int rowCount = 0;
};

// A private home of the test's own.
struct TGSheetsHome {
    TGSheetsAppSettings settingsClass;
    test::PrivateSettingsHome home;
    ScopedFakeServices services{home.path() + QStringLiteral("/data/")};
};

// The account on the stand-in and its spreadsheets, in the home the test
// has set up.
class TGSheetsAccount {
public:
    TGoogleEndpoints client = CloudTestEndpoints();
    const QString account = QStringLiteral("Shop sheets");
    std::shared_ptr<TOAuth2> oauth;

    TGSheetsAccount()
    {
        UseCloudTestEndpoints(client);
        ManagerSettings().SetSettings(ServiceKeys::GoogleSheetsUrl, Env("TB_TEST_GOOGLE_URL"));
        ManagerSettings().SetSettings(
            ServiceKeys::GoogleSheetsEditorUrl, QStringLiteral("https://editor.example.test"));
        ResetCloudStorageManager();
        const auto signedIn = CloudSignedIn(client);
        GetCloudStorageManager().AddCloudStorage(
            std::make_shared<TCloudStorageService>(TCloudServiceKind::cskGDrive,
                signedIn->Token().ToString(), signedIn->GetEMail(), account));
        oauth = GetCloudStorageManager().GetServiceOAuth2(account);
    }
    ~TGSheetsAccount() { ResetCloudStorageManager(); }

    // A spreadsheet of the test's own (its id carries the client's tag).
    QString NewBook(
        const QList<TPeerSheet>& ASheets, const QString& ATitle = QStringLiteral("Prices"))
    {
        const QString id =
            QStringLiteral("book-%1-%2").arg(client.clientId.mid(4, 12)).arg(++books_);
        QJsonArray sheets;
        for (const TPeerSheet& sheet : ASheets) {
            QJsonArray rows;
            for (const QStringList& row : sheet.rows)
                rows.append(QJsonArray::fromStringList(row));
            QJsonObject s{{QStringLiteral("title"), sheet.title}, {QStringLiteral("rows"), rows}};
            if (sheet.rowCount > 0)
                s.insert(QStringLiteral("rowCount"), sheet.rowCount);
            sheets.append(s);
        }
        GSheetsPeerCall(QStringLiteral("/_sheets"),
            QJsonDocument(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("title"), ATitle},
                              {QStringLiteral("sheets"), sheets}})
                .toJson(QJsonDocument::Compact));
        return id;
    }

    // The sheet as the stand-in holds it: rows of {"v": text, "t": kind}.
    static QJsonArray PeerRows(const QString& ABook, const QString& ASheet)
    {
        const QJsonObject book =
            QJsonDocument::fromJson(GSheetsPeerCall(QStringLiteral("/_sheets/") + ABook)).object();
        for (const QJsonValue& sheet : book.value(QLatin1String("sheets")).toArray())
            if (sheet.toObject().value(QLatin1String("title")).toString() == ASheet)
                return sheet.toObject().value(QLatin1String("rows")).toArray();
        return {};
    }
    // The texts of the sheet's rows, trailing empty rows left out.
    static QList<QStringList> PeerTexts(const QString& ABook, const QString& ASheet)
    {
        QList<QStringList> texts;
        for (const QJsonValue& row : PeerRows(ABook, ASheet)) {
            QStringList cells;
            for (const QJsonValue& cell : row.toArray())
                cells.append(cell.toObject().value(QLatin1String("v")).toString());
            texts.append(cells);
        }
        while (!texts.isEmpty() && texts.last().join(QString()).isEmpty())
            texts.removeLast();
        return texts;
    }

    // The AOp ("append", "clear", "get", "batchUpdate") of the book ANth from
    // now answers AStatus; with AAlways every later one too.
    static void ScriptSheets(
        const QString& ABook, const QString& AOp, int ANth, int AStatus, bool AAlways = false)
    {
        GSheetsPeerCall(QStringLiteral("/_sheets_script"),
            TUrlBuilder(QString())
                .SetParam(QStringLiteral("id"), ABook)
                .SetParam(QStringLiteral("op"), AOp)
                .SetParam(QStringLiteral("nth"), QString::number(ANth))
                .SetParam(QStringLiteral("status"), QString::number(AStatus))
                .SetParam(QStringLiteral("always"), AAlways ? QStringLiteral("1") : QString())
                .BuildQuery()
                .toUtf8(),
            QStringLiteral("application/x-www-form-urlencoded"));
    }

    // The logged Sheets requests of the book, in order.
    static QList<QJsonObject> SheetsRequests(const QString& ABook)
    {
        QList<QJsonObject> found;
        const QString prefix = QStringLiteral("/v4/spreadsheets/") + ABook;
        for (const QJsonObject& entry : CloudPeerLog())
            if (entry.value(QLatin1String("path")).toString().startsWith(prefix))
                found.append(entry);
        return found;
    }
    // A logged request's decoded range and method ("Sheet1!1:500 get").
    static QString RangeOf(const QJsonObject& AEntry)
    {
        QString path = AEntry.value(QLatin1String("path")).toString();
        const qsizetype values = path.indexOf(QLatin1String("/values/"));
        if (values < 0)
            return {};
        path = path.mid(values + 8);
        // The range is one encoded segment: a colon left as it is names the method.
        QString method = QStringLiteral("get");
        if (const qsizetype colon = path.lastIndexOf(QLatin1Char(':')); colon >= 0) {
            method = path.mid(colon + 1);
            path = path.left(colon);
        }
        return QUrl::fromPercentEncoding(path.toUtf8()) + u' ' + method;
    }
    static QStringList RangesOf(const QString& ABook)
    {
        QStringList ranges;
        for (const QJsonObject& entry : SheetsRequests(ABook))
            if (const QString range = RangeOf(entry); !range.isEmpty())
                ranges.append(range);
        return ranges;
    }

    // The settings text of a source on the book's sheet.
    QString SettingsText(const QString& ABook, const QString& ASheet,
        TExportSheetAction AAction = esaReplace, const QString& AInsertTitle = {}) const
    {
        TFileSourceGSheetsSettings settings;
        settings.SetServiceName(account);
        settings.FFileID = ABook;
        settings.FFileName = QStringLiteral("Prices");
        settings.FActiveSheet = ASheet;
        settings.FSheetAction = AAction;
        settings.SetInsertSheetTitle(AInsertTitle);
        return settings.SaveSettings();
    }

private:
    int books_ = 0;
};

struct TGSheetsFixture : TGSheetsHome, TGSheetsAccount { };

}  // namespace tb::gsheetstest
