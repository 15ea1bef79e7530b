// The hint panel: where its text starts next to the icon, the link markup
// and what a link click does, the frame and colours on a grabbed image,
// the fixed-height and auto-sized layouts.

#include "AppTestSupport.h"

#include "app/KqHintPanel.h"
#include "platform/widgets/SystemColors.h"

#include <QtGui/QAbstractTextDocumentLayout>
#include <QtGui/QTextBlock>
#include <QtGui/QTextDocument>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <memory>

namespace tb {

namespace {

// Shows real panels and checks them from outside: label geometry, grabbed pixels and callbacks.
// NewPanel returns a panel that is already laid out, and ClickText finds a word in its label and
// sends mouse events there. A link travels from markup into the label's numbered list, and a click
// on it goes to OnLinkClick or, when that is not set, to OnOpenUrl if the target qualifies. The
// label keeps a gap of 4 pixels to its surroundings, which many of the expected numbers contain.
const QString kSampleText = QStringLiteral(
    "You are connected to the sample database. Changes go to a private copy.\n"
    "You may easily restore sample database to initial state by "
    "<link=#RESTORE_SAMPLE_DATA>clicking here</link>. To setup connection to your live "
    "database <link=#RUN_CONNECTION_WIZARD>click here</link>.");

class HintPanelTest : public AppTest {
protected:
    // Processing the events after show lets pending layout work finish, so tests can read final
    // positions at once. The caller owns the panel.
    std::unique_ptr<TKqHintPanel> NewPanel(const QString& AText, int AWidth = 420, int AHeight = 60)
    {
        auto panel = std::make_unique<TKqHintPanel>();
        panel->resize(AWidth, AHeight);
        panel->SetLabelText(AText);
        panel->show();
        QApplication::processEvents();
        return panel;
    }
    // Clicks the label in the middle of the first appearance of AText.
    static void ClickText(TKqLinkLabel* ALabel, const QString& AText)
    {
        // Rebuilds the label's text layout in a separate document. Font, margin and width must
        // match the label, otherwise lines wrap at other places and the click lands on another
        // word.
        QTextDocument document;
        document.setDefaultFont(ALabel->font());
        document.setDocumentMargin(0);
        document.setHtml(ALabel->text());
        document.setTextWidth(ALabel->contentsRect().width());
        (void)document.size();  // lays the text out
        const QTextCursor found = document.find(AText);
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails on its
        // own checks too.
        ASSERT_FALSE(found.isNull()) << AText.toStdString();
        const QTextBlock block = found.block();
        // Aims two characters into the match, so the point is within the word and not on its edge.
        // The position is counted from the start of the block, as the block's layout expects.
        const int inBlock = found.selectionStart() - block.position() + 2;
        const QTextLine line = block.layout()->lineForTextPosition(inBlock);
        ASSERT_TRUE(line.isValid());
        const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
        // The height is the top of the block plus the top of the line plus half the line's height.
        // Adding the corner of contentsRect turns document coordinates into label coordinates.
        const QPoint at(int(line.cursorToX(inBlock)) + ALabel->contentsRect().left(),
            int(blockRect.top() + line.y() + line.height() / 2) + ALabel->contentsRect().top());
        QMouseEvent press(QEvent::MouseButtonPress, at, ALabel->mapToGlobal(at), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ALabel, &press);
        // By the time of a release the button is already up, so it is named as the cause but not
        // among the buttons held.
        QMouseEvent release(QEvent::MouseButtonRelease, at, ALabel->mapToGlobal(at), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(ALabel, &release);
    }
};

TEST_F(HintPanelTest, TextStartsAfterTheIconOrFourPixelsFromTheEdge)
{
    auto panel = NewPanel(QStringLiteral("Some help"));
    // Read from the icon itself, so the expected positions follow its real width.
    const int icon = TKqHintPanel::DefaultIcon().width();
    struct Case {
        const char* Name;
        bool ShowIcon;
        int LeftMargin;
        int ImageIndex;
        int Left;
    };
    // Left is the 4 pixel edge, the picture's width, a 4 pixel gap and the left margin. The 48
    // pixel list image gives 4 + 48 + 4 = 56; without a picture only edge and margin remain, 4 + 7
    // = 11.
    const Case cases[] = {
        {"shared icon", true, 0, -1, icon + 4 + 4},
        {"shared icon and a left margin", true, 10, -1, icon + 4 + 4 + 10},
        {"no icon", false, 0, -1, 4},
        {"no icon, a left margin", false, 7, -1, 4 + 7},
        {"image of the list", true, 0, 1, 48 + 4 + 4},
        {"index outside the list: the shared icon", true, 0, 5, icon + 4 + 4},
    };
    panel->SetImages({QPixmap(16, 16), QPixmap(48, 48)});
    // One panel serves all cases, so each setter has to move the label of a panel already on
    // screen. All three values are set every time, and nothing carries over from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        panel->SetShowIcon(c.ShowIcon);
        panel->SetLabelLeftMargin(c.LeftMargin);
        panel->SetImageIndex(c.ImageIndex);
        EXPECT_EQ(panel->HintLabel()->x(), c.Left);
        EXPECT_EQ(panel->HintLabel()->y(), 4);
    }
    panel->SetImageIndex(-1);
    panel->SetShowIcon(true);
    // The last case left the margin at 0, so the label starts at 24 + 4 + 4 = 32.
    panel->SetIcon(QPixmap(24, 24));
    EXPECT_EQ(panel->HintLabel()->x(), 24 + 4 + 4) << "an own icon comes before the shared one";
}

TEST_F(HintPanelTest, LinksAreNumberedAndReportedWithTheirTextAndTarget)
{
    auto panel = NewPanel(kSampleText, 600, 80);
    const auto& links = panel->HintLabel()->Links();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).Text, QStringLiteral("clicking here"));
    EXPECT_EQ(links.at(0).Param, QStringLiteral("#RESTORE_SAMPLE_DATA"));
    EXPECT_EQ(links.at(1).Text, QStringLiteral("click here"));

