// The stored forms of the settings: the registry file, the pieces of the
// profile text, exported profile files; and saves that fail.
#include "SettingsTestSupport.h"

#include "settings/IniFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>

#include <csignal>
#include <sys/resource.h>

namespace tb {

namespace {

// The profile text sits under this key in numbered pieces, ConfigList_2_0, ConfigList_2_1 and so
// on; the older form is the single value ConfigList_1 under the same key.
QString listKey()
{
    return RegistryRootKey() + QStringLiteral("\\SettingsList");
}
// The global values sit under this key with lower-case names, so tests that plant or inspect a
// value directly must spell it that way.
QString settingsKey()
{
    return RegistryRootKey() + QStringLiteral("\\Settings");
}

// Counts upwards from piece 0 and stops at the first missing number, so with pieces 0, 1 and 2
// stored it returns three sizes. A piece left behind after a gap would not be counted.
QList<qsizetype> pieceSizes()
{
    TSettingsRegistry registry(listKey());
    QList<qsizetype> sizes;
    for (int i = 0; registry.ValueExists(QStringLiteral("ConfigList_2_%1").arg(i)); ++i)
        sizes.append(registry.ReadBinary(QStringLiteral("ConfigList_2_%1").arg(i))->size());
    return sizes;
}

// Copies a folder tree (the registry of a "second machine").
void copyTree(const QString& from, const QString& to)
{
    // mkpath also creates missing parents and succeeds when the folder is already there, so the
    // recursion needs no check of its own.
    QDir().mkpath(to);
    // Without NoDotAndDotDot the recursion would enter the folder itself and its parent again and
    // never end.
    for (const QFileInfo& info :
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // QFile::copy does not replace an existing file, so the target has to be a fresh folder
        // for the copy to be complete.
        if (info.isDir())
            copyTree(info.filePath(), to + QLatin1Char('/') + info.fileName());
        else
            QFile::copy(info.filePath(), to + QLatin1Char('/') + info.fileName());
    }
}

}  // namespace

TEST_F(SettingsStoreTest, ProfileTextIsStoredInPiecesAndStalePiecesGo)
{
    auto manager = loadedManager();
    TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop"));
    manager->SwitchToConfig(QStringLiteral("Shop"));
    // A long profile text: four pieces first.
    shop->SetSettings(QStringLiteral("AfterConnectionScript"), QString(400000, QLatin1Char('a')));
    // Pieces hold up to 102401 bytes. Three of them take 307203 bytes, too few for a script of
    // 400000, and four take 409604, which leaves room for the other entries.
    ASSERT_TRUE(manager->SaveToRegistry());
    ASSERT_EQ(pieceSizes().size(), 4);

    // Then exactly 250000 bytes: the script grows by what is missing.
    shop->SetSettings(QStringLiteral("AfterConnectionScript"), QString());
    // Saving with an empty script measures what the rest of the profile text takes; the sum of the
    // pieces becomes base.
    ASSERT_TRUE(manager->SaveToRegistry());
    qsizetype base = 0;
    for (qsizetype size : pieceSizes())
        base += size;
    // The letter b is one byte in UTF-8 and needs no escaping, so a script of 250000 - base
    // letters brings the whole text to exactly 250000 bytes.
    shop->SetSettings(
        QStringLiteral("AfterConnectionScript"), QString(250000 - base, QLatin1Char('b')));
    ASSERT_TRUE(manager->SaveToRegistry());
    // Two full pieces take 204802 bytes and the remaining 45198 go into the third. The list ends
    // there, so the fourth piece of the first save is gone; left in place, it would be joined to
    // the text on the next load.
    EXPECT_EQ(pieceSizes(), (QList<qsizetype>{102401, 102401, 45198}));

    // The pieces join into UTF-8 with BOM, CR LF lines, "-1"/"0" Booleans.
    TSettingsRegistry registry(listKey());
    QByteArray text;
    for (int i = 0; i < 3; ++i)
        text += *registry.ReadBinary(QStringLiteral("ConfigList_2_%1").arg(i));
    // The order of the two profiles in the text is left open, so either may follow the byte order
    // mark.
    EXPECT_TRUE(text.startsWith("\xEF\xBB\xBF[Sandbox (Sample Data)]\r\n")
        || text.startsWith("\xEF\xBB\xBF[Shop]\r\n"));
    EXPECT_TRUE(
        text.contains("\r\n[Shop]\r\nDatabaseConnectionType=direct\r\nIsSandboxConnection=0\r\n"));
    EXPECT_TRUE(text.endsWith("\r\n"));

    // A fresh manager has to join the pieces again; the length shows that nothing was lost or
    // doubled where the text was cut.
    auto loaded = loadedManager();
    EXPECT_EQ(loaded->FindConfigItemByName(QStringLiteral("Shop"))->AfterConnectionScript().size(),
        250000 - base);
}

TEST_F(SettingsStoreTest, TheOlderBase64ProfileTextLoadsAndIsReplacedOnSave)
{
    // The sample has what the older form can hold: a Boolean written as 1, the spelling
    // UseHTTPTunel, and spaces around StoreURL that the load has to trim.
    const QByteArray text = "[Old shop]\r\nDatabaseUrl=db.example.com\r\nDatabasePort=3310\r\n"
                            "UseHTTPTunel=1\r\nStoreURL=  shop.example.com  \r\n";
    {
        TSettingsRegistry registry(listKey());
        registry.WriteString(QStringLiteral("ConfigList_1"), QString::fromLatin1(text.toBase64()));
        TSettingsRegistry settings(settingsKey());
        // Names the stored profile as the current one, so that CurrentConfigItem below leads to
        // it.
        settings.WriteString(QStringLiteral("currentconfigname"), QStringLiteral("Old shop"));
        ASSERT_TRUE(settings.Flush());
    }
    auto manager = loadedManager();
    // A store in the older form counts as an earlier run, so the manager must not treat it as a
    // first start.
    ASSERT_FALSE(manager->IsFirstAppRun());
    TConfigItem* item = manager->CurrentConfigItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Name(), QStringLiteral("Old shop"));
    EXPECT_EQ(item->GetSettings(QStringLiteral("DatabaseUrl")), QStringLiteral("db.example.com"));
    EXPECT_EQ(item->GetIntegerSettings(QStringLiteral("DatabasePort")), 3310);
    EXPECT_TRUE(item->IsTunnel());  // no DatabaseConnectionType: the older entry decides
    EXPECT_EQ(item->GetSettings(QStringLiteral("StoreURL")), QStringLiteral("shop.example.com"));

