/*
 * Builds the raw table editor window: a filterable list of the database's tables on the left and
 * one tab per opened table on the right. Opening a list row creates a TRawTableFrame, or brings
 * forward the tab that already carries that table's name. The toolbar and menu commands are named
 * actions made by MakeAction, which traps exceptions and then calls UpdateActions, so command
 * state follows the active frame, its pending changes and the user's rights. Record commands work
 * on the active frame's rows. At the end, the window is registered as a main command, as a table
 * opener and in the screenshot tour.
 */
#include "sqltools/ui/RawTablesEditForm.h"

#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/TbCore.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TextUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/ConnectionInfoBase.h"
#include "model/StoreConnection.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ManagerSettings.h"
#include "sqltools/RawTableRows.h"
#include "sqltools/ui/CellEditors.h"
#include "sqltools/ui/FieldEditor.h"
#include "sqltools/ui/RawTableFrame.h"
#include "ui/FrameRawHtmlEditor.h"
#include "ui/GridExport.h"
#include "ui/SharedChild.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QSortFilterProxyModel>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kRawTablesCaption = QStringLiteral("Raw Table Editor");
// Prefix of the settings keys that the constructor reads and SaveState writes. Changing it makes
// the window forget its stored layout.
const QString kRawTablesSection = QStringLiteral("RawTablesEditForm");
const QString kRawTablesListCaption = QStringLiteral("List tables in \"%1\"");

// One entry of the "Script to Clipboard" menu. The name becomes the action's object name, and the
// kind is what CopyScript hands to the script builder.
struct TRawScriptAction {
    const char* name;
    const char* caption;
    TRawScriptKind kind;
};

const TRawScriptAction kRawScriptActions[] = {
    {"acScriptName", "Name", TRawScriptKind::Name},
    {"acScriptCreate", "Create", TRawScriptKind::Create},
    {"acScriptAlter", "Alter", TRawScriptKind::Alter},
    {"acScriptDrop", "Drop", TRawScriptKind::Drop},
    {"acScriptSelect", "Select", TRawScriptKind::Select},
    {"acScriptInsert", "Insert", TRawScriptKind::Insert},
    {"acScriptUpdate", "Update", TRawScriptKind::Update},
    {"acScriptDelete", "Delete", TRawScriptKind::Delete},
};

// The grid toggles, each applied to the data grid of every tab.
struct TRawGridToggle {
    // Object name of the action. ApplyGridToggles looks the same names up as literals, so a rename
    // has to be made in both places.
    const char* name;
    const char* caption;
    const char* key;  // under the window's settings section
};

const TRawGridToggle kRawGridToggles[] = {
    {"AutoWidthAC", "Column Auto Width", "ColumnAutoWidth"},
    {"GroupBoxAC", "Group Box", "GroupBox"},
    {"FilterRowAC", "Filter Row", "FilterRow"},
};

