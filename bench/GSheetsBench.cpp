// Importing a Google sheet from the Google stand-in of the test services
// through the import reader (portions of 500 rows, each read as the import
// engine reads it) against a shell loop of curl fetching the same ranges
// with the same token, the sides taking turns.
//
// - BM_GSheetsImport: TB_BENCH_GSHEETS_ROWS rows (100000 by default) of
//   three cells, each side TB_BENCH_GSHEETS_RUNS times (3 by default); the
//   best time of each counts. ours_vs_curl below 1 means faster than curl.
// - BM_GSheetsMemory: the process's peak resident memory while the reader
//   reads 10,000 and 100,000 rows (and its growth over what it held
//   before); peak_100k_vs_10k near 1 means the portions do not pile up.
// The stand-in's sign-in gives the token (a client id of the run's own).
#include "ProcessMemory.h"
#include "TransferBenchTools.h"

#include "app/AppSettings.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"
#include "sources/GSheetImportReader.h"
#include "sources/cloud/GSpreadSheets.h"
#include "sources/cloud/OAuth2.h"
#include "sources/cloud/UrlBuilder.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

namespace tb {

using namespace tb::bench;

namespace {

// Unset, unreadable, zero and negative values all give 3.
int gsheetsRuns()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_GSHEETS_RUNS");
    return n > 0 ? n : 3;
}

// The heading row is included, so the default of 100000 means 99,999 records to import.
int gsheetsRows()
{
    const int n = qEnvironmentVariableIntValue("TB_BENCH_GSHEETS_ROWS");
    return n > 0 ? n : 100000;
}

// The program's defaults, certificates checked against the run's CA.
void gsheetsSetup(TKqHTTP& AHttp)
{
    TKqHTTP::SetDefaultParams(AHttp);
    TKqHttpSetup setup;
    setup.CaFile = transferEnv("TB_TEST_CA_FILE");
    AHttp.Setup(&setup);
}

// Each call uses a client of its own, so the switched-off redirects of the sign-in do not carry
// over to it.
QByteArray gsheetsPeerPost(const QString& APath, const QByteArray& ABody, const QString& AType)
{
    TKqHTTP http;
    gsheetsSetup(http);
    return http.Post(transferEnv("TB_TEST_GOOGLE_URL") + APath, ABody, AType);
}

// Signs in at the stand-in as a browser would and exchanges the code.
std::shared_ptr<TGoogleOAuth2> gsheetsSignIn()
{
    // All three addresses point to the test server, so no step of the sign-in goes to Google
    // itself.
    TGoogleEndpoints e;
    e.authUrl = e.tokenUrl = e.issuer = transferEnv("TB_TEST_GOOGLE_URL");
    // 16 of the UUID's 32 hex digits. The same tag goes into the client id, the secret and the
    // state parameter, which ties them to this one sign-in.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(16);
    e.clientId = QStringLiteral("2000%1-bench.apps.example.test").arg(tag);
    e.clientSecret = QStringLiteral("bench-secret-") + tag;
    e.caFile = transferEnv("TB_TEST_CA_FILE");
    // Two UUIDs without dashes make 64 characters, within the 43 to 128 that PKCE allows for a
    // verifier.
    const QString verifier =
        QUuid::createUuid().toString(QUuid::Id128) + QUuid::createUuid().toString(QUuid::Id128);
    // The S256 form of PKCE: the 32 bytes of the hash become 43 characters of URL-safe base64 once
    // the padding is left off.
    const QString challenge = QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString redirect = QStringLiteral("http://localhost:9");
    TKqHTTP http;
    gsheetsSetup(http);
    // The code arrives in the Location header of the redirect itself. Following it would lead to
    // the localhost address and lose that header.
    http.SetHandleRedirects(false);
    http.Get(TUrlBuilder(e.authUrl + QStringLiteral("/o/oauth2/v2/auth"))
                 .SetParam(QStringLiteral("client_id"), e.clientId)
                 .SetParam(QStringLiteral("response_type"), QStringLiteral("code"))
                 .SetParam(QStringLiteral("scope"), TGoogleOAuth2::Scope())
                 .SetParam(QStringLiteral("redirect_uri"), redirect)
                 .SetParam(QStringLiteral("state"), tag)
                 .SetParam(QStringLiteral("code_challenge"), challenge)
                 .SetParam(QStringLiteral("code_challenge_method"), QStringLiteral("S256"))
                 .BuildUrl());
    // A missing header or parameter leaves the code empty; the sign-in is judged only later, by
    // whether an access token came back.
    const QUrl location(http.ResponseHeader(QStringLiteral("Location")));
    const QString code = QUrlQuery(location).queryItemValue(QStringLiteral("code"));
    // The second half of the exchange: the verifier must be the one whose hash was sent before,
    // and the redirect address must be repeated unchanged, or the code is refused.
    const QByteArray answer = gsheetsPeerPost(QStringLiteral("/token"),
        TUrlBuilder(QString())
            .SetParam(QStringLiteral("grant_type"), QStringLiteral("authorization_code"))
            .SetParam(QStringLiteral("client_id"), e.clientId)
            .SetParam(QStringLiteral("client_secret"), e.clientSecret)
            .SetParam(QStringLiteral("code"), code)
            .SetParam(QStringLiteral("code_verifier"), verifier)
            .SetParam(QStringLiteral("redirect_uri"), redirect)
            .BuildQuery()
            .toUtf8(),
        QStringLiteral("application/x-www-form-urlencoded"));
    auto oauth = std::make_shared<TGoogleOAuth2>(e);
    oauth->Token().LoadFromJson(QString::fromUtf8(answer));
    // The single check for the whole sign-in: a failure of an earlier step that raised nothing
    // shows here as an empty token.
    if (oauth->Token().AccessToken().isEmpty())
        throw std::runtime_error("the stand-in gave no token");
    return oauth;
}

// A spreadsheet of ARows rows of three cells on the stand-in; its id.
QString gsheetsBook(int ARows)
{
    // The random part keeps the books of separate calls apart, and the row count at the end tells
    // the small one from the large one.
    const QString id = QStringLiteral("bench-%1-%2")
                           .arg(QUuid::createUuid().toString(QUuid::Id128).left(12))
                           .arg(ARows);
    QJsonArray rows;
    // The heading counts as the first row, which is why the loop starts at 1 and adds ARows - 1
    // products. gsheetsImport looks up its values by these names. Prices repeat every 997 rows:
    // product 1000 costs 3.50.
    rows.append(QJsonArray{QStringLiteral("sku"), QStringLiteral("name"), QStringLiteral("price")});
    for (int n = 1; n < ARows; ++n)
        rows.append(
            QJsonArray{QStringLiteral("SKU-%1").arg(n), QStringLiteral("Product number %1").arg(n),
                QString::number(n % 997) + QStringLiteral(".50")});
    const QJsonObject sheet{
        {QStringLiteral("title"), QStringLiteral("Sheet1")}, {QStringLiteral("rows"), rows}};
    // The whole sheet goes over in one request, and the answer is not looked at.
    gsheetsPeerPost(QStringLiteral("/_sheets"),
        QJsonDocument(
            QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("sheets"), QJsonArray{sheet}}})
            .toJson(QJsonDocument::Compact),
        QStringLiteral("application/json"));
    return id;
}

