/*
 * Shows the MySQL help topics in one window, as a category tree and as a keyword index, and opens
 * it when an SQL editor asks for help on a word. The service installs the editors' help hook,
 * makes the window on first use and keeps it. The window reads its rows once, in its constructor,
 * into FContents and FIndex; tree and list items carry only a position in those lists, and ShowRow
 * tells by the current page which list is meant. A keyword goes through FilterIndex, whose result
 * decides the page shown, so SetKeyword has to come before ExecuteMod or ShowKeywordPage.
 */
#include "sqltools/ui/MySqlHelp.h"

#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "ui/FormStorage.h"

#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Both the window's object name and the key its splitter sizes are stored under; with another
// value the sizes already stored are no longer found.
const QString kMySqlHelpFormName = QStringLiteral("fmMySQLHelp");
const QString kMySqlHelpSearchSetting = QStringLiteral("MySQLHelpSearchAddress");
const QString kMySqlHelpSearchDefault = QStringLiteral("https://dev.mysql.com");
// Holds a row's position in FContents (tree) or FIndex (list), not a topic id. The same number
// means different topics on the two pages.
constexpr int kMySqlHelpRowRole = Qt::UserRole + 1;
// The service whose F1 the editors call; a service that goes takes the hook
// back only when it is its own.
TMySqlHelpService* gMySqlHelpService = nullptr;

// The index list; empty, it says so.
class TMySqlHelpIndexList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Hidden rows count too, but FilterIndex shows all rows again when nothing matches, so the
    // text appears only when no topics were loaded.
    void paintEvent(QPaintEvent* AEvent) override
    {
        QListWidget::paintEvent(AEvent);
        if (count() > 0)
            return;
        // The list is a scroll area, so its content is painted on the viewport; a painter on the
        // widget itself would not work here.
        QPainter painter(viewport());
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("No Records Found"));
    }
};

