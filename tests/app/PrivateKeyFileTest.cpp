// The SSH settings' key loader as a user meets it: a passphrase-protected
// key with a wrong and then the right passphrase, a cancelled passphrase, a
// file that is no private key, an unprotected key; the profile's key text
// changes only when a key was loaded, and no log holds the key or passphrase.

#include "AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/PrivateKeyFile.h"
#include "app/StringDialog.h"
#include "platform/ssh/SshKey.h"
#include "support/SshKeyFiles.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <libssh/libssh.h>

namespace tb {

namespace {

// The chooser from Choose() stands in for the file dialog, so a test fixes the answer and can
// check the folder that was offered. GoogleTest builds a new fixture for each test, so Keys and
// StartFolders start out empty each time and the key files go with the fixture.
class PrivateKeyFileTest : public AppTest {
protected:
    // A chooser that answers APath and remembers where it was asked to start.
    TKeyFileChooser Choose(const QString& APath)
    {
        // The path is held by value, so a temporary may be passed in. The fixture is held by
        // pointer, so the chooser must not be used after the test has ended.
        return [this, APath](const QString& AStartFolder) {
            StartFolders << AStartFolder;
            return APath;
        };
    }
    QString LastFolder() const
    {
        return ManagerSettings().GetSettings(QStringLiteral("LastOpenDialogPath"));
    }
    // Every text that could hold a secret: the log files and the log lines
    // the services received.
    QString EverythingLogged()
    {
        // MainLog() runs before the lock is taken; Lines is then read under Services->Lock, which
        // is held until the return.
        QString text = MainLog();
        QMutexLocker lock(&Services->Lock);
        for (const TLoggedLine& line : std::as_const(Services->Lines))
            text += line.Method + QLatin1Char(' ') + line.Text + QLatin1Char('\n');
        return text;
    }

    QTemporaryDir Keys;
    QStringList StartFolders;
};

// The log is searched for this exact text, so it must be something no ordinary log line contains.
const QString kPassphrase = QStringLiteral("tr0ub4dor&3");

}  // namespace

TEST_F(PrivateKeyFileTest, ProtectedKeyAsksUntilThePassphraseOpensIt)
{
    const QString path =
        tb::test::MakeSshKeyFile(Keys.path(), QStringLiteral("shop_key"), kPassphrase);
    ASSERT_FALSE(path.isEmpty()) << "ssh-keygen failed";
    // This differs from the key's folder, so the checks below can tell the folder offered to the
    // chooser from the one stored after the load.
    ManagerSettings().SetSettings(QStringLiteral("LastOpenDialogPath"), QStringLiteral("/srv/old"));
    auto seen = std::make_shared<QStringList>();
    // The handler is set before the load because the load does not return until the question is
    // answered. What it sees goes into a shared list that the test body reads afterwards.
    WhenModal([seen](QWidget* modal) {
        auto* dialog = qobject_cast<TfmStringDialog*>(modal);
        // A failed ASSERT in here leaves only the handler, not the test; the size check after the
        // load then stops the test before it indexes the list.
        ASSERT_NE(dialog, nullptr);
        *seen << dialog->lciEditValue()->text();
        EXPECT_EQ(dialog->FieldNameTE()->echoMode(), QLineEdit::Password);
        dialog->FieldNameTE()->setText(QStringLiteral("wrong"));
        dialog->bbOk()->click();
        EXPECT_TRUE(dialog->isVisible()) << "a wrong passphrase keeps the question open";
        for (TBalloonHint* hint : THintController::Instance().OpenHints())
            *seen << hint->Header() << hint->Text();
        THintController::Instance().CloseAll();
        dialog->FieldNameTE()->setText(kPassphrase);
        dialog->bbOk()->click();
    });
    QString text = QStringLiteral("old key text");
    EXPECT_EQ(SelectAndLoadPrivateKeyFromFile(text, Choose(path)), TKeyFileChoice::Loaded);
    ASSERT_GE(seen->size(), 3);
    EXPECT_TRUE(seen->at(0).contains(QLatin1String("Key passphrase"))) << seen->at(0).toStdString();
    // Entry 0 is the prompt; the rest must be exactly one header and one text. A second balloon,
    // or one shown for the right passphrase too, would lengthen the list and fail here.
    EXPECT_EQ(seen->mid(1),
        (QStringList{QStringLiteral("Load Key Error"),
            QStringLiteral("Invalid passphrase or key is broken")}));
    // One entry means the file was chosen once: the wrong passphrase repeated the passphrase
    // question, not the choice of a file.
    EXPECT_EQ(StartFolders, QStringList{QStringLiteral("/srv/old")});
    EXPECT_EQ(LastFolder(), Keys.path());
    EXPECT_EQ(TSshKey::keyNameOf(text), QStringLiteral("shop_key"));
    // No passphrase is passed here, so a valid key shows that the profile text holds it
    // unencrypted.
    const TSshKey stored = TSshKey::loadFromString(text);
    EXPECT_TRUE(stored.isValid()) << "the stored key opens without the passphrase";

    const QString logged = EverythingLogged();
    // Finding this line proves that the log text was really collected; without it the absence
    // checks below would also pass on an empty log.
    EXPECT_TRUE(logged.contains(QLatin1String("Private key loaded from shop_key")));
    EXPECT_FALSE(logged.contains(kPassphrase));
    EXPECT_FALSE(logged.contains(QLatin1String("wrong")));
    // Section 1 is the second line, the first one after the header line that opens the key text;
    // trimming drops the carriage return left by the split at the line feed.
    const QString keyBody = text.section(QLatin1Char('\n'), 1, 1).trimmed();
    // An empty string is contained in every text and a very short one could match by chance, so
    // the search needs a line of real length.
    ASSERT_GT(keyBody.size(), 20);
    EXPECT_FALSE(logged.contains(keyBody)) << "no line of the key is logged";
}

TEST_F(PrivateKeyFileTest, TheStoredKeyStaysWhenNothingUsableWasChosen)
{
    const QString locked =
        tb::test::MakeSshKeyFile(Keys.path(), QStringLiteral("locked"), kPassphrase);
    ASSERT_FALSE(locked.isEmpty());
    QFile notes(Keys.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a key\n");
    // Closing flushes the text to disk before the loader opens the file by name.
    notes.close();

    // The passphrase question cancelled.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfmStringDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->BitBtn2()->click();
    });
    QString text = QStringLiteral("old key text");
    // Cancelling counts as Unchanged, the same result as choosing no file; Refused is kept for a
    // file that was read and turned down.
    EXPECT_EQ(SelectAndLoadPrivateKeyFromFile(text, Choose(locked)), TKeyFileChoice::Unchanged);
    EXPECT_EQ(text, QStringLiteral("old key text"));