// A round marker of that colour for a tab.
QIcon RawTabMarker(const QColor& AColor)
{
    // The circle covers 1.5 to 12.5 of the 14 pixels in both directions. Its outline is one pixel
    // wide and so reaches from 1 to 13, which keeps it from being cut off at the edge.
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined contents, so the corners around the circle have to be cleared
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(AColor.darker(150));
    painter.setBrush(AColor);
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

// A LIKE pattern of the filter row as an anchored, case-blind expression.
QRegularExpression RawTablesFilterExpression(const QString& APattern)
{
    // Built character by character so that regular expression signs in the pattern stay literal.
    // For example "oc_pro%" becomes "oc.pro.*", which matches "oc_product" and "OC_Product" but
    // not "my_oc_product", because the anchoring makes the pattern cover the whole name.
    QString re;
    for (const QChar c : APattern) {
        if (c == u'%')
            re += QStringLiteral(".*");
        else if (c == u'_')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(
        QRegularExpression::anchoredPattern(re), QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

TRawTablesEditForm::TRawTablesEditForm(QWidget* AOwner)
    : TConnectionInfoMdiChild(AOwner, kRawTablesCaption)
{
    // The right to view is checked before any widget is built, so a refusal raised here ends the
    // construction early. The registered access methods decide if there are some, otherwise the
    // general view right does.
    if (const auto methods = RawTableEditorMethods())
        methods->RaiseAccessDeniedExceptionIfAccessNotGranted();
    else
        CheckAccessGranted(kRawTableViewRight);
    setObjectName(QStringLiteral("RawTablesEditForm"));
    setWindowTitle(kRawTablesCaption);

    auto* bar = addToolBar(QStringLiteral("Raw tables"));
    bar->setObjectName(QStringLiteral("RawTablesBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Loads the active tab again through the same call that filled it when it was opened, with the
    // table name and base table flag the frame itself remembers.
    bar->addAction(MakeAction("RefreshActiveTableAC", QStringLiteral("Refresh"), {}, [this] {
        if (TRawTableFrame* frame = ActiveFrame())
            frame->FillColumns(frame->FrameTableName(), frame->IsBaseTable());
    }));
    bar->addSeparator();
    bar->addAction(MakeAction("AddRecordToActiveTableAC", QStringLiteral("Add"),
        QStringLiteral("Add record"), [this] { AddRecord(); }));
    bar->addAction(MakeAction("DeleteRecordFromActiveTableAC", QStringLiteral("Delete"),
        QStringLiteral("Delete selected record(s)"), [this] { DeleteRecords(); }));
    bar->addSeparator();
    bar->addAction(MakeAction("ApplyChangesForActiveTableAC", QStringLiteral("Apply"),
        QStringLiteral("Apply changes"), [this] { ApplyChanges(); }));
    bar->addAction(MakeAction("CancelChangesForActiveTableAC", QStringLiteral("Cancel"),
        QStringLiteral("Cancel changes"), [this] { CancelChanges(); }));
    bar->addAction(MakeAction(
        "acCloneRow", QStringLiteral("Clone Focused Row"), {}, [this] { CloneFocusedRow(); }));
    bar->addSeparator();
    bar->addAction(MakeAction("ApplyBestFitAC", QStringLiteral("Apply best fit"),
        QStringLiteral("Adjust Column Widths"), [this] {
            if (TRawTableFrame* frame = ActiveFrame())
                frame->TableGridDBTableView1()->ApplyBestFit();
        }));
    QSettings toggles;
    for (const TRawGridToggle& toggle : kRawGridToggles) {
        // Switching one toggle applies the state of the three toggles to the open tabs, so the
        // handler does not need to know which one was clicked.
        QAction* action = MakeAction(toggle.name, QLatin1String(toggle.caption), {}, [this] {
            for (int i = 0; i < FTabs->count(); ++i)
                if (auto* frame = qobject_cast<TRawTableFrame*>(FTabs->widget(i)))
                    ApplyGridToggles(*frame);
        });
        action->setCheckable(true);
        // setChecked emits toggled but not triggered, and the handler hangs on triggered.
        // Restoring the stored state therefore does not run it, which matters because FTabs has
        // not been created at this point.
        action->setChecked(
            toggles.value(kRawTablesSection + u'/' + QLatin1String(toggle.key), false).toBool());
        bar->addAction(action);
    }
    bar->addSeparator();
    bar->addAction(MakeAction(
        "ExportToHtmlAC", QStringLiteral("Export to HTML"), {}, [this] { ExportActive(true); }));
    bar->addAction(MakeAction(
        "ExportToExcelAC", QStringLiteral("Export to Excel"), {}, [this] { ExportActive(false); }));
    bar->addSeparator();
    bar->addAction(
        MakeAction("EditAsHTMLAC", QStringLiteral("Edit as HTML"), {}, [this] { EditAsHtml(); }));
    bar->addAction(MakeAction("acSerialize", QStringLiteral("Edit as Serialized Data"), {},
        [this] { EditAsSerialized(); }));
    bar->addAction(MakeAction(
        "acReadJSON", QStringLiteral("Read as JSON Data"), {}, [this] { ReadAsJson(); }));
    // Not put on the toolbar. The tab bar's context menu picks these up by name further down, so
    // they have to exist before that code runs.
    MakeAction("acClosePage", QStringLiteral("Close Page"), {}, [this] { ClosePage(); });
    MakeAction("acCloseAllOtherPage", QStringLiteral("Close All Other Pages"), {},
        [this] { CloseAllOtherPages(); });
    const QColor markers[] = {QColor(220, 50, 47), QColor(38, 139, 210), QColor(133, 153, 0)};
    for (int i = 0; i < 3; ++i) {
        // The handler captures the icon by value, since this variable is gone long before the
        // action is triggered.
        const QIcon marker = RawTabMarker(markers[i]);
        // The names come out as acMarker1 to acMarker3, matching the literals used for the tab
        // menu. The temporary byte array lives until the end of the full expression, and
        // MakeAction copies the name into strings of its own, so passing the raw pointer is
        // enough.
        QAction* action = MakeAction(QStringLiteral("acMarker%1").arg(i + 1).toLatin1().constData(),
            QStringLiteral("Marker"), {}, [this, marker] {
                if (FTabs->currentIndex() >= 0)
                    FTabs->setTabIcon(FTabs->currentIndex(), marker);
            });
        action->setIcon(marker);
    }
    MakeAction("acMarkerClear", QStringLiteral("Clear Marker"), {}, [this] {
        if (FTabs->currentIndex() >= 0)
            FTabs->setTabIcon(FTabs->currentIndex(), QIcon());
    });
    QAction* prev =
        MakeAction("PrevPageAC", QStringLiteral("Previous Page"), {}, [this] { MovePage(-1); });
    // The shortcut context limits the keys to times when the focus is inside this window. The
    // action must also be added to the window itself, because a shortcut works through the widgets
    // its action belongs to.
    prev->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    prev->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(prev);
    QAction* next =
        MakeAction("NextPageAC", QStringLiteral("Next Page"), {}, [this] { MovePage(1); });
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    next->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(next);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("RawTableEditDock"));
    auto* left = new QWidget(splitter);
    left->setObjectName(QStringLiteral("TablesPanel"));
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    auto* listBar = new QToolBar(left);
    listBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    listBar->addAction(
        MakeAction("RefreshTablesAC", QStringLiteral("Refresh"), {}, [this] { RefreshTables(); }));
    listBar->addAction(MakeAction("acExportToExcelTableList", QStringLiteral("Export to Excel"),
        QStringLiteral("Export Table List To Excel file"), [this] { ExportTableList(); }));
    // Hiding the row also empties it, so that rows are not held back by a filter the user no
    // longer sees. The clearing reaches ApplyFilter through textChanged. The checked state has
    // already flipped when triggered arrives, so isChecked gives the new value.
    FFilterRowTable = MakeAction("acFilterRowTable", QStringLiteral("Filter Row"),
        QStringLiteral("Show (CTRL+F)/Hide (Esc) row filter"), [this] {
            FFilter->setVisible(FFilterRowTable->isChecked());
            if (!FFilterRowTable->isChecked())
                FFilter->clear();
        });
    FFilterRowTable->setCheckable(true);
    listBar->addAction(FFilterRowTable);
    auto* scripts = new QMenu(QStringLiteral("Script to Clipboard"), left);
    scripts->setObjectName(QStringLiteral("ScriptToClipboard"));
    for (const TRawScriptAction& script : kRawScriptActions) {
        // Copied out of the table entry so that the handler captures a plain value.
        const TRawScriptKind kind = script.kind;
        scripts->addAction(MakeAction(
            script.name, QLatin1String(script.caption), {}, [this, kind] { CopyScript(kind); }));
    }
    // A second row: the list is narrow.
    auto* listBar2 = new QToolBar(left);
    listBar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* scriptButton = new QToolButton(listBar2);
    scriptButton->setText(scripts->title());
    scriptButton->setMenu(scripts);
    scriptButton->setPopupMode(QToolButton::InstantPopup);
    listBar2->addWidget(scriptButton);
    listBar2->addAction(MakeAction("AddToFavoritesAC", QStringLiteral("Add table to Favorites"),
        QStringLiteral("Add to Favorites"), [this] { AddToFavorites(); }));
    leftLayout->addWidget(listBar);
    leftLayout->addWidget(listBar2);
    FFilter = new QLineEdit(left);
    FFilter->setObjectName(QStringLiteral("TableFilterRow"));
    FFilter->setPlaceholderText(QStringLiteral("Filter"));
    FFilter->hide();
    leftLayout->addWidget(FFilter);
    FList = new QTableView(left);
    FList->setObjectName(QStringLiteral("TableListGrid"));
    // Column 0 carries the table type, as an icon plus its text under Qt::UserRole, and column 1
    // carries the name. Code that reads the list relies on these positions.
    FListModel = new QStandardItemModel(0, 2, FList);
    FListFilter = new QSortFilterProxyModel(FList);
    FListFilter->setSourceModel(FListModel);
    FListFilter->setFilterKeyColumn(1);
    // The view sits on the filter model, so row numbers taken from FList are filtered rows and
    // have to be read through FListFilter, not through FListModel.
    FList->setModel(FListFilter);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FList->verticalHeader()->hide();
    FList->verticalHeader()->setDefaultSectionSize(FList->fontMetrics().height() + 6);
    FList->setShowGrid(false);
    FList->horizontalHeader()->setStretchLastSection(true);
    // With this policy Qt builds the context menu from the widget's own action list, in the order
    // of the addAction calls below. The actions are found by name, so they must have been made
    // before.
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FList->addAction(Action(QStringLiteral("RefreshTablesAC")));
    FList->addAction(Action(QStringLiteral("acExportToExcelTableList")));
    FList->addAction(FFilterRowTable);
    FList->addAction(scripts->menuAction());
    FList->addAction(Action(QStringLiteral("AddToFavoritesAC")));
    FList->installEventFilter(this);
    leftLayout->addWidget(FList, 1);
    FFooter = new QLabel(left);
    FFooter->setObjectName(QStringLiteral("TableListFooter"));
    leftLayout->addWidget(FFooter);
    FTabs = new QTabWidget(splitter);
    FTabs->setObjectName(QStringLiteral("TablesPageControl"));
    FTabs->setTabsClosable(true);
    FTabs->setMovable(true);
    FTabs->tabBar()->installEventFilter(this);
    FTabs->tabBar()->setContextMenuPolicy(Qt::ActionsContextMenu);
    FTabs->tabBar()->addAction(Action(QStringLiteral("acClosePage")));
    FPagesMenu = new QMenu(QStringLiteral("Pages"), this);
    FPagesMenu->setObjectName(QStringLiteral("PagesMenu"));
    // The menu is filled when it is about to open, so opening, closing or moving tabs needs no
    // upkeep of its entries.
    connect(FPagesMenu, &QMenu::aboutToShow, this, [this] { FillPagesMenu(); });
    FTabs->tabBar()->addAction(FPagesMenu->menuAction());
    FTabs->tabBar()->addAction(Action(QStringLiteral("acCloseAllOtherPage")));
    auto* markerSeparator = new QAction(this);
    markerSeparator->setSeparator(true);
    FTabs->tabBar()->addAction(markerSeparator);
    for (const char* marker : {"acMarker1", "acMarker2", "acMarker3", "acMarkerClear"})
        FTabs->tabBar()->addAction(Action(QLatin1String(marker)));
    splitter->addWidget(left);
    splitter->addWidget(FTabs);
    // Extra width gained by resizing the window goes to the tabs, while the list keeps its own.
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    // The list panel's width as it was left.
    QSettings settings;
    const int width =
        settings.value(kRawTablesSection + QStringLiteral("/TablesPanelWidth"), 300).toInt();
    // The splitter treats these as proportions of the room it has. A stored width of 300 gives 300
    // and 800, and one of 900 gives 900 and 400, since the tab side is not asked for with less
    // than 400.
    splitter->setSizes({width, std::max(400, 1100 - width)});
    // setChecked does not fire triggered, so the action's handler does not run here and the line
    // edit's visibility has to be set separately.
    FFilterRowTable->setChecked(
        settings.value(kRawTablesSection + QStringLiteral("/FilterRowTable"), false).toBool());
    FFilter->setVisible(FFilterRowTable->isChecked());

    // Double clicks do not pass through a MakeAction handler, so exceptions are caught here. Qt
    // does not support letting them escape from a slot.
    connect(FList, &QTableView::doubleClicked, this, [this] {
        try {
            OpenFocusedTable();
        } catch (const std::exception& e) {
            ShowMessageError(ExceptionText(e));
        }
    });
    connect(FFilter, &QLineEdit::textEdited, this, [this](const QString& AText) {
        // Typing into the empty filter searches anywhere in the names.
        if (!AText.trimmed().isEmpty() && !AText.startsWith(u'%')) {
            // setText emits textChanged but not textEdited, so this handler does not call itself
            // again. Typing "o" turns the text into "%o", and the next key gives "%or", which
            // already begins with the sign and is left as it is. setText replaces the whole text,
            // hence the explicit cursor position at the end.
            FFilter->setText(u'%' + AText);
            FFilter->setCursorPosition(static_cast<int>(FFilter->text().size()));
        }
        ApplyFilter();
    });
    // Covers changes made by code as well, such as clear() when the filter row is hidden, for
    // which textEdited is not emitted.
    connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(FTabs, &QTabWidget::currentChanged, this, [this] { UpdateActions(); });
    connect(FTabs, &QTabWidget::tabCloseRequested, this, [this](int AIndex) {
        // ClosePage works on the current tab, so the one whose close button was clicked has to
        // become current first.
        FTabs->setCurrentIndex(AIndex);
        ClosePage();
    });
    // A view gets a new selection model whenever setModel is called, so this connection has to
    // come after it. Setting another model later would leave the handler on the old one.
    connect(FList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { UpdateActions(); });
}

TRawTablesEditForm::~TRawTablesEditForm() = default;

// Creates an action owned by the window and findable by AName through Action(). The handler runs
// inside a try block: a standard exception is logged under the action's name and shown to the
// user, so handlers may simply throw. UpdateActions follows in both cases, because a handler that
// failed halfway may still have changed rows or tabs.
QAction* TRawTablesEditForm::MakeAction(const char* AName, const QString& ACaption,
    const QString& AHint, std::function<void()> AHandler)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QLatin1String(AName));
    if (!AHint.isEmpty())
        action->setToolTip(AHint);
    const QString context = QStringLiteral("TRawTablesEditForm.") + QLatin1String(AName);
    connect(action, &QAction::triggered, this, [this, AHandler = std::move(AHandler), context] {
        try {
            AHandler();
        } catch (const std::exception& e) {
            LogException(e, context);
            ShowMessageError(ExceptionText(e));
        }
        UpdateActions();
    });
    return action;
}

// Searches the window's children by object name and returns null when nothing matches. The name is
// compared at run time, so a misspelt literal is not noticed by the compiler.
QAction* TRawTablesEditForm::Action(const QString& AName) const
{
    return findChild<QAction*>(AName);
}

// Prefers the main data connection of the registered data methods and falls back to the one behind
// the window's connection info. If neither exists it throws, so callers get a usable reference
// without testing for null.
TMySqlConnection& TRawTablesEditForm::Connection() const
{
    const auto methods = DataRelatedMethods();
    TMySqlConnection* connection = methods ? methods->GetMainDataConnection() : nullptr;
    if (!connection && ci() && ci()->smc())
        connection = &ci()->smc()->Connection();
    if (!connection)
        throw EProgrammingError(QStringLiteral("The raw table editor needs the main connection"));
    return *connection;
}

// Brings the window in line with a changed connection or changed rights: it closes itself when
// viewing is no longer granted, and otherwise drops the tabs and reads the list anew.
void TRawTablesEditForm::ReinitChildForm()
{
    TConnectionInfoMdiChild::ReinitChildForm();
    if (const auto methods = RawTableEditorMethods(); methods && !methods->ViewAccessIsGranted()) {
        // Queued, so the window closes from the event loop after this call has returned and not
        // while its caller is still working with it.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    while (FTabs->count() > 0) {
        QWidget* page = FTabs->widget(FTabs->count() - 1);
        // removeTab only takes the page out of the widget and does not delete it, so the page is
        // freed by hand. The open frames were given the connection that was current when they were
        // created, which is why they are not kept.
        FTabs->removeTab(FTabs->count() - 1);
        delete page;
    }
    try {
        RefreshTables();
    } catch (const std::exception& e) {
        // Logged without a message box, since no user command started this refresh.
        LogException(e, QStringLiteral("TRawTablesEditForm.ReinitChildForm"));
    }
}

QString TRawTablesEditForm::NameCaption() const
{
    return kRawTablesListCaption.arg(FDatabase);
}

// Reads the table names, and their types where the server can report them, then rebuilds the list
// and puts the cursor back on the table it was on. Throws when there is no connection or the query
// fails.
void TRawTablesEditForm::RefreshTables()
{
    TMySqlConnection& connection = Connection();
    // Remembered by name, because the row number may mean another table once the list has been
    // rebuilt.
    const QString current = FList->currentIndex().isValid()
        ? FListFilter->data(FListFilter->index(FList->currentIndex().row(), 1)).toString()
        : QString();
    FHasTypeColumn = ServerHasFullTables(connection.serverVersion());
    // Runs before the model is cleared, so a failing query leaves the previous rows on show.
    const auto result = connection.query(
        FHasTypeColumn ? QStringLiteral("SHOW FULL TABLES") : QStringLiteral("SHOW TABLES"));
    FDatabase = connection.options().database;
    // clear() removes the columns and headers along with the rows, so both are set up again. The
    // caption also has to follow FDatabase, which may have changed just above.
    FListModel->clear();
    FListModel->setColumnCount(2);
    FListModel->setHorizontalHeaderLabels({QString(), NameCaption()});
    const QIcon table = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon view = style()->standardIcon(QStyle::SP_FileLinkIcon);
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        auto* type = new QStandardItem;
        if (FHasTypeColumn && result->columnCount() > 1) {
            const QString kind = result->text(row, 1);
            // The raw type text is kept for OpenFocusedTable and the list export. Types other than
            // "BASE TABLE", for instance "VIEW", get the link icon.
            type->setData(kind, Qt::UserRole);
            type->setIcon(kind.toLower() == u"base table" ? table : view);
            type->setToolTip(kind);
        }
        FListModel->appendRow({type, new QStandardItem(result->text(row, 0))});
    }
    // Sorts the source model by name. The filter model has no sorting of its own and shows its
    // rows in this order.
    FListModel->sort(1);
    FList->setColumnHidden(0, !FHasTypeColumn);
    FList->setColumnWidth(0, 26);
    // Counts what the server returned, so the number stays the same while a filter hides part of
    // the list.
    FFooter->setText(QStringLiteral("%1 tables").arg(IntToStrThousands(result->rowCount())));
    if (!current.isEmpty()) {
        // Searched in the filtered rows. If the table has been dropped or the filter hides it, the
        // list is left without the former cursor.
        for (int row = 0; row < FListFilter->rowCount(); ++row) {
            if (FListFilter->data(FListFilter->index(row, 1)).toString() == current)
                FList->setCurrentIndex(FListFilter->index(row, 1));
        }
    }
    UpdateActions();
}

void TRawTablesEditForm::ApplyFilter()
{
    // An empty expression accepts every row, so blank text and a lone "%" switch the filtering
    // off. Surrounding blanks are not part of the pattern.
    const QString text = FFilter->text().trimmed();
    if (text.isEmpty() || text == u"%")
        FListFilter->setFilterRegularExpression(QRegularExpression());
    else
        FListFilter->setFilterRegularExpression(RawTablesFilterExpression(text));
}

// Adds the keys of the table list and the mouse handling of the tab bar. The null tests matter
// because events can arrive while the constructor is still creating the widgets. Returning true
// swallows an event, and whatever is not handled goes on to the base class.
bool TRawTablesEditForm::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (FList && FFilterRowTable && AWatched == FList && AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            try {
                OpenFocusedTable();
            } catch (const std::exception& e) {
                ShowMessageError(ExceptionText(e));
            }
            return true;
        }
        if (key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            // The action and the line edit are set separately, because setChecked does not run the
            // action's handler.
            FFilterRowTable->setChecked(true);
            FFilter->show();
            FFilter->setFocus();
            return true;
        }
        // Escape is taken only while the filter row is switched on. Otherwise it passes through to
        // the normal handling.
        if (key->key() == Qt::Key_Escape && FFilterRowTable->isChecked()) {
            FFilterRowTable->setChecked(false);
            FFilter->clear();
            FFilter->hide();
            return true;
        }
    }
    if (FTabs && AWatched == FTabs->tabBar() && AEvent->type() == QEvent::MouseButtonPress) {
        // The tab's menu acts on the tab under the cursor.
        const auto* mouse = static_cast<QMouseEvent*>(AEvent);
        if (mouse->button() == Qt::RightButton) {
            const int index = FTabs->tabBar()->tabAt(mouse->position().toPoint());
            // The event is not swallowed. The tab bar still gets the press, and the menu's
            // commands, which work on the current tab, find the right one.
            if (index >= 0)
                FTabs->setCurrentIndex(index);
        }
    }
    if (FTabs && AWatched == FTabs->tabBar() && AEvent->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(AEvent);
        if (mouse->button() == Qt::MiddleButton) {
            const int index = FTabs->tabBar()->tabAt(mouse->position().toPoint());
            if (index >= 0) {
                FTabs->setCurrentIndex(index);
                ClosePage();
                // Swallowed, because the tab this release belonged to no longer exists. A middle
                // click beside the tabs gives index -1 and passes through.
                return true;
            }
        }
    }
    return TConnectionInfoMdiChild::eventFilter(AWatched, AEvent);
}

