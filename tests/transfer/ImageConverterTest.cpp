// The resize rule carried out on generated pictures: output size, where the
// picture lands on a canvas, background bands, GIF transparency, the
// watermark's size and place, the EXIF orientation; thumbnails; the rule's
// text form, including rules stored by the older Windows program.

#include "TestPictures.h"

#include "transfer/ExifMetaInfo.h"
#include "transfer/ImageConverter.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>

#include <gif_lib.h>

#include <functional>
#include <vector>

namespace tb::transfertest {

namespace {

constexpr QRgb kConvRed = 0xFFFF0000;
constexpr QRgb kConvBlue = 0xFF0000FF;
constexpr QRgb kConvGreen = 0xFF00FF00;
constexpr QRgb kConvClear = 0x00000000;

// One expected pixel of a converted picture, in the output's own coordinates.
struct TConvSample {
    QPoint at;
    QRgb colour;  // alpha 0: any transparent pixel
};

// Automatic turning is off, so the size and the pixels are those stored in the file; an
// orientation tag left in the output could not hide a picture that was not turned. ARGB32 gives
// the samples one form with alpha, whatever the file format.
QImage ConvReadBack(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

TEST(ImageConverter, RuleCasesGiveTheSizesPlacesAndColours)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mark = dir.filePath(QStringLiteral("mark.png"));
    WritePictureFile(mark, EncodePicture(PictureOf({200, 100}, kConvBlue), "png"));

    // Each row starts from a default TResizeRule, which its function then changes. When written is
    // false, size and samples are not looked at and stay empty.
    struct Case {
        const char* name;
        QByteArray input;
        const char* inExt;
        const char* outExt;
        std::function<void(TResizeRule&)> rule;
        bool written;
        QSize size;
        std::vector<TConvSample> samples;
    };
    // The returned function runs long after this call has ended, so it copies the four values. A
    // side of 0 sets no limit: 1000 x 2000 with 800 and 0 becomes 800 x 1600.
    const auto proportional = [](int w, int h, bool decrease, bool enlarge) {
        return [=](TResizeRule& r) {
            r.DontResize = false;
            r.SetNewSize({w, h});
            r.NeedDecrease = decrease;
            r.NeedEnlarge = enlarge;
        };
    };
    // FImageResizeBy decides which side of the 500 x 500 is binding. With irbWidth the canvas is
    // 500 wide and its height follows the picture, so 300 x 800 gives 500 x 800.
    const auto fixed = [](TImageResizeBy by) {
        return [=](TResizeRule& r) {
            r.DontResize = false;
            r.UseFixedSize = true;
            r.SetNewSize({500, 500});
            r.FImageResizeBy = by;
            // Pure green reads the same in RGB and BGR order, so these rows check that the
            // background is used but not the order of its bytes.
            r.BackgroundColor = 0x00FF00;
        };
    };
    const auto watermark = [&mark](int opacity, bool exists) {
        return [=](TResizeRule& r) {
            r.WatermarkSettings.AddWatermark = true;
            // The ".gone" path is never created, which gives the row with a missing watermark
            // file.
            r.WatermarkSettings.WatermarkFile = exists ? mark : mark + QStringLiteral(".gone");
            r.WatermarkSettings.WatermarkOpacity = std::uint8_t(opacity);
            r.WatermarkSettings.WatermarkResize = true;
            // On the 1000 x 600 picture the 200 x 100 mark grows to 600 x 300, half the picture's
            // height. At the bottom right it starts at x 400 and y 300, and the samples at 395 and
            // 405, and at 295 and 305, sit on both sides of those edges.
            r.WatermarkSettings.WatermarkPercentageSize = 50;
            r.WatermarkSettings.WatermarkHAlign = TWatermarkHAlign::whaRight;
            r.WatermarkSettings.WatermarkVAlign = TWatermarkVAlign::wvaBottom;
        };
    };
    // With a default rule, a file is written only if something else calls for it, such as a
    // different output format.
    const auto nothing = [](TResizeRule&) {};
    const QByteArray red300x200 = EncodePicture(PictureOf({300, 200}, kConvRed), "jpeg");
    const QByteArray red300x800 = EncodePicture(PictureOf({300, 800}, kConvRed), "png");
    // Stored 4000 x 3000 with the top-left quarter blue; orientation 6 turns
    // it a quarter clockwise, so the blue quarter ends at the top right.
    const QByteArray turned =
        WithExifOrientation(EncodePicture(PictureOf({4000, 3000}, kConvRed, kConvBlue), "jpeg"), 6);

    // Fixed on both sides, 1000 x 500 shrinks to 500 x 250 and is centred from y = (500 - 250) / 2
    // = 125, so 120 is background and 130 is picture. With a fixed width of 500, the 300 wide
    // picture is not enlarged: it gets margins of 100 and covers x 100 to 399.
    const std::vector<Case> cases = {
        {"nothing to do", red300x200, "jpg", "jpg", nothing, false, {}, {}},
        {"jpg to png at the same size", red300x200, "jpg", "png", nothing, true, {300, 200},
            {{{150, 100}, kConvRed}}},
        {"shrunk into the box", EncodePicture(PictureOf({1600, 900}, kConvRed), "jpeg"), "jpg",
            "jpg", proportional(800, 600, true, false), true, {800, 450}, {{{400, 225}, kConvRed}}},
        {"enlarged into the box", EncodePicture(PictureOf({400, 300}, kConvRed), "jpeg"), "jpg",
            "jpg", proportional(800, 600, false, true), true, {800, 600}, {}},
        {"smaller, not to be enlarged", EncodePicture(PictureOf({400, 300}, kConvRed), "jpeg"),
            "jpg", "jpg", proportional(800, 600, true, false), false, {}, {}},
        {"height unlimited", EncodePicture(PictureOf({1000, 2000}, kConvRed), "png"), "png", "png",
            proportional(800, 0, true, false), true, {800, 1600}, {}},
        {"fixed both, JPEG bands in the background",
            EncodePicture(PictureOf({1000, 500}, kConvRed), "png"), "png", "jpg",
            fixed(TImageResizeBy::irbBoth), true, {500, 500},
            {{{250, 60}, kConvGreen}, {{250, 120}, kConvGreen}, {{250, 130}, kConvRed},
                {{250, 370}, kConvRed}, {{250, 380}, kConvGreen}, {{250, 440}, kConvGreen}}},
        {"fixed width, the height follows", EncodePicture(PictureOf({1000, 800}, kConvRed), "png"),
            "png", "png", fixed(TImageResizeBy::irbWidth), true, {500, 400},
            {{{2, 2}, kConvRed}, {{497, 397}, kConvRed}}},
        {"fixed width, narrow picture centred", red300x800, "png", "png",
            fixed(TImageResizeBy::irbWidth), true, {500, 800},
            {{{50, 400}, kConvClear}, {{98, 400}, kConvClear}, {{101, 400}, kConvRed},
                {{398, 400}, kConvRed}, {{401, 400}, kConvClear}}},
        {"fixed width, height unlimited", red300x800, "png", "png",
            [](TResizeRule& r) {
                // A height of 0 must give the same canvas as the row before: with a fixed width
                // the height comes from the picture, not from the rule.
                r.DontResize = false;
                r.UseFixedSize = true;
                r.SetNewSize({500, 0});
                r.FImageResizeBy = TImageResizeBy::irbWidth;
            },
            true, {500, 800}, {{{50, 400}, kConvClear}, {{250, 400}, kConvRed}}},
        {"watermark scaled and placed", EncodePicture(PictureOf({1000, 600}, kConvRed), "png"),
            "png", "png", watermark(100, true), true, {1000, 600},
            {{{395, 450}, kConvRed}, {{405, 450}, kConvBlue}, {{700, 295}, kConvRed},
                {{700, 305}, kConvBlue}, {{995, 595}, kConvBlue}}},
        {"watermark at opacity 0", EncodePicture(PictureOf({1000, 600}, kConvRed), "png"), "png",
            "png", watermark(0, true), false, {}, {}},
        {"watermark file missing", EncodePicture(PictureOf({1000, 600}, kConvRed), "png"), "png",
            "png", watermark(100, false), false, {}, {}},
        {"orientation 6 before resizing", turned, "jpg", "jpg", proportional(800, 800, true, false),
            true, {600, 800},
            {{{450, 150}, kConvBlue}, {{150, 150}, kConvRed}, {{450, 650}, kConvRed}}},
        {"orientation 9 as 1", WithExifOrientation(red300x200, 9), "jpg", "png", nothing, true,
            {300, 200}, {}},
        {"no picture at all", QByteArray("not a picture"), "jpg", "png", nothing, false, {}, {}},
    };
    // The counter gives each row its own file names, so an output left by an earlier row cannot
    // pass for this row's result.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in =
            dir.filePath(QStringLiteral("in%1.%2").arg(n).arg(QLatin1String(c.inExt)));
        const QString out =
            dir.filePath(QStringLiteral("out%1.%2").arg(n).arg(QLatin1String(c.outExt)));
        ++n;
        WritePictureFile(in, c.input);
        TResizeRule rule;
        c.rule(rule);
        // The queue's shortcut never skips a picture that is converted.
        const bool mayConvert = TImageConverter::MayConvert(in, out, &rule);
        // The quick check may say yes to a picture that is then left alone, which just costs time.
        // Saying no to one that would be written is the failure, because that picture would be
        // skipped.
        EXPECT_TRUE(mayConvert || !c.written);
        EXPECT_EQ(TImageConverter::ConvertImageIfNeed(in, out, &rule), c.written);
        // The return value and the file on disk must agree: a row that converts nothing, including
        // unreadable input, leaves no output file behind.
        EXPECT_EQ(QFileInfo::exists(out), c.written);
        if (!c.written)
            continue;
        const QImage result = ConvReadBack(out);
        EXPECT_EQ(result.size(), c.size);
        // The signature in the bytes is compared with the extension, so a PNG merely copied to a
        // .jpg name would fail.
        EXPECT_EQ(GetImageFormatBySignature(ReadPictureFile(out)),
            TImageConverter::GetImageFormatByExt(out));
        // The samples keep a few pixels away from edges, where scaling and JPEG blur the colours.
        // For the turned picture, 4000 x 3000 becomes 3000 x 4000 upright and then 600 x 800,
        // which puts the blue quarter at x 300 to 599 and y 0 to 399.
        for (const TConvSample& s : c.samples) {
            const QRgb p = result.pixel(s.at);
            // A transparent sample compares alpha alone, because the colour stored under a
            // transparent pixel is not fixed here.
            if (qAlpha(s.colour) == 0)
                EXPECT_EQ(qAlpha(p), 0) << s.at.x() << "," << s.at.y();
            else
                EXPECT_TRUE(NearColour(p, s.colour))
                    << s.at.x() << "," << s.at.y() << ": " << std::hex << p;
        }
    }
    // Case and the jpg and jpeg spellings make no difference to the format, so an untouched rule
    // has nothing to do. A null rule is accepted and asks for no change.
    const TResizeRule keep;
    EXPECT_FALSE(
        TImageConverter::MayConvert(QStringLiteral("a.JPG"), QStringLiteral("b.jpeg"), &keep));
    EXPECT_FALSE(
        TImageConverter::MayConvert(QStringLiteral("a.png"), QStringLiteral("b.png"), nullptr));
}

// GIF output through giflib: the canvas margins carry the transparent
// entry, whose colour is silver; the picture does not.
TEST(ImageConverter, GifMarginsAreTransparentSilver)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("narrow.png"));
    const QString out = dir.filePath(QStringLiteral("narrow.gif"));
    // The 300 wide picture on a 500 wide canvas leaves margins of 100 on each side, at x 0 to 99
    // and 400 to 499.
    WritePictureFile(in, EncodePicture(PictureOf({300, 800}, kConvRed), "png"));
    TResizeRule rule;
    rule.DontResize = false;
    rule.UseFixedSize = true;
    rule.SetNewSize({500, 500});
    rule.FImageResizeBy = TImageResizeBy::irbWidth;
    ASSERT_TRUE(TImageConverter::ConvertImageIfNeed(in, out, &rule));

    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(out).constData(), &error);
    ASSERT_NE(gif, nullptr);
    // DGifSlurp reads the whole file into memory; SavedImages and the extension blocks used below
    // are filled by it.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 1);
    GraphicsControlBlock control{};
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, 0, &control), GIF_OK);
    const int transparent = control.TransparentColor;
    // giflib reports -1 when a frame has no transparent entry, so this also keeps the index into
    // the colour map below from being negative.
    ASSERT_GE(transparent, 0);
    const ColorMapObject* map = gif->SColorMap;
    ASSERT_NE(map, nullptr);
    const GifColorType silver = map->Colors[transparent];
    EXPECT_EQ(silver.Red, 192);
    EXPECT_EQ(silver.Green, 192);
    EXPECT_EQ(silver.Blue, 192);
    const SavedImage& frame = gif->SavedImages[0];
    EXPECT_EQ(frame.ImageDesc.Width, 500);
    EXPECT_EQ(frame.ImageDesc.Height, 800);
    // The raster holds one colour index per byte, row after row without padding, so (10, 400) is
    // byte 400 * 500 + 10 = 200010. The 500 has to match the frame width checked above.
    const auto index = [&frame](int x, int y) { return int(frame.RasterBits[y * 500 + x]); };
    EXPECT_EQ(index(10, 400), transparent);
    EXPECT_EQ(index(490, 400), transparent);
    // The indices are compared, not the colours, because a picture could itself contain silver and
    // still has to stay opaque.
    EXPECT_NE(index(250, 400), transparent);
    const GifColorType inside = map->Colors[index(250, 400)];
    // The palette is built from the picture and need not hold pure red, so the entry is checked
    // against limits.
    EXPECT_GT(inside.Red, 200);
    EXPECT_LT(inside.Blue, 60);
    // Closing frees the colour map and the frames, so it comes after the last use of map and
    // frame.
    DGifCloseFile(gif, &error);
}

