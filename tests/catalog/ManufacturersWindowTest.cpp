// The manufacturers window offscreen on both shop schemas, with the real
// models on the test server: inserting with a keyword, refused keywords and
// names, editing and deleting several manufacturers, the store assignment,
// the logo upload into the shop's image folder, and the image panel.
#include "CatalogWindowTestSupport.h"
#include "catalog/Manufacturers.h"
#include "shopmodel/ImageTransfer.h"
#include "transfer/ui/ImagePreview.h"
#include "ui/EditorGridFrames.h"
#include "ui/GridThumbPreview.h"
#include "ui/ImageViewer.h"
#include "ui/ImageViewerService.h"
#include "ui/TbBarManager.h"
#include "ui/UiTestSupport.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "support/RowKeys.h"
#include "support/WaitUntil.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::StringLiterals;

// Drives the manufacturers window as a user would, through list, toolbar, editor and image panel,
// and then checks the shop's tables. SetUp leaves two manufacturers, Bolt with id 1 and Crane with
// id 2, both in store 0, and only Bolt with a keyword. Tests change the shop before Open and use
// Controller, Editor and Model after it. Keywords differ by schema: before 3.0 they are typed in
// the Content tab, from 3.0 on in one SEO row per store. A last test checks the rules for image
// names without a window.
class ManufacturersTest : public CatalogImageWindowTest<TfmManufacturers> {
protected:
    void SetUp() override
    {
        CatalogImageWindowTest::SetUp();
        // The statements below and the tests count on the ids 1 for Bolt and 2 for Crane, in the
        // order given here.
        AddManufacturers(Shop, {QStringLiteral("Bolt"), QStringLiteral("Crane")});
        Shop.exec(QStringLiteral("DELETE FROM oc_manufacturer_to_store"));
        Shop.exec(QStringLiteral("INSERT INTO oc_manufacturer_to_store VALUES (1, 0), (2, 0)"));
        // "bolt" is the keyword already in use. Crane gets none, so the tests can give it one or
        // let it be refused.
        if (V3()) {
            Shop.exec(QStringLiteral("DELETE FROM oc_seo_url"));
            Shop.exec(
                QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, keyword) "
                               "VALUES (0, 1, 'manufacturer_id=1', 'bolt')"));
        } else {
            Shop.exec(QStringLiteral("DELETE FROM oc_url_alias"));
            Shop.exec(QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                                     "('manufacturer_id=1', 'bolt')"));
        }
    }
    // Lets one query count keywords on both schemas, as the query and keyword columns have the
    // same names in both tables.
    QString KeywordTable() const
    {
        return V3() ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    }
    // A second store, for the tabs that list stores.
    void AddSecondStore()
    {
        // To be called before Open(). Only store 1 gets a row, yet the stores tab lists two,
        // because the default store 0 has no row in this table. The column name ssl is quoted
        // because it is a reserved word in MySQL.
        Shop.exec(QStringLiteral("DELETE FROM oc_store"));
        Shop.exec(QStringLiteral("INSERT INTO oc_store (store_id, name, url, `ssl`) VALUES "
                                 "(1, 'Second Shop', 'http://second.example/', '')"));
    }
    TfmManufacturers* Open()
    {
        return OpenWindow(
            [](TfmManufacturers& AWindow) { return AWindow.Manufacturers() != nullptr; });
    }
    // This and the two accessors below follow pointers unchecked and need an open window.
    TControllerManufacturer& Controller() { return *Window->Manufacturers(); }
    TEditorManufacturer& Editor() { return *Controller().EditorManufacturer(); }
    TModelEditDataManufacturer& Model() { return Editor().Model(); }
    // Types a value into a row of the Content tab, as the user does.
    void Type(const QString& AField, const QVariant& AValue)
    {
        TypeInto(Editor().ContentFrame(), AField, AValue);
    }
    // Types a keyword into the SEO tab's row of that store.
    void TypeSeo(int AStore, const QString& AKeyword)
    {
        // Used by the tests on 3.0 only, where keywords belong to a store.
        TModelEditDataEntitySEO* seo = Model().ModelSEO();
        ASSERT_NE(seo, nullptr);
        TDataSet& data = seo->DataSet().Data();
        // locate() makes the store's row the current one, and edit() and post() act on the current
        // row. The post reaches just the dataset in memory; the shop is written by ApplyChanges().
        ASSERT_TRUE(data.locate(QStringLiteral("store_id"), AStore, {}));
        data.edit();
        data.fieldByName(QStringLiteral("keyword")).setValue(AKeyword);
        data.post();
    }
    // Selects one row of the list, as a click does, and waits for the editor.
    void SelectInList(int ARow)
    {
        TTbGridDBTableView& view = *Controller().DisplayerManufacturer()->TbGrid()->GridView();
        // Rows count from 0, so row ARow exists once there are more than ARow rows.
        ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() > ARow; }));
        view.SetFocusedRow(ARow);
        // SelectRow() adds to the selection. Without clearing it, a second call would leave two
        // rows chosen, and the editor would load both.
        view.selectionModel()->clearSelection();
        view.SelectRow(ARow, true);
        const int id = view.gridModel().value(ARow, QStringLiteral("manufacturer_id")).toInt();
        // Waits for exactly this id, so that the next edit cannot go to the manufacturer chosen
        // before.
        ASSERT_TRUE(test::SpinUntil([&] { return Editor().IdList() == QList<int>{id}; }, 5000));
    }
};

