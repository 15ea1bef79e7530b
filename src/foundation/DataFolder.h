#pragma once
// Where the program keeps its data. The data folder is "AppData" next to the
// program when that folder exists (a portable installation), otherwise the
// user's data home ($XDG_DATA_HOME, ~/.local/share by default) plus the
// internal project name. Every folder returned ends with "/".
// Any thread may call these; none keeps state.

#include <QtCore/QString>

namespace tb {

// "Vantrope Tillbay for OpenCart": company name, a blank, short product name.
QString GetInternalProjectName();

QString GetAppExePath();  // full path of the running program
QString GetAppExeName();  // its file name, without folder
QString GetAppExeDir();  // its folder

// APath = program folder + "AppData/"; true when that folder exists.
bool GetPortableDataDir(QString& APath);

// The data folder; with ACreate a missing non-portable folder is created.
// Never fails: the program folder is the last resort.
QString GetUserDataDir(bool ACreate);
// The same rule over the system-wide data folder (first of $XDG_DATA_DIRS).
QString GetCommonDataDir(bool ACreate);

// The rule itself, over given folders (tests, tools): the portable folder
// when <AProgramDir>/AppData exists; else ADataHome + project name (created
// with ACreate); else (no data home) the program folder.
QString ResolveDataDir(const QString& AProgramDir, const QString& ADataHome, bool ACreate);

// The data folder + "Logs/". Asks the application service for the data
// folder when it is set. The folder itself is created by the log writer.
QString GetLogsDir();
// The data folder + "Languages/", created when missing (a failure is logged
// and the path returned all the same).
QString GetLanguagesDir();
// The user's documents folder, created when missing; the program folder when
// it cannot be created.
QString GetDocumentsWorkDir();

}  // namespace tb
