/*
 * Builds a wizard inside a given parent widget: numbered tiles on the left, a stack of pages
 * beside them, and Back and Next buttons below. Initialize creates the widgets and must run before
 * the other methods, which use them without checking. Tile clicks are mapped to sheets through
 * FTabToSheet, and a change of page leads to UpdateNavigation, which sets buttons, tiles and
 * colours. A timer posts the settings twice a second, and an application-wide event filter turns
 * Page Up and Page Down into page moves. The last page is special: tiles and Back are off there,
 * and Next calls the exit callback.
 */
#include "importexport/ui/SharedImportExportViewBase.h"

#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "platform/widgets/DrawingHelpers.h"

#include <QtCore/QTimer>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// --- Sheets and the page stack ----------------------------------------------------------

TTbTabSheetBase::TTbTabSheetBase(QWidget* AParent) : QWidget(AParent) { }

// Created on first use, so a sheet that does not ask for it has no layout; later calls return the
// same one.
QVBoxLayout* TTbTabSheetBase::LayoutControl()
{
    if (FLayout == nullptr) {
        FLayout = new QVBoxLayout(this);
        FLayout->setContentsMargins(4, 4, 4, 4);
    }
    return FLayout;
}

TTbPageControlBase::TTbPageControlBase(QWidget* AParent) : QStackedWidget(AParent) { }

TTbTabSheetBase* TTbPageControlBase::AddTab(bool ATabVisible, const QString& AName)
{
    auto* sheet = new TTbTabSheetBase(this);
    sheet->SetTabVisible(ATabVisible);
    if (!AName.isEmpty())
        sheet->setObjectName(AName);
    addWidget(sheet);
    // The first sheet becomes the current one. Adding more does not change the page shown.
    if (count() < 2)
        setCurrentWidget(sheet);
    // This is the sheet added last, which need not be the one on show; ActivePage gives that.
    FCurrTabSheet = sheet;
    return sheet;
}

// Null for an index outside the stack or for a widget of another class.
TTbTabSheetBase* TTbPageControlBase::Page(int AIndex) const
{
    return qobject_cast<TTbTabSheetBase*>(widget(AIndex));
}

TTbTabSheetBase* TTbPageControlBase::ActivePage() const
{
    return qobject_cast<TTbTabSheetBase*>(currentWidget());
}

// --- Buttons and tiles ------------------------------------------------------------------

TNavigButton::TNavigButton(const QString& AShortCutString, QWidget* AParent)
    : QPushButton(AParent), FShortCutString(AShortCutString)
{
}

// The key name is only text, as in "Next [Page Down]". The key itself is handled by the view's
// eventFilter.
void TNavigButton::SetCaption(const QString& ACaption)
{
    setText(ACaption + QStringLiteral(" [") + FShortCutString + u']');
}

TWizardTile::TWizardTile(const QString& ACaption, QWidget* AParent)
    : QToolButton(AParent), FCaption(ACaption)
{
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(62);
    setIconSize(QSize(32, 32));
    // Clicking a tile leaves the keyboard focus in the page.
    setFocusPolicy(Qt::NoFocus);
    // Comes last because UpdateText measures with the icon size set above.
    UpdateText();
}

void TWizardTile::SetNumber(const QString& ANumber)
{
    FNumber = ANumber;
    UpdateText();
}

void TWizardTile::SetFocusedTile(bool AValue)
{
    FFocused = AValue;
    QFont f = font();
    f.setBold(AValue);
    // Set before UpdateText, as bold text is wider and may need the second line where plain text
    // did not.
    setFont(f);
    UpdateText();
}

void TWizardTile::UpdateText()
{
    // A caption wider than the tile goes on two lines, broken at the space
    // nearest its middle.
    QString caption = FCaption;
    // 150 is the width Initialize gives the tile menu. With the 32 pixel icon and 24 for spacing,
    // 94 pixels remain for the text.
    const int room = 150 - iconSize().width() - 24;
    const QFontMetrics metrics(font());
    if (metrics.horizontalAdvance(FNumber + QStringLiteral(". ") + caption) > room) {
        // "Select data source" has 18 characters, so its middle is 9; the spaces at 6 and 11 lie 3
        // and 2 away, and the break goes to 11. On a tie the earlier space stays.
        qsizetype best = -1;
        for (qsizetype i = caption.indexOf(u' '); i >= 0; i = caption.indexOf(u' ', i + 1))
            if (best < 0 || qAbs(i - caption.size() / 2) < qAbs(best - caption.size() / 2))
                best = i;
        // A caption without a space, or with its best one at the very start, stays on one line.
        // The break is made in a copy, so FCaption can be broken anew for another font or number.
        if (best > 0)
            caption[best] = u'\n';
    }
    setText(FNumber.isEmpty() ? caption : FNumber + QStringLiteral(". ") + caption);
}

// --- The view ---------------------------------------------------------------------------

TSharedImportExportViewBase::TSharedImportExportViewBase(
    QObject* AOwner, TOnExit AOnExit, QWidget* AParent)
    : QObject(AOwner), FParent(AParent), FOnExit(std::move(AOnExit))
{
}

