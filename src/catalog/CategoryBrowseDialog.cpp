/*
 * Builds a dialog that browses the shop's categories in a tree on the left and lists the chosen
 * category's contents on the right, so that categories and products can be picked for linking.
 * Tree clicks, double-clicks in the list, Back, Forward, Up and the history menu all end in
 * OpenCategory, which moves the tree's focus, keeps the history and calls Reload. Reload copies
 * the toolbar's state into the data set's filter, runs the query and has FillGrid rebuild the
 * list. Typing a name goes through a one-second timer to the same Reload. The picked ids leave
 * through the OnSelectBrowseItems callback, and the dialog itself stores no links.
 */
#include "catalog/CategoryBrowseDialog.h"

#include "app/SharedIcons.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/widgets/GradientPanel.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "ui/GridThumbPreview.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <QtCore/QSet>

#include <exception>

namespace tb {

namespace {

// Item data is kept in column 0 under these roles. The tree and the list both use the id role, and
// in the tree id 0 stands for the store root.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kHasChildRole = Qt::UserRole + 3;
constexpr int kImageRole = Qt::UserRole + 4;

const QString kSuggestedHint = QStringLiteral(
    "Enabling this option allows receiving a list of products and categories, that contain "
    "attribute name and value analogical to the names of selected filter group and its value.");

}  // namespace

TCategoryBrowseDialog::TCategoryBrowseDialog(QWidget* AOwner)
    : TOCDialog(AOwner, QStringLiteral("Links Products or Categories"))
{
    setObjectName(QStringLiteral("CategoryBrowseDialog"));
    setWindowTitle(QStringLiteral("Links Products or Categories"));
    setSizeGripEnabled(true);
    resize(900, 600);

    QWidget* content = ContentSpace();
    auto* layout = qobject_cast<QVBoxLayout*>(content->layout());
    // A widget holds only one layout, so a layout of another kind has to go before the vertical
    // one can be installed. When there was none at all, the delete does nothing.
    if (!layout) {
        delete content->layout();
        layout = new QVBoxLayout(content);
    }

    auto* bar = new QToolBar(content);
    bar->setObjectName(QStringLiteral("BM"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FBack =
        bar->addAction(SharedIcon(QStringLiteral("si_arrow_left_16_png")), QStringLiteral("Back"));
    FBack->setObjectName(QStringLiteral("aBack"));
    FNext = bar->addAction(
        SharedIcon(QStringLiteral("si_arrow_right_16_png")), QStringLiteral("Forward"));
    FNext->setObjectName(QStringLiteral("aNext"));
    FUp = bar->addAction(SharedIcon(QStringLiteral("si_arrow_up_16_png")), QStringLiteral("Up"));
    FUp->setObjectName(QStringLiteral("aUp"));
    FDropDown = new QToolButton(bar);
    FDropDown->setObjectName(QStringLiteral("aDropDown"));
    FDropDown->setArrowType(Qt::DownArrow);
    FDropDown->setPopupMode(QToolButton::InstantPopup);
    FHistoryMenu = new QMenu(FDropDown);
    FDropDown->setMenu(FHistoryMenu);
    bar->addWidget(FDropDown);
    bar->addSeparator();
    FFilterByName = new QLineEdit(bar);
    FFilterByName->setObjectName(QStringLiteral("beFilterByName"));
    FFilterByName->setPlaceholderText(QStringLiteral("Filter by Name"));
    FFilterByName->setToolTip(QStringLiteral("Filter by Name"));
    FFilterByName->setMinimumWidth(220);
    bar->addWidget(FFilterByName);
    FSearch =
        bar->addAction(SharedIcon(QStringLiteral("si_search_16_png")), QStringLiteral("Search"));
    FSearch->setObjectName(QStringLiteral("aSearch"));
    bar->addSeparator();
    auto* suggested = new QLabel(QStringLiteral("Suggested:"), bar);
    suggested->setToolTip(kSuggestedHint);
    bar->addWidget(suggested);
    FSuggestedCategories = bar->addAction(
        SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")), QStringLiteral("Categories"));
    FSuggestedProducts = bar->addAction(
        SharedIcon(QStringLiteral("si_product_entity_16_png")), QStringLiteral("Products"));
    // Both buttons are checkable and independent, so either, both or neither can be on when Reload
    // reads them.
    for (QAction* button : {FSuggestedCategories, FSuggestedProducts}) {
        button->setCheckable(true);
        button->setToolTip(kSuggestedHint);
        if (auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
            widget->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    FSuggestedCategories->setObjectName(QStringLiteral("SuggestedCategories"));
    FSuggestedProducts->setObjectName(QStringLiteral("SuggestedProducts"));
    layout->addWidget(bar);

    auto* splitter = new QSplitter(Qt::Horizontal, content);
    FTreeList = new QTreeWidget(splitter);
    FTreeList->setObjectName(QStringLiteral("TreeList"));
    FTreeList->setHeaderHidden(true);
    FGrid = new QTreeWidget(splitter);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setRootIsDecorated(false);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setIconSize(QSize(32, 32));
    FGrid->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Kind")});
    FGrid->header()->setStretchLastSection(false);
    FGrid->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({320, 560});
    layout->addWidget(splitter, 1);

    bbOk()->setText(QStringLiteral("Add && Close"));
    bbOk()->setFixedSize(110, 25);
    BitBtn2()->setText(QStringLiteral("Close"));
    FAddAndStay = new QPushButton(QStringLiteral("Add && Stay"), pnlDialogBottom());
    FAddAndStay->setObjectName(QStringLiteral("AddAndStay"));
    FAddAndStay->setFixedSize(110, 25);
    if (auto* bottom = qobject_cast<QBoxLayout*>(pnlDialogBottom()->layout())) {
        // Inserting at the position of BitBtn2 puts the new button between OK and Close. The
        // stretch then goes in front of OK, so it has to look up its position after this
        // insertion.
        bottom->insertWidget(bottom->indexOf(BitBtn2()), FAddAndStay);
        // The buttons keep together at the right.
        bottom->insertStretch(bottom->indexOf(bbOk()), 1);
    }

    // The callback runs RefreshProductPictures, which only swaps icons in the rows already listed
    // and so leaves the selection alone.
    FThumbPreview = new TShopThumbPreview(this, 32, [this] { RefreshProductPictures(); });
    FTreeListDS = std::make_unique<TModelGetDataCategory>(this);
    FGridDS = std::make_unique<TOcCategoryBrowseDataSet>(this);
    // The tree is filled before the signals below are connected, so making the root current here
    // neither opens a category nor adds to the history. The first list comes from the timer
    // started at the end of the constructor.
    LoadTree();

    connect(FBack, &QAction::triggered, this, [this] { Back(); });
    connect(FNext, &QAction::triggered, this, [this] { Forward(); });
    connect(FUp, &QAction::triggered, this, [this] { Up(); });
    // Clearing the field emits textChanged, which puts the search icon back and starts the timer.
    // The list therefore follows by the same path as typing.
    connect(FSearch, &QAction::triggered, this, [this] { FFilterByName->clear(); });
    connect(FFilterByName, &QLineEdit::textChanged, this, [this](const QString& AText) {
        FSearch->setIcon(SharedIcon(AText.isEmpty() ? QStringLiteral("si_search_16_png")
                                                    : QStringLiteral("si_clear_16_png")));
        // Starting a running timer restarts it, so a burst of typing leads to one query, a second
        // after the last key. While a suggested button is on, a change of the text starts no query
        // of its own.
        if (!FSuggestedCategories->isChecked() && !FSuggestedProducts->isChecked())
            FTimerFilterByName.start();
    });
    for (QAction* button : {FSuggestedCategories, FSuggestedProducts})
        connect(button, &QAction::triggered, this, [this] { Reload(); });
    // Also fires when OpenCategory itself moves the focus; the guard in there makes that inner
    // call return at once.
    connect(FTreeList, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* ACurrent, QTreeWidgetItem*) {
            if (ACurrent)
                OpenCategory(ACurrent->data(0, kIdRole).toInt(), true);
            else
                OpenCategory(0, false);
        });
    // A double-click goes into a category; on a product it does nothing.
    connect(FGrid, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem, int) {
        if (AItem && AItem->data(0, kKindRole).toString() == BrowseKindCategory())
            OpenCategory(AItem->data(0, kIdRole).toInt(), true);
    });
    connect(FAddAndStay, &QPushButton::clicked, this, [this] {
        PickSelected();
        FillGrid();  // the check marks of what was just linked
    });

    // The list of the tree's category comes about a second after the
    // dialog opens, without any input.
    FTimerFilterByName.setObjectName(QStringLiteral("TimerFilterByName"));
    FTimerFilterByName.setInterval(1000);
    FTimerFilterByName.setSingleShot(true);
    connect(&FTimerFilterByName, &QTimer::timeout, this, [this] { Reload(); });
    FTimerFilterByName.start();
    UpdateActions();
}

TCategoryBrowseDialog::~TCategoryBrowseDialog() = default;

// Works in two passes, because a row may come before the row of its parent: first an unattached
// item is made for each category, then each is hung below its parent. FTreeItems ends up mapping
// every id, with 0 for the store root, to its item.
void TCategoryBrowseDialog::LoadTree()
{
    const TOCConnectionInfo& c = ci();
    TModelGetDataCategory& tree = *FTreeListDS;
    for (const QString& field : {c.fnCategory_CategoryId(), c.fnCategory_ParentId(),
             c.fnCategoryDescription_Name(), c.dfCategory_HasChild()})
        tree.DataFields().Add(field);
    tree.RefreshQuery();
    auto* root = new QTreeWidgetItem(FTreeList, {QStringLiteral("Store")});
    root->setData(0, kIdRole, 0);
    root->setIcon(0, SharedIcon(QStringLiteral("si_shop_16_png")));
    FTreeItems.clear();
    FTreeItems.insert(0, root);
    QHash<int, int> parents;
    QHash<int, QTreeWidgetItem*> made;
    QList<int> order;
    for (tree.First(); !tree.GetEof(); tree.Next()) {
        const int id = tree.FieldAsIntDef(c.fnCategory_CategoryId(), -1);
        // Id 0 is taken by the store root, and a missing or unreadable id reads as -1, so neither
        // may become a category item.
        if (id <= 0)
            continue;
        auto* item = new QTreeWidgetItem({tree.FieldAsString(c.fnCategoryDescription_Name())});
        const bool hasChild = tree.FieldAsIntDef(c.dfCategory_HasChild(), 0) > 0;
        item->setData(0, kIdRole, id);
        item->setIcon(0,
            SharedIcon(hasChild ? QStringLiteral("si_folderopened_yellow_16_png")
                                : QStringLiteral("si_folderopened_yellow_empty_16_png")));
        made.insert(id, item);
        parents.insert(id, tree.FieldAsIntDef(c.fnCategory_ParentId(), 0));
        order.append(id);
    }
    // A parent chain that runs in a circle would make the tree one: such a
    // category hangs below the store, as does one whose parent is missing.
    const auto inCircle = [&](int AId) {
        QSet<int> seen{AId};
        for (int parent = parents.value(AId); parent > 0 && parents.contains(parent);
             parent = parents.value(parent)) {
            if (seen.contains(parent))
                return true;
            seen.insert(parent);
        }
        return false;
    };
    for (int id : std::as_const(order)) {
        // A top-level category has parent 0, which is not in the map, so it takes the same way to
        // the root as one with a missing parent.
        QTreeWidgetItem* parent = made.value(parents.value(id), nullptr);
        if (parent == nullptr || inCircle(id))
            parent = root;
        parent->addChild(made.value(id));
        FTreeItems.insert(id, made.value(id));
    }
    root->setExpanded(true);
    FTreeList->setCurrentItem(root);
}

// Returns 0 without a current item, the same value as for the store root.
int TCategoryBrowseDialog::CurrentCategory() const
{
    QTreeWidgetItem* item = FTreeList->currentItem();
    return item ? item->data(0, kIdRole).toInt() : 0;
}

void TCategoryBrowseDialog::SelectTreeItem(int AId)
{
    if (QTreeWidgetItem* item = FTreeItems.value(AId, nullptr))
        FTreeList->setCurrentItem(item);
}

// An id that is not in the tree changes nothing: neither focus, history nor list. Callers that
// step through the history pass false, since adding an entry would move the index to the end.
void TCategoryBrowseDialog::OpenCategory(int AId, bool AAddToHistory)
{
    // Moving the tree's focus below fires the focus event again.
    if (FOpenCategoryState > 0)
        return;
    ++FOpenCategoryState;
    // Lowers the counter on every way out, including the early return for an unknown id; otherwise
    // later calls would all be refused.
    const TScopeExit done([this] { --FOpenCategoryState; });
    QTreeWidgetItem* item = FTreeItems.value(AId, nullptr);
    if (item == nullptr)
        return;
    // Must come before Reload, which takes the parent category from the tree's current item.
    SelectTreeItem(AId);
    if (AAddToHistory) {
        const QString name = item->text(0);
        if (FBrowseHistory.isEmpty()) {
            FBrowseHistory.append({AId, name});
        } else if (FBrowseHistory.value(FHistoryIndex).first != AId) {
            // A new entry goes to the end even after going back, and the entries in between stay.
            // With 5, 7, 9 and the index on 7, opening 3 gives 5, 7, 9, 3 with the index on 3.
            FBrowseHistory.append({AId, name});
            while (FBrowseHistory.size() > kHistorySize)
                FBrowseHistory.removeFirst();
        }
        // Set after the trimming, because removing the oldest entries shifts the positions of the
        // rest.
        FHistoryIndex = int(FBrowseHistory.size()) - 1;
    }
    RebuildHistoryMenu();
    Reload();
}

void TCategoryBrowseDialog::RebuildHistoryMenu()
{
    FHistoryMenu->clear();
    for (int i = 0; i < FBrowseHistory.size(); ++i) {
        QString caption = FBrowseHistory.at(i).second;
        // A single ampersand in a menu caption marks a shortcut letter, so "Toys & Games" has to
        // become "Toys && Games" to show as written.
        caption.replace(QStringLiteral("&"), QStringLiteral("&&"));
        QAction* entry = FHistoryMenu->addAction(caption);
        entry->setData(i);
        // The entry the dialog stands on is shown in bold.
        if (i == FHistoryIndex) {
            QFont bold = entry->font();
            bold.setBold(true);
            entry->setFont(bold);
        }
        connect(entry, &QAction::triggered, this, [this, i] {
            if (i >= FBrowseHistory.size())
                return;
            FHistoryIndex = i;
            OpenCategory(FBrowseHistory.at(i).first, false);
        });
    }
    UpdateActions();
}

// With three entries and the index on 2, Back is enabled and Forward is not, as 2 is not below 3 -
// 1. Up needs a parent item, so it is off at the store root.
void TCategoryBrowseDialog::UpdateActions()
{
    FBack->setEnabled(FHistoryIndex > 0);
    FNext->setEnabled(FHistoryIndex < FBrowseHistory.size() - 1);
    QTreeWidgetItem* current = FTreeList->currentItem();
    FUp->setEnabled(current && current->parent());
    FDropDown->setEnabled(FBrowseHistory.size() > 1);
}

// The index moves first and the category is opened without adding to the history, so the entries
// ahead remain for Forward.
void TCategoryBrowseDialog::Back()
{
    if (FHistoryIndex <= 0)
        return;
    --FHistoryIndex;
    OpenCategory(FBrowseHistory.at(FHistoryIndex).first, false);
}

void TCategoryBrowseDialog::Forward()
{
    if (FHistoryIndex >= FBrowseHistory.size() - 1)
        return;
    ++FHistoryIndex;
    OpenCategory(FBrowseHistory.at(FHistoryIndex).first, false);
}

// Unlike Back, going up counts as a new visit and is added to the history.
void TCategoryBrowseDialog::Up()
{
    QTreeWidgetItem* current = FTreeList->currentItem();
    if (current && current->parent())
        OpenCategory(current->parent()->data(0, kIdRole).toInt(), true);
}

void TCategoryBrowseDialog::Reload()
{
    // A refresh still waiting from typing is covered by this one, so the timer is stopped to avoid
    // a second query.
    FTimerFilterByName.stop();
    TCategoryBrowseFilter& filter = FGridDS->Filter();
    filter.ParentId = CurrentCategory();
    filter.FilterByName = FFilterByName->text();
    filter.ShowSuggestedCategories = FSuggestedCategories->isChecked();
    filter.SHowSuggestedProducts = FSuggestedProducts->isChecked();
    try {
        FGridDS->RefreshQuery();
    } catch (const std::exception& e) {
        // A failed query is logged and closed instead of leaving the dialog with an exception;
        // FillGrid still runs and clears the old rows.
        LogException(e, QStringLiteral("TCategoryBrowseDialog.Reload"));
        FGridDS->CloseQuery();
    }
    FillGrid();
    UpdateActions();
}

QIcon TCategoryBrowseDialog::ItemIcon(
    bool ACategory, bool AHasChild, bool AChecked, const QImage& APicture) const
{
    const QString base = !ACategory ? QStringLiteral("si_product_entity_16_png")
        : AHasChild                 ? QStringLiteral("si_folderopened_yellow_32_png")
                                    : QStringLiteral("si_folderopened_yellow_empty_32_png");
    // A product shows its own picture when there is one, otherwise the stock icon. The ratio is
    // kept, so the result may be smaller than 32 by 32 in one direction.
    QPixmap pixmap = !ACategory && !APicture.isNull()
        ? QPixmap::fromImage(APicture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation))
        : SharedIcon(base).pixmap(32, 32);
    // Painting needs a pixmap with a size, so an empty one is replaced by a transparent square
    // that can still carry the check mark.
    if (pixmap.isNull()) {
        pixmap = QPixmap(32, 32);
        pixmap.fill(Qt::transparent);
    }
    if (AChecked) {
        // The check mark sits in the bottom-right corner, one pixel inside.
        QPainter painter(&pixmap);
        // The position comes from the actual size of the pixmap: in a picture of 32 by 20 the mark
        // starts at 21, 9 and ends one pixel short of both edges.
        painter.drawPixmap(QRect(pixmap.width() - 11, pixmap.height() - 11, 10, 10),
            SharedIcon(QStringLiteral("si_ok_green_16_png")).pixmap(10, 10));
    }
    return QIcon(pixmap);
}

void TCategoryBrowseDialog::FillGrid()
{
    // Clearing comes before the check for an open data set, so a closed one leaves an empty list
    // and not outdated rows.
    FGrid->clear();
    TOcCategoryBrowseDataSet& rows = *FGridDS;
    if (!rows.Active())
        return;
    for (rows.First(); !rows.GetEof(); rows.Next()) {
        const bool category = rows.Kind() == BrowseKindCategory();
        const int id = rows.Id();
        // Categories and products have separate id sets, since the same number can occur in both.
        // PickSelected does not change these sets, so a new check mark depends on the callback's
        // receiver updating them.
        const bool checked =
            category ? FSelectedCategories.contains(id) : FSelectedProducts.contains(id);
        auto* item = new QTreeWidgetItem(FGrid,
            {rows.Name(), category ? QStringLiteral("Category") : QStringLiteral("Product")});
        item->setData(0, kIdRole, id);
        item->setData(0, kKindRole, rows.Kind());
        item->setData(0, kHasChildRole, rows.HasChild());
        QImage picture;
        if (!category) {
            const QString image = rows.Thumbnail();
            // Kept with the row so that RefreshProductPictures can ask for the picture again
            // without moving through the data set.
            item->setData(0, kImageRole, image);
            picture = FThumbPreview->PreviewImage(image);
        }
        item->setIcon(0, ItemIcon(category, rows.HasChild(), checked, picture));
    }
}

void TCategoryBrowseDialog::RefreshProductPictures()
{
    for (int row = 0; row < FGrid->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = FGrid->topLevelItem(row);
        if (item->data(0, kKindRole).toString() != BrowseKindProduct())
            continue;
        const int id = item->data(0, kIdRole).toInt();
        item->setIcon(0,
            ItemIcon(false, false, FSelectedProducts.contains(id),
                FThumbPreview->PreviewImage(item->data(0, kImageRole).toString())));
    }
}

// Sorts the selected rows into two lists by kind, leaving out id 0 and repeated ids. Category 5
// and product 5 are both passed on. The callback is also called when nothing is selected, with two
// empty lists.
void TCategoryBrowseDialog::PickSelected()
{
    if (!OnSelectBrowseItems)
        return;
    QList<int> categories;
    QList<int> products;
    for (QTreeWidgetItem* item : FGrid->selectedItems()) {
        const int id = item->data(0, kIdRole).toInt();
        if (id == 0)
            continue;
        const QString kind = item->data(0, kKindRole).toString();
        if (kind == BrowseKindCategory() && !categories.contains(id))
            categories.append(id);
        else if (kind == BrowseKindProduct() && !products.contains(id))
            products.append(id);
    }
    OnSelectBrowseItems(this, categories, products);
}

bool TCategoryBrowseDialog::CanClose(int AResult)
{
    if (!TOCDialog::CanClose(AResult))
        return false;
    // Picking waits until the base class has agreed to close, so a refused close hands nothing
    // over. Any result other than mrOk closes without picking.
    if (AResult == mrOk)
        PickSelected();
    return true;
}

}  // namespace tb
