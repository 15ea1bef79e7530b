// The SSH frame as a user works it: the boxes that enable its parts, the
// password that shows for a moment on Alt+Shift+P, and "Test SSH
// Connection" against the run's OpenSSH server: a password login, a key
// login with a key loaded from a file, a wrong password, and a host key that
// changed since the first contact, refused with both fingerprints. No
// password reaches a box or a log line.

#include "ConnSetupFrameTestSupport.h"

#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "connsetup/ui/SSHSettingsFrame.h"
#include "foundation/DataFolder.h"
#include "platform/ssh/SshSession.h"
#include "support/SshTestSupport.h"
#include "support/WaitUntil.h"
#include "ui/ModalAnswers.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tb::connsetuptest {

namespace {

QByteArray ReadFileBytes(const QString& APath)
{
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SSHSettingsFrameTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        Frame = TSSHSettingsFrame::CreateFrame(Panel());
        ASSERT_NE(Frame, nullptr);
        Show();
    }
    // Types the server's address and user as the user would.
    void TypeServer(const test::SshServer& AServer, bool ASameHost)
    {
        ClickBox(Frame->UseSSHcb());
        if (!ASameHost) {
            ClickBox(Frame->HostSameAsDBHostcb());
            QTest::keyClicks(Frame->SSHHostCB()->lineEdit(), AServer.host);
        }
        QTest::keyClicks(Frame->SSHUserNameCB()->lineEdit(), AServer.user);
        Frame->RemoteTunnelPortEdt()->clear();
        QTest::keyClicks(Frame->RemoteTunnelPortEdt(), QString::number(AServer.port));
    }
    // Clicks "Test SSH Connection" and answers the box it ends with; the
    // box's texts and the check's outcome.
    QString Test(TSSHCheckResult* AResult = nullptr)
    {
        uitest::ScopedModalAnswers answers({QStringLiteral("OK")});
        QTest::mouseClick(Frame->bTestConnection(), Qt::LeftButton);
        if (AResult)
            *AResult = Last;
        return answers.Texts.join(u'\n');
    }
    // Hands the frame the usual check, towards the server as the database host.
    void HandCheck(const QString& ADatabaseHost)
    {
        Frame->SetOnSSHVerificationEvent([this, ADatabaseHost](TSSHSettingsFrame* ASender) {
            TSSHCheckTarget target;
            target.databaseHost = ADatabaseHost;
            Last = RunSSHConnectionCheck(*ASender, target);
        });
    }

    TSSHSettingsFrame* Frame = nullptr;
    TSSHCheckResult Last;
};

