// The CSV dialect frame offscreen: what typed delimiters become, the warning
// of an unquoted export, and its settings through the ini, name=value and
// form storage forms.

#include "sources/ui/FrameDelimiter.h"

#include "settings/IniFile.h"
#include "sources/ui/SourceFramesTestSupport.h"
#include "ui/FormStorage.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tb {

namespace {

using sourcestest::OpenHintTexts;
using sourcestest::SourceFramesWindow;

// The window owns the frame, so the pointer is valid only until TearDown resets the window. The
// window is exposed before a test starts because keys, focus and visibility are checked on real
// widgets.
class FrameDelimiterTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Window.emplace(Ui);
        Frame = TFrameDelimiter::CreateFrame(Window.operator->());
        Window->layout()->addWidget(Frame);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        sourcestest::CloseHints();
        Window.reset();
        AppTest::TearDown();
    }
    // Goes through the box by keys, as a user would, instead of calling SetDelimiter. The old text
    // is deleted first, so an empty argument leaves the box empty.
    void Type(const QString& AText)
    {
        QLineEdit* edit = Frame->editDelimiter()->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, AText);
    }

    std::optional<SourceFramesWindow> Window;
    TFrameDelimiter* Frame = nullptr;
};

}  // namespace

TEST_F(FrameDelimiterTest, TypedDelimitersAreReadAsTheFileWillBeSplit)
{
    int changes = 0;
    // The handler changes the frame from inside its own notification. If that were announced too,
    // the handler would call itself without end.
    Frame->SetOnDelimetersChange([&] {
        ++changes;
        // A change made by the handler itself is not announced again.
        Frame->SetQuoteCharacter(QStringLiteral("'"));
    });
    // Blanks around the text are dropped and the first character counts, so "tab" gives "t" and "
    // ;; " gives ";". Only the written form "<Tab>", in any case, stands for the tab character.
    // With an empty box the delimiter stays empty although the summary names ";".
    const struct {
        const char* typed;
        const char* delimiter;
        const char* summary;
    } cases[] = {
        {"tab", "t", "Delimiter character used to separate fields data - [t]"},
        {"<TAB>", "\t", "Delimiter character used to separate fields data - [<Tab>]"},
        {" ;; ", ";", "Delimiter character used to separate fields data - [;]"},
        {"|", "|", "Delimiter character used to separate fields data - [|]"},
        {"", "", "Delimiter character used to separate fields data - [;]"},
    };
    for (const auto& c : cases) {
        Type(QString::fromLatin1(c.typed));
        EXPECT_EQ(Frame->Delimiter(), QString::fromLatin1(c.delimiter)) << c.typed;
        // The settings record must agree with the plain accessor after every change.
        EXPECT_EQ(Frame->DelimeterSetting().Delimiter, QString::fromLatin1(c.delimiter));
        QStringList summary;
        Frame->AddSettingListValue(summary);
        EXPECT_EQ(summary.value(0), QString::fromLatin1(c.summary)) << c.typed;
    }
    EXPECT_GT(changes, 0);
    // The handler refers to a local counter, and the frame lives on until TearDown, after that
    // local is gone.
    Frame->SetOnDelimetersChange({});

    // A blank delimiter is refused with the hint at its box; a tab set by a
    // caller shows as "<Tab>".
    EXPECT_FALSE(Frame->IsValideSettings(true));
    EXPECT_TRUE(OpenHintTexts().contains(QStringLiteral("Please enter required value")));
    Frame->SetDelimiter(QStringLiteral("\t"));
    EXPECT_EQ(Frame->editDelimiter()->currentText(), QStringLiteral("<Tab>"));
    EXPECT_TRUE(Frame->IsValideSettings(false));
    // With a delimiter in place, the quote string decides: the settings passed with the one set by
    // the handler and must fail once it is empty.
    Frame->SetQuoteCharacter(QString());
    EXPECT_FALSE(Frame->IsValideSettings(false));
}