// Reads the whole sheet as an import does; the records read.
qint64 gsheetsImport(const std::shared_ptr<TOAuth2>& AOAuth, const QString& ABook)
{
    // The client is opened and set to its sheet while this function still owns it, because the
    // error text is read from it on failure. After that the import reader takes it over and client
    // is empty.
    auto client = std::make_unique<TGSpreadSheetsReader>();
    client->SetOAuth2(AOAuth);
    if (!client->OpenFile(ABook) || !client->ActivateSheet(QStringLiteral("Sheet1")))
        throw std::runtime_error(client->LastError().toStdString());
    TGSheetImportReader reader(std::move(client));
    // Set before Initialize. It turns the first row into field names, so GetValue can ask for
    // "sku" and the result is one less than the sheet's rows.
    reader.FieldNamesInFirstRow = true;
    reader.Initialize();
    qint64 records = 0;
    qint64 cells = 0;
    for (;;) {
        reader.PreparePortion(false);
        // Kept from before the rows are walked and acted on only after them, so the rows of the
        // last portion are still counted. An empty last portion adds nothing and ends the loop.
        const bool eof = reader.Eof();
        for (bool has = reader.HasCurrentRow(); has; has = reader.GoNext()) {
            // Fetches two values of each record, as text. The sum of their lengths matters only as
            // a use of them, which DoNotOptimize below keeps from being optimized away.
            cells += reader.GetValue(QStringLiteral("sku")).size()
                + reader.GetValue(QStringLiteral("price")).size();
            ++records;
        }
        if (eof)
            break;
    }
    reader.Finalize();
    benchmark::DoNotOptimize(cells);
    return records;
}

