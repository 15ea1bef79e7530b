// A save of the product window that the server refuses (a unique key
// another session broke) from every door a save has: the post bar's Apply,
// Ctrl+S, the controller's apply (what a refresh, a tree move or an image
// button call), a close answered with "Post", and another row clicked in
// the list. Each shows the same balloon with the server's words; the editor
// keeps the record and the edits, and the window stays open. Once the key
// is free again the kept edits are saved; the close's question also keeps
// the window (Cancel) or drops the edits (Discard). Both shop schemas,
// offscreen.
#include "ProductWindowShop.h"

#include "app/BalloonHint.h"
#include "ui/EditorBinder.h"
#include "ui/FramePostChanges.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QPushButton>

namespace tb::test {
namespace {

using namespace Qt::StringLiterals;

const bool kBrowserAppForSaveFailure = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

enum class TSaveDoor { PostBar, CtrlS, Apply, CloseWithPost, AnotherRow };

class SaveFailureTest : public ProductWindowShop {
protected:
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        ProductWindowShop::TearDown();
    }
    QString StoredModel(int AId)
    {
        return Shop.scalar(u"SELECT model FROM oc_product WHERE product_id = %1"_s.arg(AId))
            .toString();
    }
    // The statement the server refused names the moment of the post.
    static QString WithoutTime(QString AText)
    {
        static const QRegularExpression moment(
            QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d+)?)"));
        return AText.replace(moment, QStringLiteral("<now>"));
    }
    // The header and text of each balloon on screen.
    QStringList Balloons() const
    {
        QStringList shown;
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            shown << hint->Header() + u": "_s + hint->Text();
        return shown;
    }
    // Clicks the row of AId in the list, as the user moves to it.
    void ClickRow(int AId)
    {
        TTbGridDBTableView& list = List();
        for (int row = 0; row < list.gridModel().rowCount(); ++row) {
            if (list.gridModel().value(row, QStringLiteral("product_id")).toInt() != AId)
                continue;
            int column = 0;
            while (column < list.model()->columnCount() && list.isColumnHidden(column))
                ++column;
            const QModelIndex cell = list.model()->index(row, column);
            list.scrollTo(cell);
            QTest::mouseClick(
                list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(cell).center());
            return;
        }
        ADD_FAILURE() << "no row of product " << AId;
    }
};

