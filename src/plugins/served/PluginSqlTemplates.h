#pragma once
// The SQL texts the data objects served to add-ons run. Each has a name; its
// text is the file "<name>.sql" in the folder "PluginsWorkFiles" of the data
// folder when that file exists (the user's own edited copy), otherwise the
// program's own text (the resources under ":/pluginsql/"), which is then
// written to that file so that the user can edit it. A file that cannot be
// read falls back to the program's text; both failures are logged.
// Any thread.

#include <QtCore/QString>

namespace tb {

// The folder of the user's copies, ending with "/"; created when missing.
QString PluginsWorkFilesDir();

// The text of the template AName; empty (and logged) when the program has
// no template of that name and the user no file.
QString GetPluginSqlTemplate(const QString& AName);

// The program's own text of the template, or empty.
QString GetPluginSqlResource(const QString& AName);

}  // namespace tb