QPlainTextEdit* MySqlHelpTextView(QWidget* AParent, bool AFixedPitch)
{
    auto* view = new QPlainTextEdit(AParent);
    view->setReadOnly(true);
    // Selectable for copying, but without a caret.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (AFixedPitch)
        view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

QLabel* MySqlHelpCaption(const QString& AText, QWidget* AParent)
{
    auto* label = new QLabel(AText, AParent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

// Builds the widgets first, connects them next and loads the data last, because filling the tree
// already sets a current item and so runs the handlers that write to the text panes. A failed load
// does not throw from here; it leaves the lists empty.
TfmMySQLHelp::TfmMySQLHelp(const TOptionsSource& AServerOptions, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral(" Integrated SQL Help"))
{
    setObjectName(kMySqlHelpFormName);
    setWindowTitle(QStringLiteral(" Integrated SQL Help"));
    SetFormDescription(QStringLiteral("Integrated SQL Help"));
    setSizeGripEnabled(true);
    bbOk()->hide();
    BitBtn2()->setText(QStringLiteral("Close"));
    resize(860, 600);

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 8, 8, 8);
    FSides = new QSplitter(Qt::Horizontal, ContentPanel());
    FSides->setObjectName(QStringLiteral("Splitter"));
    // Keeps the user from dragging a pane to width zero, a value RestoreState takes for "nothing
    // stored".
    FSides->setChildrenCollapsible(false);
    layout->addWidget(FSides, 1);

    FPages = new QTabWidget(FSides);
    FPages->setObjectName(QStringLiteral("pcTopic"));
    auto* contents = new QWidget(FPages);
    contents->setObjectName(QStringLiteral("tsContents"));
    auto* contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setContentsMargins(4, 4, 4, 4);
    FTree = new QTreeWidget(contents);
    FTree->setObjectName(QStringLiteral("tlTopic"));
    FTree->setColumnCount(1);
    FTree->setHeaderLabels({QStringLiteral("Topic")});
    FTree->setUniformRowHeights(true);
    contentsLayout->addWidget(FTree);
    // The tab order is part of the logic: page 0 is the tree and page 1 the index, and the
    // handlers, ShowRow and ShowKeywordPage compare with these numbers.
    FPages->addTab(contents, QStringLiteral("&Contents"));

    auto* index = new QWidget(FPages);
    index->setObjectName(QStringLiteral("tsIndex"));
    auto* indexLayout = new QVBoxLayout(index);
    indexLayout->setContentsMargins(4, 4, 4, 4);
    auto* keywordLabel = new QLabel(QStringLiteral("Type in the key&word to find it"), index);
    FKeywordEdit = new QLineEdit(index);
    FKeywordEdit->setObjectName(QStringLiteral("editKeyword"));
    keywordLabel->setBuddy(FKeywordEdit);
    FGrid = new TMySqlHelpIndexList(index);
    FGrid->setObjectName(QStringLiteral("gridKeyword"));
    FGrid->setUniformItemSizes(true);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* searchButton = new QPushButton(QStringLiteral("Search Online"), index);
    searchButton->setObjectName(QStringLiteral("btnSearchOnline"));
    indexLayout->addWidget(keywordLabel);
    indexLayout->addWidget(FKeywordEdit);
    indexLayout->addWidget(FGrid, 1);
    indexLayout->addWidget(searchButton, 0, Qt::AlignRight);
    FPages->addTab(index, QStringLiteral("I&ndex"));

    FRight = new QSplitter(Qt::Vertical, FSides);
    FRight->setObjectName(QStringLiteral("SplitterExample"));
    FRight->setChildrenCollapsible(false);
    auto* top = new QWidget(FRight);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(4, 0, 0, 0);
    FDescription = MySqlHelpTextView(top, true);
    FDescription->setObjectName(QStringLiteral("editDescription"));
    auto* urlRow = new QHBoxLayout();
    FUrl = new QLabel(top);
    FUrl->setObjectName(QStringLiteral("lbURL"));
    FUrl->setCursor(Qt::PointingHandCursor);
    // The address is data from the help rows; as plain text it is never read as rich text markup.
    FUrl->setTextFormat(Qt::PlainText);
    // A long address must not widen the window past a small screen.
    FUrl->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FUrl->setMinimumWidth(1);
    // A label has no click signal, so eventFilter handles hovering over the address and opening
    // it.
    FUrl->installEventFilter(this);
    urlRow->addWidget(MySqlHelpCaption(QStringLiteral("URL"), top));
    urlRow->addWidget(FUrl, 1);
    topLayout->addWidget(MySqlHelpCaption(QStringLiteral("Description"), top));
    topLayout->addWidget(FDescription, 1);
    topLayout->addLayout(urlRow);
    auto* bottom = new QWidget(FRight);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 4, 0, 0);
    FExample = MySqlHelpTextView(bottom, true);
    FExample->setObjectName(QStringLiteral("editExample"));
    bottomLayout->addWidget(MySqlHelpCaption(QStringLiteral("Example"), bottom));
    bottomLayout->addWidget(FExample, 1);
    FRight->setStretchFactor(0, 3);
    FRight->setStretchFactor(1, 1);
    // Extra width goes to the texts on the right, while the topic pane keeps its size when the
    // window grows.
    FSides->setStretchFactor(0, 0);
    FSides->setStretchFactor(1, 1);
    FSides->setSizes({280, 560});
    FRight->setSizes({420, 140});

    FPrevPage = new QAction(QStringLiteral("Previous Page"), this);
    FPrevPage->setObjectName(QStringLiteral("acPrevPage"));
    FPrevPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    FNextPage = new QAction(QStringLiteral("Next Page"), this);
    FNextPage->setObjectName(QStringLiteral("acNextPage"));
    FNextPage->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    FSearchOnline = new QAction(QStringLiteral("Search Online"), this);
    FSearchOnline->setObjectName(QStringLiteral("acSearchOnline"));
    FSearchOnline->setEnabled(false);
    // The actions are in no menu or toolbar; adding them to the window is what makes their
    // shortcuts work.
    addAction(FPrevPage);
    addAction(FNextPage);
    connect(FPrevPage, &QAction::triggered, this, [this] { MovePage(-1); });
    connect(FNextPage, &QAction::triggered, this, [this] { MovePage(1); });
    connect(FSearchOnline, &QAction::triggered, this, [this] { SearchOnline(); });
    // The button follows the action, so code that enables or disables the search only has to touch
    // FSearchOnline.
    connect(FSearchOnline, &QAction::changed, searchButton,
        [this, searchButton] { searchButton->setEnabled(FSearchOnline->isEnabled()); });
    // Set by hand once: the action was disabled before the connection above existed, so no change
    // signal reaches the button for it.
    searchButton->setEnabled(false);
    connect(searchButton, &QPushButton::clicked, FSearchOnline, &QAction::trigger);

    // Connected only after both tabs and the text panes exist; adding the first tab already
    // changes the current page, and PageChanged needs all of them.
    connect(FPages, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* AItem) {
        // The tree's current item can change while the index is shown, as can the index's row
        // behind the tree. Without the page check ShowRow would look up this position in the wrong
        // list.
        if (FPages->currentIndex() == 0)
            ShowRow(AItem ? AItem->data(0, kMySqlHelpRowRole).toInt() : -1);
    });
    connect(FGrid, &QListWidget::currentRowChanged, this, [this](int ARow) {
        if (FPages->currentIndex() == 1)
            ShowRow(ARow < 0 ? -1 : FGrid->item(ARow)->data(kMySqlHelpRowRole).toInt());
    });
    // Runs for typing and for SetKeyword alike. A keyword of blanks disables the online search but
    // still filters, as an empty prefix that matches every row.
    connect(FKeywordEdit, &QLineEdit::textChanged, this, [this] {
        FSearchOnline->setEnabled(!FKeywordEdit->text().trimmed().isEmpty());
        FilterIndex();
    });
    FKeywordEdit->installEventFilter(this);

    PrepareData(AServerOptions);
    RestoreState();
    FPages->setCurrentIndex(0);
    // Page 0 is normally current already, so setCurrentIndex sends no signal and the first row has
    // to be shown by this call.
    PageChanged();
}

