// The serialize editor and the JSON viewer offscreen: their trees, a leaf
// typed into and the text written back, the value editor of each leaf type,
// nothing written for a cell nobody
// changed, and the raw text for what they cannot read.
#include "sqltools/ui/CellEditors.h"

#include "app/AppTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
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

// Opens a leaf's value editor as the user does (a double click on its
// value); the editor, nullptr when none opened.
QWidget* OpenLeafEditorOfCellEditorsTest(QTreeWidget* ATree, const QString& ACaption)
{
    QTreeWidgetItem* item = ItemOfCellEditorsTest(ATree, ACaption);
    if (!item)
        return nullptr;
    const QModelIndex value = ATree->indexFromItem(item, 1);
    const QRect cell = ATree->visualRect(value);
    QTest::mouseClick(ATree->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(ATree->viewport(), Qt::LeftButton, {}, cell.center());
    return ATree->indexWidget(value);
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

TEST_F(CellEditorsTest, SerializeLeavesAreEditedByTheirType)
{
    TfmSerializeEditor dialog;
    dialog.SetSerializeValue(
        QStringLiteral("a:3:{s:6:\"status\";b:1;s:5:\"limit\";i:5;s:5:\"ratio\";d:0.5;}"));
    dialog.show();
    QTreeWidget* tree = dialog.tlSerialize();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A boolean is a check box: Space clears it, Return keeps it.
    auto* flag =
        qobject_cast<QCheckBox*>(OpenLeafEditorOfCellEditorsTest(tree, QStringLiteral("Status")));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->isChecked());
    QTest::keyClick(flag, Qt::Key_Space);
    QTest::keyClick(flag, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(ItemOfCellEditorsTest(tree, QStringLiteral("Status"))->text(1), u"false");
    // Numbers take only what reads back as their kind.
    for (const auto& [caption, typed, kept] :
        {std::tuple{"Limit", "x1y2", "12"}, std::tuple{"Ratio", "2.75abc", "2.75"}}) {
        auto* number =
            qobject_cast<QLineEdit*>(OpenLeafEditorOfCellEditorsTest(tree, QLatin1String(caption)));
        ASSERT_NE(number, nullptr) << caption;
        number->selectAll();
        QTest::keyClicks(number, QLatin1String(typed));
        EXPECT_EQ(number->text(), QLatin1String(kept)) << caption;
        QTest::keyClick(number, Qt::Key_Return);
        QCoreApplication::processEvents();  // the editor commits queued
        EXPECT_EQ(
            ItemOfCellEditorsTest(tree, QLatin1String(caption))->text(1), QLatin1String(kept));
    }
    EXPECT_EQ(dialog.SerializeValue(),
        u"a:3:{s:6:\"status\";b:0;s:5:\"limit\";i:12;s:5:\"ratio\";d:2.75;}");
}

}  // namespace tb
