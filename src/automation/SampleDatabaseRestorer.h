#pragma once
// The backup engine's restore of the built-in sample shop (":/DEFAULTDBSCRIPT"),
// registered with the database layer at start. Thread: the connection's.

#include "db/SampleDatabase.h"

namespace tb {

class TSampleDatabaseRestorer : public ISampleDatabaseRestorer {
public:
    bool RestoreSample(TMySqlConnection& connection, QStringList& errors) override;
    bool RestoreSampleFiles(const QString& configName, QStringList& errors) override;
    bool BackupDatabase(
        TMySqlConnection& connection, const QString& fileName, QStringList& errors) override;
};

// Registers TSampleDatabaseRestorer and the sample pictures the image cache
// keeps (the application core at start).
void RegisterSampleDatabaseRestorer();

}  // namespace tb
