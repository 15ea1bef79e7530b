#pragma once
// Skins: the program's named looks. Every skin name the users know stays
// selectable; each is drawn with Qt's Fusion style, a palette and a style
// sheet of our own (a few real looks, light and dark among them, which the
// names share). TKqSkinController knows the skins the program carries;
// TTbSkin switches one on or off, lists what the user may choose and hands
// out the gradient colours of skinned panels. Only the controls data module
// (app/ControlsData.h) chooses a skin; other windows ask UseSkins() and for
// the colours. GUI thread.

#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtGui/QPalette>

#include <memory>

namespace tb {

// One look: what a skin name stands for.
struct TSkinLook {
    QString Family;  // "Silver", "Blue", "Green", "Warm", "Dark", "HighContrast"
    bool Dark = false;
    QPalette Palette;
    QString StyleSheet;
    QColor GradientBegin;
    QColor GradientEnd;
    // The skin's named colours ("ContentEvenColor", "ContentOddColor",
    // "ContentTextColor", "SelectionColor", "SelectionTextColor",
    // "HeaderBackgroundColor", "TextColorDisabled", "EmptyAreaColor").
    QHash<QString, QColor> Colors;
};

class TKqSkinController {
public:
    TKqSkinController();
    ~TKqSkinController();

    // Appends the carried skin names, sorted; clears the list first when asked.
    void EmunSkinNames(QStringList& AList, bool AClear) const;
    // Registers one painter (look) per carried skin; a second run adds nothing.
    void RegisterPainters();
    void UnregisterPainters();
    bool IsRegistered(const QString& ASkinName) const;
    // Makes the named skin the user skin; false for an empty or unknown name.
    bool LoadSkin(const QString& AResName, const QString& ASkinName);
    // The look loaded last (null before any).
    const TSkinLook* UserSkin() const { return FUserSkin; }
    // The look of a skin name (letter case ignored); null when not carried.
    const TSkinLook* Look(const QString& ASkinName) const;

private:
    QHash<QString, std::shared_ptr<TSkinLook>> FPainters;  // by upper-cased name
    const TSkinLook* FUserSkin = nullptr;
};

class TTbSkin {
public:
    TTbSkin();
    ~TTbSkin();

    // Skins are on exactly when ASkinName is not empty.
    void ApplySkin(const QString& ASkinName);
    bool UseSkins() const { return FUseSkins; }
    QString SkinName() const { return FSkinName; }
    bool NativeStyle() const { return FNativeStyle; }
    // "Default" first (no skin), then the carried skins.
    QStringList GenerateAvailSkinsList() const;
    QColor GetGradientBeginColor() const;
    QColor GetGradientEndColor() const;
    // The look in force: the skin's, or the program's own without a skin.
    const TSkinLook& CurrentLook() const;
    // The look without a skin: Fusion's light palette.
    static const TSkinLook& DefaultLook();

private:
    bool FUseSkins = false;
    bool FNativeStyle = true;
    QString FSkinName = QStringLiteral("UserSkin");
};

// The process-wide instances, made on first use.
TKqSkinController& GetSkinController();
TTbSkin& GetSkin();

}  // namespace tb
