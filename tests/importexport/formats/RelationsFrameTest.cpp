// The relations frame of the older import over real CSV files: links by
// header name, clicks on the preview, the links handed back, and the two
// checks the wizard asks before it goes on.

#include "FormatsTestSupport.h"
#include "app/JvDesktopAlertEx.h"
#include "importexport/ui/CsvPreviewFrame.h"
#include "importexport/ui/FrameImportSetRelations.h"
#include "support/QStringPrinter.h"
#include "ui/CheckComboBox.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace tb {

using namespace Qt::StringLiterals;

namespace {

// Drives the relations frame in a shown window with small CSV files written to a temporary folder.
// A test writes a file, loads it into the preview, links fields by header, click or saved
// relations, and then reads the links or the check results back. Rows are addressed by field name
// through a lookup, so the tests don't depend on row numbers. The fixture is built anew for each
// test, so no links carry over. Where the frame asks a question, the answer must be scheduled
// before the call that opens the box.
class RelationsFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its folder or with a null frame.
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<test::FormatsTestWindow>();
        // The flag marks the fields that may identify a product. The expression checks depend on
        // it: sku and quantity are such candidates, price is not.
        frame = TFrameImportSetRelations::CreateFrame(window.get(),
            {{QStringLiteral("model"), true}, {QStringLiteral("sku"), true},
                {QStringLiteral("meta_title"), false}, {QStringLiteral("price"), false},
                {QStringLiteral("quantity"), true}});
        window->layout()->addWidget(frame);
        window->resize(900, 600);
        window->show();
    }

    // A non-fatal check is used because ASSERT can't be used in a function that returns a value.
    // The file object closes on return, which flushes the text before the frame opens the path.
    QString csv(const QString& AName, const QByteArray& AText)
    {
        const QString path = dir.filePath(AName);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
        return path;
    }

    // Loading again replaces the previewed file but keeps the frame, which is how a narrower file
    // can meet links made for a wider one.
    void load(const QString& AFile)
    {
        frame->FillCSVPreviewData(
            AFile, fcsUtf8, true, TDelimeterSetting::Create(QStringLiteral(";"), u"\""_s));
    }

    // The name must match exactly, letter case included. The result is -1 for an unknown field,
    // and the callers pass it on unchecked, so they must use names given in SetUp.
    int row(const QString& AField) const
    {
        for (int r = 0; r < frame->FieldCount(); ++r)
            if (frame->FieldName(r) == AField)
                return r;
        return -1;
    }

    // Call it before the action that asks. A modal box blocks its caller, and the click comes from
    // a timer running inside the box's own event loop. The timer looks every 10 ms and gives up
    // after about five seconds.
    static void answerNext(const char* AButton)
    {
        test::ClickInNextBox(QString::fromLatin1(AButton));
    }

    // Declared before the window and so destroyed after it: the files outlast the frame that
    // loaded them.
    QTemporaryDir dir;
    std::unique_ptr<test::FormatsTestWindow> window;
    // Not owned here. Adding the frame to the window's layout makes it a child of the window,
    // which deletes it.
    TFrameImportSetRelations* frame = nullptr;
};

}  // namespace

