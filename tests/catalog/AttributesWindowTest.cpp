// The attributes window offscreen on both shop schemas, with the real models
// on the test server: the attribute list following the selected groups, the
// group delete with everything that hangs on it, new attributes joining the
// first selected group, names in every store language, and the group lookup.
#include "CatalogWindowTestSupport.h"
#include "catalog/Attributes.h"
#include "model/EntityChangeKinds.h"
#include "ui/UiTestSupport.h"

#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/ModelInterfaces.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "support/RowKeys.h"
#include "support/WaitUntil.h"
#include "ui/DisplayerFilter.h"
#include "ui/TbBarManager.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::StringLiterals;

// Runs the attributes window against a test shop and checks the result both in its grids and
// editors and in the shop's tables. The usual path is to open the window, select groups or load
// records into an editor, type or delete, post, and then read the tables over the fixture's own
// connection. The group selection drives the attribute list, so the two controllers are tested
// together. The helpers reach through the window kept by the base fixture, so a test must open it
// before using them, while extra store languages have to be added before opening. The suite is run
// once per shop schema.
class AttributesTest : public CatalogWindowTest<TfmAttributes> {
protected:
    // Waits only until the attribute controller exists, not until the lists have rows, so tests
    // that read a grid wait for its contents themselves.
    TfmAttributes* Open()
    {
        return OpenWindow(
            [](TfmAttributes& AWindow) { return AWindow.ControllerAttribute() != nullptr; });
    }
    // These accessors dereference the window and its controllers without a check. They can be used
    // only after Open, and the references end when TearDown deletes the window.
    TControllerAttributeGroup& Groups() { return *Window->ControllerAttributeGroup(); }
    TControllerAttribute& Attributes() { return *Window->ControllerAttribute(); }
    TEditorAttributeGroup& GroupEditor() { return *Groups().EditorAttributeGroup(); }
    TEditorAttribute& AttributeEditor() { return *Attributes().EditorAttribute(); }
    TTbGridDBTableView& GroupView()
    {
        return *Groups().DisplayerAttributeGroup()->TbGrid()->GridView();
    }
    TTbGridDBTableView& AttributeView()
    {
        return *Attributes().DisplayerAttribute()->TbGrid()->GridView();
    }
    // The ids come back sorted ascending, so a comparison with a fixed list does not depend on the
    // order of the rows in the grid.
    QList<int> ListedAttributes()
    {
        return ListedIds(AttributeView(), QStringLiteral("attribute_id"));
    }
    // Selects the rows of these groups in the group list, as clicks do, and
    // waits until the group editor (and so the attribute list) follows.
    void SelectGroups(const QList<int>& AIds)
    {
        // The helper needs exactly one row per requested id and fails otherwise. Its assertions
        // leave only the helper, so a failure there is recorded but the calling test runs on.
        SelectIds(GroupView(), QStringLiteral("attribute_group_id"), AIds,
            [this] { return GroupEditor().IdList(); });
    }
    // Also false when the grid has no column for the field, so a true result means that the column
    // exists and is visible.
    bool GroupColumnShown()
    {
        TTbGridDBTableView& view = AttributeView();
        const int index = view.GetColumnIndexByDbFieldName(QStringLiteral("attribute_group_id"));
        return index >= 0 && view.Column(index)->visible();
    }
    // Two more store languages after English, and the window's connection
    // made again so that it knows them.
    void AddLanguages()
    {
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1), "
            "(3, 'Fran\u00e7ais', 'fr-fr', 'fr', 'fr.png', 'french', 3, 1)"));
        // Every name in the new languages too, as a shop that has them keeps them.
        for (const char* table : {"oc_attribute_description", "oc_attribute_group_description"}) {
            // The description table decides the key column: the name with "group" in it is keyed
            // by attribute_group_id, the other by attribute_id.
            const QString key = QString::fromLatin1(table).contains(u"group")
                ? QStringLiteral("attribute_group_id")
                : QStringLiteral("attribute_id");
            // The two-string arg fills %1 and %2 in one go, and the next arg fills both places of
            // %3: the language id and the suffix of the name. For language 3 the English
            // "Description" becomes "Description 3". Copying only from language 1 keeps the second
            // pass from duplicating the rows that the first one added.
            for (int language : {2, 3})
                Shop.exec(QStringLiteral("INSERT INTO %1 (%2, language_id, name) SELECT %2, %3, "
                                         "CONCAT(name, ' %3') FROM %1 WHERE language_id = 1")
                              .arg(QString::fromLatin1(table), key)
                              .arg(language));
        }
        Core->ReconnectMainConnection({});
    }
};