// Opens the table under the list's cursor in a new tab, or switches to its tab if it has one. Does
// nothing without a current row. An error while loading is passed on to the caller after the
// half-made tab has been removed.
void TRawTablesEditForm::OpenFocusedTable()
{
    const QModelIndex current = FList->currentIndex();
    if (!current.isValid())
        return;
    const QString name = FListFilter->data(FListFilter->index(current.row(), 1)).toString();
    const QString type =
        FListFilter->data(FListFilter->index(current.row(), 0), Qt::UserRole).toString();
    // Without a type column, or with a blank type, the entry counts as a base table. With a type,
    // only "BASE TABLE" in whatever case does, so "VIEW" gives false.
    const bool baseTable = !FHasTypeColumn || type.isEmpty() || type.toLower() == u"base table";
    if (TRawTableFrame* frame = FrameOf(name)) {
        FTabs->setCurrentWidget(frame);
        return;
    }
    auto* frame = new TRawTableFrame(Connection(), QStringLiteral("RawTableFrame_") + name, FTabs);
    // A new frame takes over the toggles at once, since their handlers run only when one is
    // clicked.
    ApplyGridToggles(*frame);
    const int index = FTabs->addTab(frame, name);
    frame->Switch_To_DataTS();
    try {
        frame->FillColumns(name, baseTable);
    } catch (...) {
        // Detaching the page does not free it, so both steps are needed to leave the window as it
        // was before the attempt.
        FTabs->removeTab(index);
        delete frame;
        throw;
    }
    QTableView* grid = frame->TableGridDBTableView1();
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(Action(QStringLiteral("ExportToHtmlAC")));
    grid->addAction(Action(QStringLiteral("ExportToExcelAC")));
    connect(frame, &TRawTableFrame::rowsChanged, this, [this] { UpdateActions(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { UpdateActions(); });
    // The focused row may lie outside the rows the table view is told of.
    connect(frame->TableGridDBTableView1(), &TTbGridDBTableView::focusedRowChanged, this,
        [this] { UpdateActions(); });
    FTabs->setCurrentIndex(index);
    // Called directly because the first tab becomes current as soon as it is added.
    // setCurrentIndex then changes nothing and emits no signal, while the state computed at that
    // moment dates from before the rows were loaded.
    UpdateActions();
}

// Compares names exactly, including case, and looks only at rows the current filter lets through.
// Returns false when none matches; errors from opening the table reach the caller.
bool TRawTablesEditForm::OpenRawTable(const QString& ATable)
{
    for (int row = 0; row < FListFilter->rowCount(); ++row) {
        if (FListFilter->data(FListFilter->index(row, 1)).toString() == ATable) {
            FList->setCurrentIndex(FListFilter->index(row, 1));
            OpenFocusedTable();
            return true;
        }
    }
    return false;
}

TRawTableFrame* TRawTablesEditForm::ActiveFrame() const
{
    return qobject_cast<TRawTableFrame*>(FTabs->currentWidget());
}

// The tab's text serves as the key, so it has to stay the bare table name. Decorating it would
// make OpenFocusedTable open the same table twice, which is why markers are icons.
TRawTableFrame* TRawTablesEditForm::FrameOf(const QString& ATable) const
{
    for (int i = 0; i < FTabs->count(); ++i) {
        if (FTabs->tabText(i) == ATable)
            return qobject_cast<TRawTableFrame*>(FTabs->widget(i));
    }
    return nullptr;
}

int TRawTablesEditForm::TabCount() const
{
    return FTabs->count();
}

// Names for the scripts, with the cursor row first and the other selected rows after it. With the
// cursor on row 4 and rows 2, 4 and 6 selected, row 4 comes first and is not repeated. The cursor
// row counts even when it is not selected, and without either the list is empty.
QStringList TRawTablesEditForm::SelectedTables() const
{
    QList<int> rows;
    if (FList->currentIndex().isValid())
        rows << FList->currentIndex().row();
    for (const QModelIndex& index : FList->selectionModel()->selectedRows(1))
        if (!rows.contains(index.row()))
            rows << index.row();
    QStringList names;
    for (int row : rows)
        names << FListFilter->data(FListFilter->index(row, 1)).toString();
    return names;
}

void TRawTablesEditForm::CopyScript(TRawScriptKind AKind)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString text;
    try {
        text = BuildRawTableScripts(Connection(), AKind, SelectedTables());
    } catch (...) {
        // Override cursors are stacked, so the one set above has to be taken off on the failing
        // path too, or the wait cursor would remain. The clipboard is only written after the
        // scripts were built completely.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    QGuiApplication::clipboard()->setText(text);
}

void TRawTablesEditForm::AddToFavorites()
{
    const QModelIndex current = FList->currentIndex();
    // The user is asked only when there is a table to add. The name is read afterwards and handed
    // to the main window, if there is one.
    if (!current.isValid() || !UiServicesOf(this).Questions().ConfirmFavorites(true))
        return;
    const QString name = FListFilter->data(FListFilter->index(current.row(), 1)).toString();
    if (TTbCore* core = TbCore())
        if (auto* main = qobject_cast<TfmMain*>(core->MainForm()))
            main->AddTableToFavorites(name);
}

void TRawTablesEditForm::AddRecord()
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame)
        return;
    // Checked again although UpdateActions disables the button, because the right is what counts
    // at the moment of the change. The same holds for deleting and cloning.
    CheckAccessGranted(kRawTableRight);
    frame->Switch_To_DataTS();
    const qsizetype row = frame->Rows().AppendRow();
    // AppendRow returns the new row's index, which puts the cursor on it ready for input.
    frame->TableGridDBTableView1()->SetFocusedRow(static_cast<int>(row));
}

