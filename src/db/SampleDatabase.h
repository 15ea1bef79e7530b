#pragma once
// The built-in sample shop database and who restores it. The restore
// belongs to the backup engine, a higher layer: it registers its restorer
// here at start (the application core; tests register it themselves), and
// the store connection's embedded kind calls RestoreSampleData.
//
// Threads: register at start on the main thread; a restore runs on the
// thread that owns the connection.

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QStringList>

#include <memory>

namespace tb {

class ISampleDatabaseRestorer {
public:
    virtual ~ISampleDatabaseRestorer() = default;
    // Restores the sample shop into the connection's current database; its
    // statements are not captured. False with the failed statements' texts
    // in errors.
    virtual bool RestoreSample(TMySqlConnection& connection, QStringList& errors) = 0;
    // Puts the sample shop's pictures into the image cache folder of the
    // profile configName (emptied first). False with the reason in errors.
    virtual bool RestoreSampleFiles(const QString& configName, QStringList& errors) = 0;
    // Writes the connection's current database as a backup script into
    // fileName. False with the reasons in errors; no file is left then.
    virtual bool BackupDatabase(
        TMySqlConnection& connection, const QString& fileName, QStringList& errors) = 0;
};

// The profile's folder of the local image cache, where its pictures are
// kept: the data folder + "ImageCache/" + the profile name made a valid file
// name, ending with "/".
QString ProfileImageCacheFolder(const QString& configName);

void SetSampleDatabaseRestorer(std::shared_ptr<ISampleDatabaseRestorer> restorer);
std::shared_ptr<ISampleDatabaseRestorer> SampleDatabaseRestorer();  // may be null

// Creates the database of the options when missing, connects to it and
// restores the sample shop. On failure lastError holds the reasons, each
// line ended by CR LF.
bool RestoreSampleData(
    TMySqlConnection& connection, const TMySqlConnectOptions& options, QString& lastError);

}  // namespace tb
