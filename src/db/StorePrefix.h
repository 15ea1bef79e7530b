#pragma once
// Finding the table prefix of a shop's tables from the tables a database
// holds. The store connection runs it on its own table list.
// Thread: any (pure functions).

#include <QtCore/QStringList>

namespace tb {

// The shop tables every database must hold, without prefix, in check order
// (the first, address, is the one prefix candidates are found by).
const QStringList& RequiredTablesList();

// Table prefixes are names: letters, digits, "_" and "$" only.
bool IsValidTablePrefix(const QString& APrefix);

// True when every required table exists with APrefix (kept as it is), or when
// another prefix completes the set: then APrefix becomes the first such
// candidate in the order of ATables. False leaves APrefix unchanged. The
// first required table missing for the given prefix is written to the log.
bool DetectStorePrefix(const QStringList& ATables, QString& APrefix,
    const QStringList& ARequired = RequiredTablesList());

}  // namespace tb