TEST_P(AttributesTest, TheAttributeListFollowsTheSelectedGroupsAndHidesTheirColumn)
{
    Open();
    // Nothing selected yet: "Assigned" with no groups lists every attribute.
    ASSERT_TRUE(test::SpinUntil([&] { return AttributeView().gridModel().rowCount() == 11; }));
    // Group 6 owns attributes 1 to 3, so the list must shrink from 11 rows to these three.
    SelectGroups({6});
    ASSERT_TRUE(test::SpinUntil([&] { return ListedAttributes() == QList<int>({1, 2, 3}); }));
    EXPECT_FALSE(GroupColumnShown());
    // Group 4 has no attributes, so adding it to the selection leaves the same three rows.
    SelectGroups({6, 4});
    ASSERT_TRUE(test::SpinUntil([&] { return ListedAttributes() == QList<int>({1, 2, 3}); }));
    // Group 3 holds the other eight attributes, 3 + 8 = 11, and attribute 4 is one of them.
    SelectGroups({3});
    ASSERT_TRUE(test::SpinUntil([&] { return ListedAttributes().size() == 8; }));
    EXPECT_TRUE(ListedAttributes().contains(4));

    // Showing all attributes shows the group column again, with the groups' names.
    TDisplayerFilterBase* filter = Attributes().DisplayerAttribute()->Filter();
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->Filters().size(), 2);
    // Group 3 is still selected here, so the change from 8 rows to 11 can only come from the
    // filter no longer following the selection.
    filter->SetCurrentFilter(QStringLiteral("All"));
    ASSERT_TRUE(test::SpinUntil([&] { return AttributeView().gridModel().rowCount() == 11; }));
    EXPECT_TRUE(GroupColumnShown());
    const int column =
        AttributeView().GetColumnIndexByDbFieldName(QStringLiteral("attribute_group_id"));
    // The row is searched by its id, because the order of the rows is not part of what is tested.
    for (int row = 0; row < AttributeView().gridModel().rowCount(); ++row) {
        if (AttributeView().gridModel().value(row, QStringLiteral("attribute_id")).toInt() == 1) {
            // The display text is read through data(), not the stored value: attribute 1 belongs
            // to group 6 and must show that group's name instead of the number.
            EXPECT_EQ(AttributeView()
                          .gridModel()
                          .data(AttributeView().gridModel().index(row, column))
                          .toString(),
                QStringLiteral("Processor"));
        }
    }
    // With one store language the name rows carry no language in their captions.
    TVGRow* name =
        GroupEditor().ContentFrame()->GetRowByFieldName(QStringLiteral("name__langfield_id_1"));
    ASSERT_NE(name, nullptr);
    // With several languages the caption carries the language in parentheses, such as "(English)",
    // so an opening parenthesis here would mean that the suffix was added for a single language.
    EXPECT_FALSE(name->Caption().contains(u'('));
}

