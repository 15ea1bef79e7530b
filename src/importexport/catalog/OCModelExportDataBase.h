#pragma once
// TOCModelExportDataBase: the shop's base of the entity export models: the
// export engine's model with its connection information typed as the
// shop's (ci).
// Thread: main thread.

#include "importexport/SharedModelExportDataBase.h"

#include "model/OCConnectionInfo.h"

namespace tb {

class TOCModelExportDataBase : public TSharedModelExportDataBase {
public:
    // Throws EProgrammingError when the connection information found for
    // AOwner is not the shop's.
    explicit TOCModelExportDataBase(QObject* AOwner = nullptr);

    TOCConnectionInfo& ci() const { return *Fshop; }

private:
    TOCConnectionInfo* Fshop;
};

}  // namespace tb
