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

}  // namespace tb