TEST_F(SSHSettingsFrameTest, TheBoxesEnableItsPartsAndThePasswordShowsOnlyForAMoment)
{
    EXPECT_FALSE(Frame->UseSSHcb()->isChecked());
    EXPECT_FALSE(Frame->lcgSSH()->isEnabled());
    EXPECT_FALSE(Frame->liAuthType()->isVisible()) << "the choice of authentication stays hidden";
    EXPECT_TRUE(Frame->liSSHPassword()->isVisible());
    EXPECT_FALSE(Frame->liPrivateKey()->isVisible());
    EXPECT_FALSE(Frame->bTestConnection()->isVisible()) << "no check handed to the frame yet";
    EXPECT_EQ(Frame->LocalTunnelPortEdt()->text(), QStringLiteral("3307"));
    EXPECT_EQ(Frame->RemoteTunnelPortEdt()->text(), QStringLiteral("22"));
    EXPECT_EQ(Frame->SSHTimeoutEdt()->text(), QStringLiteral("10000"));

    int runs = 0;
    Frame->SetOnSSHVerificationEvent([&runs](TSSHSettingsFrame*) { ++runs; });
    EXPECT_TRUE(Frame->bTestConnection()->isVisible());
    EXPECT_EQ(Frame->bTestConnection()->text(), QStringLiteral("Test SSH Connection"));
    EXPECT_FALSE(Frame->acTestConnection()->isEnabled());

    ClickBox(Frame->UseSSHcb());
    EXPECT_TRUE(Frame->lcgSSH()->isEnabled());
    EXPECT_FALSE(Frame->liSSHHost()->isEnabled()) << "the database host is the SSH host";
    EXPECT_FALSE(Frame->acTestConnection()->isEnabled()) << "no user yet";
    QTest::keyClicks(Frame->SSHUserNameCB()->lineEdit(), QStringLiteral("deploy"));
    EXPECT_TRUE(Frame->acTestConnection()->isEnabled());
    ClickBox(Frame->HostSameAsDBHostcb());
    EXPECT_TRUE(Frame->liSSHHost()->isEnabled());
    EXPECT_FALSE(Frame->acTestConnection()->isEnabled()) << "no SSH host yet";
    QTest::keyClicks(Frame->SSHHostCB()->lineEdit(), QStringLiteral("ssh.example"));
    ASSERT_TRUE(Frame->acTestConnection()->isEnabled());
    QTest::mouseClick(Frame->bTestConnection(), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    Frame->SetOnSSHVerificationEvent({});
    EXPECT_FALSE(Frame->bTestConnection()->isVisible());

    // The key instead of the password, as a window chooses it.
    Frame->SetItems(QStringLiteral("SSHAuthType"), QStringLiteral("BYKEYFILE"));
    EXPECT_TRUE(Frame->liPrivateKey()->isVisible());
    EXPECT_FALSE(Frame->liSSHPassword()->isVisible());
    EXPECT_EQ(Frame->PrivateKeyFrame()->lPrivateKey()->text(), QStringLiteral("Not Loaded"));
    Frame->SetItems(QStringLiteral("SSHAuthType"), QStringLiteral("ByPassword"));
    EXPECT_TRUE(Frame->liSSHPassword()->isVisible());

    // Alt+Shift+P shows the password; it is masked again by itself, and at
    // once when the field loses the focus.
    QLineEdit* password = Frame->SSHPasswordEdt();
    QTest::keyClicks(password, QStringLiteral("secret"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    Frame->PasswordReveal()->SetRevealMs(50);
    QTest::keyClick(password, Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->text(), QStringLiteral("secret")) << "the gesture types nothing";
    EXPECT_TRUE(test::SpinUntil([&] { return password->echoMode() == QLineEdit::Password; }));
    Frame->PasswordReveal()->SetRevealMs(60000);
    QTest::keyClick(password, Qt::Key_P, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(password, &out);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

TEST_F(SSHSettingsFrameTest, TestsAPasswordAndAKeyLoginAgainstTheServer)
{
    const test::SshServer server = test::sshServer();
    HandCheck(server.host);
    TypeServer(server, true);
    QTest::keyClicks(Frame->SSHPasswordEdt(), server.password);
    TSSHCheckResult result;
    QString shown = Test(&result);
    EXPECT_TRUE(result.connected) << result.message.toStdString();
    EXPECT_EQ(result.authMethod, QStringLiteral("password"));
    EXPECT_TRUE(shown.contains(QStringLiteral("The SSH connection to %1 works").arg(server.host)))
        << shown.toStdString();
    EXPECT_TRUE(Frame->acTestConnection()->isEnabled()) << "ready for the next test";

    // A wrong password is refused in words, without the password.
    const QString wrong = QStringLiteral("Wrong-Secret-97");
    Frame->SSHPasswordEdt()->setText(wrong);
    shown = Test(&result);
    EXPECT_FALSE(result.connected);
    EXPECT_TRUE(shown.contains(QStringLiteral("the user name or password is wrong")))
        << shown.toStdString();
    EXPECT_FALSE(shown.contains(wrong));

    // The key, loaded from its file through the key frame, at a typed host.
    QTemporaryDir keys;
    // The server takes the run's own key: the user picks a copy of it.
    const QString keyFile = keys.filePath(QStringLiteral("id_test"));
    ASSERT_TRUE(QFile::copy(server.keyFile, keyFile));
    Frame->SetItems(QStringLiteral("SSHAuthType"), QStringLiteral("ByKeyFile"));
    TFrameSSHPrivateKey* key = Frame->PrivateKeyFrame();
    key->KeyFileChooser = [&keyFile](const QString&) { return keyFile; };
    QTest::mouseClick(key->bLoadPrivateKey(), Qt::LeftButton);
    ASSERT_EQ(key->lPrivateKey()->text(), QStringLiteral("Loaded"));
    EXPECT_EQ(key->lPrivateKey()->toolTip(), QStringLiteral("id_test"));
    ClickBox(Frame->HostSameAsDBHostcb());
    QTest::keyClicks(Frame->SSHHostCB()->lineEdit(), server.host);
    shown = Test(&result);
    EXPECT_TRUE(result.connected) << result.message.toStdString();
    EXPECT_EQ(result.authMethod, QStringLiteral("publickey"));

    const QString logged = Logged();
    EXPECT_TRUE(
        logged.contains(QStringLiteral("SSH connection to %1@%2").arg(server.user, server.host)))
        << logged.toStdString();
    for (const QString& secret : {server.password, wrong})
        EXPECT_FALSE(logged.contains(secret)) << secret.toStdString();
    EXPECT_FALSE(logged.contains(key->PrivateKey().left(40)));
}

TEST_F(SSHSettingsFrameTest, AChangedHostKeyIsRefusedWithTheHostAndBothFingerprints)
{
    const test::SshServer server = test::sshServer();
    HandCheck(server.host);
    TypeServer(server, false);
    QTest::keyClicks(Frame->SSHPasswordEdt(), server.password);
    TSSHCheckResult result;
    Test(&result);
    ASSERT_TRUE(result.connected) << "the first contact stores the key: "
                                  << result.message.toStdString();

    const QString file = TSshSession::knownHostsFile(GetUserDataDir(false));
    const QByteArray forged = test::withForeignHostKey(ReadFileBytes(file));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(forged);
    }
    const QString stored =
        test::sshFingerprintOfBase64(forged.simplified().split(' ').value(2), SSH_KEYTYPE_ED25519);
    const QString offered =
        test::sshFingerprintOfBase64(test::sshServerHostKey(), SSH_KEYTYPE_ED25519);
    ASSERT_FALSE(stored.isEmpty());
    ASSERT_NE(stored, offered);

    const QString shown = Test(&result);
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.changedKeyHost, server.host);
    EXPECT_EQ(result.storedFingerprint, stored);
    EXPECT_EQ(result.offeredFingerprint, offered);
    for (const QString& part : {server.host, stored, offered, file})
        EXPECT_TRUE(shown.contains(part)) << part.toStdString() << " in " << shown.toStdString();
    EXPECT_EQ(ReadFileBytes(file), forged) << "the stored key stays";
    EXPECT_FALSE(Logged().contains(server.password));
}

}  // namespace

}  // namespace tb::connsetuptest
