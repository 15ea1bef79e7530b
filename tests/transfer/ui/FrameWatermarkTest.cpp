// The preferences' watermark page offscreen, made through the page registry
// and bound to the real settings store in a private home: the page off, a
// missing watermark file, the watermark drawn where the alignments say (by
// sampled pixels of the preview), the opacity box's range, the bound keys;
// and the FTP page's "Clear Images Cache" asking first and emptying the
// cache of every profile.

#include "transfer/ui/FrameWatermark.h"

#include "app/PreferencesPages.h"
#include "connsetup/ui/ConnSetupFrameTestSupport.h"
#include "importexport/formats/FormatsTestSupport.h"
#include "transfer/ImageCache.h"
#include "transfer/ui/FrameFtpSettingsBase.h"
#include "transfer/ui/FramePreviewImage.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;

// Makes the watermark page through the registry and fills it from the settings, so a test covers
// the page together with its bound keys. Files holds the watermark pictures, apart from the
// settings.
class FrameWatermark : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        ASSERT_TRUE(Files.isValid());
        // MakePage looks the page up in the registry, so it has to be registered before any test
        // body runs.
        RegisterWatermarkPage();
    }
    // The page as the preferences make it, filled from the profile.
    TFrameWatermark* MakePage()
    {
        const TPreferencesPageClass* pageClass = PreferencesPageClass(TPrefTabType::pttWatermark);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded by
        // hand and null returned. The callers stop on null.
        if (!pageClass) {
            ADD_FAILURE() << "the watermark page is not registered";
            return nullptr;
        }
        TPreferencesPageArgs args;
        args.Parent = Panel();
        args.Settings = &ManagerSettings();
        auto* page = qobject_cast<TFrameWatermark*>(pageClass->Create(args));
        EXPECT_NE(page, nullptr);
        // The controls are bound while the page is created, so the values of the profile can only
        // be filled in afterwards.
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        Show();
        return page;
    }
    // An opaque red watermark of 60 x 40 pixels.
    QString RedMark()
    {
        const QString file = Files.filePath(u"mark.png"_s);
        // The size matters to the alignment test, whose sample points are worked out from 60 x 40.
        QImage mark(60, 40, QImage::Format_ARGB32);
        mark.fill(Qt::red);
        EXPECT_TRUE(mark.save(file, "PNG"));
        return file;
    }
    // Both this and Sample convert to one format, because two images that differ only in pixel
    // format need not compare equal.
    static QImage Shown(TFrameWatermark& APage)
    {
        return APage.FramePreviewImage()->Picture().image.convertToFormat(QImage::Format_ARGB32);
    }
    static QImage Sample()
    {
        return TFrameWatermark::GetPreviewImage().convertToFormat(QImage::Format_ARGB32);
    }

    QTemporaryDir Files;
};

TEST_F(FrameWatermark, OffOrWithoutAFileThePreviewShowsThePlainSample)
{
    TFrameWatermark* page = MakePage();
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(Sample().isNull());
    // The page's own values before any are stored.
    EXPECT_FALSE(page->AddImageWatermarkCB()->isChecked());
    EXPECT_EQ(page->WatermarkTransparencySE()->value(), 50);
    EXPECT_EQ(page->WatermarkVAlignCB()->currentText(), u"Bottom"_s);
    EXPECT_EQ(page->WatermarkHAlignCB()->currentText(), u"Right"_s);
    EXPECT_EQ(page->seWatermarkPercentageSize()->value(), 100);
    EXPECT_FALSE(page->lcgWaretrarkScale()->isEnabled());
    EXPECT_FALSE(page->WatermarkGroup()->isEnabled());
    EXPECT_FALSE(page->pnImagePreview()->isEnabled());
    EXPECT_EQ(Shown(*page), Sample());

    // A file set while off draws nothing.
    page->SetItems(u"WatermarkFile"_s, RedMark());
    EXPECT_EQ(Shown(*page), Sample());
    ClickBox(page->AddImageWatermarkCB());
    EXPECT_TRUE(page->WatermarkGroup()->isEnabled());
    EXPECT_TRUE(page->pnImagePreview()->isEnabled());
    EXPECT_NE(Shown(*page), Sample());
    // A file that is not there: the plain sample, and no message.
    page->WatermarkFileBE()->setText(Files.filePath(u"gone.png"_s));
    page->WatermarkFileBE()->setFocus();
    // setText alone does not count as finished editing; Return does, and makes the page take the
    // new file name.
    QTest::keyClick(page->WatermarkFileBE(), Qt::Key_Return);
    EXPECT_EQ(Shown(*page), Sample());
    // A message box would be a top-level window, so looking through all of those would find one.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMessageBox*>(window), nullptr);
    // Resizing switches its scale row on.
    ClickBox(page->cbResizeWatermark());
    EXPECT_TRUE(page->lcgWaretrarkScale()->isEnabled());
}