TfmMySQLHelp::~TfmMySQLHelp() = default;

// Works in two stages with different failures. If the options or the help database cannot be had,
// the user sees a message and the lists are not filled; if only reading the rows fails, it is
// logged and the window opens empty.
void TfmMySQLHelp::PrepareData(const TOptionsSource& AServerOptions)
{
    // Declared outside the first try block because the second one still reads through it. It goes
    // at the end of the method; the window then works from the rows in FContents and FIndex alone.
    std::unique_ptr<TMySqlHelpData> data;
    try {
        data = std::make_unique<TMySqlHelpData>(AServerOptions());
        FBuilt = data->prepare();
        if (FBuilt)
            WriteLog(QStringLiteral("The SQL help database was built"),
                QStringLiteral("TfmMySQLHelp.PrepareData()"));
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("TfmMySQLHelp.PrepareData()"));
        ShowMessageError(ExceptionText(E));
        return;
    }
    try {
        const QString list = data->categoryList();
        FContents = data->contentsRows(list);
        FIndex = data->indexRows(list);
    } catch (const std::exception& E) {
        // The window then stays empty.
        WriteLog(ExceptionText(E), QStringLiteral("TfmMySQLHelp.PrepareData()"));
        // Both lists are cleared, since the contents may have been read before the index failed;
        // the two pages are filled together or not at all.
        FContents.clear();
        FIndex.clear();
    }
    FillTree();
    FillIndex();
}

// Works in two passes, so that a row may come before its own category. With a topic at position 0
// whose parentId is "5" and the category "5" at position 1, the first pass makes both items and
// the second hangs the topic under the category.
void TfmMySQLHelp::FillTree()
{
    FTree->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon topic = style()->standardIcon(QStyle::SP_FileIcon);
    QHash<QString, QTreeWidgetItem*> categories;
    QList<QPair<QTreeWidgetItem*, QString>> parents;
    for (int i = 0; i < FContents.size(); ++i) {
        const TMySqlHelpRow& row = FContents.at(i);
        auto* item = new QTreeWidgetItem(QStringList{row.name});
        item->setIcon(0, row.imageId == 0 ? folder : topic);
        item->setData(0, kMySqlHelpRowRole, i);
        // Only rows with imageId 0 can be parents. If two share an id, the later one replaces the
        // earlier in the map and gets the children.
        if (row.imageId == 0)
            categories.insert(row.id, item);
        parents.append({item, row.parentId});
    }
    // A row whose parent is no listed category (the children of the root)
    // is at the top.
    for (const auto& [item, parent] : parents) {
        if (QTreeWidgetItem* owner = categories.value(parent))
            owner->addChild(item);
        else
            FTree->addTopLevelItem(item);
    }
    // Makes the first top row current, which through the tree's handler also fills the text panes.
    if (FTree->topLevelItemCount() > 0)
        FTree->setCurrentItem(FTree->topLevelItem(0));
}

