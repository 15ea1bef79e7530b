// The bridge file the wizard uploads: the copy prepared from the program's
// template, read by PHP itself, the login read back from a file on the
// server, and the random name and password.
#include "connsetup/BridgeFile.h"
#include "foundation/FileNames.h"

#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

QString bridgeFileTestTemplate()
{
    // The source tree is found through the environment, so the run must set TB_SOURCE_DIR. Without
    // it the path is relative and depends on the working directory.
    return QDir(qEnvironmentVariable("TB_SOURCE_DIR"))
        .filePath(QStringLiteral("Service/bridge.php"));
}

// What PHP makes of the three lines the wizard writes: each is run as PHP,
// so the quoting is judged by the language, not by our own reading of it.
QStringList bridgeFileTestPhpValues(const QString& AFile)
{
    QProcess php;
    // The pattern is anchored at the line start and wants one space on either side of the equals
    // sign. Lines that don't fit are not evaluated, so the bridge itself does not run. The values
    // come back as JSON, which carries quotes and backslashes unchanged.
    php.start(QStringLiteral("php"),
        {QStringLiteral("-r"),
            QStringLiteral(
                "foreach (file($argv[1], FILE_IGNORE_NEW_LINES) as $line) "
                "if (preg_match('/^\\$(username|password|temporary_dir) = /', $line)) eval($line);"
                "echo json_encode([$username, $password, $temporary_dir]);"),
            AFile});
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
    // failure the caller's comparison still runs on whatever was read.
    EXPECT_TRUE(php.waitForFinished(30000));
    EXPECT_EQ(php.exitCode(), 0) << php.readAllStandardError().toStdString();
    QStringList values;
    for (const auto& v : QJsonDocument::fromJson(php.readAllStandardOutput()).array())
        values << v.toString();
    return values;
}

QByteArray bridgeFileTestRead(const QString& APath)
{
    QFile file(APath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << APath.toStdString();
    return file.readAll();
}

}  // namespace

TEST(BridgeFile, PreparedCopyHoldsTheLoginAsPhpReadsIt)
{
    // A quote and a backslash followed by n, which would turn into a line break if the value were
    // written in double quotes.
    const QString login = QStringLiteral("o'w\\ner");
    // Both kinds of quote and both backslash positions. The last backslash, left single, would
    // swallow the closing quote of the PHP string.
    const QString password = QStringLiteral("a\\b'c\"d\\");
    TPreparedBridgeFile prepared(QStringLiteral("bridge_Test1234.php"));
    prepared.SetTemplatePath(bridgeFileTestTemplate());
    // The spaces around the login must be gone in the copy, as the checks below compare with the
    // bare login.
    prepared.Prepare(QStringLiteral("  ") + login + QStringLiteral(" "), password);
    ASSERT_TRUE(prepared.IsPrepared());
    EXPECT_EQ(QFileInfo(prepared.FilePath()).fileName(), QStringLiteral("bridge_Test1234.php"));
    // The copy holds the password: the user's alone.
    EXPECT_EQ(QFileInfo(prepared.FilePath()).permissions(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser);

    EXPECT_EQ(bridgeFileTestPhpValues(prepared.FilePath()),
        QStringList({login, password, QStringLiteral("./tmp")}));
    // The evaluation above covers three lines; php -l parses the whole copy without running it.
    QProcess lint;
    lint.start(QStringLiteral("php"), {QStringLiteral("-l"), prepared.FilePath()});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardOutput().toStdString();

    const QByteArray bytes = bridgeFileTestRead(prepared.FilePath());
    // The raw bytes: each backslash doubled, the single quote escaped, the double quote left
    // alone, and a plain line feed at the end.
    EXPECT_TRUE(bytes.contains("$password = 'a\\\\b\\'c\"d\\\\';\n"));
    // PHP would send a byte-order mark in front of the opening tag as output, ahead of the
    // bridge's answer.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    QString readLogin;
    QString readPassword;
    // The round trip: the parser has to undo the very escaping that Prepare wrote.
    ASSERT_TRUE(ParseBridgeLoginData(bytes, readLogin, readPassword));
    EXPECT_EQ(readLogin, login);
    EXPECT_EQ(readPassword, password);

    // Prepared again (a taken-over login): the same file, new contents; the
    // folder goes with the object.
    const QString path = prepared.FilePath();
    prepared.Prepare(QStringLiteral("second"), QStringLiteral("pw2"));
    EXPECT_EQ(prepared.FilePath(), path);
    EXPECT_EQ(bridgeFileTestPhpValues(path),
        QStringList({QStringLiteral("second"), QStringLiteral("pw2"), QStringLiteral("./tmp")}));
    prepared.Remove();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(prepared.IsPrepared());
    const QString folder = QFileInfo(path).path();
    {
        // A second object prepares its copy in a folder of its own, not under the path the first
        // one used.
        TPreparedBridgeFile other(QStringLiteral("b.php"));
        other.SetTemplatePath(bridgeFileTestTemplate());
        other.Prepare(QStringLiteral("x"), QStringLiteral("y"));
        ASSERT_TRUE(QFile::exists(other.FilePath()));
        EXPECT_NE(QFileInfo(other.FilePath()).path(), folder);
    }
}

TEST(BridgeFile, TemplateEncodingsAndTheMissingTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A template saved as UTF-16 with its byte-order mark; the copy is UTF-8.
    const QString text =
        QStringLiteral("<?php\r\n// Grüße\r\n$username = 'x';\r\n$password = 'y';\r\n"
                       "$temporary_dir = '/var/tmp';\r\necho 1;\r\n");
    // The encoder writes no mark unless asked, and the mark is what tells such a file from a
    // single-byte one.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString utf16Template = dir.filePath(QStringLiteral("utf16.php"));
    {
        QFile file(utf16Template);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray bytes = utf16.encode(text);
        file.write(bytes);
    }
    TPreparedBridgeFile prepared;
    prepared.SetTemplatePath(utf16Template);
    prepared.Prepare(QStringLiteral("me"), QStringLiteral("pw"));
    // Line ends become plain line feeds, the umlauts survive the change of encoding, and the three
    // assignments are replaced while the lines around them stay.
    EXPECT_EQ(QString::fromUtf8(bridgeFileTestRead(prepared.FilePath())),
        QStringLiteral("<?php\n// Grüße\n$username = 'me';\n$password = 'pw';\n"
                       "$temporary_dir = \"./tmp\"; // on some systems if you get output with 0 "
                       "size, try to use some local temporary folder\necho 1;\n"));

    const QString missing = dir.filePath(QStringLiteral("Service/bridge.php"));
    // The object still has its earlier copy here, so the exception also shows that a prepared
    // object does not pass an old file off as the new one.
    prepared.SetTemplatePath(missing);
    try {
        prepared.Prepare(QStringLiteral("me"), QStringLiteral("pw"));
        ADD_FAILURE() << "a missing template must stop the step";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("File \"%1\" does not exist").arg(missing));
    }
    // The program's own template lies beside it.
    EXPECT_TRUE(BridgeTemplatePath().endsWith(QStringLiteral("/Service/bridge.php")));
}

