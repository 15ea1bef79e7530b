// The product window and its editor offscreen on both shop schemas, with
// the real models on the test server: every tab loads a product, takes an
// edit the way the user makes it and posts it, and the outcome is read
// back from the server.
#include "products/EditorProduct.h"
#include "products/FrameEditorProductAttribute.h"
#include "products/FrameEditorProductCategory.h"
#include "products/FrameEditorProductFilter.h"
#include "products/FrameEditorProductImages.h"
#include "products/FrameEditorProductLinks.h"
#include "products/FrameEditorProductOptions.h"
#include "products/FrameEditorProductSpecial.h"
#include "products/FrameHtmlEditorBrantle.h"
#include "products/HelperEditPropAttribute.h"
#include "products/Products.h"
#include "shopmodel/ImageTransfer.h"
#include "shopmodel/ModelGetDataFilter.h"
#include "transfer/FTPClient.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ui/ImagePreview.h"
#include "transfer/ui/ShopImageTransfer.h"
#include "ui/ConnectionInfoTbTreeList.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditPropertyClasses.h"
#include "ui/EditorGridFrames.h"
#include "ui/FrameEditorEntityLayout.h"
#include "ui/ImageViewer.h"
#include "ui/ImageViewerService.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/UiTestSupport.h"
#include "ui/html/TbCefApplication.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "support/ListSelection.h"
#include "support/MemoRowTyping.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace tb::uitest {
namespace {

// This is the product OpenProduct() opens by default. Most SQL strings below spell 42 literally
// instead of using the constant, so changing the constant alone would make tests edit one product
// and check another.
constexpr int kProduct = 42;

// The description tabs hold the HTML editor: its browser's set-up comes
// before the QApplication.
const bool kBrowserAppForEditor = [] {
    // The bool carries no information. Initialising a namespace-scope constant is what makes this
    // call run during static initialisation, ahead of the fixture's first set-up.
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// Fixture for all tests here, run once per shop schema through GetParam(). A test normally goes
// through OpenProduct(), ShowTab(), an edit by Type(), SetCell() or a frame's own method, then
// Post(), and finally reads the server with Scalar() or Count(). Reading back through a separate
// query matters: the models could show the new value even if nothing had been written.
class ProductEditorTest : public ShopTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first here and its tear-down last in TearDown(), so the steps of
        // this class are nested inside those of the base.
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // a usable image folder.
        ASSERT_TRUE(Images.isValid());
        Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), Images.path());
        // By default pictures are copied into the Images folder instead of going to a server. The
        // service is installed globally, which is why TearDown() takes it out again. The FTP test
        // replaces it with its own.
        SetImageTransferService(std::make_shared<TLocalImageTransfer>());
    }
    void TearDown() override
    {
        // The window goes before the transfer service and the base tear-down, so it never outlives
        // what it works with. If the test opened no window or has already deleted it, the QPointer
        // is null and the delete does nothing.
        delete Window.data();
        SetImageTransferService(nullptr);
        ShopTest::TearDown();
    }
    // True for the 3.0 schema. Tests branch on it where the two schemas differ, which is mainly
    // the place of the SEO keyword.
    bool V3() const { return GetParam() == OpenCart::V3038; }
    // Creates and shows the window, then waits for its product controller, because Controller()
    // and the accessors built on it dereference Products(). The check is an EXPECT since a
    // function that returns a value cannot use ASSERT. The list's category filter, if there is
    // one, is switched to all records so that a product is found whatever its categories.
    TfmProducts* Open()
    {
        Window = TfmChildBase::Create<TfmProducts>(Ui);
        Window->resize(1400, 800);
        Window->show();
        EXPECT_TRUE(test::SpinUntil([&] { return Window->Products() != nullptr; }));
        // The category tree beside the list selects no category here: the
        // list shows every product.
        if (auto* filter =
                dynamic_cast<TDisplayerWithSearchFilter*>(Controller().GridDisplayer()->Filter()))
            filter->ShowAllRecords();
        return Window;
    }
    // This accessor and the three after it form a chain from the window to its controller, editor,
    // model and list. They hold no null checks, so they can be used only after Open() has
    // succeeded.
    TControllerProduct& Controller() { return *Window->Products(); }
    TEditorProduct& Editor() { return *Controller().EditorProduct(); }
    TModelEditDataProduct& Model() { return Editor().Model(); }
    TTbGridDBTableView& List() { return *Controller().GridDisplayer()->TbGrid()->GridView(); }
    // Selects the products in the list, as clicks do, and waits for the editor.
    void SelectProducts(const QList<int>& AIds)
    {
        TTbGridDBTableView& view = List();
        // The list may still be loading when the window appears, so rows must be there before any
        // can be selected. An ASSERT in this helper, as in the others, only leaves the helper: the
        // calling test goes on with the failure recorded.
        ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() > 0; }));
        test::SelectGridRows(view, QStringLiteral("product_id"), AIds);
        // The editor follows the selection with a delay. Without this wait a test could edit or
        // post while the editor still holds other products or none.
        ASSERT_TRUE(test::WaitForIds([&]() -> QList<int> { return Editor().IdList(); }, AIds));
    }
    // Opens a fresh window and selects a single product. Tests that need several products call
    // Open() and SelectProducts() themselves.
    void OpenProduct(int AId = kProduct)
    {
        Open();
        SelectProducts({AId});
    }
    // Finds the tab by its object name, such as "tsData", not by its caption or position. The
    // events are processed once so that work queued by the page change can run. Frames that take
    // longer to appear need a SpinUntil() in the test.
    void ShowTab(const QString& AName)
    {
        TEditorTabSheet* tab = Editor().Tab(AName);
        ASSERT_NE(tab, nullptr) << AName.toStdString();
        Editor().PageControl()->setCurrentWidget(tab);
        QCoreApplication::processEvents();
    }
    // Posts the pending edits of all tabs and prints the editor's own error when that fails. Tests
    // that expect a refusal call ApplyChanges() directly, since this helper would report the
    // refusal as a failure.
    void Post() { ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString(); }
    // Types a value into a row of a vertical grid frame, as the user does.
    static void Type(TFrameSharedEditorVerticalGridBrantle* AFrame, const QString& AField,
        const QVariant& AValue)
    {
        // The frame is checked first because callers pass the result of an accessor straight in,
        // and a language or tab frame may not exist.
        ASSERT_NE(AFrame, nullptr);
        TVGRow* row = AFrame->GetRowByFieldName(AField);
        ASSERT_NE(row, nullptr) << AField.toStdString();
        // SetValue() goes through the grid rather than the model, so the grid's own handling of an
        // edit is part of the test. A refused value fails here with the field's name instead of
        // showing up later as a wrong value on the server.
        ASSERT_TRUE(AFrame->VerticalGrid()->SetValue(*row, AValue)) << AField.toStdString();
    }
    // Writes a cell of a grid as a typed value is written.
    static void SetCell(
        TTbGridDBTableView& AView, int ARow, const QString& AField, const QVariant& AValue)
    {
        // The column is found by its database field, so the order of the visible columns does not
        // matter. A field the grid does not have gives a negative index and stops here.
        const int column = AView.GetColumnIndexByDbFieldName(AField);
        ASSERT_GE(column, 0) << AField.toStdString();
        ASSERT_TRUE(AView.gridModel().setData(AView.gridModel().index(ARow, column), AValue))
            << AField.toStdString();
    }
    // Scalar() and Count() read the server over the test's own connection and see only what has
    // been posted. A null result turns into an empty string or 0, which is why tests check a
    // looked-up id with ASSERT_GT(id, 0) before using it.
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    int Count(const QString& ASql) { return Shop.connection().scalar(ASql).toInt(); }
    void AddSecondLanguage()
    {
        // Adds language 2 beside the shop's language 1. The ids matter: the tests use them in
        // LanguageFrame(2), "tsLanguage_2" and the column "text__langfield_id_2".
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        // The reconnect lets the application take in the changed shop. Every test calls this
        // helper before it opens the window, so the editor is built with both languages.
        Core->ReconnectMainConnection({});
    }
    QString MakePicture(const QString& AName)
    {
        // The picture is written to Pictures, outside the shop's image folder. A file found under
        // Images afterwards can therefore only have come through the transfer.
        const QString path = Pictures.filePath(AName);
        QImage image(40, 20, QImage::Format_RGB32);
        // A new QImage has uninitialised pixels, so it is filled before saving.
        image.fill(Qt::darkCyan);
        // The format is given explicitly, so the file is a real JPEG whatever the case or spelling
        // of its extension, for example "ONE.JPG".
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    // Stands for the shop's image folder. Stored image paths are relative to it, so
    // Images.filePath(stored) is the uploaded file.
    QTemporaryDir Images;
    // Holds the files the user picks or drops, which are the sources of the uploads.
    QTemporaryDir Pictures;
    // A QPointer turns null when the window is destroyed, so a test may delete the window itself
    // without TearDown() deleting it a second time.
    QPointer<TfmProducts> Window;
};

