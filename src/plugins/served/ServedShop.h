#pragma once
// The store connection and the shop's schema dictionary behind the data
// objects served to add-ons. The windowed program has both (its main
// connection and the shop core's dictionary); the scheduled-task program has
// the run's main connection only, and gets a dictionary made for it once and
// kept while that connection lives.
// Thread: main thread.

#include <QtCore/QString>

namespace tb {

class TOCConnectionInfo;
class TTbConnection;

// The program's main connection to the store database; throws EPluginError
// when there is none.
TTbConnection& ServedMainConnection();

// The shop's dictionary of AConnection (see above); throws EPluginError when
// the store's schema cannot be read.
TOCConnectionInfo& ServedShopInfo(TTbConnection& AConnection);

// Lets go of the dictionary made for a run's connection (the run's end,
// before the connection goes).
void ReleaseServedShop();

// True when the shop's forms post ATable's AColumn (ATable without the
// prefix) as a text and so keep it escaped (EscapeShopText).
bool ServedStoresTextEscaped(
    TTbConnection& AConnection, const QString& ATable, const QString& AColumn);

}  // namespace tb