    // The save moves the profile to the numbered pieces and removes the older value in the same
    // go, so a later load cannot find two versions of the profile text.
    ASSERT_TRUE(manager->SaveToRegistry());
    TSettingsRegistry registry(listKey());
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("ConfigList_1")));
    EXPECT_TRUE(registry.ValueExists(QStringLiteral("ConfigList_2_0")));
    EXPECT_EQ(loadedManager()->CurrentConfigItem()->GetSettings(QStringLiteral("DatabaseUrl")),
        QStringLiteral("db.example.com"));
}

TEST_F(SettingsStoreTest, LineBreaksOfEveryKindAreStoredWhole)
{
    auto manager = loadedManager();
    TConfigItem* item = manager->CurrentConfigItem();
    // Holds LF, CR and CR LF in one text. After the save and the load each of the three has become
    // CR LF, without a line being lost or an empty one added.
    item->SetSettings(QStringLiteral("AfterConnectionScript"),
        QStringLiteral("SET a=1;\nSET b=2;\rSET c=3;\r\nend"));
    item->SetSettings(QStringLiteral("SSHPassword"), QStringLiteral("pass\r\nword"));
    manager->SetSettings(QStringLiteral("FeedbackEmail"), QStringLiteral("a\nb"));
    // Here the line break is given as the mark #13#10 instead of real characters, which is the
    // form the registry itself uses.
    manager->SetSettings(QStringLiteral("DialogCheckedState"), QStringLiteral("one#13#10two"));
    ASSERT_TRUE(manager->SaveToRegistry());

    // Reads the registry directly to see the stored form: the LF in "a\nb" has become the mark
    // #13#10, and a text that already holds the mark is stored as it is.
    TSettingsRegistry settings(settingsKey());
    EXPECT_EQ(
        *settings.ReadString(QStringLiteral("dialogcheckedstate")), QStringLiteral("one#13#10two"));
    EXPECT_EQ(*settings.ReadString(QStringLiteral("feedbackemail")), QStringLiteral("a#13#10b"));

    auto loaded = loadedManager();
    EXPECT_EQ(loaded->GetSettings(QStringLiteral("AfterConnectionScript")),
        QStringLiteral("SET a=1;\r\nSET b=2;\r\nSET c=3;\r\nend"));
    EXPECT_EQ(loaded->GetSettings(QStringLiteral("SSHPassword")), QStringLiteral("pass\r\nword"));
    // The load turns the mark into a real line break, so a text set with #13#10 comes back
    // different from what was passed in.
    EXPECT_EQ(
        loaded->GetSettings(QStringLiteral("DialogCheckedState")), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(loaded->GetSettings(QStringLiteral("FeedbackEmail")), QStringLiteral("a\r\nb"));
}

TEST_F(SettingsStoreTest, UndeclaredValuesSurviveALoadAndASave)
{
    {
        TSettingsRegistry settings(settingsKey());
        // No key of this name is declared, so the manager can learn of it from the store alone.
        settings.WriteString(QStringLiteral("someaddonvalue"), QStringLiteral("kept"));
        ASSERT_TRUE(settings.Flush());
    }
    auto manager = loadedManager();
    // The stored lower-case name is found through mixed letter case, as declared names are.
    EXPECT_EQ(manager->GetSettings(QStringLiteral("SomeAddonValue")), QStringLiteral("kept"));
    manager->SetSettings(QStringLiteral("NewAddonValue"), QStringLiteral("new"));
    // The save has to write back values the manager has no declaration for, otherwise opening and
    // saving the settings would drop them.
    ASSERT_TRUE(manager->SaveToRegistry());
    TSettingsRegistry settings(settingsKey());
    EXPECT_EQ(*settings.ReadString(QStringLiteral("someaddonvalue")), QStringLiteral("kept"));
    EXPECT_EQ(*settings.ReadString(QStringLiteral("newaddonvalue")), QStringLiteral("new"));
}

TEST_F(SettingsStoreTest, ProfilesAreReadEvenWhenTheGlobalValuesAreNot)
{
    {
        // This manager is gone before the block below changes the registry behind its back.
        auto manager = loadedManager();
        manager->AddConfigItem(QStringLiteral("Shop"))
            ->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("h"));
        ASSERT_TRUE(manager->SaveToRegistry());
    }
    {
        // A global value that is no string spoils the load of the globals.
        TSettingsRegistry settings(settingsKey());
        // Two raw bytes take the place of a text, so reading this one value as a string fails.
        settings.WriteBinary(QStringLiteral("feedbackemail"), QByteArray("\x01\x02", 2));
        ASSERT_TRUE(settings.Flush());
    }
    auto manager = newManager();
    // The false result reports the spoilt global value; the profiles are loaded all the same, as
    // the lookup below shows.
    EXPECT_FALSE(manager->LoadFromRegistry());
    ASSERT_NE(manager->FindConfigItemByName(QStringLiteral("Shop")), nullptr);
    // This save matters most: had the failed load skipped the profiles, it would write a list
    // without Shop over the good one.
    ASSERT_TRUE(manager->SaveToRegistry());
    EXPECT_NE(loadedManager()->FindConfigItemByName(QStringLiteral("Shop")), nullptr);
}