TEST(ImageConverter, ThumbnailsShrinkUprightAndDrawingFitsIntoARectangle)
{
    // Fits the box: the very same bytes, even with an EXIF turn.
    const QByteArray small =
        WithExifOrientation(EncodePicture(PictureOf({150, 100}, kConvRed), "jpeg"), 6);
    // ShrinkImageToThumb replaces the bytes it is given, so it works on a copy and the original
    // stays for the comparison.
    QByteArray data = small;
    TImageConverter::ShrinkImageToThumb(data, ThumbSize);
    EXPECT_EQ(data, small);

    // Stored 100 x 400, upright 400 x 100: a PNG of 200 x 50.
    data = WithExifOrientation(EncodePicture(PictureOf({100, 400}, kConvRed), "jpeg"), 6);
    TImageConverter::ShrinkImageToThumb(data, ThumbSize);
    // Shrinking changes the format from JPEG to PNG, with the turn already applied to the pixels:
    // 400 x 100 upright is halved to 200 x 50.
    EXPECT_EQ(GetImageFormatBySignature(data), TImageFormat::ifPng);
    EXPECT_EQ(QImage::fromData(data).size(), QSize(200, 50));

    // The grid's thumbnail: the longer side 150, small ones enlarged.
    EXPECT_EQ(
        TImageConverter::GetImageThumb(EncodePicture(PictureOf({75, 30}, kConvRed), "png")).size(),
        QSize(150, 60));
    // The factor is 150 divided by the longer side: 0.15 turns 1000 x 500 into 150 x 75, and 2
    // turned 75 x 30 into 150 x 60.
    EXPECT_EQ(
        TImageConverter::GetImageThumb(EncodePicture(PictureOf({1000, 500}, kConvRed), "jpeg"))
            .size(),
        QSize(150, 75));
    // Data that is no picture gives a null image, which callers have to expect.
    EXPECT_TRUE(TImageConverter::GetImageThumb(QByteArray("plain text")).isNull());

    // Drawn into a rectangle: fitted, centred, small pictures enlarged.
    QImage canvas(300, 200, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before the untouched areas can be
    // compared with white.
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read.
        QPainter painter(&canvas);
        TImageConverter::DrawImageStretch(
            painter, QRect(100, 50, 100, 100), EncodePicture(PictureOf({40, 20}, kConvRed), "png"));
    }
    // The 40 x 20 picture grows by 2.5 to 100 x 50 and is centred in the rectangle from y = 50 +
    // 25 = 75, so it covers x 100 to 199 and y 75 to 124. The samples test just inside two
    // opposite corners, and above, below and left of it.
    EXPECT_EQ(canvas.pixel(150, 60), 0xFFFFFFFFu);
    EXPECT_TRUE(NearColour(canvas.pixel(102, 77), kConvRed));
    EXPECT_TRUE(NearColour(canvas.pixel(198, 122), kConvRed));
    EXPECT_EQ(canvas.pixel(150, 140), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(98, 100), 0xFFFFFFFFu);
}