// List row i is always FIndex row i. FilterIndex relies on this and hides rows instead of removing
// them; sorting the list or leaving out rows here would break the match.
void TfmMySQLHelp::FillIndex()
{
    FGrid->clear();
    for (int i = 0; i < FIndex.size(); ++i) {
        auto* item = new QListWidgetItem(FIndex.at(i).name, FGrid);
        item->setData(kMySqlHelpRowRole, i);
    }
}

// Keeps the rows whose name starts with the trimmed keyword, ignoring case: " sel " becomes "SEL"
// and keeps "SELECT" but not "INSERT SELECT". When nothing matches, the whole list is shown again
// and FFilterOn is false, which makes ShowKeywordPage choose the contents.
void TfmMySQLHelp::FilterIndex()
{
    const QString keyword = FKeywordEdit->text().trimmed().toUpper();
    FGrid->setUpdatesEnabled(false);
    bool any = false;
    for (int i = 0; i < FGrid->count(); ++i) {
        const bool pass = FIndex.at(i).name.toUpper().startsWith(keyword);
        FGrid->setRowHidden(i, !pass);
        any = any || pass;
    }
    FFilterOn = any;
    if (!any)
        for (int i = 0; i < FGrid->count(); ++i)
            FGrid->setRowHidden(i, false);
    FGrid->clearSelection();
    int first = -1;
    for (int i = 0; i < FGrid->count() && first < 0; ++i)
        if (!FGrid->isRowHidden(i))
            first = i;
    // An empty list leaves first at -1, which clears the current row. Otherwise the first visible
    // row becomes current, and its text is shown if the index is the page in front.
    FGrid->setCurrentRow(first);
    if (first >= 0) {
        FGrid->item(first)->setSelected(true);
        FGrid->scrollToItem(FGrid->item(first), QAbstractItemView::PositionAtTop);
    }
    FGrid->setUpdatesEnabled(true);
}

void TfmMySQLHelp::SetKeyword(const QString& AKeyword)
{
    FKeyword = AKeyword;
    // Setting an equal text sends no textChanged, so the filter is then run directly; either way
    // FFilterOn is up to date on return. FKeyword keeps the keyword given here and does not follow
    // what the user types later.
    if (FKeywordEdit->text() == AKeyword)
        FilterIndex();
    else
        FKeywordEdit->setText(AKeyword);
}

void TfmMySQLHelp::ShowKeywordPage()
{
    // The index is chosen only for a keyword that is not blank and matched some row. An empty
    // keyword also sets FFilterOn when there are rows, hence the separate test.
    FPages->setCurrentIndex(!FKeyword.trimmed().isEmpty() && FFilterOn ? 1 : 0);
    // Needed when the page stays the same, as the tab widget then sends no signal and the texts
    // and the focus would not be brought up to date.
    PageChanged();
}

bool TfmMySQLHelp::ExecuteMod()
{
    ShowKeywordPage();
    return TfmDialogBase::ExecuteMod();
}

// The service shows the same window again, so the keyword and its filter are cleared here, after
// the splitter sizes are stored.
void TfmMySQLHelp::AfterCloseDialog()
{
    SaveState();
    SetKeyword(QString());
    TfmDialogBase::AfterCloseDialog();
}

// Shows the current row of the page now in front, because the handlers ignored any change made
// while that page was hidden, and moves the focus to where the user goes on.
void TfmMySQLHelp::PageChanged()
{
    if (FPages->currentIndex() == 1) {
        QListWidgetItem* item = FGrid->currentItem();
        ShowRow(item ? item->data(kMySqlHelpRowRole).toInt() : -1);
        FKeywordEdit->setFocus();
    } else {
        QTreeWidgetItem* item = FTree->currentItem();
        ShowRow(item ? item->data(0, kMySqlHelpRowRole).toInt() : -1);
        FTree->setFocus();
    }
}