    struct Click {
        TKqHintPanel* Sender;
        int Number;
        QString Text;
        QString Param;
    };
    QList<Click> clicks;
    panel->OnLinkClick = [&clicks](TKqHintPanel* ASender, int ANumber, const QString& AText,
                             const QString& AParam) {
        clicks.append({ASender, ANumber, AText, AParam});
    };
    QStringList opened;
    panel->OnOpenUrl = [&opened](const QString& AUrl) { opened << AUrl; };
    // The second link is clicked first, to show that the number comes from its place in the text
    // and not from the order of clicks. The search text does not match the first link, where
    // "click" goes on with "ing".
    ClickText(panel->HintLabel(), QStringLiteral("click here"));
    ClickText(panel->HintLabel(), QStringLiteral("clicking here"));
    // The full stop makes this match the plain words of the first sentence, which belong to no
    // link.
    ClickText(panel->HintLabel(), QStringLiteral("sample database."));
    ASSERT_EQ(clicks.size(), 2) << "a click beside the links reports nothing";
    EXPECT_EQ(clicks.at(0).Sender, panel.get());
    EXPECT_EQ(clicks.at(0).Number, 1);
    EXPECT_EQ(clicks.at(0).Text, QStringLiteral("click here"));
    EXPECT_EQ(clicks.at(0).Param, QStringLiteral("#RUN_CONNECTION_WIZARD"));
    EXPECT_EQ(clicks.at(1).Number, 0);
    EXPECT_TRUE(opened.isEmpty()) << "the handler decides";
    SaveScreenshot(panel.get(), QStringLiteral("hint-panel"));
}

TEST_F(HintPanelTest, WithoutAHandlerOnlyWebAndMailTargetsOpen)
{
    struct Case {
        const char* Target;
        const char* Opened;  // null: nothing opens
    };
    const Case cases[] = {
        {"https://docs.example.com/help", "https://docs.example.com/help"},
        {"docs.example.com/help", "http://docs.example.com/help"},
        {"mailto:shop@example.com", "mailto:shop@example.com"},
        {"#RESTORE_SAMPLE_DATA", nullptr},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        auto panel = NewPanel(
            QStringLiteral("Read <link=%1>the manual</link>.").arg(QString::fromLatin1(c.Target)));
        QStringList opened;
        panel->OnOpenUrl = [&opened](const QString& AUrl) { opened << AUrl; };
        // Called directly, without a mouse click. As OnLinkClick is not set, the panel itself
        // decides about the target.
        panel->LinkClick(0);
        EXPECT_EQ(opened, c.Opened ? QStringList{QString::fromLatin1(c.Opened)} : QStringList());
    }
}

TEST_F(HintPanelTest, MarkupBecomesRichTextAndNothingElseGetsThrough)
{
    struct Case {
        const char* Name;
        const char* Markup;
        const char* RichText;
    };
    // The link colour passed below is 49, 106, 197, which is 316ac5 in hexadecimal. An href holds
    // only the link's number, so the target never appears in the rich text. Tags that are not part
    // of the markup are escaped, and a line end and a br tag both become a br.
    const Case cases[] = {
        {"bold and colour", "<color=clRed><b>Important:</b></color> read",
            "<span style=\"color:#ff0000\"><b>Important:</b></span> read"},
        {"html of its own is shown as text", "<script>x()</script> & <img src=x>",
            "&lt;script&gt;x()&lt;/script&gt; &amp; &lt;img src=x&gt;"},
        {"line breaks", "one\r\ntwo<br>three", "one<br>two<br>three"},
        {"unclosed tags are closed at the end", "<i>a<u>b", "<i>a<u>b</u></i>"},
        {"a second link tag ends the link", "<link=ftp>FTP settings<link>.",
            "<a href=\"kqlink:0\" style=\"color:#316ac5\">FTP settings</a>."},
        {"a quote in a target stays out of the markup", "<link=a\"b>x</link>",
            "<a href=\"kqlink:0\" style=\"color:#316ac5\">x</a>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<TKqLinkLabel::TLink> links;
        EXPECT_EQ(TKqLinkLabel::MarkupToRichText(
                      QString::fromUtf8(c.Markup), QColor(49, 106, 197), &links),
            QString::fromUtf8(c.RichText));
    }
    // The target left out of the rich text is found in this list. The closing link tag without a
    // target adds no second entry.
    QList<TKqLinkLabel::TLink> links;
    TKqLinkLabel::MarkupToRichText(
        QStringLiteral("<link=ftp>FTP settings<link>."), Qt::blue, &links);
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links.at(0).Text, QStringLiteral("FTP settings"));
    EXPECT_EQ(links.at(0).Param, QStringLiteral("ftp"));
}

