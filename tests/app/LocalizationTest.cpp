// Interface languages: the ".lng" files of the languages folder are listed,
// a switch re-translates open windows (and back), the choice is stored in
// "CurrentAppLanguage" and restored at the next start, and a translation
// whose placeholders differ from the program's text is refused for that
// text only.

#include "AppTestSupport.h"

#include "app/LocalizationManager.h"

#include <QtGui/QAction>
#include <QtWidgets/QPushButton>

#include <memory>

namespace tb {

namespace {

// ASSERT_TRUE needs a function that returns void, and it leaves just this helper. If the file
// can't be opened the test is marked as failed, but the caller carries on. The bytes are written
// as given, so the encoding and the line ends are up to the caller.
void WriteFile(const QString& APath, const QByteArray& AText)
{
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AText);
}

// Gives each test a folder with four files and a manager pointed at it. The tests call
// RescanLanguages or Initialize themselves before they work with the languages, and those that
// need further managers build them on the same Folder.
class LocalizationTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Folder = DataDir() + QStringLiteral("/Languages");
        QDir().mkpath(Folder);
        // The literal is split after \x9c because a hex escape takes in each hex digit that
        // follows: the "be" of "bernehmen" would otherwise become part of it. "\\n" in acRun.Hint
        // puts a backslash and an "n" into the file, not a line break. cvBroken carries "%s" on
        // purpose, for the placeholder test.
        WriteFile(Folder + QStringLiteral("/Deutsch.lng"),
            "; a translation of our own\n"
            "LANGID=1031\n"
            "LastModified=2026-11-02 9:05:00\n"
            "[fmProbe]\n"
            "Caption=Probefenster\n"
            "btnApply.Caption=\xc3\x9c"
            "bernehmen\n"
            "acRun.Caption=Ausf\xc3\xbchren\n"
            "acRun.Hint=F\xc3\xbchrt die Abfrage aus\\nsofort\n"
            "[$CONSTANTS]\n"
            "cvOrderAdded=Bestellung angelegt: ID %d\n"
            "cvItemsOf=%2 von %1 Artikeln\n"
            "cvBroken=Fehler: %s\n");
        // UTF-16 with its byte-order mark, as some editors save.
        const QString polish =
            QStringLiteral("LANGID=1045\r\n[fmProbe]\r\nCaption=Okno pr\u00f3bne\r\n");
        // The length 2 is given so that exactly the two mark bytes are taken. FF FE announces
        // little-endian text, while utf16() hands out code units in the byte order of the machine,
        // so the two agree on little-endian hosts. size() counts 16-bit units, hence the doubling
        // to get bytes.
        QByteArray utf16("\xff\xfe", 2);
        utf16 += QByteArray(reinterpret_cast<const char*>(polish.utf16()), polish.size() * 2);
        WriteFile(Folder + QStringLiteral("/Polski.lng"), utf16);
        // Two files the list must leave out: this one has the right ending but no LANGID line, the
        // next has a LANGID but ends in ".txt".
        WriteFile(Folder + QStringLiteral("/Broken.lng"), "no language id here\n");
        WriteFile(Folder + QStringLiteral("/notes.txt"), "LANGID=1040\n");
        Manager = std::make_unique<TTbLocalizationManager>();
        Manager->SetLanguagesDir(Folder);
    }
    void TearDown() override
    {
        // Reverse of the order in SetUp: the manager goes while everything the base fixture set up
        // still stands.
        Manager.reset();
        AppTest::TearDown();
    }
    QString Folder;
    std::unique_ptr<TTbLocalizationManager> Manager;
};

// A window whose object names are the keys of the language files: "fmProbe" is the section,
// "btnApply.Caption" the button's text, "acRun.Hint" the action's tooltip. Renaming an object here
// cuts it off from its translation. Form owns the button and the action through Qt's parent link,
// so the two raw pointers live as long as the struct.
struct TProbeWindow {
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    QPushButton* Apply = nullptr;
    QAction* Run = nullptr;
    TProbeWindow()
    {
        Form->setObjectName(QStringLiteral("fmProbe"));
        Form->setWindowTitle(QStringLiteral("Probe window"));
        Apply = new QPushButton(QStringLiteral("Apply"), Form.get());
        Apply->setObjectName(QStringLiteral("btnApply"));
        Run = new QAction(QStringLiteral("Run"), Form.get());
        Run->setObjectName(QStringLiteral("acRun"));
        Run->setToolTip(QStringLiteral("Runs the query"));
    }
};

}  // namespace

