/*
 * Keeps the page classes in a fixed array indexed by page kind, and turns kinds into names and
 * sets. Registration and lookup share one range check, so a kind outside it is ignored on the way
 * in and gives null on the way out.
 */
#include "app/PreferencesPages.h"

#include <array>

namespace tb {

namespace {

std::array<TPreferencesPageClass, kPrefTabTypeCount>& Classes()
{
    static std::array<TPreferencesPageClass, kPrefTabTypeCount> classes;
    return classes;
}

bool ValidTab(TPrefTabType ATab)
{
    // Accepts 1 to 18; pttNone is no page.
    return int(ATab) > 0 && int(ATab) < kPrefTabTypeCount;
}

}  // namespace

TPrefTabTypes TPrefTabTypes::FromList(const QList<int>& ATabs)
{
    TPrefTabTypes result;
    for (int tab : ATabs)
        if (ValidTab(TPrefTabType(tab)))
            result.Include(TPrefTabType(tab));
    return result;
}

QString PrefTabTypeName(TPrefTabType ATab)
{
    static const char* const names[kPrefTabTypeCount] = {"pttNone", "pttDatabaseMain",
        "pttDatabaseAdvanced", "pttFtp", "pttProxy", "pttSmtp", "pttAdvanced", "pttFeedback",
        "pttLocalization", "pttHtml", "pttImage", "pttWatermark", "pttDialogs", "pttNotifications",
        "pttAddons", "pttHidDevices", "pttStartPage", "pttReceiptOptions", "pttCloudStorage"};
    const int index = int(ATab);
    // Unlike ValidTab, this lets 0 through and names it "pttNone".
    if (index < 0 || index >= kPrefTabTypeCount)
        return QString();
    return QString::fromLatin1(names[index]);
}

void RegisterPreferencesPageClass(TPrefTabType ATab, TPreferencesPageClass AClass)
{
    if (ValidTab(ATab))
        Classes()[size_t(ATab)] = std::move(AClass);
}

const TPreferencesPageClass* PreferencesPageClass(TPrefTabType ATab)
{
    if (!ValidTab(ATab) || !Classes()[size_t(ATab)].Create)
        return nullptr;
    // Points into the static array, so a later registration of the same kind changes what the
    // caller sees.
    return &Classes()[size_t(ATab)];
}

}  // namespace tb
