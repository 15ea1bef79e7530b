// Saved configurations: the collection in the registry's SettingsList key
// (its byte layout, the chunks, the older forms), the .cfg files, the frames
// that save and apply them, and the FTP passwords they carry.

#include "importexport/SavedConfigurations.h"
#include "FormatsTestSupport.h"
#include "foundation/Base64.h"
#include "foundation/StringListCollection.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "platform/botan/Ciphers.h"
#include "settings/FileTransferSettings.h"
#include "settings/SecretStore.h"
#include "settings/SettingsRegistry.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/SecretScan.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace tb {
namespace {

// Base name of the registry values. The numbered chunks and the encoding flag add their suffixes
// to it, so the first chunk is Products_Import_Config_List_0, while the older single form sits
// under the bare name.
const QString kSavedConfigValue = QStringLiteral("Products_Import_Config_List");

QByteArray savedConfigGolden(const char* AName)
{
    // A file that does not open is reported here by its name. readAll then yields an empty array,
    // so the comparison in the calling test fails as well and the run goes on.
    QFile file(qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/importexport/formats/golden/") + QLatin1String(AName));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << AName;
    return file.readAll();
}

QByteArray streamOf(const TStringListCollection& ACollection)
{
    // QBuffer writes into the array it gets by pointer, so the array is declared first and
    // outlives the buffer. The tests use the result in two ways: its size foretells the chunks,
    // and two collections count as equal when their streams are.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ACollection.SaveToStream(buffer, false);
    return bytes;
}

// Members are built in the order they are declared. The secret store's directory is a path inside
// home_, so home_ has to stand before secrets_, and the store is destroyed before the home.
// Because the store lies inside the home, a scan of the home for passwords covers the store's own
// files too.
class SavedConfigurations : public ::testing::Test {
protected:
    // Each call builds another registry object on the same key. The tests that write through an
    // instance of their own flush it before the values are read through a new one.
    TSettingsRegistry registry() const { return TSettingsRegistry(SettingsListRegistryKey()); }
    QStringList valueNames() const
    {
        // Sorted so that the expected lists do not depend on the order in which the registry
        // reports its values. Digits come before letters, which gives _0, _3, _EncodingUtf8.
        QStringList names = registry().ValueNames();
        names.sort();
        return names;
    }

    test::NoSessionBus noBus_;
    test::PrivateSettingsHome home_;
    TSecretStore secrets_{
        {home_.path() + QStringLiteral("/secrets"), QStringLiteral("tb-formats-test"), 2000}};
};

TEST_F(SavedConfigurations, CollectionStreamKeepsItsLayout)
{
    TStringListCollection collection;
    // The name goes in with capitals and outer blanks and is expected back as "my config": the
    // collection normalises its names, and a lookup with "ZWEITE" finds "zweite" too.
    // GetListByName makes the list when the name is new.
    collection.GetListByName(QStringLiteral(" My Config "))
        .AddArray({QStringLiteral("a=1"), QStringLiteral("b=x y")});
    collection.GetListByName(QStringLiteral("zweite")).Add(QStringLiteral("k=Grüße"));
    ASSERT_TRUE(SaveConfigurationToRegistry(collection, kSavedConfigValue, &secrets_));
    // One short stream gives exactly one chunk and the flag; a value under the bare name would
    // show up here as a third entry.
    EXPECT_EQ(valueNames(),
        (QStringList{kSavedConfigValue + QStringLiteral("_0"),
            kSavedConfigValue + QStringLiteral("_EncodingUtf8")}));
    // A missing value becomes an empty array, so it fails as a difference from the golden bytes
    // and no empty optional is dereferenced.
    EXPECT_EQ(
        registry().ReadBinary(kSavedConfigValue + QStringLiteral("_0")).value_or(QByteArray()),
        savedConfigGolden("two-configs-wide.bin"));
    EXPECT_EQ(registry().ReadValue(kSavedConfigValue + QStringLiteral("_EncodingUtf8")).toInt(), 1);

    TStringListCollection read;
    LoadConfigurationFromRegistry(read, kSavedConfigValue);
    EXPECT_EQ(read.NamesToString(), QStringLiteral("my config\r\nzweite"));
    EXPECT_EQ(read.GetListByName(QStringLiteral("my config")).ToStringList(),
        (QStringList{QStringLiteral("a=1"), QStringLiteral("b=x y")}));
    EXPECT_EQ(read.GetListByName(QStringLiteral("ZWEITE")).Values(QStringLiteral("k")),
        QStringLiteral("Grüße"));
    EXPECT_EQ(GetConfigNames(kSavedConfigValue), QStringLiteral("my config\r\nzweite"));
}

TEST_F(SavedConfigurations, StreamIsCutIntoChunksOf102401Bytes)
{
    // A stream is 14 bytes plus two per character of the text "c=...\r\n".
    struct Case {
        // Must be even and at least 22, since the text is computed as (streamBytes - 14) / 2
        // characters, four of which are "c=" and the line end.
        int streamBytes;
        QList<int> chunks;
    };
    // The chunk size is odd while the stream has two bytes per character, so the second case cuts
    // a character in half: 102402 bytes become 102401 and 1. The chunks therefore have to be
    // joined before the text is decoded. The cases grow from one chunk to three, so no chunk of a
    // former case is left over to be counted.
    for (const Case& c : {Case{102400, {102400}}, Case{102402, {102401, 1}},
             Case{2 * 102401 + 2, {102401, 102401, 2}}}) {
        TStringListCollection collection;
        // For 102400 bytes this gives 51193 characters: "c=", 51189 times x, and the line end.
        // Then 14 + 2 * 51193 is 102400 again.
        const int textChars = (c.streamBytes - 14) / 2;
        collection.GetListByName(QStringLiteral("c"))
            .Add(QStringLiteral("c=") + QString(textChars - 4, u'x'));
        // Checks the size formula first, so that a changed stream layout is reported as such and
        // not as wrong chunks.
        ASSERT_EQ(streamOf(collection).size(), c.streamBytes);
        ASSERT_TRUE(SaveConfigurationToRegistry(collection, kSavedConfigValue, &secrets_));
        QList<int> sizes;
        // Counts upwards until the first number that has no value, so the list holds the unbroken
        // run of chunks from 0.
        for (int i = 0;
             registry().ValueExists(kSavedConfigValue + QLatin1Char('_') + QString::number(i)); ++i)
            sizes.append(
                int(registry()
                        .ReadBinary(kSavedConfigValue + QLatin1Char('_') + QString::number(i))
                        ->size()));
        EXPECT_EQ(sizes, c.chunks) << c.streamBytes;
        TStringListCollection read;
        LoadConfigurationFromRegistry(read, kSavedConfigValue);
        EXPECT_EQ(streamOf(read), streamOf(collection)) << c.streamBytes;
    }
}

TEST_F(SavedConfigurations, OlderSingleValuesAreReadAndReplacedOnTheNextSave)
{
    {
        TSettingsRegistry older = registry();
        // The older form: one value under the bare name, in narrow text and without the encoding
        // flag. The value numbered 3 has no 0, 1 or 2 before it and must not disturb the reading.
        older.WriteBinary(kSavedConfigValue, savedConfigGolden("one-config-narrow.bin"));
        older.WriteBinary(kSavedConfigValue + QStringLiteral("_3"), QByteArray("stale"));
        // Written through before the block ends, since the load below opens the registry for
        // itself.
        ASSERT_TRUE(older.Flush());
    }
    TStringListCollection read;
    LoadConfigurationFromRegistry(read, kSavedConfigValue);
    EXPECT_EQ(read.NamesToString(), QStringLiteral("older"));
    EXPECT_EQ(read.GetListByName(QStringLiteral("older")).Values(QStringLiteral("Name")),
        QStringLiteral("café"));
    ASSERT_TRUE(SaveConfigurationToRegistry(read, kSavedConfigValue, &secrets_));
    // The save has moved the configuration to chunk 0 and removed the bare value. The stray chunk
    // 3 stays where it was.
    EXPECT_EQ(valueNames(),
        (QStringList{kSavedConfigValue + QStringLiteral("_0"),
            kSavedConfigValue + QStringLiteral("_3"),
            kSavedConfigValue + QStringLiteral("_EncodingUtf8")}));

    // The same value in the wide form with the flag, as a later older
    // version wrote it.
    {
        TSettingsRegistry older = registry();
        // Chunk 0 and the flag of the save above are still there and hold "older". That the load
        // returns the two names of the bare value shows that the bare value goes before the
        // chunks.
        older.WriteBinary(kSavedConfigValue, savedConfigGolden("two-configs-wide.bin"));
        ASSERT_TRUE(older.Flush());
    }
    TStringListCollection wide;
    LoadConfigurationFromRegistry(wide, kSavedConfigValue);
    EXPECT_EQ(wide.NamesToString(), QStringLiteral("my config\r\nzweite"));
}

TEST_F(SavedConfigurations, NamesMustBeFileNames)
{
    struct Case {
        const char* name;
        bool valid;
    };
    // Refused are path separators of both kinds, the parent directory, control characters and
    // names of blanks alone. A dot inside a name is allowed, as in "v1.2".
    for (const Case& c :
        {Case{"my config", true}, Case{"../x", false}, Case{"a/b", false}, Case{"a\\b", false},
            Case{"..", false}, Case{"tab\there", false}, Case{"  ", false}, Case{"v1.2", true}})
        EXPECT_EQ(IsValidConfigName(QString::fromUtf8(c.name)), c.valid) << c.name;
    // The directory also ends in .cfg, which shows that just the last path component counts. The
    // case of the name is kept here, unlike in the registry collection.
    EXPECT_EQ(
        ConfigNameOfFile(QStringLiteral("/tmp/dir.cfg/My Set.cfg")), QStringLiteral("My Set"));
}

// A window with a pair of frames on one operation and a few controls.
class ConfigFramesWindow : public test::FormatsTestWindow {
public:
    explicit ConfigFramesWindow(TSecretStore& ASecrets)
    {
        // The save frame is created from the use frame, so the use frame comes first. Both then
        // work on one list of configurations and one set of registered controls.
        use = TFrameUseConfigShared::CreateFrame(this, kSavedConfigValue);
        use->SetSecrets(&ASecrets);
        save = TFrameSaveConfigShared::CreateFrame(this, use);
        check = new QCheckBox(this);
        // The object name becomes the key of the control's line in a configuration, so each
        // control is named before it is registered.
        check->setObjectName(QStringLiteral("cbHeader"));
        spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("seFirstLine"));
        spin->setRange(0, 1000);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edSeparator"));
        combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setObjectName(QStringLiteral("cbCharset"));
        // The second argument is the default that is set when a stored text does not convert, for
        // example 7 for "seFirstLine=ten".
        use->AddControlToList(check, false);
        use->AddControlToList(spin, 7);
        use->AddControlToList(edit, QString());
        use->AddControlToList(combo, QString());
        // A value without a widget: the frames write it and read it through the two functions,
        // which work on the member of this window.
        use->AddStringPropertyToList(
            QStringLiteral("FileForImport"),
            [this](const QString& AValue) { fileForImport = AValue; },
            [this] { return fileForImport; });
        // Called once everything is registered. The list is then filled with "none" as the entry
        // that stands for no configuration.
        use->InitConfig();
        save->GetSettingList(QStringLiteral("none"));
    }
    void saveAs(const QString& AName)
    {
        // Goes the way of the user: the name is typed and the action triggered. A disabled action
        // ignores trigger, so a refused name would save nothing here.
        save->editListConfigSave()->setEditText(AName);
        save->acSaveSettingsToRegistry()->trigger();
    }
    TStringList& stored(const QString& AName) const
    {
        // Hands out the frame's own list and no copy, so a test can change the lines in memory
        // without touching the registry.
        return use->ListConfiguration()->GetListByName(AName);
    }

    TFrameUseConfigShared* use = nullptr;
    TFrameSaveConfigShared* save = nullptr;
    QCheckBox* check = nullptr;
    QSpinBox* spin = nullptr;
    QLineEdit* edit = nullptr;
    QComboBox* combo = nullptr;
    QString fileForImport;
};

TEST_F(SavedConfigurations, FramesSaveAndApplyEachKindOfControl)
{
    ConfigFramesWindow window(secrets_);
    window.check->setChecked(true);
    window.spin->setValue(12);
    window.edit->setText(QStringLiteral(";"));
    window.combo->setEditText(QStringLiteral("UTF-8"));
    window.fileForImport = QStringLiteral("c:/a.csv");
    // Blanks and capitals again: the entry is stored as "my config". A checked box is written as
    // -1, and every save adds the separators of the current locale.
    window.saveAs(QStringLiteral("  My Config "));
    EXPECT_EQ(window.questions().count(QStringLiteral("TellSettingsSaved")), 1);
    const TStringList& lines = window.stored(QStringLiteral("my config"));
    EXPECT_EQ(lines.Values(QStringLiteral("cbHeader")), QStringLiteral("-1"));
    EXPECT_EQ(lines.Values(QStringLiteral("seFirstLine")), QStringLiteral("12"));
    EXPECT_EQ(lines.Values(QStringLiteral("edSeparator")), QStringLiteral(";"));
    EXPECT_EQ(lines.Values(QStringLiteral("FileForImport")), QStringLiteral("c:/a.csv"));
    EXPECT_TRUE(lines.ContainsName(QStringLiteral("Current_DecimalSeparator")));

    // What a fresh frame lists, and what selecting the entry sets.
    ConfigFramesWindow other(secrets_);
    QStringList items;
    for (int i = 0; i < other.use->editListConfigUse()->count(); ++i)
        items.append(other.use->editListConfigUse()->itemText(i));
    EXPECT_EQ(items, (QStringList{QStringLiteral("none"), QStringLiteral("my config")}));
    // Selecting works whatever the case, and it sets all registered controls from the stored
    // lines.
    other.use->SetConfigName(QStringLiteral("MY CONFIG"));
    EXPECT_TRUE(other.check->isChecked());
    EXPECT_EQ(other.spin->value(), 12);
    EXPECT_EQ(other.edit->text(), QStringLiteral(";"));
    EXPECT_EQ(other.combo->currentText(), QStringLiteral("UTF-8"));
    EXPECT_EQ(other.fileForImport, QStringLiteral("c:/a.csv"));

    // Texts that do not convert take the registered default; an empty text
    // keeps a combo box's text and empties a line edit; a bare name serves
    // a control too.
    TStringList& edited = other.stored(QStringLiteral("my config"));
    edited.Clear();
    edited.AddArray({QStringLiteral("cbHeader=maybe"), QStringLiteral("seFirstLine=ten"),
        QStringLiteral("edSeparator="), QStringLiteral("cbCharset=")});
    // Set to the opposite of the default, so that the fallback for "maybe" is visible. Going over
    // "none" leaves the entry, and selecting it again applies the edited lines.
    other.check->setChecked(true);
    other.use->SetConfigName(QStringLiteral("none"));
    other.use->SetConfigName(QStringLiteral("my config"));
    EXPECT_FALSE(other.check->isChecked());
    EXPECT_EQ(other.spin->value(), 7);
    EXPECT_EQ(other.edit->text(), QString());
    EXPECT_EQ(other.combo->currentText(), QStringLiteral("UTF-8"));
    // The edited lines hold no FileForImport at all, and a property without a line is emptied.
    EXPECT_EQ(other.fileForImport, QString());

    // Saving again replaces every line; an emptied value disappears.
    window.edit->clear();
    window.saveAs(QStringLiteral("my config"));
    EXPECT_FALSE(
        window.stored(QStringLiteral("my config")).ContainsName(QStringLiteral("edSeparator")));
}

TEST_F(SavedConfigurations, DeletingAsksAndRewritesTheRegistry)
{
    ConfigFramesWindow window(secrets_);
    for (const char* name : {"a", "b", "c"}) {
        window.save->editListConfigSave()->setEditText(QLatin1String(name));
        ASSERT_TRUE(window.save->SaveConfigurationListSilent()) << name;
    }
    EXPECT_EQ(GetConfigNames(kSavedConfigValue), QStringLiteral("a\r\nb\r\nc"));
    window.use->SetConfigName(QStringLiteral("b"));
    // The answers are used in turn: the first click is refused and leaves all three names, the
    // second deletes "b". Both questions are counted below.
    window.questions().deleteConfig = {false, true};
    window.use->acDelete()->trigger();
    EXPECT_EQ(GetConfigNames(kSavedConfigValue), QStringLiteral("a\r\nb\r\nc"));
    window.use->acDelete()->trigger();
    EXPECT_EQ(GetConfigNames(kSavedConfigValue), QStringLiteral("a\r\nc"));
    // With its entry gone the frame falls back to "none", where there is nothing to delete, so the
    // action is disabled.
    EXPECT_EQ(window.use->GetConfigName(), QStringLiteral("none"));
    EXPECT_FALSE(window.use->acDelete()->isEnabled());

    window.questions().clearConfigList = {true};
    window.use->acClearConfigList()->trigger();
    EXPECT_EQ(window.questions().count(QStringLiteral("ConfirmClearConfigList")), 1);
    EXPECT_EQ(window.questions().count(QStringLiteral("ConfirmDeleteConfig")), 2);
    EXPECT_EQ(window.use->editListConfigUse()->count(), 1);
    EXPECT_EQ(GetConfigNames(kSavedConfigValue), QString());
}

TEST_F(SavedConfigurations, FramesRefuseNamesThatAreNoFileNames)
{
    ConfigFramesWindow window(secrets_);
    // "none" is a valid file name but taken by the entry for no configuration. The direct call to
    // SaveConfigurationList goes past the disabled actions and has to refuse by itself.
    for (const QString& name :
        {QStringLiteral("../x"), QStringLiteral("none"), QStringLiteral("  ")}) {
        window.save->editListConfigSave()->setEditText(name);
        EXPECT_FALSE(window.save->acSaveSettingsToRegistry()->isEnabled()) << qPrintable(name);
        EXPECT_FALSE(window.save->acSaveSettingsToFile()->isEnabled()) << qPrintable(name);
        EXPECT_FALSE(window.save->SaveConfigurationList()) << qPrintable(name);
    }
    EXPECT_EQ(window.use->ListConfiguration()->GetCount(), 0);
    EXPECT_FALSE(registry().ValueExists(kSavedConfigValue + QStringLiteral("_0")));
    window.save->editListConfigSave()->setEditText(QStringLiteral("ok"));
    EXPECT_TRUE(window.save->acSaveSettingsToRegistry()->isEnabled());
}

TEST_F(SavedConfigurations, FilesCarrySeparatorsAndPasswordsOnlyWhenTicked)
{
    QTemporaryDir dir;
    TFTPClientSettings ftp;
    ftp.Server = QStringLiteral("ftp.example.test");
    ftp.Username = QStringLiteral("shop");
    ftp.Password = QStringLiteral("ftp-pässword-17");
    const QString sep = QStringLiteral("~|[{|}--->{|}]|~");
    ConfigFramesWindow window(secrets_);
    // The fields of the value are joined by the separator: the source kind, the FTP settings as
    // one encoded text, then the path. Splitting therefore finds the FTP settings at index 1.
    window.fileForImport = QStringLiteral("1") + sep + FTPClientSettingsToString(ftp) + sep
        + QStringLiteral("/in.csv") + sep;

    const QString plain = dir.filePath(QStringLiteral("plain.cfg"));
    const QString withPassword = dir.filePath(QStringLiteral("with.cfg"));
    // The two saves take these paths in turn: the first is written with the password box unticked,
    // the second with it ticked.
    window.questions().saveFiles = {plain, withPassword};
    window.save->editListConfigSave()->setEditText(QStringLiteral("Daily"));
    ASSERT_TRUE(window.save->SaveConfigurationToFile());
    EXPECT_EQ(window.questions().asked(QStringLiteral("PickSaveFile")).first().arguments.at(1),
        QStringLiteral("Daily.cfg"));
    window.save->cbSavePasswordToFile()->setChecked(true);
    ASSERT_TRUE(window.save->SaveConfigurationToFile());
    EXPECT_EQ(window.questions().count(QStringLiteral("TellSettingsSaved")), 0);

    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark, and equal counts of both line ends mean that
    // no bare line feed occurs.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << bytes.left(16).toHex().constData();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));
    const QStringList plainLines = ReadConfigFile(plain);
    for (const char* key :
        {"Current_DecimalSeparator=", "Current_ThousandSeparator=", "Current_ListSeparator="})
        EXPECT_EQ(plainLines.filter(QLatin1String(key)).size(), 1) << key;

    const auto ftpOf = [&](const QStringList& ALines) {
        // Takes the FTP settings out of a file's lines. value(1) gives an empty string when the
        // field is absent, so a broken line shows up as empty settings.
        const QString value = TStringList(ALines).Values(QStringLiteral("FileForImport"));
        TFTPClientSettings read;
        FTPClientSettingsFromString(value.split(sep).value(1), read);
        return read;
    };
    EXPECT_EQ(ftpOf(plainLines).Server, QStringLiteral("ftp.example.test"));
    EXPECT_EQ(ftpOf(plainLines).Password, QString());
    EXPECT_EQ(ftpOf(ReadConfigFile(withPassword)).Password, QStringLiteral("ftp-pässword-17"));

    // A file read back becomes a configuration of its name and is applied.
    window.fileForImport.clear();
    window.questions().openFiles = {withPassword};
    window.use->acLoad()->trigger();
    EXPECT_EQ(window.use->GetConfigName(), QStringLiteral("with"));
    EXPECT_EQ(ftpOf({QStringLiteral("FileForImport=") + window.fileForImport}).Password,
        QStringLiteral("ftp-pässword-17"));
}

TEST_F(SavedConfigurations, FtpPasswordsLiveInTheSecretStore)
{
    TFTPClientSettings ftp;
    ftp.Server = QStringLiteral("ftp.example.test");
    ftp.Password = QStringLiteral("ftp-pässword-17");
    const QString sep = QStringLiteral("~|[{|}--->{|}]|~");
    const QString older =
        QStringLiteral("FileForImport=1") + sep + FTPClientSettingsToString(ftp) + sep;
    // Kept so that the scan below can look for the enciphered form as well as for the plain
    // password.
    const QString code = EncryptStr(ftp.Password);
    {
        // As an older version stored it: the password enciphered.
        TStringListCollection collection;
        collection.GetListByName(QStringLiteral("older")).Add(older);
        // Without a secret store the save leaves the password in the text as it is, which gives
        // the older form to start from.
        ASSERT_TRUE(SaveConfigurationToRegistry(collection, kSavedConfigValue, nullptr));
    }
    ConfigFramesWindow window(secrets_);
    window.use->SetConfigName(QStringLiteral("older"));
    TFTPClientSettings applied;
    FTPClientSettingsFromString(window.fileForImport.split(sep).value(1), applied);
    EXPECT_EQ(applied.Password, QStringLiteral("ftp-pässword-17"));

    // Any save rewrites it as a reference; the field keeps its place.
    window.saveAs(QStringLiteral("new"));
    const auto passwordLine = [&](const QString& AName) {
        TStringListCollection raw;
        // Loads straight from the registry and not through a frame, so the reference itself is
        // seen and not the password it stands for. The FTP field is Base64 over lines of name and
        // value.
        LoadConfigurationFromRegistry(raw, kSavedConfigValue);
        const QString value = raw.GetListByName(AName).Values(QStringLiteral("FileForImport"));
        const QStringList lines =
            Base64ToUnicode(value.split(sep).value(1)).split(QStringLiteral("\r\n"));
        return lines.filter(QStringLiteral("FTPUserPassword=")).value(0);
    };
    const QString olderLine = passwordLine(QStringLiteral("older"));
    const QString newLine = passwordLine(QStringLiteral("new"));
    for (const QString& line : {olderLine, newLine}) {
        ASSERT_TRUE(line.startsWith(QStringLiteral("FTPUserPassword=secret:file:")))
            << qPrintable(line);
        // section from 1 returns everything after the first equals sign, so a reference that
        // contains one would stay whole.
        EXPECT_EQ(secrets_.fetch(line.section(u'=', 1)), ftp.Password);
    }
    // Both configurations have the same password, yet each gets a reference of its own.
    EXPECT_NE(olderLine, newLine);
    EXPECT_EQ(test::FilesHoldingSecrets(home_.path(), {ftp.Password, code}), QStringList());
    // Saving the same password again keeps its reference.
    window.saveAs(QStringLiteral("new"));
    EXPECT_EQ(passwordLine(QStringLiteral("new")), newLine);
    // What a client reads is the enciphered form it wrote.
    ConfigFramesWindow again(secrets_);
    again.use->SetConfigName(QStringLiteral("new"));
    TFTPClientSettings read;
    FTPClientSettingsFromString(again.fileForImport.split(sep).value(1), read);
    EXPECT_EQ(read.Password, ftp.Password);
    EXPECT_EQ(read.Server, ftp.Server);
}

}  // namespace
}  // namespace tb
