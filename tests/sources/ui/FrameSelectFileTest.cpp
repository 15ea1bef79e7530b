// The simple file frame offscreen: the checks of a name and a file, the
// file dialogs through the test's questions, and its history in the form
// storage.

#include "sources/ui/FrameSelectFile.h"

#include "sources/ui/SourceFramesTestSupport.h"
#include "ui/FormStorage.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

using sourcestest::SourceFramesWindow;

// Fixture for the simple file frame. Unlike the source frame's tests, these do not look at the
// focus, so the window is shown but not activated.
class FrameSelectFileTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Window.emplace(Ui);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        Window.reset();
        AppTest::TearDown();
    }
    // ASql picks the kind of files and ASave the direction, which decides whether the frame has
    // the open or the save button. The window owns the frame.
    TFrameSelectFile* Make(bool ASave, bool ASql)
    {
        TFrameSelectFile* frame = ASql
            ? TFrameSelectFile::CreateFrameSQL(Window.operator->(), ASave)
            : TFrameSelectFile::CreateFrameCSV(Window.operator->(), ASave);
        Window->layout()->addWidget(frame);
        frame->show();
        return frame;
    }

    std::optional<SourceFramesWindow> Window;
};

}  // namespace

// Checks the name first and the file second: a blank name gets one message, a missing file
// another, and an existing file none.
TEST_F(FrameSelectFileTest, ANameMustBeGivenAndTheFileToReadMustExist)
{
    TFrameSelectFile* frame = Make(false, true);
    EXPECT_TRUE(frame->btOpen()->isVisible());
    EXPECT_FALSE(frame->btSave()->isVisible());
    const QString existing = DataDir() + QStringLiteral("/backup.sql");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1;\n");
    }
    const QString missing = DataDir() + QStringLiteral("/missing.sql");
    const struct {
        QString name;
        bool exists;
        QString message;  // empty: none
    } cases[] = {
        {QStringLiteral("   "), false,
            QStringLiteral("File name is not specified.\nPlease, specify it")},
        {missing, false, QStringLiteral("File not found: [%1]").arg(missing)},
        {QStringLiteral("  ") + existing + QStringLiteral(" "), true, QString()},
    };
    for (const auto& c : cases) {
        frame->SetFileName(c.name);
        // The answer must be in place before the call, because a modal message would otherwise
        // wait for a user. A new object per row keeps the texts of that row apart.
        uitest::ScopedModalAnswers answers({QStringLiteral("OK")});
        EXPECT_EQ(frame->SelectedFileExist(), c.exists) << c.name.toStdString();
        // The mark on the label has to go both ways: two failing rows set it, and the last row,
        // whose name has spaces around it, must clear it again.
        EXPECT_EQ(frame->lbFileName()->property("required").toBool(), !c.exists);
        if (c.message.isEmpty())
            EXPECT_TRUE(answers.Texts.isEmpty());
        else
            EXPECT_TRUE(answers.Texts.value(0).contains(c.message))
                << answers.Texts.join(u'|').toStdString();
    }
    {
        frame->SetFileName(QStringLiteral(" "));
        uitest::ScopedModalAnswers answers({QStringLiteral("OK")});
        EXPECT_TRUE(frame->CheckIsEmpty());
        EXPECT_EQ(answers.Texts.size(), 1);
    }
    // The name is still a single space, which counts as empty, so the first call takes effect. The
    // second finds a name and leaves it alone.
    frame->SetFileNameIfEmpty(existing);
    EXPECT_EQ(frame->FileName(), existing);
    frame->SetFileNameIfEmpty(missing);
    EXPECT_EQ(frame->FileName(), existing);
    EXPECT_EQ(frame->FileDir(), DataDir());
}

// Looks at what the save dialog is given and at what becomes of its answer, using a scripted
// choice in place of a real dialog.
TEST_F(FrameSelectFileTest, TheDialogsStartWhereTheNameSaysAndFilterByKind)
{
    TFrameSelectFile* frame = Make(true, false);
    EXPECT_EQ(frame->DialogFilter(),
        QStringLiteral("CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|All files (*.*)|*.*"));
    EXPECT_EQ(
        frame->SQLFilter(), QStringLiteral("SQL script files (*.sql)|*.sql|All files (*.*)|*.*"));
    // The save dialog starts with the whole name when its folder exists,
    // else with the bare name; doubled backslashes are reduced.
    const struct {
        QString typed;
        QString offered;
    } cases[] = {
        {DataDir() + QStringLiteral("/export.csv"), DataDir() + QStringLiteral("/export.csv")},
        {QStringLiteral("/no/such/folder/export.csv"), QStringLiteral("export.csv")},
        {QStringLiteral("/no/such\\\\folder.csv"), QStringLiteral("such\\folder.csv")},
    };
    // In the last row the folder "/no" does not exist, so just the part after the last slash is
    // offered, and its two backslashes become one: such\folder.csv.
    for (const auto& c : cases) {
        Questions().saveFiles = {DataDir() + QStringLiteral("/out")};
        frame->SetFileName(c.typed);
        QTest::mouseClick(frame->btSave(), Qt::LeftButton);
        const auto asked = Questions().asked(QStringLiteral("PickSaveFile"));
        ASSERT_FALSE(asked.isEmpty());
        // Questions from earlier rows stay in the list, so the last one belongs to this click. The
        // caption|pattern pairs of the filter arrive in Qt's form, separated by two semicolons.
        EXPECT_EQ(asked.last().arguments.value(1), c.offered);
        EXPECT_EQ(asked.last().arguments.value(2),
            QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*.*)"));
        // A chosen name without an extension gets the default one.
        EXPECT_EQ(frame->FileName(), DataDir() + QStringLiteral("/out.csv"));
    }
}

// Covers both ends of the history: a storage without an entry must not wipe the list, and a long
// history is cut to 30 names.
TEST_F(FrameSelectFileTest, TheHistoryIsStoredAndABlankOneKeepsTheList)
{
    TFrameSelectFile* frame = Make(false, false);
    frame->editFileName()->addItems({QStringLiteral("/designed/one.csv")});
    TFormStorage empty(QStringLiteral("SelectFileEmptyStorage"));
    frame->RestoreFormStorage(empty);
    EXPECT_EQ(frame->editFileName()->count(), 1);
    EXPECT_EQ(frame->editFileName()->itemText(0), QStringLiteral("/designed/one.csv"));

    TFormStorage storage(QStringLiteral("SelectFileStorage"));
    // The designed entry and the names 0 to 30 make 32, two more than are kept. The designed one
    // and /prices/0.csv drop out, so the list runs from 1 to 30.
    for (int i = 0; i < 31; ++i) {
        frame->SetFileName(QStringLiteral("/prices/%1.csv").arg(i));
        frame->SaveFormStorage(storage);
    }
    TFrameSelectFile* other = Make(false, false);
    // Stored values are found by the frame's object name, so the second frame has to bear the same
    // one.
    other->setObjectName(frame->objectName());
    other->RestoreFormStorage(storage);
    EXPECT_EQ(other->FileName(), QStringLiteral("/prices/30.csv"));
    ASSERT_EQ(other->editFileName()->count(), 30);
    // The oldest went first: the designed entry and the first path.
    EXPECT_EQ(other->editFileName()->itemText(0), QStringLiteral("/prices/1.csv"));
    EXPECT_EQ(other->editFileName()->itemText(29), QStringLiteral("/prices/30.csv"));
}

}  // namespace tb
