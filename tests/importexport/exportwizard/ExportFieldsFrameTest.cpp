// The "Fields to export" frame over the category export model of both shop
// fixtures (offscreen): the keys of new expression fields, the order the
// lists give the model (add all, moves, a header sort), the filter, a
// renamed caption in the written header, the expression button on database
// fields, and the first-row toggle after a load.

#include "../sharedexport/SharedExportTestSupport.h"

#include "importexport/SharedModelExportDataBase.h"
#include "importexport/ui/FrameSharedExportFields.h"

#include "support/AllowAllUserAccess.h"

#include <QtGui/QAction>
#include <QtWidgets/QLineEdit>

namespace tb::exporttest {

namespace {

class ExportFieldsFrameTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override
    {
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
        captioned_ = std::make_unique<TCaptionedShop>(GetParam());
        model_ = TCountingCategoryExport::Create(&captioned_->shop.ci);
        frame_ = std::make_unique<TFrameSharedExportFields>(nullptr, model_);
        frame_->SetExpressionEditor([this](TExportFieldType AType, QString& AExpression) {
            edits_.append(AType);
            AExpression = nextExpression_;
            return true;
        });
    }
    void TearDown() override
    {
        frame_.reset();
        delete model_;
        captioned_.reset();
        SetUserAccessService(nullptr);
    }

    QStringList RightKeys() const
    {
        QStringList keys;
        for (int i = 0; i < frame_->RightList()->topLevelItemCount(); ++i)
            keys.append(frame_->RightList()->topLevelItem(i)->text(0));
        return keys;
    }
    void SelectRight(const QList<int>& ARows, int AFocused)
    {
        QTreeWidget* list = frame_->RightList();
        list->clearSelection();
        list->setCurrentItem(list->topLevelItem(AFocused), 0, QItemSelectionModel::NoUpdate);
        for (int row : ARows)
            list->topLevelItem(row)->setSelected(true);
    }