TEST(ImageConverter, ExifItemsAndOrientation)
{
    const QByteArray jpeg = EncodePicture(PictureOf({40, 30}, kConvRed), "jpeg");
    // Exif defines orientations 1 to 8. The values 0 and 9 lie outside and are treated as 1,
    // upright.
    for (const auto& [stored, expected] :
        std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {6, 6}, {8, 8}, {0, 1}, {9, 1}}) {
        TExifMetaInfo exif;
        EXPECT_TRUE(exif.Read(WithExifOrientation(jpeg, stored)));
        EXPECT_EQ(exif.Orientation(), expected) << stored;
        // The raw item keeps the stored number, so 9 is still 9 here even though Orientation()
        // answers 1.
        EXPECT_EQ(exif.Items().value(0x0112).toInt(), stored);
    }
    // A JPEG without Exif data makes Read return false, yet Orientation() still gives the usable
    // value 1.
    TExifMetaInfo none;
    EXPECT_FALSE(none.Read(jpeg));
    EXPECT_EQ(none.Orientation(), 1);
    // A segment cut short reads nothing and does not read past its end.
    QByteArray cut = WithExifOrientation(jpeg, 6).left(30);
    EXPECT_FALSE(none.Read(cut));
    // Orientation 6 is a quarter turn, so the 40 x 30 picture comes out as 30 x 40.
    EXPECT_EQ(TImageConverter::LoadImageWithCorrectOrientation(WithExifOrientation(jpeg, 6)).size(),
        QSize(30, 40));
}

