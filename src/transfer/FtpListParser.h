#pragma once
// Remote listings into listing items: Unix "ls -l" lines (links as
// "name -> target"), DOS/IIS lines and MLSD facts. Lines of neither form
// ("total 12", blank or garbled ones) are left out. Pure text: any thread.

#include "settings/FileTransferSettings.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

namespace tb {

// ANow places Unix dates without a year (within the last half year).
TFTPClientListItems ParseFtpListing(const QByteArray& AData, bool AMlsd, const QDateTime& ANow);
// File-mask rules: "*" and "?", any case; "*.*", "*" and blank match all.
bool MatchesFtpMask(const QString& AName, const QString& AMask);

}  // namespace tb
