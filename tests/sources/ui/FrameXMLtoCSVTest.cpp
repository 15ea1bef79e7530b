// The XML mapping frame offscreen: the base node question, links made by
// dropping tree nodes, the remembered pairs of automatic linking, the check
// list of a column, the preview and the layout of each feed.

#include "sources/ui/FrameXMLtoCSV.h"

#include "foundation/DataFolder.h"
#include "settings/IniFile.h"
#include "sources/ui/SourceFramesTestSupport.h"
#include "sources/ui/XMLPreview.h"
#include "support/ScriptedQuestions.h"
#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace tb {

namespace {

using sourcestest::SourceFramesWindow;

// Fixture for the XML mapping frame. It writes small feeds to files, opens them in one frame and
// imitates dragging by sending drop events straight to the widgets.
class FrameXMLtoCSVTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Window.emplace(Ui);
        Frame = TFrameXMLtoCSV::CreateFrame(Window.operator->());
        Window->layout()->addWidget(Frame);
        Window->resize(1100, 800);
        // Shortens the delay before a changed layout is applied, so that the test waiting for it
        // finishes quickly.
        Frame->TransformTimer().setInterval(10);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        sourcestest::CloseHints();
        Window.reset();
        AppTest::TearDown();
    }
    // Writes the text to a file with a new number, so several feeds opened in one test do not
    // overwrite each other.
    QString Feed(const QByteArray& AXml)
    {
        const QString path = Home() + QStringLiteral("/feed%1.xml").arg(++FeedCount);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AXml);
        return path;
    }
    // Products with a name, a price and an image, enough to be the base.
    QString ProductFeed(int ACount = 3)
    {
        // Product 1 becomes name "Item 1", price_eur "1.50" and image "i1.jpg". The text has no
        // line breaks or indentation, which the preview test relies on.
        QByteArray xml("<catalog><products>");
        for (int i = 1; i <= ACount; ++i)
            xml += "<product><name>Item " + QByteArray::number(i) + "</name><price_eur>"
                + QByteArray::number(i) + ".50</price_eur><image>i" + QByteArray::number(i)
                + ".jpg</image></product>";
        return Feed(xml + "</products></catalog>");
    }
    QTreeWidgetItem* TreeItem(const QString& ACaption)
    {
        // Searches the captions at every depth and takes the first match. The result is null if
        // there is none, and SelectNodes checks for that.
        const auto found = Frame->dbtlProductNodes()->findItems(
            ACaption, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.isEmpty() ? nullptr : found.front();
    }
    // Drops the selected tree nodes (or a mapping row's column) at the
    // point of the target widget.
    void DropSelection(QWidget* ATarget, const QPoint& APoint, const QString& AColumn = {})
    {
        // By default the data is what the frame itself would drag for the selected nodes. Given a
        // column, it is replaced by the column's name under the frame's own type, as if a mapping
        // row were dragged.
        std::unique_ptr<QMimeData> data(Frame->DragDataOfSelection());
        if (!AColumn.isEmpty()) {
            data = std::make_unique<QMimeData>();
            data->setData(TFrameXMLtoCSV::ColumnMimeType(), AColumn.toUtf8());
        }
        // The drop is sent only after the target has accepted the entering drag, as in a real one.
        // A failed ASSERT leaves this helper but not the test that called it.
        QDragEnterEvent enter(APoint, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(
            QPointF(APoint), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget, &drop);
    }
    // Clears the old selection first, since DropSelection drags whatever is selected.
    void SelectNodes(const QStringList& ACaptions)
    {
        Frame->dbtlProductNodes()->clearSelection();
        for (const QString& caption : ACaptions) {
            QTreeWidgetItem* item = TreeItem(caption);
            ASSERT_NE(item, nullptr) << caption.toStdString();
            item->setSelected(true);
        }
    }
    // AField has to name an existing row, because the index found is used as it is.
    const TXmlMapRow& Row(const QString& AField)
    {
        return Frame->Model().MapRows()[size_t(Frame->Model().MapRowOf(AField))];
    }
    // The rectangle is in the coordinates of the grid's viewport, so drops and clicks at this
    // point must be sent to the viewport and not to the grid.
    QPoint CellCenter(int ARow, int AColumn)
    {
        QTableWidget* grid = Frame->gMapNodes();
        return grid->visualItemRect(grid->item(ARow, AColumn)).center();
    }

    std::optional<SourceFramesWindow> Window;
    TFrameXMLtoCSV* Frame = nullptr;
    int FeedCount = 0;
};

}  // namespace