TEST_P(ProductEditorTest, TheWindowListsProductsAndItsEditorHasEveryTabInOrder)
{
    OpenProduct();
    QStringList tabs;
    for (int i = 0; i < Editor().PageControl()->count(); ++i)
        tabs << Editor().PageControl()->widget(i)->objectName();
    QStringList expected{QStringLiteral("tsGeneral"), QStringLiteral("tsData"),
        QStringLiteral("tsCategories"), QStringLiteral("tsAttribute"), QStringLiteral("tsFilters"),
        QStringLiteral("tsOption"), QStringLiteral("tsDiscount"), QStringLiteral("tsSpecial"),
        QStringLiteral("tsImage"), QStringLiteral("tsRewardPoints"), QStringLiteral("tsDownloads"),
        QStringLiteral("tsRelatedProducts")};
    if (V3())
        expected << QStringLiteral("tsSEO");
    expected << QStringLiteral("tsDesign") << QStringLiteral("tsStores");
    EXPECT_EQ(tabs, expected);
    // Before 3.0 the keyword is a row of the Data tab; from 3.0 on it is on the SEO tab.
    EXPECT_EQ(Editor().DataFrame()->GetRowByFieldName(QStringLiteral("keyword")) != nullptr, !V3());
    EXPECT_EQ(Editor().SeoFrame() != nullptr, V3());
    // Shows that the editor's model has loaded the selected product, not merely that its tabs were
    // built.
    EXPECT_EQ(Model().GetFieldValue(QStringLiteral("model")).toString(),
        Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")));
}

TEST_P(ProductEditorTest, EachLanguageGetsItsOwnHtmlEditorWhenItsTabIsFirstShown)
{
    AddSecondLanguage();
    // This description is stored as plain HTML, unlike the first language's, which uses character
    // references. The end of the test relies on that difference to see whether an unedited row has
    // been rewritten.
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_product_description (product_id, language_id, name, description, tag, "
        "meta_title, meta_description, meta_keyword) VALUES (42, 2, 'Kino', '<p>Kino</p>', '', "
        "'Kino', '', '')"));
    OpenProduct();
    ShowTab(QStringLiteral("tsGeneral"));
    // The HTML editor is created some time after its tab is shown, so the test polls for it for up
    // to five seconds.
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().HtmlFrame(1) != nullptr; }, 5000));
    // The second language's editor waits for its tab.
    EXPECT_EQ(Editor().HtmlFrame(2), nullptr);
    TEditorTabSheet* second = Editor().Tab(QStringLiteral("tsLanguage_2"));
    ASSERT_NE(second, nullptr);
    QTabWidget* languages = nullptr;
    // A QTabWidget keeps its pages in an inner stacked widget, so the page's direct parent is not
    // the tab widget. The loop climbs until the cast succeeds, or ends with null at the top, which
    // the next assertion catches.
    for (QWidget* w = second->parentWidget(); w && !languages; w = w->parentWidget())
        languages = qobject_cast<QTabWidget*>(w);
    ASSERT_NE(languages, nullptr);
    languages->setCurrentWidget(second);
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().HtmlFrame(2) != nullptr; }, 5000));

    // The stored character references show as the HTML they stand for.
    TFrameHtmlEditorBrantle* first = Editor().HtmlFrame(1);
    // Raw mode puts the source into a text editor, where it can be read and typed without going
    // through the browser.
    first->cbRawHtml()->setChecked(true);
    ASSERT_TRUE(first->RawHtmlMode());
    ASSERT_NE(first->SynEditor(), nullptr);
    const QString stored = Scalar(
        QStringLiteral("SELECT description FROM oc_product_description WHERE product_id = 42 AND "
                       "language_id = 1"));
    // Guards the next check: if the stored text held no character references, seeing "<p>" in the
    // editor would prove nothing about decoding.
    ASSERT_TRUE(stored.contains(QStringLiteral("&lt;")));
    EXPECT_TRUE(first->SynEditor()->text().startsWith(QStringLiteral("<p>")));
    // Typed in the first language's editor: only its row changes.
    first->SynEditor()->selectAll();
    first->SynEditor()->setFocus();
    // Each character is sent as its own key press with key code 0, since the editor needs only the
    // event's text. The first one replaces the selected old text and the others follow it. The "&"
    // is included because it must come back as "&amp;" from the server.
    for (const QChar c : QStringLiteral("<p>Wide & tall</p>")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(first->SynEditor(), &press);
    }
    // An edit in the language's grid is added to the one in its HTML editor, so a single post has
    // to carry both.
    Type(Editor().LanguageFrame(1), QStringLiteral("tag"), QStringLiteral("big, screen"));
    Post();
    // Stored as the shop's admin stores it; the second language's description,
    // written raw by an earlier version and not edited, stays as it was.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                    "product_id = 42 AND language_id = 1")),
        QStringLiteral("&lt;p&gt;Wide &amp; tall&lt;/p&gt;"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                    "product_id = 42 AND language_id = 2")),
        QStringLiteral("<p>Kino</p>"));
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT tag FROM oc_product_description WHERE product_id = 42 AND language_id = 1")),
        QStringLiteral("big, screen"));
}

TEST_P(ProductEditorTest, TheMetaDescriptionIsTypedAsTextOfSeveralLines)
{
    OpenProduct();
    TFrameSharedEditorVerticalGridBrantle* frame = Editor().LanguageFrame(1);
    ASSERT_NE(frame, nullptr);
    // The line break is the point of this test. The comparison at the end needs it back from the
    // server as exactly one newline character.
    const QString text = QStringLiteral("A wide screen for the living room.\nWall mount included.");
    // A fatal failure inside the helper would only leave the helper. The wrapper stops the test
    // here, before it posts half-typed text.
    ASSERT_NO_FATAL_FAILURE(test::TypeLinesIntoMemoRow(*frame->VerticalGrid(),
        frame->GetRowByFieldName(QStringLiteral("meta_description")), text));
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT meta_description FROM oc_product_description WHERE "
                                    "product_id = %1 AND language_id = 1")
                         .arg(kProduct)),
        text);
}

// Product 42 starts without texts in language 2. At the first post the name and meta title typed
// in language 1 are copied there. The second post shows the limit of the rule: language 2 now has
// "Kino", so changing language 1 to "Cinema Tall" leaves it alone.
TEST_P(ProductEditorTest, ANameOfTheFirstLanguageFillsTheEmptyNamesOfTheOthersAtThePost)
{
    AddSecondLanguage();
    OpenProduct();
    ASSERT_NE(Editor().LanguageFrame(2), nullptr);
    Type(Editor().LanguageFrame(1), QStringLiteral("name"), QStringLiteral("Cinema Wide"));
    Type(Editor().LanguageFrame(1), QStringLiteral("meta_title"), QStringLiteral("Wide"));
    Post();
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 42 AND language_id = 2")),
        QStringLiteral("Cinema Wide"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT meta_title FROM oc_product_description WHERE "
                                    "product_id = 42 AND language_id = 2")),
        QStringLiteral("Wide"));
    // A name of its own is kept.
    Type(Editor().LanguageFrame(2), QStringLiteral("name"), QStringLiteral("Kino"));
    // Both names are changed before the same post. The first language's name is a new edit again,
    // so the copying has a reason to run and must skip the filled name.
    Type(Editor().LanguageFrame(1), QStringLiteral("name"), QStringLiteral("Cinema Tall"));
    Post();
    EXPECT_EQ(
        Scalar(QStringLiteral(
            "SELECT name FROM oc_product_description WHERE product_id = 42 AND language_id = 2")),
        QStringLiteral("Kino"));
}

// The column is one the editor cannot know beforehand, so its row must be built from the table's
// structure. The test checks where the row is placed, which kind of edit it gets from the column's
// type, and that the value is posted.
TEST_P(ProductEditorTest, AnExtraDateTimeColumnIsEditedUnderAdditionalFields)
{
    Shop.exec(QStringLiteral("ALTER TABLE oc_product ADD COLUMN checked_at DATETIME NULL"));
    // The column is added behind the application's back. Reconnecting before the window opens lets
    // the editor see the altered table.
    Core->ReconnectMainConnection({});
    OpenProduct();
    TFrameSharedEditorVerticalGridBrantle* data = Editor().DataFrame();
    TVGRow* row = data->GetRowByFieldName(QStringLiteral("checked_at"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Parent(), nullptr);
    EXPECT_EQ(row->Parent()->Caption(), QStringLiteral("Additional Fields"));
    EXPECT_NE(dynamic_cast<TTbDateTimeEditProperties*>(row->Properties()), nullptr);
    Type(data, QStringLiteral("checked_at"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    Post();
    // The server formats the value itself, so the comparison does not depend on how the driver
    // turns a date into text. The seconds are in it to show they are not dropped.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DATE_FORMAT(checked_at, '%Y-%m-%d %H:%i:%s') FROM "
                                    "oc_product WHERE product_id = 42")),
        QStringLiteral("2024-05-06 07:08:09"));
}

