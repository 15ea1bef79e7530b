/*
 * Holds the path, URL, text-reading, stream and progress helpers to literal expected results, with
 * most cases picked at the edges: blank input, doubled separators, absent files, byte order marks.
 * Cases that need a real file write it into a QTemporaryDir owned by the test, so the tests share
 * no state and can run in any order. Larger sets of cases are tables of rows walked by a loop,
 * which adds the row's input to the failure message.
 */
#include "foundation/PathUtils.h"
#include "QtPrinters.h"
#include "foundation/FileNames.h"
#include "foundation/ProgressInfo.h"
#include "foundation/StreamHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

TEST(PathUtils, Slashes)
{
    // Blanks are trimmed before the slash is added. Text made of blanks alone trims to nothing and
    // stays empty, so an unset path does not turn into the root "/".
    EXPECT_EQ(IncludeTrailingSlash(QStringLiteral(" dir ")), QStringLiteral("dir/"));
    EXPECT_EQ(IncludeTrailingSlash(QStringLiteral("dir/")), QStringLiteral("dir/"));
    EXPECT_EQ(IncludeTrailingSlash(QStringLiteral("  ")), QString());
    EXPECT_EQ(IncludeLeadingSlash(QStringLiteral("dir")), QStringLiteral("/dir"));
    EXPECT_EQ(IncludeLeadingSlash(QString()), QString());
    // One call takes off one character at most, here and in the Char variants below: "//dir" keeps
    // its second slash and "a;;" keeps one semicolon.
    EXPECT_EQ(ExcludeLeadingSlash(QStringLiteral("//dir")), QStringLiteral("/dir"));
    EXPECT_EQ(IncludeTrailingChar(QStringLiteral("a"), QLatin1Char(';')), QStringLiteral("a;"));
    EXPECT_EQ(IncludeLeadingChar(QStringLiteral(".csv"), QLatin1Char('.')), QStringLiteral(".csv"));
    EXPECT_EQ(ExcludeTrailingChar(QStringLiteral("a;;"), QLatin1Char(';')), QStringLiteral("a;"));
    EXPECT_EQ(ExcludeLeadingChar(QStringLiteral("a"), QLatin1Char(';')), QStringLiteral("a"));
    // The blank part is dropped instead of leaving "//" behind, and slashes merge both at the
    // seams and inside a part, as "catalog//a.jpg" shows. The leading slash of the first part
    // survives.
    EXPECT_EQ(
        JoinUrlParts(QStringLiteral("/public_html/"),
            {QStringLiteral("/image/"), QStringLiteral(" "), QStringLiteral("catalog//a.jpg")}),
        QStringLiteral("/public_html/image/catalog/a.jpg"));
}

