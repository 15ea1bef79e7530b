// The paging frame under a grid, without a query behind it: the pages of a
// record total, the LIMIT / OFFSET and ORDER BY texts an owner appends to
// its SELECT, the page box as typed, header clicks that order on the server
// while paging, and the rows-per-page choice kept in an ini file.
#include "ui/FrameLimitQuery.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridView.h"
#include "platform/grid/SpinEditInteger.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace Qt::StringLiterals;

void ChooseRowsPerPage(TFrameLimitQuery& AFrame, const QString& AItem)
{
    AFrame.editView()->setCurrentIndex(AFrame.editView()->findText(AItem));
}

// Types the text into the page box and leaves it with Enter.
void TypePage(TFrameLimitQuery& AFrame, const QString& AText)
{
    QLineEdit* line = AFrame.editCurrentPages()->lineEdit();
    line->selectAll();
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(AFrame.editCurrentPages(), &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(AFrame.editCurrentPages(), &enter);
}

TEST(FrameLimitQueryTest, PagesAndLimitTextsOfARecordTotal)
{
    const struct {
        const char* name;
        QString view;
        int records;
        int page;  // clicked to through the buttons: 0 stays on the first
        int pages;
        int current;
        QString limit;
    } cases[] = {
        {"45 at 20, page 1", u"20"_s, 45, 0, 3, 1, u" LIMIT 20"_s},
        {"45 at 20, page 3", u"20"_s, 45, 3, 3, 3, u" LIMIT 20 OFFSET 40"_s},
        {"45 at 20, page 2", u"20"_s, 45, 2, 3, 2, u" LIMIT 20 OFFSET 20"_s},
        {"40 at 20", u"20"_s, 40, 0, 2, 1, u" LIMIT 20"_s},
        {"250 at 100, last page", u"100"_s, 250, 3, 3, 3, u" LIMIT 100 OFFSET 200"_s},
        {"ALL", u"ALL"_s, 45, 0, 1, 1, QString()},
        {"0 records at 20", u"20"_s, 0, 0, 0, 0, u" LIMIT 20"_s},
        {"0 records, ALL", u"ALL"_s, 0, 0, 0, 0, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameLimitQuery frame;
        int reports = 0;
        frame.SetOnChange([&](TFrameLimitQuery*) { ++reports; });
        EXPECT_EQ(frame.RecordTotal(), 0);
        EXPECT_EQ(frame.PageCurrent(), 0);
        ChooseRowsPerPage(frame, c.view);
        frame.SetRecordTotal(c.records);
        EXPECT_EQ(frame.PageTotal(), c.pages);
        if (c.page == 2)
            frame.btNextPage()->click();
        else if (c.page > 0)
            frame.btLastPage()->click();
        EXPECT_EQ(frame.PageCurrent(), c.current);
        EXPECT_EQ(frame.GetLimitSQL(), c.limit);
        EXPECT_EQ(frame.GetFinishSQL(), c.limit) << "no column registered: no ORDER BY";
        EXPECT_EQ(
            frame.TotalRecordText(), QStringLiteral("Total %1 records are found").arg(c.records));
        EXPECT_EQ(frame.TotalPagesText(), QStringLiteral("of %1 pages").arg(c.pages));
        EXPECT_EQ(frame.editCurrentPages()->isEnabled(), c.view != u"ALL"_s)
            << "the paging controls rest while every row is shown";
        // The choice and each click are reported once; a total is not.
        EXPECT_EQ(reports, (c.view != u"20"_s ? 1 : 0) + (c.page > 0 ? 1 : 0));
        // The same total again changes nothing and reports nothing.
        frame.SetRecordTotal(c.records);
        EXPECT_EQ(frame.PageCurrent(), c.current);
        EXPECT_EQ(reports, (c.view != u"20"_s ? 1 : 0) + (c.page > 0 ? 1 : 0));
    }
}

TEST(FrameLimitQueryTest, ThePageBoxAndTheButtonsStayWithinThePages)
{
    TFrameLimitQuery frame;
    QList<int> reported;
    frame.SetOnChange([&](TFrameLimitQuery* ASender) { reported.append(ASender->PageCurrent()); });
    frame.SetRecordTotal(45);
    EXPECT_FALSE(frame.btFirstPage()->isEnabled());
    EXPECT_FALSE(frame.btPrevPage()->isEnabled());
    EXPECT_TRUE(frame.btNextPage()->isEnabled());
    const struct {
        QString typed;
        int page;
    } typed[] = {{u"0"_s, 1}, {u"2"_s, 2}, {u"9"_s, 3}, {u"3"_s, 3}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed.toStdString());
        TypePage(frame, t.typed);
        EXPECT_EQ(frame.editCurrentPages()->value(), t.page);
        EXPECT_EQ(frame.PageCurrent(), t.page);
    }
    // 0 gave 1, the page already shown: only 2 and 3 were reported.
    EXPECT_EQ(reported, (QList<int>{2, 3}));
    EXPECT_FALSE(frame.btNextPage()->isEnabled());
    EXPECT_FALSE(frame.btLastPage()->isEnabled());
    EXPECT_TRUE(frame.btPrevPage()->isEnabled());
    frame.btFirstPage()->click();
    EXPECT_EQ(frame.PageCurrent(), 1);

    // A new total goes back to page 1 without a report; the owner that set
    // it is loading already.
    frame.btLastPage()->click();
    reported.clear();
    frame.SetRecordTotal(30);
    EXPECT_EQ(frame.PageTotal(), 2);
    EXPECT_EQ(frame.PageCurrent(), 1);
    EXPECT_TRUE(reported.isEmpty());

    // A report that loads again (and sets the total) reports nothing more.
    frame.SetOnChange([&](TFrameLimitQuery* ASender) {
        reported.append(ASender->PageCurrent());
        ASender->SetRecordTotal(ASender->RecordTotal() + 20);
        ASender->SetPageCurrent(2);
    });
    frame.btNextPage()->click();
    EXPECT_EQ(reported, QList<int>{2});
}

TEST(FrameLimitQueryTest, RegisteredColumnsOrderOnTheServerWhilePaging)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new TTbGridDBTableView(&window);
    layout->addWidget(view);
    TTbGridColumn* added = view->AddColumn(u"date_added"_s);
    TTbGridColumn* name = view->AddColumn(u"name"_s);
    TTbGridColumn* model = view->AddColumn(u"model"_s);
    int reports = 0;
    TFrameLimitQuery* frame =
        TFrameLimitQuery::CreateFrame(&window, [&](TFrameLimitQuery*) { ++reports; });
    ASSERT_NE(frame, nullptr);
    frame->AddColumnOrderBy(view, added, u"p.date_added %0:s"_s);
    frame->AddColumnOrderBy(view, name, u"pd.name"_s);
    frame->AddColumnOrderBy(view, model, u"p.model"_s);
    EXPECT_EQ(frame->GetOrderBy(), QString());
    frame->SetRecordTotal(45);
    frame->btLastPage()->click();
    reports = 0;

    const struct {
        TTbGridColumn* column;
        int clicks;
        QString orderBy;
    } cases[] = {
        {added, 1, u" ORDER BY p.date_added ASC"_s},
        {added, 2, u" ORDER BY p.date_added DESC"_s},
        {name, 1, u" ORDER BY pd.name ASC"_s},
        {name, 3, u" ORDER BY pd.name ASC"_s},
        {name, 2, u" ORDER BY pd.name DESC"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orderBy.toStdString());
        view->SetSortOrder(nullptr, TGridSortOrder::None);
        frame->btLastPage()->click();
        reports = 0;
        for (int i = 0; i < c.clicks; ++i)
            view->ClickHeader(view->GetColIdx(c.column->fieldName()));
        EXPECT_EQ(frame->GetOrderBy(), c.orderBy);
        // Each click starts again from the first page, sorted on the server.
        EXPECT_EQ(frame->PageCurrent(), 1);
        EXPECT_EQ(reports, c.clicks);
        EXPECT_EQ(frame->GetFinishSQL(), c.orderBy + u" LIMIT 20"_s);
    }
    // Only one column orders at a time, and a hidden one not at all.
    EXPECT_EQ(added->sortOrder(), TGridSortOrder::None);
    view->SetColumnVisible(name, false);
    EXPECT_EQ(frame->GetOrderBy(), QString());

    // With every row shown the grid sorts its rows itself: no report.
    view->SetColumnVisible(name, true);
    ChooseRowsPerPage(*frame, u"ALL"_s);
    reports = 0;
    view->ClickHeader(view->GetColIdx(u"model"_s));
    EXPECT_EQ(reports, 0);

    // A column that goes leaves the list.
    EXPECT_EQ(frame->OrderByColumnCount(), 3);
    view->RemoveColumn(model);
    EXPECT_EQ(frame->OrderByColumnCount(), 2);
    frame->ClearColumnOrderBy();
    EXPECT_EQ(frame->OrderByColumnCount(), 0);
}

