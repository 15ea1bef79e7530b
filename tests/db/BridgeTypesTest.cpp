/*
 * Feeds sample bridge replies to the readers and compares the resulting codes, messages and
 * success flags, mostly from tables of input and expected values. No server is contacted. The
 * readers judge the same text differently: an empty reply is code -1 for Parse, code 20 for
 * ParseFromString and Failed for ReadPutSqlReply. Success differs too, being code 0 for a full
 * response but code 20 for a version response.
 */
#include "db/BridgeTypes.h"

#include <gtest/gtest.h>

namespace tb {

TEST(BridgeResponse, PrefixedReplies)
{
    // Only the first bar splits the reply, so "1|payload|more" keeps "payload|more". Prefix 1
    // becomes code 20 and 0 stays 0; for the other texts Parse returns false, sets -1 and drops
    // the text.
    struct Case {
        const char* text;
        int code;
        const char* message;
        bool ok;
    } cases[] = {
        {"1|payload|more", 20, "payload|more", true},
        {"1|", 20, "", true},
        {"0|", 0, "", false},
        {"0|went wrong", 0, "went wrong", false},
        {"2|x", -1, "", false},
        {"", -1, "", false},
    };
    for (const Case& c : cases) {
        // Code 5 and "old" are there to be overwritten: a failed Parse that left the object alone
        // would show them instead of -1 and an empty message.
        TBridgeResponse r = TBridgeResponse::Create(5, QStringLiteral("old"));
        EXPECT_EQ(r.Parse(QString::fromUtf8(c.text)), c.ok) << c.text;
        EXPECT_EQ(r.FResponseCode, c.code) << c.text;
        EXPECT_EQ(r.FResponseMessage, QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(BridgeResponse, CodeAndTextOrJsonReplies)
{
    struct Case {
        const char* text;
        int code;
        const char* message;
    } cases[] = {
        {"", 20, ""},
        {"0\n", 20, "0"},
        {"27\n", 27, "27"},
        {"27", -1, ""},  // a bare JSON number: not readable
        {"\"text\"", -1, ""},
        {"null", -1, ""},
        {"[1,2]", -1, ""},
        {"not a number", 22, "not a number"},
        {"22|3|Duplicate entry", 22, "3|Duplicate entry"},
        {"19|stop|", 19, "stop"},
        {"20|fine", 20, ""},
        {"0|", 20, "0"},
        {"{\"response_code\":20}", 20, ""},
        {"{\"response_code\":26,\"message\":\"key\"}", 26, "key"},
        {"{\"response_code\":\"x\",\"message\":\"m\"}", 0, "m"},
        {"{\"response_code\":26}", 26, ""},  // message missing: logged, code kept
        {"{\"message\":\"m\"}", -1, ""},
    };
    for (const Case& c : cases) {
        // The 22 passed in is also the code expected for "not a number", whose whole text becomes
        // the message. JSON objects go by their fields instead: a response_code of "x" reads as 0,
        // an absent one as -1 with the message dropped.
        const TBridgeResponse r = TBridgeResponse::ParseFromString(QString::fromUtf8(c.text), 22);
        EXPECT_EQ(r.FResponseCode, c.code) << c.text;
        EXPECT_EQ(r.FResponseMessage, QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(BridgeResponse, FullResponseTexts)
{
    const auto ok = TBridgeFullResponse::Create(0, {}, {}, QStringLiteral("0\n7.59"));
    EXPECT_TRUE(ok.IsSuccessfulResponse());
    EXPECT_EQ(ok.ToString(), QStringLiteral("Response Successful: 0\n7.59"));

    const auto host = TBridgeFullResponse::Create(
        11004, QStringLiteral("Host-name resolution"), QStringLiteral("Socket Error # 11004"), {});
    EXPECT_FALSE(host.IsSuccessfulResponse());
    EXPECT_EQ(host.GetErrorMessage(), QStringLiteral("Host-name resolution"));
    EXPECT_EQ(host.ToString(),
        QStringLiteral("Response ErrorCode: 11004 ErrorMessage: Host-name "
                       "resolution ExceptionStr: Socket Error # 11004"));
    // For 11004 the error message was the second argument, but for 500 it is the third, the
    // exception text, and the body is not reported.
    const auto http = TBridgeFullResponse::Create(
        500, QStringLiteral("body"), QStringLiteral("HTTP/1.1 500"), {});
    EXPECT_EQ(http.GetErrorMessage(), QStringLiteral("HTTP/1.1 500"));
    // Code 0 is not enough for success; the exception text must be empty as well.
    EXPECT_FALSE(
        TBridgeFullResponse::Create(0, {}, QStringLiteral("x"), {}).IsSuccessfulResponse());
}

TEST(BridgeResponse, VersionResponseStates)
{
    EXPECT_TRUE(TBridgeVersionResponse::Create().IsEmpty());
    EXPECT_FALSE(TBridgeVersionResponse::Create(0, QStringLiteral("m")).IsEmpty());
    EXPECT_FALSE(TBridgeVersionResponse::Create(26, {}).IsSuccessfulResponse());
    EXPECT_TRUE(TBridgeVersionResponse::Create(20, {}).IsSuccessfulResponse());
}

TEST(BridgeResponse, PutSqlReplies)
{
    struct Case {
        const char* text;
        TPutSqlReply::Kind kind;
        int failed;
        const char* message;
    } cases[] = {
        {"0", TPutSqlReply::Done, 0, ""},
        {" 20|ok \r\n", TPutSqlReply::Done, 0, ""},
        {"", TPutSqlReply::Failed, 0, "The bridge sent an empty reply"},
        {"  \r\n", TPutSqlReply::Failed, 0, "The bridge sent an empty reply"},
        {"21|Checksum mismatch|", TPutSqlReply::RetryBatch, 0, "Checksum mismatch"},
        {"22|1|bad", TPutSqlReply::StatementFailed, 1, "bad"},
        {"22|4|a|b|", TPutSqlReply::StatementFailed, 4, "a|b"},
        {"22", TPutSqlReply::Failed, 0, "Incorrect bridge response 1"},
        {"22|x|bad", TPutSqlReply::Failed, 0, "Incorrect bridge response 1"},
        {"26|key", TPutSqlReply::SessionKeyRejected, 0, "key"},
        {"5|busy", TPutSqlReply::Other, 0, "busy"},
        {"<html>Fatal error</html>", TPutSqlReply::Failed, 0, "<html>Fatal error</html>"},
    };
    for (const Case& c : cases) {
        // Outer whitespace is ignored and one closing bar is dropped, so "22|4|a|b|" names
        // statement 4 with the message "a|b". Code 22 without a readable number gives Failed and
        // statement 0.
        const TPutSqlReply r = ReadPutSqlReply(QString::fromUtf8(c.text));
        EXPECT_EQ(r.kind, c.kind) << c.text;
        EXPECT_EQ(r.failedStatement, c.failed) << c.text;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
    }
}

}  // namespace tb