void TRawTablesEditForm::DeleteRecords()
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame)
        return;
    CheckAccessGranted(kRawTableRight);
    frame->Switch_To_DataTS();
    // Selected rows take precedence, and the focused row stands in only when nothing is selected.
    // With rows 3 and 5 selected and the focus on 8, the question is about two rows and row 8
    // stays.
    QList<int> rows = frame->TableGridDBTableView1()->SelectedRows();
    if (rows.isEmpty() && frame->TableGridDBTableView1()->HasFocusedRow())
        rows << frame->TableGridDBTableView1()->FocusedRow();
    if (rows.isEmpty()
        || !UiServicesOf(this).Questions().ConfirmDeleteRawRows(static_cast<int>(rows.size())))
        return;
    QList<qsizetype> list;
    for (int row : rows)
        list << row;
    // Passed on as one list. The indices were all taken from the same state of the grid, and
    // deleting one by one would shift those behind a removed row.
    frame->Rows().DeleteRows(list);
}

void TRawTablesEditForm::ApplyChanges()
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame)
        return;
    frame->Switch_To_DataTS();
    try {
        frame->Rows().ApplyChanges();
        frame->StatusLabel()->hide();
    } catch (const std::exception& e) {
        // What failed stays in edit state; the tab says why.
        frame->StatusLabel()->setText(ExceptionText(e));
        frame->StatusLabel()->show();
        // Rethrown so that the action's wrapper also logs the error and shows it. The status label
        // stays visible until a later apply succeeds.
        throw;
    }
}

