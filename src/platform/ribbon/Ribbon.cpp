/*
 * Builds a command ribbon from Qt widgets and keeps tab row, pages and item columns in step with
 * the lists behind them. Tabs hold groups and groups hold items; Relayout rebuilds a group's
 * columns from items_, and SyncTabRow rebuilds the tab bar from tabs_. Items with a QAction take
 * text, state and visibility from it, so a caller changes the action and not the button. Group
 * items enter through Insert, which also puts them under the ribbon's event filter, so that a
 * right click leaves as itemContextMenu. Each entry of the tab bar carries its tab pointer, which
 * selects the page in pages_.
 */
#include "platform/ribbon/Ribbon.h"

#include "platform/ribbon/RibbonApplicationMenu.h"

#include <QtGui/QAction>
#include <QtGui/QActionEvent>
#include <QtGui/QActionGroup>
#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTabBar>

#include <algorithm>

namespace tb {

namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kSmallPerColumn = 3;
// The other heights hang on this one: three small items of 72 / 3 = 24 pixels stack as high as one
// large item. A group needs at least 72 + 22 = 94 pixels, and the tab's margins of 2 above and 2
// below make the 72 + 26 = 98 of the page stack, so these sums change together.
constexpr int kGroupItemsHeight = 72;

// The style decides, because a drop-down comes in both sizes. ShapeItem therefore has to run
// before Insert, whose Relayout asks this to choose the column.
bool IsLarge(const TRibbonItem* AItem)
{
    return AItem->Kind() != TRibbonItemKind::SmallButton
        && AItem->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
}

// An item follows its action's visibility as well as its other properties.
void FollowVisibility(TRibbonItem* AItem, QAction* AAction)
{
    AItem->setVisible(AAction->isVisible());
    // The item is the context object, so the connection ends with it and the lambda never runs on
    // a deleted item; it ends with the action as well.
    QObject::connect(AAction, &QAction::changed, AItem,
        [AItem, AAction] { AItem->setVisible(AAction->isVisible()); });
}

void ShapeItem(TRibbonItem* AItem, bool ALarge)
{
    AItem->setAutoRaise(true);
    // A click leaves the keyboard focus where it was, so the command finds the user's working
    // widget still focused.
    AItem->setFocusPolicy(Qt::NoFocus);
    if (ALarge) {
        AItem->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        AItem->setIconSize(QSize(kLargeIcon, kLargeIcon));
        AItem->setMinimumWidth(56);
        AItem->setFixedHeight(kGroupItemsHeight);
        AItem->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        AItem->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        AItem->setIconSize(QSize(kSmallIcon, kSmallIcon));
        AItem->setFixedHeight(kGroupItemsHeight / kSmallPerColumn);
        AItem->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

}  // namespace

// --- TRibbonItem

TRibbonItem::TRibbonItem(TRibbonItemKind AKind, QWidget* AParent)
    : QToolButton(AParent), kind_(AKind)
{
}

// Breaks at the blank nearest the middle. "Connect to server" has 17 characters and its middle at
// 8; the blanks at 7 and 10 are 1 and 2 away, so the result is "Connect" over "to server". A
// caption that already has a line break, is short, or has no blank comes back unchanged.
QString TRibbonItem::WrapCaption(const QString& AText)
{
    if (AText.contains(u'\n'))
        return AText;
    QString plain = AText;
    // The mnemonic marks are left out of the length test only; the returned text keeps them.
    plain.remove(u'&');
    if (plain.size() <= 12)
        return AText;
    const int middle = int(AText.size()) / 2;
    int best = -1;
    for (int i = 0; i < AText.size(); ++i) {
        // The strict comparison lets the earlier of two equally near blanks win.
        if (AText[i] == u' ' && (best < 0 || qAbs(i - middle) < qAbs(best - middle)))
            best = i;
    }
    if (best < 0)
        return AText;
    QString wrapped = AText;
    wrapped[best] = u'\n';
    return wrapped;
}

// setDefaultAction puts the action's one-line text on the button, so this has to follow it. An
// item without an action, such as a gallery, keeps the text it was given directly.
void TRibbonItem::SyncCaption()
{
    if (toolButtonStyle() == Qt::ToolButtonTextUnderIcon && defaultAction())
        setText(WrapCaption(defaultAction()->text()));
}

void TRibbonItem::actionEvent(QActionEvent* AEvent)
{
    // The base class goes first: it copies the changed action to the button, text included, and
    // would overwrite a caption wrapped before it.
    QToolButton::actionEvent(AEvent);
    if (AEvent->type() == QEvent::ActionChanged)
        SyncCaption();
}

// --- TRibbonGroup

TRibbonGroup::TRibbonGroup(const QString& ACaption, TRibbonTab* ATab) : QFrame(ATab), tab_(ATab)
{
    setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(0);
    columns_ = new QHBoxLayout;
    columns_->setSpacing(2);
    // The stretch factor gives spare height to the items, which keeps the caption at the bottom
    // edge.
    outer->addLayout(columns_, 1);
    caption_ = new QLabel(ACaption, this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setObjectName(QStringLiteral("GroupCaption"));
    // A muted caption in every palette, light or dark: the role follows a
    // change of the application's palette, a fixed colour would not.
    caption_->setForegroundRole(QPalette::PlaceholderText);
    outer->addWidget(caption_);
    setMinimumHeight(kGroupItemsHeight + 22);
}

QString TRibbonGroup::Caption() const
{
    return caption_->text();
}

void TRibbonGroup::SetCaption(const QString& AText)
{
    caption_->setText(AText);
}

// The common last step for a new item. An index outside 0 to size, such as the default -1,
// appends. Size and style must be set by now, since Relayout sorts by them; text and icon may
// still follow, as AddLinkTo does.
TRibbonItem* TRibbonGroup::Insert(TRibbonItem* AItem, int AIndex)
{
    if (AIndex < 0 || AIndex > items_.size())
        items_.append(AItem);
    else
        items_.insert(AIndex, AItem);
    if (TRibbon* ribbon = tab_->Ribbon())
        ribbon->Watch(AItem);
    Relayout();
    return AItem;
}

TRibbonItem* TRibbonGroup::AddLargeButton(QAction* AAction)
{
    auto* item = new TRibbonItem(TRibbonItemKind::LargeButton, this);
    ShapeItem(item, true);
    item->setDefaultAction(AAction);
    item->SyncCaption();
    FollowVisibility(item, AAction);
    return Insert(item);
}

TRibbonItem* TRibbonGroup::AddSmallButton(QAction* AAction)
{
    auto* item = new TRibbonItem(TRibbonItemKind::SmallButton, this);
    ShapeItem(item, false);
    item->setDefaultAction(AAction);
    FollowVisibility(item, AAction);
    return Insert(item);
}

// Without an action the button has no text or icon and follows no visibility; AddLinkTo uses that
// case and fills them in itself. QToolButton does not take ownership of AMenu, so something else
// has to own it for as long as the button lives.
TRibbonItem* TRibbonGroup::AddDropDown(QAction* AAction, QMenu* AMenu, bool ALarge)
{
    auto* item = new TRibbonItem(TRibbonItemKind::DropDown, this);
    ShapeItem(item, ALarge);
    if (AAction) {
        item->setDefaultAction(AAction);
        item->SyncCaption();
        FollowVisibility(item, AAction);
    }
    item->setMenu(AMenu);
    item->setPopupMode(QToolButton::InstantPopup);
    return Insert(item);
}

TRibbonItem* TRibbonGroup::AddGallery(const QString& ACaption, QActionGroup* AChoices, int AIndex)
{
    auto* item = new TRibbonItem(TRibbonItemKind::Gallery, this);
    ShapeItem(item, true);
    item->setText(ACaption);
    auto* menu = new QMenu(item);
    // As children of the item, the choice group and the menu are deleted together with the button.
    AChoices->setParent(item);
    AChoices->setExclusive(true);
    for (QAction* choice : AChoices->actions()) {
        // Exclusivity works on checkable actions only, so each choice is made checkable here.
        choice->setCheckable(true);
        menu->addAction(choice);
    }
    item->setMenu(menu);
    item->setPopupMode(QToolButton::InstantPopup);
    return Insert(item, AIndex);
}

TRibbonItem* TRibbonGroup::AddLabel(const QString& AText)
{
    auto* item = new TRibbonItem(TRibbonItemKind::Label, this);
    item->setText(AText);
    item->setAutoRaise(true);
    // Disabled, so that the label, which is a tool button too, takes no clicks.
    item->setEnabled(false);
    item->setToolButtonStyle(Qt::ToolButtonTextOnly);
    item->setFixedHeight(kGroupItemsHeight);
    return Insert(item);
}

// A link with an action shares that action, so later changes show on both items. Without one, as
// for a gallery, it opens the same menu object but copies text and icon just once, so later
// changes to those do not reach it.
TRibbonItem* TRibbonGroup::AddLinkTo(TRibbonItem* AItem)
{
    TRibbonItem* link = nullptr;
    if (QAction* action = AItem->defaultAction()) {
        link = AItem->Kind() == TRibbonItemKind::SmallButton ? AddSmallButton(action)
                                                             : AddLargeButton(action);
        if (AItem->menu()) {
            link->setMenu(AItem->menu());
            link->setPopupMode(QToolButton::InstantPopup);
        }
    } else {
        link = AddDropDown(nullptr, AItem->menu(), true);
        link->setText(AItem->text());
        link->setIcon(AItem->icon());
    }
    link->SetSource(AItem);
    link->SetTag(AItem->Tag());
    link->SetDescription(AItem->Description());
    // A link disappears with the item it stands for.
    connect(AItem, &QObject::destroyed, link, [this, link] { RemoveItem(link); });
    return link;
}

// Stores the index that the next appended item gets: with 4 items present the break is 4, and
// Relayout opens a new column at items_[4].
void TRibbonGroup::BeginColumn()
{
    columnBreaks_.append(int(items_.size()));
}

void TRibbonGroup::RemoveItem(TRibbonItem* AItem)
{
    // An item of another group, or one already removed, is left alone.
    if (!items_.removeOne(AItem))
        return;
    AItem->hide();
    // The deletion waits for the event loop because the call may come from a signal of the item
    // itself. Until then the item is hidden and no longer in items_, so Relayout passes over it.
    AItem->deleteLater();
    Relayout();
}

QList<TRibbonItem*> TRibbonGroup::Items() const
{
    return items_;
}

TRibbonItem* TRibbonGroup::LinkOf(const TRibbonItem* AItem) const
{
    for (TRibbonItem* item : items_) {
        if (item == AItem || item->Source() == AItem)
            return item;
    }
    return nullptr;
}

// Throws the columns away and builds them anew from items_. Deleting a layout item does not delete
// its widget, so the buttons survive as children of the group.
void TRibbonGroup::Relayout()
{
    while (QLayoutItem* old = columns_->takeAt(0)) {
        if (QLayout* inner = old->layout()) {
            while (QLayoutItem* child = inner->takeAt(0))
                delete child;
        }
        delete old;
    }
    QVBoxLayout* column = nullptr;
    int inColumn = 0;
    for (int i = 0; i < items_.size(); ++i) {
        TRibbonItem* item = items_[i];
        const bool large = IsLarge(item) || item->Kind() == TRibbonItemKind::Label;
        // Small items A, B, C, D followed by a large E give three columns: A B C, then D because
        // the first is full, then E alone. A label counts as large here although its style is text
        // only.
        if (large || !column || inColumn == kSmallPerColumn || columnBreaks_.contains(i)) {
            column = new QVBoxLayout;
            column->setSpacing(0);
            columns_->addLayout(column);
            inColumn = 0;
        }
        column->addWidget(item, 0, Qt::AlignLeft | Qt::AlignTop);
        ++inColumn;
        // With no open column, whatever follows a large item starts a new one.
        if (large)
            column = nullptr;
        else if (inColumn == kSmallPerColumn)
            column->addStretch();
    }
    if (column)
        column->addStretch();
}

// --- TRibbonTab

TRibbonTab::TRibbonTab(const QString& ACaption, TRibbon* ARibbon)
    : QWidget(ARibbon), caption_(ACaption), ribbon_(ARibbon)
{
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(2, 2, 2, 2);
    row_->setSpacing(0);
    // The stretch stays last in the row and pushes the groups to the left. InsertGroup's index is
    // at most the number of groups, so a new group lands before it.
    row_->addStretch();
}

TRibbonGroup* TRibbonTab::AddGroup(const QString& ACaption)
{
    return InsertGroup(int(groups_.size()), ACaption);
}

TRibbonGroup* TRibbonTab::InsertGroup(int AIndex, const QString& ACaption)
{
    // Groups and row positions share one index, so -1 becomes 0 and a too large value means the
    // end.
    AIndex = std::clamp(AIndex, 0, int(groups_.size()));
    auto* group = new TRibbonGroup(ACaption, this);
    // Each group but the first has a thin separator line on its left.
    auto* line = new QFrame(group);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setObjectName(QStringLiteral("GroupSeparator"));
    line->setGeometry(0, 4, 2, kGroupItemsHeight + 14);
    groups_.insert(AIndex, group);
    row_->insertWidget(AIndex, group);
    return group;
}

// InsertGroup sets a caption but no object name, so a non-empty name matches only after the owner
// has named the group.
TRibbonGroup* TRibbonTab::GroupByName(const QString& AName) const
{
    for (TRibbonGroup* group : groups_) {
        if (group->objectName().compare(AName, Qt::CaseInsensitive) == 0)
            return group;
    }
    return nullptr;
}

void TRibbonTab::SetTabVisible(bool AValue)
{
    // An unchanged value skips the rebuild of the whole tab row.
    if (tabVisible_ == AValue)
        return;
    tabVisible_ = AValue;
    ribbon_->SyncTabRow();
}

// --- TRibbon

TRibbon::TRibbon(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("Ribbon"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 0);
    top->setSpacing(2);
    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("ApplicationButton"));
    appButton_->setText(tr("File"));
    appButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    appButton_->setAutoRaise(true);
    appButton_->setMinimumWidth(56);
    appMenu_ = new TRibbonApplicationMenu(this);
    // The menu opens with its corner at the button's bottom left, converted to screen coordinates
    // because a popup is a window of its own.
    connect(appButton_, &QToolButton::clicked, this,
        [this] { appMenu_->Popup(appButton_->mapToGlobal(QPoint(0, appButton_->height()))); });
    top->addWidget(appButton_);
    tabBar_ = new QTabBar(this);
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    tabBar_->setObjectName(QStringLiteral("RibbonTabs"));
    top->addWidget(tabBar_);
    top->addStretch();
    quickRow_ = new QHBoxLayout;
    quickRow_->setSpacing(0);
    top->addLayout(quickRow_);
    outer->addLayout(top);

    pages_ = new QStackedWidget(this);
    pages_->setFixedHeight(kGroupItemsHeight + 26);
    pages_->setAutoFillBackground(true);
    pages_->setBackgroundRole(QPalette::Base);
    outer->addWidget(pages_);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    // Handles user clicks as well as SetCurrentTab. The index is -1 when the bar has no current
    // tab. SyncTabRow blocks this signal, so page changes made there emit no currentTabChanged.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int AIndex) {
        if (AIndex < 0)
            return;
        TRibbonTab* tab = tabBar_->tabData(AIndex).value<TRibbonTab*>();
        if (!tab)
            return;
        pages_->setCurrentWidget(tab);
        emit currentTabChanged(tab);
    });
}

