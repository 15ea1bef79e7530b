/*
 * Checks how connection errors become readable text: a number is taken from the raw message, then
 * turned into a message line and a hint. BuildConnectionErrorText joins a heading, the raw text
 * with its line breaks removed, and whatever lines are known for that number. Without a socket
 * number in the text, the FTP reply code passed in selects the hint.
 */
#include "db/ConnectionErrorTexts.h"

#include <gtest/gtest.h>

namespace tb {

TEST(ConnectionErrorTexts, NumbersFromTexts)
{
    struct Case {
        const char* text;
        // The number follows the # after optional spaces and ends at the first other character; -1
        // stands for no number found.
        int number;
    } cases[] = {
        {"Socket Error # 10061\r\nConnection refused.", 10061},
        {"Error #  11004 x", 11004},
        {"no number", -1},
        {"Socket Error # abc", -1},
        {"#", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SocketErrorCodeFromText(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_EQ(GetSocketErrorMessage(10054), QStringLiteral("Connection reset by peer."));
    EXPECT_EQ(GetSocketErrorMessage(11001), QStringLiteral("Host was not found."));
    // An unknown code gives an empty text, which lets the full message leave that line out.
    EXPECT_TRUE(GetSocketErrorMessage(12345).isEmpty());
    EXPECT_TRUE(GetSocketErrorSuggestion(12345).isEmpty());
    EXPECT_TRUE(
        GetSocketErrorSuggestion(11004).contains(QStringLiteral("not specified.Try entering")));
    EXPECT_EQ(GetFtpReplySuggestion(550),
        QStringLiteral("Make sure you have specified valid FTP directory"));
}

TEST(ConnectionErrorTexts, FullMessage)
{
    const QString crlf = QStringLiteral("\r\n");
    QString message;
    // The text already says "Connection refused.": no message line (the text
    // itself stands in for it), the hint still comes.
    BuildConnectionErrorText(
        QStringLiteral("Socket Error # 10061\r\nConnection refused."), false, 0, message);
    EXPECT_EQ(message,
        QStringLiteral("Cannot connect to FTP server") + crlf
            + QStringLiteral("Socket Error # 10061Connection refused.") + crlf
            + GetSocketErrorSuggestion(10061));

    // The same variable is passed again: its old content is replaced, not extended. The last
    // argument takes the place of the default heading.
    BuildConnectionErrorText(
        QStringLiteral("Login incorrect."), false, 530, message, QStringLiteral("Upload failed"));
    EXPECT_EQ(message,
        QStringLiteral("Upload failed") + crlf + QStringLiteral("Login incorrect.") + crlf
            + GetFtpReplySuggestion(530));

    BuildConnectionErrorText(QStringLiteral("Socket Error # 10054\r\n"), true, 0, message);
    EXPECT_EQ(message,
        QStringLiteral("Cannot connect to FTP server") + crlf
            + QStringLiteral("Socket Error # 10054") + crlf + GetSocketErrorMessage(10054) + crlf
            + GetSocketErrorSuggestion(10054));

    // 9999 is read but has no known message or hint, so the result ends after the raw text, where
    // "odd" and "line" close up.
    BuildConnectionErrorText(QStringLiteral("Error # 9999 odd\r\nline"), false, 0, message);
    EXPECT_EQ(message,
        QStringLiteral("Cannot connect to FTP server") + crlf
            + QStringLiteral("Error # 9999 oddline"));
}

}  // namespace tb