TEST_F(FrameWatermark, TheWatermarkIsDrawnWhereTheAlignmentsPlaceIt)
{
    TFrameWatermark* page = MakePage();
    ASSERT_NE(page, nullptr);
    page->SetItems(u"WatermarkFile"_s, RedMark());
    // Full opacity is set as well, so that a pixel inside the mark is exactly red and can be
    // compared without a tolerance.
    page->SetBooleanItems(u"AddImageWatermark"_s, true);
    page->SetIntegerItems(u"WatermarkTransparency"_s, 100);
    const QImage sample = Sample();
    const int w = sample.width();
    const int h = sample.height();
    struct TCase {
        const char* vertical;
        const char* horizontal;
        QPoint inside;  // a pixel of the watermark
        QPoint outside;  // next to it, the sample's own
    };
    // The mark is 60 x 40 and touches the edges without a margin. Centred, it reaches 30 to the
    // left of the middle, so 35 is outside. At the top left it ends at x = 59, so 62 is outside.
    // At the bottom it starts at h - 40, so h - 43 lies just above it.
    const TCase cases[] = {
        {"Center", "Center", {w / 2, h / 2}, {w / 2 - 35, h / 2}},
        {"Top", "Left", {2, 2}, {62, 2}},
        {"Bottom", "Right", {w - 3, h - 3}, {w - 3, h - 43}},
        {"Top", "Center", {w / 2, 1}, {w / 2, 42}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.vertical) + "/" + c.horizontal);
        page->WatermarkVAlignCB()->setCurrentText(QString::fromLatin1(c.vertical));
        page->WatermarkHAlignCB()->setCurrentText(QString::fromLatin1(c.horizontal));
        const QImage shown = Shown(*page);
        // The points were computed from the sample's size, so they hold only if the shown picture
        // has the same one.
        ASSERT_EQ(shown.size(), sample.size());
        EXPECT_EQ(shown.pixelColor(c.inside), QColor(Qt::red));
        EXPECT_EQ(shown.pixelColor(c.outside), sample.pixelColor(c.outside));
    }
    // Half opacity mixes the watermark with the picture.
    page->WatermarkTransparencySE()->setValue(50);
    const QColor mixed = Shown(*page).pixelColor(w / 2, 1);
    EXPECT_GT(mixed.red(), sample.pixelColor(w / 2, 1).red());
    EXPECT_LT(mixed.green(), sample.pixelColor(w / 2, 1).green());
}