// Signing in, making the book, building the addresses and writing the header file all happen
// before the timed sides, which then share one token and one book.
void BM_GSheetsImport(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            const int rows = gsheetsRows();
            const std::shared_ptr<TGoogleOAuth2> oauth = gsheetsSignIn();
            const QString book = gsheetsBook(rows);
            // The same ranges the reader asks for, one curl each.
            QStringList urls;
            // The base comes from the setting that main fills, so curl asks the same server as the
            // reader.
            const QString base = ServiceSetting(ServiceKeys::GoogleSheetsUrl)
                + QStringLiteral("/v4/spreadsheets/") + book + QStringLiteral("/values/");
            // With 1200 rows this gives 1:500, 501:1000 and 1001:1200, the last one cut to the
            // sheet; 100000 rows give 200 addresses. %21 and %3A are the escaped "!" and ":" of a
            // range.
            for (int start = 1; start <= rows; start += 500)
                urls.append(base + QStringLiteral("Sheet1%21") + QString::number(start)
                    + QStringLiteral("%3A") + QString::number(std::min(rows, start + 499)));
            QTemporaryDir dir;
            const QString header = dir.path() + QStringLiteral("/header");
            {
                // The block closes the file, and so writes it out in full, before a curl reads it
                // through -H @.
                QFile file(header);
                if (!file.open(QIODevice::WriteOnly))
                    throw std::runtime_error("cannot write the header file");
                file.write(oauth->GetAuthorizationHeader().toUtf8() + "\n");
            }
            const QString ca = transferEnv("TB_TEST_CA_FILE");
            const std::vector<double> best = bestOfAlternating(gsheetsRuns(),
                {[&](int) {
                     return secondsOf([&] {
                         // The heading is not a record, so 100000 rows must give 99999. A short
                         // import throws instead of counting as a fast one.
                         if (gsheetsImport(oauth, book) != rows - 1)
                             throw std::runtime_error("rows went missing");
                     });
                 },
                    [&](int) {
                        // The "sh" after the script becomes $0, so that "$@" begins with the first
                        // address; without it that address would be skipped. --fail turns an HTTP
                        // error into a failing exit code, which ends the loop at once.
                        QStringList args{QStringLiteral("-c"),
                            QStringLiteral("for u in \"$@\"; do curl -sS --fail --cacert \"$CA\" "
                                           "-H @\"$HDR\" -o /dev/null \"$u\" || exit 1; done"),
                            QStringLiteral("sh")};
                        args += urls;
                        // Set in our own environment for the shell to inherit, and before the
                        // clock starts.
                        qputenv("CA", ca.toUtf8());
                        qputenv("HDR", header.toUtf8());
                        return secondsOf([&] { runPeerTool(QStringLiteral("sh"), args); });
                    }});
            // Only our best time becomes the benchmark's time; curl's is reported as a counter.
            state.SetIterationTime(best[0]);
            state.counters["ours_s"] = best[0];
            state.counters["curl_s"] = best[1];
            state.counters["ours_vs_curl"] = best[0] / best[1];
            state.counters["rows"] = rows;
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

// Runs the same import over a small and a large sheet and compares the peaks. Nothing is timed
// here.
void BM_GSheetsMemory(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            const std::shared_ptr<TGoogleOAuth2> oauth = gsheetsSignIn();
            double peaks[2] = {0, 0};
            double growth[2] = {0, 0};
            // Both sheets first: what making them held is not the reader's.
            const QString books[2] = {gsheetsBook(10000), gsheetsBook(100000)};
            for (int k = 0; k < 2; ++k) {
                const QString& book = books[k];
                // Resets the peak for each book, so the second figure does not contain the first
                // import's peak. The start level is kept for the growth counters.
                const double start = resetPeakMemory();
                gsheetsImport(oauth, book);
                peaks[k] = peakMemoryMB();
                growth[k] = peaks[k] - start;
            }
            // A fixed value, because a benchmark with manual time has to be given one; it measures
            // nothing.
            state.SetIterationTime(1);
            state.counters["peak_10k_MB"] = peaks[0];
            state.counters["peak_100k_MB"] = peaks[1];
            // Compares whole-process peaks, including what was held before the import: 80 MB and
            // 84 MB would give 1.05. The over_start counters leave that share out.
            state.counters["peak_100k_vs_10k"] = peaks[1] / peaks[0];
            state.counters["over_start_10k_MB"] = growth[0];
            state.counters["over_start_100k_MB"] = growth[1];
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

BENCHMARK(BM_GSheetsImport)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
// A single iteration, as the two imports inside are the whole measurement.
BENCHMARK(BM_GSheetsMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    // A settings home of the run's own: the Sheets address is the stand-in's.
    QTemporaryDir home;
    // Both folders are redirected before the settings are registered, so that the user's own are
    // neither read nor changed. The temporary home is declared first in main and lives until the
    // benchmarks have returned.
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    tb::RegisterAppManagerSettings();
    // Sends the reader and curl to the same place: BM_GSheetsImport builds its addresses from this
    // setting too.
    tb::ManagerSettings().SetSettings(
        tb::ServiceKeys::GoogleSheetsUrl, qEnvironmentVariable("TB_TEST_GOOGLE_URL"));
    return tb::bench::runTransferBenchmarks(
        "bench_gsheets", argc, argv, {"TB_TEST_GOOGLE_URL", "TB_TEST_CA_FILE"});
}