TEST_F(LocalizationTest, TheLanguageFilesOfTheFolderAreListedAfterTheBuiltInLanguage)
{
    Manager->RescanLanguages();
    QStringList names;
    Manager->FillLanguagesList(names);
    EXPECT_EQ(names,
        (QStringList{
            QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Polski")}));
    int others = 0;
    // Having this handler set is what adds the extra entry: the list filled before it held exactly
    // the three languages. That puts the entry at index 3, after English 0, Deutsch 1 and Polski
    // 2.
    Manager->OnShowOtherLanguages = [&others] { ++others; };
    Manager->FillLanguagesList(names);
    EXPECT_EQ(names.last(), QStringLiteral("Other languages..."));
    // The entry after the last language opens the language page instead.
    Manager->SetCurrentLangIndex(3);
    EXPECT_EQ(others, 1);
    // Choosing the extra entry calls the handler and leaves the language as it was.
    EXPECT_EQ(Manager->GetCurrentLangId(), TTbLocalizationManager::kBuiltInLangId);

    TLanguageFile file;
    ASSERT_TRUE(file.Load(Folder + QStringLiteral("/Deutsch.lng")));
    EXPECT_EQ(file.LangId, 1031);
    // The hour in the file has one digit, "9:05:00", so the parser must not insist on two.
    EXPECT_EQ(file.LastModified, QDateTime(QDate(2026, 11, 2), QTime(9, 5, 0)));
}

TEST_F(LocalizationTest, ASwitchReTranslatesAnOpenWindowAndStoresTheChoice)
{
    TProbeWindow probe;
    probe.Form->show();
    QApplication::processEvents();
    Manager->RescanLanguages();
    int changed = 0;
    // Counts real switches: German makes 1, Polish 2, the return to English 3. The repeated choice
    // of English at the end must leave it at 3.
    Manager->CurrLangChangedNotif().AddEvent(
        TNotifyEvent::FromFunction(nullptr, [&changed](QObject*) { ++changed; }));

    Manager->SetCurrentLangIndex(1);
    EXPECT_EQ(Manager->GetCurrentLangId(), 1031);
    EXPECT_EQ(Manager->GetCurrentLangName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(probe.Form->windowTitle(), QStringLiteral("Probefenster"));
    EXPECT_EQ(probe.Apply->text(), QStringLiteral("\u00dcbernehmen"));
    EXPECT_EQ(probe.Run->text(), QStringLiteral("Ausf\u00fchren"));
    // The two characters "\n" of the file have become a real line break.
    EXPECT_EQ(probe.Run->toolTip(), QStringLiteral("F\u00fchrt die Abfrage aus\nsofort"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("CurrentAppLanguage")),
        QStringLiteral("Deutsch"));

    // A window opened later comes up in the language.
    TProbeWindow later;
    later.Form->show();
    QApplication::processEvents();
    EXPECT_EQ(later.Form->windowTitle(), QStringLiteral("Probefenster"));

    // Polish has only the title: the rest falls back to the program's texts.
    Manager->SetCurrentLangId(1045);
    EXPECT_EQ(probe.Form->windowTitle(), QStringLiteral("Okno pr\u00f3bne"));
    // The button read "Übernehmen" just before this switch. Getting "Apply" back shows that the
    // fallback is the program's original text and not whatever the window showed last.
    EXPECT_EQ(probe.Apply->text(), QStringLiteral("Apply"));
    Manager->SetCurrentLangId(TTbLocalizationManager::kBuiltInLangId);
    EXPECT_EQ(probe.Form->windowTitle(), QStringLiteral("Probe window"));
    EXPECT_EQ(probe.Run->toolTip(), QStringLiteral("Runs the query"));
    EXPECT_EQ(ManagerSettings().GetSettings(QStringLiteral("CurrentAppLanguage")),
        QStringLiteral("English"));
    EXPECT_EQ(changed, 3);
    // The same language again changes nothing.
    Manager->SetCurrentLangId(TTbLocalizationManager::kBuiltInLangId);
    EXPECT_EQ(changed, 3);
}

TEST_F(LocalizationTest, TheStoredChoiceComesBackAtStartWithoutBeingStoredAgain)
{
    {
        TTbLocalizationManager first;
        first.SetLanguagesDir(Folder);
        first.Initialize();
        EXPECT_EQ(first.GetCurrentLangId(), TTbLocalizationManager::kBuiltInLangId);
        // Starting in the built-in language must leave the key absent, so that a profile without a
        // choice stays distinguishable from one where English was picked.
        EXPECT_FALSE(ManagerSettings().ValuePresent(QStringLiteral("CurrentAppLanguage")))
            << "the start language is not stored";
    }
    ManagerSettings().SetSettings(QStringLiteral("CurrentAppLanguage"), QStringLiteral("Deutsch"));
    // No RescanLanguages comes first here: Initialize has to find the language files itself before
    // it can match the stored name.
    Manager->Initialize();
    EXPECT_EQ(Manager->GetCurrentLangId(), 1031);
    EXPECT_FALSE(Manager->IsInitializing());
    // A stored language whose file is gone leaves the built-in one.
    ManagerSettings().SetSettings(QStringLiteral("CurrentAppLanguage"), QStringLiteral("Klingon"));
    TTbLocalizationManager third;
    third.SetLanguagesDir(Folder);
    third.Initialize();
    EXPECT_EQ(third.GetCurrentLangId(), TTbLocalizationManager::kBuiltInLangId);
}

TEST_F(LocalizationTest, ATranslationWithOtherPlaceholdersIsRefusedForThatTextOnly)
{
    Manager->RescanLanguages();
    Manager->SetCurrentLangId(1031);
    const QString constants = QStringLiteral("$CONSTANTS");
    // The third argument is the program's own text. It serves as the yardstick for the
    // placeholders and as the result when the translation is refused.
    EXPECT_EQ(Manager->Translate(constants, QStringLiteral("cvOrderAdded"),
                  QStringLiteral("Order was created: ID %d")),
        QStringLiteral("Bestellung angelegt: ID %d"));
    // Numbered placeholders may change their order.
    EXPECT_EQ(Manager->Translate(
                  constants, QStringLiteral("cvItemsOf"), QStringLiteral("%1 of %2 items")),
        QStringLiteral("%2 von %1 Artikeln"));
    // "%s" where the program formats a number: the program's text stays.
    EXPECT_EQ(Manager->Translate(
                  constants, QStringLiteral("cvBroken"), QStringLiteral("Failed products: %d")),
        QStringLiteral("Failed products: %d"));
    // The refusal of cvBroken must also leave a line in the log under the method's name.
    EXPECT_FALSE(Services->LinesOf(QStringLiteral("TTbLocalizationManager.Translate")).isEmpty());

    struct TCase {
        const char* BuiltIn;
        const char* Translated;
        bool Same;
    };
    // Printf-style placeholders are filled in order, so "%d: %s" for "%s: %d" would hand each
    // argument to the wrong format. Numbered ones may swap, but "%1 und %1" loses %2. "%%" is a
    // literal percent sign and no placeholder, which is why "fertig" may drop it. A placeholder
    // added to a plain text is refused too, as no argument would be there for it.
    for (const TCase& c : {TCase{"ID %d", "Nr. %d", true}, TCase{"%s: %d", "%s - %d", true},
             TCase{"%s: %d", "%d: %s", false}, TCase{"%d", "%d %d", false},
             TCase{"100%% done", "fertig", true}, TCase{"%1 and %2", "%2 und %1", true},
             TCase{"%1 and %2", "%1 und %1", false}, TCase{"%.2f EUR", "%.2f EUR", true},
             TCase{"plain", "%s", false}})
        EXPECT_EQ(TTbLocalizationManager::SamePlaceholders(
                      QString::fromUtf8(c.BuiltIn), QString::fromUtf8(c.Translated)),
            c.Same)
            << c.BuiltIn << " / " << c.Translated;
}

}  // namespace tb
