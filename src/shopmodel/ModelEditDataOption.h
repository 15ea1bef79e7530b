#pragma once
// The edit models of the shop's product options and of their values. Like
// the attribute models, one model edits the main row and the names in every
// store language at once ("name__langfield_id_<id>", each written as an
// insert-or-update of that language's description row). A new option is a
// "select"; a new value belongs to the first of the options selected beside
// it. A value's picture chosen on this computer is uploaded into the shop's
// "catalog/options/" folder when the value is posted.
//
// A value's description rows repeat its option_id: every description row
// written carries the value's option, and moving a value to another option
// moves all its description rows, whichever names changed. The products'
// rows of a moved value go along too, as the shop's admin would have them:
// each product_option_value row takes the new option and the product's
// product_option of it (a product without one gets one, required as the
// old one was), and a product's option of a choice kind left without
// values goes (the admin keeps none such, and the storefront could not
// sell a product that requires one). Deleting options
// deletes their names, their values with the values' names and every
// product's use of them; deleting values deletes their names and the
// products' rows of them (the window asks first, naming the products).
// Thread: main thread.

#include "shopmodel/ModelEditDataAttribute.h"

#include <QtCore/QHash>
#include <QtCore/QPair>

namespace tb {

class TModelEditDataOption : public TModelEditDataAttributeBase {
public:
    TModelEditDataOption(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataAttributeBase(AOwner, ALanguage)
    {
    }
    // How many products use one of the options; throws when it cannot be read.
    int ProductCount(const QList<int>& AIds) const;

protected:
    QString GetIdFieldName() const override { return ci().fnOption_OptionId(); }
    QString GetMainTableName() const override { return ci().tnOption(); }
    QString DescriptionTable() const override { return ci().tnOptionDescription(); }
    QString DescriptionIdField() const override { return ci().fnOptionDescription_OptionId(); }
    QString DescriptionLanguageField() const override
    {
        return ci().fnOptionDescription_LanguageId();
    }
    QString DescriptionNameField() const override { return ci().fnOptionDescription_Name(); }
    QString DescriptionAliasPrefix() const override { return QStringLiteral("OD_"); }
    QString SortOrderField() const override { return ci().fnOption_SortOrder(); }
    void InitNewRecord() override;
    bool AddDeleteChanges(const QList<int>& AIds) override;
};

class TModelEditDataOptionValue : public TModelEditDataAttributeBase {
public:
    TModelEditDataOptionValue(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataAttributeBase(AOwner, ALanguage)
    {
    }
    // The options selected beside the values: a new value belongs to the
    // first of them. Not owned.
    void Link(const TIdList* AIdList) { FLinkedIdList = AIdList; }
    // How many products use one of the values; throws when it cannot be read.
    int ProductCount(const QList<int>& AIds) const;

protected:
    QString GetIdFieldName() const override { return ci().fnOptionValue_OptionValueId(); }
    QString GetMainTableName() const override { return ci().tnOptionValue(); }
    QString DescriptionTable() const override { return ci().tnOptionValueDescription(); }
    QString DescriptionIdField() const override
    {
        return ci().fnOptionValueDescription_OptionValueId();
    }
    QString DescriptionLanguageField() const override
    {
        return ci().fnOptionValueDescription_LanguageId();
    }
    QString DescriptionNameField() const override { return ci().fnOptionValueDescription_Name(); }
    QString DescriptionAliasPrefix() const override { return QStringLiteral("OVD_"); }
    QString SortOrderField() const override { return ci().fnOptionValue_SortOrder(); }
    void InitNewRecord() override;
    void BeforeCollectChanges() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    void AddDescriptionChanges(
        TDataChangeOperator& ARow, const TDataChangeOperator& AMain, int AId) override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    // The option the value AId belongs to after AMain: its new option_id, or
    // the loaded one; Null when neither is known.
    QVariant OptionIdAfter(const TDataChangeOperator& AMain, int AId);
    // The items that take the products' rows of value AValueId to option
    // AOptionId (see the header comment), committed to AChanges. Throws
    // when the rows cannot be read.
    void MoveProductRows(TChangesManager& AChanges, int AValueId, int AOptionId);

    const TIdList* FLinkedIdList = nullptr;
    // Within one post (several values moved at once): the product option
    // of each (product, option) the moved rows go to, the values moved so
    // far, and the next id for a product option made (0: not read yet).
    QHash<QPair<int, int>, int> FMovedToProductOption;
    QList<int> FMovedValues;
    int FNextProductOptionId = 0;
};

}  // namespace tb