TEST(FrameLimitQueryTest, TheRowsPerPageChoiceComesBackFromTheFormStorage)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"forms.ini"_s);
    QWidget window;
    TFrameLimitQuery* frame = TFrameLimitQuery::CreateFrame(&window, {});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->StorageKey(), frame->objectName() + u"_editView_ItemIndex"_s);

    // Nothing stored yet: every row.
    TFormStorage storage(u"fmPendingRows"_s, ini);
    frame->RestoreFormStorage(storage);
    EXPECT_TRUE(frame->SelectedAllItem());

    ChooseRowsPerPage(*frame, u"100"_s);
    frame->SaveFormStorage(storage);
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat)
                  .value(u"fmPendingRows/"_s + frame->StorageKey())
                  .toInt(),
        2);
    TFrameLimitQuery* again = TFrameLimitQuery::CreateFrame(&window, {});
    again->setObjectName(frame->objectName());
    TFormStorage reread(u"fmPendingRows"_s, ini);
    again->RestoreFormStorage(reread);
    EXPECT_EQ(again->RowsPerPage(), 100);

    // A negative index stored gives the first choice.
    QSettings(ini, QSettings::IniFormat).setValue(u"fmPendingRows/"_s + frame->StorageKey(), -3);
    again->RestoreFormStorage(reread);
    EXPECT_EQ(again->RowsPerPage(), 20);

    // SetFilterToAll chooses every row, reported or not.
    int reports = 0;
    again->SetOnChange([&](TFrameLimitQuery*) { ++reports; });
    again->SetFilterToAll(true);
    EXPECT_TRUE(again->SelectedAllItem());
    EXPECT_EQ(again->RowsPerPage(), 1);
    EXPECT_EQ(reports, 0);
    again->SetSelectedAllItem(false);
    again->SetFilterToAll(false);
    EXPECT_EQ(reports, 2);
}

}  // namespace
}  // namespace tb::test
