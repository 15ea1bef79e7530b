// The lookup combo boxes of the product window by keystroke, on both shop
// schemas: in the editor's rows (stock status, tax class, manufacturer)
// and in the list's columns, typed letters locate the first entry that
// begins with them, a letter that would match none is refused, Escape
// keeps the value the record had, and Enter takes the located entry into
// the record. The set-up helpers give a row and a column a list of their
// own.
#include "ProductWindowShop.h"

#include "platform/dataset/MemDataSet.h"
#include "platform/grid/LookupComboBox.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

const bool kBrowserAppForLookups = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// The shortest start of the entry's text that locates that entry (the
// first entry that begins with it, letter case ignored); empty when none.
QString LookupPrefixOf(const TTbLookupComboBox& ACombo, int AIndex)
{
    const QString text = ACombo.itemText(AIndex);
    for (int length = 1; length <= text.size(); ++length) {
        const QString prefix = text.left(length);
        for (int i = 0; i < ACombo.count(); ++i) {
            if (ACombo.itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
                if (i == AIndex)
                    return prefix;
                break;
            }
        }
    }
    return {};
}

// An entry other than the one shown, with a start that locates it.
int LookupOtherEntry(const TTbLookupComboBox& ACombo)
{
    for (int i = 0; i < ACombo.count(); ++i) {
        if (i != ACombo.currentIndex() && !LookupPrefixOf(ACombo, i).isEmpty()
            && ACombo.itemText(i) != ACombo.currentText())
            return i;
    }
    return -1;
}

TDataFieldDef LookupField(const char* AName, TFieldType AType)
{
    TDataFieldDef field;
    field.name = QString::fromLatin1(AName);
    field.dataType = AType;
    return field;
}

class LookupComboTest : public test::ProductWindowShop {
protected:
    TTbLookupComboBox* FocusedLookup()
    {
        TTbLookupComboBox* combo = nullptr;
        test::SpinUntil([&] {
            combo = qobject_cast<TTbLookupComboBox*>(QApplication::focusWidget());
            return combo != nullptr;
        });
        return combo;
    }
    // Types the start of another entry, a letter that matches none, then
    // Escape: the located entry shows until Escape, which brings back the
    // value the cell had. Then the same start and Enter: the entry's key.
    // The key chosen, invalid on a failure.
    QVariant LocateRefuseEscapeAndTake(
        const std::function<TTbLookupComboBox*()>& AOpen, const QVariant& AHad)
    {
        TTbLookupComboBox* combo = AOpen();
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return {};
        EXPECT_EQ(combo->EditValue().toString(), AHad.toString());
        EXPECT_EQ(combo->PreviousEditValue().toString(), AHad.toString());
        const int other = LookupOtherEntry(*combo);
        EXPECT_GE(other, 0);
        if (other < 0)
            return {};
        const QString prefix = LookupPrefixOf(*combo, other);
        QStringList located;
        combo->SetOnLocate([&located](const QString& AText) {
            if (!AText.isEmpty())
                located << AText;
        });
        QTest::keyClicks(combo, prefix.toLower());
        EXPECT_EQ(combo->currentIndex(), other);
        EXPECT_EQ(located.value(located.size() - 1), prefix.toLower());
        // No entry begins with this: the key is refused.
        QTest::keyClicks(combo, QStringLiteral("\u00a7"));
        EXPECT_EQ(combo->currentIndex(), other);
        EXPECT_EQ(combo->LocateText(), prefix.toLower());
        QTest::keyClick(combo, Qt::Key_Escape);
        QApplication::processEvents();

        combo = AOpen();
        EXPECT_NE(combo, nullptr);
        if (!combo)
            return {};
        EXPECT_EQ(combo->EditValue().toString(), AHad.toString());
        QTest::keyClicks(combo, prefix);
        const QVariant chosen = combo->EditValue();
        EXPECT_EQ(combo->currentIndex(), other);
        QTest::keyClick(combo, Qt::Key_Return);
        QApplication::processEvents();
        return chosen;
    }
};

TEST_P(LookupComboTest, EditorRowsLocateRefuseKeepOnEscapeAndTakeOnEnter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrameSharedEditorVerticalGridBrantle* frame = DataFrame();
    ASSERT_NE(frame, nullptr);
    TTbVerticalGrid& grid = *frame->VerticalGrid();
    for (const char* field : {"stock_status_id", "tax_class_id", "manufacturer_id"}) {
        SCOPED_TRACE(field);
        TVGRow* row = frame->GetRowByFieldName(QString::fromLatin1(field));
        ASSERT_NE(row, nullptr);
        const QVariant had = grid.Value(*row);
        const auto open = [&]() -> TTbLookupComboBox* {
            grid.FocusRow(row);
            return FocusedLookup();
        };
        const QVariant chosen = LocateRefuseEscapeAndTake(open, had);
        ASSERT_TRUE(chosen.isValid());
        EXPECT_EQ(grid.Value(*row).toString(), chosen.toString());
        EXPECT_NE(chosen.toString(), had.toString());
    }
}