TEST(PathUtils, UrlParts)
{
    EXPECT_EQ(
        ExtractUrlFileName(QStringLiteral(" http://h/dir/file.jpg ")), QStringLiteral("file.jpg"));
    EXPECT_EQ(ExtractUrlFileName(QStringLiteral("file.jpg")), QStringLiteral("file.jpg"));
    // ExtractUrlPath drops the slash before the file name while ExtractUrlBase keeps it. For the
    // base a colon ends the prefix too, so "mailto:x" gives "mailto:".
    EXPECT_EQ(
        ExtractUrlPath(QStringLiteral("http://h/dir/file.jpg")), QStringLiteral("http://h/dir"));
    EXPECT_EQ(ExtractUrlPath(QStringLiteral("file.jpg")), QString());
    EXPECT_EQ(
        ExtractUrlBase(QStringLiteral("http://h/dir/file.jpg")), QStringLiteral("http://h/dir/"));
    EXPECT_EQ(ExtractUrlBase(QStringLiteral("mailto:x")), QStringLiteral("mailto:"));
    // The last dot of the last path component counts: "c.tar.gz" loses ".gz", and the dot in the
    // directory "a.b" is not taken for an extension.
    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("/a.b/c.tar.gz")), QStringLiteral("c.tar"));
    EXPECT_EQ(ExtractFileNameNoExt(QStringLiteral("/a.b/c")), QStringLiteral("c"));
    // IsHttpUrl finds the scheme past the start of the text but is case-sensitive.
    // StartsWithHttpScheme ignores case and leading blanks, yet wants the scheme first. The two
    // are not interchangeable.
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("see https://x")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("HTTP://x")));
    EXPECT_TRUE(StartsWithHttpScheme(QStringLiteral(" HTTPS://x")));
    EXPECT_FALSE(StartsWithHttpScheme(QStringLiteral("image/http://x")));

    struct Case {
        const char* url;
        // Rows fill this by position: protocol, user, password, host, port, path.
        TUrlParts parts;
    };
    // The first colon after the scheme parts user from password, so a later colon stays in the
    // password. Without a scheme, "host:8080" reads as host and port, but in "u:p@host" the "@"
    // turns the same colon into the user separator. The protocol comes back in lower case.
    const Case cases[] = {
        {"ftp://shopuser:s3cr:et@ftp.example.com:21/dir/file",
            {QStringLiteral("ftp"), QStringLiteral("shopuser"), QStringLiteral("s3cr:et"),
                QStringLiteral("ftp.example.com"), QStringLiteral("21"),
                QStringLiteral("/dir/file")}},
        {"ftp://ftp.example.com:21/dir/file",
            {QStringLiteral("ftp"), {}, {}, QStringLiteral("ftp.example.com"), QStringLiteral("21"),
                QStringLiteral("/dir/file")}},
        {"http://user@host/x",
            {QStringLiteral("http"), QStringLiteral("user"), {}, QStringLiteral("host"), {},
                QStringLiteral("/x")}},
        {"MAILTO:me@example.com",
            {QStringLiteral("mailto"), QStringLiteral("me"), {}, QStringLiteral("example.com"), {},
                {}}},
        {"host:8080", {{}, {}, {}, QStringLiteral("host"), QStringLiteral("8080"), {}}},
        {"u:p@host",
            {{}, QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("host"), {}, {}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const TUrlParts p = SplitUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(p.Protocol, c.parts.Protocol) << c.url;
        EXPECT_EQ(p.User, c.parts.User) << c.url;
        EXPECT_EQ(p.Password, c.parts.Password) << c.url;
        EXPECT_EQ(p.Host, c.parts.Host) << c.url;
        EXPECT_EQ(p.Port, c.parts.Port) << c.url;
        EXPECT_EQ(p.Path, c.parts.Path) << c.url;
    }
}

TEST(PathUtils, Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("probe.txt"));
    // -1 stands for "no such file" and, further down, for a directory, which keeps both apart from
    // an empty file of size 0.
    EXPECT_EQ(GetFileSizeByName(path), -1);
    EXPECT_TRUE(CanCreateFile(path, false));
    EXPECT_FALSE(QFile::exists(path));  // the probe leaves nothing behind
    {
        // The inner scope closes the file, so its five buffered bytes are on disk before the size
        // is asked for by name.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
    }
    EXPECT_EQ(GetFileSizeByName(path), 5);
    EXPECT_EQ(GetFileSizeByName(dir.path()), -1);
    // The second argument decides the fate of a file that is already there: false keeps it, true
    // removes it. Both calls report success, so passing true on a file still in use would lose it.
    EXPECT_TRUE(CanCreateFile(path, false));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(CanCreateFile(path, true));
    EXPECT_FALSE(QFile::exists(path));
    // Missing parent directories are not created; the probe fails instead.
    EXPECT_FALSE(CanCreateFile(dir.filePath(QStringLiteral("missing/dir/x")), false));

    // The call creates the empty file as well as naming it. That reserves the name, so a second
    // call with the same prefix must return another one. The caller owns both files and removes
    // them below.
    const QString temp = CreateTempFileName(QStringLiteral("pic"));
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(QLatin1String("pic")));
    EXPECT_EQ(QFileInfo(temp).size(), 0);
    const QString other = CreateTempFileName(QStringLiteral("pic"));
    EXPECT_NE(other, temp);
    QFile::remove(temp);
    QFile::remove(other);
}

