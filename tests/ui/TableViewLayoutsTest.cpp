// The form-level layout helpers offscreen: the sweep over a form's grid
// views names unnamed columns and keeps their layouts in the ini file
// (tags 1 and 16 hold a view back), editors switch to read-only and back,
// captions that do not fit widen their buttons, the combo history, and the
// ids of a tree list's nodes.
#include "ui/TableViewLayouts.h"
#include "ui/GridIdList.h"

#include "foundation/IdList.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/TreeListModel.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace tb {
namespace {

TDataFieldDef LayoutsField(const char* AName, TFieldType AType)
{
    TDataFieldDef d;
    d.name = QString::fromLatin1(AName);
    d.dataType = AType;
    return d;
}

// A form with two views over the same rows, each with an unnamed column on
// "name" and one on "weight"; a label holds the name the first view's
// name column would get.
struct LayoutsForm {
    // Both views share one source, and the columns are created without object names so that the
    // sweep has names to give.
    LayoutsForm()
        : data({LayoutsField("name", ftString), LayoutsField("weight", ftInteger)}), source(&data)
    {
        data.appendRecord({QStringLiteral("Chair"), 7});
        form.setObjectName(QStringLiteral("fmLayouts"));
        auto* row = new QHBoxLayout(&form);
        auto* taken = new QLabel(&form);
        taken->setObjectName(QStringLiteral("FirstViewname"));
        for (const char* name : {"FirstView", "SecondView"}) {
            auto* view = new TTbGridDBTableView(&form);
            view->setObjectName(QString::fromLatin1(name));
            view->setDataSource(&source);
            view->AddColumn(QStringLiteral("name"));
            TTbGridColumn* weight = view->AddColumn(QStringLiteral("weight"));
            // Keeps one column read-only beside an editable one, so the pencil can be checked for
            // both kinds.
            weight->setReadOnly(true);
            row->addWidget(view);
            views.append(view);
        }
        form.resize(800, 300);
    }
    // The order of the members matters: the source is given the address of the data, and the form
    // with its views is destroyed before either of them.
    TMemDataSet data;
    TDataSetRowSource source;
    QWidget form;
    QList<TTbGridDBTableView*> views;
};

// A first form writes its layout to the file and goes away. Fresh forms then read that file, each
// with a different tag on its first view.
TEST(TableViewLayoutsTest, TheSweepNamesColumnsAndKeepsLayoutsUnlessTagged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    const QByteArray pencil = LoadEditBitmapResource();
    ASSERT_FALSE(pencil.isEmpty());
    {
        LayoutsForm first;
        RestoreTableViewPropertiesFromIni(&first.form, ini, &pencil);
        // The label has the first name: the column takes the next free one.
        EXPECT_EQ(first.views.at(0)->Column(0)->objectName(), QStringLiteral("FirstViewname1"));
        EXPECT_EQ(first.views.at(1)->Column(0)->objectName(), QStringLiteral("SecondViewname"));
        for (TTbGridDBTableView* view : first.views) {
            // A width of 211 and the weight column moved to the front are the two marks by which a
            // restored layout is recognized later.
            view->SetColumnWidth(view->Column(0), 211);
            view->MoveColumn(1, 0);
        }
        StoreTableViewPropertiesToIni(&first.form, ini);
        // Keeps the views from storing their layouts again, so the file stays as the explicit call
        // above wrote it for the forms that follow.
        for (TTbGridDBTableView* view : first.views)
            view->SetStoreToIni(false);
    }
    struct Case {
        int tag;
        bool restored;
        bool pencils;
    };
    // The tag is read as bits: 1 holds back the layout and 16 the pencils. So 1 still shows
    // pencils, and 17, which is 16 + 1, has neither.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{17, false, false}}) {
        LayoutsForm again;
        TTbGridDBTableView* view = again.views.at(0);
        // The tag must be set before the sweep, which reads it to decide what to do with the view.
        view->setProperty("tbTag", c.tag);
        RestoreTableViewPropertiesFromIni(&again.form, ini, &pencil);
        EXPECT_EQ(view->Column(0)->width() == 211, c.restored) << c.tag;
        // Moving a column changes its place on screen but not its logical index, so weight is
        // still 1 and stands at place 0 after a restore.
        EXPECT_EQ(view->horizontalHeader()->visualIndex(1) == 0, c.restored) << c.tag;
        // The editable name column shows the pencil, the read-only weight never.
        const QVariant glyph = view->gridModel().headerData(0, Qt::Horizontal, Qt::DecorationRole);
        EXPECT_EQ(glyph.isValid(), c.pencils) << c.tag;
        EXPECT_FALSE(view->gridModel().headerData(1, Qt::Horizontal, Qt::DecorationRole).isValid());
        // The untagged view beside it always comes back.
        EXPECT_EQ(again.views.at(1)->Column(0)->width(), 211) << c.tag;
        for (TTbGridDBTableView* each : again.views)
            each->SetStoreToIni(false);
    }
}

// The edit and the combo box sit one level down in a panel, so the switch has to reach nested
// controls as well as direct children.
TEST(TableViewLayoutsTest, ReadOnlyAndBackCoversEditorsButtonsAndGrids)
{
    LayoutsForm form;
    auto* panel = new QWidget(&form.form);
    auto* edit = new QLineEdit(panel);
    QAction* button = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    auto* combo = new QComboBox(panel);
    auto* push = new QPushButton(QStringLiteral("Save"), &form.form);
    // Read-only comes first, so the second pass proves that each control returns to its working
    // state.
    for (const bool readOnly : {true, false}) {
        SetControlsReadOnly(&form.form, readOnly);
        EXPECT_EQ(edit->isReadOnly(), readOnly);
        // The button inside the edit is an action and not a child button, and it has to be
        // disabled along with the text.
        EXPECT_EQ(button->isEnabled(), !readOnly);
        EXPECT_EQ(combo->isEnabled(), !readOnly);
        EXPECT_EQ(push->isEnabled(), !readOnly);
        for (TTbGridDBTableView* view : form.views)
            EXPECT_EQ(view->Editable(), !readOnly);
    }
    for (TTbGridDBTableView* view : form.views)
        view->SetStoreToIni(false);
}