TEST(ResizeRule, TextFormRoundTripsAndReadsDefaultsAndLegacyPaths)
{
    TResizeRule rule;
    rule.DontResize = false;
    rule.UseFixedSize = true;
    rule.SetNewSize({640, 480});
    rule.NeedDecrease = false;
    rule.NeedEnlarge = false;
    rule.BackgroundColor = 0x123456;
    rule.FImageFormat = TImageFormat::ifGif;
    rule.FImageResizeBy = TImageResizeBy::irbHeight;
    // A comma separates the fields of the text form, so a path with a comma, quotes and letters
    // beyond ASCII comes back whole only if its value is encoded.
    rule.WatermarkSettings.WatermarkFile = QStringLiteral("/home/anna/Bilder/café, \"neu\".png");
    rule.WatermarkSettings.WatermarkOpacity = 35;
    rule.WatermarkSettings.WatermarkVAlign = TWatermarkVAlign::wvaCenter;
    rule.WatermarkSettings.WatermarkHAlign = TWatermarkHAlign::whaRight;
    rule.WatermarkSettings.AddWatermark = true;
    rule.WatermarkSettings.WatermarkResize = true;
    rule.WatermarkSettings.WatermarkPercentageSize = 40;
    const QString text = rule.SaveToString();
    // True is written as -1 and false as 0, and the fields have a fixed order. Stored rules depend
    // on this form, so changing it needs care.
    EXPECT_TRUE(text.startsWith(QStringLiteral("DontResize=0,UseFixedSize=-1,NewWidth=640,")))
        << text.toStdString();
    EXPECT_EQ(*TResizeRule::CreateFromString(text), rule);

    // What is missing or unreadable takes the text form's defaults.
    const auto read = TResizeRule::CreateFromString(QStringLiteral(
        "DontResize=maybe,NewWidth=abc,BackgroundColor=x,FImageFormat=258,watermarkopacity=,"
        "NeedEnlarge=False,AddWatermark=TRUE,WatermarkResize=7"));
    // A word that is no truth value falls back to the default, which is true for DontResize, so a
    // damaged rule leaves the size alone.
    EXPECT_TRUE(read->DontResize);
    // An unreadable width and a missing height both give 0.
    EXPECT_EQ(read->NewSize(), QSize(0, 0));
    EXPECT_TRUE(read->NeedDecrease);
    // Truth values are read without regard to case, as False here and TRUE below show.
    EXPECT_FALSE(read->NeedEnlarge);
    EXPECT_EQ(read->BackgroundColor, 0xFFFFFFu);
    EXPECT_EQ(read->FImageFormat, TImageFormat::ifJpg);  // 258: the low byte
    // An empty value counts as missing and gives 100. That is the text form's default; a rule
    // built from a profile without the setting gets 50 instead.
    EXPECT_EQ(read->WatermarkSettings.WatermarkOpacity, 100);
    EXPECT_EQ(read->WatermarkSettings.WatermarkPercentageSize, 100);
    EXPECT_TRUE(read->WatermarkSettings.AddWatermark);
    // Numbers other than 0 count as true, so the -1 written by SaveToString is not the only
    // accepted form.
    EXPECT_TRUE(read->WatermarkSettings.WatermarkResize);

    // The older program wrote the path's bytes in Windows-1252.
    const QByteArray legacy("C:\\Bilder\\caf\xE9 \x80.png");
    const auto old = TResizeRule::CreateFromString(
        QStringLiteral("WatermarkFile=") + QString::fromLatin1(legacy.toBase64()));
    // In Windows-1252 the byte E9 is é and 80 is €. Neither is valid UTF-8 where it stands, so
    // reading the path as UTF-8 would lose both letters. The 20 bytes also end in one "=" in
    // Base64, the same sign that parts key and value.
    EXPECT_EQ(old->WatermarkSettings.WatermarkFile, QStringLiteral("C:\\Bilder\\café €.png"));
}

