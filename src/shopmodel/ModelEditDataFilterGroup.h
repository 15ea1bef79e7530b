#pragma once
// The edit models of the filter-group editor: one group (sort order, a name
// per store language) with all its values (sort order, a name per store
// language) and every category and product link of those values, loaded
// and posted as one tree. Names are columns "name__langfield_id_<id>" of
// the group and value rows; a changed name is written as an
// insert-or-update of that language's description row.
//
// A deleted value goes into the post's script with its descriptions and
// links, so a post that fails or never comes deletes nothing. Deleting
// groups is one multi-table DELETE of the groups with everything that hangs
// on them, run at once.
//
// The product and category editors have filter-link models of the same
// names; these keep the namespace ModelEditDataFilterGroup.
// Thread: main thread.

#include "shopmodel/ModelEditDataMultiRecordBase.h"
#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

namespace ModelEditDataFilterGroup {

// The values of the group.
class TModelEditDataFilter : public TOCModelEditDataMultiRecordBase {
public:
    TModelEditDataFilter(QObject* AOwner, const QVariant& ALanguage)
        : TOCModelEditDataMultiRecordBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    QString LanguageColumnsTable() const override { return ci().tnFilterDescription(); }
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
};

// What the category and product links share: rows keyed by the linked
// entity's id and the filter id, read for the values of the edited group.
class TModelEditDataFilterGroupLinkBase : public TOCModelEditDataMultiRecordBase {
public:
    // A new link row (posted as an insert-or-update).
    void AddLink(int AEntityId, int AFilterId);
    // The row of that entity and filter becomes the current one; false when none is loaded.
    bool LocateLink(int AEntityId, int AFilterId);
    // The linked ids of one value, in the loaded order.
    QList<int> LinkedIds(int AFilterId);

protected:
    using TOCModelEditDataMultiRecordBase::TOCModelEditDataMultiRecordBase;
    void CreateChildModels() override;
    void AddKeyCondition(TSelectSQLBuilder& ABuilder) override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    // Links take no new ids: their key is what they link.
    int GetIdForInsert() override { return -1; }
    // The joins every link shares: its filter (for the group) and the
    // filter's name in the current language as "fd".
    void AddFilterJoins(TSelectSQLBuilder& ABuilder);
};

class TModelEditDataCategoryFilter : public TModelEditDataFilterGroupLinkBase {
public:
    TModelEditDataCategoryFilter(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataFilterGroupLinkBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
};

class TModelEditDataProductFilter : public TModelEditDataFilterGroupLinkBase {
public:
    TModelEditDataProductFilter(QObject* AOwner, const QVariant& ALanguage)
        : TModelEditDataFilterGroupLinkBase(AOwner, ALanguage)
    {
    }

protected:
    QString GetIdFieldName() const override;
    QString GetMainTableName() const override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
};

}  // namespace ModelEditDataFilterGroup

class TModelEditDataFilterGroup : public TOCModelEditDataBase {
public:
    TModelEditDataFilterGroup(QObject* AOwner, const QVariant& ALanguage)
        : TOCModelEditDataBase(AOwner, ALanguage)
    {
    }

    ModelEditDataFilterGroup::TModelEditDataFilter* Filters() const { return FFilters; }
    ModelEditDataFilterGroup::TModelEditDataCategoryFilter* Categories() const
    {
        return FCategories;
    }
    ModelEditDataFilterGroup::TModelEditDataProductFilter* Products() const { return FProducts; }

    // Writes only the new link rows of both link models; every other pending
    // edit of the group (removed links too) stays pending for the editor's
    // post. Throws what the script throws; the new rows then stay pending.
    void PostLinks();
    // True when pending edits other than link rows exist.
    bool HasPendingEditsBesideLinks() const;

protected:
    QString GetIdFieldName() const override { return ci().fnFilterGroup_FilterGroupId(); }
    QString GetMainTableName() const override { return ci().tnFilterGroup(); }
    QString LanguageColumnsTable() const override { return ci().tnFilterGroupDescription(); }
    QString GetCaptionFieldName() const override;
    void CreateChildModels() override;
    void BuildSelectSQL(TSelectSQLBuilder& ABuilder) override;
    void InitNewRecord() override;
    void PrepareChangeForPost(TDataChangeOperator& AChange, int AId, bool& AHandled) override;
    bool AddDeleteChanges(const QList<int>& AIds) override;

private:
    bool IsLinkItem(const TDataChangeItem& AItem) const;

    ModelEditDataFilterGroup::TModelEditDataFilter* FFilters = nullptr;
    ModelEditDataFilterGroup::TModelEditDataCategoryFilter* FCategories = nullptr;
    ModelEditDataFilterGroup::TModelEditDataProductFilter* FProducts = nullptr;
};

// The language-bound column of a name ("name__langfield_id_2").
QString FilterNameField(const QString& ANameField, const QVariant& ALanguage);

}  // namespace tb
