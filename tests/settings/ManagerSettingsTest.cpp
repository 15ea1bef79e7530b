// The settings manager over a real registry file in a temporary folder.
#include "SettingsTestSupport.h"

#include "settings/SettingsError.h"
#include "settings/SettingsKeyTable.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>

namespace tb {

// LoadFromRegistry returns false on an empty store, yet that is an ordinary first start: the
// manager builds the sandbox profile, makes it current and stays usable. The save in the middle
// ends the first-run state, which the second manager confirms by finding exactly one stored
// profile.
TEST_F(SettingsStoreTest, FirstStartGivesTheSandboxProfile)
{
    auto manager = newManager();
    EXPECT_FALSE(manager->LoadFromRegistry());
    EXPECT_TRUE(manager->IsFirstAppRun());
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(manager->CurrentConfigItem(), nullptr);
    EXPECT_EQ(manager->CurrentConfigItem()->Name(), QStringLiteral("Sandbox (Sample Data)"));
    EXPECT_EQ(manager->CurrentConfigName(), QStringLiteral("Sandbox (Sample Data)"));
    EXPECT_TRUE(manager->IsSandbox());
    EXPECT_EQ(
        manager->GetSettings(QStringLiteral("DatabaseNameList")), QStringLiteral("tb_sandbox"));
    EXPECT_EQ(manager->GetSettings(QStringLiteral("DatabaseName")), QStringLiteral("tb_sandbox"));
    EXPECT_TRUE(manager->GetBooleanSettings(QStringLiteral("UseEmbeddedServer")));

    ASSERT_TRUE(manager->SaveToRegistry());
    auto again = loadedManager();
    EXPECT_FALSE(again->IsFirstAppRun());
    EXPECT_EQ(again->ConfigListCount(), 1);
    EXPECT_TRUE(again->IsSandbox());
}

TEST_F(SettingsStoreTest, TheKeyTableHasEveryKeyOnce)
{
    // Nothing is loaded here, so the keys counted are those the manager declares by itself, before
    // it has met stored names.
    auto manager = newManager();
    const auto keys = manager->RegisteredValues();
    ASSERT_EQ(keys.size(), 203);
    int kinds[4] = {};
    int types[5] = {};
    for (const TRegValueInfo* info : keys) {
        ++kinds[int(info->fCongifType)];
        ++types[int(info->fDataType)];
    }
    EXPECT_EQ(kinds[int(TConfigValueType::cvtDatabase)], 36);
    EXPECT_EQ(kinds[int(TConfigValueType::cvtConfigList)], 100);
    EXPECT_EQ(kinds[int(TConfigValueType::cvtIniFile)], 54);
    EXPECT_EQ(kinds[int(TConfigValueType::cvtRegistry)], 13);
    // These four counts add up to 203 (104 + 12 + 49 + 38), the whole table, so no declared key
    // has a type outside them. The kinds above add up the same way: 36 + 100 + 54 + 13.
    EXPECT_EQ(types[int(TCongifValueDataType::cvdtString)], 104);
    EXPECT_EQ(types[int(TCongifValueDataType::cvdtCodeString)], 12);
    EXPECT_EQ(types[int(TCongifValueDataType::cvdtBoolean)], 49);
    EXPECT_EQ(types[int(TCongifValueDataType::cvdtInteger)], 38);
    // A second declaration of a name in another letter case is refused.
    EXPECT_THROW(
        manager->RegValueString(QStringLiteral("databaseurl"), TConfigValueType::cvtIniFile, {}),
        ESettingsError);
}

// The version that ran last is a text of up to four parts; what an older
// build stored (a bare number, or -1 for none) still reads.
TEST_F(SettingsStoreTest, TheLastVersionKeepsItsText)
{
    const QString key = QStringLiteral("LastManagerVersion");
    EXPECT_EQ(newManager()->GetSettings(key), QStringLiteral("-1"));
    for (const char* stored : {"-1", "114"}) {
        {
            // The inner block destroys this registry object before loadedManager opens the same
            // key. Names are stored in lower case, hence toLower below.
            TSettingsRegistry registry(RegistryRootKey() + QStringLiteral("\\Settings"));
            registry.WriteString(key.toLower(), QString::fromLatin1(stored));
            ASSERT_TRUE(registry.Flush());
        }
        auto old = loadedManager();
        EXPECT_EQ(old->GetSettings(key), QString::fromLatin1(stored));
        // The same stored text also reads as a number: "114" gives 114 and "-1" gives -1.
        EXPECT_EQ(old->GetIntegerSettings(key), QString::fromLatin1(stored).toInt());
    }
    auto manager = loadedManager();
    // Text with several dots cannot pass through a number, so it comes back whole only if the key
    // is kept as text.
    manager->SetSettings(key, QStringLiteral("1.14.2.7"));
    ASSERT_TRUE(manager->SaveToRegistry());
    EXPECT_EQ(loadedManager()->GetSettings(key), QStringLiteral("1.14.2.7"));
}

namespace {

// A value of the key's type that differs from its default.
QString changedText(const TRegValueInfo& info)
{
    switch (info.fDataType) {
    case TCongifValueDataType::cvdtBoolean:
        return info.fValueDef.toBool() ? QStringLiteral("False") : QStringLiteral("True");
    case TCongifValueDataType::cvdtInteger:
        // With a default of 22, as SSHPort has, this gives "39".
        return QString::number(info.fValueDef.toInt() + 17);
    default:
        // This key names a connection kind, so it gets the name of a real one instead of free
        // text.
        if (info.fValueName == QLatin1String("DatabaseConnectionType"))
            return QStringLiteral("bridge");
        // Quotes, the equals sign and the line break can all carry meaning in ini text, so a
        // storage step that fails to protect them shows up as a cut or changed value.
        return QStringLiteral("v=") + info.fValueName + QStringLiteral(" \"x\"\r\nline 2");
    }
}

}  // namespace

TEST_F(SettingsStoreTest, EveryKeyRoundTripsWithItsTypeAndDefault)
{
    auto manager = loadedManager();
    manager->AddConfigItem(QStringLiteral("Shop"));
    manager->SwitchToConfig(QStringLiteral("Shop"));
    // The sandbox start leaves tb_sandbox in DatabaseNameList, while the loop below expects
    // defaults, so both lists are emptied first.
    manager->SetSettings(QStringLiteral("DatabaseNameList"), QString());
    manager->SetSettings(QStringLiteral("DatabasePortList"), QString());
    const auto keys = manager->RegisteredValues();
    for (const TRegValueInfo* info : keys) {
        const QString name = info->fValueName;
        const QString def = VariantText(info->fValueDef);
        // This key holds "Shop" after the switch instead of its default, and a changed text would
        // name a profile that does not exist.
        if (name == QLatin1String("CurrentConfigName"))
            continue;
        // Found trimmed and in any letter case, holding its default.
        EXPECT_EQ(
            manager->GetSettings(QStringLiteral("  ") + name.toUpper() + QStringLiteral(" ")), def)
            << qPrintable(name);
        EXPECT_EQ(manager->ValueDataType(name.toLower()), info->fDataType) << qPrintable(name);
        EXPECT_EQ(manager->GetDefaultValue(name), info->fValueDef) << qPrintable(name);
        manager->SetSettings(QLatin1Char(' ') + name.toLower(), changedText(*info));
    }
    ASSERT_TRUE(manager->SaveToRegistry());

    auto loaded = loadedManager();
    for (const TRegValueInfo* info : keys) {
        const QString name = info->fValueName;
        if (name == QLatin1String("CurrentConfigName") || name == QLatin1String("Use_HTTP_Tunnel"))
            continue;
        // changedText depends on nothing but the declaration, so calling it again yields the same
        // text that was written before the save.
        const QString expected = changedText(*info);
        switch (info->fDataType) {
        case TCongifValueDataType::cvdtBoolean:
            EXPECT_EQ(loaded->GetBooleanSettings(name), expected == QLatin1String("True"))
                << qPrintable(name);
            break;
        case TCongifValueDataType::cvdtInteger:
            EXPECT_EQ(loaded->GetIntegerSettings(name), expected.toInt()) << qPrintable(name);
            break;
        default:
            EXPECT_EQ(loaded->GetSettings(name), expected) << qPrintable(name);
        }
    }
    // Loading a profile never reads the tunnel switch: it keeps its default.
    EXPECT_FALSE(loaded->GetBooleanSettings(QStringLiteral("Use_HTTP_Tunnel")));
}

}  // namespace tb