TEST(TableViewLayoutsTest, CaptionsThatDoNotFitWidenTheirButtonsOnly)
{
    QWidget form;
    auto* inner = new QWidget(&form);
    const QString longCaption = QStringLiteral("Apply the changes to every selected product");
    auto* wide = new QPushButton(longCaption, inner);
    auto* dots = new QPushButton(QStringLiteral("..."), &form);
    auto* check = new QCheckBox(longCaption, &form);
    auto* roomy = new QPushButton(QStringLiteral("OK"), &form);
    // At 20 pixels the long captions cannot fit. The OK button gets 300, far more than it needs,
    // to show that nothing is made narrower.
    for (QWidget* w :
        {static_cast<QWidget*>(wide), static_cast<QWidget*>(dots), static_cast<QWidget*>(check)})
        w->resize(20, 24);
    roomy->resize(300, 24);
    FitButtonWidthsToCaptions(&form);
    // The caption's width plus 23 pixels is a lower bound, measured with the button's own font so
    // that the check holds for whatever font is in use.
    EXPECT_GE(wide->width(), wide->fontMetrics().horizontalAdvance(longCaption) + 23);
    EXPECT_GE(check->width(), check->fontMetrics().horizontalAdvance(longCaption) + 23);
    EXPECT_EQ(dots->width(), 20);
    EXPECT_EQ(roomy->width(), 300);
}

TEST(TableViewLayoutsTest, ComboHistoryKeepsATextOnceAndTheNewest30)
{
    QComboBox combo;
    combo.setEditable(true);
    // Fills the history to its limit of 30, so the next new text has to push one out.
    for (int i = 0; i < 30; ++i)
        combo.addItem(QStringLiteral("query %1").arg(i));
    combo.setEditText(QStringLiteral(" query 7 "));
    // Without its blanks the text equals the entry at index 7, so nothing is added and the entry
    // keeps its place.
    AddComboTextToHistory(&combo);
    EXPECT_EQ(combo.count(), 30);
    EXPECT_EQ(combo.findText(QStringLiteral("query 7")), 7);
    combo.setEditText(QStringLiteral("new one"));
    // A new text makes 31 entries, so query 0 goes and the new one lands at index 29. The edit
    // line still shows it after the removal.
    AddComboTextToHistory(&combo);
    EXPECT_EQ(combo.count(), 30);
    EXPECT_EQ(combo.itemText(29), QStringLiteral("new one"));
    EXPECT_EQ(combo.findText(QStringLiteral("query 0")), -1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("new one"));
}

TEST(TableViewLayoutsTest, TreeListIdsAreTheSelectedNodesOrEveryNodeDepthFirst)
{
    TMemDataSet data({LayoutsField("category_id", ftInteger), LayoutsField("parent_id", ftInteger),
        LayoutsField("name", ftString)});
    // 4 Desktops > 2 PC > 9 Gaming; 1 Laptops; 5 Phones > 3 Android.
    for (const QVariantList& row :
        QList<QVariantList>{{4, 0, QStringLiteral("Desktops")}, {2, 4, QStringLiteral("PC")},
            {9, 2, QStringLiteral("Gaming")}, {1, 0, QStringLiteral("Laptops")},
            {5, 0, QStringLiteral("Phones")}, {3, 5, QStringLiteral("Android")}})
        data.appendRecord(row);
    TDataSetTreeSource source(&data, QStringLiteral("category_id"), QStringLiteral("parent_id"));
    // Rows whose parent is 0 are the top nodes. The source and the tree are both given this value.
    source.setRootValue(0);
    TTbTreeList tree(nullptr, nullptr, QStringLiteral("category_id"), QStringLiteral("parent_id"));
    tree.SetRootValue(0);
    tree.CreateColumn(nullptr, QStringLiteral("name"), true, QStringLiteral("Name"));
    tree.CreateColumn(nullptr, QStringLiteral("category_id"), true, QStringLiteral("ID"));
    tree.SetDataSource(&source);

    TIdList all;
    // The field is found in any letter case. The ids come depth first, each node followed by its
    // children: 4, 2, 9, then 1, then 5, 3.
    AddFromTreeList(all, tree, QStringLiteral("CATEGORY_ID"), false);
    EXPECT_TRUE(all.SameAs(QVariantList{4, 2, 9, 1, 5, 3}));
    // The text form is sorted by number, unlike the list above, so it does not show the order of
    // the tree.
    EXPECT_EQ(GetIDStringFromTreeList(tree, QStringLiteral("category_id"), false),
        QStringLiteral("1,2,3,4,5,9"));

    // Locating the key moves the focus to the node, and the focused node is then marked as
    // selected, so the order of the two calls matters.
    tree.LocateByKey(9);
    tree.MarkFocusedSelected();
    TIdList selected;
    // Here the column is given by its index. Column 1 is category_id, the second one created, and
    // just the selected node 9 is taken.
    AddFromTreeList(selected, tree, 1, true);
    EXPECT_TRUE(selected.SameAs(QVariantList{9}));
    // An unknown field gives an empty text and no error.
    EXPECT_EQ(GetIDStringFromTreeList(tree, QStringLiteral("no_such_field"), false), QString());
}

}  // namespace
}  // namespace tb