void TRawTablesEditForm::CancelChanges()
{
    if (TRawTableFrame* frame = ActiveFrame())
        frame->Rows().CancelChanges();
}

void TRawTablesEditForm::CloneFocusedRow()
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame)
        return;
    CheckAccessGranted(kRawTableRight);
    frame->Switch_To_DataTS();
    TTbGridDBTableView* grid = frame->TableGridDBTableView1();
    const int focused = grid->FocusedRow();
    if (focused < 0 || !UiServicesOf(this).Questions().ConfirmCloneRow())
        return;
    const qsizetype row = frame->Rows().CloneRow(focused);
    // DeleteRecords prefers the selection to the focus, so a selection left on the source row
    // could still be what a following delete acts on.
    grid->ClearSelection();
    grid->SetFocusedRow(static_cast<int>(row));
}

// Tells whether the focused cell can go into one of the text editors: the user may modify, the
// frame is a writable table, and the field is one of the four string or memo types. UpdateActions
// uses it for the buttons and EditFocusedCell as its guard.
bool TRawTablesEditForm::FocusedCellIsText() const
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame || !AccessGranted(kRawTableRight) || frame->ReadOnly()
        || !frame->Rows().IsTableMode())
        return false;
    const TTbGridDBTableView* grid = frame->TableGridDBTableView1();
    if (grid->FocusedRow() < 0 || grid->FocusedColumn() < 0)
        return false;
    const TTbGridColumn* column = grid->Column(grid->FocusedColumn());
    // Looked up by field name, because a column's position in the grid need not be the field's
    // position in the row. A column without a matching field gives -1.
    const int field = column ? frame->Rows().Fields().indexOf(column->fieldName()) : -1;
    if (field < 0)
        return false;
    const TFieldType type = frame->Rows().Fields().at(field).dataType();
    return type == ftString || type == ftWideString || type == ftMemo || type == ftWideMemo;
}

