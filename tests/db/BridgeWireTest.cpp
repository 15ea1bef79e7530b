// The SQL post and the version request against the real bridge file.
#include "db/BridgePost.h"
#include "db/BridgeRequest.h"
#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/KqHTTP.h"

#include "support/BridgeTestEnv.h"
#include "support/TestServer.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

namespace tb {

namespace {

// The default MD5 is what the SQL posts here sign in with, apart from the cloud ones, which carry
// a session key.
QString bridgeHash(const tb::test::BridgeEnv& env, TTbAuthHash kind = TTbAuthHash::MD5)
{
    return TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, kind);
}

// The login hash is not part of this URL. A put_sql request carries it in the form, so a test can
// pair one address with different credentials.
QString wirePutSqlUrl(const QString& base)
{
    return GetBridgeUrlBase()
        .GenerateBridgeUrl(base, false)
        .AddTaskParam(QStringLiteral("put_sql"))
        .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
        .GetUrl();
}

// auth is the login hash, or the session key when cloud is true; framed chooses between the
// encoded and the plain UTF-8 form of the SQL. A wrong login hash does not come back as text:
// BridgeSend throws, so callers that expect a refusal must catch it.
QString post(
    const QString& url, const QString& sql, const QString& auth, bool framed, bool cloud = false)
{
    TKqMultipartForm form;
    AddPostFields(form, sql, auth, cloud, framed);
    TKqHTTP http;
    return QString::fromUtf8(BridgeSend(http, url, &form));
}

// Text with two-, three- and four-byte UTF-8 characters and SQL quoting.
const QString kText = QString::fromUtf8("Grüße, naïve € 𝄞 \xE2\x80\x94 O\\'Brien");

}  // namespace

TEST(BridgeWire, FramingOfTheMarkerAndChecksumVectors)
{
    // The marker is sent even when there is no SQL, so its presence says nothing about the
    // payload's length. Padding "=" appears as "," here.
    EXPECT_EQ(FrameBridgeSql(QString()), QByteArray("YmFzZV82NF9lbmNvZGVkXw,,"));
    // "\x3f\x3f>" encodes to "Pz8+" and "\x3f\x3f\u00FF" to "Pz/Dvw==": the
    // alphabet translation applies to the payload as well.
    EXPECT_EQ(
        FrameBridgeSql(QStringLiteral("\x3f\x3f>")), QByteArray("YmFzZV82NF9lbmNvZGVkXw,,Pz8-"));
    // The last character takes two bytes in UTF-8, so four bytes are encoded. That leaves one byte
    // in the final group and two padding signs, hence the two closing commas; "/" becomes "_".
    EXPECT_EQ(FrameBridgeSql(QStringLiteral("\x3f\x3f\u00FF")),
        QByteArray("YmFzZV82NF9lbmNvZGVkXw,,Pz_Dvw,,"));
    // These are the standard CRC-32 values, written as upper-case hexadecimal.
    EXPECT_EQ(
        BridgeChecksum("The quick brown fox jumps over the lazy dog"), QStringLiteral("414FA339"));
    // A zero checksum still fills eight digits, so the field keeps a fixed width.
    EXPECT_EQ(BridgeChecksum(QByteArray()), QStringLiteral("00000000"));
    EXPECT_EQ(BridgeChecksum("a"), QStringLiteral("E8B7BE43"));
}

