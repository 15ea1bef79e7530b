// The program's own answers to its questions: the shop-image picker keeps
// only files inside the shop's image folder, and a question whose dialog
// lives in a library that registered none answers "nothing".

#include "AppTestSupport.h"

#include "app/UiServices.h"
#include "settings/ConfigItem.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QFileDialog>

namespace tb {

namespace {

class DialogQuestionsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        TConfigItem* profile = ManagerSettings().AddConfigItem(QStringLiteral("shop"));
        ManagerSettings().SetCurrentConfigName(profile->Name());
        profile->SetCustomSetting(QStringLiteral("LocalImageFolder"), ImageFolder());
        for (const QString& file : {ImageFolder() + QStringLiteral("/catalog/a.jpg"),
                 Home() + QStringLiteral("/images-other/b.jpg")}) {
            QDir().mkpath(QFileInfo(file).path());
            QFile picture(file);
            ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        }
    }
    QString ImageFolder() const { return Home() + QStringLiteral("/images"); }
};

TEST_F(DialogQuestionsTest, TheShopImagePickerKeepsOnlyFilesInsideTheShopsImageFolder)
{
    struct Case {
        const char* name;
        QString chosen;  // empty: the dialog is cancelled
        QString expected;
    };
    const QList<Case> cases = {
        {"inside", ImageFolder() + QStringLiteral("/catalog/a.jpg"),
            QStringLiteral("catalog/a.jpg")},
        // Its name starts like the image folder's, but it is another folder.
        {"beside", Home() + QStringLiteral("/images-other/b.jpg"), QString()},
        {"cancelled", QString(), QString()},
    };
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool shown = false;
        WhenModal([&](QWidget* AModal) {
            auto* dialog = qobject_cast<QFileDialog*>(AModal);
            shown = dialog != nullptr;
            if (!dialog) {
                AModal->close();
                return;
            }
            if (c.chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(c.chosen);
            static_cast<QDialog*>(dialog)->accept();  // the button's slot
        });
        EXPECT_EQ(questions->PickShopImage(nullptr), c.expected);
        EXPECT_TRUE(shown);
    }
}

TEST_F(DialogQuestionsTest, AQuestionWithoutItsDialogAnswersNothingAndSaysSoInTheLog)
{
    RegisterQuestionDialogs({});
    const std::unique_ptr<IUiQuestions> questions = MakeDialogQuestions();
    EXPECT_EQ(questions->AskDropOption(nullptr), doNone);
    EXPECT_TRUE(questions->PickProducts(nullptr, {42}).isEmpty());
    const QString log = MainLog();
    EXPECT_EQ(log.count(QStringLiteral("The dialog of this question is not available")), 2)
        << log.toStdString();
}

}  // namespace

}  // namespace tb
