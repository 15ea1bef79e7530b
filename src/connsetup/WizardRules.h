#pragma once
// The connection wizard's rules that need no window and no network: the
// profile-name check and the default name, the bridge address and the local
// database name derived from the store address, the Finish summary, and the
// texts of the "not specified" and "required" balloons.
//
// Stateless; the name check reads the settings store's profile list, so it
// belongs to the main thread unless it is given its own lookup.

#include "connsetup/WizardSettings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

// Whether a profile of that name exists; empty means the settings store's
// own list (ConfigNameExists).
using TConfigNameExists = std::function<bool(const QString&)>;

inline constexpr int kMaxConfigNameLength = 250;

// Trims AName in place and checks it: empty when it can be used, else the
// reason. On the edit path a name equal to AEditedName ignoring case is the
// profile's own. Refuses the characters of kConfigNameForbiddenChars however
// they reached the field (profile names become folder names).
QString CheckConfigName(QString& AName, bool AIsNew, const QString& AEditedName,
    const TConfigNameExists& ANameExists = {});
// The ten characters a profile name cannot hold: " * / : < = > ? \ |
QString kConfigNameForbiddenChars();
bool IsConfigNameCharForbidden(QChar AChar);
// The balloon text: eight blanks and the characters joined by ", ".
QString ConfigNameForbiddenCharsHint();

// "<store address> (Direct|Bridge)" without schemes and "www.", characters a
// name cannot hold turned into "_".
QString DefaultConfigName(const QString& AStoreUrl, TDatabaseConnectionType AKind);
// "<default>_1", "<default>_2" ... the first one no profile has.
QString UniqueDefaultConfigName(
    const QString& ADefaultName, const TConfigNameExists& ANameExists = {});

// The name of the shop's copy in the local server: host and last path
// segment, only [A-Za-z0-9_], at most 52 characters.
QString LocalDatabaseNameFromStoreUrl(const QString& AStoreUrl);
// The trimmed store address with a trailing "/", normalised, and the file.
QString BridgeUrlOf(const QString& AStoreUrl, const QString& AFileName);
// The text after the last "/" of a bridge address.
QString BridgeFileNameOfUrl(const QString& ABridgeUrl);

// What the summary page shows for the passwords.
struct TWizardSummaryOptions {
    bool ShowDbPassword = false;  // the database login page's box (direct)
    bool ShowFtpPassword = false;  // the FTP page's box
    bool ShowBridgePassword = false;  // the bridge login page's box
};
// The Finish page's lines: the kind's block, then the FTP block. A password
// not shown is "**********". AServiceFileName is the bridge file a direct
// profile uploaded for the configuration request.
QStringList WizardSummary(TDatabaseConnectionType AKind, const QString& AConfigName,
    const TDirectSettingsWiz& ADirect, const TBridgeSettingsWiz& ABridge,
    const TFTPSettingsWiz& AFTP, const QString& AServiceFileName,
    const TWizardSummaryOptions& AOptions);

// A field caption without its accelerator ampersands ("&&" shows one).
QString CaptionWithoutAccelerators(const QString& ACaption);
// The empty-field balloon: "<caption> is not specified" / "Please specify it".
QString NotSpecifiedHintTitle(const QString& ACaption);
// The required-field balloon's text: eight blanks and the caption.
QString RequiredFieldHintText(const QString& ACaption);

}  // namespace tb