// An upload's rule takes the current profile's watermark; numbers keep
// their low byte, keys never set give the key table's defaults.
TEST(ResizeRule, WatermarkSettingsComeFromTheCurrentProfile)
{
    test::PrivateSettingsHome home;
    TCustomManagerSettings& settings = ManagerSettings();
    settings.AddConfigItem(QStringLiteral("Shop"));
    // The settings belong to the profile, so it has to be current before a rule is built from it.
    settings.SwitchToConfig(QStringLiteral("Shop"));
    // Passing true makes the constructor read the profile's watermark settings. This rule is built
    // before any of them is set, so it shows the defaults.
    const TResizeRule plain(true);
    EXPECT_FALSE(plain.WatermarkSettings.AddWatermark);
    EXPECT_EQ(plain.WatermarkSettings.WatermarkOpacity, 50);
    EXPECT_EQ(plain.WatermarkSettings.WatermarkVAlign, TWatermarkVAlign::wvaBottom);
    EXPECT_EQ(plain.WatermarkSettings.WatermarkHAlign, TWatermarkHAlign::whaRight);

    settings.SetBooleanSettings(QStringLiteral("AddImageWatermark"), true);
    settings.SetSettings(QStringLiteral("WatermarkFile"), QStringLiteral("/pictures/mark.png"));
    // The setting named WatermarkTransparency goes into WatermarkOpacity as it stands, not
    // inverted: 300 is 256 + 44, and 44 remains in the byte.
    settings.SetIntegerSettings(QStringLiteral("WatermarkTransparency"), 300);
    // The stored 2 becomes wvaCenter, and the 0 below becomes whaLeft. Both differ from the
    // defaults checked above, so a setting that was not read would show.
    settings.SetIntegerSettings(QStringLiteral("WatermarkVAlign"), 2);
    settings.SetIntegerSettings(QStringLiteral("WatermarkHAlign"), 0);
    settings.SetBooleanSettings(QStringLiteral("WatermarkResize"), true);
    settings.SetIntegerSettings(QStringLiteral("WatermarkPercentageSize"), 30);
    const TResizeRule rule(true);
    // The members set here differ from what the unset profile gave where that was checked, so the
    // comparison fails if one of those is not taken over.
    TWatermarkSettings expected;
    expected.AddWatermark = true;
    expected.WatermarkFile = QStringLiteral("/pictures/mark.png");
    expected.WatermarkOpacity = 44;  // 300's low byte
    expected.WatermarkVAlign = TWatermarkVAlign::wvaCenter;
    expected.WatermarkHAlign = TWatermarkHAlign::whaLeft;
    expected.WatermarkResize = true;
    expected.WatermarkPercentageSize = 30;
    EXPECT_EQ(rule.WatermarkSettings, expected);
    EXPECT_TRUE(rule.DontResize);  // size and format are the caller's
}

}  // namespace

}  // namespace tb::transfertest
