/*
 * Carries out the changes a new program version needs in the user's files. Run is the entry: it
 * reads the remembered version, stores the current one and hands both to the virtual
 * RunUpgradeSteps, which the derived manager extends. UpdateReportsIfNeeded swaps the report
 * folder through CopyTree, which throws when it cannot create or copy something; the step itself
 * turns the exception into a log entry, so the start-up goes on.
 */
#include "model/VersionManager.h"

#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "settings/CustomManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {

namespace {

const QString kLastManagerVersion = QStringLiteral("LastManagerVersion");
const QString kReports = QStringLiteral("Custom_Reports");

// Copies a folder tree; files already at the target stay as they are.
void CopyTree(const QString& AFrom, const QString& ATo)
{
    if (!QDir().mkpath(ATo))
        throw EInOutError(QStringLiteral("cannot create ") + ATo);
    const QDir from(AFrom);
    for (const QFileInfo& info :
        from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = ATo + QLatin1Char('/') + info.fileName();
        if (info.isDir()) {
            CopyTree(info.filePath(), target);
        } else if (!QFileInfo::exists(target)) {
            if (!QFile::copy(info.filePath(), target))
                throw EInOutError(QStringLiteral("cannot copy ") + info.filePath());
            // Files copied out of a Qt resource folder arrive read-only; without this the user
            // could not edit or replace them.
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
}

}  // namespace

TVersionManager::TVersionManager(TCustomManagerSettings& ASettings, const TVersion& ACurrentVersion,
    TVersionManagerPlaces APlaces)
    : FSettings(ASettings), FPlaces(std::move(APlaces)), FCurrentVersion(ACurrentVersion)
{
    if (!FPlaces.today.isValid())
        FPlaces.today = QDate::currentDate();
}

void TVersionManager::Run()
{
    // The old version has to be read before the next line overwrites it.
    FPreviousVersion = TVersion::FromString(FSettings.GetSettings(kLastManagerVersion));
    FSettings.SetSettings(kLastManagerVersion, FCurrentVersion.ToString());
    RunUpgradeSteps(FPreviousVersion, FCurrentVersion);
}

void TVersionManager::RunUpgradeSteps(const TVersion& APrevious, const TVersion& ACurrent)
{
    UpdateReportsIfNeeded(APrevious, ACurrent);
}

void TVersionManager::HLog(const QString& AMsg, const QString& AMethodName) const
{
    WriteLog(AMsg, AMethodName);
}

void TVersionManager::UpdateReportsIfNeeded(const TVersion& APrevious, const TVersion& ACurrent)
{
    const QString reports = QDir(FPlaces.dataDir).filePath(kReports);
    // Any difference counts, a return to an older version too. Without a reports folder there is
    // nothing to refresh, and none is created.
    if (APrevious == ACurrent || !QFileInfo(reports).isDir())
        return;
    try {
        // Checked before the user's folder moves: it must not be left without one.
        if (!QFileInfo(FPlaces.stockReportsDir).isDir())
            throw EInOutError(
                QStringLiteral("the stock reports are missing: ") + FPlaces.stockReportsDir);
        bool movedAway = false;
        // On a first run the folder stays in place and only the stock reports it lacks are added
        // below.
        if (!FSettings.IsFirstAppRun()) {
            const QString base =
                reports + QLatin1Char('_') + FPlaces.today.toString(QStringLiteral("yyyy-MM-dd"));
            QString backup = base;
            // Tries base, base(1), base(2) and so on until a name is free, so a second change on
            // the same day keeps the earlier backup.
            for (int n = 1; QFileInfo::exists(backup); ++n)
                backup = base + QStringLiteral("(%1)").arg(n);
            if (!QDir().rename(reports, backup))
                throw EInOutError(QStringLiteral("cannot rename the reports folder to ") + backup);
            movedAway = true;
        }
        if (movedAway) {
            CopyTree(FPlaces.stockReportsDir, reports);
            return;
        }
        // Reports the user already has are left as they are.
        const QDir stock(FPlaces.stockReportsDir);
        for (const QFileInfo& info : stock.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString target = reports + QLatin1Char('/') + info.fileName();
            if (!QFileInfo::exists(target))
                CopyTree(info.filePath(), target);
        }
    } catch (const std::exception& e) {
        HLog(QString::fromStdString(e.what()),
            QStringLiteral("TVersionManager.UpdateReportsIfNeeded"));
    }
}

void TVersionManagerOC::RunUpgradeSteps(const TVersion& APrevious, const TVersion& ACurrent)
{
    TVersionManager::RunUpgradeSteps(APrevious, ACurrent);
    const TVersion layoutsChanged(1, 13, 1, 15);
    if (APrevious == ACurrent || APrevious > layoutsChanged || ACurrent <= layoutsChanged)
        return;
    for (const char* name : {"fmOrders_ds.ini", "fmCustomers_ds.ini"})
        QFile::remove(QDir(FPlaces.dockingDir).filePath(QString::fromLatin1(name)));
}

}  // namespace tb
