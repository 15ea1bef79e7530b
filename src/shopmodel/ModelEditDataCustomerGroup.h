#pragma once
// The customer-group edit model: the group (or several groups edited at
// once) behind the customer-group editor, with one description child per
// store language. The root reads the group's name in the current language
// beside its own columns, for the editor's caption. Deleting groups also
// deletes their custom-field assignments and descriptions.
// Thread: main thread.

#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

// The name and description of one store language; every change is written
// as an insert that updates on a duplicate key, also where the row is missing.
class TModelEditDataCustomerGroupLang : public TOCModelEditDataBase {
public:
    using TOCModelEditDataBase::TOCModelEditDataBase;

protected:
    QString GetIdFieldName() const override
    {
        return ci().fnCustomerGroupDescription_CustomerGroupId();
    }
    QString GetMainTableName() const override { return ci().tnCustomerGroupDescription(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    bool InitDataChange(TDataChangeOperator& AChange) override;
    // The list shows this language's texts: a text typed there is this model's.
    bool CanBindWithQuery() const override { return true; }
};

class TModelEditDataCustomerGroup : public TOCModelEditDataBase {
public:
    using TOCModelEditDataBase::TOCModelEditDataBase;
    // The description child of that language; null when there is none.
    TModelEditDataCustomerGroupLang* LanguageModel(const QVariant& ALanguage) const;
    // How many customers are in one of these groups. Throws what the server throws.
    int CustomersInGroups(const QList<int>& AIds);
    // True when the shop's default customer group is among them.
    bool HoldsDefaultGroup(const QList<int>& AIds) const;

protected:
    QString GetIdFieldName() const override { return ci().fnCustomerGroup_CustomerGroupId(); }
    QString GetMainTableName() const override { return ci().tnCustomerGroup(); }
    QString GetCaptionFieldName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void CreateChildModels() override;
    bool AddDeleteChanges(const QList<int>& AIds) override;
};

}  // namespace tb