TEST_P(ProductEditorTest, TheDataTabWritesTheProductRowAndTheKeyword)
{
    OpenProduct();
    TFrameSharedEditorVerticalGridBrantle* data = Editor().DataFrame();
    Type(data, QStringLiteral("model"), QStringLiteral("CIN-30"));
    Type(data, QStringLiteral("quantity"), 17);
    // On the older schema the keyword is typed in the same tab but stored in another table, so
    // this one post has to write both oc_product and oc_url_alias. The 3.0 keyword has its own
    // test below.
    if (!V3())
        Type(data, QStringLiteral("keyword"), QStringLiteral("cinema-30"));
    Post();
    // Joining both columns gives one value to compare, "CIN-30/17", from a single query.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CONCAT(model, '/', quantity) FROM oc_product WHERE "
                                    "product_id = 42")),
        QStringLiteral("CIN-30/17"));
    if (!V3()) {
        EXPECT_EQ(Scalar(QStringLiteral(
                      "SELECT keyword FROM oc_url_alias WHERE query = 'product_id=42'")),
            QStringLiteral("cinema-30"));
    }
}

TEST_P(ProductEditorTest, TheSeoTabWritesAKeywordPerStoreAndLanguage)
{
    if (!V3())
        GTEST_SKIP() << "before 3.0 the keyword is a Data row";
    OpenProduct();
    ShowTab(QStringLiteral("tsSEO"));
    TModelEditDataEntitySEO* seo = Model().ModelSEO();
    ASSERT_NE(seo, nullptr);
    TDataSet& rows = seo->DataSet().Data();
    // Store 0 must already have a row waiting in the tab's data, even if no keyword is stored for
    // it yet. The test fills that row and does not insert one.
    ASSERT_TRUE(rows.locate(QStringLiteral("store_id"), 0, {}));
    rows.edit();
    rows.fieldByName(QStringLiteral("keyword")).setValue(QStringLiteral("cinema-wide"));
    // This ends the edit of the row in the data set. The editor's Post() after it is what the
    // query on oc_seo_url depends on.
    rows.post();
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT keyword FROM oc_seo_url WHERE query = 'product_id=42' "
                                    "AND store_id = 0 AND language_id = 1")),
        QStringLiteral("cinema-wide"));
}

TEST_P(ProductEditorTest, TheDateOptionShowsOnlyItsDateRowAndATimeIsStoredWithSeconds)
{
    OpenProduct();
    ShowTab(QStringLiteral("tsOption"));
    TFrameEditorProductOptions& options = *Editor().OptionsFrame();
    TTbGridDBTableView& grid = *options.TbGrid()->GridView();
    // The grid's rows carry option ids, so each id is turned into its name on the server until the
    // wanted one is found. Synchronize() makes the value page follow the newly focused row at
    // once. The result is false when the product has no such option, and the callers assert on it.
    const auto focusOption = [&](const QString& AName) {
        for (int row = 0; row < grid.gridModel().rowCount(); ++row) {
            const int option = grid.gridModel().value(row, QStringLiteral("option_id")).toInt();
            const QString name = Scalar(QStringLiteral(
                "SELECT name FROM oc_option_description WHERE option_id = %1 AND language_id = 1")
                                            .arg(option));
            if (name == AName) {
                grid.SetFocusedRow(row);
                options.Synchronize();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(focusOption(QStringLiteral("Date")));
    EXPECT_EQ(options.CurrentPage(), opSingleValue);
    TTbVerticalGrid& single = *options.SimpleValueGrid();
    // The visible rows are counted as well as checked. With the loop alone, a page that hides
    // every row would pass.
    int shown = 0;
    for (TVGRow* row : single.Rows()) {
        if (!row->Visible())
            continue;
        ++shown;
        EXPECT_EQ(row->FieldName(), QStringLiteral("date"));
    }
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(
        single.Value(*options.SingleValueRow(QStringLiteral("date"))).toDate(), QDate(2011, 2, 20));
    // The option's value may appear only in the row of its own type. If it were also filled into
    // the hidden rows, they would hold values that belong to a different kind of option.
    for (const QString& other : {QStringLiteral("time"), QStringLiteral("datetime"),
             QStringLiteral("text"), QStringLiteral("textarea")})
        EXPECT_TRUE(single.Value(*options.SingleValueRow(other)).isNull()) << other.toStdString();

    ASSERT_TRUE(focusOption(QStringLiteral("Time")));
    TVGRow* time = options.SingleValueRow(QStringLiteral("time"));
    ASSERT_NE(time, nullptr);
    ASSERT_TRUE(single.SetValue(*time, QTime(10, 30, 15)));
    Post();
    // The column name is asked of the frame, not fixed here, so the query reads the column the
    // frame itself works with on either schema.
    const QString field = options.SingleValueField();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT po.`%1` FROM oc_product_option po JOIN "
                                    "oc_option_description od ON od.option_id = po.option_id AND "
                                    "od.language_id = 1 WHERE po.product_id = 42 AND od.name = "
                                    "'Time'")
                         .arg(field)),
        QStringLiteral("10:30:15"));
}

// Uses product 30 and hands the chosen id straight to AddOptions(), the step after the pop-up, so
// no pop-up is opened here.
TEST_P(ProductEditorTest, OptionsPickedInThePopUpBecomeRowsOfTheProduct)
{
    OpenProduct(30);
    ShowTab(QStringLiteral("tsOption"));
    TFrameEditorProductOptions& options = *Editor().OptionsFrame();
    const int before =
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option WHERE product_id = 30"));
    const int select = Scalar(QStringLiteral("SELECT o.option_id FROM oc_option o JOIN "
                                             "oc_option_description od ON od.option_id = "
                                             "o.option_id WHERE od.name = 'Size' LIMIT 1"))
                           .toInt();
    // A shop without a "Size" option would give 0 and make the rest of the test meaningless, so it
    // stops here.
    ASSERT_GT(select, 0);
    options.AddOptions({select});
    Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_option WHERE product_id = 30")),
        before + 1);
    // Together with the total above this rules out a wrong option and a doubled one: the product
    // gains one row in all, and that row is the chosen option.
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM oc_product_option WHERE product_id = 30 AND option_id = %1")
                        .arg(select)),
        1);
}

TEST_P(ProductEditorTest, QuickAddingAnAttributeGroupAddsAllItsMissingAttributes)
{
    OpenProduct();
    ShowTab(QStringLiteral("tsAttribute"));
    TFrameEditorProductAttribute& frame = *Editor().AttributeFrame();
    // The group with the most attributes the product lacks.
    const QString group = Scalar(QStringLiteral(
        "SELECT agd.name FROM oc_attribute a JOIN oc_attribute_group_description agd ON "
        "agd.attribute_group_id = a.attribute_group_id AND agd.language_id = 1 WHERE "
        "a.attribute_id NOT IN (SELECT attribute_id FROM oc_product_attribute WHERE product_id "
        "= 42) GROUP BY agd.name ORDER BY COUNT(*) DESC, agd.name LIMIT 1"));
    ASSERT_FALSE(group.isEmpty());
    // Deliberately ends in its WHERE clause, so that further conditions can be appended with AND.
    // The whole group is counted with it first, then the part the product already has.
    const QString groupSql = QStringLiteral(
        "SELECT COUNT(*) FROM oc_attribute a JOIN oc_attribute_group_description agd ON "
        "agd.attribute_group_id = a.attribute_group_id AND agd.language_id = 1 WHERE agd.name = "
        "'%1'")
                                 .arg(group);
    // The expected number of attributes is before + inGroup - had. For example, a product with 1
    // attribute that takes a group of 8, none of which it has, ends with 1 + 8 - 0 = 9.
    const int inGroup = Count(groupSql);
    const int had = Count(groupSql
        + QStringLiteral(" AND a.attribute_id IN (SELECT attribute_id FROM oc_product_attribute "
                         "WHERE product_id = 42)"));
    // The table has a row per attribute and language, so DISTINCT is needed to count attributes
    // and not texts.
    const int before = Count(QStringLiteral(
        "SELECT COUNT(DISTINCT attribute_id) FROM oc_product_attribute WHERE product_id = 42"));
    frame.OpenQuickAdd();
    EXPECT_TRUE(frame.QuickAddOpen());
    EXPECT_TRUE(frame.QuickAddButton()->isChecked());
    // The list offers only what the product lacks.
    for (int id : frame.AvailableIds())
        EXPECT_FALSE(frame.AssignedIds().contains(id));
    // Any selection left from opening the panel would be added as well and spoil the count.
    frame.AvailableList()->clearSelection();
    ASSERT_TRUE(frame.SelectAvailableGroup(group));
    frame.AvailableList()->setFocus();
    // The Return key is sent to the list itself, so the test goes through the list's key handling
    // and not through the frame's add method.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.AvailableList(), &enter);
    // At this point the attributes are assigned only in the editor. The same number is checked on
    // the server after the post.
    EXPECT_EQ(frame.AssignedIds().size(), before + inGroup - had);
    // The added attributes left the list.
    ASSERT_TRUE(test::SpinUntil([&] {
        for (int id : frame.AssignedIds())
            if (frame.AvailableIds().contains(id))
                return false;
        return true;
    }));
    Post();
    EXPECT_EQ(
        Count(QStringLiteral(
            "SELECT COUNT(DISTINCT attribute_id) FROM oc_product_attribute WHERE product_id = 42")),
        before + inGroup - had);
    // An attribute added this way gets a single space as its text. The number found must be
    // inGroup - had, so attributes the product already had are not reset.
    EXPECT_EQ(Count(groupSql
                  + QStringLiteral(" AND a.attribute_id IN (SELECT attribute_id FROM "
                                   "oc_product_attribute WHERE product_id = 42 AND text = ' ')")),
        inGroup - had);
    // Escape closes the panel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the filter edit this time, which shows that the panel closes from there
    // although Return was sent to the list.
    QCoreApplication::sendEvent(frame.FilterEdit(), &escape);
    EXPECT_FALSE(frame.QuickAddOpen());
}

