#pragma once
// The edit models of attribute groups and attributes. One model edits the
// main row and the names in every store language at once: each language's
// description row is joined into the record as "name__langfield_id_<id>",
// and a changed name is written as an insert-or-update of that language's
// description row, apart from the main row's own changes. Deleting groups
// deletes their descriptions and their attributes with the attributes'
// descriptions and product values; deleting attributes deletes their
// descriptions and product values.
// Thread: main thread.

#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

class TIdList;

// What groups and attributes share: the joined names and their posting.
class TModelEditDataAttributeBase : public TOCModelEditDataBase {
protected:
    using TOCModelEditDataBase::TOCModelEditDataBase;
    // The description table with its key, language and name columns.
    virtual QString DescriptionTable() const = 0;
    virtual QString DescriptionIdField() const = 0;
    virtual QString DescriptionLanguageField() const = 0;
    virtual QString DescriptionNameField() const = 0;
    // The alias prefix of a language's joined description ("AGD_", "AD_").
    virtual QString DescriptionAliasPrefix() const = 0;
    virtual QString SortOrderField() const = 0;
    // Further columns of a language's description row ARow (its key and name
    // are set) for the edited id AId of the main row's change AMain.
    virtual void AddDescriptionChanges(TDataChangeOperator&, const TDataChangeOperator&, int) { }

    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    QString LanguageColumnsTable() const override { return DescriptionTable(); }
    QString GetCaptionFieldName() const override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
};

class TModelEditDataAttributeGroup : public TModelEditDataAttributeBase {
public:
    TModelEditDataAttributeGroup(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataAttributeBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override { return ci().fnAttributeGroup_AttributeGroupId(); }
    QString GetMainTableName() const override { return ci().tnAttributeGroup(); }
    QString DescriptionTable() const override { return ci().tnAttributeGroupDescription(); }
    QString DescriptionIdField() const override
    {
        return ci().fnAttributeGroupDescription_AttributeGroupId();
    }
    QString DescriptionLanguageField() const override
    {
        return ci().fnAttributeGroupDescription_LanguageId();
    }
    QString DescriptionNameField() const override
    {
        return ci().fnAttributeGroupDescription_Name();
    }
    QString DescriptionAliasPrefix() const override { return QStringLiteral("AGD_"); }
    QString SortOrderField() const override { return ci().fnAttributeGroup_SortOrder(); }
    bool AddDeleteChanges(const QList<int>& AIds) override;
};

class TModelEditDataAttribute : public TModelEditDataAttributeBase {
public:
    TModelEditDataAttribute(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataAttributeBase(AOwner, ALanguage)
    {
    }
    // The groups selected beside the attributes: a new attribute joins the
    // first of them. Not owned.
    void Link(const TIdList* AIdList) { FLinkedIdList = AIdList; }
    const TIdList* LinkedIdList() const { return FLinkedIdList; }

protected:
    QString GetIdFieldName() const override { return ci().fnAttribute_AttributeId(); }
    QString GetMainTableName() const override { return ci().tnAttribute(); }
    QString DescriptionTable() const override { return ci().tnAttributeDescription(); }
    QString DescriptionIdField() const override
    {
        return ci().fnAttributeDescription_AttributeId();
    }
    QString DescriptionLanguageField() const override
    {
        return ci().fnAttributeDescription_LanguageId();
    }
    QString DescriptionNameField() const override { return ci().fnAttributeDescription_Name(); }
    QString DescriptionAliasPrefix() const override { return QStringLiteral("AD_"); }
    QString SortOrderField() const override { return ci().fnAttribute_SortOrder(); }
    void InitNewRecord() override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    const TIdList* FLinkedIdList = nullptr;
};

// The language-bound column of a store language's name ("name__langfield_id_2").
QString AttributeNameField(const QString& ANameField, const QVariant& ALanguage);

}  // namespace tb
