/*
 * Sets up keyed paging for the customer list, supplies its combined name column, and looks up a
 * customer group's name with a query of its own. The lookup is a free function that needs just the
 * connection info, so it works without an open customer model.
 */
#include "shopmodel/ModelGetDataCustomer.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "model/PagedKeys.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <exception>
#include <memory>

namespace tb {

TModelGetDataCustomer::TModelGetDataCustomer(QObject* AOwner) : TOCModelGetDataBase(AOwner)
{
    // The key reader gets a reference to this model and is handed over to the base class.
    UsePagedKeys(std::make_unique<TPagedKeys>(*this));
}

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

QString CustomerGroupName(const TOCConnectionInfo& AShop, int AGroupId)
{
    // Ids start at 1 here: 0 or less gives an empty name without a query.
    if (AGroupId <= 0 || !AShop.smc())
        return {};
    const QString t = QStringLiteral("t");
    TSelectSQLBuilder query(AShop.tnCustomerGroupDescription(), AShop.Prefix(), t);
    query.AddSelectField(t, AShop.fnCustomerGroupDescription_Name());
    query.AddWhereCondition(t, AShop.fnCustomerGroupDescription_CustomerGroupId(), AGroupId);
    // Without a language object the name is read in language 1.
    query.AddWhereCondition(t, AShop.fnCustomerGroupDescription_LanguageId(),
        AShop.sl() ? AShop.sl()->GetCurrentLanguage() : QVariant(1));
    try {
        const auto rows = AShop.smc()->Query(query.ToString());
        return rows->rowCount() > 0 ? rows->text(0, 0) : QString();
    } catch (const std::exception&) {
        // A failed query looks the same to the caller as a group without a name.
        return {};
    }
}

}  // namespace tb
