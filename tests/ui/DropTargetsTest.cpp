// File drop targets through Qt drag and drop: one drop event per drop with
// every dropped file, the virtual files of a mail or browser drag, and the
// target changing or going away.

#include "platform/widgets/KqDragDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tb {

namespace {

// Sends a drag over and a drop of AData on ATarget, as the window system
// does; true when the target took the drop.
bool Drop(QWidget* ATarget, QMimeData* AData)
{
    const QPointF at(5, 5);
    QDragEnterEvent enter(
        at.toPoint(), Qt::CopyAction | Qt::LinkAction, AData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ATarget, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction | Qt::LinkAction, AData, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(ATarget, &drop);
    return drop.isAccepted();
}

std::unique_ptr<QMimeData> FileUrls(const QStringList& AFiles)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& file : AFiles)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    return data;
}

std::unique_ptr<QMimeData> Attachment(const QString& AName, const QByteArray& AContents)
{
    auto data = std::make_unique<QMimeData>();
    TVirtualFileDataFormat format;
    format.SetFileName(AName);
    format.SetFileStream(AContents);
    format.AssignTo(*data);
    return data;
}

class DropTargetsTest : public ::testing::Test {
protected:
    QStringList Files(int ACount)
    {
        QStringList files;
        for (int i = 1; i <= ACount; ++i)
            files << dir.filePath(QStringLiteral("picture %1.png").arg(i));
        return files;
    }
    QTemporaryDir dir;
    QWidget target;
    QList<QStringList> drops;
};

TEST_F(DropTargetsTest, ThreeDroppedFilesGiveOneDropEventWithTheThreeFiles)
{
    TKqDragDropFiles files;
    files.OnDropFiles = [this](QObject*, const QStringList& AFiles) { drops << AFiles; };
    files.SetTarget(&target);
    EXPECT_TRUE(target.acceptDrops());

    const auto data = FileUrls(Files(3));
    EXPECT_TRUE(Drop(&target, data.get()));
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops.first(), Files(3));

    // A drag with no file (a web link) is not taken.
    QMimeData link;
    link.setUrls({QUrl(QStringLiteral("https://shop.example/a.png"))});
    EXPECT_FALSE(Drop(&target, &link));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(DropTargetsTest, ASecondTargetTakesOverAndAFreedTargetLeaves)
{
    TKqDragDropFiles files;
    files.OnDropFiles = [this](QObject*, const QStringList& AFiles) { drops << AFiles; };
    files.SetTarget(&target);
    QWidget second;
    files.SetTarget(&second);
    EXPECT_FALSE(target.acceptDrops());
    const auto data = FileUrls(Files(1));
    EXPECT_FALSE(Drop(&target, data.get()));
    EXPECT_TRUE(Drop(&second, data.get()));
    EXPECT_EQ(drops.size(), 1);

    {
        auto gone = std::make_unique<QWidget>();
        files.SetTarget(gone.get());
    }
    EXPECT_EQ(files.Target(), nullptr);
    files.SetTarget(&target);
    EXPECT_TRUE(Drop(&target, data.get()));
    EXPECT_EQ(drops.size(), 2);
}

TEST_F(DropTargetsTest, VirtualFilesComeWithNameAndContentsAndRealFilesWinOverThem)
{
    TVirtualFileDropTarget virtualTarget;
    QList<QPair<QString, QByteArray>> virtualDrops;
    virtualTarget.OnDropFiles = [this](QObject*, const QStringList& AFiles) { drops << AFiles; };
    virtualTarget.OnVirtualFileDropped = [&](const QString& AName, const QByteArray& AContents) {
        virtualDrops.append({AName, AContents});
    };
    virtualTarget.SetTarget(&target);

    // A mail attachment: only a name and the contents.
    auto mail = Attachment(QStringLiteral("invoice 7.pdf"), QByteArray("%PDF-1.4 ..."));
    EXPECT_TRUE(Drop(&target, mail.get()));
    ASSERT_EQ(virtualDrops.size(), 1);
    EXPECT_EQ(virtualDrops.first().first, QStringLiteral("invoice 7.pdf"));
    EXPECT_EQ(virtualDrops.first().second, QByteArray("%PDF-1.4 ..."));
    EXPECT_TRUE(drops.isEmpty());

    // Two real files with a virtual one: the real files.
    auto both = FileUrls(Files(2));
    TVirtualFileDataFormat extra;
    extra.SetFileName(QStringLiteral("x.bin"));
    extra.SetFileStream("x");
    extra.AssignTo(*both);
    EXPECT_TRUE(Drop(&target, both.get()));
    EXPECT_EQ(drops, QList<QStringList>{Files(2)});
    EXPECT_EQ(virtualDrops.size(), 1);

    // One real file with a virtual one: the virtual file.
    auto one = FileUrls(Files(1));
    extra.AssignTo(*one);
    EXPECT_TRUE(Drop(&target, one.get()));
    EXPECT_EQ(virtualDrops.size(), 2);
    EXPECT_EQ(virtualDrops.last().first, QStringLiteral("x.bin"));
    EXPECT_EQ(drops.size(), 1);
}

TEST_F(DropTargetsTest, AVirtualFileNameCarriesNoFolders)
{
    // A source cannot choose where a dropped file goes.
    for (const QString& name : {QStringLiteral("../../.bashrc"),
             QStringLiteral("C:\\Windows\\evil.dll"), QStringLiteral("/etc/passwd")}) {
        auto data = Attachment(name, "data");
        TVirtualFileDataFormat format;
        ASSERT_TRUE(format.Assign(*data)) << name.toStdString();
        EXPECT_FALSE(format.FileName().contains(QLatin1Char('/'))) << name.toStdString();
        EXPECT_FALSE(format.FileName().contains(QLatin1Char('\\'))) << name.toStdString();
    }
    auto dots = Attachment(QStringLiteral(".."), "data");
    TVirtualFileDataFormat format;
    EXPECT_FALSE(format.Assign(*dots));
    // The ANSI descriptor is read when the wide one is missing.
    QMimeData ansi;
    ansi.setData(TVirtualFileDataFormat::kFileGroupDescriptor,
        TVirtualFileDataFormat::MakeDescriptor(QStringLiteral("photo.jpg"), false));
    ansi.setData(TVirtualFileDataFormat::kFileContents, "jpeg");
    ASSERT_TRUE(format.Assign(ansi));
    EXPECT_EQ(format.FileName(), QStringLiteral("photo.jpg"));
    EXPECT_FALSE(format.NeedsData());
}

}  // namespace

}  // namespace tb
