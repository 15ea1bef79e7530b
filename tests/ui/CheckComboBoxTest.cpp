// The check combo and its helper: the checked values as a sorted list, the
// last value kept when no selection is not allowed, states by value.
#include "ui/CheckComboBox.h"

#include <gtest/gtest.h>

namespace tb::test {
namespace {

struct Fields {
    TTbCheckComboBox combo;
    THelperCheckComboBox helper{nullptr, &combo};
    Fields()
    {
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
    EXPECT_EQ(f.combo.CheckedText(), QStringLiteral("Name,Model,SKU"));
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
    EXPECT_EQ(f.combo.StatesText(), QStringLiteral("001"));
    EXPECT_EQ(f.helper.GetChecked(), QStringList({QStringLiteral("sku")}));
    f.combo.SetStatesText(QStringLiteral("102"));
    f.combo.InvertCheckAll();
    EXPECT_EQ(f.combo.StatesText(), QStringLiteral("012"));
    int posted = 0;
    QObject::connect(&f.combo, &TTbCheckComboBox::valuePosted, [&] { ++posted; });
    f.combo.CheckAllClick();
    EXPECT_EQ(f.combo.CheckedCount(), 3);
    EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace tb::test
