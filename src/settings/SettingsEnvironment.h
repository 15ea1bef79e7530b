#pragma once
// What the settings store takes from its surroundings: the data folder and
// the rule that turns a profile name into a folder name. Any thread.

#include <QtCore/QString>

namespace tb {

// The program's data folder, with a trailing "/": the application
// service's when it is set, else the foundation's rule.
QString SettingsDataFolder();

// The folder name of a profile: the name made a valid file name; empty when
// the result would still be ".", ".." or hold a path separator.
QString ProfileFolderName(const QString& AConfigItemName);

}  // namespace tb
