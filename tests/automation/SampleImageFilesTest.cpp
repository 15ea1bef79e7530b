// The sample shop's pictures and the image cache, as the program registers
// them at start: emptying the cache puts the pictures the program carries
// back into the sandbox profile's folder, and the start-up sweep leaves
// them there however old they are.

#include "automation/SampleDatabaseFiles.h"
#include "foundation/ScopeGuard.h"
#include "transfer/ImageCache.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

#include <gtest/gtest.h>

namespace tb {

namespace {

QStringList SampleImageFilesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size());
    files.sort();
    return files;
}

TEST(SampleImageFiles, EmptiedCacheGetsThemBackAndTheSweepKeepsThem)
{
    test::PrivateSettingsHome home;
    TCustomManagerSettings& settings = ManagerSettings();
    const QString sandbox = settings.GetSandboxConfigItem()->Name();
    settings.AddConfigItem(QStringLiteral("Shop"));
    RegisterSampleImageFiles();
    const TScopeExit unregister([] { SetSampleImageFiles(nullptr); });

    const QStringList carried = SampleImageFilesUnder(QStringLiteral(":/SampleDatabaseFiles/"));
    ASSERT_FALSE(carried.isEmpty());
    const QString root = home.path() + QStringLiteral("/ImageCache/");
    {
        TCacheImageList cache(root);
        cache.SetCurrentImageDir(root + QStringLiteral("Shop"));
        ASSERT_TRUE(cache.AddImageToList(QStringLiteral("catalog/a.jpg"), QByteArray("a"), true));
        cache.ClearWithDeleting();
    }
    EXPECT_EQ(SampleImageFilesUnder(root).size(), carried.size());  // the shop's copy went
    EXPECT_EQ(SampleImageFilesUnder(root + sandbox + u'/'), carried);

    for (const QString& file : SampleImageFilesUnder(root)) {
        QFile f(root + file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(
            QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime);
    }
    TCacheImageList swept(root);
    EXPECT_EQ(SampleImageFilesUnder(root + sandbox + u'/'), carried);
}

}  // namespace

}  // namespace tb
