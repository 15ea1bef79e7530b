/*
 * Sets up paged keys for the order model and builds the combined address text inside the SQL
 * statement.
 */
#include "shopmodel/ModelGetDataOrder.h"

#include "db/SelectSQLBuilder.h"
#include "model/PagedKeys.h"

#include <memory>

namespace tb {

TModelGetDataOrder::TModelGetDataOrder(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    UsePagedKeys(std::make_unique<TPagedKeys>(*this));
}

QString TModelGetDataAddress::GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (AField != ci().fnDFAddress())
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    // CONCAT returns NULL as soon as one argument is NULL, so a single NULL column blanks the
    // whole text.
    return QStringLiteral("CONCAT(%1, ' ', %2, ' (', %3, ')')")
        .arg(ABuilder.mtf(ci().fnAddress_Firstname()), ABuilder.mtf(ci().fnAddress_Lastname()),
            ABuilder.mtf(ci().fnAddress_Address1()));
}

}  // namespace tb