TRibbon::~TRibbon() = default;

// The first tab becomes current inside SyncTabRow, without a currentTabChanged.
TRibbonTab* TRibbon::AddTab(const QString& AName, const QString& ACaption)
{
    auto* tab = new TRibbonTab(ACaption, this);
    tab->setObjectName(AName);
    tabs_.append(tab);
    pages_->addWidget(tab);
    SyncTabRow();
    return tab;
}

void TRibbon::SyncTabRow()
{
    // Read before the bar is emptied, since CurrentTab returns null for an empty bar.
    TRibbonTab* current = CurrentTab();
    // Removing and adding tabs moves the bar's current index, and addTab on an empty bar selects
    // the new tab before its data is set. Blocked signals keep these steps from switching pages or
    // reaching listeners.
    const QSignalBlocker block(tabBar_);
    while (tabBar_->count() > 0)
        tabBar_->removeTab(0);
    for (TRibbonTab* tab : std::as_const(tabs_)) {
        if (!tab->IsTabVisible())
            continue;
        const int index = tabBar_->addTab(tab->Caption());
        tabBar_->setTabData(index, QVariant::fromValue(tab));
    }
    pages_->setVisible(showGroups_ && tabBar_->count() > 0);
    if (current && current->IsTabVisible())
        SetCurrentTab(current);
    else if (tabBar_->count() > 0) {
        // The old tab is gone from the row, so the first visible one takes over. The page is set
        // by hand because the blocked signal does not do it.
        tabBar_->setCurrentIndex(0);
        pages_->setCurrentWidget(tabBar_->tabData(0).value<TRibbonTab*>());
    }
}

