// The serialize editor and the JSON viewer offscreen: their trees, a leaf
// typed into and the text written back, nothing written for a cell nobody
// changed, and the raw text for what they cannot read.
#include "sqltools/ui/CellEditors.h"

#include "app/AppTestSupport.h"

#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTreeWidget>

namespace tb {

namespace {

// The tree's item whose name column reads ACaption (first found).
QTreeWidgetItem* ItemOfCellEditorsTest(QTreeWidget* ATree, const QString& ACaption)
{
    const auto found = ATree->findItems(ACaption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

}  // namespace

class CellEditorsTest : public AppTest { };

TEST_F(CellEditorsTest, JsonKeepsWhatWasNotChanged)
{
    const QString cell = QStringLiteral(R"({"b":1,"a":[1.50,"x\" y  z"],"c":null,"n&amp;m":"v"})");
    TfmJSONEditor dialog;
    EXPECT_EQ(dialog.windowTitle().trimmed(), u"JSON Viewer");
    TFrameViewJSONData& frame = *dialog.Frame();
    frame.SetJSONValue(cell);
    ASSERT_TRUE(frame.SuccesParse());
    QTreeWidget* tree = frame.tlJSON();
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"{} JSON");
    EXPECT_NE(ItemOfCellEditorsTest(tree, QStringLiteral(" n&m")), nullptr) << "entities decoded";
    EXPECT_FALSE(frame.Changed());
    EXPECT_EQ(frame.JSONValue(), cell);

    QTreeWidgetItem* price = ItemOfCellEditorsTest(tree, QStringLiteral("a"))->child(0);
    QTreeWidgetItem* text = ItemOfCellEditorsTest(tree, QStringLiteral("a"))->child(1);
    EXPECT_EQ(price->text(1), u"1.50");
    EXPECT_TRUE(price->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(ItemOfCellEditorsTest(tree, QStringLiteral("a"))->flags() & Qt::ItemIsEditable);
    price->setText(1, QStringLiteral("2.75"));
    EXPECT_TRUE(frame.Changed());
    EXPECT_EQ(frame.JSONValue(),
        QStringLiteral(R"({"b":1,"a":[2.75,"x\" y  z"],"c":null,"n&amp;m":"v"})"));
    text->setText(1, QStringLiteral("123"));
    EXPECT_EQ(
        frame.JSONValue(), QStringLiteral(R"({"b":1,"a":[2.75,"123"],"c":null,"n&amp;m":"v"})"));

    frame.SetJSONValue(QStringLiteral("{not json"));
    EXPECT_FALSE(frame.SuccesParse());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), u"{} Is not JSON");
    EXPECT_EQ(frame.JSONValue(), u"{not json");
}

TEST_F(CellEditorsTest, SerializedTreesAndTheRawText)
{
    TfmSerializeEditor dialog;
    dialog.SetSerializeValue(QStringLiteral(
        "a:3:{s:10:\"product_id\";i:42;s:4:\"name\";s:7:\"Grüße\";s:4:\"note\";N;}"));
    ASSERT_TRUE(dialog.SuccesParse());
    QTreeWidget* tree = dialog.tlSerialize();
    QTreeWidgetItem* id = ItemOfCellEditorsTest(tree, QStringLiteral("Product ID"));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->text(1), u"42");
    EXPECT_FALSE(dialog.Changed());
    ItemOfCellEditorsTest(tree, QStringLiteral("Note"))->setText(1, QStringLiteral("typed"));
    id->setText(1, QStringLiteral("43"));
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(dialog.SerializeValue(),
        u"a:3:{s:10:\"product_id\";i:43;s:4:\"name\";s:7:\"Grüße\";s:4:\"note\";s:5:\"typed\";}");

    // An empty cell: no tree, and nothing to write unless the user typed.
    dialog.SetSerializeValue(QString());
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(dialog.SerializeValue(), u"N;");
    for (const char* text : {"x", "a:1:{", "s:5:\"abc\";"}) {
        dialog.SetSerializeValue(QString::fromUtf8(text));
        EXPECT_FALSE(dialog.SuccesParse()) << text;
        EXPECT_EQ(dialog.findChild<QStackedWidget*>()->currentWidget(), dialog.editData());
        EXPECT_EQ(
            dialog.editData()->placeholderText(), u"Text cannot be shown as unserialized data");
        EXPECT_EQ(dialog.SerializeValue(), QString::fromUtf8(text));
    }
}

}  // namespace tb