TSharedImportExportViewBase::~TSharedImportExportViewBase()
{
    // qApp is null once the application object is gone, and the view may be destroyed after it.
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

void TSharedImportExportViewBase::Initialize()
{
    auto* outer = new QVBoxLayout(FParent);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(middle, 1);

    // The tiles on the left, the pages beside them.
    FTileMenu = new QFrame(FParent);
    FTileMenu->setObjectName(QStringLiteral("WizardTileMenu"));
    FTileMenu->setFixedWidth(150);
    FTileLayout = new QVBoxLayout(FTileMenu);
    FTileLayout->setContentsMargins(1, 25, 1, 2);
    FTileLayout->setSpacing(3);
    // The stretch stays last and pushes the tiles to the top; AddTile inserts in front of it.
    FTileLayout->addStretch(1);
    middle->addWidget(FTileMenu);
    FTbPageControl = new TTbPageControlBase(FParent);
    middle->addWidget(FTbPageControl, 1);

    auto* navigation = new QWidget(FParent);
    navigation->setFixedHeight(50);
    auto* buttons = new QHBoxLayout(navigation);
    buttons->setContentsMargins(5, 5, 5, 5);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    FButtonPrev = new TNavigButton(QStringLiteral("Page Up"), navigation);
    FButtonPrev->setObjectName(QStringLiteral("ButtonPrev"));
    FButtonPrev->SetCaption(SharedCV(QStringLiteral("cvBack"), QStringLiteral("Back")));
    FButtonPrev->setIcon(SharedIcon(QStringLiteral("si_pagination_goto_prev_page_32_png")));
    FButtonPrev->setMinimumWidth(160);
    FButtonNext = new TNavigButton(QStringLiteral("Page Down"), navigation);
    FButtonNext->setObjectName(QStringLiteral("ButtonNext"));
    FButtonNext->SetCaption(SharedCV(QStringLiteral("cvNext"), QStringLiteral("Next")));
    FButtonNext->setIcon(SharedIcon(QStringLiteral("si_pagination_goto_next_page_32_png")));
    FButtonNext->setLayoutDirection(Qt::RightToLeft);  // the glyph on the right
    FButtonNext->setMinimumWidth(160);
    buttons->addWidget(FButtonPrev);
    buttons->addSpacing(5);
    buttons->addWidget(FButtonNext);
    outer->addWidget(navigation);
    connect(FButtonNext, &QPushButton::clicked, this, [this] { NextClick(); });
    connect(FButtonPrev, &QPushButton::clicked, this, [this] { PrevClick(); });

    // Pages are created after the tile menu, the stack and the buttons, which they need. The
    // currentChanged handler is connected further down, so the first page becoming current does
    // not set it off halfway; the direct call after this covers the initial state.
    CreatePages();
    UpdateNavigation();

    FPostTimer = new QTimer(this);
    FPostTimer->setInterval(500);
    connect(FPostTimer, &QTimer::timeout, this, [this] { OnPostTimer(); });
    FPostTimer->start();
    // Installed on the application so that keys are seen before the focused control gets them.
    qApp->installEventFilter(this);
    connect(FTbPageControl, &QStackedWidget::currentChanged, this, [this] {
        // An exception must not pass through Qt's signal delivery, so it is caught and logged
        // here.
        try {
            UpdateNavigation();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TSharedImportExportViewBase.UpdateNavigation"));
        }
    });
}

TTbTabSheetBase* TSharedImportExportViewBase::AddPage(
    const QString& ACaption, const QString& AImageName, bool AWithTile)
{
    TTbTabSheetBase* sheet = FTbPageControl->AddTab(true);
    // The caption is set first because AddTile copies it from the sheet.
    sheet->SetCaption(ACaption);
    if (AWithTile)
        AddTile(sheet, AImageName);
    return sheet;
}

TWizardTile* TSharedImportExportViewBase::AddTile(
    TTbTabSheetBase* ASheet, const QString& AImageName)
{
    auto* tile = new TWizardTile(ASheet->Caption(), FTileMenu);
    // Both numbers are read before the tile is appended: the first tile is named "Tile_0" and
    // shows "1".
    tile->setObjectName(QStringLiteral("Tile_%1").arg(FTiles.size()));
    tile->SetNumber(QString::number(FTiles.size() + 1));
    // A missing picture leaves the tile without a glyph.
    const QIcon icon = SharedIcon(AImageName);
    if (!icon.isNull())
        tile->setIcon(icon);
    connect(tile, &QToolButton::clicked, this, [this, tile] { DoTileClick(tile); });
    FTabToSheet.insert(tile, ASheet);
    FTiles.append(tile);
    FTileLayout->insertWidget(FTileLayout->count() - 1, tile);
    return tile;
}

// Searches the map backwards, from sheet to tile. Null means the page was added without a tile.
TWizardTile* TSharedImportExportViewBase::TileOf(TTbTabSheetBase* ASheet) const
{
    for (auto it = FTabToSheet.constBegin(); it != FTabToSheet.constEnd(); ++it)
        if (it.value() == ASheet)
            return it.key();
    return nullptr;
}

// Runs on the timer and is also called directly before Next or a tile acts, so the latest input is
// posted before the page changes. An exception is logged and goes no further, so navigation
// continues after it.
void TSharedImportExportViewBase::OnPostTimer()
{
    try {
        PostSettings();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImportExportViewBase.OnPostTimer"));
    }
}

void TSharedImportExportViewBase::NextClick()
{
    OnPostTimer();
    GoNextPage();
}

void TSharedImportExportViewBase::PrevClick()
{
    GoPreviousPage();
}

// Acts only on the last page, where it calls the exit callback if one was given; on other pages
// this version does nothing.
void TSharedImportExportViewBase::GoNextPage()
{
    if (FTbPageControl->ActivePageIndex() == FTbPageControl->count() - 1 && FOnExit)
        FOnExit(this);
}

void TSharedImportExportViewBase::GoToPage(TTbTabSheetBase* ASheet)
{
    FTbPageControl->SetActivePage(ASheet);
}

void TSharedImportExportViewBase::DoTileClick(TWizardTile* ATile)
{
    OnPostTimer();
    if (ATile == nullptr || ATile->isHidden() || !FTabToSheet.contains(ATile))
        return;
    const int before = FTbPageControl->ActivePageIndex();
    GoToPage(FTabToSheet.value(ATile));
    // currentChanged fires only when the page really changes, so without a change the tiles are
    // refreshed by hand.
    if (FTbPageControl->ActivePageIndex() == before)
        UpdateNavigation();  // the focus goes back to the active page's tile
}

void TSharedImportExportViewBase::UpdateNavigation()
{
    const int index = FTbPageControl->ActivePageIndex();
    // With five pages, index 4 is last: Back works on indexes 1 to 3, and the tiles on 0 to 3. A
    // single page counts as the last one.
    const bool last = index == FTbPageControl->count() - 1;
    FButtonPrev->setEnabled(!last && index > 0);
    FTileMenu->setEnabled(!last);
    TTbTabSheetBase* active = FTbPageControl->ActivePage();
    // On the last page no tile is marked, not even one belonging to that page.
    for (TWizardTile* tile : std::as_const(FTiles))
        tile->SetFocusedTile(!last && FTabToSheet.value(tile) == active);

    // The tiles in the window's highlight colour: a gradient while they can
    // be used, plain and with pale texts while the last page shows.
    const QColor base = FParent ? FParent->palette().color(QPalette::Highlight) : QColor(Qt::blue);
    const QColor text = FParent ? FParent->palette().color(QPalette::HighlightedText) : QColor();
    QString style;
    // The markers are filled by number and not by position: %1 is the lightened colour, %2 the
    // base and %3 the text, though %3 stands before %2.
    if (!last)
        style = QStringLiteral("QToolButton { border: 1px solid %1; color: %3; "
                               "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                               "stop:0 %1, stop:1 %2); text-align: left; }")
                    .arg(LightenColor(base, 35).name(), base.name(), text.name());
    else
        style = QStringLiteral("QToolButton { border: 1px solid %1; background: %1; color: %2; "
                               "text-align: left; }")
                    .arg(base.name(), LightenColor(text, 50).name());
    // Set on the menu, the style reaches all tiles inside it.
    FTileMenu->setStyleSheet(style);
}

