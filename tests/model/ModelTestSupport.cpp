/*
 * Gives model tests a private settings folder, a reader for new log lines and a shop on a freshly
 * loaded OpenCart database. The folders are redirected before the settings manager is first asked
 * for, and both profiles and log capture go through that step. A shop loads its schema, connects,
 * and then runs the same re-initialisation that tests repeat after changing tables, profile or
 * database.
 */
#include "ModelTestSupport.h"

#include "foundation/Log.h"
#include "platform/PlatformTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace tb::modeltest {

TCustomManagerSettings& TestSettings()
{
    static QTemporaryDir dir;
    // The variables are set inside the one-time initialiser, so ManagerSettings() is reached after
    // them and later calls change nothing.
    static TCustomManagerSettings& manager = []() -> TCustomManagerSettings& {
        qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
        return ManagerSettings();
    }();
    return manager;
}

TConfigItem* TestProfile(const QString& AName)
{
    TCustomManagerSettings& settings = TestSettings();
    if (TConfigItem* item = settings.FindConfigItemByName(AName))
        return item;
    return settings.AddConfigItem(AName);
}

LogCapture::LogCapture()
{
    TestSettings();  // the log goes to the private data folder
    WriteLog(QStringLiteral("capture starts"));
    FFile = GetMainLog()->LogFileName();
    // Lines() reads from this offset, which leaves out what earlier tests wrote to the same file.
    FStart = QFileInfo(FFile).size();
}

QStringList LogCapture::Lines(const QString& AMethodName) const
{
    QFile file(FFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(FStart);
    // With the method name "Check", a line "... [Check]: text" yields "text"; lines without the
    // marker are skipped.
    const QString marker = QLatin1Char('[') + AMethodName + QStringLiteral("]: ");
    QStringList lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"))) {
        const qsizetype at = line.indexOf(marker);
        if (at >= 0)
            lines.append(line.mid(at + marker.size()));
    }
    return lines;
}

Shop::Shop(tb::test::OpenCart AVersion, const QString& APrefix, const QString& AProfile)
    : prefix(APrefix), profile(TestProfile(AProfile)), store(connection, dbi, profile)
{
    db.loadOpenCart(AVersion, APrefix);
    connection.connect(tb::test::mysqlOptions(false, db.name()));
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), APrefix);
    Reinitialize();
}

void Shop::Reinitialize()
{
    if (store.Profile())
        store.Profile()->SetSettings(QStringLiteral("CommonTablePrefix"), prefix);
    // The table information is renewed under the current prefix before ci looks up its names
    // there.
    dbi.RefreshDatabaseInfoFromSchema(connection, prefix);
    ci.Initialize(store);
}

void Shop::SwitchTo(tb::test::ScratchDatabase& ADatabase, const QString& APrefix)
{
    prefix = APrefix;
    connection.close();
    connection.connect(tb::test::mysqlOptions(false, ADatabase.name()));
    Reinitialize();
}

}  // namespace tb::modeltest