void TRawTablesEditForm::EditAsHtml()
{
    EditFocusedCell(TRawCellEditor::Html);
}

// Shared path of the HTML, serialized and JSON editors. The chosen one works on a copy of the
// cell's text and reports whether it was changed; only then is the text written back through the
// grid's model.
void TRawTablesEditForm::EditFocusedCell(TRawCellEditor AEditor)
{
    if (!FocusedCellIsText())
        return;
    TRawTableFrame* frame = ActiveFrame();
    TTbGridDBTableView* grid = frame->TableGridDBTableView1();
    const int row = grid->FocusedRow();
    // FocusedCellIsText has just confirmed that a row, a column and its field exist, so the column
    // pointer needs no further test. Row and field are noted before the dialog runs, so the result
    // goes to the cell it came from.
    const QString field = grid->Column(grid->FocusedColumn())->fieldName();
    // A null value turns into empty text here. It stays null as long as the editor reports no
    // change.
    QString text = frame->Rows().CellValue(row, frame->Rows().Fields().indexOf(field)).toString();
    bool changed = false;
    switch (AEditor) {
    case TRawCellEditor::Html:
        changed = TfmBaseHtmlEditor::RunForString(text, false, nullptr, this);
        break;
    case TRawCellEditor::Serialized:
        changed = ExecuteSerializeEditor(this, text);
        break;
    case TRawCellEditor::Json:
        changed = ExecuteJSONEditor(this, text);
        break;
    }
    if (!changed)
        return;
    QString error;
    // The model reports a refused value by returning false with a reason, which is turned into an
    // exception so that the action's wrapper shows it.
    if (!grid->gridModel().setValue(row, field, text, &error))
        throw Exception(error);
}

void TRawTablesEditForm::EditAsSerialized()
{
    EditFocusedCell(TRawCellEditor::Serialized);
}

void TRawTablesEditForm::ReadAsJson()
{
    EditFocusedCell(TRawCellEditor::Json);
}

// Exports the active tab's grid as HTML or as an Excel workbook. A given file name skips the save
// dialog, and an empty answer from the dialog cancels the export.
void TRawTablesEditForm::ExportActive(bool AHtml, const QString& AFileName)
{
    TRawTableFrame* frame = ActiveFrame();
    if (!frame)
        return;
    const TGridExportFormat format = AHtml ? TGridExportFormat::Html : TGridExportFormat::Xlsx;
    QString file = AFileName;
    if (file.isEmpty())
        file = UiServicesOf(this).Questions().PickSaveFile(this, QStringLiteral("Export"),
            frame->FrameTableName() + u'.' + GridExportExtension(format),
            GridExportQtFilter(format));
    if (file.isEmpty())
        return;
    try {
        ExportGridView(*frame->TableGridDBTableView1(), file, format);
    } catch (const std::exception& e) {
        LogException(e,
            AHtml ? QStringLiteral("TRawTablesEditForm.dxBarButton1Click()")
                  : QStringLiteral("TRawTablesEditForm.dxBarButton2Click()"));
    }
}

// Exports the list as it stands, so only rows that pass the filter are written, in the order
// shown. Unlike in ExportActive, an error here reaches the caller.
void TRawTablesEditForm::ExportTableList(const QString& AFileName)
{
    QString file = AFileName;
    if (file.isEmpty())
        file = UiServicesOf(this).Questions().PickSaveFile(this, QStringLiteral("Export"),
            FDatabase + QStringLiteral(".xlsx"), GridExportQtFilter(TGridExportFormat::Xlsx));
    if (file.isEmpty())
        return;
    // The list through a grid view of its own, so the export is the grids' one.
    TMemDataSet rows;
    for (const char* name : {"Type", "Name"}) {
        TDataFieldDef def;
        def.name = QLatin1String(name);
        def.dataType = ftString;
        // MySQL limits table names to 64 characters, so this size has room to spare.
        def.size = 255;
        rows.addFieldDef(def);
    }
    rows.open();
    for (int row = 0; row < FListFilter->rowCount(); ++row)
        rows.appendRecord({FListFilter->data(FListFilter->index(row, 0), Qt::UserRole),
            FListFilter->data(FListFilter->index(row, 1))});
    // The order of these locals matters: they are destroyed in reverse, the view first, then the
    // source, then the data set, so none of them outlives what it points to.
    TDataSetRowSource source(&rows);
    TTbGridDBTableView view;
    view.setDataSource(&source);
    view.AddColumn(QStringLiteral("Type"))->setCaption(QStringLiteral("Type"));
    view.AddColumn(QStringLiteral("Name"))->setCaption(NameCaption());
    // The rows were filled before the source was attached, and the grid model loads them here,
    // ahead of the export.
    view.gridModel().reload();
    ExportGridView(view, file, TGridExportFormat::Xlsx);
    view.setDataSource(nullptr);
}

