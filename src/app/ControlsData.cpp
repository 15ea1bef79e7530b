/*
 * Holds the shared look of the program: named grid styles, skin colours and the set-up of windows,
 * hints and SQL editors. A skin change runs from ApplySkin, which stores the name, to
 * RefreshSkins, which reads it back, updates colours and palette, then the open windows, and last
 * tells the observers. Windows shown later are caught by the application-wide event filter, which
 * compares the skin index stamped on them with the current one. Excluded windows are pinned to the
 * palette they have. The static functions work on the instance in gControlsData and do nothing, or
 * return null, without it.
 */
#include "app/ControlsData.h"

#include "app/FormPlacement.h"
#include "app/SharedIcons.h"
#include "app/Skins.h"
#include "app/SqlFormatter.h"
#include "foundation/Exception.h"
#include "foundation/KqObject.h"
#include "foundation/LogFacade.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "platform/widgets/SystemColors.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QEvent>
#include <QtGui/QActionGroup>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

// The instance constructed last; not owned here. Set by the constructor and cleared by the
// destructor.
TdmControlsData* gControlsData = nullptr;

// Dynamic properties put on the windows: the first holds the skin index a window was last set up
// with, the second marks an excluded window whose palette is already fixed.
const char* const kSkinApplied = "tbSkinApplied";
const char* const kSkinPinned = "tbSkinPinned";

// Windows of other makers' kinds and ours that keep their own look.
const QStringList kExcludedClassNames = {QStringLiteral("TfmSplash"), QStringLiteral("TfrmCapture"),
    QStringLiteral("TfmReleaseNotes"), QStringLiteral("TacQueryBuilderDataSourceControl")};
// Compared with a window's object name, where the list above goes by its class name.
const QStringList kExcludedNames = {QStringLiteral("frmBetaEasySplash"),
    QStringLiteral("frmBetaEasyAPI"), QStringLiteral("frmCaptureEditor"),
    QStringLiteral("frmEditText"), QStringLiteral("frmAttachments"),
    QStringLiteral("frmBetaEasyLister")};

// One row of the table below. An invalid colour means that the style sets none, and a height of 0
// keeps the size of the base font.
struct TStyleEntry {
    const char* Name;
    QColor Color;
    QColor Text;
    bool Bold, Italic, Underline;
    int Height;
};