// Changes the base node with the keyboard three times: refused, confirmed, and without links. Only
// the first two may ask.
TEST_F(FrameXMLtoCSVTest, AnotherBaseNodeAsksBeforeTheLinksGo)
{
    Frame->AddFields({QStringLiteral("name"), QStringLiteral("price")});
    ASSERT_TRUE(Frame->OpenFile(ProductFeed()));
    ASSERT_EQ(Frame->Model().BaseNodeName(), QStringLiteral("product"));
    SelectNodes({QStringLiteral("name")});
    DropSelection(Frame->gMapNodes()->viewport(), CellCenter(0, 1));
    ASSERT_FALSE(Row(QStringLiteral("name")).NodesList.isEmpty());
    // A copy, to be compared after the refused change.
    const QString links = Row(QStringLiteral("name")).NodesList;

    QComboBox* base = Frame->dbpeProductNode();
    const int productRow = base->currentIndex();
    base->setFocus();
    // Refusing has to undo the step: the key press has already moved the combo box, so its index
    // must return to the product row while the base and the links stay.
    Questions().clearXmlMapping = {false};
    QTest::keyClick(base, Qt::Key_Up);  // the products element
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmClearXmlMapping")), 1);
    EXPECT_EQ(Frame->Model().BaseNodeName(), QStringLiteral("product"));
    EXPECT_EQ(base->currentIndex(), productRow);
    EXPECT_EQ(Row(QStringLiteral("name")).NodesList, links);

    Questions().clearXmlMapping = {true};
    // The same key, now confirmed, moves the base one level up to "products" and removes the
    // links.
    QTest::keyClick(base, Qt::Key_Up);
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmClearXmlMapping")), 2);
    EXPECT_EQ(Frame->Model().BaseNodeName(), QStringLiteral("products"));
    EXPECT_FALSE(Frame->Model().HasAnyLink());
    // Without links nothing is asked.
    QTest::keyClick(base, Qt::Key_Up);
    EXPECT_EQ(Questions().count(QStringLiteral("ConfirmClearXmlMapping")), 2);
    EXPECT_EQ(Frame->Model().BaseNodeName(), QStringLiteral("catalog"));
}

// Drops nodes on the two kinds of target, then clears everything to see what automatic linking can
// find again by itself.
TEST_F(FrameXMLtoCSVTest, DroppedNodesLinkAndTheirPairsScoreInAutomaticLinking)
{
    Frame->AddFields({QStringLiteral("name"), QStringLiteral("cost")});
    ASSERT_TRUE(Frame->OpenFile(ProductFeed()));
    // Onto the drop zone: a custom column per node, named by its path.
    SelectNodes({QStringLiteral("image"), QStringLiteral("price_eur")});
    DropSelection(Frame->DropZone(), Frame->DropZone()->rect().center());
    // Two fields were added and two nodes dropped, which makes four rows.
    EXPECT_EQ(Frame->gMapNodes()->rowCount(), 4);
    for (const char* field : {"image", "price_eur"}) {
        const TXmlMapRow& row = Row(QString::fromLatin1(field));
        EXPECT_TRUE(row.isCustomField) << field;
        EXPECT_EQ(row.NodeName, QString::fromLatin1(field));
    }
    // The tree's second column names the column a node is linked to.
    EXPECT_EQ(TreeItem(QStringLiteral("image"))->text(1), QStringLiteral("image"));

    // Onto a column's row: linked, and the pair remembered in the data
    // folder's "Relevant.ini", section "xsl-mapping".
    SelectNodes({QStringLiteral("price_eur")});
    const int cost = Frame->Model().MapRowOf(QStringLiteral("cost"));
    DropSelection(Frame->gMapNodes()->viewport(), CellCenter(cost, 1));
    EXPECT_EQ(Row(QStringLiteral("cost")).NodeName, QStringLiteral("price_eur"));
    TTbIniFile ini(GetUserDataDir(false) + QStringLiteral("Relevant.ini"));
    // The node name is the key and the column name is the value, so a node points to the column it
    // was last linked with.
    EXPECT_EQ(ini.ReadString(QStringLiteral("xsl-mapping"), QStringLiteral("price_eur"), {}),
        QStringLiteral("cost"));

    // "cost" and "price_eur" share no name: only the remembered pair links
    // them when linking automatically.
    QTest::mouseClick(Frame->btnClearAll(), Qt::LeftButton);
    // Clearing removes the links but must leave the remembered pair, which the automatic linking
    // below needs.
    EXPECT_FALSE(Frame->Model().HasAnyLink());
    QTest::mouseClick(Frame->btnAutoLink(), Qt::LeftButton);
    EXPECT_EQ(Row(QStringLiteral("cost")).NodeName, QStringLiteral("price_eur"));
    // The remembered pair gives a relevancy of 100. The name column was never linked by hand here
    // and is found through its equal name.
    EXPECT_EQ(Row(QStringLiteral("cost")).Relevancy, 100);
    EXPECT_EQ(Row(QStringLiteral("name")).NodeName, QStringLiteral("name"));
}