TEST_P(ManufacturersTest, InsertingAcmeWithAKeywordWritesItsRowsKeywordsAndDefaultStore)
{
    if (V3())
        AddSecondStore();
    Open();
    // Starts a new record directly in the editor; the test of Ctrl+S below takes the way over the
    // toolbar.
    Editor().Insert();
    Type(QStringLiteral("name"), QStringLiteral("Acme"));
    if (V3()) {
        // Each store gets its own keyword, so a mix-up of the stores would show in the rows
        // compared below.
        TypeSeo(0, QStringLiteral("acme"));
        TypeSeo(1, QStringLiteral("acme-second"));
    } else {
        Type(QStringLiteral("keyword"), QStringLiteral("acme"));
    }
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    const QString id =
        Scalar(QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer WHERE name = 'Acme'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name = 'Acme'")), 1);
    // The sort order was not typed, so a new manufacturer gets 0.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT sort_order FROM oc_manufacturer WHERE name = 'Acme'")),
        QStringLiteral("0"));
    // No store was ticked either: the assignment to store 0 comes with the insert.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE "
                                   "manufacturer_id = %1 AND store_id = 0")
                        .arg(id)),
        1);
    if (V3()) {
        // Sorted by store, because the lists are compared in order. Both keywords are expected
        // under language 1.
        EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                      "SELECT store_id, language_id, keyword FROM oc_seo_url WHERE query = "
                      "'manufacturer_id=%1' ORDER BY store_id")
                                             .arg(id)),
            (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("acme")},
                {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("acme-second")}}));
    } else {
        EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                      "SELECT keyword FROM oc_url_alias WHERE query = 'manufacturer_id=%1'")
                                             .arg(id)),
            (QList<QStringList>{{QStringLiteral("acme")}}));
    }
}

