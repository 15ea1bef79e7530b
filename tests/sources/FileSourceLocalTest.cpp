// Local import sources (files, masks, zip archives), the file kinds by name
// and by first bytes, and the export target check.

#include "SourcesTestSupport.h"

#include "support/QStringPrinter.h"

#include "platform/libzip/ZipArchive.h"

#include <QtCore/QDateTime>

#include <unistd.h>

namespace tb::sourcestest {

namespace {

// Runs one fixture through a mask that fits, a mask that fits nothing, an unreadable file, a blank
// path and silent mode, reading the outcome from the return value, LastMessage() and the recorded
// hints.
TEST(FileSourceLocal, MaskPicksTheNewestAndFailuresSayWhy)
{
    TSourceFixture f;
    const QString folder = f.dir.path() + QStringLiteral("/in/");
    const QDateTime now = QDateTime::currentDateTime();
    WriteAll(folder + QStringLiteral("a.csv"), "a");
    WriteAll(folder + QStringLiteral("b.csv"), "b");
    WriteAll(folder + QStringLiteral("c.txt"), "c");
    QDir().mkpath(folder + QStringLiteral("z.csv"));  // a folder never matches
    // The times are set by hand, since files written in quick succession could carry the same
    // stamp. At 100, 50 and 0 seconds of age, c.txt is the newest file but fails the mask, so
    // b.csv has to win over a.csv.
    SetModifiedTime(folder + QStringLiteral("a.csv"), now.addSecs(-100));
    SetModifiedTime(folder + QStringLiteral("b.csv"), now.addSecs(-50));
    SetModifiedTime(folder + QStringLiteral("c.txt"), now);

    f.settings.LocalPath = folder + QStringLiteral("*.csv");
    ASSERT_TRUE(f.logic.DownloadFileIfNeed()) << f.logic.LastMessage().toStdString();
    EXPECT_EQ(f.logic.CachedFilePath(), folder + QStringLiteral("b.csv"));
    EXPECT_EQ(f.logic.FileType(), dftCSV);
    EXPECT_TRUE(f.hints.isEmpty());

    f.settings.LocalPath = folder + QStringLiteral("*.xml");
    // A mask without a match is a failure whose message names the whole mask and ends in a line
    // break; the hint shown is that same text.
    EXPECT_FALSE(f.logic.DownloadFileIfNeed());
    EXPECT_EQ(
        f.logic.LastMessage(), QStringLiteral("File is not found: \"%1*.xml\"\r\n").arg(folder));
    EXPECT_EQ(f.hints.last(), f.logic.LastMessage());

    if (geteuid() != 0) {  // root reads every file
        WriteAll(folder + QStringLiteral("locked.csv"), "x");
        // With write permission alone the file is still found by name, so the failure comes from
        // reading it and not from the search.
        QFile::setPermissions(folder + QStringLiteral("locked.csv"), QFileDevice::WriteOwner);
        f.settings.LocalPath = folder + QStringLiteral("locked.csv");
        EXPECT_FALSE(f.logic.DownloadFileIfNeed());
        EXPECT_TRUE(f.logic.LastMessage().startsWith(QLatin1String("Error: ")))
            << f.logic.LastMessage().toStdString();
    }
    // A path made of blanks counts as no path at all.
    f.settings.LocalPath = QStringLiteral("   ");
    EXPECT_FALSE(f.logic.DownloadFileIfNeed());
    EXPECT_EQ(
        f.logic.LastMessage(), QStringLiteral("File name is not specified\nPlease specify it"));

    // Silent: the same answers, no hint.
    const qsizetype shown = f.hints.size();
    f.logic.SetSilentMode(true);
    f.settings.LocalPath = folder + QStringLiteral("*.xml");
    // Silent mode holds back the hint alone: the call still fails and LastMessage() still carries
    // the reason for the caller.
    EXPECT_FALSE(f.logic.DownloadFileIfNeed());
    EXPECT_FALSE(f.logic.LastMessage().isEmpty());
    EXPECT_EQ(f.hints.size(), shown);
}

// Packs each case's members into a fresh archive, imports it and compares the path and content of
// the extracted file. The member's own name contributes nothing but its extension, so a path
// inside the archive cannot choose the place.
TEST(FileSourceLocal, ZipMembersLandUnderTheFixedNameOnly)
{
    struct Case {
        const char* name;
        // Written to the archive in this order. A case that succeeds must keep its supported
        // member last, because the content check compares with members.last().
        QList<QPair<QString, QByteArray>> members;
        bool ok;
        // The file name expected in the data folder; left empty where the import fails.
        QString result;
    };
    const Case cases[] = {
        {"folder, pdf, csv",
            {{QStringLiteral("docs/"), {}}, {QStringLiteral("manual.pdf"), "%PDF"},
                {QStringLiteral("prices/list.csv"), "a;b\r\n"}},
            true, QStringLiteral("last_downloaded_file.csv")},
        {"pdf only", {{QStringLiteral("manual.pdf"), "%PDF"}}, false, {}},
        {"escaping member", {{QStringLiteral("../../escape.csv"), "a;b\r\n"}}, true,
            QStringLiteral("last_downloaded_file.csv")},
        {"xlsm member", {{QStringLiteral("book.xlsm"), "PK"}}, true,
            QStringLiteral("last_downloaded_file.xlsm")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        // The archive lies two folders below "in" on purpose: joined to its folder,
        // "../../escape.csv" would land at in/escape.csv, still inside the fixture's folder, where
        // the check at the end can look for it.
        const QString archive = f.dir.path() + QStringLiteral("/in/deep/er/upload.zip");
        QDir().mkpath(QFileInfo(archive).path());
        {
            // The archive has to be complete before the import opens it, hence Close() and a block
            // that ends the writer's life first.
            TZipWriter writer(archive);
            for (const auto& [name, data] : c.members)
                writer.AddData(name, data);
            writer.Close();
        }
        f.settings.LocalPath = archive;
        EXPECT_EQ(f.logic.DownloadFileIfNeed(), c.ok) << f.logic.LastMessage().toStdString();
        if (c.ok) {
            EXPECT_EQ(f.logic.CachedFilePath(), f.DataDir() + c.result);
            EXPECT_EQ(f.logic.CachedFilePathFromZip(), f.logic.CachedFilePath());
            EXPECT_EQ(ReadAll(f.logic.CachedFilePath()), c.members.last().second);
        } else {
            EXPECT_EQ(f.logic.LastMessage(),
                QStringLiteral("Error: Cannot find supported files in archive"));
        }
        // Nothing beside the archive and nothing above the data folder.
        EXPECT_EQ(QDir(QFileInfo(archive).path()).entryList(QDir::Files),
            QStringList{QStringLiteral("upload.zip")});
        EXPECT_FALSE(QFile::exists(f.dir.path() + QStringLiteral("/in/escape.csv")));
        EXPECT_FALSE(QFile::exists(f.dir.path() + QStringLiteral("/escape.csv")));
    }
}

// Checks three separate ways to tell a file's kind: by content, by name, and by the name a server
// sends in its header.
TEST(FileSourceLocal, FileKindsByNameFirstBytesAndContentDisposition)
{
    TSourceFixture f;
    // The first two entries pass their length along with the bytes. Plain text such as "a;b;c"
    // gives dftNull, and markup needs more than an opening bracket: "<a/>" is taken as XML, "<a"
    // is not. Bytes ahead of "<root/>" do not hide it.
    const struct {
        QByteArray head;
        TDialogFileType type;
    } bytes[] = {{QByteArray("PK\x03\x04rest", 8), dftXLSX},
        {QByteArray("\xD0\xCF\x11\xE0..", 6), dftXLS}, {QByteArray("\xEF\xBB\xBF<root/>"), dftXML},
        {QByteArray("<a/>"), dftXML}, {QByteArray("a;b;c"), dftNull}, {QByteArray("<a"), dftNull}};
    for (const auto& b : bytes) {
        // The probe has no extension, so nothing but its content can decide the answer.
        const QString path = f.DataDir() + QStringLiteral("probe");
        WriteAll(path, b.head);
        EXPECT_EQ(GetFileTypeByFirstBytes(path), b.type) << b.head.toHex().toStdString();
    }
    EXPECT_EQ(GetFileTypeByFirstBytes({}), dftNull);

    // Case and surrounding blanks do not matter. "i.xlsm" gives dftNull here although the archive
    // import above accepts an xlsm member, so the two lists of extensions are not the same.
    const struct {
        const char* name;
        TDialogFileType type;
    } names[] = {{"a.SQL", dftSQL}, {" b.csv ", dftCSV}, {"c.txt", dftTXT}, {"d.xml", dftXML},
        {"e.ods", dftODS}, {"f.xls", dftXLS}, {"g.Xlsx", dftXLSX}, {"h.zip", dftZIP},
        {"i.xlsm", dftNull}, {"price.php", dftNull}, {"noext", dftNull}};
    for (const auto& n : names)
        EXPECT_EQ(GetFileTypeByExtension(QString::fromLatin1(n.name)), n.type) << n.name;

    // The result is a lower-case extension with its dot, or empty for a kind that is not
    // supported. Of two names the filename* form wins: a.zip with b.xml gives ".xml". For
    // "list.csv/.." the last path part counts, and it has no extension.
    const struct {
        const char* header;
        const char* extension;
    } headers[] = {{"attachment; filename*=UTF-8''Preis%20Liste.xlsx", ".xlsx"},
        {"attachment; filename=\"Price List.ODS\"", ".ods"},
        {"attachment; filename=\"../../etc/cron.d/x.sh\"", ""},
        {"attachment; filename=\"list.csv/..\"", ""}, {"inline", ""},
        {"attachment; filename=\"a.zip\"; filename*=UTF-8''b.xml", ".xml"}};
    for (const auto& h : headers)
        EXPECT_EQ(GetExtensionFromContentDisposition(QString::fromLatin1(h.header)),
            QString::fromLatin1(h.extension))
            << h.header;
}

// Each case sets the path box, calls CanSaveFile() and compares the answer, the number of
// overwrite questions, the message and the path that comes out.
TEST(FileSourceLocal, CanSaveFileByCase)
{
    struct Case {
        const char* name;
        QString box;  // "%d" stands for the test's folder
        bool exists;
        bool answer;  // to the question whether to overwrite
        bool ok;
        // Also empty when the user answers No: declining is no error, so the call returns false
        // without a message or a hint.
        QString message;
        QString target;  // "%d" the folder, "%data" the data folder
        int questions;
    };
    // Permission bits do not stop root, so a read-only folder would refuse nothing there; /proc
    // takes no new files even from root.
    const QString readOnly =
        geteuid() == 0 ? QStringLiteral("/proc/tb-export.csv") : QStringLiteral("%d/ro/export.csv");
    const Case cases[] = {
        {"existing, No", QStringLiteral("%d/out.csv"), true, false, false, {}, {}, 1},
        {"existing, Yes", QStringLiteral("%d/out.csv"), true, true, true, {},
            QStringLiteral("%d/out.csv"), 1},
        {"bare name", QStringLiteral("export.csv"), false, false, true, {},
            QStringLiteral("%data/export.csv"), 0},
        {"no extension", QStringLiteral("%d/sub/export"), false, false, true, {},
            QStringLiteral("%d/sub/export.csv"), 0},
        {"invalid name", QStringLiteral("%d/bad|name.csv"), false, false, false,
            QStringLiteral("Filename cannot include incorrect characters"), {}, 0},
        {"blank", QStringLiteral(" "), false, false, false,
            QStringLiteral("File name is not specified\nPlease specify it"), {}, 0},
        {"read-only folder", readOnly, false, false, false,
            QStringLiteral("File you are trying to save to is locked by another process or "
                           "inaccessible."),
            {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSourceFixture f;
        // "%data/" has to be replaced first. "%d" is the beginning of "%data", so the other order
        // would turn "%data/export.csv" into the test folder followed by "ata/export.csv".
        const auto place = [&](QString text) {
            text.replace(QLatin1String("%data/"), f.DataDir());
            text.replace(QLatin1String("%d"), f.dir.path());
            return text;
        };
        QDir().mkpath(f.dir.path() + QStringLiteral("/ro"));
        QFile::setPermissions(
            f.dir.path() + QStringLiteral("/ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        if (c.exists)
            WriteAll(place(c.box), "old");
        int questions = 0;
        // Stands in for the question to the user: it counts the calls, checks that the file named
        // is the one in the box and gives the case's answer.
        f.logic.Hooks().ConfirmOverwrite = [&](const QString& file) {
            ++questions;
            EXPECT_EQ(file, place(c.box));
            return c.answer;
        };
        f.settings.DialogType = stSave;
        f.settings.LocalPath = place(c.box);
        EXPECT_EQ(f.logic.CanSaveFile(), c.ok) << f.logic.LastMessage().toStdString();
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(f.logic.LastMessage(), c.message);
        // A message is shown exactly once, and no message means no hint.
        EXPECT_EQ(f.hints, c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        if (c.ok) {
            EXPECT_EQ(f.logic.CachedFilePath(), place(c.target));
            // The completed path goes back into the settings too, so the box shows "export.csv"
            // with its folder, or "export" with ".csv" added.
            EXPECT_EQ(f.settings.LocalPath, place(c.target));
        }
        // Silent: an existing file is not asked about.
        if (c.exists) {
            // Counted afresh. In the "existing, No" case the hook would refuse, so a true result
            // shows that it was not consulted.
            questions = 0;
            f.logic.SetSilentMode(true);
            EXPECT_TRUE(f.logic.CanSaveFile());
            EXPECT_EQ(questions, 0);
        }
        // Gives the owner write permission back before the fixture goes.
        QFile::setPermissions(f.dir.path() + QStringLiteral("/ro"),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

TEST(FileSourceLocal, CharsetAndTypeOfTheCachedFile)
{
    TSourceFixture f;
    const QString path = f.DataDir() + QStringLiteral("u16.csv");
    // The literal is in two parts because "\xFE" directly followed by "a" would be read as one
    // longer hex escape. The length, 2 + 6 = 8, is passed because the text holds zero bytes, at
    // which QByteArray would otherwise stop.
    WriteAll(path,
        QByteArray("\xFF\xFE"
                   "a\0;\0b\0",
            8));
    f.settings.LocalPath = path;
    ASSERT_TRUE(f.logic.DownloadFileIfNeed());
    EXPECT_EQ(f.logic.FileCharset(), fcsUnicode);
    EXPECT_EQ(f.logic.CachedFileType(), dftCSV);
    // A charset chosen in the settings outranks what the file's bytes say.
    f.settings.Charset = fcsAnsi;
    EXPECT_EQ(f.logic.FileCharset(), fcsAnsi);
    f.settings.Charset = fcsAuto;
    // When saving, automatic choice means UTF-8, even though the cached file is still the UTF-16
    // one.
    f.settings.DialogType = stSave;
    EXPECT_EQ(f.logic.FileCharset(), fcsUtf8);

    f.settings.DialogType = stOpen;
    // Takes the state to compare with; after it a change of the charset alone is enough to count
    // as changed.
    f.logic.SaveSettignsStateForCompare();
    EXPECT_FALSE(f.logic.IsSetingsWasChanged());
    f.settings.Charset = fcsUtf8;
    EXPECT_TRUE(f.logic.IsSetingsWasChanged());
}

}  // namespace

}  // namespace tb::sourcestest