// Goes through all four combinations of direction and quoting on one frame, so each case also
// checks the change from the one before.
TEST_F(FrameDelimiterTest, AnUnquotedExportIsWarnedOfAndAnImportNeverIs)
{
    const struct {
        bool exporting;
        bool quoted;
        bool warning;
    } cases[] = {
        {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        Frame->SetItIsExport(c.exporting);
        // A click toggles the box, so it is made only when the state differs from the wanted one.
        if (Frame->cbUseQuoteCharacter()->isChecked() != c.quoted)
            QTest::mouseClick(Frame->cbUseQuoteCharacter(), Qt::LeftButton);
        EXPECT_EQ(Frame->lcWarning()->isVisible(), c.warning) << c.exporting << c.quoted;
        EXPECT_EQ(Frame->editQuoteCharacter()->isEnabled(), c.quoted);
        // The names option belongs to imports only.
        EXPECT_EQ(Frame->cbFirstRowIsColumnNames()->isVisible(), !c.exporting);
    }
    QStringList summary;
    Frame->AddSettingListValue(summary);
    // The last case leaves an import with quoting on. The summary has exactly these three lines in
    // this order, with none for the column names option.
    EXPECT_EQ(summary,
        QStringList({QStringLiteral("Delimiter character used to separate fields data - [;]"),
            QStringLiteral("Quote string values with: - [True]"),
            QStringLiteral("Quote string - [\"]")}));
}

TEST_F(FrameDelimiterTest, StoredFormsGiveTheDialectBack)
{
    // The ini form keeps a tab as the character itself.
    Frame->SetDelimiter(QStringLiteral("\t"));
    // Together with the tab and the names option, this gives a dialect to store that the frame
    // must find again.
    Frame->SetUseQuote(false);
    Frame->SetIsFirstRowAsColumnNames(false);
    TTbIniFile ini;
    Frame->SaveSettingsToIni(ini);
    EXPECT_EQ(ini.ReadString(Frame->objectName(), QStringLiteral("editDelimiter"), {}),
        QStringLiteral("\t"));
    // Changes the delimiter and the quoting before loading, so that their return can only come
    // from the ini.
    Frame->SetDelimiter(QStringLiteral(","));
    Frame->SetUseQuote(true);
    Frame->LoadSettingsFromIni(ini);
    EXPECT_EQ(Frame->Delimiter(), QStringLiteral("\t"));
    EXPECT_FALSE(Frame->UseQuote());
    EXPECT_FALSE(Frame->IsFirstRowAsColumnNames());

    // The name=value form, and the comparison with the state remembered.
    QStringList lines;
    // Remembers the current state. IsSetingsWasChanged compares with it by value: another
    // delimiter counts as a change, and restoring the old one makes the frame count as unchanged
    // again.
    Frame->SaveSettignsStateForCompare();
    EXPECT_FALSE(Frame->IsSetingsWasChanged());
    Frame->AddFrameSettingsToStringList(lines);
    // Unlike the ini, this form writes a tab as "<Tab>", which reading has to turn back into the
    // character.
    EXPECT_TRUE(lines.contains(Frame->objectName() + QStringLiteral("_Delimiter=<Tab>")));
    EXPECT_TRUE(lines.contains(Frame->objectName() + QStringLiteral("_UseQuote=0")));
    Frame->SetDelimiter(QStringLiteral("|"));
    EXPECT_TRUE(Frame->IsSetingsWasChanged());
    Frame->RestoreFrameSettingsFromStringList(lines);
    EXPECT_EQ(Frame->Delimiter(), QStringLiteral("\t"));
    EXPECT_FALSE(Frame->IsSetingsWasChanged());

    // Form storage: a history entry comes back into the list; an empty
    // stored delimiter is the locale's list separator.
    Type(QStringLiteral("#"));
    TFormStorage storage(QStringLiteral("DialectTestWindow"));
    // Saves the typed "#" with the history of the box, where the new frames below must find it.
    Frame->SaveFormStorage(storage);
    const struct {
        const char* locale;
        const char* separator;
    } locales[] = {{"de_DE", ";"}, {"en_US", ","}};
    for (const auto& l : locales) {
        // Lasts for one round of the loop and has to be set before the frame restores its state,
        // because that is when the separator is looked up.
        const sourcestest::ScopedDefaultLocale locale(QString::fromLatin1(l.locale));
        // Empties only the stored delimiter and leaves the history entry as it was saved.
        storage.WriteValue(Frame->objectName() + QStringLiteral("_Delimiter"), QString());
        TFrameDelimiter* other = TFrameDelimiter::CreateFrame(Window.operator->());
        // The stored names begin with the frame's object name, so the second frame needs the same
        // name to find the entries.
        other->setObjectName(Frame->objectName());
        other->RestoreFormStorage(storage);
        EXPECT_EQ(other->Delimiter(), QString::fromLatin1(l.separator)) << l.locale;
        EXPECT_GE(other->editDelimiter()->findText(QStringLiteral("#")), 0);
        delete other;
    }
}

}  // namespace tb

namespace tb {

// Checks that the frame's size hint, passed up through two nested layouts, leaves room for the
// full warning text.
TEST_F(FrameDelimiterTest, AHostSizedToTheFrameShowsTheWholeWarning)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    auto* host = new QWidget(&page);
    new QVBoxLayout(host);
    TFrameDelimiter* frame = TFrameDelimiter::CreateFrame(host);
    host->layout()->addWidget(frame);
    // An export without quotes shows the warning. Both are set before the page is measured, so
    // that the size hint includes it.
    frame->SetItIsExport(true);
    frame->SetUseQuote(false);
    layout->addWidget(host);
    // The page gets exactly the size it asks for, so a hint that is too small shows up as a
    // clipped label.
    page.resize(page.sizeHint());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_GE(frame->lcWarning()->width(), frame->lcWarning()->sizeHint().width());
    EXPECT_GE(frame->lcWarning()->height(), frame->lcWarning()->sizeHint().height());
}

}  // namespace tb