TEST_F(SettingsStoreTest, UnreadableStoredProfilesAreNeverOverwritten)
{
    // The length is given because the data starts with a zero byte, where a plain C string would
    // already end.
    const QByteArray garbage("\x00\x01not an ini text at all\x02", 25);
    {
        TSettingsRegistry list(listKey());
        list.WriteBinary(QStringLiteral("ConfigList_2_0"), garbage);
        TSettingsRegistry settings(settingsKey());
        settings.WriteString(QStringLiteral("feedbackemail"), QStringLiteral("x"));
        ASSERT_TRUE(settings.Flush());
    }
    auto manager = loadedManager();
    manager->AddConfigItem(QStringLiteral("New shop"));
    // The result is not checked, since the test is about what the store holds afterwards.
    manager->SaveToRegistry();
    TSettingsRegistry list(listKey());
    // The bytes are kept under their old name with a prefix, which frees ConfigList_2_0 for the
    // new text. The new profile can then be loaded while the old data stays there byte for byte.
    EXPECT_EQ(*list.ReadBinary(QStringLiteral("Unreadable_ConfigList_2_0")), garbage);
    EXPECT_NE(loadedManager()->FindConfigItemByName(QStringLiteral("New shop")), nullptr);
}

TEST_F(SettingsStoreTest, AFailedSaveLeavesThePreviousSettingsReadable)
{
    auto manager = loadedManager();
    TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop"));
    shop->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("before"));
    // The long script spans two pieces and makes the file large, so that a limit at half its size
    // falls in the middle of the data.
    shop->SetSettings(QStringLiteral("AfterConnectionScript"), QString(150000, QLatin1Char('s')));
    ASSERT_TRUE(manager->SaveToRegistry());
    const QString file = registryFile();
    const qint64 before = QFileInfo(file).size();

    // The file system refuses to write past half the file: the save fails
    // midway, as when the process dies or the disk is full.
    shop->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("after"));
    // The limit applies to the whole process, so the old values are fetched first and put back
    // below.
    struct rlimit old { };
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Once it is ignored, a write past the limit fails with
    // an error instead, and SaveToRegistry gets the chance to return false.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Just the soft limit is lowered. Lowering the hard limit as well would keep an ordinary
    // process from raising it again.
    small.rlim_cur = rlim_t(before / 2);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = manager->SaveToRegistry();
    // The limit is lifted before the result is checked, because the test framework and the tests
    // after this one write files too.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);

    // Another installation reading a copy of the file sees the old values.
    const QString copy = path(QStringLiteral("copy"));
    // Two steps up from the file give the folder above the application's own, which is the level
    // useConfigHome expects. The copy also takes along whatever the failed save left beside the
    // registry file.
    copyTree(QFileInfo(QFileInfo(file).path()).path(), copy);
    useConfigHome(copy);
    auto other = loadedManager();
    ASSERT_NE(other->FindConfigItemByName(QStringLiteral("Shop")), nullptr);
    // "before" is the value of the last complete save; "after" exists just in the memory of the
    // first manager.
    EXPECT_EQ(other->FindConfigItemByName(QStringLiteral("Shop"))
                  ->GetSettings(QStringLiteral("DatabaseUrl")),
        QStringLiteral("before"));
}