void TRawTablesEditForm::ClosePage()
{
    const int index = FTabs->currentIndex();
    if (index < 0)
        return;
    QWidget* page = FTabs->widget(index);
    // Taking the page out can make another tab current, which runs UpdateActions. That happens
    // before the page is deleted, so it sees the remaining tab, or a null frame after the last
    // one.
    FTabs->removeTab(index);
    delete page;
}

void TRawTablesEditForm::CloseAllOtherPages()
{
    QWidget* keep = FTabs->currentWidget();
    // Runs backwards, because removing a tab shifts the ones behind it. With four tabs and the
    // second kept, 3 and 2 go, 1 is skipped and 0 goes, each index still meaning the tab it meant
    // at the start.
    for (int i = FTabs->count() - 1; i >= 0; --i) {
        QWidget* page = FTabs->widget(i);
        if (page == keep)
            continue;
        FTabs->removeTab(i);
        delete page;
    }
}

void TRawTablesEditForm::FillPagesMenu()
{
    FPagesMenu->clear();
    QStringList captions;
    for (int i = 0; i < FTabs->count(); ++i)
        captions << FTabs->tabText(i);
    // The menu is alphabetical and so does not follow the order of the tabs.
    captions.sort();
    captions.removeDuplicates();
    const QString active = FTabs->currentIndex() >= 0
        ? FTabs->tabText(FTabs->currentIndex()).trimmed().toLower()
        : QString();
    for (const QString& caption : captions) {
        QAction* item = FPagesMenu->addAction(caption);
        item->setCheckable(true);
        item->setChecked(caption.trimmed().toLower() == active);
        // The entry remembers the caption and not an index, since the menu is sorted differently
        // and the tabs can be dragged. The tab is looked up when the entry is chosen.
        connect(item, &QAction::triggered, this, [this, caption] {
            for (int i = 0; i < FTabs->count(); ++i) {
                if (FTabs->tabText(i) == caption) {
                    FTabs->setCurrentIndex(i);
                    return;
                }
            }
        });
    }
}

// Copies the three toggle states to one frame. The actions are used without a null test, so they
// must have been created under exactly these names before the first frame is opened.
void TRawTablesEditForm::ApplyGridToggles(TRawTableFrame& AFrame) const
{
    AFrame.SetColumnAutoWidth(Action(QStringLiteral("AutoWidthAC"))->isChecked());
    AFrame.SetGroupBoxVisible(Action(QStringLiteral("GroupBoxAC"))->isChecked());
    AFrame.SetFilterRowVisible(Action(QStringLiteral("FilterRowAC"))->isChecked());
}

void TRawTablesEditForm::MovePage(int AStep)
{
    const int count = FTabs->count();
    if (count < 2)
        return;
    // Wraps around at both ends. With three tabs, going back from the first gives (0 - 1 + 3) % 3
    // = 2 and going on from the last gives (2 + 1 + 3) % 3 = 0. Adding the count keeps the left
    // side from going negative.
    FTabs->setCurrentIndex((FTabs->currentIndex() + AStep + count) % count);
}

// Single place where commands are enabled or disabled. It runs after each MakeAction handler, on
// tab, selection and focus changes, and when a frame reports changed rows. It copes with there
// being no active frame, but the list model and the tabs must exist.
void TRawTablesEditForm::UpdateActions()
{
    TRawTableFrame* frame = ActiveFrame();
    const bool modify = AccessGranted(kRawTableRight);
    // Says whether the frame itself takes changes, while the user's right is kept apart in modify.
    // Changing rows needs both.
    const bool writable = frame && !frame->ReadOnly() && frame->Rows().IsTableMode();
    const bool pending = frame && frame->Rows().HasPendingChanges();
    const bool hasRows = frame && frame->Rows().RowCount() > 0;
    // Skips names without an action. Where a frame pointer is passed as the state, it simply means
    // that a tab is open.
    const auto set = [this](const char* AName, bool AOn) {
        if (QAction* action = Action(QLatin1String(AName)))
            action->setEnabled(AOn);
    };
    set("acExportToExcelTableList", FListModel->rowCount() > 0);
    set("AddToFavoritesAC", FListModel->rowCount() > 0 && TbCore() && TbCore()->MainForm());
    set("RefreshActiveTableAC", frame);
    set("AddRecordToActiveTableAC", writable && modify);
    set("DeleteRecordFromActiveTableAC", writable && modify && hasRows);
    set("ApplyChangesForActiveTableAC", pending);
    set("CancelChangesForActiveTableAC", pending);
    set("acCloneRow", writable && modify && hasRows);
    set("ApplyBestFitAC", frame && !Action(QStringLiteral("AutoWidthAC"))->isChecked());
    for (const TRawGridToggle& toggle : kRawGridToggles)
        set(toggle.name, frame);
    set("acMarkerClear",
        FTabs->currentIndex() >= 0 && !FTabs->tabIcon(FTabs->currentIndex()).isNull());
    set("ExportToHtmlAC", frame);
    set("ExportToExcelAC", frame);
    const bool text = FocusedCellIsText();
    set("EditAsHTMLAC", text);
    set("acSerialize", text);
    set("acReadJSON", text);
    set("acCloseAllOtherPage", FTabs->count() > 1);
}

// Writes the list width and the toggles under the keys the constructor reads, so a key changed
// here must be changed there as well.
void TRawTablesEditForm::SaveState()
{
    QSettings settings;
    if (auto* splitter = qobject_cast<QSplitter*>(centralWidget()))
        settings.setValue(
            kRawTablesSection + QStringLiteral("/TablesPanelWidth"), splitter->sizes().value(0));
    settings.setValue(
        kRawTablesSection + QStringLiteral("/FilterRowTable"), FFilterRowTable->isChecked());
    for (const TRawGridToggle& toggle : kRawGridToggles)
        settings.setValue(kRawTablesSection + u'/' + QLatin1String(toggle.key),
            Action(QLatin1String(toggle.name))->isChecked());
}

void TRawTablesEditForm::closeEvent(QCloseEvent* AEvent)
{
    try {
        SaveState();
    } catch (...) {
        // The next window opens with the designed layout.
    }
    // The base class comes last, so the state is read from the widgets before the close is
    // processed.
    TConnectionInfoMdiChild::closeEvent(AEvent);
}

