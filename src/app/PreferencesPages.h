#pragma once
// The preferences dialog's page kinds and the registry of page classes. The
// dialog lives in the connection-setup library; pages of other libraries
// (the FTP page of the transfer library, later the watermark, scanner and
// mail pages) register their class here when the program starts, so no
// library includes a higher one. A kind with no registered class is not
// added to the dialog. Main thread.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tb {

class TConfigItem;
class TCustomManagerSettings;

// The page kinds; the value is also the bit of TPrefTabTypes.
enum class TPrefTabType : int {
    pttNone = 0,
    pttDatabaseMain = 1,
    pttDatabaseAdvanced = 2,
    pttFtp = 3,
    pttProxy = 4,
    pttSmtp = 5,
    pttAdvanced = 6,
    pttFeedback = 7,
    pttLocalization = 8,
    pttHtml = 9,
    pttImage = 10,
    pttWatermark = 11,
    pttDialogs = 12,
    pttNotifications = 13,
    pttAddons = 14,
    pttHidDevices = 15,
    pttStartPage = 16,
    pttReceiptOptions = 17,
    pttCloudStorage = 18,
};

inline constexpr int kPrefTabTypeCount = 19;

// A set of page kinds as its 32-bit value (bit n is kind n); empty means
// every page.
class TPrefTabTypes {
public:
    constexpr TPrefTabTypes() = default;
    constexpr explicit TPrefTabTypes(quint32 ABits) : FBits(ABits) { }
    TPrefTabTypes(std::initializer_list<TPrefTabType> ATabs)
    {
        for (TPrefTabType tab : ATabs)
            Include(tab);
    }
    static TPrefTabTypes FromList(const QList<int>& ATabs);

    void Include(TPrefTabType ATab) { FBits |= quint32(1) << int(ATab); }
    bool Contains(TPrefTabType ATab) const { return (FBits >> int(ATab)) & 1u; }
    bool IsEmpty() const { return FBits == 0; }
    quint32 Bits() const { return FBits; }
    bool operator==(const TPrefTabTypes&) const = default;

private:
    quint32 FBits = 0;
};

// The enumeration value's own name ("pttFtp"), the key of its caption text.
QString PrefTabTypeName(TPrefTabType ATab);

// What the dialog offers the pages that need the profile being edited.
class IPreferences {
public:
    virtual ~IPreferences() = default;
    // The profile shown on the database page with the page's controls copied
    // into it; null when no profile is selected. May throw the silent abort
    // (the dialog has then focused the database page).
    virtual TConfigItem* GetSelectedConfigItem() = 0;
    // The store's table prefix through the database page's connection; false
    // (the dialog has focused the database page) when it could not be read.
    virtual bool DetectStorePrefix(QString& AStorePrefix) = 0;
};

struct TPreferencesPageArgs {
    QWidget* Parent = nullptr;  // the page's panel; the page fills it
    IPreferences* Preferences = nullptr;
    TCustomManagerSettings* Settings = nullptr;
    TPrefTabTypes VisibleTabs;  // the dialog's filter
};

struct TPreferencesPageClass {
    // Makes the page inside Args.Parent and binds its controls to the
    // settings (AddControlsToConfigList) where the page is bound that way.
    std::function<QWidget*(const TPreferencesPageArgs& AArgs)> Create;
    // For the pages that load and save themselves: called on OK, before the
    // bound values are written. May be empty.
    std::function<void(QWidget* APage)> Save;
    // Called when the page's node becomes the focused one. May be empty.
    std::function<void(QWidget* APage)> Shown;
};

// Registers (or, with an empty Create, removes) the class of a page kind.
void RegisterPreferencesPageClass(TPrefTabType ATab, TPreferencesPageClass AClass);
// The registered class, or null.
const TPreferencesPageClass* PreferencesPageClass(TPrefTabType ATab);

}  // namespace tb