// The styles as they are without a skin, keyed by name. Names must be unique, as a later row would
// replace an earlier one. ApplySkinColours looks three of them up by name, so renaming
// ContentEvenStyle, ContentOddStyle or SelectionStyle here would cut them off from the skins.
QHash<QString, TcxStyle> BuiltInStyles()
{
    using namespace colors;
    // A default-constructed QColor is invalid, which is how a row says that it has no colour of
    // its own.
    const QColor none;
    const QColor selection(0xa4, 0xc4, 0xeb);
    const QColor info(0xff, 0xff, 0xe1);
    const QColor navy(0x00, 0x00, 0x80);
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor green(0, 0x80, 0);
    const QColor gray(0x80, 0x80, 0x80);
    const QColor blueDeep(0x31, 0x6a, 0xc5);
    const TStyleEntry entries[] = {
        {"cxStyle1", selection, none, false, false, false, 11},
        {"cxStyle2", clGradientInactiveCaption, none, false, false, false, 11},
        {"cxStyle3", blueDeep, white, false, false, false, 11},
        {"GroupStyle", QColor(0xd9, 0xea, 0xf7), black, false, false, false, 11},
        {"ContentEvenStyle", QColor(0xe9, 0xef, 0xf2), clWindowText, false, false, false, 11},
        {"ContentEvenStyleSmall", clWindow, black, false, false, false, 10},
        {"cxStyle7", info, black, false, false, false, 11},
        {"cxStyle8", info, navy, false, false, false, 11},
        {"ContentOddStyleSmall", QColor(0xf2, 0xff, 0xf4), none, false, false, false, 10},
        {"ContentOddStyle", none, clWindowText, false, false, false, 11},
        {"FilterBoxStyle", blueDeep, black, false, false, false, 11},
        {"SelectionStyle", selection, none, true, false, false, 11},
        {"SelectionStyleSmall", selection, clWindowText, true, false, false, 10},
        {"cxStyle14", selection, none, false, false, false, 11},
        {"VerticalGridFieldNames", info, navy, false, false, false, 11},
        {"cxStyle16", blueDeep, white, false, false, false, 11},
        {"ErrorViewStyle", none, red, true, true, false, 11},
        {"GroupByBox", QColor(0xef, 0xf5, 0xfa), clWindowText, false, false, false, 11},
        {"Inactive", selection, white, false, false, false, 11},
        {"BandHeader", QColor(0xfe, 0xd5, 0x47), black, false, false, false, 11},
        {"Preview", QColor(0xf0, 0xf0, 0xf0), black, false, false, false, 9},
        {"Selection_Only", selection, clWindowText, false, false, false, 11},
        {"ContentEven_Bold", QColor(0xea, 0xf0, 0xf5), clWindowText, true, false, false, 11},
        {"ContentOdd_Bold", none, clWindowText, true, false, false, 11},
        {"Suggestions", none, navy, true, false, false, 11},
        {"VerticalGridFieldRequired", info, red, true, false, false, 11},
        {"SelectionStyleFieldRequired", selection, red, true, false, false, 11},
        {"VerticalGridFieldNamesBold", info, navy, true, false, false, 11},
        {"SelectionStyleVerticalGrid", selection, navy, true, false, false, 11},
        {"PreviewWhite", none, black, false, false, false, 9},
        {"AdwordsHeader", none, blue, false, false, true, 13},
        {"AdwordsDescription", none, black, false, false, false, 11},
        {"AdwordsVisibleUrl", none, green, false, false, false, 11},
        {"AdwordsDestinationUrl", none, blue, false, false, true, 11},
        {"BoldBlackText", none, black, true, false, false, 11},
        {"POS_Ref_Content", none, gray, false, false, false, 15},
        {"POS_Product_Content", none, none, false, false, false, 15},
        {"POS_SelectionStyle", selection, clWindowText, false, false, false, 15},
        {"POS_SelectionInactive", selection, white, false, false, false, 15},
        {"UnEditableContent", none, green, false, false, false, 0},
        {"UnEditableHeader", none, black, false, false, true, 11},
        {"ContentBackgroundStyle", QColor(0xea, 0xf0, 0xf5), none, false, false, false, 11},
        {"Sql", none, blue, true, false, false, 11},
        {"PreviewWhiteItalic", none, black, false, true, false, 9},
    };
    QHash<QString, TcxStyle> styles;
    for (const TStyleEntry& e : entries) {
        TcxStyle style;
        style.Color = e.Color;
        style.TextColor = e.Text;
        style.Bold = e.Bold;
        style.Italic = e.Italic;
        style.Underline = e.Underline;
        style.FontHeight = e.Height;
        styles.insert(QString::fromLatin1(e.Name), style);
    }
    return styles;
}

// A look need not name every colour; the caller's default fills the gap.
QColor LookColor(const TSkinLook& ALook, const char* AName, const QColor& ADefault)
{
    return ALook.Colors.value(QString::fromLatin1(AName), ADefault);
}

}  // namespace

QFont TcxStyle::Font(const QFont& ABase) const
{
    QFont font = ABase;
    // A height of 11 gives 12 pixels; 0 leaves the size of ABase alone. Bold, italic and underline
    // are set either way, so those of ABase don't carry over.
    if (FontHeight > 0)
        font.setPixelSize(FontHeight + 1);  // our fonts read a pixel small beside the designs'
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    return font;
}

// Starts with the colours used without a skin; they hold until RefreshSkins first runs. The
// application object should exist by now, because without it no event filter is installed and
// windows shown later get no look by themselves.
TdmControlsData::TdmControlsData(QObject* AOwner)
    : QObject(AOwner), FOnChangeSkinNotification(std::make_unique<TObservable>())
{
    setObjectName(QStringLiteral("dmControlsData"));
    FStyles = BuiltInStyles();
    FTextColorDisabled = colors::clGrayText;
    FHeaderBackgroundColor = colors::clGradientInactiveCaption;
    FBracketBG = colors::clGradientInactiveCaption;
    GetSkinController().RegisterPainters();
    if (qApp)
        qApp->installEventFilter(this);
    gControlsData = this;
}