// Passes one link along a chain: from column to column, from node to node, then joined by a second
// node, and finally cut by the Delete key.
TEST_F(FrameXMLtoCSVTest, DraggedLinksMoveBetweenColumnsAndNodes)
{
    Frame->AddFields({QStringLiteral("name"), QStringLiteral("title"), QStringLiteral("cost")});
    ASSERT_TRUE(Frame->OpenFile(ProductFeed()));
    // Looks the row up at each use, so the points stay right if a drop changes the order of rows.
    auto rowOf = [&](const char* AField) {
        return Frame->Model().MapRowOf(QString::fromLatin1(AField));
    };
    auto nodePoint = [&](const char* ACaption) {
        return Frame->dbtlProductNodes()
            ->visualItemRect(TreeItem(QString::fromLatin1(ACaption)))
            .center();
    };
    SelectNodes({QStringLiteral("name")});
    DropSelection(Frame->gMapNodes()->viewport(), CellCenter(rowOf("name"), 1));
    // A row dragged onto another moves its links there.
    DropSelection(
        Frame->gMapNodes()->viewport(), CellCenter(rowOf("title"), 1), QStringLiteral("name"));
    // The source row must end up empty, so dragging a row moves its links and does not copy them.
    EXPECT_TRUE(Row(QStringLiteral("name")).NodesList.isEmpty());
    EXPECT_EQ(Row(QStringLiteral("title")).NodeName, QStringLiteral("name"));
    // A node dropped on another node hands it its links; the tree keeps its
    // own shape.
    const int nodes = Frame->dbtlProductNodes()->topLevelItemCount();
    // The "name" node is linked to the title column, and dropping it on "image" replaces it there,
    // so the column now reads from "image".
    SelectNodes({QStringLiteral("name")});
    DropSelection(Frame->dbtlProductNodes()->viewport(), nodePoint("image"));
    EXPECT_EQ(Row(QStringLiteral("title")).NodeName, QStringLiteral("image"));
    // A tree widget's own handling of a drop could move the item. The count shows that the top
    // level was left as it was.
    EXPECT_EQ(Frame->dbtlProductNodes()->topLevelItemCount(), nodes);
    // A row dropped on a node links the node to it as well.
    DropSelection(
        Frame->dbtlProductNodes()->viewport(), nodePoint("price_eur"), QStringLiteral("title"));
    // Unlike the two moves before, this drop adds to the links. Several nodes of one column are
    // joined with a bar.
    EXPECT_EQ(Row(QStringLiteral("title")).NodeName, QStringLiteral("image|price_eur"));
    // Delete unlinks the focused node from every column.
    Frame->dbtlProductNodes()->setCurrentItem(TreeItem(QStringLiteral("image")));
    QTest::keyClick(Frame->dbtlProductNodes(), Qt::Key_Delete);
    EXPECT_EQ(Row(QStringLiteral("title")).NodeName, QStringLiteral("price_eur"));
}