TEST_P(LookupComboTest, ListColumnsLocateRefuseKeepOnEscapeAndTakeOnEnter)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TTbGridDBTableView& list = List();
    test::SelectTreeNodes(Tree(), {20});
    int row = -1;
    ASSERT_TRUE(test::SpinUntil([&] {
        for (int i = 0; i < list.gridModel().rowCount(); ++i) {
            if (list.gridModel().value(i, QStringLiteral("product_id")).toInt() == 42)
                row = i;
        }
        return row >= 0;
    }));
    for (const char* field : {"stock_status_id", "manufacturer_id"}) {
        SCOPED_TRACE(field);
        const int column = list.GetColIdx(QString::fromLatin1(field));
        ASSERT_GE(column, 0);
        if (list.isColumnHidden(column))
            list.SetColumnVisible(list.Column(column), true);
        const QVariant had = list.gridModel().value(row, QString::fromLatin1(field));
        const auto open = [&]() -> TTbLookupComboBox* {
            list.setFocus();
            list.setCurrentIndex(list.gridModel().index(row, column));
            QTest::keyClick(list.viewport(), Qt::Key_F2);
            return FocusedLookup();
        };
        const QVariant chosen = LocateRefuseEscapeAndTake(open, had);
        ASSERT_TRUE(chosen.isValid());
        const QString sql = QStringLiteral("SELECT %1 FROM oc_product WHERE product_id = 42")
                                .arg(QString::fromLatin1(field));
        EXPECT_TRUE(test::SpinUntil([&] {
            return Shop.scalar(sql).toString() == chosen.toString();
        })) << Shop.scalar(sql).toString().toStdString();
    }
}

// A row and a column set up with a list of their own offer its entries.
TEST_P(LookupComboTest, SetUpHelpersGiveRowsAndColumnsTheirOwnList)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    const QList<TDataFieldDef> fields{
        LookupField("code", ftInteger), LookupField("caption", ftString)};
    TMemDataSet choices(fields);
    choices.appendRecord({7, QStringLiteral("Seven days")});
    choices.appendRecord({14, QStringLiteral("Fortnight")});
    bool clicked = false;
    TTbLookUpInfo info;
    info.DataSource = &choices;
    info.KeyFieldNames = QStringLiteral("code");
    info.ListFieldNames = QStringLiteral("caption;code");
    info.Buttons = {TTbLookUpButtonInfo(
        QStringLiteral("  Refresh  "), QString(), [&clicked](QWidget*) { clicked = true; })};

    TFrameSharedEditorVerticalGridBrantle* frame = DataFrame();
    ASSERT_NE(frame, nullptr);
    TTbVerticalGrid& grid = *frame->VerticalGrid();
    TVGRow* row = frame->GetRowByFieldName(QStringLiteral("minimum"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(SetupEditorRowLookup(grid, *row, info));
    auto* properties = dynamic_cast<TTbLookupComboBoxProperties*>(row->Properties());
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->FixedList);
    EXPECT_FALSE(properties->ShowListHeader);
    ASSERT_EQ(properties->TbPopupProperties().Count(), 1);
    EXPECT_EQ(properties->TbPopupProperties().Control(0)->Caption(), QStringLiteral("Refresh"));
    properties->TbPopupProperties().Control(0)->OnClick()(nullptr);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(properties->displayText(14), QStringLiteral("Fortnight"));
    grid.FocusRow(row);
    TTbLookupComboBox* combo = FocusedLookup();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    QTest::keyClicks(combo, QStringLiteral("fo"));
    EXPECT_EQ(combo->EditValue().toInt(), 14);
    QTest::keyClick(combo, Qt::Key_Escape);

    // Another list for the same row, and for a list column.
    TMemDataSet other(fields);
    other.appendRecord({1, QStringLiteral("One")});
    EXPECT_TRUE(SetEditorRowLookupSource(*row, &other));
    EXPECT_EQ(properties->displayText(1), QStringLiteral("One"));
    // A shop lookup's column reads a list of its provider's shape.
    TMemDataSet makers({LookupField("manufacturer_id", ftInteger), LookupField("name", ftString)});
    makers.appendRecord({901, QStringLiteral("Own Works")});
    TTbGridColumn* manufacturer =
        List().Column(List().GetColIdx(QStringLiteral("manufacturer_id")));
    ASSERT_NE(manufacturer, nullptr);
    EXPECT_TRUE(SetColumnLookupSource(*manufacturer, &makers));
    EXPECT_EQ(manufacturer->properties()->displayText(901), QStringLiteral("Own Works"));
    TTbGridColumn* model = List().Column(List().GetColIdx(QStringLiteral("model")));
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(SetColumnLookupSource(*model, &makers));
    // Back to the shop's own list before the window closes.
    EXPECT_TRUE(SetColumnLookupSource(*manufacturer, nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, LookupComboTest, ::testing::Values(OpenCart::V2302, OpenCart::V3038));

}  // namespace
}  // namespace tb::uitest