TEST_P(ProductEditorTest, EscapeClosesAnOpenQuickAddPanelAndKeepsTheEdit)
{
    OpenProduct();
    // A pending edit: Escape on a closed panel is the editor's cancel,
    // on an open one it only closes the panel.
    Type(Editor().DataFrame(), QStringLiteral("sku"), QStringLiteral("ESC-1"));
    // Without a pending edit the checks in the loop could not tell closing the panel from
    // cancelling the edit.
    ASSERT_TRUE(Editor().Modified());
    // One way to drive three frames that have their own types. Each entry wraps the frame's calls
    // in functions, so the loop below is written once. The lambdas capture the local frame
    // pointers by reference and must not outlive this test.
    struct Panel {
        const char* tab;
        std::function<void()> open;
        std::function<bool()> isOpen;
        std::function<QLineEdit*()> filter;
    };
    TFrameEditorProductCategory* categories = Editor().CategoryFrame();
    TFrameEditorProductAttribute* attributes = Editor().AttributeFrame();
    TFrameEditorProductFilter* filters = Editor().FilterFrame();
    const Panel panels[] = {
        {"tsCategories", [&] { categories->OpenQuickAdd(); },
            [&] { return categories->QuickAddOpen(); }, [&] { return categories->FilterEdit(); }},
        {"tsAttribute", [&] { attributes->OpenQuickAdd(); },
            [&] { return attributes->QuickAddOpen(); }, [&] { return attributes->FilterEdit(); }},
        {"tsFilters", [&] { filters->OpenQuickAdd(); }, [&] { return filters->QuickAddOpen(); },
            [&] { return filters->FilterEdit(); }},
    };
    for (const Panel& panel : panels) {
        SCOPED_TRACE(panel.tab);
        ShowTab(QString::fromLatin1(panel.tab));
        panel.open();
        ASSERT_TRUE(panel.isOpen());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(panel.filter(), &escape);
        EXPECT_FALSE(panel.isOpen());
        // Checked after each panel, so the trace names the tab whose Escape reached the editor's
        // cancel. The flag and the value are both read, because a cancel would reset them
        // together.
        EXPECT_TRUE(Editor().Modified());
        EXPECT_EQ(Model().GetFieldValue(QStringLiteral("sku")).toString(), QStringLiteral("ESC-1"));
    }
}

TEST_P(ProductEditorTest, AttributeTextsAreTypedPerLanguageAndRemovedAttributesGo)
{
    AddSecondLanguage();
    OpenProduct();
    ShowTab(QStringLiteral("tsAttribute"));
    TFrameEditorProductAttribute& frame = *Editor().AttributeFrame();
    TTbGridDBTableView& grid = *frame.TbGrid()->GridView();
    ASSERT_GT(grid.gridModel().rowCount(), 0);
    // Remembered before the edits, because the row is deleted later and the server is then asked
    // for this id.
    const int attribute = grid.gridModel().value(0, QStringLiteral("attribute_id")).toInt();
    // The grid has one row per attribute and one text column per language, named by the language's
    // id. The post must turn this cell into a table row of its own with language_id 2.
    SetCell(grid, 0, QStringLiteral("text__langfield_id_2"), QStringLiteral("zwei"));
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT text FROM oc_product_attribute WHERE product_id = 42 "
                                    "AND attribute_id = %1 AND language_id = 2")
                         .arg(attribute)),
        QStringLiteral("zwei"));
    const int rows = grid.gridModel().rowCount();
    // Removing works on the selection, so it is narrowed to exactly the first row. Otherwise the
    // count of rows - 1 would not hold.
    grid.selectionModel()->clearSelection();
    grid.SetFocusedRow(0);
    grid.SelectRow(0, true);
    EXPECT_TRUE(frame.RemoveButton()->isEnabled());
    frame.RemoveSelectedAttributes();
    EXPECT_EQ(grid.gridModel().rowCount(), rows - 1);
    // The row has already left the grid, but the server still has it until this post. The query
    // after it names no language, so the rows of both languages must be gone.
    Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_attribute WHERE product_id = "
                                   "42 AND attribute_id = %1")
                        .arg(attribute)),
        0);
}

TEST_P(ProductEditorTest, TheAttributeCellPicksFromEveryAttributeGroupedAndKeepsThePopupsHeight)
{
    // Gives the product a second attribute, so there is a row that must stay untouched while the
    // other one changes.
    Shop.exec(QStringLiteral("INSERT INTO oc_product_attribute (product_id, attribute_id, "
                             "language_id, text) VALUES (42, 5, 1, '4 GB')"));
    OpenProduct();
    ShowTab(QStringLiteral("tsAttribute"));
    TFrameEditorProductAttribute& frame = *Editor().AttributeFrame();
    TTbGridDBTableView& grid = *frame.TbGrid()->GridView();
    ASSERT_EQ(grid.gridModel().rowCount(), 2);
    const int column = grid.GetColumnIndexByDbFieldName(QStringLiteral("attribute_id"));
    ASSERT_GE(column, 0);
    // Each row shows its attribute's name.
    QStringList names;
    for (int row = 0; row < 2; ++row)
        names << grid.gridModel().index(row, column).data(Qt::DisplayRole).toString();
    // The names are sorted because the order of the grid's rows is not what is being tested here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Clockspeed"), QStringLiteral("test 2")}));
    // There are exactly two rows, as asserted above, so if attribute 3 is not in row 0 it must be
    // in row 1.
    const int clockspeedRow =
        grid.gridModel().value(0, QStringLiteral("attribute_id")).toInt() == 3 ? 0 : 1;
    const QModelIndex cell = grid.gridModel().index(clockspeedRow, column);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("Clockspeed"));
    // The helper holds the pop-up's tree and its saved height. It is fetched separately from the
    // cell's edit, so the height can be read after the pop-up has closed.
    THelperEditPropAttribute& helper = GetFromCi<THelperEditPropAttribute>(nullptr);

    // Opens the cell's popup; its edit.
    const auto dropDown = [&]() -> TTbPopupEdit* {
        // Making the cell current and editing it creates the edit widget as a child of the grid's
        // viewport. The lambda returns null if the cell opened no edit of the expected type.
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* edit = grid.viewport()->findChild<TTbPopupEditAttribute*>();
        if (edit)
            edit->DropDown();
        return edit;
    };
    TTbPopupEdit* edit = dropDown();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->PopupVisible());
    EXPECT_EQ(edit->PopupWindow()->height(), THelperEditPropAttribute::kDefaultPopupHeight);
    // Every attribute of the shop under its group, the cell's one current.
    QTreeWidget& list = *helper.TbGrid();
    // Flattens the tree to one line per group, "group: attribute, attribute". One comparison then
    // covers the grouping, the order and the completeness, including attributes the product
    // already has.
    QStringList shown;
    for (int g = 0; g < list.topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = list.topLevelItem(g);
        QStringList names;
        for (int a = 0; a < group->childCount(); ++a)
            names << group->child(a)->text(0);
        shown << group->text(0) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    EXPECT_EQ(shown,
        (QStringList{QStringLiteral("Memory: test 1, test 2, test 3, test 4, test 5, test 6, "
                                    "test 7, test 8"),
            QStringLiteral("Processor: Clockspeed, Description, No. of Cores")}));
    ASSERT_NE(list.currentItem(), nullptr);
    EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("Clockspeed"));
    // Closed without a choice, the cell keeps its attribute; the popup its
    // height as the user left it.
    edit->PopupWindow()->resize(edit->PopupWindow()->width(), 321);
    // Closing without a click must not count as a choice: the edit keeps 3. The height of 321 is
    // just a number to recognise when the pop-up opens again.
    edit->ClosePopup();
    EXPECT_EQ(edit->EditValue().toInt(), 3);
    EXPECT_EQ(helper.SavedHeight(), 321);

    // A click on "No. of Cores" takes it.
    edit->DropDown();
    EXPECT_EQ(edit->PopupWindow()->height(), 321);
    // The recursive search is needed because attributes are children of their groups. value(0)
    // gives null when nothing matches, and the next assertion catches it.
    QTreeWidgetItem* cores =
        list.findItems(QStringLiteral("No. of Cores"), Qt::MatchExactly | Qt::MatchRecursive)
            .value(0);
    ASSERT_NE(cores, nullptr);
    // The click goes to the centre of the item's rectangle in the viewport, so the item has to be
    // scrolled into view first.
    list.scrollToItem(cores);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(cores).center());
    EXPECT_FALSE(edit->PopupVisible());
    // The choice is so far only in the edit. The grid's model takes it over when the current cell
    // changes, which is the next step.
    EXPECT_EQ(edit->EditValue().toInt(), 2);
    // The user goes on to the text cell: the attribute cell hands its value over.
    grid.setCurrentIndex(grid.gridModel().index(
        clockspeedRow, grid.GetColumnIndexByDbFieldName(QStringLiteral("text__langfield_id_1"))));
    EXPECT_EQ(grid.gridModel().value(clockspeedRow, QStringLiteral("attribute_id")).toInt(), 2);
    EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), QStringLiteral("No. of Cores"));
    // Attribute 3 has become 2 and keeps its text "100mhz", so the result is "2:100mhz,5:4 GB". A
    // post that only inserted the new attribute would leave a third entry beginning with "3:".
    Post();
    // The product has the new attribute with the old one's text, and no
    // longer the old one.
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(attribute_id, ':', text) ORDER BY "
                              "attribute_id) FROM oc_product_attribute WHERE product_id = 42")),
        QStringLiteral("2:100mhz,5:4 GB"));
}