// Opens the list of nodes from the third cell of a row and ticks or clears them. The list is tried
// without a feed, with two ticks and with none.
TEST_F(FrameXMLtoCSVTest, TheCheckListBecomesTheColumnsLinks)
{
    Frame->AddFields({QStringLiteral("name"), QStringLiteral("price")});
    // No product node yet: a hint says to select one, no list opens.
    QTest::mouseClick(Frame->gMapNodes()->viewport(), Qt::LeftButton, {}, CellCenter(0, 2));
    EXPECT_EQ(Frame->CheckList(), nullptr);
    EXPECT_TRUE(sourcestest::OpenHintTexts().contains(
        QStringLiteral("Before assigning XML nodes you need to select product node.")));

    ASSERT_TRUE(Frame->OpenFile(ProductFeed()));
    const int price = Frame->Model().MapRowOf(QStringLiteral("price"));
    QTest::mouseClick(Frame->gMapNodes()->viewport(), Qt::LeftButton, {}, CellCenter(price, 2));
    QDialog* list = Frame->CheckList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(
        list->windowTitle(), QStringLiteral("Check node(s) you want to link to \"price\" column"));
    auto* nodes = list->findChild<QTreeWidget*>(QStringLiteral("dbtlNodesPopup"));
    // The ticks are set with price_eur first, yet the row reads "name|price_eur", so the result
    // does not follow the order of ticking.
    for (const char* caption : {"price_eur", "name"})
        nodes->findItems(QString::fromLatin1(caption), Qt::MatchExactly | Qt::MatchRecursive)
            .front()
            ->setCheckState(0, Qt::Checked);
    // Rejecting the dialog is not a cancel here: closing the list this way still applies the ticks
    // to the column.
    list->reject();
    EXPECT_EQ(Frame->CheckList(), nullptr);
    EXPECT_EQ(Row(QStringLiteral("price")).NodeName, QStringLiteral("name|price_eur"));

    // Closed with nothing ticked: the row is left without links.
    QTest::mouseClick(Frame->gMapNodes()->viewport(), Qt::LeftButton, {},
        CellCenter(Frame->Model().MapRowOf(QStringLiteral("price")), 2));
    list = Frame->CheckList();
    ASSERT_NE(list, nullptr);
    nodes = list->findChild<QTreeWidget*>(QStringLiteral("dbtlNodesPopup"));
    // The iterator visits nested nodes too, so a tick at a deeper level is cleared as well.
    for (QTreeWidgetItemIterator it(nodes); *it; ++it)
        (*it)->setCheckState(0, Qt::Unchecked);
    list->reject();
    EXPECT_TRUE(Row(QStringLiteral("price")).NodesList.isEmpty());
    EXPECT_TRUE(Frame->gMapNodes()
                    ->item(Frame->Model().MapRowOf(QStringLiteral("price")), 2)
                    ->text()
                    .isEmpty());
    // With the last link gone there is nothing left to map, so a transformation is refused.
    EXPECT_FALSE(Frame->CanTransform(false));
}