TEST_P(ManufacturersTest, ANewManufacturerSavedWithCtrlSStaysChosenInTheListAndTheEditor)
{
    Open();
    TTbGridDBTableView& view = *Controller().DisplayerManufacturer()->TbGrid()->GridView();
    // Both fixture rows must be listed first, so that three rows at the end mean one was added.
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 2; }));
    // The action is found by its name and triggered, which takes the same route as a click on the
    // button.
    QAction* insert = Controller().Displayer()->BarManager()->FindItem(u"InsertEntityButton"_s);
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    // Returns the widget that received the keys, which is where the shortcut has to go next.
    QWidget* cell = test::TypeKeysIntoRow(Editor().ContentFrame(), u"name"_s, u"Acme"_s);
    ASSERT_NE(cell, nullptr);
    // The key goes to the cell just typed into, without leaving it first: saving has to take in
    // the text still standing there.
    QTest::keyClick(cell, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(Editor().Modified()) << Editor().LastPostError().toStdString();
    const int id =
        Count(QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer WHERE name = 'Acme'"));
    // Ids 1 and 2 belong to the fixture, so a new record must lie above them.
    ASSERT_GT(id, 2);
    // The ids are passed as a function, so that the helper can ask the editor again for its
    // current ones.
    ExpectNewRecordChosen(
        view, u"manufacturer_id"_s, id, [this] { return Editor().IdList(); }, Controller(),
        Editor());
    EXPECT_EQ(view.gridModel().rowCount(), 3);
    TVGRow* name = Editor().ContentFrame()->GetRowByFieldName(u"name"_s);
    EXPECT_EQ(Editor().ContentFrame()->VerticalGrid()->Value(*name).toString(), u"Acme"_s);
}

TEST_P(ManufacturersTest, AKeywordInUseAndABlankNameAreRefusedBeforeAnythingIsWritten)
{
    Open();
    Editor().Insert();
    // Spaces alone count as no name.
    Type(QStringLiteral("name"), QStringLiteral("   "));
    EXPECT_FALSE(Editor().ApplyChanges());
    // The refusal has to point at the row as well as give the text.
    EXPECT_TRUE(Editor().ContentFrame()->IsHighlighted(QStringLiteral("name")));
    EXPECT_EQ(Editor().ContentFrame()->FieldError().Text,
        QStringLiteral("Please enter required value(s)"));

    // The same new record goes on after the refusal; now the name is valid and only the keyword is
    // wrong. "BOLT" against the stored "bolt" shows that the comparison ignores case.
    Type(QStringLiteral("name"), QStringLiteral("Acme"));
    if (V3())
        TypeSeo(0, QStringLiteral("BOLT"));
    else
        Type(QStringLiteral("keyword"), QStringLiteral("BOLT"));
    EXPECT_FALSE(Editor().ApplyChanges());
    // This message comes from the editor's page control, because the check happens in the window.
    // A refusal by the server is found in LastPostError(), as the next test shows.
    EXPECT_EQ(Editor().PageControl()->LastErrorMessage(),
        QStringLiteral("That SEO Keyword already exists. Please try another."));
    // The valid name must not have been written on its own.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE name = 'Acme'")), 0);
}

TEST_P(ManufacturersTest, AKeywordTakenMeanwhileIsRefusedByTheServerInTheSameScript)
{
    Open();
    // Loads Crane by its id, without going through the list.
    Editor().Edit({2});
    // The order matters: were the keywords first read after the insert below, the window would
    // find "crane" itself and the server would never be asked.
    Model().UrlAliasManager();  // the keywords as the window read them
    // Another program takes the keyword after this window read the keywords.
    Shop.exec(V3()
            ? QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, keyword) "
                             "VALUES (0, 1, 'manufacturer_id=77', 'crane')")
            : QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                             "('manufacturer_id=77', 'crane')"));
    // A valid change goes along with the bad keyword, to show below that it is not kept either.
    Type(QStringLiteral("name"), QStringLiteral("Crane Works"));
    if (V3())
        TypeSeo(0, QStringLiteral("crane"));
    else
        Type(QStringLiteral("keyword"), QStringLiteral("crane"));
    EXPECT_FALSE(Editor().ApplyChanges());
    // The text is the same as for the window's own check, but it arrives here as the error of the
    // post.
    EXPECT_EQ(Editor().LastPostError(),
        QStringLiteral("That SEO Keyword already exists. Please try another."));
    // The name is still "Crane": the refused keyword took the whole script with it.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_manufacturer WHERE manufacturer_id = 2")),
        QStringLiteral("Crane"));
    // The one row left is that of manufacturer 77.
    EXPECT_EQ(
        Count(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE keyword = 'crane'").arg(KeywordTable())),
        1);
}

