// The options window offscreen on both shop schemas, with the real models
// on the test server: deleting options and values with the products' rows
// of them (after a question that names the products), new options and
// values, value names that keep the value's option in every language, the
// value list following the selected options, and the value picture
// uploaded into the shop's image folder.
#include "CatalogWindowTestSupport.h"
#include "catalog/OptionsTb.h"
#include "model/EntityChangeKinds.h"
#include "ui/UiTestSupport.h"

#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "shopmodel/ImageTransfer.h"
#include "support/WaitUntil.h"
#include "ui/DisplayerFilter.h"
#include "ui/ImageViewer.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

class OptionsTest : public CatalogImageWindowTest<TfmOptionTb> {
protected:
    TfmOptionTb* Open()
    {
        return OpenWindow([](TfmOptionTb& AWindow) { return AWindow.Value() != nullptr; });
    }
    TControllerOption& Options() { return *Window->Option(); }
    TControllerOptionValue& Values() { return *Window->Value(); }
    TEditorOption& OptionEditor() { return *Options().EditorOption(); }
    TEditorOptionValue& ValueEditor() { return *Values().EditorOptionValue(); }
    TTbGridDBTableView& OptionView() { return *Options().DisplayerOption()->TbGrid()->GridView(); }
    TTbGridDBTableView& ValueView()
    {
        return *Values().DisplayerOptionValue()->TbGrid()->GridView();
    }
    QList<int> ListedValues() { return ListedIds(ValueView(), QStringLiteral("option_value_id")); }
    // Selects these options in the option list, as clicks do, and waits
    // until the option editor follows.
    void SelectOptions(const QList<int>& AIds)
    {
        SelectIds(OptionView(), QStringLiteral("option_id"), AIds,
            [this] { return OptionEditor().IdList(); });
    }
    // Selects one value in the value list, as a click does, and waits for its editor.
    void SelectValue(int AId)
    {
        ASSERT_TRUE(test::SpinUntil([&] { return ListedValues().contains(AId); }));
        SelectIds(ValueView(), QStringLiteral("option_value_id"), {AId},
            [this] { return ValueEditor().IdList(); });
    }
    bool OptionColumnShown()
    {
        TTbGridDBTableView& view = ValueView();
        const int index = view.GetColumnIndexByDbFieldName(QStringLiteral("option_id"));
        return index >= 0 && view.Column(index)->visible();
    }
    QList<QStringList> Rows(const QString& ASql) { return Shop.connection().rows(ASql); }
    // Deletes the editor's records through the controller's Delete button,
    // answering AAnswer; the question asked is kept in Question.
    void DeleteWith(TControllerBaseEntity& AController, TEditorBrantle& AEditor, bool AAnswer)
    {
        Question.clear();
        AEditor.ConfirmDelete = [this, AAnswer](const QString& AText) {
            Question = AText;
            return AAnswer;
        };
        AController.DeleteClick();
    }
    // A second store language, German, with every option and value name.
    void AddGerman()
    {
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        Shop.exec(QStringLiteral("INSERT INTO oc_option_description (option_id, language_id, name) "
                                 "SELECT option_id, 2, CONCAT(name, ' de') FROM "
                                 "oc_option_description WHERE language_id = 1"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
            "name) SELECT option_value_id, 2, option_id, CONCAT(name, ' de') FROM "
            "oc_option_value_description WHERE language_id = 1"));
        Core->ReconnectMainConnection({});
    }

    QString Question;
};

