#pragma once
// One-time upgrade steps when the program starts with another version than
// the one that ran last ("LastManagerVersion"): the stock custom reports in
// the data folder are refreshed, the user's previous reports kept as a dated
// backup; the shop's manager also resets two window layouts that older
// versions wrote. The remembered version is written before any step runs,
// so a step that fails is not retried at the next start.
//
// The stock reports come as a folder of report folders (a Qt resource
// folder or one beside the program), in place of a packed resource.
// Thread: main thread, at start-up.

#include "foundation/Version.h"

#include <QtCore/QDate>
#include <QtCore/QString>

namespace tb {

class TCustomManagerSettings;

struct TVersionManagerPlaces {
    QString dataDir;  // the data folder (holds "Custom_Reports")
    QString stockReportsDir;  // the stock "Custom_Reports" folder to copy from
    QString dockingDir;  // the window layouts ("DockingSettings")
    QDate today;  // names the backup; invalid: the current date
};

class TVersionManager {
public:
    TVersionManager(TCustomManagerSettings& ASettings, const TVersion& ACurrentVersion,
        TVersionManagerPlaces APlaces);
    virtual ~TVersionManager() = default;

    // Reads and re-stores the remembered version, then runs the steps.
    void Run();
    // Makes a manager of class T, runs it and lets it go.
    template <class T, class... Args> static void CheckVersionChanges(Args&&... AArgs)
    {
        T manager(std::forward<Args>(AArgs)...);
        manager.Run();
    }

    const TVersion& PreviousVersion() const { return FPreviousVersion; }
    const TVersion& CurrentVersion() const { return FCurrentVersion; }

protected:
    virtual void UpdateReportsIfNeeded(const TVersion& APrevious, const TVersion& ACurrent);
    virtual void RunUpgradeSteps(const TVersion& APrevious, const TVersion& ACurrent);
    void HLog(const QString& AMsg, const QString& AMethodName) const;

    TCustomManagerSettings& FSettings;
    TVersionManagerPlaces FPlaces;

private:
    TVersion FPreviousVersion;
    TVersion FCurrentVersion;
};

class TVersionManagerOC : public TVersionManager {
public:
    using TVersionManager::TVersionManager;

protected:
    // After the inherited steps: an upgrade across 1.13.1.15 deletes the
    // order and customer windows' layouts.
    void RunUpgradeSteps(const TVersion& APrevious, const TVersion& ACurrent) override;
};

}  // namespace tb
