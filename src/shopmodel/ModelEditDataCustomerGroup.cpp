/*
 * Reads and writes customer groups and their texts per language. The group model joins the name in
 * the current language as its caption, while a child per language reads one description row and
 * adds its language to the key of its changes. GetCaptionFieldName and BuildSelectSQL both depend
 * on CurrentLanguageId(-1), so they have to treat a missing language alike. CustomersInGroups and
 * HoldsDefaultGroup answer questions about a list of group ids without changing data.
 */
#include "shopmodel/ModelEditDataCustomerGroup.h"

#include "db/SelectSQLBuilder.h"
#include "model/ModelInterfaces.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelGetDataSetting.h"

namespace tb {

namespace {

}  // namespace

void TModelEditDataCustomerGroupLang::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    // A group has a description row per language, so the group's id alone would not single one
    // out. A null language is compared as -1, which keeps the condition in the query.
    ABuilder.AddWhereCondition(QStringLiteral("t"), ci().fnCustomerGroupDescription_LanguageId(),
        Language().isNull() ? QVariant(-1) : Language());
}

bool TModelEditDataCustomerGroupLang::InitDataChange(TDataChangeOperator& AChange)
{
    TOCModelEditDataBase::InitDataChange(AChange);
    // With the language in the key, a text changed for language 2 leaves the group's row for
    // language 1 alone.
    AChange.AddID(ci().fnCustomerGroupDescription_LanguageId(), Language(), OneIdCondition());
    AChange.AddFlag(dcfOnKeyDublicateUpdate);
    return true;
}

TModelEditDataCustomerGroupLang* TModelEditDataCustomerGroup::LanguageModel(
    const QVariant& ALanguage) const
{
    return GetChildByLanguage<TModelEditDataCustomerGroupLang>(ALanguage);
}

int TModelEditDataCustomerGroup::CustomersInGroups(const QList<int>& AIds)
{
    return CountShopRows(Store(), ci().tnCustomer(), ci().fnCustomer_CustomerGroupId(), AIds);
}

bool TModelEditDataCustomerGroup::HoldsDefaultGroup(const QList<int>& AIds) const
{
    // A setting of 0 or less means no default group: the result is then false, even for a list
    // that contains 0.
    const int group = TOCCartSettings::GetInstance(this).DefaultCustomerGroupID();
    return group > 0 && AIds.contains(group);
}

QString TModelEditDataCustomerGroup::GetCaptionFieldName() const
{
    const IStoreLanguages* languages = ci().sl();
    const int current = ci().CurrentLanguageId(-1);
    // Without a current language BuildSelectSQL joins no name, so the caption falls back to the id
    // column, which is there in either case.
    if (!languages || current < 0)
        return GetIdFieldName();
    return languages->CreateFieldName(ci().fnCustomerGroupDescription_Name(), current);
}

void TModelEditDataCustomerGroup::BuildSelectSQL(TSelectSQLBuilder& ABuilder)
{
    TOCModelEditDataBase::BuildSelectSQL(ABuilder);
    const int language = ci().CurrentLanguageId(-1);
    if (language < 0)
        return;
    // The caption: the name in the current language (read only here; the
    // language children edit it).
    const QString alias = QStringLiteral("cgd");
    // A left join with the language inside its condition keeps a group that has no name in this
    // language; its caption is then null.
    ABuilder.AddLeftJoin(ci().tnCustomerGroupDescription(), alias,
        QStringLiteral("(%1 = %2) AND (%3 = %4)")
            .arg(TSelectSQLBuilder::tf(alias, ci().fnCustomerGroupDescription_CustomerGroupId()),
                TSelectSQLBuilder::tf(QStringLiteral("t"), ci().fnCustomerGroup_CustomerGroupId()),
                TSelectSQLBuilder::tf(alias, ci().fnCustomerGroupDescription_LanguageId()),
                QString::number(language)));
    ABuilder.AddSelectField(alias, ci().fnCustomerGroupDescription_Name(), GetCaptionFieldName());
}

void TModelEditDataCustomerGroup::CreateChildModels()
{
    TOCModelEditDataBase::CreateChildModels();
    CreateLanguageChildren<TModelEditDataCustomerGroupLang>();
}

bool TModelEditDataCustomerGroup::AddDeleteChanges(const QList<int>& AIds)
{
    // These rows are removed by group id first, then the base adds its own deletes for the same
    // ids.
    DeleteByField(ci().tnCustomFieldCustomerGroup(),
        ci().fnCustomFieldCustomerGroup_CustomerGroupId(), CommaSeparatedIds(AIds));
    return TOCModelEditDataBase::AddDeleteChanges(AIds);
}

}  // namespace tb