TdmControlsData::~TdmControlsData()
{
    if (qApp)
        qApp->removeEventFilter(this);
    // If a newer instance has taken the pointer over, it must stay.
    if (gControlsData == this)
        gControlsData = nullptr;
}

TdmControlsData* TdmControlsData::Instance()
{
    return gControlsData;
}

const TcxStyle* TdmControlsData::NamedStyle(const QString& AName)
{
    return gControlsData ? gControlsData->Style(AName) : nullptr;
}

// The pointer leads into FStyles: null for an unknown name, otherwise owned by this object and not
// to be used after it is gone.
const TcxStyle* TdmControlsData::Style(const QString& AName) const
{
    const auto found = FStyles.constFind(AName);
    return found == FStyles.cend() ? nullptr : &found.value();
}

QString TdmControlsData::FormStorageFileName() const
{
    return TFormPlacement::DefaultIniFile();
}

int TdmControlsData::HintHideTimeout(const QString& AHint, int AGiven)
{
    // The longer time wins: 50 characters need 10000 ms and override a given 5000, while 10
    // characters need 2000 and leave the 5000 in force.
    return std::max(AGiven, int(AHint.size()) * 200);
}

// --- skins -----------------------------------------------------------------

QStringList TdmControlsData::SkinsList() const
{
    return GetSkin().GenerateAvailSkinsList();
}

// Three results matter to the callers: empty when there are no settings at all, "Default" when no
// skin is stored or reading fails, and otherwise the stored name, which need not be in the skins
// list.
QString TdmControlsData::SkinName() const
{
    if (!ManagerSettingsAssigned())
        return {};
    try {
        return ManagerSettings().ValuePresent(QStringLiteral("SkinName"))
            ? ManagerSettings().GetSettings(QStringLiteral("SkinName"))
            : QStringLiteral("Default");
    } catch (const std::exception&) {
        // No current profile yet: the look without a skin.
        return QStringLiteral("Default");
    }
}

