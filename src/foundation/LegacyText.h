#pragma once
// Texts stored by the Windows program this one replaces, in its code page
// (Windows-1252), beside texts we store as UTF-8. Any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

// Windows-1252 bytes as text (the five unassigned bytes keep their C1 code
// points).
QString FromCp1252(const QByteArray& ABytes);
// Bytes that are valid UTF-8 as UTF-8, others as Windows-1252.
QString DecodeUtf8OrCp1252(const QByteArray& ABytes);

}  // namespace tb
