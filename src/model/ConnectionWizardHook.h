#pragma once
// The seam between the callers of the connection wizard and of the connection
// checker (the main window's commands, the troubleshooter, the quick wizard
// of this folder) and the subsystem that builds them, which registers its
// runners at start. Also what a caller does after a finished wizard. Main
// thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

enum class TConnectionWizardMode { Normal, OnlyNew, Quick };

struct TConnectionWizardRequest {
    TConnectionWizardMode Mode = TConnectionWizardMode::Normal;
    QString EditedConfigName;
    bool ForceRetrieveBridgeData = true;
    QStringList FTPDirectoriesForTest;
};

struct TConnectionWizardResult {
    bool Finished = false;
    QString ConfigName;
    bool IsNewConfiguration = false;
    bool IsBridgeConnection = false;
    bool RetrieveData = false;
};

using TConnectionWizardRunner =
    std::function<TConnectionWizardResult(const TConnectionWizardRequest&)>;
// An empty runner removes the registered one.
void SetConnectionWizardRunner(TConnectionWizardRunner ARunner);
bool ConnectionWizardAvailable();
// The registered wizard's result; not Finished (and a log line) when none is.
TConnectionWizardResult RunConnectionWizardHook(const TConnectionWizardRequest& ARequest);

// The checker dialog on a profile, shown even when its automatic test passes;
// true when every step passed.
using TConnectionCheckerRunner = std::function<bool(const QString& AConfigName)>;
void SetConnectionCheckerRunner(TConnectionCheckerRunner ARunner);
bool ConnectionCheckerAvailable();
// False (and a log line) when no checker is registered.
bool RunConnectionCheckerHook(const QString& AConfigName);

// What every caller hands the wizard: the mode, the current profile as the
// one to edit, forced retrieval of the bridge data and the shop's root test
// folder of the file transfers (none while no file transfer is registered).
TConnectionWizardRequest ConnectionWizardRequestOf(TConnectionWizardMode AMode);

// After a finished wizard: a bridge profile with "Retrieve data" is
// downloaded into the local copy, then the profile becomes current and the
// settings are saved. False with AError when the download failed (the profile
// is made current all the same).
bool ApplyConnectionWizardResult(const TConnectionWizardResult& AResult, QString& AError);
// The wizard in quick mode on the current profile, then as above; false when
// it was cancelled or the download failed.
bool RunQuickConnectionWizard();

}  // namespace tb
