#pragma once
// The controls data module: the one shared holder of the program's look.
// It keeps the named styles that lists and editors colour their cells with,
// applies the active skin (app/Skins.h) to every window as it is shown and
// again on each skin change, fills the skins menu, lengthens hint display
// times, names the one ini storage of form placements ("fs_settings.ini")
// and hooks the SQL editors (platform/sqledit) to its services: the line
// numbers, the bracket colours and the formatter (the auto-complete popup
// and the search dialogs reach every editor through its editing aids).
//
// Made once at start, before the main window (TbAppMain); until it exists
// SetupFormsLookAndFeel and NormalizeControlsState do nothing.
//
//     if (const TcxStyle* s = TdmControlsData::NamedStyle(QStringLiteral("SelectionStyle")))
//         option.backgroundBrush = s->Color;
//
// GUI thread.

#include "foundation/Observable.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtGui/QFont>

#include <functional>
#include <memory>

class QActionGroup;
class QWidget;

namespace tb {

class TTbSqlEdit;

// A named style of cells and captions; an invalid colour is "not assigned".
struct TcxStyle {
    QColor Color;
    QColor TextColor;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int FontHeight = 11;  // pixels; 0: the font is not assigned
    // The style's font over ABase (its family and size when not assigned).
    QFont Font(const QFont& ABase) const;
};

class TdmControlsData : public QObject {
    Q_OBJECT

public:
    explicit TdmControlsData(QObject* AOwner = nullptr);
    ~TdmControlsData() override;

    // The module, or null before it is made.
    static TdmControlsData* Instance();

    // Applies the current look to a window and its controls (nothing for a
    // window excluded from skinning, or while SkipChangeSkin is raised).
    static void SetupFormsLookAndFeel(QWidget* TargetForm);
    // Makes a window's controls follow the program's conventions (hint
    // display, case-insensitive sorting hooks); calls OnNormalizeControlsState.
    static void NormalizeControlsState(QWidget* Sender);
    // The per-window skin decision: false for the excluded classes and names.
    bool IsSkinnedForm(const QWidget* AForm) const;

    // Stores the setting "SkinName", saves the settings and re-applies.
    void ApplySkin(const QString& ASkinName);
    // Re-applies the current skin to the application and every open window.
    void RefreshSkins();
    // RefreshSkins when the configured skin is not the one applied last.
    void ApplyNewSkinAfterReconnect();
    // One checkable choice per skin in AChoices (which must be empty: throws
    // Exception otherwise); a choice applies its skin. AOnChangeSkin runs
    // after every skin change.
    void FillSkinsMenu(QActionGroup* AChoices, std::function<void()> AOnChangeSkin);

    void RegisterIgnoreSkinClassName(const QString& AClassName);
    void UnRegisterIgnoreSkinClassName(const QString& AClassName);

    bool IsSkinUsed() const;
    QString SkinName() const;
    // The index in SkinsList() of the configured skin; 0 ("Default") when
    // the setting is absent or names no carried skin.
    int CurrentSkinIndexFromSettings() const;
    int CurrSkinIndex() const { return FCurrSkinIndex; }
    QStringList SkinsList() const;

    QColor TextColorDisabled() const { return FTextColorDisabled; }
    QColor HeaderBackgroundColor() const { return FHeaderBackgroundColor; }
    QColor EmptyAreaColor() const;
    QColor GetColorForSplash() const { return FHeaderBackgroundColor; }
    QColor SkinGradientBeginColor() const;
    QColor SkinGradientEndColor() const;
    QColor BracketFG() const { return FBracketFG; }
    QColor BracketBG() const { return FBracketBG; }

    // The named style (cxStyle1 .. PreviewWhiteItalic); null for an unknown name.
    static const TcxStyle* NamedStyle(const QString& AName);
    const TcxStyle* Style(const QString& AName) const;

    // "fs_settings.ini" in the data folder (empty without the services).
    QString FormStorageFileName() const;

    // The time a hint stays: the larger of AGiven and 200 ms per character.
    static int HintHideTimeout(const QString& AHint, int AGiven = 5000);

    // SQL editors: every TTbSqlEdit owned by AControl (at any depth) gets the
    // line numbers, the bracket colours and the formatter.
    void SetupSynEdits(QWidget* AControl, bool AShowLineNumbers = true);
    // Rewrites the editor's SQL into the readable layout, in one undo step;
    // on an error the text stays as it was and the error is logged.
    static bool FormatSQL(TTbSqlEdit* AEditor);

    TObservable& OnChangeSkinNotification() { return *FOnChangeSkinNotification; }
    std::function<void()> OnChangeSkin;
    std::function<void(QObject*)> OnNormalizeControlsState;
    int SkipChangeSkin = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void ApplySkinColours();
    void ApplyToApplication();
    void SetupForm(QWidget* AForm);
    void PinExcludedForm(QWidget* AForm);

    int FCurrSkinIndex = 0;
    QStringList FIgnoreSkinClassNames;
    std::unique_ptr<TObservable> FOnChangeSkinNotification;
    QHash<QString, TcxStyle> FStyles;
    QColor FTextColorDisabled;
    QColor FHeaderBackgroundColor;
    QColor FBracketFG;
    QColor FBracketBG;
    QPointer<QActionGroup> FSkinChoices;
};

}  // namespace tb