TEST_P(AttributesTest, ANewGroupSavedWithCtrlSStaysChosenWithItsEmptyAttributeList)
{
    Open();
    ASSERT_TRUE(test::SpinUntil([&] { return GroupView().gridModel().rowCount() > 0; }));
    // Counted after the list has loaded and before the insert, so that the later check for one
    // more row compares with the full list.
    const int groups = GroupView().gridModel().rowCount();
    QAction* insert = Groups().Displayer()->BarManager()->FindItem(u"InsertEntityButton"_s);
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    QWidget* cell =
        test::TypeKeysIntoRow(GroupEditor().ContentFrame(), u"name__langfield_id_1"_s, u"Sizes"_s);
    ASSERT_NE(cell, nullptr);
    // The shortcut is sent to the cell widget that received the typing, so the name has to get
    // from that cell into the record before it is posted.
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(GroupEditor().Modified()) << GroupEditor().LastPostError().toStdString();
    // Count returns a single value as an int, so it also serves to fetch the id which the new
    // group was given. The check below it stops the test if no usable id came back.
    const int id = Count(QStringLiteral(
        "SELECT attribute_group_id FROM oc_attribute_group_description WHERE name = 'Sizes'"));
    ASSERT_GT(id, 0);
    ExpectNewRecordChosen(
        GroupView(), u"attribute_group_id"_s, id, [this] { return GroupEditor().IdList(); },
        Groups(), GroupEditor());
    EXPECT_EQ(GroupView().gridModel().rowCount(), groups + 1);
    // The attributes beside it are those of the new group: none yet.
    EXPECT_TRUE(test::SpinUntil([&] { return ListedAttributes().isEmpty(); }))
        << ListedAttributes().size();
}

TEST_P(AttributesTest, DeletingGroupsDeletesTheirAttributesNamesAndProductValues)
{
    Shop.exec(QStringLiteral("DELETE FROM oc_product_attribute"));
    // Attributes 2 and 3 belong to group 6 and attribute 4 to group 3. Deleting groups 6 and 4
    // must therefore remove both rows of product 42 and leave the one of product 43. The table was
    // emptied first so that the remainder can be compared exactly.
    Shop.exec(QStringLiteral("INSERT INTO oc_product_attribute (product_id, attribute_id, "
                             "language_id, text) VALUES (42, 2, 1, '4'), (42, 3, 1, 'x'), "
                             "(43, 4, 1, '8gb')"));
    Open();
    // Group 4 has no attributes: its part of the delete matches no row.
    GroupEditor().Edit({6, 4});
    // Stands in for the user's answer to the confirmation, so the delete goes ahead without a
    // question on screen.
    GroupEditor().ConfirmDelete = [](const QString&) { return true; };
    // Starts as false, so a true value after the call shows that the delete itself reported having
    // run.
    bool executed = false;
    GroupEditor().DeleteEditedRecords(QStringLiteral("Delete?"), executed);
    EXPECT_TRUE(executed);
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_attribute_group WHERE attribute_group_id IN (4, 6)")),
        0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute_group_description WHERE "
                                   "attribute_group_id IN (4, 6)")),
        0);
    // Ids 1 to 3 are all the attributes of group 6.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute WHERE attribute_id <= 3")), 0);
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_attribute_description WHERE attribute_id <= 3")),
        0);
    EXPECT_EQ(Shop.connection().rows(
                  QStringLiteral("SELECT product_id, attribute_id FROM oc_product_attribute")),
        (QList<QStringList>{{QStringLiteral("43"), QStringLiteral("4")}}));
    // The other groups and their attributes stay.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute_group")), 2);
    // Of 11 attributes three went with group 6. The next count is 8 as well, since with one store
    // language an attribute has one name.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute")), 8);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute_description")), 8);
    // Open product and attribute lists hear of it.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeProducts));
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeAttributes));

    // Deleting an attribute takes its names and product values.
    AttributeEditor().Edit({4});
    AttributeEditor().ConfirmDelete = [](const QString&) { return true; };
    AttributeEditor().DeleteEditedRecords(QStringLiteral("Delete?"), executed);
    EXPECT_TRUE(executed);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute WHERE attribute_id = 4")), 0);
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_attribute_description WHERE attribute_id = 4")),
        0);
    // The row of product 43 was the only product value left after the group delete, so removing
    // attribute 4 empties the table.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_attribute")), 0);
}