// Takes a position in the list of the current page. A position outside it, such as the -1 the
// callers pass for no item, gives an empty row and so clears the texts and the address.
void TfmMySQLHelp::ShowRow(int ARow)
{
    const QList<TMySqlHelpRow>& rows = FPages->currentIndex() == 1 ? FIndex : FContents;
    const TMySqlHelpRow row = ARow >= 0 && ARow < rows.size() ? rows.at(ARow) : TMySqlHelpRow();
    FDescription->setPlainText(row.description);
    FExample->setPlainText(row.example);
    FUrl->setText(row.url);
    FUrl->setToolTip(row.url);
}

void TfmMySQLHelp::MovePage(int ADelta)
{
    const int count = FPages->count();
    if (count < 2)
        return;
    int page = FPages->currentIndex();
    for (int step = 0; step < count; ++step) {
        // Adding count keeps the dividend from going negative, as % would then give a negative
        // page. With two pages, going back from page 0 gives (0 - 1 + 2) % 2 = 1, so the pages
        // wrap around; hidden tabs are stepped over.
        page = (page + ADelta + count) % count;
        if (FPages->isTabVisible(page)) {
            FPages->setCurrentIndex(page);
            return;
        }
    }
}

// A blank setting and a failure to read the settings both give the default address, so the search
// works without any configuration.
QString TfmMySQLHelp::SearchOnlineAddress() const
{
    try {
        const QString address =
            ManagerSettings().StringSettingsDef(kMySqlHelpSearchSetting, QString()).trimmed();
        return address.isEmpty() ? kMySqlHelpSearchDefault : address;
    } catch (const std::exception&) {
        return kMySqlHelpSearchDefault;
    }
}

void TfmMySQLHelp::SearchOnline()
{
    if (FKeywordEdit->text().trimmed().isEmpty())
        return;
    const QString address =
        TMySqlHelpData::searchOnlineUrl(SearchOnlineAddress(), FKeywordEdit->text());
    // The terms are encoded already: the address is taken as it stands.
    QDesktopServices::openUrl(QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode));
}

void TfmMySQLHelp::SetUrlHover(bool AOn)
{
    QFont font = FUrl->font();
    font.setBold(AOn);
    font.setUnderline(AOn);
    FUrl->setFont(font);
    QPalette palette = FUrl->palette();
    palette.setColor(QPalette::WindowText, AOn ? QColor(Qt::blue) : QColor(Qt::black));
    FUrl->setPalette(palette);
}

// Serves two widgets: the address label, made to act as a link, and the keyword field, whose up,
// down and page keys move through the index while the focus stays in the field for typing.
bool TfmMySQLHelp::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FUrl) {
        switch (AEvent->type()) {
        case QEvent::Enter:
            SetUrlHover(true);
            break;
        case QEvent::Leave:
            SetUrlHover(false);
            break;
        case QEvent::MouseButtonRelease:
            if (!FUrl->text().trimmed().isEmpty())
                QDesktopServices::openUrl(QUrl(FUrl->text().trimmed()));
            // The release is consumed here, even when there is no address to open.
            return true;
        default:
            break;
        }
    } else if (AWatched == FKeywordEdit && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            if (!(key->modifiers() & Qt::ShiftModifier))
                FGrid->clearSelection();
            // The list gets the key without Shift, so it makes a plain move instead of extending a
            // selection. sendEvent handles the event before it returns and takes no ownership, so
            // a local event is enough.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier);
            QApplication::sendEvent(FGrid, &copy);
            if (QListWidgetItem* item = FGrid->currentItem())
                item->setSelected(true);
            return true;
        }
        default:
            break;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

void TfmMySQLHelp::SaveState()
{
    TFormStorage storage(kMySqlHelpFormName);
    storage.WriteValue(QStringLiteral("LeftWidth"), FSides->sizes().value(0));
    storage.WriteValue(QStringLiteral("ExampleHeight"), FRight->sizes().value(1));
}

