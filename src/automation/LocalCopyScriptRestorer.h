#pragma once
// The backup engine's restore of downloaded shop scripts into the local
// copy, registered with the database layer at start. Thread: the connection's.

#include "db/LocalCopyRestorer.h"

namespace tb {

class TLocalCopyScriptRestorer : public ILocalCopyRestorer {
public:
    std::unique_ptr<ILocalCopyRestoreSession> Begin(TMySqlConnection& connection) override;
};

// Registers TLocalCopyScriptRestorer (the application core at start).
void RegisterLocalCopyRestorer();

}  // namespace tb