// Case doesn't count: with a list of A, B, C a stored "c" gives 2. An empty or unknown name gives
// 0, the same as the first entry, and RefreshSkins treats 0 as no skin.
int TdmControlsData::CurrentSkinIndexFromSettings() const
{
    const QString name = SkinName();
    const QStringList list = SkinsList();
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

bool TdmControlsData::IsSkinUsed() const
{
    return GetSkin().UseSkins();
}

QColor TdmControlsData::EmptyAreaColor() const
{
    return LookColor(GetSkin().CurrentLook(), "EmptyAreaColor", colors::clGradientInactiveCaption);
}

QColor TdmControlsData::SkinGradientBeginColor() const
{
    return GetSkin().GetGradientBeginColor();
}
QColor TdmControlsData::SkinGradientEndColor() const
{
    return GetSkin().GetGradientEndColor();
}

// The name reaches the screen only by way of the settings, which RefreshSkins reads again. A
// failed write is logged and not passed on; the refresh then shows whatever the settings return.
// With no settings assigned, the name is lost and the first entry applies.
void TdmControlsData::ApplySkin(const QString& ASkinName)
{
    if (ManagerSettingsAssigned()) {
        try {
            ManagerSettings().SetSettings(QStringLiteral("SkinName"), ASkinName);
            ManagerSettings().SaveToRegistry();
        } catch (const std::exception& E) {
            LogStr(ExceptionText(E), QStringLiteral("TdmControlsData.ApplySkin"));
        }
    }
    RefreshSkins();
}

// Run after the skin has been switched, since it reads the current look. Each colour has a
// default, so a look that doesn't name one also clears what the former skin had set. Fonts of the
// styles stay as they are.
void TdmControlsData::ApplySkinColours()
{
    const TSkinLook& look = GetSkin().CurrentLook();
    TcxStyle& even = FStyles[QStringLiteral("ContentEvenStyle")];
    even.Color = LookColor(look, "ContentEvenColor", QColor(0xe9, 0xef, 0xf2));
    even.TextColor = LookColor(look, "ContentTextColor", colors::clWindowText);
    TcxStyle& odd = FStyles[QStringLiteral("ContentOddStyle")];
    odd.Color = LookColor(look, "ContentOddColor", QColor());
    odd.TextColor = LookColor(look, "ContentTextColor", colors::clWindowText);
    TcxStyle& selection = FStyles[QStringLiteral("SelectionStyle")];
    selection.Color = LookColor(look, "SelectionColor", QColor(0xa4, 0xc4, 0xeb));
    selection.TextColor = LookColor(look, "SelectionTextColor", colors::clWindowText);
    FHeaderBackgroundColor =
        LookColor(look, "HeaderBackgroundColor", colors::clGradientInactiveCaption);
    FTextColorDisabled = LookColor(look, "TextColorDisabled", colors::clGrayText);
    // A factor of 150 divides the brightness by 1.5, so a highlight of value 240 becomes 160, dark
    // enough to sit behind text on a dark look.
    FBracketBG = look.Dark ? look.Palette.color(QPalette::Highlight).darker(150)
                           : colors::clGradientInactiveCaption;
}

// Style and palette belong to QApplication, so a process with a plain core application, or none,
// is left alone.
void TdmControlsData::ApplyToApplication()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // The style is replaced only when it isn't Fusion yet, so later skin changes don't set it
    // anew. The palette follows further down, after the style, so that the look's colours have the
    // last word.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const TSkinLook& look = GetSkin().CurrentLook();
    InitIconTheme(look.Dark);
    QApplication::setPalette(look.Palette);
}

// The order matters. Excluded windows are pinned before the application's palette changes, or they
// would take on the new one. Skin, index and colours are set before the windows are gone through,
// because SetupForm reads them. Observers come last and so find everything in place.
void TdmControlsData::RefreshSkins()
{
    // Excluded windows keep the look they have now.
    for (QWidget* form : QApplication::topLevelWidgets()) {
        if (!IsSkinnedForm(form))
            PinExcludedForm(form);
    }
    const int index = CurrentSkinIndexFromSettings();
    const QStringList list = SkinsList();
    // Index 0 is handed on as an empty name, meaning no skin; other indexes pass the name found in
    // the list.
    GetSkin().ApplySkin(index == 0 ? QString() : list.value(index));
    FCurrSkinIndex = index;
    ApplySkinColours();
    ApplyToApplication();
    for (QWidget* form : QApplication::topLevelWidgets()) {
        if (!IsSkinnedForm(form)) {
            // While the counter is raised SetupFormsLookAndFeel returns at once, so an excluded
            // window passes through this loop unchanged.
            ++SkipChangeSkin;
            SetupFormsLookAndFeel(form);
            SkipChangeSkin = 0;
        } else {
            SetupFormsLookAndFeel(form);
        }
    }
    if (FSkinChoices) {
        // Brings the check marks in line when the skin changed by another way than the menu.
        // setChecked doesn't emit triggered, so this can't start ApplySkin again.
        for (QAction* choice : FSkinChoices->actions())
            choice->setChecked(choice->data().toInt() == FCurrSkinIndex);
    }
    // Subscribers are told before the single OnChangeSkin callback; both may read the new colours.
    FOnChangeSkinNotification->ExecuteAllEvents(this);
    if (OnChangeSkin)
        OnChangeSkin();
}

// Another profile may name another skin. The palette is compared as well, since it can differ from
// the look's while the index is the same. When both agree, the costly pass over all windows is
// spared.
void TdmControlsData::ApplyNewSkinAfterReconnect()
{
    if (CurrentSkinIndexFromSettings() != FCurrSkinIndex
        || QApplication::palette() != GetSkin().CurrentLook().Palette)
        RefreshSkins();
}