TEST_P(ProductEditorTest, AnotherAttributeTakesTheRowsOfEveryLanguageButNoneTheProductHas)
{
    AddSecondLanguage();
    // Both attributes get a text in both languages. Changing an attribute then has to move two
    // table rows at once, not just the one of the current language.
    Shop.exec(QStringLiteral("INSERT INTO oc_product_attribute (product_id, attribute_id, "
                             "language_id, text) VALUES (42, 3, 2, '100 MHz'), (42, 5, 1, '4 "
                             "GB'), (42, 5, 2, '4 GB (de)')"));
    OpenProduct();
    ShowTab(QStringLiteral("tsAttribute"));
    TFrameEditorProductAttribute& frame = *Editor().AttributeFrame();
    TTbGridDBTableView& grid = *frame.TbGrid()->GridView();
    ASSERT_EQ(grid.gridModel().rowCount(), 2);
    const QString text1 = QStringLiteral("text__langfield_id_1");
    const QString text2 = QStringLiteral("text__langfield_id_2");
    // The grid sorts by group, so rows are found by their English text.
    const auto rowOf = [&](const QString& AText) {
        // Gives -1 when no row has the text. The text in language 1 never changes in this test, so
        // it identifies a row even after its attribute was replaced.
        for (int row = 0; row < grid.gridModel().rowCount(); ++row)
            if (grid.gridModel().value(row, text1).toString() == AText)
                return row;
        return -1;
    };
    const auto pick = [&](const QString& AText, int AAttribute) {
        const int row = rowOf(AText);
        ASSERT_GE(row, 0) << AText.toStdString();
        SetCell(grid, row, QStringLiteral("attribute_id"), AAttribute);
    };
    const auto stored = [&] {
        return Scalar(QStringLiteral(
            "SELECT GROUP_CONCAT(CONCAT(attribute_id, ':', language_id, ':', text) ORDER BY "
            "attribute_id, language_id) FROM oc_product_attribute WHERE product_id = 42"));
    };
    // The full starting state is asserted, because the refused cases are compared with it and the
    // final result builds on it.
    const QString before = stored();
    ASSERT_EQ(before, QStringLiteral("3:1:100mhz,3:2:100 MHz,5:1:4 GB,5:2:4 GB (de)"));

    // An attribute the product has, and two rows swapping theirs, would
    // collide on the key: refused with the reason, nothing written.
    struct {
        const char* what;
        QList<std::pair<QString, int>> picks;
        const char* reason;
    } refused[] = {
        {"one the product has", {{QStringLiteral("100mhz"), 5}}, "already has the attribute"},
        {"a swap", {{QStringLiteral("100mhz"), 5}, {QStringLiteral("4 GB"), 3}},
            "is taken from another row"},
    };
    // Every case makes its changes, is refused and is then cancelled, so the next one starts from
    // the same rows. In the swap, "100mhz" goes from 3 to 5 and "4 GB" from 5 to 3, so each row
    // asks for an id the other still holds on the server.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        for (const auto& [text, attribute] : c.picks)
            pick(text, attribute);
        EXPECT_FALSE(Editor().ApplyChanges());
        // The reason is read from the page control, where the user sees it, and matched by a
        // fragment that tells the two kinds of refusal apart.
        const QString message = Editor().PageControl()->LastErrorMessage();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
        EXPECT_EQ(stored(), before);
        // Cancelling brings back the original attributes. Without it the first case's change would
        // still be pending in the second.
        Editor().CancelChanges();
        ASSERT_TRUE(rowOf(QStringLiteral("100mhz")) >= 0 && rowOf(QStringLiteral("4 GB")) >= 0);
    }

    // Another attribute of another group, a text typed in the same row: the
    // row shows the new group at once, and every language's text moves.
    const QString memory = Scalar(QStringLiteral(
        "SELECT agd.name FROM oc_attribute a JOIN oc_attribute_group_description agd ON "
        "agd.attribute_group_id = a.attribute_group_id AND agd.language_id = 1 WHERE "
        "a.attribute_id = 4"));
    pick(QStringLiteral("100mhz"), 4);
    // The row is looked up again because the new group can move it to another place in the sorted
    // grid.
    const int moved = rowOf(QStringLiteral("100mhz"));
    ASSERT_GE(moved, 0);
    EXPECT_EQ(
        grid.gridModel().value(moved, QStringLiteral("attribute_group_name")).toString(), memory);
    SetCell(grid, moved, text2, QStringLiteral("100 MHz neu"));
    Post();
    // Attribute 3 turned into 4 in both languages. Language 1 keeps "100mhz", language 2 has the
    // text typed in the same edit, and the two rows of attribute 5 are unchanged.
    EXPECT_EQ(stored(), QStringLiteral("4:1:100mhz,4:2:100 MHz neu,5:1:4 GB,5:2:4 GB (de)"));
}

TEST_P(ProductEditorTest, FiltersAreAddedByGroupAndNeverTwice)
{
    Shop.exec(
        QStringLiteral("INSERT INTO oc_filter_group (filter_group_id, sort_order) VALUES (3, 1)"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group_description (filter_group_id, "
                             "language_id, name) VALUES (3, 1, 'Size')"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter (filter_id, filter_group_id, sort_order) "
                             "VALUES (11, 3, 1), (12, 3, 2), (13, 3, 3)"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_description (filter_id, language_id, "
                             "filter_group_id, name) VALUES (11, 1, 3, 'Small'), (12, 1, 3, "
                             "'Large'), (13, 1, 3, 'Huge')"));
    // One of the three filters is assigned from the start, so adding the whole group later could
    // assign it twice.
    Shop.exec(
        QStringLiteral("INSERT INTO oc_product_filter (product_id, filter_id) VALUES (42, 11)"));
    OpenProduct();
    ShowTab(QStringLiteral("tsFilters"));
    TFrameEditorProductFilter& frame = *Editor().FilterFrame();
    EXPECT_EQ(frame.AssignedIds(), QList<int>{11});
    frame.OpenQuickAdd();
    EXPECT_FALSE(frame.AvailableIds().contains(11));
    EXPECT_TRUE(frame.AvailableIds().contains(12));
    // A filter text keeps the names that contain it.
    frame.FilterEdit()->setText(QStringLiteral("ug"));
    // A typed filter text is applied after a delay. FilterPending() must be true first and then
    // turn false; without the wait the list would still show the old names. "ug" occurs in "Huge"
    // but not in "Small" or "Large", which leaves only 13.
    ASSERT_TRUE(frame.FilterPending());
    ASSERT_TRUE(test::SpinUntil([&] { return !frame.FilterPending(); }));
    EXPECT_EQ(frame.AvailableIds(), QList<int>{13});
    frame.FilterEdit()->clear();
    // Applies the emptied text at once, with no wait for the delay. The list must be complete
    // again before the group is selected, or only filter 13 would be added.
    frame.ApplyAvailableFilter();
    ASSERT_TRUE(frame.SelectAvailableGroup(QStringLiteral("Size")));
    // The list offers 12 and 13, since 11 is already assigned. Adding the group therefore ends
    // with 11, 12 and 13, each once.
    frame.AddSelectedFilters();
    QList<int> assigned = frame.AssignedIds();
    std::sort(assigned.begin(), assigned.end());
    EXPECT_EQ(assigned, (QList<int>{11, 12, 13}));
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(filter_id ORDER BY filter_id) FROM "
                                    "oc_product_filter WHERE product_id = 42")),
        QStringLiteral("11,12,13"));
}