    // A public key and a file of notes: the reason is shown, nothing asked.
    for (const QString& path : {locked + QStringLiteral(".pub"), notes.fileName()}) {
        // Each file gets its own text, so a message shown for the first cannot satisfy the checks
        // for the second.
        auto shown = std::make_shared<QString>();
        WhenModal([shown](QWidget* modal) {
            EXPECT_EQ(qobject_cast<TfmStringDialog*>(modal), nullptr) << "no passphrase question";
            for (QLabel* label : modal->findChildren<QLabel*>())
                *shown += label->text() + QLatin1Char('\n');
            modal->close();
        });
        EXPECT_EQ(SelectAndLoadPrivateKeyFromFile(text, Choose(path)), TKeyFileChoice::Refused);
        EXPECT_EQ(text, QStringLiteral("old key text"));
        EXPECT_TRUE(shown->contains(QFileInfo(path).fileName())) << shown->toStdString();
        // Either wording is accepted for both files; the test does not pin down which file gets
        // which reason.
        EXPECT_TRUE(shown->contains(QLatin1String("public key"))
            || shown->contains(QLatin1String("holds no private key")))
            << shown->toStdString();
    }

    // No file, or one that is gone: nothing happens, the folder is kept.
    ManagerSettings().SetSettings(QStringLiteral("LastOpenDialogPath"), QStringLiteral("/srv/old"));
    // The empty path is a chooser closed without a choice; "gone" is a name never created in Keys.
    for (const QString& path : {QString(), Keys.filePath(QStringLiteral("gone"))}) {
        EXPECT_EQ(SelectAndLoadPrivateKeyFromFile(text, Choose(path)), TKeyFileChoice::Unchanged);
        EXPECT_EQ(text, QStringLiteral("old key text"));
        EXPECT_EQ(LastFolder(), QStringLiteral("/srv/old"));
    }
}

TEST_F(PrivateKeyFileTest, UnprotectedKeyLoadsWithoutAQuestion)
{
    const QString path = tb::test::MakeSshKeyFile(Keys.path(), QStringLiteral("id_shop"));
    ASSERT_FALSE(path.isEmpty());
    auto asked = std::make_shared<bool>(false);
    WhenModal(
        [asked](QWidget* modal) {
            *asked = true;
            modal->close();
        },
        20);
    QString text;
    EXPECT_EQ(SelectAndLoadPrivateKeyFromFile(text, Choose(path)), TKeyFileChoice::Loaded);
    // The wait comes before the check so that a question appearing late would still be noticed.
    Spin(300);
    EXPECT_FALSE(*asked);
    EXPECT_TRUE(text.endsWith(QLatin1String("\r\n#KEYNAME:id_shop"))) << text.toStdString();
    // Zero means equal. SSH_KEY_CMP_PRIVATE compares the private parts too, so a text that kept
    // only the public half would fail. Both temporary keys live until the whole expression ends,
    // which keeps their handles valid during the call.
    EXPECT_EQ(ssh_key_cmp(TSshKey::loadFromString(text).handle(),
                  TSshKeyFile(path).import().handle(), SSH_KEY_CMP_PRIVATE),
        0);
}

}  // namespace tb