TEST_F(SettingsStoreTest, TheRegistryFileIsTheUsersOnly)
{
    auto manager = loadedManager();
    ASSERT_TRUE(manager->SaveToRegistry());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    const QFileInfo file(registryFile());
    // Masking with the group and other bits must leave nothing. The owner bits stay out of this
    // check, so a different owner mode does not fail it.
    EXPECT_EQ(file.permissions() & others, QFileDevice::Permissions());
    // The file must not be executable even for its owner; the folder is left out of this check
    // because entering it needs that bit.
    EXPECT_EQ(file.permissions() & QFileDevice::ExeOwner, QFileDevice::Permissions());
    const QFileInfo folder(file.path());
    EXPECT_EQ(folder.permissions() & others, QFileDevice::Permissions());
    // Shows that the test writes below its temporary home and not into the settings of the user
    // who runs it.
    EXPECT_TRUE(file.path().startsWith(home_->path()));
    EXPECT_TRUE(file.path().endsWith(QStringLiteral("/Vantrope Tillbay for OpenCart")));
}

namespace {

// Stands in for the user: it records the texts shown and gives one preset reply to each question.
// The reply starts as a refusal, so a test must set answer to allow a replacement.
class Answers : public ISettingsDialogs {
public:
    void ShowMessageWarning(const QString& AText) override { warnings.append(AText); }
    bool ShowConfirmation(const QString& AText) override
    {
        questions.append(AText);
        return answer;
    }
    QStringList warnings;
    QStringList questions;
    bool answer = false;
};

}  // namespace