// Opens a feed of 20 products and expects the preview to stop after five.
TEST_F(FrameXMLtoCSVTest, PreviewShowsTheFirstFiveProducts)
{
    ASSERT_TRUE(Frame->OpenFile(ProductFeed(20)));
    QString shown;
    // Registered before the click because the dialog opens and closes within it. The text is
    // copied out for the checks that follow.
    Questions().onDialog<TfmXMLPreview>([&](TfmXMLPreview& ADialog) {
        shown = ADialog.Text();
        EXPECT_EQ(ADialog.windowTitle(), QStringLiteral("XML Preview"));
    });
    QTest::mouseClick(Frame->btnPreview(), Qt::LeftButton);
    EXPECT_EQ(shown.count(QStringLiteral("<product>")), 5);
    EXPECT_TRUE(shown.contains(QStringLiteral("<name>Item 5</name>")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Item 6")));
    // The feed was written on one line, so the line break and the two spaces come from the
    // preview's own formatting.
    EXPECT_TRUE(shown.contains(QStringLiteral("\n  <name>"))) << "indented";
}

// The position of a feed in the list is the layout number it must be given. The values sit in
// child elements for 0, in the text of named Param elements for 1, in their attributes for 2, and
// on the product itself for 3.
TEST_F(FrameXMLtoCSVTest, TheLayoutOfEachFeedIsDetected)
{
    // Repeats the product three times, so that it stands out as the repeated element of the feed.
    auto three = [](const QByteArray& AProduct) {
        return "<products>" + AProduct + AProduct + AProduct + "</products>";
    };
    const QByteArray feeds[] = {
        three("<product><name>A</name><price>1</price></product>"),
        three("<product><Param Name=\"name\">A</Param><Param Name=\"price\">1</Param></product>"),
        three("<product><Param Name=\"name\" Value=\"A\"/><Param Name=\"price\" "
              "Value=\"1\"/></product>"),
        three("<product name=\"A\" price=\"1\"/>"),
    };
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Frame->OpenFile(Feed(feeds[mode])));
        EXPECT_EQ(Frame->rgTransformMode()->checkedId(), mode);
        EXPECT_EQ(Frame->lbModeHint()->text(), TFrameXMLtoCSV::HintOfMode(mode));
        // Layouts 1 and 2 take the column name from an attribute and need the first box. Layout 2
        // also takes the value from one and needs the second.
        EXPECT_EQ(Frame->cbAttributeName()->isVisible(), mode == 1 || mode == 2);
        EXPECT_EQ(Frame->cbAttributeValue()->isVisible(), mode == 2);
    }
    // A click on another layout applies it once the timer fires.
    QTest::mouseClick(Frame->rgTransformMode()->button(0), Qt::LeftButton);
    // The button changes at once while the model follows later, hence the wait on the next line.
    // The last feed left layout 3, so this click is a real change.
    EXPECT_EQ(Frame->rgTransformMode()->checkedId(), 0);
    EXPECT_TRUE(test::SpinUntil([&] { return Frame->Model().TransformMode() == 0; }));
    EXPECT_EQ(Frame->lbModeHint()->text(), TFrameXMLtoCSV::HintOfMode(0));
}

// Stores the chosen attribute names and restores them into a second frame that has opened no feed.
TEST_F(FrameXMLtoCSVTest, AttributeChoicesInTheFormStorage)
{
    ASSERT_TRUE(
        Frame->OpenFile(Feed("<products><product><Param Name=\"a\" Value=\"1\"/>"
                             "<Param Name=\"b\" Value=\"2\"/></product><product/>"
                             "<product><Param Name=\"a\" Value=\"3\"/></product></products>")));
    ASSERT_EQ(Frame->Model().TransformMode(), 2);
    Frame->cbAttributeName()->setCurrentText(QStringLiteral("Name"));
    // Setting the text from code does not emit activated, which Qt sends for a user's choice, so
    // the signal is raised by hand here and for the value box.
    Frame->cbAttributeName()->activated(Frame->cbAttributeName()->currentIndex());
    Frame->cbAttributeValue()->setCurrentText(QStringLiteral("Value"));
    Frame->cbAttributeValue()->activated(Frame->cbAttributeValue()->currentIndex());
    ASSERT_EQ(Frame->Model().AttributeWithValue(), QStringLiteral("Value"));
    TFormStorage storage(QStringLiteral("TestWizard"));
    Frame->SaveFormStorage(storage);
    EXPECT_EQ(storage.ReadValue(Frame->objectName() + QStringLiteral("_AttributeName")).toString(),
        QStringLiteral("Name"));

    // The same wizard page the next time: a frame of the same name.
    TFrameXMLtoCSV* other = TFrameXMLtoCSV::CreateFrame(Window.operator->());
    // The stored keys begin with the object name, so the new frame needs the same one to find
    // them.
    other->setObjectName(Frame->objectName());
    other->RestoreFormStorage(storage);
    EXPECT_EQ(other->Model().AttributeWithName(), QStringLiteral("Name"));
    EXPECT_EQ(other->Model().AttributeWithValue(), QStringLiteral("Value"));
    TFormStorage empty(QStringLiteral("OtherWizard"));
    // A storage without these values must clear the attribute name restored just before, and not
    // keep it.
    other->RestoreFormStorage(empty);
    EXPECT_TRUE(other->Model().AttributeWithName().isEmpty());
}

}  // namespace tb