// Takes over AChoices as the menu to keep in step and makes one action for each skin. Filling
// twice would double the entries, so a group with actions in it is refused by an exception. The
// callback runs once before this returns, through the RefreshSkins at the end.
void TdmControlsData::FillSkinsMenu(QActionGroup* AChoices, std::function<void()> AOnChangeSkin)
{
    if (!AChoices->actions().isEmpty())
        throw Exception(QStringLiteral("The skins menu must be empty before it is filled"));
    FSkinChoices = AChoices;
    const QStringList list = SkinsList();
    const int current = CurrentSkinIndexFromSettings();
    for (int i = 0; i < list.size(); ++i) {
        QAction* choice = AChoices->addAction(list[i]);
        choice->setObjectName(QStringLiteral("Skin_") + list[i]);
        // The position in the list, which RefreshSkins later compares with FCurrSkinIndex to find
        // the entry to check.
        choice->setData(i);
        choice->setCheckable(true);
        choice->setChecked(i == current);
        // Captured by value, so the action keeps its name after the local list is gone.
        const QString name = list[i];
        connect(choice, &QAction::triggered, this, [this, name] { ApplySkin(name); });
    }
    OnChangeSkin = std::move(AOnChangeSkin);
    RefreshSkins();
}

// Registrations aren't counted: registering a class twice keeps one entry, and a single
// unregistering removes it.
void TdmControlsData::RegisterIgnoreSkinClassName(const QString& AClassName)
{
    if (!FIgnoreSkinClassNames.contains(AClassName))
        FIgnoreSkinClassNames.append(AClassName);
}

void TdmControlsData::UnRegisterIgnoreSkinClassName(const QString& AClassName)
{
    FIgnoreSkinClassNames.removeAll(AClassName);
}

// A window is left out by class name, through the prefix, the fixed list or a registered name, or
// else by object name. The comparisons are case-sensitive, and null counts as not skinned.
bool TdmControlsData::IsSkinnedForm(const QWidget* AForm) const
{
    if (!AForm)
        return false;
    const QString className = MetaClassName(AForm);
    if (className.startsWith(QLatin1String("Tfrx")) || kExcludedClassNames.contains(className)
        || FIgnoreSkinClassNames.contains(className))
        return false;
    return !kExcludedNames.contains(AForm->objectName());
}

void TdmControlsData::PinExcludedForm(QWidget* AForm)
{
    // Pinned once, with the palette the window has at that moment; later skin changes stop here.
    if (AForm->property(kSkinPinned).toBool())
        return;
    // Every role set on the window itself: a change of the application's
    // palette passes it by.
    QPalette own = AForm->palette();
    // Inverting 0 sets all bits of the mask, so Qt regards each role as set explicitly and lets
    // none be inherited.
    own.setResolveMask(~QPalette::ResolveMask(0));
    AForm->setPalette(own);
    AForm->setProperty(kSkinPinned, true);
}

// Safe to call for a widget at any time: without an instance, with a null target or while
// SkipChangeSkin is raised it does nothing.
void TdmControlsData::SetupFormsLookAndFeel(QWidget* TargetForm)
{
    TdmControlsData* self = gControlsData;
    if (!self || !TargetForm || self->SkipChangeSkin >= 1)
        return;
    self->SetupForm(TargetForm);
}

void TdmControlsData::SetupForm(QWidget* AForm)
{
    // The window decides, not the widget: a frame inside an excluded window is left alone too.
    if (!IsSkinnedForm(AForm->window()))
        return;
    const TSkinLook& look = GetSkin().CurrentLook();
    // Only windows carry the style sheet; child widgets inherit it. An equal sheet isn't set
    // again, because Qt then restyles the whole widget tree.
    if (AForm->isWindow() && AForm->styleSheet() != look.StyleSheet)
        AForm->setStyleSheet(look.StyleSheet);
    const QColor empty = EmptyAreaColor();
    // An MDI area paints its background with a brush of its own, so it has to be given the colour
    // separately.
    for (QMdiArea* area : AForm->findChildren<QMdiArea*>())
        area->setBackground(empty);
    // The stamp that eventFilter checks when the window is shown again.
    AForm->setProperty(kSkinApplied, FCurrSkinIndex);
}