TEST_P(ManufacturersTest, EditingTwoShowsEditTwoHidesTheKeywordAndPostsOneChangeToBoth)
{
    Open();
    TTbGridDBTableView& view = *Controller().DisplayerManufacturer()->TbGrid()->GridView();
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 2; }));
    // The second SelectRow() adds row 1 to row 0, which leaves both selected.
    view.SetFocusedRow(0);
    view.SelectRow(0, true);
    view.SelectRow(1, true);
    // The binder loads the selection once it settles.
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().IdList().size() == 2; }, 5000));
    // The caption carries the number of records loaded.
    EXPECT_EQ(Controller().BarButtonEdit()->text(), QStringLiteral("Edit (2)"));
    // A keyword can belong to one manufacturer only, so it cannot be typed for two at once. From
    // 3.0 on the Content tab has no such row to hide.
    if (!V3()) {
        TVGRow* keyword = Editor().ContentFrame()->GetRowByFieldName(QStringLiteral("keyword"));
        ASSERT_NE(keyword, nullptr);
        EXPECT_FALSE(keyword->Visible());
    }
    Type(QStringLiteral("sort_order"), 7);
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // One typed value, two records changed.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer WHERE sort_order = 7")), 2);
    // The names differ between the two records and were not typed, so each must keep its own.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY name) FROM oc_manufacturer")),
        QStringLiteral("Bolt,Crane"));
}

TEST_P(ManufacturersTest, DeletingTwoRemovesTheirKeywordAndStoreRows)
{
    Open();
    Editor().Edit({1, 2});
    // Answers the question in place of the user, so no message box holds up the test.
    Editor().ConfirmDelete = [](const QString&) { return true; };
    // Set by the call: tells whether the deletion was carried out or given up.
    bool executed = false;
    Editor().DeleteEditedRecords(QStringLiteral("Delete?"), executed);
    EXPECT_TRUE(executed);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_manufacturer_to_store")), 0);
    // The pattern takes in the keywords of manufacturers only. The other keywords in the table are
    // not counted.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query LIKE 'manufacturer_id=%'")
                        .arg(KeywordTable())),
        0);
}

TEST_P(ManufacturersTest, TheStoresTabTicksAndUnticksAssignments)
{
    AddSecondStore();
    Open();
    Editor().Edit({1});
    TModelEditDataManufacturerStore& stores = *Model().Store();
    TDataSet& data = stores.DataSet().Data();
    // One row per store, assigned or not: the default store and the second one.
    ASSERT_EQ(data.recordCount(), 2);
    ASSERT_TRUE(data.locate(QStringLiteral("store_id"), 0, {}));
    // SetUp assigned Bolt to store 0, so its box starts ticked.
    EXPECT_EQ(data.fieldByName(QStringLiteral("DF_assigned")).value().toInt(), 1);
    // The ticks are swapped: store 0 is taken away and store 1 added, so that a single save has to
    // delete one row and insert another.
    data.edit();
    data.fieldByName(QStringLiteral("DF_assigned")).setValue(0);
    data.post();
    ASSERT_TRUE(data.locate(QStringLiteral("store_id"), 1, {}));
    data.edit();
    data.fieldByName(QStringLiteral("DF_assigned")).setValue(1);
    data.post();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // Exactly one row with store 1: the old assignment is gone, and the new one was written once.
    EXPECT_EQ(Shop.connection().rows(QStringLiteral(
                  "SELECT store_id FROM oc_manufacturer_to_store WHERE manufacturer_id = 1")),
        (QList<QStringList>{{QStringLiteral("1")}}));
    // Several records: every flag is undecided.
    Editor().Edit({1, 2});
    // Bolt is now in store 1 only and Crane in store 0 only, so they disagree on both stores. Null
    // keeps this apart from 0 and 1, which would mean a decision for both records.
    for (data.first(); !data.eof(); data.next())
        EXPECT_TRUE(data.fieldByName(QStringLiteral("DF_assigned")).value().isNull());
}