    TImportFixture f_;
    std::unique_ptr<TCaptionedShop> captioned_;
    TCountingCategoryExport* model_ = nullptr;
    std::unique_ptr<TFrameSharedExportFields> frame_;
    QList<TExportFieldType> edits_;
    QString nextExpression_ = QStringLiteral("1 + 1");
    TRecordingWriter writer_;
};

TEST_P(ExportFieldsFrameTest, ExpressionFieldKeysAndTheButtonOnDatabaseFields)
{
    frame_->AddExpressionField(eftSimpleExpression);
    frame_->AddExpressionField(eftSimpleExpression);
    frame_->AddExpressionField(eftExtendedExpression);
    const QStringList created = model_->FieldsForExport().mid(model_->FieldsForExport().size() - 3);
    EXPECT_EQ(created,
        (QStringList{QStringLiteral("simple_expresion_field_1"),
            QStringLiteral("simple_expresion_field_2"),
            QStringLiteral("extended_expresion_field_1")}));
    const TExportFieldInfo* first =
        model_->Fields().Find(QStringLiteral("simple_expresion_field_1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Caption, QStringLiteral("Simple expresion field 1"));
    EXPECT_EQ(first->FieldType, eftSimpleExpression);

    // A blank expression adds nothing.
    nextExpression_ = QStringLiteral("   ");
    const qsizetype before = model_->FieldsForExport().size();
    frame_->AddExpressionField(eftSimpleExpression);
    EXPECT_EQ(model_->FieldsForExport().size(), before);

    // Deleting the first frees its number; a database field among the
    // selected rows is not deleted.
    const int row = int(RightKeys().indexOf(QStringLiteral("simple_expresion_field_1")));
    SelectRight({0, row}, row);
    frame_->DeleteExpressionFields(true);
    EXPECT_FALSE(model_->Fields().Contains(QStringLiteral("simple_expresion_field_1")));
    EXPECT_TRUE(model_->Fields().Contains(RightKeys().first()));
    nextExpression_ = QStringLiteral("2");
    frame_->AddExpressionField(eftSimpleExpression);
    EXPECT_EQ(model_->FieldsForExport().last(), QStringLiteral("simple_expresion_field_1"));

    // The expression button edits expression rows only.
    edits_.clear();
    SelectRight({0}, 0);
    frame_->EditExpression();
    EXPECT_TRUE(edits_.isEmpty());
    const int last = frame_->RightList()->topLevelItemCount() - 1;
    SelectRight({last}, last);
    nextExpression_ = QStringLiteral("3 * 3");
    frame_->EditExpression();
    EXPECT_EQ(edits_, QList<TExportFieldType>{eftSimpleExpression});
    EXPECT_EQ(model_->Fields().Find(QStringLiteral("simple_expresion_field_1"))->Expression,
        QStringLiteral("3 * 3"));
}

TEST_P(ExportFieldsFrameTest, OrderOfTheListsBecomesTheFilesColumnOrder)
{
    // Remove all, then add all: the order the model added the fields in.
    frame_->RemoveAll();
    EXPECT_TRUE(model_->FieldsForExport().isEmpty());
    EXPECT_FALSE(frame_->Check());
    frame_->AddAll();
    QStringList added;
    for (const QString& name : model_->Fields().SortedFieldNames())
        if (!added.contains(name))
            added.append(name);
    EXPECT_EQ(model_->FieldsForExport(), added);
    EXPECT_EQ(frame_->LeftList()->topLevelItemCount(), 0);
    ASSERT_GE(added.size(), 7);

    struct Case {
        const char* name;
        QList<int> rows;  // 1-based rows moved, the first one focused
        int target;  // 1-based row they are dropped on
        QList<int> expected;  // the former 1-based rows, top to bottom (first seven)
    };
    const Case cases[] = {
        {"rows 5 and 6 onto row 2", {5, 6}, 2, {1, 5, 6, 2, 3, 4, 7}},
        {"rows 1 and 2 onto row 5", {1, 2}, 5, {3, 4, 5, 1, 2, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame_->AddAll();
        const QStringList start = model_->FieldsForExport();
        QList<int> rows;
        for (int r : c.rows)
            rows.append(r - 1);
        SelectRight(rows, rows.first());
        frame_->MoveRightRows(c.target - 1);
        QStringList expected;
        for (int r : c.expected)
            expected.append(start.at(r - 1));
        EXPECT_EQ(model_->FieldsForExport().mid(0, 7), expected);
        EXPECT_EQ(RightKeys(), model_->FieldsForExport());
    }

    // A header click sorts by caption, and the model follows.
    frame_->AddAll();
    frame_->SortRightByColumn(TFrameSharedExportFields::colCaption);
    QStringList captions;
    for (const QString& key : model_->FieldsForExport())
        captions.append(model_->Fields().Find(key)->Caption);
    QStringList sorted = captions;
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const QString& A, const QString& B) { return QString::localeAwareCompare(A, B) < 0; });
    EXPECT_EQ(captions, sorted);
    EXPECT_NE(model_->FieldsForExport(), added);
}

TEST_P(ExportFieldsFrameTest, FilterRenamedHeaderAndTheFirstRowToggle)
{
    frame_->RemoveAll();
    QTreeWidget* left = frame_->LeftList();
    const int all = left->topLevelItemCount();
    auto visible = [left] {
        QStringList captions;
        for (int i = 0; i < left->topLevelItemCount(); ++i)
            if (!left->topLevelItem(i)->isHidden())
                captions.append(left->topLevelItem(i)->text(2));
        return captions;
    };
    frame_->FilterEdit()->setText(QStringLiteral("NAME"));
    const QStringList named = visible();
    EXPECT_FALSE(named.isEmpty());
    EXPECT_LT(named.size(), all);
    for (const QString& caption : named)
        EXPECT_TRUE(caption.contains(QStringLiteral("name"), Qt::CaseInsensitive))
            << caption.toStdString();
    frame_->FilterEdit()->setText(QStringLiteral("   "));
    EXPECT_EQ(visible().size(), all);

    // A caption renamed on the left is the header of the field once exported.
    QTreeWidgetItem* idRow = nullptr;
    for (int i = 0; i < left->topLevelItemCount(); ++i)
        if (left->topLevelItem(i)->text(0) == QLatin1String("category_id"))
            idRow = left->topLevelItem(i);
    ASSERT_NE(idRow, nullptr);
    idRow->setText(2, QStringLiteral("Shop ID"));
    frame_->ListDoubleClicked(left, idRow);
    EXPECT_EQ(model_->FieldsForExport(), QStringList{QStringLiteral("category_id")});
    SeedCategories(captioned_->shop, 2);
    frame_->NamesInFirstRowButton()->setChecked(true);
    model_->ExecuteExport(&writer_, false);
    EXPECT_EQ(writer_.RowTexts(),
        (QStringList{QStringLiteral("Shop ID"), QStringLiteral("1001"), QStringLiteral("1002")}));

    // The toggle shows the flag of a loaded configuration; with none found
    // it is pressed and sets the flag.
    struct Case {
        bool found;
        bool flag;
        bool pressed;
    };
    for (const Case& c :
        {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "found " << c.found << " flag " << c.flag);
        model_->SetFieldNamesInFirstRow(c.flag);
        frame_->LoadFromExporter(c.found);
        EXPECT_EQ(frame_->NamesInFirstRowButton()->isChecked(), c.pressed);
        EXPECT_EQ(model_->FieldNamesInFirstRow(), c.pressed);
    }
    frame_->NamesInFirstRowButton()->setChecked(false);
    EXPECT_FALSE(model_->FieldNamesInFirstRow());
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ExportFieldsFrameTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb::exporttest