// Calls the hook for Sender first and then for its descendants at every depth. An exception from
// the hook is logged and ends the pass, so the objects after it are not visited.
void TdmControlsData::NormalizeControlsState(QWidget* Sender)
{
    TdmControlsData* self = gControlsData;
    if (!self || !Sender)
        return;
    try {
        if (self->OnNormalizeControlsState) {
            self->OnNormalizeControlsState(Sender);
            for (QObject* child : Sender->findChildren<QObject*>())
                self->OnNormalizeControlsState(child);
        }
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E),
            QStringLiteral("TdmControlsData.NormalizeControlsState(%1)").arg(Sender->objectName()));
    }
}

// Sees the events of all objects in the application, so it looks at two types and lets the rest
// through quickly. Show events always go on to their widget; a tooltip event is consumed when a
// hint is shown here.
bool TdmControlsData::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    switch (AEvent->type()) {
    case QEvent::Show: {
        // Every window gets the look as it is first shown (the per-window
        // decision keeps the excluded ones as they are).
        auto* widget = qobject_cast<QWidget*>(AWatched);
        if (widget && widget->isWindow() && !(widget->windowType() == Qt::ToolTip)) {
            // A window that was never set up has no stamp, and an invalid value differs from any
            // index, so it gets the look now. One whose stamp and style sheet still fit is spared
            // the work.
            if (!IsSkinnedForm(widget))
                PinExcludedForm(widget);
            else if (widget->property(kSkinApplied) != QVariant(FCurrSkinIndex)
                || widget->styleSheet() != GetSkin().CurrentLook().StyleSheet)
                SetupFormsLookAndFeel(widget);
        }
        break;
    }
    case QEvent::ToolTip: {
        // A long hint stays long enough to be read: 200 ms per character.
        auto* widget = qobject_cast<QWidget*>(AWatched);
        auto* help = static_cast<QHelpEvent*>(AEvent);
        // Widgets without a hint text of their own, such as views with hints per item, keep their
        // own handling.
        if (widget && !widget->toolTip().isEmpty()) {
            const QString hint = widget->toolTip();
            QToolTip::showText(help->globalPos(), hint, widget, QRect(), HintHideTimeout(hint));
            // Stops the widget's own tooltip handling, which would otherwise show the text again
            // with its own time.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

// --- SQL editors -----------------------------------------------------------

void TdmControlsData::SetupSynEdits(QWidget* AControl, bool AShowLineNumbers)
{
    if (!AControl)
        return;
    // findChildren leaves out the control itself, so an editor passed in directly is added below.
    QList<TTbSqlEdit*> editors = AControl->findChildren<TTbSqlEdit*>();
    if (auto* self = qobject_cast<TTbSqlEdit*>(AControl))
        editors.prepend(self);
    for (TTbSqlEdit* editor : editors) {
        editor->SetShowLineNumbers(AShowLineNumbers);
        // Takes the background as the last ApplySkinColours left it, so the skin should be in
        // force before editors are set up.
        editor->SetBracketColors(FBracketFG, FBracketBG);
        // Captures nothing and calls the static FormatSQL, so the editor's hook doesn't depend on
        // this object staying alive.
        editor->OnFormatSQL = [](TTbSqlEdit* AEditor) { FormatSQL(AEditor); };
    }
}

// True means that the text is in formatted shape, even if nothing had to change. False covers a
// null or read-only editor, blank text and a failed formatting, which is logged and leaves the
// text as it was.
bool TdmControlsData::FormatSQL(TTbSqlEdit* AEditor)
{
    if (!AEditor || AEditor->isReadOnly())
        return false;
    const QString text = AEditor->text();
    if (text.trimmed().isEmpty())
        return false;
    try {
        // A copy is formatted; the editor's text changes only when it worked.
        const QString formatted = FormatSQLText(text);
        if (formatted != text)
            AEditor->ReplaceAllText(formatted);
        return true;
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TdmControlsData.FormatSQL()"));
        return false;
    }
}

}  // namespace tb
