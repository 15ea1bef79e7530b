// Named message texts: the escapes, look-up by name, formatting, the
// language-file sections, the shared text store and replaceable built-in
// texts.

#include "foundation/ConstantStorage.h"
#include "foundation/FormatConverter.h"
#include "foundation/SharedTexts.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

TEST(ConstantStorage, DecodesTheEscapes)
{
    // Escapes are read from left to right. A doubled backslash is used up first, so the n behind
    // it stays a letter. A character code is exactly two decimal digits: "\\123" gives character
    // 12 and then the digit 3. Whatever fits no rule is kept with its backslash, such as an
    // upper-case N, a single digit or a backslash at the very end.
    const struct {
        QString stored, text;
    } cases[] = {
        {QStringLiteral("Line one\\nLine two"), QStringLiteral("Line one\r\nLine two")},
        {QStringLiteral("a\\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("c:\\\\temp"), QStringLiteral("c:\\temp")},
        {QStringLiteral("bell\\07"), QStringLiteral("bell") + QChar(7)},
        {QStringLiteral("\\99|"), QString(QChar(99)) + QLatin1Char('|')},
        {QStringLiteral("keep \\x and \\N"), QStringLiteral("keep \\x and \\N")},
        {QStringLiteral("ends with \\"), QStringLiteral("ends with \\")},
        {QStringLiteral("one digit \\5"), QStringLiteral("one digit \\5")},
        {QStringLiteral("\\\\n"), QStringLiteral("\\n")},
        {QStringLiteral("\\123"), QString(QChar(12)) + QLatin1Char('3')},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeConstantText(c.stored), c.text) << c.stored.toStdString();
}

TEST(ConstantStorage, EncodingRoundTrips)
{
    const struct {
        QString text, stored;
    } cases[] = {
        {QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        {QStringLiteral("x\r\ny"), QStringLiteral("x\\ny")},
        {QStringLiteral("x\ny\rz"), QStringLiteral("x\\ny\\nz")},
        {QStringLiteral("c:\\temp"), QStringLiteral("c:\\\\temp")},
        {QStringLiteral("bell") + QChar(7), QStringLiteral("bell\\07")},
        {QStringLiteral("50% off"), QStringLiteral("50% off")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeConstantText(c.text), c.stored) << c.stored.toStdString();
        // Line breaks come back as CR LF.
        EXPECT_EQ(DecodeConstantText(c.stored),
            QString(c.text)
                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                .replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    }
}

TEST(ConstantStorage, LooksUpByNameIgnoringCase)
{
    TConstantStorage storage;
    // Two names differ only in case, to show that the first one wins. The value runs from the
    // first equals sign to the end, so "a=b" survives whole. A line without an equals sign defines
    // no constant.
    storage.SetConstantList(
        {QStringLiteral("CVX=first"), QStringLiteral("cvx=second"), QStringLiteral("cvEq=a=b"),
            QStringLiteral("no equals sign"), QStringLiteral("cvSpaced=% d items, % s\\ n")});
    EXPECT_EQ(storage.CV(QStringLiteral("cvX")), QStringLiteral("first"));
    EXPECT_EQ(storage.CV(QStringLiteral("cveq")), QStringLiteral("a=b"));
    EXPECT_TRUE(storage.FoundConstantValue(QStringLiteral("CvX")));
    EXPECT_FALSE(storage.FoundConstantValue(QStringLiteral("no equals sign")));
    // A blank default counts as none, so the message with the missing name is returned. A default
    // with visible text is returned unchanged, outer spaces included.
    EXPECT_EQ(storage.CV(QStringLiteral("absent"), QStringLiteral("  ")),
        QStringLiteral("Not found constant \"absent\""));
    EXPECT_EQ(
        storage.CV(QStringLiteral("absent")), QStringLiteral("Not found constant \"absent\""));
    EXPECT_EQ(
        storage.CV(QStringLiteral("absent"), QStringLiteral(" Hello ")), QStringLiteral(" Hello "));
    // Machine-translated spacing is mended; "\ n" becomes the two characters.
    EXPECT_EQ(storage.CV(QStringLiteral("cvSpaced")), QStringLiteral("%d items, %s\\n"));
}

TEST(ConstantStorage, FormattingNeverCrashes)
{
    TConstantStorage storage;
    storage.SetConstantList(
        {QStringLiteral("cvTwo=%s has %d rows"), QStringLiteral("cvNone=plain")});
    EXPECT_EQ(storage.CVFmt(QStringLiteral("cvTwo"), {QStringLiteral("t"), 5}),
        QStringLiteral("t has 5 rows"));
    EXPECT_EQ(storage.CVFmt(QStringLiteral("cvNone"), {1, 2, 3}),
        QStringLiteral("plain"));  // extra arguments
    // Too few arguments raise EConvertError, and so does an argument of the wrong type, while
    // surplus ones are ignored. Callers of CVFmt must be ready for the exception; SharedCVFmt does
    // not pass it on.
    EXPECT_THROW(storage.CVFmt(QStringLiteral("cvTwo"), {QStringLiteral("t")}), tb::EConvertError);
    EXPECT_THROW(storage.CVFmt(QStringLiteral("cvTwo"), {}), tb::EConvertError);
    EXPECT_THROW(
        storage.CVFmt(QStringLiteral("cvTwo"), {5, QStringLiteral("t")}), tb::EConvertError);
    // The shared store's form returns the text unformatted instead.
    EXPECT_EQ(SharedCVFmt(QStringLiteral("cvPosOfCount"), {QStringLiteral("x")}),
        QStringLiteral("%d of %d"));
    EXPECT_EQ(SharedCVFmt(QStringLiteral("cvPosOfCount"), {}), QStringLiteral("%d of %d"));
    // The two placeholders take 3 and 7, and the surplus 9 is ignored here as well.
    EXPECT_EQ(SharedCVFmt(QStringLiteral("cvPosOfCount"), {3, 7, 9}), QStringLiteral("3 of 7"));
}

TEST(ConstantStorage, LanguageSectionIsWrittenAndReadBack)
{
    // The form is the parent and deletes the storage at the end of the test. Both object names
    // must be set before the section is written, because they form its heading.
    QObject form;
    form.setObjectName(QStringLiteral("fmOrders"));
    auto* storage = new TConstantStorage(&form);
    storage->setObjectName(QStringLiteral("OrderTexts"));
    storage->SetConstantList({QStringLiteral("cvOne=First"), QStringLiteral("cvTwo=Second\\nline"),
        QStringLiteral("cvThree=Third")});
    const QStringList source = storage->LanguageSourceLines();
    // The empty first line separates this section from the one before it. Entries are numbered
    // from 1 in eight digits, with the number placed in front of the source text. The text stays
    // in its stored form, so a line break does not split the entry.
    EXPECT_EQ(source,
        (QStringList{QString(), QStringLiteral("[fmOrders_OrderTexts]"),
            QStringLiteral("cvOne=00000001,First"), QStringLiteral("cvTwo=00000002,Second\\nline"),
            QStringLiteral("cvThree=00000003,Third")}));

    // A translator's file: only the second entry is translated.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/de.lng");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The translated file uses the number as its key, not the constant's name. The same number
        // also appears in a foreign section, so mixing up sections would show as "Wrong section".
        // Entry 1 is left out and entry 3 is empty, two ways of being untranslated.
        file.write("[fmOther_Texts]\r\n00000002=Wrong section\r\n\r\n[fmOrders_OrderTexts]\r\n"
                   "00000002=Zweite\\nZeile mit \\\\ und \\t\r\n00000003=\r\n");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TTranslationSections sections =
        ParseTranslationSections(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(sections.contains(QStringLiteral("fmOrders_OrderTexts")));
    storage->ApplyTranslation(sections);
    // An entry that the section does not mention keeps its source text.
    EXPECT_EQ(storage->CV(QStringLiteral("cvOne")), QStringLiteral("First"));
    // Translations go through the same decoding as source texts, so the escapes for a break, a
    // backslash and a tab all take effect.
    EXPECT_EQ(
        storage->CV(QStringLiteral("cvTwo")), QStringLiteral("Zweite\r\nZeile mit \\ und \t"));
    EXPECT_EQ(
        storage->CV(QStringLiteral("cvThree")), QStringLiteral("Third"));  // empty translation
    // The list itself keeps the stored form; decoding happens only when a text is looked up.
    EXPECT_EQ(storage->ConstantList()[1], QStringLiteral("cvTwo=Zweite\\nZeile mit \\\\ und \\t"));

    // A file without the storage's section puts the untranslated texts back.
    storage->ApplyTranslation(TTranslationSections{});
    // The source texts must therefore be kept beside the translated ones, and a change of language
    // starts from them, not from the previous translation.
    EXPECT_EQ(storage->CV(QStringLiteral("cvTwo")), QStringLiteral("Second\r\nline"));
}

TEST(SharedTexts, EveryEntryInItsOrder)
{
    const QStringList lines = SharedStringConstantsData().SharedConstants->ConstantList();
    // The assertion is fatal because the loop at the end indexes the first and last five lines.
    // When entries are added or removed, this count and the one for the names must change
    // together.
    ASSERT_EQ(lines.size(), 504);
    QSet<QString> names;
    for (const QString& line : lines) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        EXPECT_FALSE(name.isEmpty()) << line.toStdString();
        EXPECT_FALSE(line.section(QLatin1Char('='), 1).isEmpty()) << line.toStdString();
        // Look-up ignores case and the first match wins, so a second name differing only in case
        // could not be reached. Collecting the names in lower case makes such a pair show up as a
        // smaller set.
        names.insert(name.toLower());
    }
    EXPECT_EQ(names.size(), 504);
    const QStringList first = {QStringLiteral("PostingScript"),
        QStringLiteral("TestFailed_Response"), QStringLiteral("TestFailed_Error"),
        QStringLiteral("cvFTPFileAlreadyExists"), QStringLiteral("cvOverwriteFTPImage")};
    const QStringList last = {QStringLiteral("cvExportRecordOf"), QStringLiteral("cvClear"),
        QStringLiteral("cvOpenBrowserWindow"), QStringLiteral("cvAuthenticateViaBrowser"),
        QStringLiteral("cvAuthenticateViaBrowserMessage")};
    // With 504 lines the second check looks at indexes 499 to 503. Together the two lists notice
    // entries added or moved at both ends, which the count alone would miss.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].section(QLatin1Char('='), 0, 0), first[i]);
        EXPECT_EQ(lines[lines.size() - 5 + i].section(QLatin1Char('='), 0, 0), last[i]);
    }
}

TEST(SharedTexts, QuotedTextsHaveTheirExactWording)
{
    // The expected texts are in stored form, where a line break is still a backslash and an n.
    // They are compared once like this and once decoded.
    const struct {
        const char* name;
        QString stored;
    } cases[] = {
        {"cvConnectionError",
            QString::fromUtf8("Unable to connect to database.\\nIf you are using bridge connection "
                              "- you can try to open Preferences window \\nand perform Get Data "
                              "from Web manually to resolve this issue")},
        {"cvOpenPreferences", QString::fromUtf8("Open Preferences")},
        {"cvCloseProgram", QString::fromUtf8("Close Program")},
        {"cvDBNotValidShoppingCartData",
            QString::fromUtf8(
                "Database connection established but it does not seem to be valid shopping cart "
                "data storage.\\nMake sure you have specified correct database name")},
        {"cvLastProgramSessionWasNotClosedCorrectly",
            QString::fromUtf8(
                "Last program session was closed incorrectly.\\nDo you want to change connection "
                "settings?\\nPress \"Yes\" to open Preferences window and configure "
                "connection.\\nPress \"No\" to continue with current connection.")},
        {"cvLostConnectionToMysqlServerTryingReconnect",
            QString::fromUtf8("Lost connection to MySQL server. Trying to reconnect ")},
        {"cvOpeningPreferencess", QString::fromUtf8("Opening Preferences…")},
        {"cvSendErrorReport", QString::fromUtf8("Send Error Report")},
        {"TestSuccessful",
            QString::fromUtf8("Bridge test is successful. Current PHP Bridge version: \"%s\"")},
        {"TestFailed_Response", QString::fromUtf8("Bridge test failed. Server response:\\n%s")},
        {"TestFailed_Error", QString::fromUtf8("Bridge test failed. Error:\\n%s")},
        {"PostingScript", QString::fromUtf8("Posting script...")},
        {"RetrievingScript", QString::fromUtf8("Retrieving script...")},
        {"cvTryConvertToDateTime", QString::fromUtf8("Cannot convert \"%s\" to date/datetime")},
        {"cvTryConvertToFloat", QString::fromUtf8("Cannot convert \"%s\" to float")},
        {"cvTryConvertToInteger", QString::fromUtf8("Cannot convert \"%s\" to integer")},
        {"cvTryConvertToTime", QString::fromUtf8("Cannot convert \"%s\" to time")},
        {"App_SMsgDlgYes", QString::fromUtf8("&Yes")},
        {"App_SMsgDlgNo", QString::fromUtf8("&No")},
        {"App_SMsgDlgOK", QString::fromUtf8("OK")},
        {"App_SMsgDlgCancel", QString::fromUtf8("Cancel")},
        {"App_SMsgDlgHelp", QString::fromUtf8("&Help")},
        {"App_SMsgDlgHelpNone", QString::fromUtf8("No help is available")},
        {"App_SMsgDlgHelpHelp", QString::fromUtf8("Help")},
        {"App_SMsgDlgAbort", QString::fromUtf8("&Abort")},
        {"App_SMsgDlgRetry", QString::fromUtf8("&Retry")},
        {"App_SMsgDlgIgnore", QString::fromUtf8("&Ignore")},
        {"App_SMsgDlgAll", QString::fromUtf8("&All")},
        {"App_SMsgDlgNoToAll", QString::fromUtf8("N&o to All")},
        {"App_SMsgDlgYesToAll", QString::fromUtf8("Yes to &All")},
        {"App_SMsgDlgClose", QString::fromUtf8("&Close")},
        {"FTPError_10022", QString::fromUtf8("Invalid argument")},
        {"FTPError_10039", QString::fromUtf8("Destination address is required")},
        {"FTPError_10052", QString::fromUtf8("Network dropped connection on reset")},
        {"FTPError_10054", QString::fromUtf8("Connection reset by peer")},
        {"FTPError_10061", QString::fromUtf8("Connection refused")},
        {"FTPError_10093", QString::fromUtf8("Connection failed")},
        {"FTPError_11001", QString::fromUtf8("Host was not found")},
        {"FTPError_11004",
            QString::fromUtf8("Host-name resolution may have failed, you may try to enter your "
                              "server ip address instead")},
        {"IndyFTPSuggestion_530",
            QString::fromUtf8("Make sure you have specified valid FTP username and password.")},
        {"IndyFTPSuggestion_550",
            QString::fromUtf8("Make sure you have specified valid FTP directory.")},
        {"IndyFTPSuggestion_2",
            QString::fromUtf8("Make sure you have specified valid FTP directory.")},
        {"cvSMTP_EIdReadTimeout",
            QString::fromUtf8("Unable to connect. Please increase connection timeout.")},
        {"cvSMTP_EIdSMTPReplyError",
            QString::fromUtf8(
                "Incorrect authentication data. Please check your SMTP user and password.")},
        {"cvSMTP_EIdOSSLUnderlyingCryptoError",
            QString::fromUtf8("Unable to connect. Please check your SMTP security settings.")},
        {"cvSMTP_EIdHostRequired",
            QString::fromUtf8(
                "SMTP Server name is missing. Please re-check your E-mail settings.")},
        {"cvTillbayNotification", QString::fromUtf8("Tillbay Notification")},
    };
    const QStringList lines = SharedStringConstantsData().SharedConstants->ConstantList();
    for (const auto& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        // The equals sign is part of the search, since some names begin with another one:
        // "App_SMsgDlgHelp" alone would also match "App_SMsgDlgHelpNone". Unlike look-up by name,
        // this search respects case, so the spelling of the name is checked too.
        const auto it = std::find_if(lines.begin(), lines.end(),
            [&](const QString& line) { return line.startsWith(name + QLatin1Char('=')); });
        // The iterator is dereferenced next, so a missing name has to end the test here.
        ASSERT_NE(it, lines.end()) << c.name;
        // Skipping the name and one more character, the equals sign, leaves the stored text.
        EXPECT_EQ(it->mid(name.size() + 1), c.stored) << c.name;
        EXPECT_EQ(SharedCV(name), DecodeConstantText(c.stored)) << c.name;
    }
}

TEST(SharedTexts, LookUpAndFormat)
{
    // Two line breaks in the stored text make three parts, which shows that the shared store
    // decodes them.
    EXPECT_EQ(
        SharedCV(QStringLiteral("cvConnectionError")).split(QStringLiteral("\r\n")).size(), 3);
    // The break comes from the template and the argument is filled in behind it.
    EXPECT_EQ(SharedCVFmt(QStringLiteral("TestFailed_Error"), {QStringLiteral("timeout")}),
        QStringLiteral("Bridge test failed. Error:\r\ntimeout"));
    EXPECT_EQ(SharedCV(QStringLiteral("cvNoSuchText")),
        QStringLiteral("Not found constant \"cvNoSuchText\""));
    EXPECT_EQ(SharedCV(QStringLiteral("cvNoSuchText"), QStringLiteral("fallback")),
        QStringLiteral("fallback"));
    // The capitals show that the existence check ignores case, just like the look-up.
    EXPECT_TRUE(SharedConstantExists(QStringLiteral("CVYES")));
    EXPECT_FALSE(SharedConstantExists(QStringLiteral("cvNoSuchText")));
    EXPECT_EQ(
        SharedCV(QStringLiteral("uUtils_NeedConfirmation_1")), QStringLiteral("Are you sure?"));
}

namespace {
// Constant on purpose: a translation is kept apart from it, so the built-in text remains available
// for going back.
const TResourceString kSampleText = {"SampleText", "Built-in text"};
}

TEST(ResourceStrings, TranslateAndRestore)
{
    EXPECT_EQ(TResourceStrings::Text(&kSampleText), QStringLiteral("Built-in text"));
    // Translations live in state shared by the whole process and last from call to call. A test
    // that sets one has to take it back, or later tests would see it.
    TResourceStrings::Translate(&kSampleText, QStringLiteral("Eingebauter Text"));
    EXPECT_EQ(TResourceStrings::Text(&kSampleText), QStringLiteral("Eingebauter Text"));
    // An empty translation removes the replacement instead of showing an empty text.
    TResourceStrings::Translate(&kSampleText, QString());
    EXPECT_EQ(TResourceStrings::Text(&kSampleText), QStringLiteral("Built-in text"));
    TResourceStrings::Translate(&kSampleText, QStringLiteral("again"));
    // Restore takes no argument and undoes the replacement without naming the text.
    TResourceStrings::Restore();
    EXPECT_EQ(TResourceStrings::Text(&kSampleText), QStringLiteral("Built-in text"));
    // A null entry is ignored when translating and reads as an empty string.
    TResourceStrings::Translate(nullptr, QStringLiteral("ignored"));
    EXPECT_EQ(TResourceStrings::Text(nullptr), QString());
}

}  // namespace tb
