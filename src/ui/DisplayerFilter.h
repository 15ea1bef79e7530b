#pragma once
// The filter choice on a list displayer's bottom bar: a "Filter" list of
// predefined filters and of the filters the user made in the search dialog,
// the current one put into the read model before each refresh. The stored
// settings are two lines, the class name + "CustomFilters" (the user's
// filters) and the class name + "FilterName" (the current one).
// Thread: main thread.

#include "ui/DisplayerControlBase.h"

#include <QtCore/QList>

class QComboBox;
class QToolButton;

namespace tb {

class TIdList;
class TSharedModelGetDataBase;

enum TFilterType { ftPredefined, ftBySearch, ftEbayFailLog };

struct TFilter {
    TFilterType FilterType = ftPredefined;
    QString FilterName;
    QString FilterCaption;
    QString FilterOptions;
};

class TDisplayerFilterBase : public TDisplayerControlBase {
public:
    TDisplayerFilterBase(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);

    virtual QString FilterClassName() const = 0;
    virtual bool CanCustomizeFilterList() const { return false; }

    void AddFilter(const QString& AName, const QString& ACaption, TFilterType AType);
    // Adds a filter of the user's (replacing one of that name in its
    // place), rebuilds the list and selects it.
    void AddNewFilter(const TFilter& AFilter);
    // Removes a filter of that name, appends this one (so it moves to the
    // end), selects it, forced when it replaced one.
    void AddOrUpdateFilter(const TFilter& AFilter);
    // Whether some filter has this caption (the text the user types).
    bool CheckIfFilterNameExist(const QString& ACaption) const;
    // The filter whose name the list shows, else the first filter.
    virtual TFilter GetCurrentFilter();
    // A blank name is ignored; the change event fires only when the filter
    // differs from the current one, or when forced.
    void SetCurrentFilter(const QString& AFilterName, bool AForce = false);
    // Deletes the current filter when it is one of the user's, then selects the first.
    void DeleteCurrentFilter();
    const QList<TFilter>& Filters() const { return FFilters; }

    // Clears the model's search, id, external-id and date filters, then applies
    // the current filter.
    void ApplyFilterToModelGetData(TSharedModelGetDataBase& AModelGetData);

protected:
    virtual void ApplyCurrentFilter(const TFilter& AFilter, TSharedModelGetDataBase& AModel);
    void LoadSettings(const QStringList& ALines) override;
    QStringList SaveSettings() const override;
    void rebuild();
    // Adds the filter, or replaces the one of its name.
    void putFilter(const TFilter& AFilter);

private:
    QComboBox* FCombo;
    QToolButton* FAdd = nullptr;
    QToolButton* FDelete = nullptr;
    QList<TFilter> FFilters;
    QString FCurrentName;
    bool FUpdating = false;

protected:
    // The add button asks for a new filter (the search dialog); true adds it.
    std::function<bool(TFilter&)> FCreateNewFilterFunction;
    void BuildCustomizeButtons();
};

// The user's own filters beside "All" ("Show all").
class TDisplayerWithSearchFilter : public TDisplayerFilterBase {
public:
    TDisplayerWithSearchFilter(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override
    {
        return QStringLiteral("TDisplayerWithSearchFilter");
    }
    bool CanCustomizeFilterList() const override { return true; }
    void SetOnCreateNewFilter(std::function<bool(TFilter&)> AFunction)
    {
        FCreateNewFilterFunction = std::move(AFunction);
    }
    void ShowAllRecords() { SetCurrentFilter(QStringLiteral("All")); }
};

// Filters relative to the ids selected in a master list.
class TDisplayerFilterAssignmentBase : public TDisplayerWithSearchFilter {
public:
    using TDisplayerWithSearchFilter::TDisplayerWithSearchFilter;
    TIdList* LinkedIds() const { return FLinkedIDs; }
    void SetLinkedIds(TIdList* AIds) { FLinkedIDs = AIds; }
    virtual bool NeedRefreshOnLinkedIDChange();

protected:
    TIdList* FLinkedIDs = nullptr;
};

class TDisplayerFilterAssignment : public TDisplayerFilterAssignmentBase {
public:
    TDisplayerFilterAssignment(QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager);
    QString FilterClassName() const override
    {
        return QStringLiteral("TDisplayerFilterAssignment");
    }

protected:
    // For entity filters that add their own assignment filters in place of
    // AddAssignmentFilters' (a constructor cannot call the override).
    struct TOwnAssignmentFilters { };
    TDisplayerFilterAssignment(
        QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager, TOwnAssignmentFilters);
    virtual void AddAssignmentFilters();
    void ApplyCurrentFilter(const TFilter& AFilter, TSharedModelGetDataBase& AModel) override;
};

// The stored form of the user's filters (before the outer Base64).
QString CustomFiltersText(const QList<TFilter>& AFilters);
QList<TFilter> ParseCustomFilters(const QString& AText);

}  // namespace tb
