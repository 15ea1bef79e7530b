#include "catalog/ModelGetDataCustomer.h"

#include "db/SelectSQLBuilder.h"

namespace tb {

QString TModelGetDataCustomer::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (AField != ci().fnDFCustomer())
        return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
    // The expression itself also where the list searches and sorts by it: a
    // condition cannot name a column alias.
    return QStringLiteral("CONCAT(%1, ' ', %2, ' (', %3, ')')")
        .arg(ABuilder.mtf(ci().fnCustomer_Firstname()), ABuilder.mtf(ci().fnCustomer_Lastname()),
            ABuilder.mtf(ci().fnCustomer_Email()));
}

}  // namespace tb