TEST_P(ProductEditorTest, TheFilterReadModelNamesTheGroupOfEachFilter)
{
    Shop.exec(
        QStringLiteral("INSERT INTO oc_filter_group (filter_group_id, sort_order) VALUES (3, 1)"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group_description (filter_group_id, "
                             "language_id, name) VALUES (3, 1, 'Size')"));
    // Filter 14 points to group 4, for which this test creates neither a group nor a description.
    // A query that joined the group names strictly would lose this filter.
    Shop.exec(QStringLiteral("INSERT INTO oc_filter (filter_id, filter_group_id, sort_order) "
                             "VALUES (11, 3, 1), (14, 4, 1)"));
    Shop.exec(
        QStringLiteral("INSERT INTO oc_filter_description (filter_id, language_id, "
                       "filter_group_id, name) VALUES (11, 1, 3, 'Small'), (14, 1, 4, 'Odd')"));
    // Needs no window: the read model is queried directly. The fields are named before
    // RefreshQuery(), so the query returns the group's name along with the filter.
    TModelGetDataFilter filters(nullptr);
    filters.DataFields().Add(QStringLiteral("filter_id"));
    filters.DataFields().Add(QStringLiteral("name"));
    filters.DataFields().Add(QStringLiteral("filter_group_name"));
    filters.RefreshQuery();
    QStringList rows;
    for (filters.First(); !filters.Eof(); filters.Next())
        rows << filters.FieldAsString(QStringLiteral("filter_id")) + u'/'
                + filters.FieldAsString(QStringLiteral("name")) + u'/'
                + filters.FieldAsString(QStringLiteral("filter_group_name"));
    rows.sort();
    // A group without a description in the language has an empty name.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("11/Small/Size"), QStringLiteral("14/Odd/")}));
}

TEST_P(ProductEditorTest, CategoriesAreAddedFromTheTreeAndRemovedFromTheList)
{
    OpenProduct();
    ShowTab(QStringLiteral("tsCategories"));
    TFrameEditorProductCategory& frame = *Editor().CategoryFrame();
    const int before =
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE product_id = 42"));
    EXPECT_EQ(frame.Grid()->GridView()->gridModel().rowCount(), before);
    // Takes a category the product does not have yet, so the link found after the post can only
    // come from this test.
    const int target = Scalar(QStringLiteral("SELECT MIN(category_id) FROM oc_category WHERE "
                                             "category_id NOT IN (SELECT category_id FROM "
                                             "oc_product_to_category WHERE product_id = 42)"))
                           .toInt();
    ASSERT_GT(target, 0);
    frame.OpenQuickAdd();
    const QString name = Scalar(QStringLiteral("SELECT name FROM oc_category_description WHERE "
                                               "category_id = %1 AND language_id = 1")
                                    .arg(target));
    frame.FilterEdit()->setText(name);
    // Applies the name at once rather than after the typing delay, so the tree can be searched
    // directly below.
    frame.ApplyFilter();
    TTbTreeList& tree = *frame.TreeList();
    // The tree's columns are captioned as the shop captions its fields.
    const TConnectionInfoBase& shop = *GetConnectionInfo(nullptr);
    EXPECT_EQ(tree.TreeModel().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
        shop.FieldCaption(QStringLiteral("name"), QStringLiteral("category_description")));
    EXPECT_EQ(tree.TreeModel().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
        shop.FieldCaption(QStringLiteral("category_id"), QStringLiteral("category")));
    QModelIndex found;
    // Only the top-level rows are searched, as rowCount() and index() are called without a parent.
    // The test thus relies on the filtered tree showing the category as a top-level node.
    for (int row = 0; row < tree.TreeModel().rowCount() && !found.isValid(); ++row) {
        const QModelIndex node = tree.TreeModel().index(row, 0);
        if (tree.TreeModel().keyOf(node).toInt() == target)
            found = node;
    }
    ASSERT_TRUE(found.isValid());
    // The node is made current and its whole row selected, as a click would do, because adding
    // works on the tree's selection.
    tree.TreeList()->selectionModel()->setCurrentIndex(
        found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    frame.AddSelectedCategories();
    // The category is assigned in the editor before anything is posted. The count after the post
    // then shows that it was written exactly once.
    EXPECT_TRUE(frame.AssignedIdList().Ids().contains(target));
    Post();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE product_id "
                                   "= 42 AND category_id = %1")
                        .arg(target)),
        1);
    EXPECT_EQ(frame.CategoryPath(target).isEmpty(), false);
}

TEST_P(ProductEditorTest, DroppingTheThreeSelectedProductsWithMoveLeavesEachOnlyInTheTarget)
{
    const int target = Scalar(QStringLiteral("SELECT MAX(category_id) FROM oc_category")).toInt();
    Open();
    SelectProducts({40, 42, 47});
    // Two answers are queued because the same drop is made twice, and the question is asked both
    // times.
    Questions().dropOptions = {doMove, doMove};
    ASSERT_TRUE(Editor().DropOnCategory(target));
    // A product left in any other category would give a list such as "20,59" here, so comparing
    // with the bare target id proves it has that one link only.
    for (int id : {40, 42, 47}) {
        EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(category_id) FROM "
                                        "oc_product_to_category WHERE product_id = %1")
                             .arg(id)),
            QString::number(target))
            << id;
    }
    // The same drop again changes nothing.
    EXPECT_FALSE(Editor().DropOnCategory(target));
    // Assign keeps the other links.
    const int other = Scalar(QStringLiteral("SELECT MIN(category_id) FROM oc_category")).toInt();
    Questions().dropOptions = {doAssign};
    ASSERT_TRUE(Editor().DropOnCategory(other));
    // Three drops, three questions: the move, its repetition that changed nothing, and the
    // assignment.
    EXPECT_EQ(Questions().count(QStringLiteral("AskDropOption")), 3);
    // Product 40 had only the target after the move and gets the second category now, so it has
    // two links.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE product_id = 40")),
        2);
}

TEST_P(ProductEditorTest, DiscountAndSpecialRowsAreAddedAndPosted)
{
    OpenProduct(30);
    ShowTab(QStringLiteral("tsDiscount"));
    const int discounts =
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 30"));
    TFrameEditorProductDiscount& discount = *Editor().DiscountFrame();
    // The new row is filled through the models after this, which write to the current record. The
    // insert therefore has to come first, here and for the special below.
    discount.InsertRecord();
    // A new row starts with the first customer group.
    EXPECT_GT(Model().Discount()->GetFieldValue(QStringLiteral("customer_group_id")).toInt(), 0);
    Model().Discount()->SetFieldValue(QStringLiteral("quantity"), 5);
    Model().Discount()->SetFieldValue(QStringLiteral("price"), 77.5);
    Model().Discount()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
    ShowTab(QStringLiteral("tsSpecial"));
    const int specials =
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_special WHERE product_id = 30"));
    Editor().SpecialFrame()->InsertRecord();
    Model().Special()->SetFieldValue(QStringLiteral("price"), 66.25);
    Model().Special()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
    // The discount was entered on a tab that is no longer shown. One post has to write the rows of
    // both tabs.
    Post();
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 30")),
        discounts + 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = "
                                   "30 AND quantity = 5 AND price = 77.5")),
        1);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_special WHERE product_id = 30")),
        specials + 1);
    // Remove deletes the selected row.
    TTbGridDBTableView& grid = *discount.TbGrid()->GridView();
    // Deleting works on the selection, so exactly one row is selected. Which discount that is does
    // not matter, as only the number of rows is compared afterwards.
    grid.selectionModel()->clearSelection();
    grid.SetFocusedRow(0);
    grid.SelectRow(0, true);
    discount.DeleteRecords();
    Post();
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 30")),
        discounts);
}