TEST_P(AttributesTest, ANewAttributeJoinsTheFirstSelectedGroup)
{
    Open();
    SelectGroups({5, 4});
    // The groups as the selection listed them: the attribute joins the first.
    const int first = Groups().Editor()->IdList().Ids().first();
    Attributes().InsertClick();
    ASSERT_TRUE(Attributes().Editor()->IsInserting());
    TypeInto(AttributeEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("Cache size"));
    ASSERT_TRUE(AttributeEditor().ApplyChanges())
        << AttributeEditor().LastPostError().toStdString();
    // Exactly one row is expected because the shop has one language here. The sort order was never
    // typed and must be stored as 0.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                  "SELECT a.attribute_group_id, a.sort_order, d.language_id FROM oc_attribute a "
                  "JOIN oc_attribute_description d ON d.attribute_id = a.attribute_id "
                  "WHERE d.name = 'Cache size'")),
        (QList<QStringList>{{QString::number(first), QStringLiteral("0"), QStringLiteral("1")}}));

    // A new group with a blank name is refused and nothing is written.
    Groups().InsertClick();
    TypeInto(GroupEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("   "));
    // Three spaces count as no value, so the required-field check has to refuse them before
    // posting.
    EXPECT_FALSE(GroupEditor().ApplyChanges());
    EXPECT_EQ(GroupEditor().ContentFrame()->FieldError().Text,
        QStringLiteral("Please enter required value(s)"));
    // The shop starts with four groups, so the count shows that the refused insert left no row
    // behind.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_attribute_group")), 4);
}

TEST_P(AttributesTest, NamesAreEditedInEveryLanguageAndOnlyTheChangedOneIsWritten)
{
    // Must come before Open, since the window builds one name row per language and the test looks
    // these rows up by language id.
    AddLanguages();
    Open();
    // One name row per language, in the language list's order.
    QStringList captions;
    for (const char* field :
        {"name__langfield_id_1", "name__langfield_id_2", "name__langfield_id_3"}) {
        TVGRow* row =
            AttributeEditor().ContentFrame()->GetRowByFieldName(QString::fromLatin1(field));
        ASSERT_NE(row, nullptr) << field;
        captions.append(row->Caption());
    }
    EXPECT_TRUE(captions.at(0).contains(QStringLiteral("(English)")))
        << captions.at(0).toStdString();
    EXPECT_TRUE(captions.at(1).contains(QStringLiteral("(Deutsch)")));
    EXPECT_TRUE(captions.at(2).contains(QStringLiteral("(Fran\u00e7ais)")));

    // Only the German name of attribute 1 changes: one insert-or-update of
    // its German row, nothing else.
    AttributeEditor().Edit({1});
    TypeInto(AttributeEditor().ContentFrame(), QStringLiteral("name__langfield_id_2"),
        QStringLiteral("Beschreibung"));
    // The pending changes are read before the post, to see what would be written. The table is
    // named here without the "oc_" prefix that the SQL in this test uses.
    const QList<TDataChangeItem> changes = AttributeEditor().Model().GetChanges();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().Table, QStringLiteral("attribute_description"));
    // The constant is a bit position, not a mask, hence the shift before testing the flags.
    EXPECT_TRUE(changes.first().Flags & (1 << dcfOnKeyDublicateUpdate));
    ASSERT_TRUE(AttributeEditor().ApplyChanges())
        << AttributeEditor().LastPostError().toStdString();
    // The English name and the French "Description 3", made by AddLanguages, must come through
    // untouched.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                  "SELECT language_id, name FROM oc_attribute_description WHERE attribute_id = 1 "
                  "ORDER BY language_id")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Description")},
            {QStringLiteral("2"), QStringLiteral("Beschreibung")},
            {QStringLiteral("3"), QStringLiteral("Description 3")}}));

    // A second edit of the same row updates it in place.
    AttributeEditor().Edit({1});
    TypeInto(AttributeEditor().ContentFrame(), QStringLiteral("name__langfield_id_2"),
        QStringLiteral("Beschreibung 2"));
    // The sort order is stored in oc_attribute and the name in oc_attribute_description, so this
    // one post has to write to two tables.
    TypeInto(AttributeEditor().ContentFrame(), QStringLiteral("sort_order"), 9);
    ASSERT_TRUE(AttributeEditor().ApplyChanges())
        << AttributeEditor().LastPostError().toStdString();
    // GROUP_CONCAT joins all matching names with commas, so a second German row would show up as a
    // longer text instead of the single new name.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(name) FROM oc_attribute_description "
                                    "WHERE attribute_id = 1 AND language_id = 2")),
        QStringLiteral("Beschreibung 2"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sort_order FROM oc_attribute WHERE attribute_id = 1")),
        QStringLiteral("9"));

    // A name missing in one language must be given before anything is written.
    Shop.exec(QStringLiteral(
        "DELETE FROM oc_attribute_description WHERE attribute_id = 2 AND language_id = 3"));
    AttributeEditor().Edit({2});
    // The edit touches only the sort order, yet the post must be refused because of the French
    // name that was missing already. The stored value staying at 5 shows that the valid part was
    // not written on its own.
    TypeInto(AttributeEditor().ContentFrame(), QStringLiteral("sort_order"), 8);
    EXPECT_FALSE(AttributeEditor().ApplyChanges());
    EXPECT_TRUE(
        AttributeEditor().ContentFrame()->IsHighlighted(QStringLiteral("name__langfield_id_3")));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sort_order FROM oc_attribute WHERE attribute_id = 2")),
        QStringLiteral("5"));
    // Drops the refused edit of attribute 2, so it is not left pending while the group editor is
    // used.
    AttributeEditor().CancelChanges();

    // A new group is written with its name in each language.
    GroupEditor().Insert();
    TypeInto(GroupEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("Display"));
    TypeInto(GroupEditor().ContentFrame(), QStringLiteral("name__langfield_id_2"),
        QStringLiteral("Anzeige"));
    // A name missing in one language is refused.
    EXPECT_FALSE(GroupEditor().ApplyChanges());
    EXPECT_TRUE(
        GroupEditor().ContentFrame()->IsHighlighted(QStringLiteral("name__langfield_id_3")));
    // The refused insert keeps the two names typed before, so supplying the missing one is enough
    // for the next post to write all three.
    TypeInto(GroupEditor().ContentFrame(), QStringLiteral("name__langfield_id_3"),
        QStringLiteral("Affichage"));
    ASSERT_TRUE(GroupEditor().ApplyChanges()) << GroupEditor().LastPostError().toStdString();
    // The groups the shop starts with have ids up to 6, so a greater id picks out the new group
    // without knowing its number.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                  "SELECT d.language_id, d.name, g.sort_order FROM oc_attribute_group g JOIN "
                  "oc_attribute_group_description d ON d.attribute_group_id = "
                  "g.attribute_group_id WHERE g.attribute_group_id > 6 ORDER BY d.language_id")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Display"), QStringLiteral("0")},
            {QStringLiteral("2"), QStringLiteral("Anzeige"), QStringLiteral("0")},
            {QStringLiteral("3"), QStringLiteral("Affichage"), QStringLiteral("0")}}));
}