TEST(BridgeFile, LoginDataOfAFileOnTheServer)
{
    struct Case {
        const char* name;
        const char* file;
        bool found;
        const char* login;
        const char* password;
    };
    // The accepted files cover both quoting styles, missing spaces, indentation and variables used
    // before they are assigned. In the second one the PHP text dq\"x\\y\$ reads as dq"x\y$. The
    // refused ones lack a login or a usable password: a function call, an empty string, or a quote
    // still open at the line end.
    const Case cases[] = {
        {"ours", "<?php\n$username = 'a\\\\b\\'c';\n$password = 'p\\'w';\n", true, "a\\b'c", "p'w"},
        {"double quotes", "<?php\n$username=\"u\";\n  $password = \"dq\\\"x\\\\y\\$\";\n", true,
            "u", "dq\"x\\y$"},
        {"comments and uses before",
            "// $username and $password below\n"
            "global $username;\n$md5 = md5($username . $password);\n"
            "$username = 'u'; // 'not this'\n$password = 'p';\n",
            true, "u", "p"},
        {"no quoted password", "$username = 'u';\n$password = getenv('PW');\n", false, "", ""},
        {"empty password", "$username = 'u';\n$password = '';\n", false, "", ""},
        {"unterminated", "$username = 'u';\n$password = 'abc\n';\n", false, "", ""},
        {"no login", "$password = 'p';\n", false, "", ""},
    };
    for (const Case& c : cases) {
        // Marker values show that a failed parse leaves both outputs alone. With an empty
        // password, for instance, the login 'u' is readable, yet it must not reach the caller.
        QString login = QStringLiteral("before");
        QString password = QStringLiteral("before");
        EXPECT_EQ(ParseBridgeLoginData(QByteArray(c.file), login, password), c.found) << c.name;
        EXPECT_EQ(login, c.found ? QString::fromUtf8(c.login) : QStringLiteral("before")) << c.name;
        EXPECT_EQ(password, c.found ? QString::fromUtf8(c.password) : QStringLiteral("before"))
            << c.name;
    }
}

TEST(BridgeFile, RandomNamesAndPasswords)
{
    const QRegularExpression name(QStringLiteral("^bridge_[0-9A-Za-z]{8}\\.php$"));
    const QRegularExpression password(QStringLiteral("^[A-Za-z0-9_-]{12}$"));
    QSet<QString> names;
    QSet<QString> passwords;
    for (int i = 0; i < 200; ++i) {
        const QString n = RandomBridgeFileName();
        EXPECT_TRUE(name.match(n).hasMatch()) << n.toStdString();
        names.insert(n);
        const QString p = RandomBridgePassword();
        EXPECT_TRUE(password.match(p).hasMatch()) << p.toStdString();
        // Twelve different characters in a set made from twelve means that no character occurs
        // twice in a password.
        EXPECT_EQ(QSet<QChar>(p.begin(), p.end()).size(), 12) << p.toStdString();
        passwords.insert(p);
    }
    // With 62 characters in eight places there are about 2.2e14 names, so an even draw practically
    // cannot repeat itself in 200 rounds.
    EXPECT_EQ(names.size(), 200);
    EXPECT_EQ(passwords.size(), 200);

    // The result is the escaped inside of the literal, without the enclosing quotes.
    EXPECT_EQ(PhpSingleQuoted(QStringLiteral("a\\b'c\"d")), QStringLiteral("a\\\\b\\'c\"d"));
    // The order of escaping matters: backslash first gives \\\' as expected. Quote first would
    // double the backslash it had just added, giving \\\\' with a bare quote that ends the string.
    EXPECT_EQ(PhpSingleQuoted(QStringLiteral("\\'")), QStringLiteral("\\\\\\'"));
}

}  // namespace tb
