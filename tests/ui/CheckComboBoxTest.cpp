// The check combo and its helper: the checked values as a sorted list, the
// last value kept when no selection is not allowed, states by value.
#include "ui/CheckComboBox.h"

#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Tests a combo of checkable items, its helper, the variant with buttons in the drop-down, and the
// list and layout of such buttons. Each item has a caption and a value: the combo works by index
// and shows captions, while the helper works by value and returns the values sorted. Both act on
// the same items, so a change made through one is checked through the other.
struct Fields {
    TTbCheckComboBox combo;
    // Declared after combo because it takes its address; it is also destroyed before it.
    THelperCheckComboBox helper{nullptr, &combo};
    Fields()
    {
        // The values are not added in sorted order, so item order (name, model, sku) and sorted
        // order (model, name, sku) can be told apart.
        helper.AddItem(QStringLiteral("Name"), QStringLiteral("name"));
        helper.AddItem(QStringLiteral("Model"), QStringLiteral("model"));
        helper.AddItem(QStringLiteral("SKU"), QStringLiteral("sku"));
    }
};

TEST(CheckComboBoxTest, TheLastValueStaysWhenASelectionIsRequired)
{
    Fields f;
    f.helper.SetAllowNoSelection(false);
    f.helper.CheckAll();
    EXPECT_EQ(f.helper.CheckedItems(),
        QStringList({QStringLiteral("model"), QStringLiteral("name"), QStringLiteral("sku")}));
    // The text keeps the item order and uses captions, unlike the sorted values above.
    EXPECT_EQ(f.combo.CheckedText(), QStringLiteral("Name,Model,SKU"));
    // With a selection required, one value has to survive: "model", the first when sorted,
    // although "name" is the first item.
    f.helper.UnCheckAll();
    EXPECT_EQ(f.helper.CheckedItems(), QStringList({QStringLiteral("model")}))
        << "the first of the sorted list";
    // Unchecking the one left is refused.
    f.combo.SetItemState(1, Qt::Unchecked);
    EXPECT_EQ(f.helper.GetChecked(), QStringList({QStringLiteral("model")}));
    f.helper.SetAllowNoSelection(true);
    f.helper.UnCheckAll();
    EXPECT_TRUE(f.helper.CheckedItems().isEmpty());
}

TEST(CheckComboBoxTest, StatesByValueAndInversion)
{
    Fields f;
    f.helper.SetChecked({QStringLiteral("sku"), QStringLiteral("unknown")});
    // One digit for each item in item order, 1 for checked: only sku is set, and the unknown value
    // has left no trace.
    EXPECT_EQ(f.combo.StatesText(), QStringLiteral("001"));
    EXPECT_EQ(f.helper.GetChecked(), QStringList({QStringLiteral("sku")}));
    // Inverting swaps 1 and 0 but leaves a 2 alone, so "102" becomes "012".
    f.combo.SetStatesText(QStringLiteral("102"));
    f.combo.InvertCheckAll();
    EXPECT_EQ(f.combo.StatesText(), QStringLiteral("012"));
    int posted = 0;
    // Connected only now, so the earlier changes are not counted. The click checks all three
    // items, the one in state 2 included, but posts once.
    QObject::connect(&f.combo, &TTbCheckComboBox::valuePosted, [&] { ++posted; });
    f.combo.CheckAllClick();
    EXPECT_EQ(f.combo.CheckedCount(), 3);
    EXPECT_EQ(posted, 1);
}

TEST(CheckComboBoxTest, TheCheckAllButtonChecksClosesAndPostsInOneClick)
{
    TTbCheckComboBoxWithButtons combo;
    combo.AddItem(QStringLiteral("Name"), QStringLiteral("name"));
    combo.AddItem(QStringLiteral("SKU"), QStringLiteral("sku"));
    ASSERT_EQ(combo.PopupWindowButtons()->Buttons().size(), 2);
    // This combo's drop-down has two buttons and still is not sizeable, whereas adding a first
    // control to plain popup properties switches sizing on.
    EXPECT_FALSE(combo.TbPopupProperties().Sizeable());
    QPushButton* checkAll = combo.PopupWindowButtons()->Buttons().at(0);
    EXPECT_EQ(checkAll->text(), QStringLiteral("Check All"));
    EXPECT_EQ(checkAll->toolTip(), QStringLiteral("Check all values"));
    int posted = 0;
    QObject::connect(&combo, &TTbCheckComboBox::valuePosted, [&] { ++posted; });
    checkAll->click();
    EXPECT_EQ(combo.CheckedCount(), 2);
    EXPECT_EQ(posted, 1);
    combo.PopupWindowButtons()->Buttons().at(1)->click();
    EXPECT_EQ(combo.CheckedCount(), 0);
}