TEST_P(ManufacturersTest, ALogoFromThisComputerIsCopiedIntoTheImageFolderAndShown)
{
    Open();
    SelectInList(0);
    const QString picture = MakePicture(QStringLiteral("bolt logo.png"));
    // Copies the file and posts the record in one step; no ApplyChanges() is needed.
    ASSERT_TRUE(Controller().SetImageAndPost(picture)) << Editor().LastPostError().toStdString();
    // The table holds the name relative to the image folder, not the path on this computer.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 1")),
        QStringLiteral("catalog/manufacturer/bolt logo.png"));
    EXPECT_TRUE(
        QFileInfo::exists(Images.filePath(QStringLiteral("catalog/manufacturer/bolt logo.png"))));
    // After the post the panel shows the new logo, from the shop's image folder.
    TOcImageViewer& viewer = *Controller().ImageViewer();
    // Both conditions are needed: with no load under way the panel may still show its default
    // picture.
    ASSERT_TRUE(test::SpinUntil([&] {
        return !viewer.LoadPending() && !viewer.ShowsDefaultImage();
    })) << viewer.ImageName().toStdString();
    EXPECT_EQ(viewer.ImageName(), QStringLiteral("catalog/manufacturer/bolt logo.png"));
    // The file in the shop's folder must be shown now, no longer the one it was copied from.
    EXPECT_FALSE(viewer.ShowsLocalImage());
    // A double click on it opens the program's viewer with the logo.
    RegisterImageViewer();
    QString viewed;
    // The handler must be in place before the double click, which opens the dialog. It notes the
    // title and the picture's width, 40 here, which proves that the picture was loaded and not
    // just named.
    Questions().onDialog<TfmImagePreview>([&](TfmImagePreview& AViewer) {
        viewed = AViewer.windowTitle() + u' ' + QString::number(AViewer.Picture().image.width());
    });
    QTest::mouseDClick(viewer.PreviewImage(), Qt::LeftButton);
    EXPECT_EQ(viewed, QStringLiteral("Image Preview - \"catalog/manufacturer/bolt logo.png\" 40"));
    // Takes back the registration made above, which is shared by the whole program and would
    // outlast this test.
    SetImageViewerService(nullptr);
    // The list's logo column draws the same picture from the image folder; a
    // name that climbs out of it shows the broken picture.
    TTbGridDBTableView& view = *Controller().DisplayerManufacturer()->TbGrid()->GridView();
    const QString thumb = QStringLiteral("DF_ThumbImagePreview");
    // The list gets the new name some time after the post, so the column is awaited.
    ASSERT_TRUE(test::SpinUntil([&] {
        return view.gridModel().value(0, thumb).toString()
            == QStringLiteral("catalog/manufacturer/bolt logo.png");
    }));
    TSharedHelperGridThumbPreview* thumbs = Controller().DisplayerManufacturer()->ThumbPreview();
    // In whole numbers 30 * 16 / 9 is 480 / 9, thus 53; multiplying first keeps the result from
    // being cut too early.
    ASSERT_NE(thumbs, nullptr);
    // The column is as wide as a 16:9 picture of the row's height, whatever the path's length.
    EXPECT_EQ(view.Column(view.GetColumnIndexByDbFieldName(thumb))->width(), 30 * 16 / 9);
    const QImage shown = thumbs->PreviewImage(view.gridModel().value(0, thumb).toString());
    EXPECT_EQ(shown.size(), QSize(40, 20));
    // The built-in pictures stand for files that cannot be shown. A real logo is not among them,
    // while the name with ".." must yield one.
    EXPECT_FALSE(TThumbPreviewsManager::Instance().ResImagesContainsValue(shown));
    EXPECT_TRUE(TThumbPreviewsManager::Instance().ResImagesContainsValue(
        thumbs->PreviewImage(QStringLiteral("../bolt logo.png"))));

    // Another picture of the same name never overwrites the first.
    QImage other(10, 10, QImage::Format_RGB32);
    // Different in size and colour but saved under the same path, so only the file name collides.
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(picture));
    SelectInList(1);
    ASSERT_TRUE(Controller().SetImageAndPost(picture));
    // The number goes before the extension, and the first file keeps its name, so Bolt's logo is
    // not touched.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 2")),
        QStringLiteral("catalog/manufacturer/bolt logo-1.png"));

    // Not a picture the shop shows: nothing is posted.
    const QString bmp = Pictures.filePath(QStringLiteral("logo.bmp"));
    // A valid picture file, so the refusal is due to its type and not to broken content.
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(bmp, "BMP"));
    EXPECT_FALSE(Controller().DropFiles({bmp}));
    // The name from the upload before is still there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 2")),
        QStringLiteral("catalog/manufacturer/bolt logo-1.png"));
}

