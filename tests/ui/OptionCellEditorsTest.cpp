// The editors of product option cells offscreen: the grid of product 42's
// options (on the test server) whose value cells are shown and edited, row
// by row, with the editor of the row's option, by clicks on the editors'
// buttons, into the options info's own choices; and the option-type
// picker's items and pictures.
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ProductOptionsInfo.h"
#include "support/ModelTestSupport.h"
#include "ui/OcEditProperties.h"
#include "ui/ProductOptionEditors.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// An options grid as the order dialogs bind one: the grid over the info's
// options (keyed by product_option_id), its value column edited in each
// row with the editor of the row's option.
class OptionCellsTable {
public:
    explicit OptionCellsTable(TOcProductOptionsInfo& AInfo)
        : FInfo(AInfo), FEditors(AInfo), FSource(&AInfo.Options().DataSet().Data())
    {
        TModelGetDataProductOptionFull& options = AInfo.Options();
        for (options.First(); !options.Eof(); options.Next())
            FOptionOf.insert(options.Id().toInt(), options.OptionId());
        TTbGridModel& model = FView.gridModel();
        model.setKeyFieldName(u"product_option_id"_s);
        model.setOnCellProperties(
            [this](const QVariant& AKey, const TTbGridColumn& AColumn) -> const TTbEditProperties* {
                return AColumn.fieldName() == FInfo.Options().OptionValueField()
                    ? FEditors.ForOption(FOptionOf.value(AKey.toInt()))
                    : nullptr;
            });
        FView.AddColumn(u"option_id"_s)->setReadOnly(true);
        FView.AddColumn(AInfo.Options().OptionValueField());
        FView.setDataSource(&FSource);
        FView.SetEditable(true);
        FView.resize(700, 600);
        FView.show();
        model.ensureLoaded(0, model.rowCount() - 1);
    }
    QModelIndex ValueOf(int AOptionId) const
    {
        const int productOption = FOptionOf.key(AOptionId);
        const TTbGridModel& model = FView.gridModel();
        const qsizetype row = model.findLoadedKey(productOption);
        return row < 0 ? QModelIndex() : model.index(int(row), 1);
    }
    // Opens the cell's editor.
    QWidget* Edit(int AOptionId)
    {
        const QModelIndex index = ValueOf(AOptionId);
        FView.setCurrentIndex(index);
        FView.edit(index);
        // The editor's buttons are laid out before they are clicked.
        QApplication::processEvents();
        return FView.indexWidget(index);
    }
    // Writes the editor's value to the cell and closes it.
    void Commit(QWidget* AEditor)
    {
        auto* delegate = static_cast<TTbGridDelegate*>(FView.itemDelegate());
        delegate->commitIfChanged(AEditor);
        emit delegate->closeEditor(AEditor);
    }
    QVariant Value(int AOptionId) const { return ValueOf(AOptionId).data(Qt::EditRole); }
    QString Shown(int AOptionId) const
    {
        return ValueOf(AOptionId).data(Qt::DisplayRole).toString();
    }

    TOcProductOptionsInfo& FInfo;
    TOcProductOptionEditors FEditors;
    QHash<int, int> FOptionOf;  // product_option_id to option_id
    TDataSetRowSource FSource;
    TTbGridDBTableView FView;
};

// A click on the button's box or circle.
void ClickButton(QAbstractButton* AButton)
{
    ASSERT_NE(AButton, nullptr);
    QTest::mouseClick(AButton, Qt::LeftButton, {}, QPoint(8, AButton->height() / 2));
}

template <class T> T* ButtonCaptioned(QWidget* AEditor, const QString& ACaptionStart)
{
    for (T* button : AEditor->findChildren<T*>())
        if (button->text().startsWith(ACaptionStart))
            return button;
    ADD_FAILURE() << ACaptionStart.toStdString();
    return nullptr;
}

