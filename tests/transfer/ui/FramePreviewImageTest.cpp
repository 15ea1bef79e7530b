// The picture preview frame and the viewer window offscreen, driven by the
// wheel, keys, clicks and drops as a user drives them: the fitted view on
// the checkerboard, zooming around the mouse within its limits, "Zoom
// Origin", panning, drops of files and of image data, saving by the chosen
// extension, and the viewer's full screen, close and navigation.

#include "transfer/ui/FramePreviewImage.h"
#include "transfer/ui/ImagePreview.h"

#include "importexport/formats/FormatsTestSupport.h"
#include "support/QStringPrinter.h"
#include "ui/ImageViewerService.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

namespace tb::transferuitest {

namespace {

using namespace Qt::StringLiterals;

// Four coloured quarters, so a sampled pixel tells which part is drawn.
QImage QuarteredPicture(int AWidth, int AHeight)
{
    // The image memory starts uninitialised, so the four rectangles must cover every pixel. The
    // right and bottom ones take the remainder of the halving: a width of 5 gives 2 and 3 columns,
    // with no gap.
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, AWidth / 2, AHeight / 2, Qt::red);
    painter.fillRect(AWidth / 2, 0, AWidth - AWidth / 2, AHeight / 2, Qt::green);
    painter.fillRect(0, AHeight / 2, AWidth / 2, AHeight - AHeight / 2, Qt::blue);
    painter.fillRect(
        AWidth / 2, AHeight / 2, AWidth - AWidth / 2, AHeight - AHeight / 2, Qt::yellow);
    return image;
}

// Encodes in memory through a buffer that writes straight into the returned array. The result of
// save is not checked, so a format without a writer gives an empty or incomplete array.
QByteArray Encoded(const QImage& AImage, const char* AFormat)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    AImage.save(&buffer, AFormat);
    return data;
}

