/*
 * Builds the SQL expressions for a catalogue list's computed columns. A request for the keyword
 * adds a left join to the alias table and answers with the joined column. A request for the
 * thumbnail maps to an image column of the main table, and other fields go to the base class. An
 * empty string is the answer when a column cannot be offered.
 */
#include "shopmodel/ModelGetDataWithUrlAlias.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tb {

namespace {

// The id column's name goes into a literal of the join: only a plain name.
bool IsPlainName(const QString& AName)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(AName).hasMatch();
}

}  // namespace

QString TModelGetDataWithUrlAlias::GetFieldExpression(
    TSelectSQLBuilder& ABuilder, const QString& AField)
{
    if (AField == KeywordField())
        return KeywordExpression(ABuilder);
    // The image column may be unnamed or absent from the main table, so both are checked before it
    // enters the SQL.
    if (AField == ci().fnDFThumbImagePreview()) {
        const QString image = GetImageFieldName();
        return !image.isEmpty() && IsMainTableField(image) ? ABuilder.mtf(image) : QString();
    }
    return TOCModelGetDataBase::GetFieldExpression(ABuilder, AField);
}

bool TModelGetDataWithUrlAlias::IsShopTextField(const QString& AField) const
{
    if (AField == KeywordField())
        return ci().StoresTextEscaped(ci().UrlAliasTable(), KeywordField());
    return TOCModelGetDataBase::IsShopTextField(AField);
}

QString TModelGetDataWithUrlAlias::KeywordExpression(TSelectSQLBuilder& ABuilder)
{
    const QString& table = ci().UrlAliasTable();
    const QString id = GetIdFieldName();
    // Without the table or a plain id name there is no join, and the empty result says the column
    // is unavailable.
    if (table.isEmpty() || !IsPlainName(id) || ci().dbi() == nullptr
        || ci().dbi()->GetTableWP(table) == nullptr)
        return {};
    const QString alias = QStringLiteral("ua");
    // The alias row is matched by text: for id column information_id and row 7, query must equal
    // 'information_id=7'. The left join keeps rows that have no keyword.
    QString condition =
        QStringLiteral("(%1 = CONCAT('%2', '=', %3))")
            .arg(TSelectSQLBuilder::tf(alias, QStringLiteral("query")), id, ABuilder.mtf(id));
    // Without these two conditions a row would repeat once for each store and language that has a
    // keyword. A negative active store counts as store 0.
    if (ci().IsOpenCart3()) {
        // One keyword of the many: the active store's, in the current language.
        const int store = std::max(0, ci().ActiveStoreId());
        const int language = ci().CurrentLanguageId();
        condition += QStringLiteral(" AND (%1 = %2) AND (%3 = %4)")
                         .arg(TSelectSQLBuilder::tf(alias, ci().fnSeoUrl_StoreId()))
                         .arg(store)
                         .arg(TSelectSQLBuilder::tf(alias, ci().fnSeoUrl_LanguageId()))
                         .arg(language);
    }
    ABuilder.AddLeftJoin(table, alias, condition);
    return TSelectSQLBuilder::tf(alias, KeywordField());
}

}  // namespace tb
