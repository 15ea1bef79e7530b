// Controls that paint themselves, checked on grabbed images: the gradient
// panel's bands and the formatted label's runs and links; and the drawing
// helpers' arithmetic.

#include "AppTestSupport.h"

#include "platform/widgets/DrawingHelpers.h"
#include "platform/widgets/FormatLabel.h"
#include "platform/widgets/GradientPanel.h"
#include "platform/widgets/KqBigButton.h"
#include "platform/widgets/KqWizardHeader.h"

#include <QtGui/QAction>

#include <QtGui/QImage>

namespace tb {

namespace {

// Checks painted controls in two ways. Where the result is visible only as pixels, Grab() renders
// the widget into an image and the test compares single pixels or the extent of one exact colour,
// found by ColouredBox(). Where a control or helper reports rectangles, texts or stored values,
// those are compared directly. The link tests show and grab a label first, then take the link
// rectangles from AnchorInfoList() and click into them through ClickAt().
class PaintedControlsTest : public AppTest { };

// RGB32 has no transparency, so each pixel reads back fully opaque and can be compared with a
// plain QColor for equality.
QImage Grab(QWidget& AWidget)
{
    return AWidget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(PaintedControlsTest, GradientBandsHaveTheComputedColours)
{
    TJDGradientPanel panel;
    panel.resize(40, 100);
    TJDPanelBackGround& bk = panel.BkGround();
    // The three components cover different distances, 255, 100 and 30, so mixed-up channels or a
    // shared step would show.
    bk.SetBeginColor(QColor(0, 0, 0));
    bk.SetEndColor(QColor(255, 100, 30));
    bk.SetFillStyle(TJDSideBarFillStyle::bfsHorz);
    const QImage image = Grab(panel);
    // 50 bands of 2 pixels from top to bottom; each component moves by
    // (end - begin) * 2 / 100 per band and never passes the end colour.
    for (int band = 0; band < 50; ++band) {
        const int y = band * 2;
        // For band 10 this is 255 * 2 / 100 * 10 = 51 red, 20 green and 6 blue. The last band, 49,
        // gives 249, 98 and 29, just short of the end colour. The tolerance of 1 below allows for
        // rounding.
        const QColor expected(
            int(255.0 * 2 / 100 * band), int(100.0 * 2 / 100 * band), int(30.0 * 2 / 100 * band));
        const QColor top = image.pixelColor(20, y);
        const QColor bottom = image.pixelColor(20, y + 1);
        EXPECT_EQ(top, bottom) << "band " << band << " is 2 pixels";
        EXPECT_NEAR(top.red(), expected.red(), 1) << band;
        EXPECT_NEAR(top.green(), expected.green(), 1) << band;
        EXPECT_NEAR(top.blue(), expected.blue(), 1) << band;
        EXPECT_LE(top.red(), 255);
        EXPECT_LE(top.green(), 100);
        EXPECT_LE(top.blue(), 30);
    }
    EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 0)) << "the first band is the begin colour";
    EXPECT_NE(image.pixelColor(5, 1), image.pixelColor(5, 2));
}

TEST_F(PaintedControlsTest, SolidPartsPlainPanelAndSolidFill)
{
    TJDGradientPanel panel;
    panel.resize(95, 10);
    panel.SetColor(QColor(10, 20, 30));
    TJDPanelBackGround& bk = panel.BkGround();
    bk.SetBeginColor(QColor(200, 0, 0));
    bk.SetEndColor(QColor(0, 0, 200));
    EXPECT_EQ(Grab(panel).pixelColor(50, 5), QColor(10, 20, 30)) << "no direction: a plain panel";

    // Here the bands run from left to right, so the test reads along x at a fixed height.
    bk.SetFillStyle(TJDSideBarFillStyle::bfsVert);
    bk.SetBeginColorSolidPart(10);  // 10 % of 95 pixels: 9 solid pixels
    QImage image = Grab(panel);
    EXPECT_EQ(image.pixelColor(8, 5), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(9, 5), QColor(200, 0, 0))
        << "the first gradient band starts in the begin colour";
    // The solid part covers x 0 to 8 and the first band 9 and 10, so 11 is the first pixel that
    // must differ. The remaining 86 pixels make 43 bands, the last being 93 and 94, which is why
    // those two match.
    EXPECT_NE(image.pixelColor(11, 5), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(94, 5).red(), image.pixelColor(93, 5).red());

    bk.SetEndColor(QColor(200, 0, 0));
    bk.SetForceFill(true);
    EXPECT_EQ(Grab(panel).pixelColor(60, 5), QColor(200, 0, 0))
        << "equal colours: solid begin colour";

    // The two solid parts together may not exceed 100 percent: with 30 at the end, 80 at the
    // beginning is cut to 70. Alone, 150 is cut to 100, and -5 is raised to 0.
    struct Case {
        int Begin;
        int End;
        int Set;
        int Stored;
    };
    for (const Case& c : {Case{0, 30, 80, 70}, Case{0, 0, 150, 100}, Case{20, 0, -5, 0}}) {
        TJDPanelBackGround b;
        // The end part is set first because it limits the begin part. The starting 20 in the last
        // row shows that -5 is stored as 0 and not ignored.
        b.SetEndColorSolidPart(c.End);
        b.SetBeginColorSolidPart(c.Begin);
        b.SetBeginColorSolidPart(c.Set);
        EXPECT_EQ(b.BeginColorSolidPart(), c.Stored) << c.Set;
    }
    TJDPanelBackGround step;
    // Zero and negative steps are refused and the default of 2 pixels stays; a band without width
    // could never fill the panel.
    step.SetStep(0);
    step.SetStep(-3);
    EXPECT_EQ(step.Step(), 2);
}

// Returns the smallest rectangle around the pixels of exactly this colour, or a null one if there
// are none. Blended pixels at the edges of smoothed letters do not match, so the box can be
// slightly narrower than the text; comparisons need some tolerance.
QRect ColouredBox(const QImage& AImage, const QColor& AColor)
{
    QRect box;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (AImage.pixelColor(x, y) == AColor)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(PaintedControlsTest, FormattedLabelDrawsBoldColourAndLinkRuns)
{
    TFormatLabel label;
    QPalette p = label.palette();
    // Fixed colours keep the desktop theme out of the image, so a search for green or blue finds
    // nothing but the runs of the label.
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(p);
    label.setAutoFillBackground(true);
    label.resize(400, 40);
    label.SetCaption(QStringLiteral("<b><color=Green>[Apply]<color=black></b> - save, <A "
                                    "HREF=https://example.org/help>help</A>"));
    label.show();
    const QImage image = Grab(label);
    SaveScreenshot(&label, QStringLiteral("formatted-label"));

    const QRect green = ColouredBox(image, QColor(0, 128, 0));
    ASSERT_FALSE(green.isEmpty()) << "[Apply] is drawn green";
    QFont bold = label.font();
    bold.setBold(true);
    // The expected width is measured in the bold font; text drawn in the normal weight would
    // generally come out narrower.
    EXPECT_NEAR(green.width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("[Apply]")), 3)
        << "and bold";
    EXPECT_LE(green.left(), 3);

    ASSERT_EQ(label.AnchorInfoList().size(), 1u);
    const TAnchorInfo& link = *label.AnchorInfoList().front();
    EXPECT_EQ(link.LinkType, QStringLiteral("HREF"));
    EXPECT_EQ(link.LinkName, QStringLiteral("https://example.org/help"));
    ASSERT_EQ(link.RectCount(), 1);
    const QRect rect = link.RectList(0);
    EXPECT_GT(rect.left(), green.right());
    const QRect blue = ColouredBox(image, QColor(0, 120, 215));
    // This also fails when nothing blue was drawn, since contains() is false for a null rectangle.
    EXPECT_TRUE(rect.adjusted(-1, -1, 1, 1).contains(blue)) << "the link is drawn in its rectangle";

    QStringList opened;
    label.OnOpenUrl = [&opened](const QString& url) { opened << url; };
    label.ClickAt(rect.center());
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.org/help")});
    // This point lies outside the link, near the corner where [Apply] begins, so the list must
    // still hold the one address from the click before.
    label.ClickAt(QPoint(1, 1));
    EXPECT_EQ(opened.size(), 1);
}

// Links of the schemes http, https and mailto reach OnOpenUrl; the others, including a bare path
// without a scheme, are clicked as well but open nothing.
TEST_F(PaintedControlsTest, FormattedLabelLinksOpenOnlyWebAndMailAddresses)
{
    struct Case {
        const char* Target;
        bool Opened;
    };
    const Case cases[] = {{"https://example.org", true}, {"http://example.org/a?b", true},
        {"mailto:shop@example.org", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false}, {"/usr/bin/xterm", false}, {"ftp://example.org", false}};
    for (const Case& c : cases) {
        TFormatLabel label;
        label.resize(300, 30);
        label.SetCaption(QStringLiteral("<A HREF=%1>go</A>").arg(QLatin1String(c.Target)));
        label.show();
        label.grab();
        QStringList opened;
        label.OnOpenUrl = [&opened](const QString& url) { opened << url; };
        ASSERT_EQ(label.AnchorInfoList().size(), 1u);
        label.ClickAt(label.AnchorInfoList().front()->RectList(0).center());
        EXPECT_EQ(!opened.isEmpty(), c.Opened) << c.Target;
    }
    TFormatLabel label;
    label.resize(300, 30);
    // An ID link names something inside the program and is no address: the click passes the ID's
    // value to OnAnchorClick.
    label.SetCaption(QStringLiteral("Order <A ID=7>7</A>"));
    label.show();
    label.grab();
    QString clicked;
    label.OnAnchorClick = [&clicked](TFormatLabel*, const QString& name) { clicked = name; };
    label.ClickAt(label.AnchorInfoList().front()->RectList(0).center());
    EXPECT_EQ(clicked, QStringLiteral("7"));
}

TEST_F(PaintedControlsTest, FormattedLabelTextRules)
{
    TFormatLabel label;
    struct Case {
        QString Caption;
        QString Text;
    };
    // Without a handler a VAR is replaced by nothing. Breaks become "\r", whether written as a tag
    // in either case or as "\r\n", and a break at the start or right after another one gets a
    // space before it.
    const Case cases[] = {
        {QStringLiteral("<VAR>count</VAR> word"), QStringLiteral(" word")},
        {QStringLiteral("a<BR><br>b<TAB>c"), QStringLiteral("a\r \rb\tc")},
        {QStringLiteral("\r\nfirst"), QStringLiteral(" \rfirst")},
    };
    for (const Case& c : cases) {
        label.SetCaption(c.Caption);
        EXPECT_EQ(label.LabelText(), c.Text) << c.Caption.toStdString();
    }
    // The handler gets the parameter's name and overwrites it with the value. The VAR tags in the
    // value for n are removed, but 12 is not looked up again: the handler would turn it into an
    // empty text.
    label.OnGetParameter = [](TFormatLabel*, QString& AParameter) {
        AParameter = AParameter == QLatin1String("n") ? QStringLiteral("<VAR>12</VAR>") : QString();
    };
    label.SetCaption(QStringLiteral("<b><var>n</var></b> of <VAR>m</VAR>"));
    EXPECT_EQ(label.LabelText(), QStringLiteral("<b>12</b> of "));

    // Two <BIG>, a word, one </BIG>: the second word is at the label's size.
    QImage big(300, 60, QImage::Format_RGB32);
    label.SetCaption(QStringLiteral("<BIG><BIG>Large</BIG> small"));
    label.resize(300, 60);
    QPainter painter(&big);
    const QRect measured = label.DoDrawText(painter, QRect(0, 0, 300, 60), true);
    QFont large = label.font();
    // Two BIG tags add 4 points in all. A single closing tag returns to the label's own size and
    // not to the step between, so " small" is measured in the normal font.
    large.setPointSizeF(large.pointSizeF() + 4);
    const int expected = QFontMetrics(large).horizontalAdvance(QStringLiteral("Large"))
        + QFontMetrics(label.font()).horizontalAdvance(QStringLiteral(" small")) + 2;
    EXPECT_NEAR(measured.width(), expected, 2);

    label.SetCaption(QStringLiteral("<color=clGreen>x"));
    label.resize(50, 20);
    label.show();
    EXPECT_TRUE(ColouredBox(Grab(label), QColor(0, 128, 0)).isEmpty())
        << "the label adds \"cl\" itself";
}

TEST_F(PaintedControlsTest, DrawingHelperArithmetic)
{
    // The ends of the two scales: lightening by 255 gives white for this colour, and darkening by
    // 0 leaves it unchanged.
    EXPECT_EQ(tb::LightenColor(QColor(0, 0, 0), 128), QColor(127, 127, 127));
    EXPECT_EQ(tb::DarkenColor(QColor(255, 255, 255), 128), QColor(128, 128, 128));
    EXPECT_EQ(tb::LightenColor(QColor(1, 2, 3), 255), QColor(255, 255, 255));
    EXPECT_EQ(tb::DarkenColor(QColor(1, 2, 3), 0), QColor(1, 2, 3));
    // The requested width of 200 is limited to the 100 available; the height of 20 is centred, (50
    // - 20) / 2 = 15.
    EXPECT_EQ(tb::CenterRect(QRect(0, 0, 100, 50), 200, 20), QRect(0, 15, 100, 20));
    // Proportional fit halves 200 x 100 to 100 x 50. The last flag then centres it, (100 - 50) / 2
    // = 25 from the top. A picture smaller than the area keeps its size, while the first flag
    // alone fills the area regardless of proportions.
    EXPECT_EQ(tb::CalcFitRect(QRect(0, 0, 100, 100), QSize(200, 100), false, true, false),
        QRect(0, 0, 100, 50));
    EXPECT_EQ(tb::CalcFitRect(QRect(0, 0, 100, 100), QSize(200, 100), false, true, true),
        QRect(0, 25, 100, 50));
    EXPECT_EQ(tb::CalcFitRect(QRect(10, 10, 100, 100), QSize(40, 30), false, true, false),
        QRect(10, 10, 40, 30));
    EXPECT_EQ(tb::CalcFitRect(QRect(0, 0, 100, 80), QSize(40, 30), true, false, false),
        QRect(0, 0, 100, 80));
}

TEST_F(PaintedControlsTest, WizardHeaderPlacesCaptionAndDetail)
{
    TKqWizardHeader header;
    header.resize(400, 60);
    header.SetDetail(QStringLiteral("Choose the file to import"));
    const QRect alone = header.DetailRect();
    EXPECT_TRUE(header.CaptionRect().isNull());
    EXPECT_NEAR(alone.center().y(), 30, 1) << "a detail without caption is centred";

    header.SetText(QStringLiteral("Import products"));
    const QRect caption = header.CaptionRect();
    const QRect detail = header.DetailRect();
    // The middle of the 60 pixels is 30. A 2 pixel gap is kept on both sides of it, and the extra
    // 1 is there because bottom() names the last row inside the rectangle.
    EXPECT_EQ(caption.bottom(), 30 - 1 - 2) << "the caption sits on the bottom of the upper half";
    EXPECT_EQ(detail.top(), 30 + 2) << "the detail on top of the lower half";
    EXPECT_EQ(caption.left(), 10);

    header.SetImages({QPixmap(32, 32)});
    header.SetImageIndex(0);
    // The image pushes the caption right by its 32 pixels plus a gap of 8, on top of the margin of
    // 10.
    EXPECT_EQ(header.CaptionRect().left(), 32 + 8 + 10);
}

TEST_F(PaintedControlsTest, BigButtonCaptionPlaceAndAction)
{
    TKqBigButton withImage;
    withImage.resize(500, 60);
    withImage.setText(QStringLiteral("Import"));
    withImage.SetImage(QPixmap(32, 32));
    // The 20 pixels before the caption of a plain button, plus 32 for the image. On the right 10
    // pixels stay free of the 500; right() is the last column inside, hence the 1 added.
    EXPECT_EQ(withImage.CaptionRect().left(), 52);
    EXPECT_EQ(withImage.CaptionRect().right() + 1, 490);

    TKqBigButton plain;
    EXPECT_EQ(plain.size(), QSize(120, 60));
    plain.setText(QStringLiteral("Export"));
    EXPECT_EQ(plain.CaptionRect().left(), 20);
    plain.SetDrawDescription(false);
    const QRect caption = plain.CaptionRect();
    // With a caption 17 high this gives (60 - 17 - 23) / 2 + 10 = 20.
    EXPECT_EQ(caption.top(), (60 - caption.height() - 23) / 2 + 10);

    QAction action(QStringLiteral("Run"));
    int runs = 0;
    QObject::connect(&action, &QAction::triggered, [&runs] { ++runs; });
    plain.SetAction(&action);
    plain.click();
    // One click must trigger the action exactly once; a count of 2 would mean it was connected
    // twice.
    EXPECT_EQ(runs, 1);
    plain.setToolTip(QStringLiteral("Hint"));
    plain.SetDescription(QStringLiteral("Details"));
    // The tool tip comes first and the description on a line of its own below it.
    EXPECT_EQ(plain.DescriptionText(), QStringLiteral("Hint\r\nDetails"));
}

}  // namespace

}  // namespace tb