TEST_P(ProductEditorTest, DroppedPicturesBecomeImageRowsWithConsecutiveSortOrders)
{
    // Starts from one known picture with sort order 4, so the numbers given to new pictures can be
    // predicted.
    Shop.exec(QStringLiteral("DELETE FROM oc_product_image WHERE product_id = 42"));
    Shop.exec(QStringLiteral("INSERT INTO oc_product_image (product_id, image, sort_order) VALUES "
                             "(42, 'catalog/a.jpg', 4)"));
    OpenProduct();
    ShowTab(QStringLiteral("tsImage"));
    TFrameEditorProductImages& images = *Editor().ImagesFrame();
    const QString text = Pictures.filePath(QStringLiteral("notes.txt"));
    {
        // The inner block closes the file, which writes its content to disk before it is copied
        // and dropped.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A text file named like a picture is no picture either.
    const QString fake = Pictures.filePath(QStringLiteral("fake.JPG"));
    QFile::copy(text, fake);
    // Four files are dropped, and only the two real pictures become rows. They continue after the
    // highest sort order, 4, giving 5 and 6 with no gap for the skipped files.
    images.DropFiles({text, MakePicture(QStringLiteral("ONE.JPG")), fake,
        MakePicture(QStringLiteral("TWO.JPG"))});
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(sort_order ORDER BY sort_order) FROM "
                                    "oc_product_image WHERE product_id = 42")),
        QStringLiteral("4,5,6"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_image WHERE product_id = 42 "
                                   "AND image LIKE '%ONE%'")),
        1);
    // The stored path is relative to the image folder, so it can be looked up directly in Images.
    // The row alone would not prove that the file was copied.
    const QString uploaded = Scalar(QStringLiteral(
        "SELECT image FROM oc_product_image WHERE product_id = 42 AND image LIKE '%TWO%'"));
    EXPECT_TRUE(QFile::exists(Images.filePath(uploaded))) << uploaded.toStdString();
}

TEST_P(ProductEditorTest, DraggingTheThirdOfFourCardsOntoTheFirstPutsItFirst)
{
    Shop.exec(QStringLiteral("DELETE FROM oc_product_image WHERE product_id = 42"));
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_product_image (product_id, image, sort_order) VALUES "
        "(42, 'catalog/a.jpg', 1), (42, 'catalog/b.jpg', 2), (42, 'catalog/c.jpg', 3), "
        "(42, 'catalog/d.jpg', 4)"));
    OpenProduct();
    ShowTab(QStringLiteral("tsImage"));
    TFrameEditorProductImages& images = *Editor().ImagesFrame();
    TTbGridDBCardView& cards = *images.CardView();
    TTbGridDBTableView& grid = cards.GridView();
    ASSERT_EQ(grid.gridModel().rowCount(), 4);
    grid.selectionModel()->clearSelection();
    // Rows count from 0, so row 2 is the third card, "catalog/c.jpg".
    grid.SetFocusedRow(2);
    grid.SelectRow(2, true);
    // The drag is started and finished by direct calls, without mouse events. The drop position 0
    // means in front of the first card.
    cards.StartCardDrag();
    ASSERT_TRUE(cards.DropCardsAt(0));
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(image ORDER BY sort_order) FROM "
                                    "oc_product_image WHERE product_id = 42")),
        QStringLiteral("catalog/c.jpg,catalog/a.jpg,catalog/b.jpg,catalog/d.jpg"));
    // All rows are renumbered from 0, not only the moved one: sort orders 1 to 4 become 0 to 3,
    // with c first and the others in their old order.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(sort_order ORDER BY sort_order) FROM "
                                    "oc_product_image WHERE product_id = 42")),
        QStringLiteral("0,1,2,3"));
}