TEST_P(AttributesTest, TheGroupLookupListsGroupsByNameAndFollowsPostedGroups)
{
    Open();
    THelperEditPropAttributeGroup& lookup = GetFromCi<THelperEditPropAttributeGroup>(nullptr);
    // Reads the lookup's items anew on each call, so the same helper shows the list before and
    // after the rename.
    auto texts = [&] {
        QStringList result;
        for (const TLookupItem& item : lookup.Items())
            result.append(item.Text);
        return result;
    };
    // The names are in alphabetical order, not in the order of the group ids.
    EXPECT_EQ(texts(),
        QStringList({QStringLiteral("Memory"), QStringLiteral("Motherboard"),
            QStringLiteral("Processor"), QStringLiteral("Technical")}));
    EXPECT_EQ(lookup.DisplayText(6), QStringLiteral("Processor"));
    GroupEditor().Edit({6});
    TypeInto(GroupEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("CPU"));
    ASSERT_TRUE(GroupEditor().ApplyChanges()) << GroupEditor().LastPostError().toStdString();
    // The post publishes the group change (113); the lookup reads its list again.
    EXPECT_TRUE(
        test::SpinUntil([&] { return lookup.DisplayText(6) == QStringLiteral("CPU"); }, 5000));
    // "CPU" sorts before "Memory", so the renamed group moves from third place to first. This
    // shows that the list was sorted again and not just relabelled in place.
    EXPECT_EQ(texts().first(), QStringLiteral("CPU"));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, AttributesTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Googletest needs a unique name for each parameter. Any value other than V2302 gets the
        // second name, so a further schema added above needs its own branch here.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