TEST(OptionCellEditorsTest, EachOptionIsEditedWithTheEditorOfItsType)
{
    modeltest::Shop shop(OpenCart::V3038);
    TOcProductOptionsInfo info(&shop.ci, 42);
    OptionCellsTable table(info);
    const auto valueOf = [&](int AOptionId, const QString& ACaptionStart) {
        for (const TOptionEditItem& item : info.GetEditProperties(AOptionId)->Items)
            if (item.Caption.startsWith(ACaptionStart))
                return item.Value;
        return QString();
    };

    // Checkbox (option 2): two items clicked hold their values in item order.
    QWidget* group = table.Edit(2);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->findChildren<QCheckBox*>().size(), 4);
    ClickButton(ButtonCaptioned<QCheckBox>(group, u"Checkbox 3"_s));
    ClickButton(ButtonCaptioned<QCheckBox>(group, u"Checkbox 1"_s));
    // A click beside the buttons' texts keeps the editor open.
    QTest::mouseClick(group, Qt::LeftButton, {}, QPoint(group->width() - 4, group->height() - 4));
    EXPECT_TRUE(table.FView.IsEditingCell());
    table.Commit(group);
    QStringList inItemOrder;
    for (const TOptionEditItem& item : info.GetEditProperties(2)->Items)
        if (item.Caption.startsWith(u"Checkbox 1"_s) || item.Caption.startsWith(u"Checkbox 3"_s))
            inItemOrder << item.Value;
    EXPECT_EQ(table.Value(2).toString(), inItemOrder.join(u','));
    EXPECT_TRUE(table.Shown(2).contains(u"Checkbox 3 (+$30.00)"_s)) << table.Shown(2).toStdString();
    // Opened again, it shows the same two checked; unchecking one leaves the other.
    group = table.Edit(2);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(ButtonCaptioned<QCheckBox>(group, u"Checkbox 1"_s)->isChecked());
    EXPECT_FALSE(ButtonCaptioned<QCheckBox>(group, u"Checkbox 2"_s)->isChecked());
    EXPECT_TRUE(ButtonCaptioned<QCheckBox>(group, u"Checkbox 3"_s)->isChecked());
    ClickButton(ButtonCaptioned<QCheckBox>(group, u"Checkbox 1"_s));
    table.Commit(group);
    EXPECT_EQ(table.Value(2).toString(), valueOf(2, u"Checkbox 3"_s));

    // Radio (option 1): the clicked value, and the caption shown for it.
    QWidget* radio = table.Edit(1);
    ASSERT_NE(radio, nullptr);
    ClickButton(ButtonCaptioned<QRadioButton>(radio, u"Medium"_s));
    table.Commit(radio);
    EXPECT_EQ(table.Value(1).toString(), valueOf(1, u"Medium"_s));
    EXPECT_EQ(table.Shown(1), u"Medium (+$20.00)"_s);

    // Select (option 5): the picked item's value.
    auto* combo = qobject_cast<QComboBox*>(table.Edit(5));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->currentIndex(), -1);  // nothing chosen yet
    combo->setCurrentIndex(combo->findText(u"Red (+$4.00)"_s));
    table.Commit(combo);
    EXPECT_EQ(table.Value(5).toString(), u"4"_s);
    EXPECT_EQ(table.Shown(5), u"Red (+$4.00)"_s);

    // Dates and times keep the storefront's text forms.
    EXPECT_EQ(table.Shown(9), u"22:25"_s);
    EXPECT_EQ(table.Shown(10), u"2011-02-20 22:25"_s);
    auto* date = qobject_cast<QDateEdit*>(table.Edit(8));
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date(), QDate(2011, 2, 20));
    date->setDate(QDate(2024, 5, 6));
    table.Commit(date);
    EXPECT_EQ(table.Value(8), QVariant(u"2024-05-06"_s));
    auto* at = qobject_cast<QDateTimeEdit*>(table.Edit(10));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->dateTime(), QDateTime(QDate(2011, 2, 20), QTime(22, 25)));
    at->setTime(QTime(9, 5));
    table.Commit(at);
    EXPECT_EQ(table.Value(10), QVariant(u"2011-02-20 09:05"_s));
    auto* time = qobject_cast<QTimeEdit*>(table.Edit(9));
    ASSERT_NE(time, nullptr);
    time->setTime(QTime(7, 30));
    table.Commit(time);
    EXPECT_EQ(table.Value(9), QVariant(u"07:30"_s));

    // What the grid holds is the info's choice: Medium, Red and Checkbox 3
    // are priced in, the dates are free texts.
    const double expected = 20 + 4 + 30;
    EXPECT_DOUBLE_EQ(info.GetPrice(), expected);

    // The texts (text, textarea, file) edit as texts; no editor for an
    // option the product lacks.
    EXPECT_EQ(table.FEditors.ForOption(11), nullptr);
    EXPECT_NE(qobject_cast<QPlainTextEdit*>(table.Edit(6)), nullptr);
}

TEST(OptionCellEditorsTest, TheOptionTypePickerOffersTheTenTypesWithTheirGroupsPictures)
{
    TOcEditPropertiesOptionType picker;
    QStringList items;
    for (const TTbImageComboBoxProperties::TItem& item : picker.Items()) {
        items << item.Value + u'=' + item.Description;
        EXPECT_FALSE(item.Image.isNull()) << item.Value.toStdString();
    }
    EXPECT_EQ(items,
        (QStringList{u"select=Select"_s, u"radio=Radio"_s, u"checkbox=Checkbox"_s, u"image=Image"_s,
            u"text=Text"_s, u"textarea=Textarea"_s, u"file=File"_s, u"date=Date"_s, u"time=Time"_s,
            u"datetime=Date and Time"_s}));
    QStringList images;
    for (const QString& type : {u"select"_s, u"radio"_s, u"checkbox"_s, u"image"_s, u"text"_s,
             u"textarea"_s, u"file"_s, u"date"_s, u"time"_s, u"datetime"_s, u"Select"_s})
        images << TOcEditPropertiesOptionType::ImageNameOf(type);
    EXPECT_EQ(images,
        (QStringList{u"pi_pointer16_png"_s, u"pi_pointer16_png"_s, u"pi_pointer16_png"_s,
            u"pi_text16_png"_s, u"pi_text16_png"_s, u"pi_text16_png"_s, u"pi_file16_png"_s,
            u"pi_date16_png"_s, u"pi_date16_png"_s, u"pi_date16_png"_s, QString()}));
    EXPECT_EQ(picker.displayText(u"datetime"_s), u"Date and Time"_s);
}

}  // namespace
}  // namespace tb::test
