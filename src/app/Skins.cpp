/*
 * Turns skin names into ready-made looks and keeps track of the one in force. A table ties each
 * carried name to a colour family, the family gives a fixed set of colours, and those are expanded
 * into a palette, named colours and a style sheet. The controller builds the looks when it is
 * constructed, owns them and remembers the last one loaded. The on/off switch lives apart from it
 * in TTbSkin, so the look in force depends on both objects. Nothing is applied to widgets here:
 * callers read the look and use it.
 */
#include "app/Skins.h"

#include "platform/widgets/SystemColors.h"

#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <algorithm>

namespace tb {

namespace {

// The carried skin names and the look each is drawn with.
struct TSkinEntry {
    // Compared without letter case once registered, so two entries that differ in case alone would
    // share one look, the first entry's.
    const char* Name;
    // Must match a string in SchemeOf exactly, letter case included; any other text is drawn with
    // the Silver colours.
    const char* Family;
};

// The order of the rows does not matter, because EmunSkinNames sorts its own copy.
const TSkinEntry kSkins[] = {
    {"Black", "Dark"},
    {"Blue", "Blue"},
    {"Blueprint", "Blue"},
    {"Caramel", "Warm"},
    {"Coffee", "Warm"},
    {"Darkroom", "Dark"},
    {"DarkSide", "Dark"},
    {"DevExpressDarkStyle", "Dark"},
    {"DevExpressStyle", "Silver"},
    {"Foggy", "Silver"},
    {"GlassOceans", "Blue"},
    {"HighContrast", "HighContrast"},
    {"iMaginary", "Silver"},
    {"Lilian", "Warm"},
    {"LiquidSky", "Blue"},
    {"LondonLiquidSky", "Blue"},
    {"McSkin", "Silver"},
    {"MoneyTwins", "Blue"},
    {"Office2007Black", "Dark"},
    {"Office2007Blue", "Blue"},
    {"Office2007Green", "Green"},
    {"Office2007Pink", "Warm"},
    {"Office2007Silver", "Silver"},
    {"Office2010Black", "Dark"},
    {"Office2010Blue", "Blue"},
    {"Office2010Silver", "Silver"},
    {"Office2013White", "Silver"},
    {"Pumpkin", "Warm"},
    {"Seven", "Blue"},
    {"SevenClassic", "Silver"},
    {"Sharp", "Dark"},
    {"SharpPlus", "Dark"},
    {"Silver", "Silver"},
    {"Springtime", "Green"},
    {"Stardust", "Warm"},
    {"Summer2008", "Green"},
    {"TheAsphaltWorld", "Dark"},
    {"Valentine", "Warm"},
    {"Vantrope", "Blue"},
    {"VS2010", "Blue"},
    {"Whiteprint", "Silver"},
    {"Xmas2008Blue", "Blue"},
};

// The colours a look is built from.
struct TScheme {
    // SchemeOf fills these by position and they share one type, so the compiler will not notice
    // two swapped colours. A new member needs a value at the same place in every scheme.
    QColor Window, Base, AlternateBase, Text, Button, Highlight, HighlightedText, Accent, Mdi,
        ToolTip, Disabled, Link;
    // Chooses the shading factors in BuildLook and is passed on to the look.
    bool Dark;
};

// Takes a family, not a skin name. An unmatched family is no error: it falls through to the
// neutral scheme at the end, which is also how "Silver" itself is reached.
TScheme SchemeOf(const QString& AFamily)
{
    if (AFamily == QLatin1String("Blue"))
        return {QColor(0xdf, 0xe9, 0xf5), QColor(0xff, 0xff, 0xff), QColor(0xe9, 0xef, 0xf8),
            QColor(0x1e, 0x2b, 0x3a), QColor(0xd4, 0xe2, 0xf3), QColor(0x3d, 0x7c, 0xc9),
            QColor(0xff, 0xff, 0xff), QColor(0x2b, 0x5d, 0x9c), QColor(0xc3, 0xd5, 0xec),
            QColor(0xff, 0xff, 0xe1), QColor(0x8a, 0x96, 0xa3), QColor(0x1f, 0x5f, 0xbf), false};
    if (AFamily == QLatin1String("Green"))
        return {QColor(0xe3, 0xef, 0xe0), QColor(0xff, 0xff, 0xff), QColor(0xee, 0xf6, 0xec),
            QColor(0x1f, 0x33, 0x1d), QColor(0xd5, 0xe7, 0xd0), QColor(0x3f, 0x8f, 0x4a),
            QColor(0xff, 0xff, 0xff), QColor(0x2f, 0x72, 0x3a), QColor(0xc9, 0xdf, 0xc4),
            QColor(0xff, 0xff, 0xe1), QColor(0x8b, 0x99, 0x88), QColor(0x1f, 0x6f, 0x2f), false};
    if (AFamily == QLatin1String("Warm"))
        return {QColor(0xf3, 0xea, 0xdf), QColor(0xff, 0xfc, 0xf8), QColor(0xf8, 0xf0, 0xe6),
            QColor(0x3a, 0x2a, 0x1c), QColor(0xea, 0xdc, 0xcb), QColor(0xc0, 0x6a, 0x2b),
            QColor(0xff, 0xff, 0xff), QColor(0x9c, 0x52, 0x1e), QColor(0xe2, 0xd2, 0xbf),
            QColor(0xff, 0xf8, 0xe1), QColor(0xa0, 0x92, 0x84), QColor(0xa0, 0x4a, 0x10), false};
    if (AFamily == QLatin1String("Dark"))
        return {QColor(0x2d, 0x31, 0x37), QColor(0x1f, 0x22, 0x27), QColor(0x27, 0x2b, 0x31),
            QColor(0xe3, 0xe6, 0xea), QColor(0x3a, 0x3f, 0x46), QColor(0x3d, 0x7e, 0xd0),
            QColor(0xff, 0xff, 0xff), QColor(0x4f, 0x8f, 0xe0), QColor(0x24, 0x27, 0x2c),
            QColor(0x3a, 0x3f, 0x46), QColor(0x7d, 0x84, 0x8d), QColor(0x7a, 0xb4, 0xff), true};
    // The highlight is bright here, so its text is black instead of white; BuildLook makes the
    // same exception for the text on the accent colour.
    if (AFamily == QLatin1String("HighContrast"))
        return {QColor(0x00, 0x00, 0x00), QColor(0x00, 0x00, 0x00), QColor(0x14, 0x14, 0x14),
            QColor(0xff, 0xff, 0xff), QColor(0x10, 0x10, 0x10), QColor(0x00, 0xd0, 0xff),
            QColor(0x00, 0x00, 0x00), QColor(0xff, 0xd8, 0x00), QColor(0x00, 0x00, 0x00),
            QColor(0x00, 0x00, 0x00), QColor(0x9a, 0x9a, 0x9a), QColor(0xff, 0xff, 0x00), true};
    // Silver, the neutral light look.
    return {QColor(0xec, 0xee, 0xf1), QColor(0xff, 0xff, 0xff), QColor(0xf3, 0xf5, 0xf7),
        QColor(0x22, 0x26, 0x2b), QColor(0xe4, 0xe7, 0xeb), QColor(0x4a, 0x78, 0xb0),
        QColor(0xff, 0xff, 0xff), QColor(0x5a, 0x67, 0x78), QColor(0xd6, 0xda, 0xe0),
        QColor(0xff, 0xff, 0xe1), QColor(0x8e, 0x94, 0x9b), QColor(0x1f, 0x5f, 0xbf), false};
}

// Gives the "#rrggbb" form that style sheets read, for example "#2b5d9c" for the Blue accent. Any
// alpha is dropped.
QString Css(const QColor& AColor)
{
    return AColor.name(QColor::HexRgb);
}

// Derives every shade from the one scheme, so a family is changed in SchemeOf and not here. The
// caller decides how long the result lives.
TSkinLook BuildLook(const QString& AFamily)
{
    const TScheme s = SchemeOf(AFamily);
    TSkinLook look;
    look.Family = AFamily;
    look.Dark = s.Dark;
    // A reference, so the loop writes straight into the look, and the style sheet below can read
    // the finished Mid shade back.
    QPalette& p = look.Palette;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // the focus; Disabled alone departs from them.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, s.Window);
        p.setColor(group, QPalette::WindowText, disabled ? s.Disabled : s.Text);
        // A disabled field takes the window's colour and so blends into its surroundings.
        p.setColor(group, QPalette::Base, disabled ? s.Window : s.Base);
        p.setColor(group, QPalette::AlternateBase, s.AlternateBase);
        p.setColor(group, QPalette::Text, disabled ? s.Disabled : s.Text);
        p.setColor(group, QPalette::Button, s.Button);
        p.setColor(group, QPalette::ButtonText, disabled ? s.Disabled : s.Text);
        p.setColor(group, QPalette::BrightText, s.Dark ? QColor(Qt::white) : QColor(Qt::red));
        p.setColor(group, QPalette::Highlight, disabled ? s.Disabled : s.Highlight);
        p.setColor(group, QPalette::HighlightedText, s.HighlightedText);
        p.setColor(group, QPalette::ToolTipBase, s.ToolTip);
        p.setColor(group, QPalette::ToolTipText, s.Text);
        p.setColor(group, QPalette::Link, s.Link);
        // A factor below 100 makes darker() brighten: 80 works like lighter(125). Visited links
        // thus move away from the background in dark looks as well as in light ones.
        p.setColor(group, QPalette::LinkVisited, s.Link.darker(s.Dark ? 80 : 130));
        QColor placeholder = s.Text;
        // 140 of 255 is about 55 percent opaque, so the hint stays weaker than typed text on
        // whatever base lies below.
        placeholder.setAlpha(140);
        p.setColor(group, QPalette::PlaceholderText, placeholder);
        // The factors multiply the colour's brightness, so a dark button needs a larger one for a
        // visible edge: the Dark family's 70 becomes 91 with 130, but would reach just 78 with
        // 112.
        p.setColor(group, QPalette::Light, s.Button.lighter(s.Dark ? 130 : 112));
        p.setColor(group, QPalette::Midlight, s.Button.lighter(s.Dark ? 115 : 106));
        p.setColor(group, QPalette::Mid, s.Button.darker(s.Dark ? 115 : 125));
        p.setColor(group, QPalette::Dark, s.Button.darker(s.Dark ? 140 : 160));
        p.setColor(group, QPalette::Shadow, s.Dark ? QColor(0, 0, 0) : QColor(0x60, 0x60, 0x60));
    }
    look.GradientBegin = s.Base;
    look.GradientEnd = s.Window;
    // Readers look these up by string, so a key renamed here must be renamed wherever it is read
    // and in DefaultLook.
    look.Colors = {
        {QStringLiteral("ContentEvenColor"), s.AlternateBase},
        {QStringLiteral("ContentOddColor"), s.Base},
        {QStringLiteral("ContentTextColor"), s.Text},
        {QStringLiteral("SelectionColor"), s.Highlight},
        {QStringLiteral("SelectionTextColor"), s.HighlightedText},
        {QStringLiteral("HeaderBackgroundColor"), s.Button},
        {QStringLiteral("TextColorDisabled"), s.Disabled},
        {QStringLiteral("EmptyAreaColor"), s.Mdi},
    };
    // What a palette cannot say: the accent of the application button, the
    // tab of the ribbon in front, the status bar's rule.
    look.StyleSheet =
        QStringLiteral("QToolButton#ApplicationButton { background: %1; color: %2; border: none;"
                       " border-radius: 3px; padding: 3px 12px; font-weight: bold; }\n"
                       "QToolButton#ApplicationButton:hover { background: %3; }\n"
                       "QTabBar#RibbonTabs::tab:selected { color: %4; }\n"
                       "QStatusBar { border-top: 1px solid %5; }\n"
                       "QToolTip { color: %6; background: %7; border: 1px solid %5; }\n")
            .arg(Css(s.Accent),
                Css(s.Dark && AFamily == QLatin1String("HighContrast") ? QColor(Qt::black)
                                                                       : QColor(Qt::white)),
                Css(s.Accent.lighter(115)), Css(s.Dark ? s.Link : s.Accent),
                Css(p.color(QPalette::Mid)), Css(s.Text), Css(s.ToolTip));
    return look;
}

}  // namespace