bool TSharedImportExportViewBase::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ShortcutOverride && AEvent->type() != QEvent::KeyPress)
        return QObject::eventFilter(AWatched, AEvent);
    auto* key = static_cast<QKeyEvent*>(AEvent);
    // The filter also sees objects that are not widgets, such as the window's QWindow. These are
    // passed on, so that one key press is not handled twice.
    auto* widget = qobject_cast<QWidget*>(AWatched);
    // Only keys typed into this view's window.
    if (widget == nullptr || FParent == nullptr || widget->window() != FParent->window())
        return QObject::eventFilter(AWatched, AEvent);
    // The keypad flag is left out of the mask, so Page Down on the keypad counts as unmodified.
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (mods != Qt::NoModifier)
        return QObject::eventFilter(AWatched, AEvent);
    const bool next = key->key() == Qt::Key_PageDown;
    // While Back is disabled, Page Up is not taken and goes to the focused control.
    const bool prev = key->key() == Qt::Key_PageUp && FButtonPrev->isEnabled();
    if (!next && !prev)
        return QObject::eventFilter(AWatched, AEvent);
    // Accepting the override keeps a shortcut from using the key, and Qt then sends it as an
    // ordinary KeyPress. The page moves on that second event only, so one press makes one move.
    if (AEvent->type() == QEvent::ShortcutOverride) {
        // Taken from every control, grids included.
        AEvent->accept();
        return true;
    }
    try {
        if (next)
            GoNextPage();
        else
            GoPreviousPage();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedImportExportViewBase.ShortCut"));
    }
    // The key counts as used even if the move threw, so the focused control does not scroll as
    // well.
    return true;
}

}  // namespace tb