// ADelta is in eighths of a degree, so 120 is one notch and a positive value turns away from the
// user. sendEvent delivers at once, which lets a test check the result on its next line and lets
// the event live on the stack.
void SendWheel(QWidget* AViewport, const QPoint& AAt, int ADelta)
{
    QWheelEvent wheel(QPointF(AAt), QPointF(AViewport->mapToGlobal(AAt)), QPoint(),
        QPoint(0, ADelta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(AViewport, &wheel);
}

// AData stays with the caller, who deletes it after the call; both events only point to it.
void SendDrop(QWidget* AViewport, QMimeData* AData)
{
    const QPoint at = AViewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
    // The enter event has to go first: QApplication remembers the widget that accepts it and hands
    // the drop to that widget. Without an accepted enter the drop reaches nobody, just as in a
    // real drag.
    QApplication::sendEvent(AViewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, AData, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(AViewport, &drop);
}

class FramePreviewImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Window.resize(402, 302);
        Frame = TFramePreviewImage::CreateFrame(&Window);
        ASSERT_NE(Frame, nullptr);
        Window.show();
        // Keys and shortcuts reach only the active window, so each test starts with the window
        // shown and active.
        QApplication::setActiveWindow(&Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }
    // Mouse, wheel and drop events go to the viewport, not to the scroll area around it, and the
    // positions in the tests are in its coordinates.
    QWidget* Area() const { return Frame->PreviewBox()->viewport(); }
    // The drawing area is exactly AWidth x AHeight pixels.
    void SizeArea(int AWidth, int AHeight)
    {
        // The window grows by what the area still lacks, so the borders around the area need not
        // be known. The layout follows only once the events are processed. A failed ASSERT here
        // leaves this helper, not the test that called it.
        Window.resize(Window.size() + QSize(AWidth, AHeight) - Area()->size());
        QApplication::processEvents();
        ASSERT_EQ(Area()->size(), QSize(AWidth, AHeight));
    }
    QString File(const QString& AName) const { return Folder.filePath(AName); }
    QImage Drawn() const { return Area()->grab().toImage(); }

    // Members are destroyed in reverse order, so the window goes before the folder its pictures
    // were read from. Frame is a plain pointer that the fixture does not delete.
    QTemporaryDir Folder;
    test::FormatsTestWindow Window;
    TFramePreviewImage* Frame = nullptr;
};

TEST_F(FramePreviewImage, FitsThePictureCentredAndTheWheelZoomsFromTheFittedScale)
{
    SizeArea(400, 300);
    Frame->SetPicture({QuarteredPicture(2000, 1000), "png"});
    // A zoom of 0 stands for the fitted view and is not a scale. The fitted scale here is the
    // smaller of 400/2000 and 300/1000, which is 0.2: the picture becomes 400 x 200 and leaves
    // (300 - 200) / 2 = 50 pixels above and below.
    EXPECT_EQ(Frame->Zoom(), 0.0f);
    EXPECT_EQ(Frame->PreviewBox()->PictureRect(), QRect(0, 50, 400, 200));
    EXPECT_EQ(Frame->lbImageSize()->text(), u"Image Size: 2000 X 1000"_s);
    EXPECT_EQ(Frame->lbImageSize()->toolTip(), Frame->lbImageSize()->text());
    // The bands above and below are the checkerboard, the picture between.
    const QImage drawn = Drawn();
    // The bands are rows 0 to 49 and 250 to 299. The samples agree with squares of 8 pixels: x = 1
    // and x = 9 lie in neighbouring squares of different colour, and y = 290 falls in row 36, an
    // even one like row 0.
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(9, 1), QColor(0xC0C0C0));
    EXPECT_EQ(drawn.pixelColor(1, 290), QColor(Qt::white));
    // Back in picture coordinates (50, 75) is (250, 125), in the red quarter, and (350, 225) is
    // (1750, 875), in the yellow one.
    EXPECT_EQ(drawn.pixelColor(50, 75), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(350, 225), QColor(Qt::yellow));

    // One notch multiplies the fitted 0.2 by 1.25, not the stored 0. The result is 0.25, or 500 x
    // 250 pixels.
    SendWheel(Area(), QPoint(200, 150), 120);
    EXPECT_FLOAT_EQ(Frame->Zoom(), 0.25f);
    EXPECT_EQ(Frame->lbImageSize()->text(), u"Image Size: 2000 X 1000\nZoom: 25.0 %"_s);
    // From the fitted view the zoomed picture starts at the top-left corner.
    EXPECT_EQ(Frame->PreviewBox()->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(Frame->PreviewBox()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(Frame->PreviewBox()->PictureRect().size(), QSize(500, 250));
    // The step back is 0.25 x 0.8 = 0.2. The scale equals the fitted one, yet the zoom is now an
    // explicit 0.2 and no longer the 0 of the fitted view.
    SendWheel(Area(), QPoint(200, 150), -120);
    EXPECT_FLOAT_EQ(Frame->Zoom(), 0.2f);
    // A new picture returns to the fitted view.
    Frame->SetPicture({QuarteredPicture(300, 300), "png"});
    EXPECT_EQ(Frame->Zoom(), 0.0f);
    EXPECT_EQ(Frame->lbImageSize()->text(), u"Image Size: 300 X 300"_s);
    // A height of 300 fits exactly at scale 1, so only the width leaves room: (400 - 300) / 2 = 50
    // on the left.
    EXPECT_EQ(Frame->PreviewBox()->PictureRect(), QRect(50, 0, 300, 300));
}

TEST_F(FramePreviewImage, ZoomingKeepsThePointUnderTheMouseAndStopsAtItsLimits)
{
    SizeArea(400, 300);
    Frame->SetPicture({QuarteredPicture(2000, 1000), "png"});
    Frame->SetZoom(1);
    QScrollBar* horizontal = Frame->PreviewBox()->horizontalScrollBar();
    QScrollBar* vertical = Frame->PreviewBox()->verticalScrollBar();
    // At zoom 1 a scroll position is a picture coordinate, so the scroll of (100, 50) plus the
    // mouse at (200, 150) gives the point that must stay in place.
    horizontal->setValue(100);
    vertical->setValue(50);
    const QSize client = Area()->size();
    const QPoint mouse(200, 150);
    // Picture point under the mouse: (300, 200) of 2000 x 1000.
    Frame->ZoomAtPoint(mouse, 2);
    EXPECT_FLOAT_EQ(Frame->Zoom(), 2.0f);
    // At zoom 2 the picture is 4000 x 2000 and the point moves to (600, 400). Taking off the mouse
    // position gives the new scroll values, 400 and 250.
    EXPECT_EQ(horizontal->value(), 4000 * 300 / 2000 - mouse.x());
    EXPECT_EQ(vertical->value(), 2000 * 200 / 1000 - mouse.y());
    // The area must keep its size between the two zooms, or the point under the mouse would be
    // worked out against another viewport.
    EXPECT_EQ(Area()->size(), client);

    struct TCase {
        const char* name;
        float set;
        float expected;
    };
    // The range is 1/128 to 128. A negative value is clamped to the smallest zoom like any value
    // that is too low, while exactly 0 passes through because it selects the fitted view.
    const TCase limits[] = {
        {"above the largest", 500.0f, 128.0f},
        {"below the smallest", 0.001f, 0.0078125f},
        {"negative", -3.0f, 0.0078125f},
        {"fitted", 0.0f, 0.0f},
    };
    for (const TCase& c : limits) {
        SCOPED_TRACE(c.name);
        // Each case starts from 0.5, which none of them expects, so a call that changed nothing
        // would fail instead of passing on the previous case's value.
        Frame->SetZoom(0.5f);
        Frame->SetZoom(c.set);
        EXPECT_FLOAT_EQ(Frame->Zoom(), c.expected);
    }
    // The buttons zoom in steps of 1.25 and 0.8 up to the same limits.
    Frame->SetZoom(64);
    // The steps from 64 are 80, 100, 125, then 156.25 cut to 128, and the fifth press stays there.
    // Going down, 0.01 becomes 0.008, the next step of 0.0064 is cut to 1/128, and the rest change
    // nothing.
    for (int i = 0; i < 5; ++i)
        Frame->aZoomIn()->trigger();
    EXPECT_FLOAT_EQ(Frame->Zoom(), 128.0f);
    EXPECT_EQ(Frame->lbImageSize()->text(), u"Image Size: 2000 X 1000\nZoom: 12800.0 %"_s);
    Frame->SetZoom(0.01f);
    for (int i = 0; i < 5; ++i)
        Frame->aZoomOut()->trigger();
    EXPECT_FLOAT_EQ(Frame->Zoom(), 0.0078125f);
    // At 128 only the visible part is scaled: drawing stays possible.
    Frame->SetZoom(128);
    // The whole picture at this zoom would be 256000 x 128000 pixels, about 131 GB at four bytes
    // each, so scaling it in one piece is out of the question.
    EXPECT_EQ(Drawn().size(), client);
}

TEST_F(FramePreviewImage, ZoomOriginTogglesBetweenTheOwnSizeAndTheFittedView)
{
    SizeArea(400, 300);
    Frame->SetPicture({QuarteredPicture(2000, 1000), "png"});
    QAction* origin = Frame->aZoomOrigin();
    // Its key, as the user presses it over the picture.
    Frame->PreviewBox()->setFocus();
    QTest::keyClick(Frame->PreviewBox(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(Frame->Zoom(), 1.0f);
    EXPECT_TRUE(origin->isChecked());
    // Either state will do, since both show the button as pressed in.
    EXPECT_TRUE(Frame->btOriginalSize()->isDown() || Frame->btOriginalSize()->isChecked());
    // The picture already has its own size, so the same action now leads back to the fitted view.
    // What it does depends on the zoom at that moment: from 1 it goes to 0, from anything else to
    // 1.
    QTest::mouseClick(Frame->btOriginalSize(), Qt::LeftButton);
    EXPECT_EQ(Frame->Zoom(), 0.0f);
    EXPECT_FALSE(origin->isChecked());
    // From any other zoom it shows the own size.
    Frame->SetZoom(0.5f);
    EXPECT_FALSE(origin->isChecked());
    origin->trigger();
    EXPECT_FLOAT_EQ(Frame->Zoom(), 1.0f);
    EXPECT_TRUE(origin->isChecked());
    // A wheel step away from 1 unchecks it.
    SendWheel(Area(), QPoint(10, 10), 120);
    EXPECT_FALSE(origin->isChecked());
}

TEST_F(FramePreviewImage, DraggingPansTheZoomedPictureWithTheHandCursors)
{
    SizeArea(400, 300);
    Frame->SetPicture({QuarteredPicture(2000, 1000), "png"});
    Frame->SetZoom(1);
    QScrollBar* horizontal = Frame->PreviewBox()->horizontalScrollBar();
    QScrollBar* vertical = Frame->PreviewBox()->verticalScrollBar();
    // Both values leave room to scroll in either direction, so no limit of the scroll bars can
    // hide part of the movement.
    horizontal->setValue(500);
    vertical->setValue(300);
    QTest::mousePress(Area(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(Frame->MouseState(), TFramePreviewImage::TMouseState::msDragging);
    EXPECT_EQ(Area()->cursor().shape(), Qt::ClosedHandCursor);
    // The event is built by hand so that it names no changed button but lists the left one as
    // held, as a move during a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(150, 120),
        QPointF(Area()->mapToGlobal(QPoint(150, 120))), Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(Area(), &move);
    // The mouse went 50 to the left and 30 up. The picture follows it, so the scroll values rise
    // by the same amounts: 500 + 50 and 300 + 30.
    EXPECT_EQ(horizontal->value(), 550);
    EXPECT_EQ(vertical->value(), 330);
    QTest::mouseRelease(Area(), Qt::LeftButton, {}, QPoint(150, 120));
    EXPECT_EQ(Frame->MouseState(), TFramePreviewImage::TMouseState::msNormal);
    EXPECT_EQ(Area()->cursor().shape(), Qt::OpenHandCursor);
    // Moving without the button pressed pans nothing.
    QApplication::sendEvent(Area(), &move);
    EXPECT_EQ(horizontal->value(), 550);
}

TEST_F(FramePreviewImage, DropsPassPictureFilesAndSaveImageDataUnderABaseName)
{
    // One entry for each call of the handler, so the tests can tell a call with several files from
    // several calls, and no call from a call with an empty list.
    QList<QStringList> received;
    // Without a handler nothing is taken.
    EXPECT_FALSE(Area()->acceptDrops());
    Frame->SetOnAssignDropFile([&](const QStringList& AFiles) { received.append(AFiles); });
    // Setting the handler is what switches drops on; the viewport refused them a moment ago.
    EXPECT_TRUE(Area()->acceptDrops());
    const QImage picture = QuarteredPicture(40, 20);
    ASSERT_TRUE(picture.save(File(u"shoe.png"_s), "PNG"));
    QFile text(File(u"notes.txt"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    // Clears the earlier calls, drops, and frees the data that SendDrop leaves to its caller. The
    // handler has run by the time the events return, so the copy handed back is complete.
    const auto drop = [&](QMimeData* AData) {
        received.clear();
        SendDrop(Area(), AData);
        delete AData;
        return received;
    };
    auto* files = new QMimeData;
    files->setUrls(
        {QUrl::fromLocalFile(File(u"notes.txt"_s)), QUrl::fromLocalFile(File(u"shoe.png"_s))});
    // The text file is filtered out and the picture still arrives, in a single call.
    EXPECT_EQ(drop(files), QList<QStringList>{{File(u"shoe.png"_s)}});
    auto* onlyText = new QMimeData;
    onlyText->setUrls({QUrl::fromLocalFile(File(u"notes.txt"_s))});
    // With no picture among the files the handler is not called at all, not even with an empty
    // list.
    EXPECT_TRUE(drop(onlyText).isEmpty());

    // Image data without a name: a name of 32 hex digits and the extension
    // of its content, in the run's private folder.
    auto* jpeg = new QMimeData;
    jpeg->setData(u"image/jpeg"_s, Encoded(picture, "JPEG"));
    const QList<QStringList> unnamed = drop(jpeg);
    // These two stop the test before first() is called on an empty list.
    ASSERT_EQ(unnamed.size(), 1);
    ASSERT_EQ(unnamed.first().size(), 1);
    const QFileInfo saved(unnamed.first().first());
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}\\.jpg$"_s).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    EXPECT_EQ(saved.absolutePath(), QDir(TFramePreviewImage::DroppedDataFolder()).absolutePath());
    EXPECT_FALSE(QImage(saved.filePath()).isNull());
    // The mask keeps the read bits of the group and of all others; both must be clear, so only the
    // owner can list the dropped pictures.
    EXPECT_EQ(QFile::permissions(saved.absolutePath()) & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());

    // A name from another program keeps only its base name; the extension
    // follows the content; data of no known kind is left alone.
    struct TCase {
        const char* name;
        QByteArray data;
        const char* savedAs;  // empty: nothing passed on
    };
    // In the first case the folders go and "job" remains, and the PNG content turns .jpg into
    // .png. Backslashes separate folders too. The name ".." has no base name to keep, so only its
    // extension is checked.
    const TCase named[] = {
        {"../../etc/cron.d/job.jpg", Encoded(picture, "PNG"), "job.png"},
        {"C:\\Users\\me\\Pictures\\logo.gif", Encoded(picture, "BMP"), "logo.bmp"},
        {"..", Encoded(picture, "PNG"), nullptr},
        {"readme.txt", QByteArray("plain text"), ""},
    };
    for (const TCase& c : named) {
        SCOPED_TRACE(c.name);
        received.clear();
        Frame->VirtualFileDropped(QString::fromUtf8(c.name), c.data);
        // The pointer is tested before it is read, because null is one of the allowed values.
        if (c.savedAs && !*c.savedAs) {
            EXPECT_TRUE(received.isEmpty());
            continue;
        }
        ASSERT_EQ(received.size(), 1);
        const QFileInfo file(received.first().first());
        // Whatever folders the given name contains, the file must land directly in the folder for
        // dropped data.
        EXPECT_EQ(
            file.absolutePath(), QDir(TFramePreviewImage::DroppedDataFolder()).absolutePath());
        if (c.savedAs)
            EXPECT_EQ(file.fileName(), QString::fromUtf8(c.savedAs));
        else
            EXPECT_TRUE(file.fileName().endsWith(u".png"_s)) << file.fileName().toStdString();
        QFile content(file.filePath());
        ASSERT_TRUE(content.open(QIODevice::ReadOnly));
        // The bytes are written as they came, without being decoded and encoded again.
        EXPECT_EQ(content.readAll(), c.data);
    }
}

TEST_F(FramePreviewImage, SavingProposesTheNameAndWritesTheFormatOfTheChosenExtension)
{
    // The lambda runs at once as the argument: it writes the JPEG and returns its path, so the
    // file exists before it is read.
    Frame->SetPicture(ReadPreviewPicture([&] {
        const QString file = File(u"source.jpg"_s);
        QuarteredPicture(64, 32).save(file, "JPEG");
        return file;
    }()));
    ASSERT_EQ(Frame->Picture().kind, QByteArray("jpg"));
    // With no name set, the proposal is "logo" with the extension of the picture's own kind.
    EXPECT_EQ(Frame->ImageFileName(), u"logo.jpg"_s);
    struct TCase {
        const char* name;  // the frame's ImageFileName
        const char* proposed;
        const char* chosen;
        const char* writtenAs;  // the file's content by its signature
    };
    // The proposed name drops the folders, whether split by slashes or backslashes. The written
    // format follows the chosen extension, and an extension that is not known falls back to the
    // picture's own kind, here jpg.
    const TCase cases[] = {
        {"", "logo.jpg", "copy.png", "png"},
        {"catalog/demo/shoe.jpg", "shoe.jpg", "copy.bmp", "bmp"},
        {"C:\\pictures\\boot.jpg", "boot.jpg", "copy.jpeg", "jpg"},
        {"catalog/a.jpg", "a.jpg", "copy.gif", "gif"},
        {"catalog/a.jpg", "a.jpg", "copy.unknown", "jpg"},
    };
    test::TScriptedQuestions& questions = Window.questions();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.chosen);
        Frame->SetImageFileName(QString::fromUtf8(c.name));
        questions.saveFiles = {File(QString::fromUtf8(c.chosen))};
        Frame->SaveImageToFile();
        const QList<test::TScriptedQuestions::TAsked> asked = questions.asked(u"PickSaveFile"_s);
        ASSERT_FALSE(asked.isEmpty());
        // The list of questions grows with each round, so the last entry is the current one. Its
        // second argument is the proposed name, and value() gives an empty result instead of
        // failing if it is absent.
        EXPECT_EQ(asked.last().arguments.value(1), QString::fromUtf8(c.proposed));
        QFile written(File(QString::fromUtf8(c.chosen)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray head = written.read(2);
        // The first two bytes are enough to tell the four formats apart. The check reads the
        // content because the extension alone would not show whether the picture was converted.
        const QByteArray kind = head.startsWith("\x89P") ? "png"
            : head.startsWith("BM")                      ? "bmp"
            : head.startsWith("GI")                      ? "gif"
            : head.startsWith("\xFF\xD8")                ? "jpg"
                                                         : "other";
        EXPECT_EQ(kind, QByteArray(c.writtenAs));
        // Two bytes were already read, so the file is rewound before the whole of it is decoded.
        written.seek(0);
        EXPECT_EQ(QImage::fromData(written.readAll()).size(), QSize(64, 32));
    }
    // Cancelled: nothing is written.
    const int before = int(QDir(Folder.path()).entryList(QDir::Files).size());
    Frame->SaveImageToFile();
    EXPECT_EQ(int(QDir(Folder.path()).entryList(QDir::Files).size()), before);
}

TEST_F(FramePreviewImage, TheRefreshButtonShowsOnlyWithItsActionAndTheButtonsSitAtTheBottom)
{
    SizeArea(400, 300);
    EXPECT_TRUE(Frame->btForceRefresh()->isHidden());
    int clicks = 0;
    Frame->SetOnForceRefreshClick([&](TFramePreviewImage* ASender) {
        EXPECT_EQ(ASender, Frame);
        ++clicks;
    });
    EXPECT_FALSE(Frame->btForceRefresh()->isHidden());
    QTest::mouseClick(Frame->btForceRefresh(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // An empty handler takes the button away again, so its visibility follows the handler in both
    // directions.
    Frame->SetOnForceRefreshClick({});
    EXPECT_TRUE(Frame->btForceRefresh()->isHidden());
    // The row of buttons: 29 pixels above the panel's bottom, 5 apart.
    const int height = Frame->PanelMain()->contentsRect().height();
    // A button of 24 pixels and a gap of 5 make a step of 29: the row runs 5, 34, 63, and the same
    // step separates the refresh and preview buttons. The offset of 29 from the bottom is a
    // button's height plus that gap.
    EXPECT_EQ(Frame->btOriginalSize()->geometry(), QRect(5, height - 29, 24, 24));
    EXPECT_EQ(Frame->bZoomIn()->x(), 34);
    EXPECT_EQ(Frame->bZoomOut()->x(), 63);
    EXPECT_EQ(Frame->btPreview()->x(), Frame->btForceRefresh()->x() + 29);
    EXPECT_EQ(Frame->lbImageSize()->pos(), QPoint(5, 5));
}

// --- The viewer window -------------------------------------------------------------------------

class ImagePreviewWindow : public FramePreviewImage { };

TEST_F(ImagePreviewWindow, FullScreenCoversTheScreenAndCloseLeavesItFirst)
{
    // The viewer lives on the stack with the window as its parent, so it is destroyed at the end
    // of the test, before the fixture's window.
    TfmImagePreview viewer(
        {QuarteredPicture(800, 600), "jpg"}, u"catalog/demo/shoe.jpg"_s, &Window);
    EXPECT_EQ(viewer.windowTitle(), u"Image Preview - \"catalog/demo/shoe.jpg\""_s);
    EXPECT_TRUE(viewer.FrameImage()->btPreview()->isHidden());
    // No navigation function was passed, so the group is hidden. The action must be disabled as
    // well, as hiding its button would not by itself stop its key.
    EXPECT_TRUE(viewer.NavigateGroup()->isHidden());
    EXPECT_FALSE(viewer.aGoNext()->isEnabled());
    viewer.show();
    QApplication::setActiveWindow(&viewer);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
    // Taken once the window is active, to compare with the geometry after full screen is left.
    const QRect normal = viewer.geometry();

    QTest::keyClick(&viewer, Qt::Key_Return);
    ASSERT_TRUE(viewer.FullScreen());
    EXPECT_EQ(viewer.geometry(), viewer.screen()->geometry());
    EXPECT_TRUE(viewer.ButtonsGroup()->isHidden());
    // The window's close and Esc leave full screen; the window stays.
    viewer.close();
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_FALSE(viewer.FullScreen());
    EXPECT_EQ(viewer.geometry(), normal);
    viewer.SetFullScreen(true);
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_FALSE(viewer.FullScreen());
    EXPECT_FALSE(viewer.ButtonsGroup()->isHidden());
    // A double click on the picture toggles it too.
    QTest::mouseDClick(viewer.FrameImage()->PreviewBox()->viewport(), Qt::LeftButton);
    EXPECT_TRUE(viewer.FullScreen());
    viewer.acClose()->trigger();
    EXPECT_FALSE(viewer.FullScreen());
    // The second press closes it.
    QTest::keyClick(&viewer, Qt::Key_Escape);
    EXPECT_FALSE(viewer.isVisible());
    // Esc in a plain QDialog would end with Rejected. The expected Accepted shows that the key
    // takes the viewer's own way of closing.
    EXPECT_EQ(viewer.result(), int(QDialog::Accepted));
}

TEST_F(ImagePreviewWindow, TheRegisteredViewerShowsAFileAndWalksItsNeighbours)
{
    // The service is looked up right after this call, so the registration has to come first.
    RegisterImageViewer();
    IImageViewerService* service = ImageViewerService();
    ASSERT_NE(service, nullptr);
    const QStringList files = {File(u"a.png"_s), File(u"b.png"_s), File(u"c.png"_s)};
    // The widths are 100, 110 and 120, so the width alone tells which file is on view.
    for (int i = 0; i < files.size(); ++i)
        ASSERT_TRUE(QuarteredPicture(100 + i * 10, 50).save(files[i], "PNG"));
    // Starts at 1 because the viewer is opened with files[1]; the two must agree for the
    // neighbours to be right.
    int shown = 1;
    // Moves by one and returns false at either end, leaving the position and both output strings
    // untouched. From 1, Next gives 2, Next again would give 3 and is refused, and Previous
    // returns to 1.
    const auto navigate = [&](bool ANext, QString& AFile, QString& AName) {
        const int next = shown + (ANext ? 1 : -1);
        if (next < 0 || next >= files.size())
            return false;
        shown = next;
        AFile = files[next];
        AName = QFileInfo(files[next]).fileName();
        return true;
    };
    QStringList titles;
    QList<int> widths;
    // The handler plays the user while ShowImageFile is running its dialog, so both lists are
    // filled when that call returns.
    Window.questions().onDialog<TfmImagePreview>([&](TfmImagePreview& AViewer) {
        EXPECT_FALSE(AViewer.NavigateGroup()->isHidden());
        const auto note = [&] {
            titles.append(AViewer.windowTitle());
            widths.append(AViewer.Picture().image.width());
        };
        note();
        AViewer.show();
        QApplication::setActiveWindow(&AViewer);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&AViewer));
        QTest::keyClick(&AViewer, Qt::Key_Right, Qt::ControlModifier);
        note();
        // The last one: Next keeps it.
        QTest::keyClick(&AViewer, Qt::Key_Right, Qt::ControlModifier);
        note();
        QTest::keyClick(&AViewer, Qt::Key_Left, Qt::ControlModifier);
        note();
        AViewer.hide();
    });
    EXPECT_TRUE(service->ShowImageFile(&Window, files[1], u"catalog/b.png"_s, navigate));
    // The first title shows the name passed to the call, later ones the name that navigate
    // supplies. That is why the same file is "catalog/b.png" at first and "b.png" on the way back.
    EXPECT_EQ(titles,
        QStringList({u"Image Preview - \"catalog/b.png\""_s, u"Image Preview - \"c.png\""_s,
            u"Image Preview - \"c.png\""_s, u"Image Preview - \"b.png\""_s}));
    EXPECT_EQ(widths, QList<int>({110, 120, 120, 110}));
    // A file that is no picture shows nothing.
    EXPECT_FALSE(service->ShowImageFile(&Window, File(u"missing.png"_s), u"x.png"_s));
    EXPECT_EQ(Window.questions().count(u"RunDialog"_s), 1);
}

}  // namespace

}  // namespace tb::transferuitest