TEST_F(FrameWatermark, TheBoxesKeepTheirRangesAndTheKeysRoundTripThroughTheProfile)
{
    TFrameWatermark* page = MakePage();
    ASSERT_NE(page, nullptr);
    // Typed digits beyond 100 are refused; stored values are clamped.
    page->SetBooleanItems(u"AddImageWatermark"_s, true);
    QSpinBox* opacity = page->WatermarkTransparencySE();
    opacity->setFocus();
    opacity->selectAll();
    QTest::keyClicks(opacity, u"150"_s);
    QTest::keyClick(opacity, Qt::Key_Return);
    // The digits 1 and 5 are accepted; the 0 would make 150 and is refused, so 15 remains.
    EXPECT_EQ(opacity->value(), 15);
    // Pairs of the stored and the shown value. Both boxes run from 1 to 100: 0 is raised to 1, 250
    // is cut to 100, and the two ends stay as they are.
    const std::pair<int, int> clamped[] = {{0, 1}, {250, 100}, {1, 1}, {100, 100}};
    for (const auto& [stored, shown] : clamped) {
        page->SetIntegerItems(u"WatermarkTransparency"_s, stored);
        EXPECT_EQ(opacity->value(), shown) << stored;
        page->SetIntegerItems(u"WatermarkPercentageSize"_s, stored);
        EXPECT_EQ(page->seWatermarkPercentageSize()->value(), shown) << stored;
    }

    // The spaces around the path are expected to be gone when it is read back, while the one
    // inside the name stays.
    page->SetItems(u"WatermarkFile"_s, u"  /pictures/my mark.png "_s);
    page->SetBooleanItems(u"AddImageWatermark"_s, true);
    page->SetBooleanItems(u"WatermarkResize"_s, true);
    page->SetIntegerItems(u"WatermarkTransparency"_s, 70);
    page->SetIntegerItems(u"WatermarkVAlign"_s, 2);
    page->SetIntegerItems(u"WatermarkHAlign"_s, 0);
    page->SetIntegerItems(u"WatermarkPercentageSize"_s, 30);
    // The values go from the first page's controls into the profile, and the second page is a new
    // object that is filled from there. Equal values therefore prove the way through the settings
    // and not just the controls' memory.
    ManagerSettings().FillSettingsFromControls(u"Shop"_s);
    ManagerSettings().ControlsMapFree();
    TFrameWatermark* again = MakePage();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetItems(u"WatermarkFile"_s), u"/pictures/my mark.png"_s);
    EXPECT_TRUE(again->GetBooleanItems(u"AddImageWatermark"_s));
    EXPECT_TRUE(again->GetBooleanItems(u"WatermarkResize"_s));
    EXPECT_EQ(again->GetIntegerItems(u"WatermarkTransparency"_s), 70);
    // The stored numbers are not in screen order: 2 is Center for the vertical alignment, and 0 is
    // Left for the horizontal one.
    EXPECT_EQ(again->WatermarkVAlignCB()->currentText(), u"Center"_s);
    EXPECT_EQ(again->WatermarkHAlignCB()->currentText(), u"Left"_s);
    EXPECT_EQ(again->GetIntegerItems(u"WatermarkPercentageSize"_s), 30);

    struct TCase {
        const char* name;
        std::function<void()> use;
        QString error;
    };
    // A key is looked up by kind, so the known text key WatermarkFile still fails as a flag.
    // Writing an unknown number reports "not found" like reading it, while texts and flags say
    // "not supported".
    const TCase wrong[] = {
        {"text read", [&] { again->GetItems(u"FTPPort"_s); }, u"not found item FTPPort"_s},
        {"text written", [&] { again->SetItems(u"FTPPort"_s, {}); },
            u"not supported item FTPPort"_s},
        {"flag read", [&] { again->GetBooleanItems(u"WatermarkFile"_s); },
            u"not found boolean item WatermarkFile"_s},
        {"flag written", [&] { again->SetBooleanItems(u"X"_s, true); },
            u"not supported boolean item X"_s},
        {"number read", [&] { again->GetIntegerItems(u"X"_s); }, u"not found integer item X"_s},
        {"number written", [&] { again->SetIntegerItems(u"X"_s, 1); },
            u"not found integer item X"_s},
    };
    for (const TCase& c : wrong) {
        SCOPED_TRACE(c.name);
        // Each call is stored as a function and runs only here, where the text of its exception is
        // compared in full.
        EXPECT_EQ(ThrownText(c.use), c.error);
    }
}

TEST_F(FrameWatermark, ClearImagesCacheAsksFirstThenEmptiesEveryProfilesCache)
{
    test::FormatsTestWindow window;
    auto* page = TFrameFtpSettingsBase::CreateFrame<TFrameFtpSettings>(&window, nullptr);
    ASSERT_NE(page, nullptr);
    window.show();
    const QString root = CacheImageList().RootDir();
    ASSERT_FALSE(root.isEmpty());
    // The paths are joined without a separator, so the root must end in one. The two files belong
    // to different profiles, one with a space in its name, and lie at different depths.
    const QStringList files = {
        root + u"Shop/catalog/demo/shoe.jpg"_s, root + u"Other shop/thumbnails/catalog/a.png"_s};
    for (const QString& file : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
        // The file object closes at the end of each round, so the content is on disk before the
        // button is clicked.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("picture");
    }
    EXPECT_TRUE(page->bClearImagesCache()->isEnabled());
    // The answer is No first: the question is asked, yet both files must still be there.
    window.questions().clearImagesCache = {false};
    QTest::mouseClick(page->bClearImagesCache(), Qt::LeftButton);
    EXPECT_EQ(window.questions().count(u"ConfirmClearImagesCache"_s), 1);
    for (const QString& file : files)
        EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    window.questions().clearImagesCache = {true};
    QTest::mouseClick(page->bClearImagesCache(), Qt::LeftButton);
    EXPECT_EQ(window.questions().count(u"ConfirmClearImagesCache"_s), 2);
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    // The root itself survives while the folder of a profile goes, so the cache is emptied without
    // losing the place it lives in.
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + u"Other shop"_s));
}

}  // namespace

}  // namespace tb::connsetuptest