TEST_P(OptionsTest, DeletingAnOptionDeletesItsNamesValuesAndEveryProductsUseOfIt)
{
    Open();
    OptionEditor().Edit({1});
    // Option 1 (Radio) is used by product 42 with three of its values.
    DeleteWith(Options(), OptionEditor(), false);
    EXPECT_TRUE(Question.contains(QStringLiteral("used by 1 product(s)")))
        << Question.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option WHERE option_id = 1")), 1);

    DeleteWith(Options(), OptionEditor(), true);
    for (const char* sql : {"SELECT COUNT(*) FROM oc_option WHERE option_id = 1",
             "SELECT COUNT(*) FROM oc_option_description WHERE option_id = 1",
             "SELECT COUNT(*) FROM oc_option_value WHERE option_id = 1",
             "SELECT COUNT(*) FROM oc_option_value_description WHERE option_value_id IN "
             "(31, 32, 43)",
             "SELECT COUNT(*) FROM oc_product_option WHERE option_id = 1",
             "SELECT COUNT(*) FROM oc_product_option_value WHERE option_id = 1"})
        EXPECT_EQ(Count(QString::fromLatin1(sql)), 0) << sql;
    // Everything else stays: the other options, their values and product rows.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option")), 10);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option_value")), 11);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option_value_description")), 11);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option")), 11);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value")), 13);
    // Value lists, lookups and the product windows hear of it.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeOptions));
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeOptionValues));

    // An option no product uses is deleted after the plain question.
    OptionEditor().Edit({12});
    Shop.exec(QStringLiteral("DELETE FROM oc_product_option WHERE option_id = 12"));
    DeleteWith(Options(), OptionEditor(), true);
    EXPECT_FALSE(Question.contains(QStringLiteral("product"))) << Question.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option WHERE option_id = 12")), 0);
}

TEST_P(OptionsTest, AValueInUseIsDeletedWithTheProductsRowsOfItOnlyAfterTheQuestionNamesThem)
{
    Open();
    // Red (39) is offered by products 42 and 30.
    ValueEditor().Edit({39});
    DeleteWith(Values(), ValueEditor(), false);
    EXPECT_TRUE(Question.contains(QStringLiteral("used by 2 product(s)")))
        << Question.toStdString();
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_product_option_value WHERE option_value_id = 39")),
        2);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_option_value WHERE option_value_id = 39")),
        1);

    DeleteWith(Values(), ValueEditor(), true);
    for (const char* sql : {"SELECT COUNT(*) FROM oc_option_value WHERE option_value_id = 39",
             "SELECT COUNT(*) FROM oc_option_value_description WHERE option_value_id = 39",
             "SELECT COUNT(*) FROM oc_product_option_value WHERE option_value_id = 39"})
        EXPECT_EQ(Count(QString::fromLatin1(sql)), 0) << sql;
    // The products keep their other values of the option and the option itself.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value WHERE "
                                   "product_option_id IN (217, 226)")),
        4);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option WHERE option_id = 5")), 2);

    // Several values at once: the question counts the products once each.
    ValueEditor().Edit({40, 41});
    DeleteWith(Values(), ValueEditor(), false);
    EXPECT_TRUE(Question.contains(QStringLiteral("They are used by 2 product(s)")))
        << Question.toStdString();
}

