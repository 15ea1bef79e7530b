// The language page: without the translation library it lists the
// installed languages only (the active one marked); offered languages are
// merged by name; activating an installed language switches to it.

#include "AppTestSupport.h"

#include "app/FrameLocalization.h"
#include "app/LocalizationManager.h"

#include <QtWidgets/QTreeWidget>

namespace tb {

// Takes the page through a scan, a merge and an activation, using a folder with a single language
// file and a library path that does not exist. The manager is shared, so the test first makes the
// built-in language current and at the end puts back that language and an empty folder.
TEST_F(AppTest, TheLanguagePageListsInstalledLanguagesMergesOfferedOnesAndActivates)
{
    const QString folder = DataDir() + QStringLiteral("/Languages");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/Deutsch.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("LANGID=1031\nLastModified=2026-10-01 8:00:00\n[fmX]\nCaption=X\n");
    file.close();
    TTbLocalizationManager& manager = LocalizationManager();
    manager.SetLanguagesDir(folder);
    manager.RescanLanguages();
    manager.SetCurrentLangId(TTbLocalizationManager::kBuiltInLangId);
    TTranslationLibrary::LibraryPath() = Dir.path() + QStringLiteral("/no-such-library.so");

    TFrameLocalization frame;
    frame.PrepareInstalledLangs();
    // The list comes from a worker thread, so the rows and the log entry can be checked only after
    // this wait.
    frame.WaitForLanguageList();
    ASSERT_EQ(frame.Rows().size(), 2);
    EXPECT_EQ(frame.Rows()[0].Name, QStringLiteral("English"));
    EXPECT_EQ(frame.Rows()[0].Status, 0);
    EXPECT_EQ(frame.Rows()[0].TranslatedProgress, 100);
    // Status 0 marks the active language, 1 an installed one and 2 one that is only offered. A
    // progress of -1 stands until an offer brings a figure.
    EXPECT_EQ(frame.Rows()[1].Status, 1);
    EXPECT_EQ(frame.Rows()[1].TranslatedProgress, -1);
    EXPECT_FALSE(Services->LinesOf(QStringLiteral("TGetLangListThread.Execute")).isEmpty())
        << "a missing library is logged";

    // The name deutsch matches the installed Deutsch regardless of case, so three offers add only
    // two rows and 2 becomes 4.
    frame.MergeOfferedLanguages({
        QStringLiteral("\"name=deutsch\",\"code=de\",\"phrases=900\",\"translated_progress=100\""),
        QStringLiteral(
            "\"name=Polski\",\"code=pl\",\"translated_progress=60\",\"approved_progress=x\""),
        QStringLiteral("\"name=Suomi\",\"code=fi\",\"translated_progress=0\""),
    });
    ASSERT_EQ(frame.Rows().size(), 4);
    EXPECT_EQ(frame.Rows()[1].Code, QStringLiteral("de"));
    EXPECT_EQ(frame.Rows()[1].Status, 1) << "merged into the installed row";
    EXPECT_TRUE(frame.Rows()[1].CrowdinLink.isEmpty()) << "fully translated: no link";
    EXPECT_EQ(frame.Rows()[2].Status, 2);
    // The offer carried x here, which is not a number and is read as 0.
    EXPECT_EQ(frame.Rows()[2].ApprovedProgress, 0);
    EXPECT_TRUE(frame.Rows()[2].CrowdinLink.endsWith(QStringLiteral("/pl")));
    frame.SelectRow(3);
    EXPECT_FALSE(frame.CanActivate()) << "a language with nothing translated";

    frame.SelectRow(1);
    ASSERT_TRUE(frame.CanActivate());
    frame.ActivateSelectedLanguage();
    // The id comes from the LANGID line of the file written above. Activation also swaps the
    // statuses of the two installed rows.
    EXPECT_EQ(manager.GetCurrentLangId(), 1031);
    EXPECT_EQ(frame.Rows()[1].Status, 0);
    EXPECT_EQ(frame.Rows()[0].Status, 1);
    manager.SetCurrentLangId(TTbLocalizationManager::kBuiltInLangId);
    manager.SetLanguagesDir({});
    manager.RescanLanguages();
}

}  // namespace tb
