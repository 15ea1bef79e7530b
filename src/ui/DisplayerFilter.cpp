/*
 * Runs a drop-down of named filters and writes the chosen one into a data model. FFilters holds
 * the list and FCurrentName the choice; after a change to either, rebuild refills the combo box
 * from them. A pick in the box goes through SetCurrentFilter, which reports the change to the
 * listener. Search filters are saved with the settings but predefined ones are not, so a subclass
 * has to add its own before the settings are loaded.
 */
#include "ui/DisplayerFilter.h"

#include "foundation/Base64.h"
#include "foundation/KqAssert.h"
#include "model/SharedModelGetDataBase.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <algorithm>
#include <exception>

namespace tb {

namespace {
// Both separators are part of the stored format: with either one changed, filters saved earlier no
// longer parse.
const QString kFieldSeparator = QStringLiteral("|*CUSTOMFILTERFIELDSEPARATOR*|");
const QString kFilterSeparator = QStringLiteral("|*CUSTOMFILTERSEPARATOR*|");
}  // namespace

QString CustomFiltersText(const QList<TFilter>& AFilters)
{
    QStringList parts;
    for (const TFilter& filter : AFilters) {
        if (filter.FilterType == ftBySearch)
            parts.append(filter.FilterName + kFieldSeparator + filter.FilterCaption
                + kFieldSeparator + filter.FilterOptions);
    }
    return EncodeBase64(parts.join(kFilterSeparator));
}

QList<TFilter> ParseCustomFilters(const QString& AText)
{
    QList<TFilter> filters;
    QString text;
    try {
        text = DecodeBase64(AText);
    } catch (const std::exception&) {
        return filters;
    }
    if (text.isEmpty())
        return filters;
    for (const QString& part : text.split(kFilterSeparator)) {
        const QStringList fields = part.split(kFieldSeparator);
        // A part needs exactly three fields and a name, or it is skipped alone while the others
        // still load. Empty options are fine, since split keeps empty fields and the count stays
        // three.
        if (fields.size() != 3 || fields.at(0).isEmpty())
            continue;
        filters.append({ftBySearch, fields.at(0), fields.at(1), fields.at(2)});
    }
    return filters;
}

TDisplayerFilterBase::TDisplayerFilterBase(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerControlBase(AOwner, ABar, ABarManager)
{
    // The cast relies on the base constructor having installed a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(new QLabel(QStringLiteral("Filter"), this));
    FCombo = new QComboBox(this);
    FCombo->setMinimumWidth(250);
    row->addWidget(FCombo);
    connect(FCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Refilling the box in rebuild emits this same signal; without the flag it would call
        // SetCurrentFilter, which rebuilds again. An index of -1 means the box has no selection.
        if (FUpdating || index < 0)
            return;
        SetCurrentFilter(FCombo->itemData(index).toString());
    });
}

void TDisplayerFilterBase::BuildCustomizeButtons()
{
    // FAdd doubles as the mark that the buttons exist, so a second call adds none.
    if (!CanCustomizeFilterList() || FAdd)
        return;
    auto* row = static_cast<QHBoxLayout*>(layout());
    FAdd = new QToolButton(this);
    FAdd->setText(QStringLiteral("+"));
    FAdd->setToolTip(QStringLiteral("Add New Filter"));
    FDelete = new QToolButton(this);
    FDelete->setText(QStringLiteral("\u2212"));
    FDelete->setToolTip(QStringLiteral("Delete Current Filter"));
    row->addWidget(FAdd);
    row->addWidget(FDelete);
    connect(FAdd, &QToolButton::clicked, this, [this] {
        TFilter filter;
        if (FCreateNewFilterFunction && FCreateNewFilterFunction(filter))
            AddNewFilter(filter);
    });
    connect(FDelete, &QToolButton::clicked, this, &TDisplayerFilterBase::DeleteCurrentFilter);
}

void TDisplayerFilterBase::AddFilter(
    const QString& AName, const QString& ACaption, TFilterType AType)
{
    // Appends without looking for the same name and reports no change. Until a choice is made, the
    // filter added first counts as the current one.
    FFilters.append({AType, AName, ACaption, {}});
    rebuild();
}

void TDisplayerFilterBase::putFilter(const TFilter& AFilter)
{
    // A filter of the same name is replaced where it stands, so the order of the list is kept. The
    // callers rebuild the box afterwards.
    for (TFilter& filter : FFilters) {
        if (filter.FilterName == AFilter.FilterName) {
            filter = AFilter;
            return;
        }
    }
    FFilters.append(AFilter);
}

void TDisplayerFilterBase::AddNewFilter(const TFilter& AFilter)
{
    if (AFilter.FilterType == ftPredefined) {
        // A programming error: predefined filters come from AddPredefinedFilters.
        KqAssert(false, QStringLiteral("AddNewFilter of a predefined filter"));
        return;
    }
    putFilter(AFilter);
    rebuild();
    SetCurrentFilter(AFilter.FilterName);
}

void TDisplayerFilterBase::AddOrUpdateFilter(const TFilter& AFilter)
{
    const auto named = [&](const TFilter& f) { return f.FilterName == AFilter.FilterName; };
    // Noted before the erase, as it decides whether a change is forced below. If the current
    // filter "F1" gets new options, its name stays the same, and without the force the listener
    // would not hear of it. Unlike putFilter, this moves the filter to the end of the list.
    const bool replaced = std::any_of(FFilters.cbegin(), FFilters.cend(), named);
    FFilters.erase(std::remove_if(FFilters.begin(), FFilters.end(), named), FFilters.end());
    FFilters.append(AFilter);
    rebuild();
    SetCurrentFilter(AFilter.FilterName, replaced);
}

bool TDisplayerFilterBase::CheckIfFilterNameExist(const QString& ACaption) const
{
    // Compares the captions the user sees, not FilterName, and the match is exact, including case.
    return std::any_of(FFilters.cbegin(), FFilters.cend(),
        [&](const TFilter& f) { return f.FilterCaption == ACaption; });
}

TFilter TDisplayerFilterBase::GetCurrentFilter()
{
    for (const TFilter& filter : std::as_const(FFilters)) {
        if (filter.FilterName == FCurrentName)
            return filter;
    }
    // With no choice made, or a name no longer in the list, the first filter stands in;
    // FCurrentName itself is left as it was. An empty list gives a default TFilter.
    return FFilters.isEmpty() ? TFilter{} : FFilters.first();
}

void TDisplayerFilterBase::SetCurrentFilter(const QString& AFilterName, bool AForce)
{
    if (AFilterName.trimmed().isEmpty())
        return;
    const bool known = std::any_of(FFilters.cbegin(), FFilters.cend(),
        [&](const TFilter& f) { return f.FilterName == AFilterName; });
    // An unknown name leaves the current choice alone, as when stored settings name a filter that
    // has since gone.
    if (!known)
        return;
    // The stored name, not GetCurrentFilter: a subclass's answer may itself
    // choose another filter, and would then come back here without end.
    const bool differs = FCurrentName != AFilterName;
    FCurrentName = AFilterName;
    rebuild();
    // Reported after the rebuild, so a listener sees the box and the name already in step.
    if (differs || AForce)
        Changed();
}

void TDisplayerFilterBase::DeleteCurrentFilter()
{
    // A copy is needed here: the erase below shifts the list's elements while its test still reads
    // this name.
    const TFilter current = GetCurrentFilter();
    if (current.FilterType != ftBySearch)
        return;
    FFilters.erase(std::remove_if(FFilters.begin(), FFilters.end(),
                       [&](const TFilter& f) { return f.FilterName == current.FilterName; }),
        FFilters.end());
    FCurrentName.clear();
    rebuild();
    // The first filter takes over and the change is reported. When the list is now empty, nothing
    // is selected and no change is reported.
    if (!FFilters.isEmpty())
        SetCurrentFilter(FFilters.first().FilterName, true);
}

void TDisplayerFilterBase::rebuild()
{
    FUpdating = true;
    FCombo->clear();
    for (const TFilter& filter : std::as_const(FFilters))
        FCombo->addItem(filter.FilterCaption, filter.FilterName);
    // Found by the name kept as item data, since two captions may be alike. With no match the
    // index is -1 and the box shows no choice.
    const int at = FCombo->findData(GetCurrentFilter().FilterName);
    FCombo->setCurrentIndex(at);
    if (FDelete)
        FDelete->setEnabled(GetCurrentFilter().FilterType == ftBySearch);
    FUpdating = false;
}

void TDisplayerFilterBase::ApplyFilterToModelGetData(TSharedModelGetDataBase& AModelGetData)
{
    // Everything a filter may set is reset first, because ApplyCurrentFilter only adds its own
    // part. Otherwise the group ids of "Assigned" would still narrow the list after a switch to
    // "All".
    AModelGetData.ClearFilterBySearch();
    AModelGetData.FilterByIds().Reset();
    AModelGetData.FilterByExternalIds().Reset();
    AModelGetData.FilterByPeriod() = TDateTimePeriod{};
    ApplyCurrentFilter(GetCurrentFilter(), AModelGetData);
}

void TDisplayerFilterBase::ApplyCurrentFilter(
    const TFilter& AFilter, TSharedModelGetDataBase& AModel)
{
    // A predefined filter adds nothing here, which leaves the model unfiltered unless an override
    // handles its name.
    if (AFilter.FilterType == ftBySearch)
        AModel.FilterBySearch().LoadFromString(AFilter.FilterOptions);
}

void TDisplayerFilterBase::LoadSettings(const QStringList& ALines)
{
    const QString custom =
        SettingsLineValue(ALines, FilterClassName() + QStringLiteral("CustomFilters"));
    // Custom filters enter the list before the stored choice is selected, since SetCurrentFilter
    // ignores names it does not find.
    for (const TFilter& filter : ParseCustomFilters(custom))
        putFilter(filter);
    rebuild();
    SetCurrentFilter(SettingsLineValue(ALines, FilterClassName() + QStringLiteral("FilterName")));
}

QStringList TDisplayerFilterBase::SaveSettings() const
{
    // With no choice made yet, the first filter's name is saved, matching what GetCurrentFilter
    // falls back to.
    QString current = FCurrentName;
    if (current.isEmpty() && !FFilters.isEmpty())
        current = FFilters.first().FilterName;
    // The Base64 value may end in equals signs; SettingsLineValue cuts only the prefix, so they
    // survive loading. The class name in each key must match the one LoadSettings asks for.
    return {FilterClassName() + QStringLiteral("CustomFilters=") + CustomFiltersText(FFilters),
        FilterClassName() + QStringLiteral("FilterName=") + current};
}

TDisplayerWithSearchFilter::TDisplayerWithSearchFilter(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterBase(AOwner, ABar, ABarManager)
{
    // Nothing applies "All" by name: it shows everything because the reset is all that happens.
    // Being added first, it is also the default.
    AddFilter(QStringLiteral("All"), QStringLiteral("Show all"), ftPredefined);
    BuildCustomizeButtons();
}

bool TDisplayerFilterAssignmentBase::NeedRefreshOnLinkedIDChange()
{
    // A change of the linked ids matters only here, as no other filter below reads them.
    return GetCurrentFilter().FilterName == QStringLiteral("Assigned");
}

TDisplayerFilterAssignment::TDisplayerFilterAssignment(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager)
    : TDisplayerFilterAssignmentBase(AOwner, ABar, ABarManager)
{
    AddAssignmentFilters();
}

// The tag argument only picks this constructor, which adds no filters. The subclass then adds its
// own, and the first it adds becomes the default.
TDisplayerFilterAssignment::TDisplayerFilterAssignment(
    QObject* AOwner, QToolBar* ABar, TTbBarManager* ABarManager, TOwnAssignmentFilters)
    : TDisplayerFilterAssignmentBase(AOwner, ABar, ABarManager)
{
}

void TDisplayerFilterAssignment::AddAssignmentFilters()
{
    AddFilter(
        QStringLiteral("Assigned"), QStringLiteral("Filter by selected group(s)"), ftPredefined);
    AddFilter(QStringLiteral("NotAssigned"), QStringLiteral("Show those that do not have group"),
        ftPredefined);
}

void TDisplayerFilterAssignment::ApplyCurrentFilter(
    const TFilter& AFilter, TSharedModelGetDataBase& AModel)
{
    TDisplayerFilterAssignmentBase::ApplyCurrentFilter(AFilter, AModel);
    TFilterById& external = AModel.FilterByExternalIds();
    if (AFilter.FilterName == QStringLiteral("Assigned")) {
        external.SetIsPositive(true);
        // With no linked ids set, the id list stays as the reset before left it.
        if (FLinkedIDs)
            external.IdList() = *FLinkedIDs;
    } else if (AFilter.FilterName == QStringLiteral("NotAssigned")) {
        external.SetIsPositive(true);
        external.IdList().Clear();
        // The list holds the single id 0, which here stands for having no group.
        external.IdList().Add(0);
    }
}

}  // namespace tb