TEST_P(OptionsTest, ANewOptionIsASelectAndANewValueBelongsToTheFirstSelectedOption)
{
    Open();
    Options().InsertClick();
    ASSERT_TRUE(Options().Editor()->IsInserting());
    // With one store language the name row's caption names no language.
    TVGRow* name =
        OptionEditor().ContentFrame()->GetRowByFieldName(QStringLiteral("name__langfield_id_1"));
    ASSERT_NE(name, nullptr);
    EXPECT_FALSE(name->Caption().contains(u'(')) << name->Caption().toStdString();
    // The type row offers the ten kinds, by caption, with "select" chosen.
    TVGRow* type = OptionEditor().ContentFrame()->GetRowByFieldName(QStringLiteral("type"));
    ASSERT_NE(type, nullptr);
    TTbImageComboBoxPropertiesOptionType kinds;
    ASSERT_EQ(kinds.Items().size(), 10);
    EXPECT_EQ(kinds.Items().first().Key.toString(), QStringLiteral("select"));
    EXPECT_EQ(kinds.Items().last().Key.toString(), QStringLiteral("datetime"));
    EXPECT_EQ(kinds.displayText(QStringLiteral("datetime")), QStringLiteral("Date and Time"));
    TypeInto(OptionEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("Colour"));
    ASSERT_TRUE(OptionEditor().ApplyChanges()) << OptionEditor().LastPostError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT o.type, o.sort_order, d.language_id FROM oc_option o "
                                  "JOIN oc_option_description d ON d.option_id = o.option_id "
                                  "WHERE d.name = 'Colour'")),
        (QList<QStringList>{{QStringLiteral("select"), QStringLiteral("0"), QStringLiteral("1")}}));

    // The value list follows the selected options and hides their column.
    SelectOptions({11, 4});
    ASSERT_TRUE(test::SpinUntil([&] { return ListedValues() == QList<int>({46, 47, 48}); }));
    EXPECT_FALSE(OptionColumnShown());
    // A new value joins the first option the selection lists, here also
    // when it is "text": any option may have values.
    const int first = Options().Editor()->IdList().Ids().first();
    Values().InsertClick();
    ASSERT_TRUE(Values().Editor()->IsInserting());
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("Extra large"));
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    // Its name row names its option too.
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT v.option_id, d.option_id, v.sort_order, v.image FROM oc_option_value v "
                  "JOIN oc_option_value_description d ON d.option_value_id = v.option_value_id "
                  "WHERE d.name = 'Extra large'")),
        (QList<QStringList>{
            {QString::number(first), QString::number(first), QStringLiteral("0"), QString()}}));

    // Showing all values shows the option column again, with the options' names.
    TDisplayerFilterBase* filter = Values().DisplayerOptionValue()->Filter();
    ASSERT_NE(filter, nullptr);
    filter->SetCurrentFilter(QStringLiteral("All"));
    ASSERT_TRUE(test::SpinUntil([&] { return ListedValues().size() == 15; }));
    EXPECT_TRUE(OptionColumnShown());
    const int column = ValueView().GetColumnIndexByDbFieldName(QStringLiteral("option_id"));
    for (int row = 0; row < ValueView().gridModel().rowCount(); ++row) {
        if (ValueView().gridModel().value(row, QStringLiteral("option_value_id")).toInt() == 46) {
            EXPECT_EQ(
                ValueView().gridModel().data(ValueView().gridModel().index(row, column)).toString(),
                QStringLiteral("Size"));
        }
    }

    // A new option with a blank name is refused and nothing is written.
    Options().InsertClick();
    TypeInto(OptionEditor().ContentFrame(), QStringLiteral("name__langfield_id_1"),
        QStringLiteral("  "));
    EXPECT_FALSE(OptionEditor().ApplyChanges());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option")), 12);
}

TEST_P(OptionsTest, AValueMovedToAnotherOptionTakesTheNameRowsOfEveryLanguageAlong)
{
    AddGerman();
    Open();
    // Captions name the language once the shop has two.
    TVGRow* german =
        ValueEditor().ContentFrame()->GetRowByFieldName(QStringLiteral("name__langfield_id_2"));
    ASSERT_NE(german, nullptr);
    EXPECT_TRUE(german->Caption().contains(QStringLiteral("(Deutsch)")))
        << german->Caption().toStdString();

    // Green (41) of Select (5) goes to Size (11) with a new German name only.
    ValueEditor().Edit({41});
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("option_id"), 11);
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("name__langfield_id_2"),
        QStringLiteral("Gr\u00fcn"));
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT language_id, option_id, name FROM "
                                  "oc_option_value_description WHERE option_value_id = 41 "
                                  "ORDER BY language_id")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("Green")},
            {QStringLiteral("2"), QStringLiteral("11"), QStringLiteral("Gr\u00fcn")}}));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT option_id FROM oc_option_value WHERE option_value_id = 41")),
        QStringLiteral("11"));

    // Moved without a name change, and a missing language's name given later.
    ValueEditor().Edit({42});
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("option_id"), 2);
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    Shop.exec(QStringLiteral(
        "DELETE FROM oc_option_value_description WHERE option_value_id = 42 AND language_id = 2"));
    ValueEditor().Edit({42});
    ValueEditor().Model().StartEditing(true);
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("name__langfield_id_2"),
        QStringLiteral("Gelb"));
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT language_id, option_id FROM "
                                  "oc_option_value_description WHERE option_value_id = 42 "
                                  "ORDER BY language_id")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("2")},
            {QStringLiteral("2"), QStringLiteral("2")}}));
    // The other values of the old option keep it.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_option_value_description WHERE "
                                   "option_value_id IN (39, 40) AND option_id = 5")),
        4);
}