TEST_F(HintPanelTest, FrameColoursAndTheDisabledLook)
{
    auto panel = NewPanel(QStringLiteral("Help text"), 300, 60);
    QImage image = panel->grab().toImage();
    // With the image as large as the panel, pixel positions are panel positions and the last pixel
    // is at 299, 59.
    ASSERT_EQ(image.size(), QSize(300, 60));
    EXPECT_EQ(image.pixelColor(0, 0), tb::colors::clBtnHighlight)
        << "highlight outside, above-left";
    EXPECT_EQ(image.pixelColor(299, 59), tb::colors::clBtnShadow);
    // The frame is two pixels wide, and its inner ring has the two colours the other way round.
    EXPECT_EQ(image.pixelColor(1, 1), tb::colors::clBtnShadow) << "swapped inside";
    EXPECT_EQ(image.pixelColor(298, 58), tb::colors::clBtnHighlight);
    // A spot to the right of and below the short text, where only the background shows.
    EXPECT_EQ(image.pixelColor(200, 50), tb::colors::clInfoBk);
    EXPECT_EQ(image.pixelColor(4 + 6, 4 + 16), QColor(49, 106, 197)) << "the info icon at 4,4";
    EXPECT_EQ(panel->HintLabel()->palette().color(QPalette::WindowText), tb::colors::clWindowText);

    panel->SetShowBorder(false);
    panel->SetColorBk(Qt::white);
    // Grabbed again because the earlier image is a copy and does not follow the panel. Without a
    // border the corner shows the background colour.
    image = panel->grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));

    panel->setEnabled(false);
    // Disabling the panel reaches the scroll box inside it, and the label turns grey. Enabling it
    // again must bring the normal text colour back.
    EXPECT_FALSE(panel->ScrollBox()->isEnabled());
    EXPECT_EQ(panel->HintLabel()->palette().color(QPalette::WindowText), tb::colors::clGrayText);
    panel->setEnabled(true);
    EXPECT_EQ(panel->HintLabel()->palette().color(QPalette::WindowText), tb::colors::clWindowText);
}

TEST_F(HintPanelTest, FixedHeightLabelFillsTheBoxAndAnAutoSizedPanelFollowsItsText)
{
    auto panel = NewPanel(QStringLiteral("Short"), 400, 80);
    const int topHeight = panel->HintLabel()->height();
    EXPECT_LT(topHeight, 40) << "top layout: as tall as the text";
    panel->SetLabelLayout(TKqLinkLabel::TLayout::tlCenter);
    // The label fills the viewport except for 4 pixels above and 4 below.
    EXPECT_EQ(panel->HintLabel()->height(), panel->ScrollBox()->viewport()->height() - 8);

    QString longText;
    for (int i = 0; i < 30; ++i)
        longText += QStringLiteral("A long line of help that wraps. ");
    panel->SetLabelText(longText);
    // The centred layout is still set, so filling the box is a minimum and longer text makes the
    // label grow beyond it.
    EXPECT_GT(panel->HintLabel()->height(), 80) << "taller than the box: the text's height";

    auto sized = NewPanel(longText, 400, 30);
    sized->SetAutoSize(true);
    // The panel ends 4 pixels below its label. It started at a height of 30, so reaching more than
    // 80 shows that it grew with the text.
    EXPECT_EQ(sized->height(), sized->HintLabel()->y() + sized->HintLabel()->height() + 4);
    EXPECT_GT(sized->height(), 80);
}

TEST_F(HintPanelTest, ATextTallerThanTheBoxWrapsBesideTheScrollBar)
{
    QString longText;
    for (int i = 0; i < 12; ++i)
        longText += QStringLiteral("We collect and analyze this information to better understand "
                                   "the usage of the software. ");
    // As the feedback page places it: a fixed height the text does not fit.
    for (const int width : {300, 520}) {
        SCOPED_TRACE(width);
        auto panel = NewPanel(longText, width, 80);
        QScrollArea* box = panel->ScrollBox();
        // Without a visible scroll bar the checks below would prove nothing about the room it
        // takes.
        ASSERT_TRUE(box->verticalScrollBar()->isVisible());
        const QRect label = panel->HintLabel()->geometry();
        EXPECT_LE(label.right(), box->viewport()->width() - 4)
            << "label " << label.right() << ", viewport " << box->viewport()->width();
        // The whole text can be scrolled to.
        EXPECT_GE(panel->HintLabel()->height(), panel->HintLabel()->TextHeight(label.width()));
    }
}

}  // namespace

}  // namespace tb