TRibbonTab* TRibbon::TabByName(const QString& AName) const
{
    for (TRibbonTab* tab : tabs_) {
        if (tab->objectName().compare(AName, Qt::CaseInsensitive) == 0)
            return tab;
    }
    return nullptr;
}

TRibbonTab* TRibbon::CurrentTab() const
{
    // The page stack keeps a current widget even when all tabs are hidden, so the bar is asked
    // first.
    if (tabBar_->count() == 0)
        return nullptr;
    return qobject_cast<TRibbonTab*>(pages_->currentWidget());
}

// A hidden tab has no entry in the bar, so asking for one changes nothing.
void TRibbon::SetCurrentTab(TRibbonTab* ATab)
{
    for (int i = 0; i < tabBar_->count(); ++i) {
        if (tabBar_->tabData(i).value<TRibbonTab*>() == ATab) {
            tabBar_->setCurrentIndex(i);
            // Needed when SyncTabRow calls with signals blocked, or when the index was already
            // current and no signal came.
            pages_->setCurrentWidget(ATab);
            return;
        }
    }
}

void TRibbon::SetShowTabGroups(bool AValue)
{
    showGroups_ = AValue;
    // The same condition as in SyncTabRow; the two have to stay alike, or the next rebuild undoes
    // this setting.
    pages_->setVisible(showGroups_ && tabBar_->count() > 0);
}