TEST_P(OptionsTest, AValueMovedToAnotherOptionTakesItsProductsRowsAlong)
{
    Open();
    // What the storefront offers a product: each option with its values.
    const auto offered = [this](int AProduct) {
        return Rows(QStringLiteral(
            "SELECT po.option_id, po.required, GROUP_CONCAT(ovd.name ORDER BY ov.sort_order, "
            "ov.option_value_id) "
            "FROM oc_product_option po JOIN oc_product_option_value pov ON "
            "pov.product_option_id = po.product_option_id AND pov.product_id = po.product_id "
            "AND pov.option_id = po.option_id JOIN oc_option_value ov ON ov.option_value_id = "
            "pov.option_value_id AND ov.option_id = po.option_id JOIN "
            "oc_option_value_description ovd ON ovd.option_value_id = ov.option_value_id AND "
            "ovd.language_id = 1 WHERE po.product_id = %1 AND po.option_id IN (1, 2, 5, 11) "
            "GROUP BY po.product_option_id ORDER BY po.option_id")
                        .arg(AProduct));
    };
    const auto row = [](int AOption, const char* AValues) {
        return QStringList{
            QString::number(AOption), QStringLiteral("1"), QString::fromUtf8(AValues)};
    };
    const QString optionsOf11 = QStringLiteral(
        "SELECT COUNT(*) FROM oc_product_option WHERE option_id = 11 AND product_id = %1");

    // Red (39) and Blue (40) of Select (5) go to Size (11) in one bulk post.
    // Products 42 and 30 offer both and have no Size yet: each gets one
    // product option of Size for both values; 30 keeps no value of Select,
    // and its Select goes; 42 keeps Green and Yellow under Select.
    ValueEditor().Edit({39, 40});
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("option_id"), 11);
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    EXPECT_EQ(offered(42),
        (QList<QStringList>{row(1, "Small,Medium,Large"),
            row(2, "Checkbox 1,Checkbox 2,Checkbox 3,Checkbox 4"), row(5, "Green,Yellow"),
            row(11, "Red,Blue")}));
    EXPECT_EQ(offered(30), (QList<QStringList>{row(11, "Red,Blue")}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option WHERE "
                                   "product_option_id = 226")),
        0);
    for (int product : {42, 30})
        EXPECT_EQ(Count(optionsOf11.arg(product)), 1) << product;
    // The rows keep their prices and quantities; the new options their
    // empty value, as the admin stores an option with values.
    EXPECT_EQ(Rows(QStringLiteral("SELECT product_option_value_id, option_id, quantity, price FROM "
                                  "oc_product_option_value WHERE option_value_id IN (39, 40) ORDER "
                                  "BY product_option_value_id")),
        (QList<QStringList>{{QStringLiteral("3"), QStringLiteral("11"), QStringLiteral("300"),
                                QStringLiteral("3.0000")},
            {QStringLiteral("4"), QStringLiteral("11"), QStringLiteral("92"),
                QStringLiteral("4.0000")},
            {QStringLiteral("15"), QStringLiteral("11"), QStringLiteral("2"),
                QStringLiteral("0.0000")},
            {QStringLiteral("16"), QStringLiteral("11"), QStringLiteral("5"),
                QStringLiteral("0.0000")}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option WHERE option_id = 11 "
                                   "AND value = '' AND product_id IN (30, 42)")),
        2);
    // Product 35's own Size is untouched.
    EXPECT_EQ(offered(35), (QList<QStringList>{row(11, "Small,Medium,Large")}));

    // Small (32) of Radio (1) goes to Checkbox (2), which product 42 has:
    // the row joins that product option, Radio keeps Medium and Large.
    ValueEditor().Edit({32});
    TypeInto(ValueEditor().ContentFrame(), QStringLiteral("option_id"), 2);
    ASSERT_TRUE(ValueEditor().ApplyChanges()) << ValueEditor().LastPostError().toStdString();
    EXPECT_EQ(offered(42),
        (QList<QStringList>{row(1, "Medium,Large"),
            row(2, "Checkbox 1,Small,Checkbox 2,Checkbox 3,Checkbox 4"), row(5, "Green,Yellow"),
            row(11, "Red,Blue")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT product_option_id FROM oc_product_option_value WHERE "
                                    "product_option_value_id = 5")),
        QStringLiteral("223"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option")), 13);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option_value")), 16);
}