// Lets free functions, such as the tour steps below, reach the window's connection. Throws like
// Connection() when there is none.
TMySqlConnection& RawTablesConnectionOf(const TRawTablesEditForm& AWindow)
{
    return AWindow.Connection();
}

TRawTablesEditForm* ShowRawTablesEditForm(TUiServices& AUi)
{
    return ShowEntityWindowOf<TRawTablesEditForm>(AUi);
}

// Hooks the window into the program. The registered handlers hold AUi by reference, so it has to
// outlive them.
void RegisterRawTableEditor(TUiServices& AUi)
{
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowRawTableEditor"),
        GuardedWindowOpener(
            QStringLiteral("acShowRawTableEditor"), [&AUi] { ShowRawTablesEditForm(AUi); }));
    AUi.Commands().RegisterTableOpener([&AUi](const QString& ATable) {
        try {
            // A table missing from the list just leaves the window open, as the result is not
            // used. A refused right is shown to the user, while other errors are only logged.
            if (TRawTablesEditForm* window = ShowRawTablesEditForm(AUi))
                window->OpenRawTable(ATable);
        } catch (const EUserAccessDenied& e) {
            ShowMessageError(ExceptionText(e));
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TfmMain.OpenRawTable"));
        }
    });
    // The window with two tabs: the product rows, then their DDL and columns.
    AddScreenshotCommandStep(QStringLiteral("raw-table-editor"),
        QStringLiteral("acShowRawTableEditor"), [](TfmMain& AMain) -> QWidget* {
            // The table opened last is the active tab, so the steps that ask for the active frame
            // find oc_product if nothing else has been opened since. Without a tab they get a null
            // frame and change nothing.
            if (TRawTablesEditForm* window = AMain.Ui().OpenWindow<TRawTablesEditForm>()) {
                window->OpenRawTable(QStringLiteral("oc_module"));
                window->OpenRawTable(QStringLiteral("oc_product"));
            }
            return nullptr;
        });
    const auto page = [](const QString& AName, int APage) {
        AddScreenshotStep(AName, [APage](TfmMain& AMain) -> QWidget* {
            if (TRawTablesEditForm* window = AMain.Ui().OpenWindow<TRawTablesEditForm>())
                if (TRawTableFrame* frame = window->ActiveFrame())
                    frame->TablePageControl()->setCurrentIndex(APage);
            return nullptr;
        });
    };
    // The product on show as one record: an editor per column type.
    AddScreenshotStep(QStringLiteral("raw-table-form"), [](TfmMain& AMain) -> QWidget* {
        if (TRawTablesEditForm* window = AMain.Ui().OpenWindow<TRawTablesEditForm>())
            if (TRawTableFrame* frame = window->ActiveFrame())
                frame->Switch_To_FormView();
        return nullptr;
    });
    page(QStringLiteral("raw-table-ddl"), 1);
    page(QStringLiteral("raw-table-fields"), 2);
    AddScreenshotStep(QStringLiteral("raw-table-field-editor"), [](TfmMain& AMain) -> QWidget* {
        TRawTablesEditForm* window = AMain.Ui().OpenWindow<TRawTablesEditForm>();
        TRawTableFrame* frame = window ? window->ActiveFrame() : nullptr;
        if (!frame)
            return nullptr;
        auto* dialog =
            new TfmFieldEditor(RawTablesConnectionOf(*window), TFieldEditorMode::femFieldUpdate,
                frame->FrameTableName(), QStringLiteral("price"), &AMain);
        // Modality takes effect only if it is set before the dialog is shown. As a non-modal
        // window it does not block the tour, and processing the events lets it be laid out and
        // painted before the step returns it.
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        QApplication::processEvents();
        FreeAfterScreenshot(dialog);
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("raw-table-serialize-editor"), [](TfmMain& AMain) -> QWidget* {
        // A module setting as the shops of the 1.5 line store it.
        auto* dialog = new TfmSerializeEditor(&AMain);
        // PHP's serialize format, with nested arrays holding integers, strings, a boolean, a float
        // and a null. The counts belong to the data: "s:10" is the byte length of product_id and
        // "a:5" the number of pairs, so an edit to the sample has to adjust them.
        dialog->SetSerializeValue(QStringLiteral(
            "a:2:{i:0;a:5:{s:10:\"product_id\";i:42;s:5:\"limit\";s:1:\"5\";s:11:\"image_width\";"
            "i:80;s:6:\"status\";b:1;s:10:\"sort_order\";d:1.5;}i:1;a:3:{s:6:\"layout\";"
            "s:4:\"Home\";s:8:\"position\";s:11:\"content_top\";s:4:\"note\";N;}}"));
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        QApplication::processEvents();
        FreeAfterScreenshot(dialog);
        return dialog;
    });
    AddScreenshotStep(QStringLiteral("raw-table-json-viewer"), [](TfmMain& AMain) -> QWidget* {
        TRawTablesEditForm* window = AMain.Ui().OpenWindow<TRawTablesEditForm>();
        // The longest JSON setting of the shop's modules or settings.
        QString setting = QStringLiteral(
            "{\"name\":\"Home Page\",\"product\":[\"43\",\"40\",\"42\"],\"limit\":\"4\","
            "\"width\":\"200\",\"height\":\"200\",\"status\":\"1\"}");
        if (window) {
            // Modules are tried before settings, and the first query that returns a row wins. The
            // pattern picks values beginning with a brace, which leaves out PHP arrays, since
            // those begin with "a:". With no hit, the sample text above is shown.
            for (const QString& sql :
                {QStringLiteral("SELECT setting FROM oc_module WHERE setting LIKE '{%' ORDER BY "
                                "LENGTH(setting) DESC LIMIT 1"),
                    QStringLiteral("SELECT value FROM oc_setting WHERE serialized = 1 AND value "
                                   "LIKE '{%' ORDER BY LENGTH(value) DESC LIMIT 1")}) {
                // Each query has its own try block, so if one fails, for example because the table
                // does not exist, the error is logged and the next one still runs.
                try {
                    const auto cell = RawTablesConnectionOf(*window).query(sql);
                    if (cell->rowCount() > 0) {
                        setting = cell->text(0, 0);
                        break;
                    }
                } catch (const std::exception& e) {
                    LogException(e, QStringLiteral("TRawTablesEditForm.Tour"));
                }
            }
        }
        auto* dialog = new TfmJSONEditor(&AMain);
        dialog->Frame()->SetJSONValue(setting);
        dialog->setWindowModality(Qt::NonModal);
        dialog->show();
        QApplication::processEvents();
        FreeAfterScreenshot(dialog);
        return dialog;
    });
}

}  // namespace tb