TEST_F(RelationsFrame, AutoLinkFindsHeadersInAnyLetterCaseAndByReadableName)
{
    // The columns count from 0: MODEL is 0, Sku 1, Meta title 2 and Other 3. No header fits price
    // or quantity.
    load(csv(QStringLiteral("a.csv"), "MODEL;Sku;Meta title;Other\nm1;s1;t1;o1\n"));
    // A column and an expression from earlier: the column goes, the expression stays.
    frame->SetFieldColumn(row(u"price"_s), 3);
    frame->SetFieldExpression(row(u"price"_s), QStringLiteral("[CSV_COL(2)]*2"));

    EXPECT_TRUE(frame->ShowRelationsOrAutoLink({}));

    EXPECT_EQ(frame->FieldColumn(row(u"model"_s)), 0);
    EXPECT_EQ(frame->FieldColumn(row(u"sku"_s)), 1);
    EXPECT_EQ(frame->FieldColumn(row(u"meta_title"_s)), 2) << "by its readable name";
    EXPECT_EQ(frame->FieldColumn(row(u"quantity"_s)), -1);
    EXPECT_EQ(frame->FieldColumn(row(u"price"_s)), -1);
    EXPECT_EQ(frame->FieldExpression(row(u"price"_s)), QStringLiteral("[CSV_COL(2)]*2"));
    // Price is listed with -1 because it has an expression but no column. Quantity has neither and
    // is left out.
    const QMap<QString, int> expected{
        {u"model"_s, 0}, {u"sku"_s, 1}, {u"meta_title"_s, 2}, {u"price"_s, -1}};
    EXPECT_EQ(frame->AssignedColumns(), expected);

    // Other alerts may be on show too, so one with the expected text is enough.
    bool noticed = false;
    for (TJvDesktopAlertEx* alert : TJvDesktopAlertEx::ShownAlerts())
        noticed = noticed
            || alert->MessageText()
                == QStringLiteral("Tillbay has automatically linked some fields. Please check.");
    EXPECT_TRUE(noticed);

    // Saved links are shown as they are, without linking anything.
    TImportRelations saved;
    saved.insert(u"quantity"_s, TImportRelation{3, QString(), false});
    // The comparison with the saved set shows that the earlier links are replaced and not merged:
    // only quantity remains linked.
    EXPECT_FALSE(frame->ShowRelationsOrAutoLink(saved));
    EXPECT_EQ(frame->Relations(), saved);
}

TEST_F(RelationsFrame, ClickingAPreviewColumnLinksAndAsksBeforeRelinking)
{
    load(csv(QStringLiteral("a.csv"), "a;b;c\n1;2;3\n"));
    const int sku = row(u"sku"_s);
    // A click on the preview links the clicked column to the current row, so the row has to be
    // chosen first.
    frame->SetCurrentRow(sku);

    frame->OnNeedAssignColumn(1);  // nothing linked yet: no question
    EXPECT_EQ(frame->FieldColumn(sku), 1);
    EXPECT_EQ(frame->Preview()->SelectedColumn(), 1);

    frame->OnNeedAssignColumn(1);  // the same column again: no question, nothing changes
    EXPECT_EQ(frame->FieldColumn(sku), 1);

    answerNext("No");
    frame->OnNeedAssignColumn(2);
    EXPECT_EQ(frame->FieldColumn(sku), 1) << "refused";
    EXPECT_EQ(frame->Preview()->SelectedColumn(), 2) << "the clicked column is selected anyway";

    answerNext("Yes");
    frame->OnNeedAssignColumn(2);
    EXPECT_EQ(frame->FieldColumn(sku), 2);

    // The preview follows the current row.
    frame->SetCurrentRow(row(u"model"_s));
    // The model field has no link, so moving to it clears the selection in the preview.
    EXPECT_EQ(frame->Preview()->SelectedColumn(), -1);
    frame->SetCurrentRow(sku);
    EXPECT_EQ(frame->Preview()->SelectedColumn(), 2);
}

TEST_F(RelationsFrame, LinksHandedBackDropColumnsANarrowerFileLacks)
{
    load(csv(QStringLiteral("wide.csv"), "a;b;c;d\n1;2;3;4\n"));
    // The four links cover a column both files have, one only the wide file has, an expression
    // without a column, and a field the frame doesn't know. Only the first and the third may come
    // back.
    TImportRelations links;
    links.insert(u"model"_s, TImportRelation{0, QString(), false});
    links.insert(u"sku"_s, TImportRelation{3, QString(), false});
    links.insert(u"price"_s, TImportRelation{-1, QStringLiteral("[field_value]*1.1"), false});
    links.insert(u"no_such_field"_s, TImportRelation{1, QString(), false});
    frame->SetRelations(links);

    load(csv(QStringLiteral("narrow.csv"), "a;b\n1;2\n"));
    const TImportRelations back = frame->Relations();

    TImportRelations expected;
    expected.insert(u"model"_s, TImportRelation{0, QString(), false});
    // The last member went in as false and is expected back as true for this expression, so the
    // frame doesn't simply return what it was given.
    expected.insert(u"price"_s, TImportRelation{-1, QStringLiteral("[field_value]*1.1"), true});
    EXPECT_EQ(back, expected);
    EXPECT_EQ(frame->FieldColumn(row(u"sku"_s)), -1) << "the link beyond the file is reset";

    // With true the frame asks before clearing, so an answer is scheduled. The calls with false
    // further down clear without a question.
    answerNext("Yes");
    EXPECT_TRUE(frame->ClearAllRelations(true));
    EXPECT_TRUE(frame->Relations().isEmpty());
    EXPECT_TRUE(frame->AssignedColumns().isEmpty());
}