// A size of 0 or less counts as not stored and leaves the constructor's sizes in place.
void TfmMySQLHelp::RestoreState()
{
    const TFormStorage storage(kMySqlHelpFormName);
    const int left = storage.ReadInteger(QStringLiteral("LeftWidth"), 0);
    const int example = storage.ReadInteger(QStringLiteral("ExampleHeight"), 0);
    if (left > 0) {
        const QList<int> sizes = FSides->sizes();
        // The stored width is taken out of the present sum, so the total stays the same: with 280
        // + 560 = 840 and a stored 300 the panes get 300 and 540. A stored width above the sum
        // leaves 1 for the other pane, not a negative size.
        FSides->setSizes({left, std::max(1, sizes.value(0) + sizes.value(1) - left)});
    }
    if (example > 0) {
        const QList<int> sizes = FRight->sizes();
        // Here the stored size is that of the lower pane, so the description gets what remains.
        FRight->setSizes({std::max(1, sizes.value(0) + sizes.value(1) - example), example});
    }
}

TMySqlHelpService::TMySqlHelpService(TOptionsSource AOptions) : FOptions(std::move(AOptions))
{
    // The default source looks the server up when a window is made, not now, so the service can be
    // created before the local server is there.
    if (!FOptions)
        FOptions = [] {
            ITbLocalServer* server = LocalServer();
            if (!server)
                throw EProgrammingError(QStringLiteral("The local server is not available"));
            return server->OwnerSessionOptions();
        };
    gMySqlHelpService = this;
    // The hook holds this object's pointer, so it must not outlive the service; the destructor
    // takes it back.
    TTbSqlEdit::SetSqlHelpHook([this](TTbSqlEdit&, const QString& AKeyword) { Show(AKeyword); });
}

TMySqlHelpService::~TMySqlHelpService()
{
    // When a new service replaces an old one, the new one has set the hook before the old one
    // goes. Without this test the old one would remove the hook of its successor.
    if (gMySqlHelpService == this) {
        gMySqlHelpService = nullptr;
        TTbSqlEdit::SetSqlHelpHook({});
    }
    // Without the application (its end came first) the window cannot go.
    if (!QApplication::instance())
        (void)FWindow.release();
}

// The window, and with it the reading of the help rows, waits for the first call for help; later
// calls reuse it with the rows read then.
TfmMySQLHelp& TMySqlHelpService::Window()
{
    if (!FWindow)
        FWindow.reset(CreateWindow());
    return *FWindow;
}

// Makes a separate window on each call and does not keep it: the caller owns it, or AOwner when
// one is given.
TfmMySQLHelp* TMySqlHelpService::CreateWindow(QWidget* AOwner) const
{
    return new TfmMySQLHelp(FOptions, AOwner);
}

void TMySqlHelpService::Show(const QString& AKeyword)
{
    TfmMySQLHelp& window = Window();
    window.SetKeyword(AKeyword);
    window.ExecuteMod();
}

void RegisterMySqlHelp(TUiServices& AUi)
{
    (void)AUi;
    static std::unique_ptr<TMySqlHelpService> service;
    service = std::make_unique<TMySqlHelpService>();
    // Frees the service and its window while the application still exists; the static pointer by
    // itself would be destroyed only after main has ended.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { service.reset(); });
    // The screenshot steps keep this plain pointer, so they may run only as long as this service
    // exists, at the latest until the application quits.
    TMySqlHelpService* registered = service.get();
    // Over the main window, as F1 shows it.
    const auto picture = [registered](TfmMain& AMain, const QString& AKeyword) -> QWidget* {
        TfmMySQLHelp* window = registered->CreateWindow(&AMain);
        window->SetKeyword(AKeyword);
        // The picture is shown without ExecuteMod, so the page has to be chosen here, after the
        // keyword is set.
        window->ShowKeywordPage();
        // Set before show, since a change of modality has no effect on a window that is already
        // visible.
        window->setWindowModality(Qt::NonModal);
        window->resize(780, 560);
        window->show();
        FreeAfterScreenshot(window);
        return window;
    };
    AddScreenshotStep(QStringLiteral("sql-help-contents"),
        [picture](TfmMain& AMain) { return picture(AMain, QString()); });
    AddScreenshotStep(QStringLiteral("sql-help-index"),
        [picture](TfmMain& AMain) { return picture(AMain, QStringLiteral("SELECT")); });
}

}  // namespace tb
