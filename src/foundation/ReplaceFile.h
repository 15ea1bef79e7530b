#pragma once
// Writing a file that others read at the same time: the bytes go into a
// temporary file beside it, which then replaces the file in one rename, so a
// reader sees the old contents or the new, never part of them. Unlike
// QSaveFile nothing is flushed to the disk first: for copies that can be
// made again (pictures of a cache), where a thousand fsyncs would cost
// more than the work. Any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

// False, with the system's reason in AError, when the folder takes no file
// or the rename fails; the temporary file is then removed. The new file is
// readable by the user only.
bool ReplaceFileContents(const QString& APath, const QByteArray& AData, QString* AError = nullptr);

}  // namespace tb