TEST_F(SettingsStoreTest, ExportedProfilesAreUtf16WindowsIniAndImportBack)
{
    auto manager = loadedManager();
    // The brackets would clash with those of a section header, so the export writes the name as
    // "Shop (main)", and the import returns it in that form.
    TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop [main]"));
    shop->SetSettings(QStringLiteral("DatabaseConnectionType"), QStringLiteral("bridge"));
    shop->SetSettings(
        QStringLiteral("BridgeAddress"), QStringLiteral("https://shop.example.com/tb/bridge.php"));
    shop->SetSettings(QStringLiteral("BridgePassword"), QStringLiteral("sécret"));
    shop->SetIntegerSettings(QStringLiteral("PackageSize"), 2048);
    shop->SetSettings(
        QStringLiteral("AfterConnectionScript"), QStringLiteral("SET a=1;\r\nSET b=2;"));
    manager->SetSettings(QStringLiteral("FeedbackEmail"), QStringLiteral("me@example.com"));
    manager->SetBooleanSettings(QStringLiteral("ShowBanner"), false);
    const QString file = path(QStringLiteral("export.ini"));
    int calls = 0;
    // The callback would return true from its sixth call on. It is called twice, as many times as
    // the file has sections, and so returns false both times.
    manager->SaveToIniFile(file, QString(), [&calls](int, int) { return ++calls > 5; });
    EXPECT_EQ(calls, 2);

    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // FF FE is the byte order mark of little-endian UTF-16.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    QProcess iconv;
    // An outside converter decodes the file, so a mistake shared by the program's own writer and
    // reader cannot hide here.
    iconv.start(QStringLiteral("iconv"),
        {QStringLiteral("-f"), QStringLiteral("UTF-16LE"), QStringLiteral("-t"),
            QStringLiteral("UTF-8"), file});
    ASSERT_TRUE(iconv.waitForFinished(10000)) << "iconv is needed for this test";
    ASSERT_EQ(iconv.exitCode(), 0);
    QString text = QString::fromUtf8(iconv.readAllStandardOutput());
    // With the byte order named as UTF-16LE, iconv may pass the mark on as a character; it has to
    // go before startsWith can match.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The sandbox is not exported; one section per profile, then the globals.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("[Shop (main)]\r\nDatabaseConnectionType=bridge\r\n")))
        << qPrintable(text.left(80));
    EXPECT_FALSE(text.contains(QStringLiteral("[Sandbox")));
    // A line break inside a value is exported as /r/n, which keeps the value on a single line.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\r\nAfterConnectionScript=SET a=1;/r/nSET b=2;\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nPackageSize=2048\r\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("\r\n[GlobalManagerSettingsSection]\r\nCurrentConfigName=")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nShowBanner=0\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nFeedbackEmail=me@example.com\r\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("sécret")));
    EXPECT_FALSE(text.contains(QStringLiteral("\r\n\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));

    // Passwords and keys stay in this installation.
    for (int i = 0; i < shop->ValueCount(); ++i) {
        if (shop->GetValue(i)->IsCodeString()) {
            // The line break in front and the equals sign behind tie the search to a whole key
            // name, so a key that merely ends in the same letters does not match.
            EXPECT_FALSE(text.contains(
                QStringLiteral("\r\n") + shop->GetValue(i)->NameValue() + QLatin1Char('=')));
        }
    }

    // A second installation imports every other value, and says what is missing.
    useConfigHome(path(QStringLiteral("other")));
    auto other = loadedManager();
    Answers answers;
    other->SetDialogs(&answers);
    // Returns the name of the imported profile in its exported spelling.
    EXPECT_EQ(other->LoadFromIniFile(file), QStringLiteral("Shop (main)"));
    EXPECT_EQ(answers.warnings,
        QStringList{QStringLiteral(
            "Exported settings hold no passwords or keys; enter them again for: Shop (main)")});
    const TConfigItem* imported = other->FindConfigItemByName(QStringLiteral("Shop (main)"));
    ASSERT_NE(imported, nullptr);
    for (int i = 0; i < shop->ValueCount(); ++i) {
        const QString name = shop->GetValue(i)->NameValue();
        // Enciphered values must arrive empty, as the warning says. Use_HTTP_Tunnel is left out
        // because loading a profile does not read it; the other values must equal those of the
        // source profile.
        if (shop->GetValue(i)->IsCodeString()) {
            EXPECT_EQ(imported->GetSettings(name), QString()) << qPrintable(name);
        } else if (name != QLatin1String("Use_HTTP_Tunnel")) {
            EXPECT_EQ(imported->GetSettings(name), shop->GetSettings(name)) << qPrintable(name);
        }
    }
    EXPECT_TRUE(imported->IsBridge());
    EXPECT_EQ(
        other->GetSettings(QStringLiteral("FeedbackEmail")), QStringLiteral("me@example.com"));
    EXPECT_FALSE(other->GetBooleanSettings(QStringLiteral("ShowBanner")));
}

TEST_F(SettingsStoreTest, ImportAsksBeforeReplacingAProfile)
{
    auto manager = loadedManager();
    manager->AddConfigItem(QStringLiteral("Shop"))
        ->SetSettings(QStringLiteral("DatabaseUrl"), QStringLiteral("mine"));
    TTbIniFile ini;
    ini.WriteString(
        QStringLiteral("Shop"), QStringLiteral("DatabaseUrl"), QStringLiteral("theirs"));
    ini.WriteString(QStringLiteral("GlobalManagerSettingsSection"), QStringLiteral("FeedbackEmail"),
        QStringLiteral("x/r/ny"));
    const QString file = path(QStringLiteral("import.ini"));
    // Same encoding and layout as an exported file, here with a section name that the manager
    // already has.
    ini.SaveToFile(file, TIniEncoding::Utf16LeBom, TIniLayout::WindowsProfile);

    Answers answers;
    manager->SetDialogs(&answers);
    // The refusal covers the profile alone: no name is returned and the address stays "mine", yet
    // the global value is taken over, with /r/n turned into a line break.
    EXPECT_EQ(manager->LoadFromIniFile(file), QString());
    EXPECT_EQ(
        answers.questions, QStringList{QStringLiteral("Replace existing configuration \"Shop\"?")});
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("Shop"))
                  ->GetSettings(QStringLiteral("DatabaseUrl")),
        QStringLiteral("mine"));
    EXPECT_EQ(manager->GetSettings(QStringLiteral("FeedbackEmail")), QStringLiteral("x\r\ny"));

    answers.answer = true;
    EXPECT_EQ(manager->LoadFromIniFile(file), QStringLiteral("Shop"));
    // The profile is looked up by name again, because replacing one puts a new object into the
    // list.
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("Shop"))
                  ->GetSettings(QStringLiteral("DatabaseUrl")),
        QStringLiteral("theirs"));

    QFile empty(path(QStringLiteral("empty.ini")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    // Text without a section header gives no sections, so the import warns with the file name and
    // returns an empty text instead of throwing.
    empty.write("no sections here\r\n");
    empty.close();
    EXPECT_EQ(manager->LoadFromIniFile(empty.fileName()), QString());
    // The list has a single entry, so the two imports above raised no warning.
    EXPECT_EQ(answers.warnings,
        QStringList{QStringLiteral("File \"%1\" is incorrect.").arg(empty.fileName())});
    // answers is destroyed before manager, being declared later, so the manager must let go of the
    // pointer first.
    manager->SetDialogs(nullptr);
}

}  // namespace tb