TEST_P(ManufacturersTest, WithoutAnImageFolderAnUploadIsRefusedAndNoLocalPathIsStored)
{
    // Cleared before Open(), so the window never sees an image folder.
    Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), QString());
    Open();
    Editor().Edit({1});
    EXPECT_FALSE(Controller().SetImageAndPost(MakePicture(QStringLiteral("x.png"))));
    // Only the telling part of the message is compared, which leaves the rest of its wording free.
    EXPECT_TRUE(Editor().LastPostError().contains(QStringLiteral("names no image folder")))
        << Editor().LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 1")),
        QString());
    // A stored name that climbs out of the image folder is never written.
    EXPECT_FALSE(Controller().SetImageAndPost(QStringLiteral("../../etc/passwd")));
    // Read again after the second refusal, since a name needs no copying and takes another way
    // than a local file.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_manufacturer WHERE manufacturer_id = 1")),
        QString());
}

TEST_P(ManufacturersTest, Screenshot)
{
    Open();
    TTbGridDBTableView& view = *Controller().DisplayerManufacturer()->TbGrid()->GridView();
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 2; }));
    view.SetFocusedRow(0);
    view.SelectRow(0, true);
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().IdList().size() == 1; }, 5000));
    // Gives the window time to finish loading and painting before it is grabbed.
    test::SpinFor(300);
    const QString file = qEnvironmentVariable("TB_TEST_OUTPUT_DIR")
        + QStringLiteral("/manufacturers-")
        + (V3() ? QStringLiteral("3038") : QStringLiteral("2302")) + QStringLiteral(".png");
    // Saving a picture does not create its folder, so the folder is made first.
    QDir().mkpath(qEnvironmentVariable("TB_TEST_OUTPUT_DIR"));
    EXPECT_TRUE(Window->grab().save(file)) << file.toStdString();
}

// A plain TEST: the names are checked as text, with no shop and no schema.
TEST(ImageNamesTest, OnlyNamesInsideTheImageFolderHaveALocation)
{
    // Each case pairs a name with the expected result, where an empty one means refused. A leading
    // slash is dropped, so "/catalog/a.png" gives "catalog/a.png". Refused are steps upward, empty
    // or "." parts, and drive letters with either kind of slash.
    const struct {
        const char* name;
        const char* safe;
    } cases[] = {{"catalog/a.png", "catalog/a.png"}, {"/catalog/a.png", "catalog/a.png"},
        {"../a.png", ""}, {"catalog/../../a.png", ""}, {"catalog//a.png", ""},
        {"C:\\img\\a.png", ""}, {"c:/a.png", ""}, {"", ""}, {"catalog/./a.png", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(SafeImageName(QString::fromLatin1(c.name)), QString::fromLatin1(c.safe))
            << c.name;
    // An empty answer means accepted, otherwise it is the reason. The case of the extension does
    // not matter.
    EXPECT_EQ(ImageFileRefusal(QStringLiteral("a.PNG")), QString());
    EXPECT_FALSE(ImageFileRefusal(QStringLiteral("a.bmp")).isEmpty());
}

// Covers the window tests only; the test of image names runs once, outside this suite.
INSTANTIATE_TEST_SUITE_P(BothSchemas, ManufacturersTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