TEST(BridgeWire, FramedAndPlainUtf8PostsArriveByteForByte)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase db(QStringLiteral("wire"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
    int id = 0;
    // Each pass writes its own row, id 1 framed and id 2 plain, so the second insert cannot
    // collide with the first on the primary key.
    for (bool framed : {true, false}) {
        ++id;
        const QString sql = QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3');")
                                .arg(db.name())
                                .arg(id)
                                .arg(kText)
            + QStringLiteral("/*DELIMITER*/")
            + QStringLiteral("UPDATE `%1`.t SET txt = CONCAT(txt, '|ok') WHERE id = %2;")
                  .arg(db.name())
                  .arg(id);
        // One post holds two statements split by the delimiter comment. The update appends "|ok"
        // to the inserted text, so the value read back below is right only if both ran, and in
        // order.
        EXPECT_EQ(post(wirePutSqlUrl(env.url), sql, bridgeHash(env), framed), QStringLiteral("0"))
            << "framed " << framed;
        QString expected = kText;
        // The backslash belongs to the SQL literal and is consumed when the server parses it, so
        // the stored text has only the quote.
        expected.replace(QLatin1String("\\'"), QLatin1String("'"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT txt FROM t WHERE id = %1").arg(id)).toString(),
            expected + QStringLiteral("|ok"))
            << "framed " << framed;
    }
}

TEST(BridgeWire, ChecksumMismatchAsksForTheBatchAgain)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase db(QStringLiteral("wire"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    // The form is built by hand because this test needs a checksum that does not match its field.
    const QByteArray field =
        FrameBridgeSql(QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name()));
    TKqMultipartForm form;
    form.AddFormField(QStringLiteral("hash"), bridgeHash(env).toUtf8());
    // The checksum covers the framed field as transmitted, not the SQL before framing.
    QByteArray wrong = BridgeChecksum(field).toLatin1();
    // Swapping the first digit guarantees a mismatch: "0" turns into "1", and anything else turns
    // into "0".
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    form.AddFormField(QStringLiteral("checksum"), wrong);
    form.AddFormField(QStringLiteral("sql"), field, {}, QStringLiteral("utf-8"));
    TKqHTTP http;
    const TPutSqlReply reply =
        ReadPutSqlReply(QString::fromUtf8(BridgeSend(http, wirePutSqlUrl(env.url), &form)));
    EXPECT_EQ(reply.kind, TPutSqlReply::RetryBatch);
    // An empty table proves that the checksum is tested before any SQL runs, which is what makes
    // sending the same batch again harmless.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

TEST(BridgeWire, FailingStatementIsNamedAndEarlierOnesRan)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase db(QStringLiteral("wire"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    QStringList statements;
    for (int i = 1; i <= 3; ++i)
        statements << QStringLiteral("INSERT INTO `%1`.t VALUES (%2);").arg(db.name()).arg(i);
    statements << QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name());  // duplicate key
    statements << QStringLiteral("INSERT INTO `%1`.t VALUES (5);").arg(db.name());
    // The delimiter goes between statements only, so five statements give four delimiters and no
    // empty statement at the end.
    const QString reply = post(wirePutSqlUrl(env.url),
        statements.join(QStringLiteral("/*DELIMITER*/")), bridgeHash(env), true);
    const TPutSqlReply r = ReadPutSqlReply(reply);
    ASSERT_EQ(r.kind, TPutSqlReply::StatementFailed) << reply.toStdString();
    // Statements are counted from 1, so the repeated key 1 in fourth place is reported as 4.
    EXPECT_EQ(r.failedStatement, 4);
    EXPECT_TRUE(r.message.contains(QStringLiteral("Duplicate"))) << r.message.toStdString();
    // Rows 1 to 3 stay and row 5 is absent: the batch stops at the failure without undoing earlier
    // work. Sending the whole batch again would therefore fail at its first statement.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3);
}

TEST(BridgeWire, BothHashKindsAreAcceptedAndOthersRefused)
{
    const auto env = tb::test::bridgeEnv();
    // The test password holds letters outside ASCII, where the two kinds differ.
    ASSERT_NE(env.password.toLatin1(), env.password.toUtf8());
    for (TTbAuthHash kind : {TTbAuthHash::MD5, TTbAuthHash::SHA256}) {
        TKqHTTP http;
        const QString url =
            TBridgeUrlBase::GetVersionURL(env.url, env.login, env.password, false, kind);
        EXPECT_EQ(QString::fromUtf8(BridgeSend(http, url)), QStringLiteral("0\n$Revision: 7.59 $"));
    }
    TKqHTTP http;
    const QString wrong = TBridgeUrlBase::GetVersionURL(
        env.url, env.login, env.password + QStringLiteral("x"), false, TTbAuthHash::MD5);
    // A wrong password surfaces as an HTTP protocol error, not as a reply body with a code to
    // parse.
    EXPECT_THROW(BridgeSend(http, wrong), EKqHttpProtocolError);
    // SQL is only run for an authenticated post; a hash of no login the
    // program knows is not even sent to a bridge that signs.
    tb::test::ScratchDatabase db(QStringLiteral("wire"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    const QString insert = QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name());
    EXPECT_THROW(post(wirePutSqlUrl(env.url), insert,
                     TBridgeUrlBase::GenerateBridgeHash(
                         env.login, env.password + QStringLiteral("x"), TTbAuthHash::MD5),
                     true),
        EKqHttpProtocolError);
    // This hash was typed in rather than computed from a login, so the request is stopped before
    // sending. That is why the exception type differs from the one above, where the bridge itself
    // refused.
    EXPECT_THROW(post(wirePutSqlUrl(env.url), insert,
                     QStringLiteral("0123456789abcdef0123456789abcdef"), true),
        ETbBridgeError);
    // Neither refused insert left a row.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

TEST(BridgeWire, CloudVersionHandsOutAKeyThatOtherTasksNeed)
{
    const auto env = tb::test::bridgeEnv();
    TKqHTTP http;
    const QString url = TBridgeUrlBase::GetVersionURL(
        env.cloudUrl, env.login, env.password, true, TTbAuthHash::SHA256);
    // The cloud answer is a JSON object, unlike the plain two-line text of the direct bridge. A
    // body that is not JSON yields an empty object, so the code check below would read 0 and fail
    // rather than crash.
    const QJsonObject reply = QJsonDocument::fromJson(BridgeSend(http, url)).object();
    EXPECT_EQ(reply.value(QLatin1String("response_code")).toInt(), 20);
    EXPECT_EQ(reply.value(QLatin1String("module_version")).toString(), QStringLiteral("7.59"));
    const QString key = reply.value(QLatin1String("session_key")).toString();
    // Stops the test here if no key came back, since the successful post further down depends on
    // it.
    ASSERT_FALSE(key.isEmpty());

    tb::test::ScratchDatabase db(QStringLiteral("wire"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    const QString sql = QStringLiteral("INSERT INTO `%1`.t VALUES (7);").arg(db.name());
    const QString cloudPost = wirePutSqlUrl(env.cloudUrl);
    // A key of the same login that the connector no longer takes (signed,
    // as every request with a key): code 26. A key of no login the program
    // knows cannot be signed and is not sent.
    RememberSessionKeyCredentials(QStringLiteral("stale"), env.login, env.password);
    EXPECT_EQ(ReadPutSqlReply(post(cloudPost, sql, QStringLiteral("stale"), true, true)).kind,
        TPutSqlReply::SessionKeyRejected);
    EXPECT_THROW(post(cloudPost, sql, QStringLiteral("unknown"), true, true), ETbBridgeError);
    // The same URL and SQL as in the two refused posts now succeed, so the key alone made the
    // difference.
    EXPECT_EQ(ReadPutSqlReply(post(cloudPost, sql, key, true, true)).kind, TPutSqlReply::Done);
    // A count of 1 also shows that the stale and unknown keys inserted nothing.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    // JSON tasks refuse a stale key with code 26 as well.
    const QString config = GetBridgeUrlBase()
                               .GenerateBridgeUrl(env.cloudUrl, true)
                               .AddTaskParam(QStringLiteral("get_config"))
                               .AddHashParam(true, QStringLiteral("stale"))
                               .GetUrl();
    // The fallback passed in is 22, so a result of 26 must have come from the reply itself.
    EXPECT_EQ(TBridgeResponse::ParseFromString(QString::fromUtf8(BridgeSend(http, config)), 22)
                  .FResponseCode,
        26);
}

}  // namespace tb