TEST_P(OptionsTest, AValuePictureIsUploadedIntoTheOptionsFolderAndNeverOutsideTheImageFolder)
{
    Open();
    SelectValue(46);
    TEntityImageButtons& buttons = *Values().ImageButtons();
    // A path that climbs through "..": the file lands by its own name.
    const QString picture = MakePicture(QStringLiteral("sub/small swatch.png"));
    const QString climbing = Pictures.path() + QStringLiteral("/sub/../sub/small swatch.png");
    ASSERT_TRUE(buttons.SetImageAndPost(climbing)) << ValueEditor().LastPostError().toStdString();
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT image FROM oc_option_value WHERE option_value_id = 46")),
        QStringLiteral("catalog/options/small swatch.png"));
    EXPECT_TRUE(
        QFileInfo::exists(Images.filePath(QStringLiteral("catalog/options/small swatch.png"))));
    // After the post the panel shows the saved picture.
    TOcImageViewer& viewer = *Values().ImageViewer();
    ASSERT_TRUE(test::SpinUntil([&] {
        return !viewer.LoadPending() && !viewer.ShowsDefaultImage();
    })) << viewer.ImageName().toStdString();
    EXPECT_EQ(viewer.ImageName(), QStringLiteral("catalog/options/small swatch.png"));

    // Names that would leave the image folder are never written.
    for (const char* name : {"../../etc/passwd", "catalog/../../outside.png", "..\\x.png"}) {
        EXPECT_FALSE(buttons.SetImageAndPost(QString::fromLatin1(name))) << name;
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT image FROM oc_option_value WHERE option_value_id = 46")),
            QStringLiteral("catalog/options/small swatch.png"))
            << name;
    }
    // A dropped file that is no picture posts nothing; Remove empties the field.
    const QString text = Pictures.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_FALSE(buttons.DropFiles({text}));
    EXPECT_TRUE(buttons.SetImageAndPost(QString()));
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT image FROM oc_option_value WHERE option_value_id = 46")),
        QString());
    EXPECT_TRUE(QFileInfo::exists(picture));
}

TEST_P(OptionsTest, Screenshot)
{
    Open();
    SelectOptions({5});
    ASSERT_TRUE(test::SpinUntil([&] { return ListedValues().size() == 4; }));
    ValueView().SetFocusedRow(0);
    ValueView().SelectRow(0, true);
    ASSERT_TRUE(test::SpinUntil([&] { return ValueEditor().IdList().size() == 1; }, 5000));
    test::SpinFor(300);
    const QString file = qEnvironmentVariable("TB_TEST_OUTPUT_DIR") + QStringLiteral("/options-")
        + (GetParam() == OpenCart::V3038 ? QStringLiteral("3038") : QStringLiteral("2302"))
        + QStringLiteral(".png");
    QDir().mkpath(qEnvironmentVariable("TB_TEST_OUTPUT_DIR"));
    EXPECT_TRUE(Window->grab().save(file)) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, OptionsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