// The item is a child of the ribbon, not of a group, and is not watched: it reports no right
// click, and AllItems and FindItem do not see it.
TRibbonItem* TRibbon::AddQuickAccessItem(QAction* AAction, QMenu* AMenu)
{
    auto* item = new TRibbonItem(TRibbonItemKind::SmallButton, this);
    item->setAutoRaise(true);
    item->setFocusPolicy(Qt::NoFocus);
    item->setIconSize(QSize(kSmallIcon, kSmallIcon));
    item->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (AAction) {
        item->setDefaultAction(AAction);
        FollowVisibility(item, AAction);
    }
    if (AMenu) {
        item->setMenu(AMenu);
        item->setPopupMode(QToolButton::InstantPopup);
    }
    quick_.append(item);
    quickRow_->addWidget(item);
    return item;
}

QWidget* TRibbon::AddQuickAccessContainer(const QString& AName)
{
    auto* container = new QWidget(this);
    container->setObjectName(AName);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    container->hide();
    quickRow_->addWidget(container);
    return container;
}

void TRibbon::SetApplicationButtonVisible(bool AValue)
{
    appButton_->setVisible(AValue);
}

void TRibbon::Watch(TRibbonItem* AItem)
{
    AItem->installEventFilter(this);
}

bool TRibbon::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::ContextMenu) {
        auto* item = qobject_cast<TRibbonItem*>(AWatched);
        if (item && !IsContextMenuIgnored(item)) {
            auto* group = qobject_cast<TRibbonGroup*>(item->parentWidget());
            emit itemContextMenu(item, group, static_cast<QContextMenuEvent*>(AEvent)->globalPos());
        }
        // Ignored items are swallowed too; passing the event on would let it travel up to the
        // parent widgets.
        return true;  // the group's items never show a menu of their own
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

TRibbonItem* TRibbon::ItemAt(const QPoint& AGlobal) const
{
    QWidget* widget = QApplication::widgetAt(AGlobal);
    while (widget && widget != this) {
        // The search climbs from the deepest widget. A quick-access item ends it with null at
        // once, because its parent is no group.
        if (auto* item = qobject_cast<TRibbonItem*>(widget))
            return qobject_cast<TRibbonGroup*>(item->parentWidget()) ? item : nullptr;
        widget = widget->parentWidget();
    }
    // Offscreen and hidden windows have no widget under a point: the items
    // of the current tab are searched by their geometry.
    if (TRibbonTab* tab = CurrentTab()) {
        for (TRibbonGroup* group : tab->Groups()) {
            for (TRibbonItem* item : group->Items()) {
                if (item->isVisible() && item->rect().contains(item->mapFromGlobal(AGlobal)))
                    return item;
            }
        }
    }
    return nullptr;
}

void TRibbon::IgnoreContextMenu(QWidget* AItem)
{
    // The list holds QPointers, so the entry of a deleted widget turns null and cannot match a new
    // widget at the same address.
    ignored_.append(AItem);
}

bool TRibbon::IsContextMenuIgnored(const QWidget* AItem) const
{
    for (const QPointer<QWidget>& item : ignored_) {
        if (item == AItem)
            return true;
    }
    return false;
}

QList<TRibbonItem*> TRibbon::AllItems() const
{
    QList<TRibbonItem*> result;
    for (TRibbonTab* tab : tabs_) {
        for (TRibbonGroup* group : tab->Groups())
            result << group->Items();
    }
    return result;
}

TRibbonItem* TRibbon::FindItem(const QString& AName) const
{
    // Items start with an empty object name, so an empty search would return the first unnamed
    // one.
    if (AName.isEmpty())
        return nullptr;
    for (TRibbonItem* item : AllItems()) {
        if (item->objectName().compare(AName, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

}  // namespace tb