TEST(PathUtils, ReadTextFileByByteOrderMark)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The accented letters and the euro sign take more than one byte in UTF-8, so decoding with
    // the wrong encoding would change the text.
    const QString text = QStringLiteral("Größe €\r\nzwei");
    struct Case {
        QStringConverter::Encoding encoding;
        bool bom;
    };
    // Text without a mark is expected to be read as UTF-8. The UTF-16 rows carry a mark, which
    // tells the two byte orders apart.
    const Case cases[] = {{QStringConverter::Utf8, false}, {QStringConverter::Utf8, true},
        {QStringConverter::Utf16LE, true}, {QStringConverter::Utf16BE, true}};
    for (const Case& c : cases) {
        QStringEncoder encoder(
            c.encoding, c.bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        const QByteArray bytes = encoder.encode(text);
        const QString path = dir.filePath(QStringLiteral("t.txt"));
        QFile f(path);
        // The rows share one file name, so the bytes of the previous row have to go first.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        // QFile buffers writes; closing it makes the bytes visible to ReadTextFile, which opens
        // the file by name.
        f.close();
        // ReadTextFile drops the mark and otherwise returns the text as stored. StreamToText works
        // by lines and also ends the last one with CRLF.
        EXPECT_EQ(ReadTextFile(path), text) << int(c.encoding) << c.bom;
        EXPECT_EQ(StreamToText(bytes), QStringLiteral("Größe €\r\nzwei\r\n"));
    }
    EXPECT_THROW(ReadTextFile(dir.filePath(QStringLiteral("none"))), EInOutError);
    // A lone LF and a lone CR both count as line ends and come out as CRLF. Empty input has no
    // line, so no CRLF is added.
    EXPECT_EQ(StreamToText(QByteArray("a\nb\rc")), QStringLiteral("a\r\nb\r\nc\r\n"));
    EXPECT_EQ(StreamToText(QByteArray()), QString());
}

TEST(StreamHelpers, TemplateMemoryStreamIsReadOnly)
{
    char memory[] = "template";
    // The length 8 leaves out the terminating null of the array. The stream works on the caller's
    // memory, as data() returning the same pointer shows, so the array must outlive it.
    TTemplateMemoryStream stream(memory, 8);
    EXPECT_EQ(stream.size(), 8);
    EXPECT_EQ(stream.read(4), QByteArray("temp"));
    // A refused write reports 0 bytes and leaves the memory untouched.
    EXPECT_EQ(stream.write("XXXX", 4), 0);
    EXPECT_STREQ(memory, "template");
    EXPECT_TRUE(stream.seek(1));
    EXPECT_EQ(stream.readAll(), QByteArray("emplate"));
    EXPECT_EQ(stream.read(1), QByteArray());
    EXPECT_EQ(stream.data(), memory);
    // The reads above left the position at the end, yet the whole text comes back, so StreamToText
    // starts from the beginning.
    EXPECT_EQ(StreamToText(stream), QStringLiteral("template\r\n"));
    // Null memory gives an empty stream whatever length is passed.
    TTemplateMemoryStream empty(nullptr, 10);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.readAll(), QByteArray());

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("data");
    // The file is still open here. Without the flush the four bytes could sit in QFile's buffer
    // and the size read by name would fall short.
    EXPECT_TRUE(FlushFileStream(file));
    EXPECT_EQ(QFileInfo(file.fileName()).size(), 4);
}

TEST(ProgressInfo, StatusDisplay)
{
    TProgressInfo info;
    EXPECT_EQ(info.Max, 0);
    EXPECT_EQ(info.Position, 0);
    info.Status = QStringLiteral("Item $position of $total ($position)");
    info.Max = 10;
    // Position counts from zero but is shown from one: 0 prints as 1, and 9 of 10 prints as 10.
    // Each occurrence of a placeholder is filled in.
    EXPECT_EQ(info.StatusDisplay(), QStringLiteral("Item 1 of 10 (1)"));
    info.Position = 9;
    EXPECT_EQ(info.StatusDisplay(), QStringLiteral("Item 10 of 10 (10)"));
}

}  // namespace tb
