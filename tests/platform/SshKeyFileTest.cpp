// A private key file the user picks: keys with and without a passphrase in
// both formats ssh-keygen writes, and the files that can hold no usable key,
// each told apart with its own reason before any passphrase is asked.

#include "platform/ssh/SshKey.h"
#include "support/SshKeyFiles.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <libssh/libssh.h>
#include <unistd.h>

namespace tb {

namespace {

QString WriteFile(const QString& AFolder, const QString& AName, const QByteArray& AContent)
{
    const QString path = QDir(AFolder).filePath(AName);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
    return path;
}

// Standard input holding AText while it lives: a key library that asked on
// the terminal instead of its caller would read the passphrase from there.
class StdinHolding {
public:
    explicit StdinHolding(const QByteArray& AText)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const QByteArray lines = AText + '\n' + AText + '\n';
        EXPECT_EQ(write(fds[1], lines.constData(), size_t(lines.size())), lines.size());
        close(fds[1]);
        saved_ = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
    }
    ~StdinHolding()
    {
        if (saved_ >= 0) {
            dup2(saved_, 0);
            close(saved_);
        }
    }

private:
    int saved_ = -1;
};

}  // namespace

TEST(SshKeyFile, KeysOpenWithTheirPassphraseOnly)
{
    QTemporaryDir dir;
    const QString passphrase = QStringLiteral("correct h\u00f6rse");
    struct Case {
        const char* name;
        QString passphrase;
        bool pem;
    };
    for (const Case& c :
        {Case{"plain_ed25519", {}, false}, Case{"locked_ed25519", passphrase, false},
            Case{"locked_ecdsa_pem", passphrase, true}, Case{"plain_ecdsa_pem", {}, true}}) {
        SCOPED_TRACE(c.name);
        const QString path =
            tb::test::MakeSshKeyFile(dir.path(), QString::fromLatin1(c.name), c.passphrase, c.pem);
        ASSERT_FALSE(path.isEmpty()) << "ssh-keygen failed";
        const TSshKeyFile file(path);
        ASSERT_EQ(file.state(), TSshKeyFile::TState::Ready);
        EXPECT_TRUE(file.problem().isEmpty());
        const bool locked = !c.passphrase.isEmpty();
        {
            const StdinHolding stdinHolds(c.passphrase.toUtf8());
            EXPECT_EQ(file.import().isValid(), !locked) << "without a passphrase";
            if (locked) {
                EXPECT_THROW(TSshKey::loadFromFile(path), TSshError);
            }
        }
        if (locked) {
            EXPECT_FALSE(file.import(QStringLiteral("wrong")).isValid());
            EXPECT_FALSE(file.import(QStringLiteral("correct horse")).isValid());
        }
        const TSshKey key = file.import(c.passphrase);
        ASSERT_TRUE(key.isValid());
        // The stored text opens without the passphrase and holds neither it
        // nor the key file's encrypted form.
        const QString stored = key.storedText(path);
        EXPECT_EQ(TSshKey::keyNameOf(stored), QString::fromLatin1(c.name));
        EXPECT_FALSE(stored.contains(passphrase));
        EXPECT_FALSE(stored.contains(QLatin1String("ENCRYPTED")));
        const TSshKey back = TSshKey::loadFromString(stored);
        EXPECT_EQ(ssh_key_cmp(key.handle(), back.handle(), SSH_KEY_CMP_PRIVATE), 0);
    }
}

TEST(SshKeyFile, FilesWithoutAUsableKeyAreToldApart)
{
    QTemporaryDir dir;
    const QString key = tb::test::MakeSshKeyFile(dir.path(), QStringLiteral("id_test"));
    ASSERT_FALSE(key.isEmpty());
    QByteArray large("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    large += QByteArray(TSshKeyFile::kMaxSize, 'A') + "\n-----END OPENSSH PRIVATE KEY-----\n";
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        QString path;
        TSshKeyFile::TState state;
        const char* reasonPart;
    };
    for (const Case& c : {
             Case{key + QStringLiteral(".pub"), TSshKeyFile::TState::PublicKeyOnly, "public key"},
             Case{WriteFile(dir.path(), QStringLiteral("notes.txt"), "shop passwords\n"),
                 TSshKeyFile::TState::NoPrivateKey, "holds no private key"},
             Case{WriteFile(dir.path(), QStringLiteral("empty"), {}),
                 TSshKeyFile::TState::NoPrivateKey, "holds no private key"},
             Case{WriteFile(dir.path(), QStringLiteral("big_key"), large),
                 TSshKeyFile::TState::TooLarge, "too large"},
             Case{WriteFile(dir.path(), QStringLiteral("key.ppk"),
                      "PuTTY-User-Key-File-3: ssh-ed25519\nEncryption: none\n"),
                 TSshKeyFile::TState::PuttyKey, "PuTTY key"},
             Case{dir.filePath(QStringLiteral("missing")), TSshKeyFile::TState::Unreadable,
                 "does not exist"},
             Case{dir.filePath(QStringLiteral("folder")), TSshKeyFile::TState::Unreadable,
                 "cannot be read"},
         }) {
        SCOPED_TRACE(c.path.toStdString());
        const TSshKeyFile file(c.path);
        EXPECT_EQ(file.state(), c.state);
        EXPECT_TRUE(file.problem().contains(QLatin1String(c.reasonPart)))
            << file.problem().toStdString();
        EXPECT_TRUE(file.problem().contains(QFileInfo(c.path).fileName()))
            << "the reason names the file";
        EXPECT_FALSE(file.import().isValid());
    }

    // A key block whose body is damaged can only be told by trying: it is
    // Ready, and no passphrase opens it.
    const TSshKeyFile broken(WriteFile(dir.path(), QStringLiteral("broken"),
        "-----BEGIN OPENSSH PRIVATE KEY-----\nbm90IGEga2V5\n-----END OPENSSH PRIVATE KEY-----\n"));
    EXPECT_EQ(broken.state(), TSshKeyFile::TState::Ready);
    EXPECT_FALSE(broken.import().isValid());
    EXPECT_FALSE(broken.import(QStringLiteral("anything")).isValid());
}

}  // namespace tb