TEST_P(SaveFailureTest, ARefusedSaveShowsTheServersWordsFromEveryDoorAndTheEditsStay)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrameSharedEditorVerticalGridBrantle* frame = DataFrame();
    ASSERT_NE(frame, nullptr);
    TEditorProduct& editor = *Products().EditorProduct();
    TTbVerticalGrid& grid = *frame->VerticalGrid();
    TVGRow* model = frame->GetRowByFieldName(QStringLiteral("model"));
    ASSERT_NE(model, nullptr);
    int other = 0;
    for (int row = 0; row < List().gridModel().rowCount() && other == 0; ++row)
        if (const int id = List().gridModel().value(row, QStringLiteral("product_id")).toInt();
            id != 42)
            other = id;
    ASSERT_NE(other, 0);
    const QString before = StoredModel(42);
    const QString model43 = StoredModel(43);

    // The model typed for product 42, and then taken by another session
    // under a unique key: the server refuses the post.
    Shop.exec(QStringLiteral("ALTER TABLE oc_product ADD UNIQUE KEY tb_taken_model (model)"));
    ASSERT_TRUE(grid.SetValue(*model, QStringLiteral("TAKEN-MODEL")));
    ASSERT_TRUE(editor.Modified());
    Shop.exec(QStringLiteral("UPDATE oc_product SET model = 'TAKEN-MODEL' WHERE product_id = 43"));

    const struct {
        const char* name;
        TSaveDoor door;
    } doors[] = {{"post bar", TSaveDoor::PostBar}, {"Ctrl+S", TSaveDoor::CtrlS},
        {"apply", TSaveDoor::Apply}, {"close with post", TSaveDoor::CloseWithPost},
        {"another row", TSaveDoor::AnotherRow}};
    QString first;
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        THintController::Instance().CloseAll();
        switch (door.door) {
        case TSaveDoor::PostBar: {
            TFramePostChanges& bar = *editor.FramePostChanges();
            bar.UpdateVisibility();
            ASSERT_TRUE(bar.bbPost()->isVisible());
            QTest::mouseClick(bar.bbPost(), Qt::LeftButton);
            break;
        }
        case TSaveDoor::CtrlS:
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_S, Qt::ControlModifier);
            break;
        case TSaveDoor::Apply:
            EXPECT_FALSE(Products().Editor()->ApplyChanges());
            break;
        case TSaveDoor::CloseWithPost: {
            const qsizetype asked = Questions().count(u"AskUnpostedBeforeClose"_s);
            Questions().unposted = {TUnpostedChoice::Post};
            Window->close();
            const auto closes = Questions().asked(u"AskUnpostedBeforeClose"_s);
            ASSERT_EQ(closes.size(), asked + 1);
            EXPECT_EQ(closes.last().arguments, QStringList{u"product"_s});
            break;
        }
        case TSaveDoor::AnotherRow:
            ClickRow(other);
            // Nor does the binder's delayed load, if the click started one.
            ASSERT_TRUE(SpinUntil([&] { return !Products().Binder()->IsEditTimerActive(); }));
            break;
        }
        ASSERT_TRUE(SpinUntil([&] { return !Balloons().isEmpty(); }));
        const QStringList shown = Balloons();
        // The one text, with the server's words, whatever the door.
        EXPECT_EQ(shown.last(), u"The changes were not saved: "_s + editor.LastPostError());
        EXPECT_TRUE(shown.last().contains(u"Duplicate entry 'TAKEN-MODEL' for key"_s))
            << shown.last().toStdString();
        if (first.isEmpty()) {
            first = WithoutTime(shown.first());
            SaveScreenshot(THintController::Instance().OpenHints().first(),
                QStringLiteral("product-save-refused-balloon"));
            SaveScreenshot(Window, QStringLiteral("product-save-refused"));
        }
        for (const QString& text : shown)
            EXPECT_EQ(WithoutTime(text), first);
        // The record, its edits and the window stay; nothing was written.
        ASSERT_TRUE(Window);
        EXPECT_TRUE(Window->isVisible());
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(editor.IdList(), QList<int>{42});
        EXPECT_EQ(Products().Editor()->IdList().Ids(), TIntList{42});
        EXPECT_EQ(List().GetGridSelectedIds(QStringLiteral("product_id")), QList<qint64>{42});
        EXPECT_EQ(grid.Value(*model).toString(), QStringLiteral("TAKEN-MODEL"));
        EXPECT_EQ(StoredModel(42), before);
    }

    // The key free again: the edits kept all along are saved.
    Shop.exec(u"UPDATE oc_product SET model = '%1' WHERE product_id = 43"_s.arg(model43));
    EXPECT_TRUE(Products().Editor()->ApplyChanges()) << editor.LastPostError().toStdString();
    EXPECT_EQ(StoredModel(42), QStringLiteral("TAKEN-MODEL"));
    EXPECT_FALSE(editor.Modified());

    // A close whose post goes through closes the window.
    ASSERT_TRUE(grid.SetValue(*model, QStringLiteral("SAVED-ON-CLOSE")));
    ASSERT_TRUE(editor.Modified());
    const qsizetype asked = Questions().count(u"AskUnpostedBeforeClose"_s);
    Questions().unposted = {TUnpostedChoice::Post};
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(Questions().count(u"AskUnpostedBeforeClose"_s), asked + 1);

    EXPECT_EQ(StoredModel(42), QStringLiteral("SAVED-ON-CLOSE"));
}

// The close's question itself: Cancel keeps the window with the edits,
// Discard closes it and writes nothing.
TEST_P(SaveFailureTest, AWindowClosedWithEditsAsksFirstWhatBecomesOfThem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    TFrameSharedEditorVerticalGridBrantle* frame = DataFrame();
    ASSERT_NE(frame, nullptr);
    TEditorProduct& editor = *Products().EditorProduct();
    TVGRow* model = frame->GetRowByFieldName(QStringLiteral("model"));
    ASSERT_NE(model, nullptr);
    const QString before = StoredModel(42);
    ASSERT_TRUE(frame->VerticalGrid()->SetValue(*model, QStringLiteral("NOT-KEPT")));
    Questions().unposted = {TUnpostedChoice::Cancel};
    Window->close();
    ASSERT_EQ(Questions().count(u"AskUnpostedBeforeClose"_s), 1);
    EXPECT_EQ(Questions().asked(u"AskUnpostedBeforeClose"_s).first().arguments,
        QStringList{u"product"_s});
    ASSERT_TRUE(Window);
    EXPECT_TRUE(Window->isVisible());
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(frame->VerticalGrid()->Value(*model).toString(), QStringLiteral("NOT-KEPT"));
    Questions().unposted = {TUnpostedChoice::Discard};
    ASSERT_NO_FATAL_FAILURE(Close());
    EXPECT_EQ(Questions().count(u"AskUnpostedBeforeClose"_s), 2);
    EXPECT_EQ(StoredModel(42), before);
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, SaveFailureTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::test
