#pragma once
// Restoring the sample shop to its first state (the status bar's hint link
// and the main window's command): the shop as it is now is kept first, the
// database as a backup script and the pictures as a folder, both under the
// data folder's "Backups/"; only when both are kept is the sample restored.
// The backup and the restore are the registered sample restorer's (the
// backup engine's, SampleDatabase.h). Thread: the one that owns the
// connection.

#include <QtCore/QString>

namespace tb {

class TTbConnection;

struct TSampleShopReset {
    bool Restored = false;
    QString BackupFile;  // the script of the shop as it was (empty: no database yet)
    QString PicturesFolder;  // its pictures as they were (empty: there were none)
    QString Error;  // why nothing, or not everything, was done
};

// The folder the backups go to: the data folder + "Backups/".
QString SampleShopBackupFolder();

// Only a sandbox profile's connection is restored: any other answers an
// error and is left untouched. A failed backup leaves the shop untouched;
// a failed restore leaves the backup in place (its name is in the answer).
// The connection is connected to the restored shop afterwards, its schema
// information refreshed; the caller reconnects the windows.
TSampleShopReset ResetSampleShop(TTbConnection& AConnection);

// The same on a store connection of its own for the settings manager's
// current profile (the main window's hint link and command; the core
// reconnects the main connection afterwards).
TSampleShopReset ResetSampleShopForCurrentProfile();

}  // namespace tb
