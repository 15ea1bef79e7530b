// File and folder helpers on a real folder tree.
#include "app/FileHelpers.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

using namespace KqFiles;

namespace {

// Three visible .log files lie at depths zero, one and two, a fourth sits in a dot folder, and
// b.txt matches no *.log mask. The counts in the tests rest on this set. The temporary folder is
// deleted together with the object.
class Tree {
public:
    Tree()
    {
        for (const char* path :
            {"a.log", "b.txt", "sub/c.log", "sub/deeper/d.log", ".hidden/e.log"})
            touch(QString::fromLatin1(path));
    }
    QString root() const { return dir_.path(); }
    // Missing parent folders are created first, because opening a file for writing does not create
    // them. The file itself stays empty.
    void touch(const QString& path)
    {
        const QString full = root() + u'/' + path;
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

private:
    QTemporaryDir dir_;
};

}  // namespace

TEST(FileHelpers, ListingSkipsDotFoldersAndKeepsTheNameForm)
{
    Tree tree;
    // The second argument chooses between bare names and full paths, the third whether subfolders
    // are searched. The folder .hidden is missing in either case.
    EXPECT_EQ(ListFolders(tree.root(), false, false), QStringList{QStringLiteral("sub")});
    EXPECT_EQ(ListFolders(tree.root(), false, true),
        (QStringList{QStringLiteral("sub"), QStringLiteral("deeper")}));
    EXPECT_EQ(
        ListFolders(tree.root(), true, true).last(), tree.root() + QStringLiteral("/sub/deeper"));

    EXPECT_EQ(ListFiles(QStringLiteral("*.log"), tree.root(), false, false),
        QStringList{QStringLiteral("a.log")});
    // The result is sorted since the order of the listing is not part of what is tested.
    QStringList all = ListFiles(QStringLiteral("*.log"), tree.root(), true, true);
    all.sort();
    EXPECT_EQ(all,
        (QStringList{tree.root() + QStringLiteral("/a.log"),
            tree.root() + QStringLiteral("/sub/c.log"),
            tree.root() + QStringLiteral("/sub/deeper/d.log")}));
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ListFiles(QStringLiteral("*"), tree.root() + QStringLiteral("/none"), true, true)
                    .isEmpty());
}

TEST(FileHelpers, DeleteOldFilesGoesByCreationDate)
{
    Tree tree;
    // The files have just been created, so a limit of yesterday spares them all. The later calls
    // set the limit five seconds ahead, which makes every file old enough.
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), tree.root(), true, past), 0);
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), tree.root(), false,
                  QDateTime::currentDateTime().addSecs(5)),
        1);
    // Two remain for this search, c.log and d.log: a.log went with the call before, and e.log is
    // passed over in its dot folder.
    EXPECT_EQ(DeleteOldFiles(QStringLiteral("*.log"), tree.root(), true,
                  QDateTime::currentDateTime().addSecs(5)),
        2);
    EXPECT_TRUE(QFile::exists(tree.root() + QStringLiteral("/.hidden/e.log")));
    EXPECT_TRUE(QFile::exists(tree.root() + QStringLiteral("/b.txt")));
}

TEST(FileHelpers, CopyDeleteAndClear)
{
    Tree tree;
    QTemporaryDir target;
    // A folder is copied under its own name into the target, which is why the file is found below
    // /sub.
    EXPECT_TRUE(ShellCopyFiles(tree.root() + QStringLiteral("/sub"), target.path()));
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/sub/deeper/d.log")));
    // With a mask the matching files go straight into the target folder, which did not exist
    // before this call.
    EXPECT_TRUE(ShellCopyFiles(
        tree.root() + QStringLiteral("/*.log"), target.path() + QStringLiteral("/logs")));
    EXPECT_TRUE(QFile::exists(target.path() + QStringLiteral("/logs/a.log")));
    EXPECT_FALSE(ShellCopyFiles(tree.root() + QStringLiteral("/missing"), target.path()));

    EXPECT_FALSE(ShellClearFolder(tree.root() + QStringLiteral("/missing"), false));
    EXPECT_TRUE(ShellClearFolder(target.path(), false));
    // Hidden entries are included in the check, so a leftover dot file would count.
    EXPECT_TRUE(
        QDir(target.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // Deleting removes the folder itself along with its content, whereas clearing is checked only
    // for leaving nothing inside.
    EXPECT_TRUE(ShellDeleteFolder(tree.root() + QStringLiteral("/sub")));
    EXPECT_FALSE(QFileInfo::exists(tree.root() + QStringLiteral("/sub")));
}

}  // namespace tb