TEST(PopupButtonsTest, CaptionsTrimmedAssignedAndSized)
{
    bool sizeable = false;
    // The callback reports changes of the sizeable state, which lets the test follow it from
    // outside.
    TTbPopupProperties properties([&](bool on) { sizeable = on; });
    auto button = std::make_unique<TTbPopupButton>();
    button->SetCaption(QStringLiteral("  Refresh  "));
    button->SetHint(QStringLiteral("Read again"));
    int clicks = 0;
    button->SetOnClick([&](QWidget*) { ++clicks; });
    QPixmap glyph(14, 14);
    button->SetGlyph(glyph);
    // Ownership moves into the list and button is null afterwards, so caption, hint, handler and
    // glyph are set before.
    properties.Add(std::move(button));
    EXPECT_TRUE(sizeable) << "the first control makes the drop-down sizeable";
    TTbPopupProperties copy;
    // Switched off first, so that the true found below can only result from Assign.
    copy.SetSizeable(false);
    copy.Assign(properties);
    ASSERT_EQ(copy.Count(), 1);
    const auto* copied = dynamic_cast<const TTbPopupButton*>(copy.Control(0));
    ASSERT_NE(copied, nullptr) << "each control is copied as its own class";
    EXPECT_EQ(copied->Caption(), QStringLiteral("Refresh"));
    EXPECT_EQ(copied->Hint(), QStringLiteral("Read again"));
    EXPECT_EQ(copied->Glyph().width(), 14);
    // The copy shares the handler's effect: it raises the same counter. The handler ignores its
    // argument, so null will do.
    copied->OnClick()(nullptr);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(copy.Sizeable());
    properties.Delete(0);
    EXPECT_FALSE(sizeable) << "removing the last makes it not sizeable";

    // An empty button is 8 wide and a glyph of 14 makes it 22. With a text of 40 as well, the
    // extra is 14 instead of 8, which gives 68.
    EXPECT_EQ(PopupButtonWidth(0, false, 0, false), 8);
    EXPECT_EQ(PopupButtonWidth(0, false, 14, true), 22);
    EXPECT_EQ(PopupButtonWidth(40, true, 14, true), 40 + 14 + 14);
}

TEST(PopupButtonsTest, ButtonsStandInTheBottomBar)
{
    // Close button right of the grip: the row starts after the grip when sizeable, at its left when
    // not.
    const QRect grip(0, 100, 12, 12);
    const QRect close(50, 100, 20, 16);
    int minWidth = 0;
    QList<QRect> places = LayoutPopupButtons(grip, close, true, {30, 40}, minWidth);
    // The grip ends at 12 and a gap of 2 gives 14. The next button starts at 14 + 30 + 2 = 46, and
    // the least width is 46 + 40 + 2 = 88.
    EXPECT_EQ(places.at(0), QRect(14, 98, 30, 21));
    EXPECT_EQ(places.at(1).left(), 46);
    EXPECT_EQ(minWidth, 88);
    places = LayoutPopupButtons(grip, close, false, {30}, minWidth);
    EXPECT_EQ(places.at(0).left(), 0);
    // Close button left of the grip: the row starts at its place; the grip's width is added.
    places =
        LayoutPopupButtons(QRect(200, 100, 12, 12), QRect(10, 100, 20, 16), true, {30}, minWidth);
    // The row starts 2 left of the close button's 10. The least width is that 8, the button with
    // its gap (30 + 2) and the grip's 12, so 52.
    EXPECT_EQ(places.at(0).left(), 8);
    EXPECT_EQ(minWidth, 8 + 32 + 12);
}

}  // namespace
}  // namespace tb::test