// ---------------------------------------------------------------------------

TKqSkinController::TKqSkinController()
{
    // Done in the constructor so that the first lookup already finds the looks.
    RegisterPainters();
}

TKqSkinController::~TKqSkinController()
{
    UnregisterPainters();
}

// The names are sorted in a list of their own before being appended, so entries the caller put in
// first keep their place at the front.
void TKqSkinController::EmunSkinNames(QStringList& AList, bool AClear) const
{
    if (AClear)
        AList.clear();
    QStringList names;
    // Read from the table and not from FPainters, whose keys are upper-cased; the user sees the
    // original spelling.
    for (const TSkinEntry& entry : kSkins)
        names.append(QString::fromLatin1(entry.Name));
    // Ignoring case puts "iMaginary" between "HighContrast" and "Lilian"; a plain comparison would
    // move it behind "Xmas2008Blue".
    std::sort(names.begin(), names.end(),
        [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    AList.append(names);
}

void TKqSkinController::RegisterPainters()
{
    // Looks are shared by the names of one family.
    QHash<QString, std::shared_ptr<TSkinLook>> families;
    for (const TSkinEntry& entry : kSkins) {
        const QString key = QString::fromLatin1(entry.Name).toUpper();
        // Keeps the existing look, and with it any pointer handed out for that name.
        if (FPainters.contains(key))
            continue;
        const QString family = QString::fromLatin1(entry.Family);
        // operator[] adds an empty pointer for a new family, and the reference lets the assignment
        // below fill that same slot. "Seven" and "Office2007Blue" therefore end up with one look
        // object.
        auto& look = families[family];
        if (!look)
            look = std::make_shared<TSkinLook>(BuildLook(family));
        FPainters.insert(key, look);
    }
}

void TKqSkinController::UnregisterPainters()
{
    // Points into a look owned by FPainters, so it must not outlive the clear below. Pointers and
    // references obtained from Look or CurrentLook end here too.
    FUserSkin = nullptr;
    FPainters.clear();
}

bool TKqSkinController::IsRegistered(const QString& ASkinName) const
{
    return FPainters.contains(ASkinName.toUpper());
}

// The controller keeps ownership. The look stays at its address until UnregisterPainters, even if
// the hash grows, because the hash holds pointers to it.
const TSkinLook* TKqSkinController::Look(const QString& ASkinName) const
{
    const auto found = FPainters.constFind(ASkinName.toUpper());
    return found == FPainters.cend() ? nullptr : found.value().get();
}

// AResName must be filled even when ASkinName decides which look is taken; it serves as the name
// when ASkinName is empty. On failure the look loaded before stays.
bool TKqSkinController::LoadSkin(const QString& AResName, const QString& ASkinName)
{
    if (AResName.isEmpty())
        return false;
    const TSkinLook* look = Look(ASkinName.isEmpty() ? AResName : ASkinName);
    if (!look)
        return false;
    FUserSkin = look;
    return true;
}

// ---------------------------------------------------------------------------

TTbSkin::TTbSkin() = default;
TTbSkin::~TTbSkin() = default;

void TTbSkin::ApplySkin(const QString& ASkinName)
{
    FUseSkins = !ASkinName.isEmpty();
    if (FUseSkins) {
        FNativeStyle = false;
        // An unknown name keeps the look loaded before, as a failed load
        // keeps the user skin; the name is taken all the same.
        GetSkinController().LoadSkin(ASkinName, ASkinName);
        // SkinName() may therefore name a skin whose look was not found. If nothing was ever
        // loaded, CurrentLook falls back to the default look although UseSkins() is true.
        FSkinName = ASkinName;
    } else {
        // The controller's user skin is left loaded; FUseSkins being false is what hides it from
        // CurrentLook.
        FNativeStyle = true;
        FSkinName = QStringLiteral("UserSkin");
    }
}

QStringList TTbSkin::GenerateAvailSkinsList() const
{
    // "Default" is not a carried name. To switch skins off, ApplySkin needs an empty string, since
    // "Default" would count as an unknown skin.
    QStringList list{QStringLiteral("Default")};
    GetSkinController().EmunSkinNames(list, false);
    list.removeIf([](const QString& AName) {
        return AName.compare(QLatin1String("DefaultUserSkinData"), Qt::CaseInsensitive) == 0;
    });
    return list;
}

QColor TTbSkin::GetGradientBeginColor() const
{
    return FUseSkins ? CurrentLook().GradientBegin : colors::clWindow;
}

QColor TTbSkin::GetGradientEndColor() const
{
    return FUseSkins ? CurrentLook().GradientEnd : colors::clGradientInactiveCaption;
}

const TSkinLook& TTbSkin::CurrentLook() const
{
    if (FUseSkins) {
        // Null while skins are on but no load has succeeded yet.
        if (const TSkinLook* look = GetSkinController().UserSkin())
            return *look;
    }
    return DefaultLook();
}

// Built once, on the first call, and then shared; colours read at that moment stay as they were.
// The style sheet is left empty.
const TSkinLook& TTbSkin::DefaultLook()
{
    static const TSkinLook look = [] {
        TSkinLook result;
        result.Family = QStringLiteral("Default");
        // The style is needed just for its palette and is freed at once. Should the factory return
        // null, the palette stays as default-constructed.
        if (const std::unique_ptr<QStyle> fusion{QStyleFactory::create(QStringLiteral("Fusion"))})
            result.Palette = fusion->standardPalette();
        result.GradientBegin = colors::clWindow;
        result.GradientEnd = colors::clGradientInactiveCaption;
        // There is no "ContentOddColor" here, unlike in the skins' looks, so a reader must cope
        // with a missing key.
        result.Colors = {
            {QStringLiteral("ContentEvenColor"), QColor(0xe9, 0xef, 0xf2)},
            {QStringLiteral("ContentTextColor"), colors::clWindowText},
            {QStringLiteral("SelectionColor"), QColor(0xa4, 0xc4, 0xeb)},
            {QStringLiteral("SelectionTextColor"), colors::clWindowText},
            {QStringLiteral("HeaderBackgroundColor"), colors::clGradientInactiveCaption},
            {QStringLiteral("TextColorDisabled"), colors::clGrayText},
            {QStringLiteral("EmptyAreaColor"), QColor(0xe8, 0xec, 0xf1)},
        };
        return result;
    }();
    return look;
}

TKqSkinController& GetSkinController()
{
    // The first call constructs it and so registers the looks; no separate start-up call is
    // needed.
    static TKqSkinController controller;
    return controller;
}

TTbSkin& GetSkin()
{
    static TTbSkin skin;
    return skin;
}

}  // namespace tb
