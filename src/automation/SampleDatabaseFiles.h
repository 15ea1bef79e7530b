#pragma once
// The sample shop's pictures: the program carries them as the resource tree
// ":/SampleDatabaseFiles/" (paths as the shop's image column names them,
// "catalog/sample/..."), and puts them into the profile's folder of the
// local image cache, so that thumbnails and the image viewer show them with
// no server to fetch from. Any thread; one restore per profile at a time.

#include "db/SampleDatabase.h"

#include <QtCore/QString>

namespace tb {

// Empties the profile's image cache folder (ProfileImageCacheFolder) and puts the sample pictures
// in. False, with the reason in AError, when the folder cannot be emptied or a picture cannot be
// written; when the program carries no pictures it logs "SampleDatabaseFiles not found" and answers
// true with an empty folder.
bool RestoreSampleDatabaseFiles(const QString& AConfigName, QString* AError = nullptr);
// The same into AFolder (a profile's cache folder, emptied first).
bool RestoreSampleDatabaseFilesInto(const QString& AFolder, QString* AError = nullptr);

// Registers with the image cache the sample profiles (the sandbox ones),
// whose folders its sweep leaves alone, and the unpacking of their pictures
// after the cache is emptied (the application core at start).
void RegisterSampleImageFiles();

}  // namespace tb
