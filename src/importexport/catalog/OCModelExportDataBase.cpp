/*
 * Narrows the connection information held by the base to the shop's type and throws when that
 * fails, so ci() never dereferences null.
 */
#include "importexport/catalog/OCModelExportDataBase.h"

#include "foundation/Exception.h"

namespace tb {

TOCModelExportDataBase::TOCModelExportDataBase(QObject* AOwner)
    : TSharedModelExportDataBase(AOwner), Fshop(dynamic_cast<TOCConnectionInfo*>(Fci))
{
    if (Fshop == nullptr)
        throw EProgrammingError(
            QStringLiteral("a shop export model needs the shop connection information"));
}

}  // namespace tb