TEST_F(RelationsFrame, IdentificationAndExpressionChecks)
{
    load(csv(QStringLiteral("a.csv"), "model;sku;qty\n1;2;3\n"));
    // Sku is deliberately missing from the main table's fields, which later makes [FIELD_VALUE]
    // invalid for it but not for quantity.
    frame->SetMainTableFields({QStringLiteral("model"), QStringLiteral("quantity")});
    frame->AutoSetRelations();
    frame->SetFieldExpression(row(u"quantity"_s), QStringLiteral("[FIELD_VALUE]+[CSV_COL(3)]"));

    EXPECT_FALSE(frame->IDFieldsAreAssigned(false)) << "none checked, though all are linked";
    // SKU matches the field sku in spite of its letter case, and the list gives back the frame's
    // own spelling.
    frame->SetIdentificationFields({QStringLiteral("SKU"), QStringLiteral("quantity")});
    EXPECT_EQ(frame->GetIDFieldList(), QStringLiteral("sku,quantity"));
    EXPECT_EQ(frame->IdentificationText(), QStringLiteral("Sku, Quantity"));
    EXPECT_TRUE(frame->IDFieldsAreAssigned(false));
    frame->ClearSelectedRelations();  // the current row: model, not checked
    EXPECT_TRUE(frame->IDFieldsAreAssigned(false));
    frame->SetCurrentRow(row(u"sku"_s));
    // The row is made current and also selected in the grid, so that the clearing meets sku. One
    // checked field without a link is enough to fail, although quantity still has its expression.
    frame->FieldsGrid()->selectRow(row(u"sku"_s));
    frame->ClearSelectedRelations();
    EXPECT_FALSE(frame->IDFieldsAreAssigned(false));

    // [FIELD_VALUE] in an identification candidate fails only outside the main table.
    struct Case {
        const char* field;
        bool valid;
    };
    for (const Case& c : {Case{"quantity", true}, Case{"sku", false}, Case{"price", true}}) {
        const int r = row(QString::fromLatin1(c.field));
        // Clearing first leaves one expression in the frame, so the result belongs to the field
        // under test.
        frame->ClearAllRelations(false);
        frame->SetFieldExpression(r, QStringLiteral("[Field_Value]*2"));
        EXPECT_EQ(frame->ExpressionsAreValid(false), c.valid) << c.field;
        EXPECT_EQ(frame->ExpressionsAreCorrect(), c.valid) << c.field;
    }
    frame->SetFieldExpression(row(u"sku"_s), QStringLiteral("[FIELD_VALUE]"));
    // Another row is made current first, otherwise the jump to the failing row could not be seen.
    frame->SetCurrentRow(row(u"model"_s));
    EXPECT_FALSE(frame->ExpressionsAreValid(true));
    EXPECT_EQ(frame->CurrentRow(), row(u"sku"_s)) << "the failing row becomes current";

    // Saved links are checked as typed ones are: "Last Step" reads the kept result.
    frame->ClearAllRelations(false);
    // The kept result must be good at this point, or the failure expected below could be left over
    // from the check above.
    ASSERT_TRUE(frame->ExpressionsAreCorrect());
    TImportRelations saved;
    saved.insert(QStringLiteral("sku"), TImportRelation{1, QStringLiteral("[FIELD_VALUE]")});
    frame->SetRelations(saved);
    EXPECT_FALSE(frame->ExpressionsAreCorrect());
}

}  // namespace tb
