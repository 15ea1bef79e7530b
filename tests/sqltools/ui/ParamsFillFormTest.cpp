// The dialog "SQL Query Parameters" offscreen, driven by keys: a value typed
// into the grid, the calendar following the current row and a day picked on
// it written as "yyyy-mm-dd"; OK hands the values back, Cancel does not.
#include "sqltools/ui/ParamsFillForm.h"
#include "app/AppTestSupport.h"
#include "sqltools/ReportParamTable.h"
#include "sqltools/ui/ParamsFormTyping.h"

#include <QtTest/QTest>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTableWidget>

namespace tb {

namespace {

// The calendar's day grid, which takes the keys.
QTableView* DaysOfParamsFormTest(QCalendarWidget* ACalendar)
{
    return ACalendar->findChild<QTableView*>();
}

}  // namespace

class ParamsFillFormTest : public AppTest {
protected:
    TReportParamTable Table;
};

TEST_F(ParamsFillFormTest, TypedAndPickedValuesComeBackAfterOkOnly)
{
    Table.Append(QStringLiteral("StartDate"));
    Table.Append(QStringLiteral("FinishDate"), QStringLiteral("2024-05-17"));
    Table.Append(QStringLiteral("Minimum"), QStringLiteral("not a date"));
    QStringList seen;
    WhenModal([&](QWidget* AModal) {
        auto* form = qobject_cast<TParamsFillForm*>(AModal);
        ASSERT_NE(form, nullptr);
        seen << form->windowTitle();
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (label->text() == QLatin1String("Specify query parameters"))
                seen << label->text();
        }
        QTableWidget* grid = form->Grid();
        seen << grid->horizontalHeaderItem(0)->text() << grid->horizontalHeaderItem(1)->text();
        // The first row is current: no value, so the calendar shows today.
        EXPECT_EQ(form->Calendar()->selectedDate(), QDate::currentDate());
        QLineEdit* editor = test::TypeParamValue(*form, 0, QStringLiteral("2023-12-01"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(form->Calendar()->selectedDate(), QDate(2024, 5, 17));
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(form->Calendar()->selectedDate(), QDate::currentDate()) << "no date: today";
        // A day picked on the calendar goes into the current row.
        form->Calendar()->setSelectedDate(QDate(2024, 6, 30));
        QTest::keyClick(DaysOfParamsFormTest(form->Calendar()), Qt::Key_Return);
        EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("2024-06-30"));
        // Typed over and left in the editor: OK still takes it.
        test::TypeParamValue(*form, 1, QStringLiteral("2025-01-02"));
        SaveScreenshot(form, QStringLiteral("report-parameters"));
        QTest::mouseClick(form->bbOk(), Qt::LeftButton);
    });
    ASSERT_TRUE(RunParamsFillForm(Table));
    EXPECT_EQ(seen,
        QStringLiteral(
            "SQL Query Parameters|Specify query parameters|Parameter Name|Parameter Value")
            .split(u'|'));
    EXPECT_EQ(Table.ValueOf(QStringLiteral("StartDate")), QStringLiteral("2023-12-01"));
    EXPECT_EQ(Table.ValueOf(QStringLiteral("FinishDate")), QStringLiteral("2025-01-02"));
    EXPECT_EQ(Table.ValueOf(QStringLiteral("Minimum")), QStringLiteral("2024-06-30"));

    WhenModal([](QWidget* AModal) {
        auto* form = qobject_cast<TParamsFillForm*>(AModal);
        test::TypeParamValue(*form, 0, QStringLiteral("1999-01-01"));
        QTest::mouseClick(form->BitBtn2(), Qt::LeftButton);
    });
    EXPECT_FALSE(RunParamsFillForm(Table));
    EXPECT_EQ(Table.ValueOf(QStringLiteral("StartDate")), QStringLiteral("2023-12-01"));
}

}  // namespace tb
