/*
 * Gives shop read models their typed connection information, a search by id and the joins behind
 * language-bound columns. A join is built by splitting the column name through the shop's language
 * list, checking the column against the database and adding a left join whose alias carries the
 * language id.
 */
#include "model/OCModelGetDataBase.h"

#include "db/DatabaseInfo.h"
#include "db/SelectSQLBuilder.h"
#include "foundation/Exception.h"
#include "platform/mysql/MySqlConnection.h"

#include <stdexcept>

namespace tb {

TOCModelGetDataBase::TOCModelGetDataBase(QObject* AOwner)
    : TConnectionInfoSharedModelGetDataBase(AOwner), Fshop(dynamic_cast<TOCConnectionInfo*>(Fci))
{
    if (Fshop == nullptr)
        throw EProgrammingError(
            QStringLiteral("a shop read model needs the shop connection information"));
}

bool TOCModelGetDataBase::InstantLocateById(const QVariant& AId, bool AGoToRecord)
{
    // Built here and not in the constructor, where the virtual GetIdFieldName() would not yet
    // reach the derived class.
    if (!FInstantLocateById)
        Register(FInstantLocateById,
            std::make_unique<TInstantLocate>(
                &DataSet().Data(), false, QStringList{GetIdFieldName()}));
    return FInstantLocateById->InstantLocateEx({AId}, AGoToRecord);
}

QString TOCModelGetDataBase::AddLanguageFieldJoin(TSelectSQLBuilder& ABuilder,
    const QString& AFieldName, const QString& ATableName, const QString& AAliasPrefix,
    const QString& AJoinIdField, const QString& AJoinLanguageField)
{
    QString column = AFieldName;
    QVariant language;
    const IStoreLanguages* languages = ci().sl();
    if (languages)
        languages->ExtractFieldName(column, language);
    // Only a Null language, from a name without exactly one separator, falls back to the current
    // one; the -1 of a damaged id is not Null and is rejected below.
    if (language.isNull() && languages)
        language = languages->GetCurrentLanguage();
    // A language that is no id (a damaged name) has no row to join; it must
    // not become part of the alias either.
    bool ok = false;
    const int languageId = language.toInt(&ok);
    if (!ok || languageId < 0)
        return {};
    const TTableInfos* table = ci().dbi() ? ci().dbi()->GetTableWP(ATableName) : nullptr;
    if (table == nullptr || column.isEmpty() || !table->FieldExist(column))
        return {};
    // With prefix "d", "name__langfield_id_2" joins as d2 and yields column name of d2, so each
    // language gets its own join.
    const QString alias = AAliasPrefix + QString::number(languageId);
    ABuilder.AddLeftJoin(ATableName, alias,
        QLatin1Char('(') + ABuilder.mtf(GetIdFieldName()) + QStringLiteral(" = ")
            + TSelectSQLBuilder::tf(alias, AJoinIdField) + QStringLiteral(") AND (")
            + TSelectSQLBuilder::tf(alias, AJoinLanguageField) + QStringLiteral(" = ")
            + QString::number(languageId) + QLatin1Char(')'));
    return TSelectSQLBuilder::tf(alias, column);
}

}  // namespace tb
