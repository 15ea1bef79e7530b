// The SSH key frame as a user meets it: "Not Loaded" in red until a key is
// there, "Loaded" in green with the key file's name as its hint, the clear
// button only while a key is loaded and only after a yes, a key file picked
// by the button or by a click on the label; the change event runs once per
// change, and the key text never reaches a log.

#include "ConnSetupFrameTestSupport.h"

#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "support/SshKeyFiles.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

namespace tb::connsetuptest {

namespace {

class FrameSSHPrivateKeyTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        Parent = Panel();
        Frame = TFrameSSHPrivateKey::CreateFrame(Page.get(), Parent);
        ASSERT_NE(Frame, nullptr);
        Frame->OnChange = [this](TFrameSSHPrivateKey*) { ++Changes; };
        Show();
    }
    bool ShowsLoaded() const
    {
        const QLabel* label = Frame->lPrivateKey();
        if (label->text() == QLatin1String("Loaded")) {
            EXPECT_TRUE(label->styleSheet().contains(QLatin1String("#1a7f1a"))) << "green";
            EXPECT_TRUE(Frame->bClearKey()->isEnabled());
            return true;
        }
        EXPECT_EQ(label->text(), QStringLiteral("Not Loaded"));
        EXPECT_TRUE(label->styleSheet().contains(QLatin1String("#c00000"))) << "red";
        EXPECT_FALSE(Frame->bClearKey()->isEnabled());
        return false;
    }
    // Clicks the clear button and answers its question.
    QString Clear(const QString& AAnswer)
    {
        uitest::ScopedModalAnswers answers({AAnswer});
        QTest::mouseClick(Frame->bClearKey(), Qt::LeftButton);
        return answers.Texts.join(u'\n');
    }

    QWidget* Parent = nullptr;
    TFrameSSHPrivateKey* Frame = nullptr;
    int Changes = 0;
};

TEST_F(FrameSSHPrivateKeyTest, LoadedOrNotLoadedAndClearedAfterAYes)
{
    EXPECT_GE(Parent->minimumWidth(), 280);
    EXPECT_GE(Parent->minimumHeight(), 25);
    EXPECT_FALSE(ShowsLoaded());
    EXPECT_EQ(Frame->bLoadPrivateKey()->text(), QStringLiteral("Load Key From File"));
    EXPECT_EQ(
        Frame->bLoadPrivateKey()->toolTip(), QStringLiteral("Private key file for authentication"));
    EXPECT_EQ(Frame->bClearKey()->toolTip(), QStringLiteral("Clear loaded key from settings"));

    const QString key = QStringLiteral("line one\r\nline two\r\nline three\r\n#KEYNAME:id_rsa");
    Frame->SetPrivateKey(key);
    EXPECT_TRUE(ShowsLoaded());
    EXPECT_EQ(Frame->lPrivateKey()->toolTip(), QStringLiteral("id_rsa"));
    Frame->SetPrivateKey(key);
    EXPECT_EQ(Changes, 1) << "the same key twice is one change";
    EXPECT_EQ(Frame->lPrivateKey()->toolTip(), QStringLiteral("id_rsa"));

    EXPECT_TRUE(Clear(QStringLiteral("No")).contains(QStringLiteral("Are you sure?")));
    EXPECT_EQ(Frame->PrivateKey(), key);
    EXPECT_EQ(Changes, 1);
    Clear(QStringLiteral("Yes"));
    EXPECT_TRUE(Frame->PrivateKey().isEmpty());
    EXPECT_FALSE(ShowsLoaded());
    EXPECT_TRUE(Frame->lPrivateKey()->toolTip().isEmpty());
    EXPECT_EQ(Changes, 2);

    // A key without a file name; blanks are no key.
    Frame->SetPrivateKey(QStringLiteral("pasted key"));
    EXPECT_TRUE(ShowsLoaded());
    EXPECT_TRUE(Frame->lPrivateKey()->toolTip().isEmpty());
    Frame->SetPrivateKey(QStringLiteral(" \r\n "));
    EXPECT_FALSE(ShowsLoaded());
    EXPECT_EQ(Changes, 4);
}

TEST_F(FrameSSHPrivateKeyTest, AKeyFileIsPickedByTheButtonOrByTheLabel)
{
    QTemporaryDir keys;
    const QString file = test::MakeSshKeyFile(keys.path(), QStringLiteral("id_frame"));
    ASSERT_FALSE(file.isEmpty());
    QString answer = file;
    Frame->KeyFileChooser = [&answer](const QString&) { return answer; };
    QTest::mouseClick(Frame->bLoadPrivateKey(), Qt::LeftButton);
    EXPECT_TRUE(ShowsLoaded());
    EXPECT_EQ(Frame->lPrivateKey()->toolTip(), QStringLiteral("id_frame"));
    EXPECT_TRUE(Frame->PrivateKey().endsWith(QStringLiteral("#KEYNAME:id_frame")));
    EXPECT_EQ(Changes, 1);
    const QString loaded = Frame->PrivateKey();

    // Nothing chosen from the label: the key stays.
    answer.clear();
    QTest::mouseClick(Frame->lPrivateKey(), Qt::LeftButton);
    EXPECT_EQ(Frame->PrivateKey(), loaded);
    EXPECT_EQ(Changes, 1);
    // Another key from the label.
    answer = test::MakeSshKeyFile(keys.path(), QStringLiteral("id_other"));
    QTest::mouseClick(Frame->lPrivateKey(), Qt::LeftButton);
    EXPECT_EQ(Frame->lPrivateKey()->toolTip(), QStringLiteral("id_other"));
    EXPECT_EQ(Changes, 2);

    const QString logged = Logged();
    EXPECT_TRUE(logged.contains(QStringLiteral("id_other"))) << logged.toStdString();
    for (const QString& text : {loaded, Frame->PrivateKey()})
        EXPECT_FALSE(logged.contains(text.section(u'\n', 1, 1).trimmed()))
            << "no key text in the log";
}

}  // namespace

}  // namespace tb::connsetuptest