TEST_P(ProductEditorTest, TheImagePanelAndTheImagesTabOpenThePicturesInTheOneViewer)
{
    // Installs the viewer service that the double clicks depend on. TearDown() does not remove it,
    // so the test does so at its end.
    RegisterImageViewer();
    const auto shopPicture = [this](const QString& AName, int AWidth) {
        // QImage does not create missing folders when it saves, so the folder is made first. Every
        // picture gets its own width, which lets the test tell from the loaded image, not just the
        // title, which one is shown.
        QDir(Images.path()).mkpath(QStringLiteral("catalog/view"));
        QImage image(AWidth, 30, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        EXPECT_TRUE(image.save(Images.filePath(AName)));
    };
    shopPicture(QStringLiteral("catalog/view/main.png"), 70);
    shopPicture(QStringLiteral("catalog/view/a.png"), 80);
    shopPicture(QStringLiteral("catalog/view/b.png"), 90);
    Shop.exec(QStringLiteral("UPDATE oc_product SET image = 'catalog/view/main.png' "
                             "WHERE product_id = 42"));
    Shop.exec(QStringLiteral("DELETE FROM oc_product_image WHERE product_id = 42"));
    Shop.exec(QStringLiteral("INSERT INTO oc_product_image (product_id, image, sort_order) VALUES "
                             "(42, 'catalog/view/a.png', 1), (42, 'catalog/view/b.png', 2)"));
    // What the viewer showed: its title and its picture's width, before and
    // after Next, Next (there is no third) and Prev.
    QStringList seen;
    // The handler runs while the viewer is open and drives it from inside, since the double click
    // returns only after the dialog has ended.
    Questions().onDialog<TfmImagePreview>([&](TfmImagePreview& AViewer) {
        const auto note = [&] {
            seen.append(AViewer.windowTitle() + QStringLiteral(" ")
                + QString::number(AViewer.Picture().image.width()));
        };
        note();
        // With a single picture the viewer hides its navigation, so the panel's case records one
        // line and leaves. The two pictures of the Images tab go on to the steps below.
        if (AViewer.NavigateGroup()->isHidden())
            return;
        AViewer.aGoNext()->trigger();
        note();
        AViewer.aGoNext()->trigger();
        note();
        AViewer.aGoPrev()->trigger();
        note();
    });
    OpenProduct();
    TOcImageViewer& panel = *Controller().ImageViewer();
    // The panel loads its picture in the background. A double click before that could open the
    // viewer with another picture or none.
    ASSERT_TRUE(test::SpinUntil([&] {
        return panel.ImageName() == QStringLiteral("catalog/view/main.png") && !panel.LoadPending();
    }));
    ASSERT_FALSE(panel.ShowsDefaultImage());
    QTest::mouseDClick(panel.PreviewImage(), Qt::LeftButton);
    EXPECT_EQ(seen, QStringList{QStringLiteral("Image Preview - \"catalog/view/main.png\" 70")});

    seen.clear();
    ShowTab(QStringLiteral("tsImage"));
    TTbGridDBCardView& cards = *Editor().ImagesFrame()->CardView();
    ASSERT_EQ(cards.model()->rowCount(), 2);
    const QRect first = cards.visualRect(cards.model()->index(0, 0));
    ASSERT_FALSE(first.isEmpty());
    // Through the window, as the window system delivers a double click.
    QWidget* top = cards.window();
    // The click goes to the native window, so the card's centre has to be converted from viewport
    // to window coordinates.
    QTest::mouseDClick(
        top->windowHandle(), Qt::LeftButton, {}, cards.viewport()->mapTo(top, first.center()));
    // The four lines are the opening, Next, Next and Prev: 80, 90, 90, 80. The repeated 90 shows
    // that Next stops at the last picture and does not wrap round to the first.
    EXPECT_EQ(seen,
        QStringList({QStringLiteral("Image Preview - \"catalog/view/a.png\" 80"),
            QStringLiteral("Image Preview - \"catalog/view/b.png\" 90"),
            QStringLiteral("Image Preview - \"catalog/view/b.png\" 90"),
            QStringLiteral("Image Preview - \"catalog/view/a.png\" 80")}));
    EXPECT_EQ(Questions().count(QStringLiteral("RunDialog")), 2);
    SetImageViewerService(nullptr);
}

TEST_P(ProductEditorTest, AfterAPostThatChangedTheImageThePanelShowsTheNewOne)
{
    OpenProduct();
    TOcImageViewer& viewer = *Controller().ImageViewer();
    // A local path is typed into the image field. The post has to upload the file and store the
    // shop's path in its place.
    Type(Editor().DataFrame(), QStringLiteral("image"), MakePicture(QStringLiteral("front.jpg")));
    Post();
    const QString stored =
        Scalar(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 42"));
    EXPECT_TRUE(stored.contains(QStringLiteral("front"))) << stored.toStdString();
    EXPECT_TRUE(QFile::exists(Images.filePath(stored))) << stored.toStdString();
    // Waits for both the new name and the end of loading, because the name alone could change
    // before the picture is there.
    ASSERT_TRUE(
        test::SpinUntil([&] { return viewer.ImageName() == stored && !viewer.LoadPending(); }));
    EXPECT_FALSE(viewer.ShowsDefaultImage());
}

// The shop's FTP account behind the profile and the real task manager: the
// picture goes up through the queue while the panel shows it.
TEST_P(ProductEditorTest, ALocalPictureIsUploadedIntoTheShopsImageFolderAndShown)
{
    // Opened under the name of the shop already in use, this object supplies the shop's folder for
    // the FTP settings and for the check on disk.
    const test::TestShop files(Shop.name());
    Profile->SetFTPClientSettings(test::TestShop::ftpSettings());
    Profile->SetSettings(QStringLiteral("FTPStoreDir"), files.ftpStoreDir());
    RegisterFileTransferService();
    // The manager is local to this test and is destroyed when the test ends, before TearDown()
    // runs. That is why the window and the service are taken down by hand at the end.
    TFTPTaskManager manager;
    // Replaces the local copying installed by SetUp(), so from here on pictures go through the
    // upload queue.
    SetImageTransferService(
        std::make_shared<TShopImageTransfer>(std::make_shared<TShopPictureFetcher>()));
    OpenProduct();
    TOcImageViewer& viewer = *Controller().ImageViewer();
    Type(Editor().DataFrame(), QStringLiteral("image"), MakePicture(QStringLiteral("ftp.jpg")));
    Post();
    const QString stored =
        Scalar(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 42"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("catalog/")) && stored.endsWith(u"/ftp.jpg"))
        << stored.toStdString();
    // The post returns while the upload may still be queued. The test waits up to 30 seconds for
    // the queue to empty before it looks for the file.
    ASSERT_TRUE(test::SpinUntil([&] { return manager.WaitingUploadItemsCount() == 0; }, 30000));
    // A QImage is null when the file is missing and also when it cannot be decoded, so this checks
    // the uploaded content as well as its place.
    EXPECT_FALSE(QImage(files.path() + QStringLiteral("/image/") + stored).isNull())
        << "on the server under image/catalog/";
    ASSERT_TRUE(
        test::SpinUntil([&] { return viewer.ImageName() == stored && !viewer.LoadPending(); }));
    EXPECT_TRUE(test::SpinUntil([&] { return !viewer.ShowsDefaultImage(); }));
    // The window must be gone before the manager, which is destroyed on leaving this function.
    // TearDown() then finds a null pointer and has nothing left to delete.
    delete Window.data();
    SetImageTransferService(nullptr);
}

TEST_P(ProductEditorTest, AFailedImageUploadKeepsTheStoredImageAndSaysSo)
{
    const QString stored =
        Scalar(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 42"));
    OpenProduct();
    // The image folder is a file: nothing can be written into it.
    const QString blocked = Pictures.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        // Opening the file for writing creates it empty. As a plain file it cannot hold folders or
        // pictures, so the copy fails on any platform.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The folder is changed only after the product has been opened, so the failure can come from
    // the upload alone.
    Profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), blocked);
    Type(Editor().DataFrame(), QStringLiteral("image"), MakePicture(QStringLiteral("new.jpg")));
    // ApplyChanges() is called directly because the post is expected to fail. The stored image
    // must then be the one read at the start, not the local path that was typed.
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_FALSE(Editor().LastPostError().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT image FROM oc_product WHERE product_id = 42")), stored);
}

TEST_P(ProductEditorTest, RewardPointsDownloadsLayoutsAndStoresArePosted)
{
    // The shop has no other downloads, which is why the grid below is expected to have exactly one
    // row.
    Shop.exec(QStringLiteral("INSERT INTO oc_download (download_id, filename, mask, date_added) "
                             "VALUES (7, 'manual.pdf.x', 'manual.pdf', NOW())"));
    Shop.exec(QStringLiteral("INSERT INTO oc_download_description (download_id, language_id, "
                             "name) VALUES (7, 1, 'Manual')"));
    const int layout = Scalar(QStringLiteral("SELECT MIN(layout_id) FROM oc_layout")).toInt();
    OpenProduct();
    ShowTab(QStringLiteral("tsRewardPoints"));
    // These are the product's own points, stored in oc_product. The cell set below holds the
    // points a customer group earns, stored in oc_product_reward, so two different numbers are
    // used.
    Editor().RewardFrame()->PointsEdit()->setValue(250);
    TTbGridDBTableView& rewards = *Editor().RewardFrame()->TbGrid()->GridView();
    ASSERT_GT(rewards.gridModel().rowCount(), 0);
    SetCell(rewards, 0, QStringLiteral("points"), 12);
    ShowTab(QStringLiteral("tsDownloads"));
    TTbGridDBTableView& downloads = *Editor().DownloadFrame()->TbGrid()->GridView();
    ASSERT_EQ(downloads.gridModel().rowCount(), 1);
    // Setting the cell to 1 assigns the download. The post turns that into a link row in
    // oc_product_to_download.
    SetCell(downloads, 0, QStringLiteral("DF_assigned"), 1);
    ShowTab(QStringLiteral("tsDesign"));
    TTbGridDBTableView& layouts = *Editor().LayoutFrame()->TbGrid()->GridView();
    ASSERT_GT(layouts.gridModel().rowCount(), 0);
    // The field's name is asked of the layout model, so the test does not have to know what the
    // grid calls that column.
    SetCell(layouts, 0, Model().Layout()->LayoutField(), layout);
    ShowTab(QStringLiteral("tsStores"));
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT points FROM oc_product WHERE product_id = 42")),
        QStringLiteral("250"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_reward WHERE product_id = 42 "
                                   "AND points = 12")),
        1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_download WHERE product_id "
                                   "= 42 AND download_id = 7")),
        1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_layout WHERE product_id = "
                                   "42 AND layout_id = %1")
                        .arg(layout)),
        1);
}

TEST_P(ProductEditorTest, RelatedProductsArePickedWithoutTheEditedOnes)
{
    Shop.exec(QStringLiteral("DELETE FROM oc_product_related WHERE product_id = 42"));
    OpenProduct();
    ShowTab(QStringLiteral("tsRelatedProducts"));
    // One queued answer that picks two products, used when AddRelatedClick() asks for them.
    Questions().products = {{30, 33}};
    Editor().RelatedFrame()->AddRelatedClick();
    const auto asked = Questions().asked(QStringLiteral("PickProducts"));
    ASSERT_EQ(asked.size(), 1);
    // The question's first argument is a comma-separated list of ids. The edited product must be
    // in it, so that it can be left out of the choice.
    EXPECT_TRUE(asked.first().arguments.value(0).split(u',').contains(QStringLiteral("42")));
    EXPECT_EQ(Editor().RelatedFrame()->TbGrid()->GridView()->gridModel().rowCount(), 2);
    Post();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT GROUP_CONCAT(related_id ORDER BY related_id) FROM "
                                    "oc_product_related WHERE product_id = 42")),
        QStringLiteral("30,33"));
}

// Goes through the three answers in turn. Cancel keeps the edit and writes nothing, Post writes
// "KEEP-ME", and Discard drops "DROP-ME", so the server still has the value of the second step.
// The question's count rises by one each time.
TEST_P(ProductEditorTest, RefreshingWithUnpostedChangesAsksFirst)
{
    OpenProduct();
    Type(Editor().DataFrame(), QStringLiteral("model"), QStringLiteral("KEEP-ME"));
    ASSERT_TRUE(Editor().Modified());
    const QString question = QStringLiteral("AskUnpostedBeforeRefresh");
    Questions().unposted = {TUnpostedChoice::Cancel};
    Controller().RefreshClick();
    ASSERT_EQ(Questions().count(question), 1);
    EXPECT_EQ(
        Questions().asked(question).first().arguments, QStringList{QStringLiteral("product")});
    // The edit must still be pending here, because the next answer posts this same edit without
    // typing it again.
    EXPECT_TRUE(Editor().Modified());
    Questions().unposted = {TUnpostedChoice::Post};
    Controller().RefreshClick();
    EXPECT_EQ(Questions().count(question), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")),
        QStringLiteral("KEEP-ME"));
    Type(Editor().DataFrame(), QStringLiteral("model"), QStringLiteral("DROP-ME"));
    Questions().unposted = {TUnpostedChoice::Discard};
    Controller().RefreshClick();
    EXPECT_EQ(Questions().count(question), 3);
    EXPECT_FALSE(Editor().Modified());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")),
        QStringLiteral("KEEP-ME"));
}

// Runs each test once per schema. The last argument names the runs, so a failure shows the schema
// as "OpenCart2302" or "OpenCart3038" and not as an index. GoogleTest accepts only letters, digits
// and underscores in such names, hence no dots.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductEditorTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
