/*
 * Lets the user edit one SELECT as text and as a picture of its tables and links, and run it.
 * FStatement sits between the two views: text is parsed into it and then drawn on the canvas and
 * the structure tree, while a change made on the canvas or from the object tree alters it first
 * and then rewrites the text. The editor's text is what gets run and returned. Metadata is
 * connected before a statement is loaded, because drawing needs the tables' columns. A reconnect
 * drops the result and the cached columns but keeps the statement.
 */
#include "sqltools/ui/VisualQueryBuilder.h"

#include "app/ControlsData.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ReconnectHandlers.h"
#include "app/ScreenshotTour.h"
#include "db/SqlUtils.h"
#include "foundation/Exception.h"
#include "foundation/ExceptionDisplay.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "model/ConnectionInfoBase.h"
#include "model/StoreConnection.h"
#include "platform/grid/TbGrid.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "platform/widgets/GradientPanel.h"
#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlResult.h"
#include "sqltools/SelectGenerator.h"
#include "sqltools/SelectParser.h"
#include "sqltools/SqlObjectMetadata.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/VisualQueryBuilderCanvas.h"
#include "ui/GridExport.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QFocusEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Both page numbers follow the order of the addTab calls in the constructor: the builder is added
// first and is 0, the results second and are 1.
constexpr int kQueryBuilderPage = 0;
constexpr int kQueryResultsPage = 1;
// The object tree's node data beside its text (the object's name).
constexpr int kQueryNodeQualifiedName = Qt::UserRole;
// A TSqlTreePicture stored as an int; every node has it, grouping nodes included.
constexpr int kQueryNodePicture = Qt::UserRole + 1;
// Set only together with the qualified name, so a grouping node gives an empty string here.
constexpr int kQueryNodeDatabase = Qt::UserRole + 2;

// The object tree: a drag from an object node carries the object.
class TQueryBuilderObjectTree final : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    // Called by Qt when a drag starts; a null answer means no drag begins. Only the first item of
    // the list is carried.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& AItems) const override
    {
        if (AItems.isEmpty()
            || AItems.front()->data(0, kQueryNodeQualifiedName).toString().isEmpty())
            return nullptr;
        const QTreeWidgetItem* node = AItems.front();
        return MakeSqlObjectMimeData({node->data(0, kQueryNodeDatabase).toString(), node->text(0),
            TSqlTreePicture(node->data(0, kQueryNodePicture).toInt())});
    }
};

QIcon QueryBuilderPictureIcon(const QStyle& AStyle, TSqlTreePicture APicture)
{
    switch (APicture) {
    case TSqlTreePicture::Table:
        return AStyle.standardIcon(QStyle::SP_FileDialogDetailedView);
    case TSqlTreePicture::View:
        return AStyle.standardIcon(QStyle::SP_FileDialogContentsView);
    case TSqlTreePicture::Procedure:
        return AStyle.standardIcon(QStyle::SP_MediaPlay);
    case TSqlTreePicture::Category:
        return AStyle.standardIcon(QStyle::SP_DirIcon);
    case TSqlTreePicture::Database:
        return AStyle.standardIcon(QStyle::SP_DriveHDIcon);
    case TSqlTreePicture::Schema:
        return AStyle.standardIcon(QStyle::SP_DirLinkIcon);
    }
    return {};
}

// Builds the tree depth first, each node before its children. With the tree's invisible root as
// AParent the first level becomes the top-level items.
void AddQueryBuilderNodes(
    QTreeWidgetItem* AParent, const std::vector<TSqlObjectTreeNode>& ANodes, const QStyle& AStyle)
{
    for (const TSqlObjectTreeNode& node : ANodes) {
        auto* item = new QTreeWidgetItem(AParent, {node.text});
        item->setIcon(0, QueryBuilderPictureIcon(AStyle, node.picture));
        item->setData(0, kQueryNodePicture, int(node.picture));
        // The qualified name is the mark of a real object: dragging, double-clicking and
        // ObjectNode all test it to pass over grouping nodes.
        if (!node.qualifiedName.isEmpty()) {
            item->setData(0, kQueryNodeQualifiedName, node.qualifiedName);
            item->setData(0, kQueryNodeDatabase, node.database);
            item->setToolTip(0, node.qualifiedName);
        }
        AddQueryBuilderNodes(item, node.children, AStyle);
    }
}

// Tables joined by a comma, or first in the list, have no join words of their own, and a link to
// them is a condition in the WHERE clause, hence that caption. RefreshStructureTree leaves these
// two kinds out before it asks.
QString QueryJoinCaption(TSelectJoinKind AKind)
{
    switch (AKind) {
    case TSelectJoinKind::None:
    case TSelectJoinKind::Comma:
        return QStringLiteral("WHERE");
    case TSelectJoinKind::Inner:
        return QStringLiteral("INNER JOIN");
    case TSelectJoinKind::Cross:
        return QStringLiteral("CROSS JOIN");
    case TSelectJoinKind::Left:
        return QStringLiteral("LEFT OUTER JOIN");
    case TSelectJoinKind::Right:
        return QStringLiteral("RIGHT OUTER JOIN");
    case TSelectJoinKind::Straight:
        return QStringLiteral("STRAIGHT_JOIN");
    case TSelectJoinKind::NaturalInner:
        return QStringLiteral("NATURAL JOIN");
    case TSelectJoinKind::NaturalLeft:
        return QStringLiteral("NATURAL LEFT JOIN");
    case TSelectJoinKind::NaturalRight:
        return QStringLiteral("NATURAL RIGHT JOIN");
    }
    return {};
}

QString QueryUnionCaption(TSelectUnionKind AKind)
{
    switch (AKind) {
    case TSelectUnionKind::Union:
        return QStringLiteral("UNION");
    case TSelectUnionKind::UnionAll:
        return QStringLiteral("UNION ALL");
    case TSelectUnionKind::UnionDistinct:
        return QStringLiteral("UNION DISTINCT");
    }
    return {};
}

// The metadata's spelling of a column the SQL names in another letter case.
QString QueryColumnSpelling(const QStringList& AColumns, const QString& AColumn)
{
    // The first match wins: with the columns Id and Name, "NAME" gives "Name". A name that matches
    // nothing comes back as it was written, which lets RefreshCanvas notice that it is not listed.
    for (const QString& column : AColumns) {
        if (column.compare(AColumn, Qt::CaseInsensitive) == 0)
            return column;
    }
    return AColumn;
}

// The main store connection's MySQL connection; null while there is none.
TMySqlConnection* QueryBuilderMainConnection(const QObject* AOwner)
{
    // The data methods' connection is preferred, and the owner's connection info is asked only
    // when they give none. The pointer is borrowed and the connection may be closed, so users go
    // through Online() first.
    const auto methods = DataRelatedMethods();
    if (TMySqlConnection* connection = methods ? methods->GetMainDataConnection() : nullptr)
        return connection;
    TConnectionInfoBase* info = FindConnectionInfo(AOwner);
    return info && info->smc() ? &info->smc()->Connection() : nullptr;
}

QAction* MakeQueryBuilderAction(QObject* AOwner, const char* AName, const QString& ACaption,
    const QString& AHint, QStyle::StandardPixmap AIcon)
{
    auto* action = new QAction(QApplication::style()->standardIcon(AIcon), ACaption, AOwner);
    action->setObjectName(QLatin1String(AName));
    action->setToolTip(AHint);
    action->setStatusTip(AHint);
    return action;
}

}  // namespace

// Builds all widgets before AttachMainConnection, which already switches pages and clears the
// result frame. No SQL is loaded here; that is left to ValidateSQL or OpenOn.
TfmVisualQueryBuilder::TfmVisualQueryBuilder(TUiServices& AUi, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Visual Query Builder")), FUi(AUi)
{
    setObjectName(QStringLiteral("fmVisualQueryBuilder"));
    setWindowTitle(QStringLiteral("Visual Query Builder"));
    // Sizeable, with only the system menu among the border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    pnlDialogTop()->hide();
    resize(1000, 660);

    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(4, 4, 4, 4);
    FToolBar = new QToolBar(QStringLiteral("Visual Query Builder"), ContentPanel());
    FToolBar->setObjectName(QStringLiteral("tbVisualQueryBuilder"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(FToolBar);

    FacShowTree = MakeQueryBuilderAction(this, "acShowTree", QStringLiteral("&Toggle Tree View"),
        QStringLiteral("Toggle tree view"), QStyle::SP_FileDialogListView);
    FacShowTree->setCheckable(true);
    FacRun = MakeQueryBuilderAction(this, "acRun", QStringLiteral("&Run Query"),
        QStringLiteral("Execute query"), QStyle::SP_MediaPlay);
    // F9 works wherever the focus is in this window, the editor included. On the results page it
    // does nothing, because ShowPage hides the action and Qt disables a hidden action.
    FacRun->setShortcut(QKeySequence(Qt::Key_F9));
    FacRun->setShortcutContext(Qt::WindowShortcut);
    FShowQueryBuiderAC =
        MakeQueryBuilderAction(this, "ShowQueryBuiderAC", QStringLiteral("Show query builder"),
            QStringLiteral("Show query builder"), QStyle::SP_ArrowBack);
    FacExportXLS = MakeQueryBuilderAction(this, "acExportXLS", QStringLiteral("Export to Excel"),
        QStringLiteral("Export table data into Excel file"), QStyle::SP_DialogSaveButton);
    for (QAction* action : {FacShowTree, FacRun, FShowQueryBuiderAC, FacExportXLS}) {
        FToolBar->addAction(action);
        // Added to the dialog as well as the toolbar, so the shortcut does not depend on the
        // toolbar being visible.
        addAction(action);
    }

    pcBuilder = new QTabWidget(ContentPanel());
    pcBuilder->setObjectName(QStringLiteral("pcBuilder"));
    // The pages change only through the actions.
    pcBuilder->tabBar()->hide();
    pcBuilder->setDocumentMode(true);
    layout->addWidget(pcBuilder, 1);

    auto* builderPage = new QWidget(pcBuilder);
    builderPage->setObjectName(QStringLiteral("tsBuilder"));
    auto* builderLayout = new QVBoxLayout(builderPage);
    builderLayout->setContentsMargins(0, 0, 0, 0);
    auto* vertical = new QSplitter(Qt::Vertical, builderPage);
    vertical->setObjectName(QStringLiteral("splSQL"));
    auto* horizontal = new QSplitter(Qt::Horizontal, vertical);
    horizontal->setObjectName(QStringLiteral("splCanvas"));
    FStructureTree = new QTreeWidget(horizontal);
    FStructureTree->setObjectName(QStringLiteral("treeStructure"));
    FStructureTree->setHeaderHidden(true);
    // Hidden to agree with the unchecked acShowTree; from here on only the action's toggled signal
    // changes it.
    FStructureTree->hide();
    FCanvas = new TVisualQueryBuilderCanvas(horizontal);
    treeObjects = new TQueryBuilderObjectTree(horizontal);
    treeObjects->setObjectName(QStringLiteral("treeObjects"));
    treeObjects->setHeaderHidden(true);
    treeObjects->setDragEnabled(true);
    treeObjects->setDragDropMode(QAbstractItemView::DragOnly);
    // Index 1 is the canvas, the second widget put into this splitter, so it takes the extra width
    // when the window grows.
    horizontal->setStretchFactor(1, 1);
    horizontal->setSizes({200, 700, 240});
    FEditSQL = new TTbSqlEdit(vertical);
    FEditSQL->setObjectName(QStringLiteral("EditSQL"));
    vertical->setStretchFactor(0, 1);
    vertical->setSizes({480, 160});
    builderLayout->addWidget(vertical);
    pcBuilder->addTab(builderPage, QStringLiteral("Query &Builder"));

    FResultFrame = new TFrameCustomSqlResult(pcBuilder);
    pcBuilder->addTab(FResultFrame, QStringLiteral("&Results"));

    connect(FacShowTree, &QAction::toggled, FStructureTree, &QWidget::setVisible);
    connect(FacRun, &QAction::triggered, this, [this] { SetIsRun(true); });
    connect(FShowQueryBuiderAC, &QAction::triggered, this, [this] { SetIsRun(false); });
    connect(FacExportXLS, &QAction::triggered, this, &TfmVisualQueryBuilder::ExportToExcel);
    connect(treeObjects, &QTreeWidget::itemDoubleClicked, this,
        [this](QTreeWidgetItem* ANode) { AddTreeObject(ANode); });
    connect(FCanvas, &TVisualQueryBuilderCanvas::ObjectDropped, this,
        &TfmVisualQueryBuilder::DropObject);
    connect(FCanvas, &TVisualQueryBuilderCanvas::ColumnToggled, this,
        [this](const QString& AAlias, const QString& AColumn, bool ATicked) {
            // The canvas only reports what the user did. The query is changed here, and when it
            // reports success ModelChanged rewrites the text and redraws the canvas from it.
            if (FStatement.mainQuery().setColumnTicked(AAlias, AColumn, ATicked))
                ModelChanged();
        });
    connect(FCanvas, &TVisualQueryBuilderCanvas::LinkRequested, this,
        [this](const QString& ALeft, const QString& ALeftColumn, const QString& ARight,
            const QString& ARightColumn) {
            if (FStatement.mainQuery().addLink(ALeft, ALeftColumn, ARight, ARightColumn))
                ModelChanged();
        });
    connect(FCanvas, &TVisualQueryBuilderCanvas::RemoveLinkRequested, this, [this](int ALink) {
        // ALink is a position in the list last given to SetContent. FShownLinks holds the query's
        // links in that same order, so the position is turned back into the link itself and the
        // range is checked before the lookup.
        if (ALink >= 0 && ALink < FShownLinks.size()
            && FStatement.mainQuery().removeLink(FShownLinks.at(ALink)))
            ModelChanged();
    });
    connect(FCanvas, &TVisualQueryBuilderCanvas::RemoveTableRequested, this,
        [this](const QString& AAlias) {
            if (FStatement.mainQuery().removeTable(AAlias))
                ModelChanged();
        });
    connect(FEditSQL, &QsciScintilla::textChanged, this, [this] {
        // The signal also arrives while SetEditorText puts text in. Without this test generated
        // text would count as typed and be parsed again when the editor loses the focus.
        if (FSettingText)
            return;
        // Marks typed text that FStatement does not reflect yet; the event filter parses it when
        // the focus leaves the editor.
        fSQLChanged = true;
        fEditorChanged = true;
    });
    FEditSQL->installEventFilter(this);
    if (TdmControlsData* controls = TdmControlsData::Instance())
        controls->SetupSynEdits(this);

    // Must be paired with the call in the destructor, with the same object and method, or a later
    // reconnect would call into a deleted window.
    RegisterReconnectHandler(this, &TfmVisualQueryBuilder::AttachMainConnection);
    // The window is still hidden, so this only takes the connection; the objects are listed when a
    // statement is first loaded.
    AttachMainConnection();
}

// The reconnect handler goes first, so that no reconnect reaches a window being taken apart.
// Nothing may leave a destructor as an exception, so a failure while closing the result is logged.
TfmVisualQueryBuilder::~TfmVisualQueryBuilder()
{
    UnregisterReconnectHandler(this, &TfmVisualQueryBuilder::AttachMainConnection);
    try {
        // The frame was handed a plain pointer to fDataset, and as a child widget it is destroyed
        // later than the members, so it lets go of the result before the result is freed.
        FResultFrame->ClearResult();
        fDataset.reset();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmVisualQueryBuilder.Destroy"));
    }
}

// Runs once at construction and again on reconnecting. The connection may come out null, which
// Online() treats as offline. The statement and the editor's text are left alone.
void TfmVisualQueryBuilder::AttachMainConnection()
{
    FConnection = QueryBuilderMainConnection(this);
    FMetadataConnected = false;
    FColumns.clear();
    // A result may still be reading from the earlier connection, so it is dropped and the builder
    // page comes back.
    SetIsRun(false);
    // An open window lists the objects of the new connection at once.
    if (isVisible())
        ConnectMetadata();
}

bool TfmVisualQueryBuilder::Online() const
{
    return FConnection && FConnection->isConnected();
}

void TfmVisualQueryBuilder::ConnectMetadata()
{
    // The flag is set only while online, so an offline window tries again at the next call, and an
    // online one reads the objects once until AttachMainConnection clears the flag.
    if (FMetadataConnected)
        return;
    // ColumnsOf also stores the empty lists it gets while offline; they have to go, or tables
    // would stay without columns after connecting.
    FColumns.clear();
    ReloadObjectsTree();
    FMetadataConnected = Online();
}

// Offline, the tree is simply left empty. A failed read is logged and not passed on, so painting
// is switched on again below and the builder stays usable without its object list.
void TfmVisualQueryBuilder::ReloadObjectsTree()
{
    treeObjects->setUpdatesEnabled(false);
    treeObjects->clear();
    try {
        if (Online()) {
            const TSqlObjectMetadata metadata(*FConnection);
            // AddObject compares with this name to decide whether a table needs its database in
            // front.
            FDatabase = metadata.Database();
            const std::vector<TSqlObjectTreeNode> nodes =
                BuildSqlObjectTree(metadata.ReadObjects());
            AddQueryBuilderNodes(treeObjects->invisibleRootItem(), nodes, *style());
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmVisualQueryBuilder.ReloadObjectsTree"));
    }
    for (int i = 0; i < treeObjects->topLevelItemCount(); ++i)
        treeObjects->topLevelItem(i)->setExpanded(true);
    treeObjects->setUpdatesEnabled(true);
}

// Compares the exact letter case and gives the first match in tree order, or null. A grouping node
// with the same text is passed over.
QTreeWidgetItem* TfmVisualQueryBuilder::ObjectNode(const QString& AName) const
{
    for (QTreeWidgetItemIterator it(treeObjects); *it; ++it) {
        if (!(*it)->data(0, kQueryNodeQualifiedName).toString().isEmpty()
            && (*it)->text(0) == AName)
            return *it;
    }
    return nullptr;
}

// The steps depend on their order: metadata first, because a successful load draws columns; the
// flag cleared, because LoadSQL only ever sets it; the text placed in the editor, because a failed
// load puts the caret there. Blank text counts as valid.
bool TfmVisualQueryBuilder::ValidateSQL(const QString& ASourceSQL)
{
    ConnectMetadata();
    FoundErrorInSQLStatement = false;
    SetEditorText(ASourceSQL);
    LoadSQL(ASourceSQL);
    return !FoundErrorInSQLStatement;
}

void TfmVisualQueryBuilder::OpenOn(const QString& ASourceSQL)
{
    ConnectMetadata();
    // CanClose compares the editor with this text to decide whether closing would lose changes.
    SavedSourceSQL = ASourceSQL;
    SetEditorText(ASourceSQL);
    LoadSQL(ASourceSQL);
    // The text just loaded needs no second parse, so a mark left from earlier typing is cleared as
    // well.
    fSQLChanged = false;
    fEditorChanged = false;
    ShowPage(kQueryBuilderPage);
}

// Gives the dialog's result. Loading again after ValidateSQL is cheap on the metadata side, since
// object list and columns are already cached while online.
int TfmVisualQueryBuilder::ShowQueryBuilder(const QString& ASourceSQL)
{
    OpenOn(ASourceSQL);
    return FUi.Questions().RunDialog(*this);
}

QString TfmVisualQueryBuilder::SQL() const
{
    // The editor's text, not the parsed statement, so it includes typing that has not been parsed
    // yet or could not be.
    return FEditSQL->text();
}

// Parses AText into FStatement and redraws both views. On a parse error it tells the user, moves
// the caret and returns false, and the statement, the canvas and the structure tree keep their
// last good state.
bool TfmVisualQueryBuilder::LoadSQL(const QString& AText)
{
    // Blank text is an empty statement rather than an error, so clearing the editor clears the
    // canvas.
    if (AText.trimmed().isEmpty()) {
        FStatement = {};
    } else {
        TSelectParseResult parsed = parseSelect(AText);
        if (!parsed.ok) {
            FoundErrorInSQLStatement = true;
            FUi.Questions().TellQueryNotResolved(cvQueryCannotBeResolved.arg(parsed.error.message));
            // Just after the place where reading stopped.
            const QString text = FEditSQL->text();
            // The caret is limited to the end of the text, where an error often lies. For "SELECT
            // a\nFROM" with the error at 9 the caret is 10, and the text before it holds one line
            // break, so the line is 1.
            const qsizetype caret = std::min<qsizetype>(parsed.error.position + 1, text.size());
            const QStringView before = QStringView(text).left(caret);
            const int line = int(before.count(QLatin1Char('\n')));
            // Counts from the last line break: with the break at 8 and the caret at 10 the column
            // is 10 - 9 = 1. On the first line lastIndexOf gives -1, and the column is the caret
            // itself.
            const int column = int(caret - (before.lastIndexOf(QLatin1Char('\n')) + 1));
            FEditSQL->setCursorPosition(line, column);
            // The focus is taken only in the active window, so checking SQL in a window not yet
            // shown, or leaving for another one, does not pull the focus here.
            if (isActiveWindow())
                FEditSQL->setFocus();
            return false;
        }
        FStatement = std::move(parsed.statement);
    }
    RefreshCanvas();
    RefreshStructureTree();
    return true;
}

void TfmVisualQueryBuilder::SetEditorText(const QString& AText)
{
    if (FEditSQL->text() == AText)
        return;
    // The editor signals textChanged during the replacement, so the flag has to be up around
    // exactly this call.
    FSettingText = true;
    FEditSQL->ReplaceAllText(AText);
    FSettingText = false;
}

// Called after FStatement was changed from the canvas or the object tree. The whole text is
// written anew from the statement, so typed text that could not be parsed is replaced by the last
// good statement with the change applied.
void TfmVisualQueryBuilder::ModelChanged()
{
    SetEditorText(generateSelect(FStatement));
    // Text and statement now agree, so leaving the editor has nothing to parse.
    fSQLChanged = false;
    fEditorChanged = true;
    RefreshCanvas();
    RefreshStructureTree();
}

// Answers from the cache when it can, as RefreshCanvas asks for every table at each change. The
// key is in lower case: no database and "Orders" give ".orders".
QStringList TfmVisualQueryBuilder::ColumnsOf(const QString& ADatabase, const QString& AName)
{
    const QString key = (ADatabase + QLatin1Char('.') + AName).toLower();
    if (const auto found = FColumns.constFind(key); found != FColumns.cend())
        return *found;
    QStringList columns;
    // Without a database name the table belongs to the connection's own database, which the
    // metadata reader handles; a qualified one is looked up in information_schema.
    if (Online() && ADatabase.isEmpty()) {
        try {
            columns = TSqlObjectMetadata(*FConnection).ReadColumns(AName);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmVisualQueryBuilder.ColumnsOf"));
        }
    } else if (Online()) {
        try {
            // Both names go in as quoted string literals. The two-argument arg() fills both places
            // in one pass, so a "%2" inside the first name is not taken for a placeholder.
            const auto result = FConnection->query(
                QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                               "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION")
                    .arg(FConnection->quoteString(ADatabase), FConnection->quoteString(AName)));
            for (qsizetype row = 0; row < result->rowCount(); ++row)
                columns << result->text(row, 0);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmVisualQueryBuilder.ColumnsOf"));
        }
    }
    // Empty lists are stored too, so a missing table or a failed read costs one query and not one
    // per redraw, until the cache is cleared.
    FColumns.insert(key, columns);
    return columns;
}

// Draws the main query only; the other parts of a union appear just in the structure tree. Tables
// come first, because the links then need the column lists of both their ends.
void TfmVisualQueryBuilder::RefreshCanvas()
{
    const TSelectQuery& query = FStatement.mainQuery();
    QList<TQueryCanvasTable> tables;
    QHash<QString, QStringList> columnsOf;  // by reference, lower case
    for (const TSelectTableColumns& entry : query.tableColumns()) {
        TQueryCanvasTable table;
        table.alias = entry.reference;
        table.name = entry.database.isEmpty() ? entry.name : entry.database + u'.' + entry.name;
        table.columns = ColumnsOf(entry.database, entry.name);
        // Ticks must use the spelling in the column list: if the database lists "Price" and the
        // SQL says "price", "Price" is ticked. An unlisted "total" is added at the end and ticked.
        for (const QString& column : entry.columns) {
            const QString spelt = QueryColumnSpelling(table.columns, column);
            // A column the database does not list (a table it lacks) still shows.
            if (!table.columns.contains(spelt))
                table.columns << spelt;
            table.ticked.insert(spelt);
        }
        // Comes after the loop so that the columns added there are ticked as well.
        if (entry.allColumns)
            table.ticked = QSet<QString>(table.columns.cbegin(), table.columns.cend());
        columnsOf.insert(table.alias.toLower(), table.columns);
        tables << table;
    }
    QList<TQueryCanvasLink> links;
    // Filled in step with links, one entry for each, as the canvas names a link to remove by its
    // position.
    FShownLinks.clear();
    for (const TSelectLink& link : query.links()) {
        const QStringList left = columnsOf.value(link.leftTable.toLower());
        const QStringList right = columnsOf.value(link.rightTable.toLower());
        // The kind of join is kept on the joined table, the right one of the link, so the caption
        // is read from there; if that table is not found, the link has no caption.
        const qsizetype joined = query.tableIndex(link.rightTable);
        FShownLinks << link;
        links << TQueryCanvasLink{link.leftTable, QueryColumnSpelling(left, link.leftColumn),
            link.rightTable, QueryColumnSpelling(right, link.rightColumn),
            joined >= 0 ? QueryJoinCaption(query.from.at(joined).join) : QString()};
    }
    FCanvas->SetContent(tables, links);
}

// Shows every part of the statement, unlike the canvas, and is rebuilt from nothing each time.
void TfmVisualQueryBuilder::RefreshStructureTree()
{
    FStructureTree->clear();
    auto* unions = new QTreeWidgetItem(FStructureTree, {QStringLiteral("Unions")});
    for (qsizetype i = 0; i < FStatement.parts.size(); ++i) {
        const TSelectPart& part = FStatement.parts.at(i);
        // The first part has nothing before it to unite with, so its union kind is ignored; a
        // later one reads, for example, "UNION ALL SELECT".
        auto* node = new QTreeWidgetItem(unions,
            {i == 0 ? QStringLiteral("SELECT")
                    : QueryUnionCaption(part.unionKind) + QStringLiteral(" SELECT")});
        auto* expressions = new QTreeWidgetItem(node, {QStringLiteral("Expressions")});
        for (const TSelectItem& item : part.query.items)
            new QTreeWidgetItem(expressions,
                {item.alias.isEmpty() ? item.expression
                                      : item.expression + QStringLiteral(" AS ") + item.alias});
        auto* objects = new QTreeWidgetItem(node, {QStringLiteral("Objects")});
        for (const TSelectTable& table : part.query.from) {
            // A table without a name, such as a subquery, shows its source text. A joined table
            // reads like "INNER JOIN orders AS o".
            QString text = table.isNamedTable() ? table.name : table.sourceText;
            if (!table.alias.isEmpty())
                text += QStringLiteral(" AS ") + table.alias;
            if (table.join != TSelectJoinKind::None && table.join != TSelectJoinKind::Comma)
                text = QueryJoinCaption(table.join) + u' ' + text;
            new QTreeWidgetItem(objects, {text});
        }
    }
    FStructureTree->expandAll();
}

// Adds the table, then links for its foreign keys, and only then rewrites the text, so one
// ModelChanged covers both. With "shop" as FDatabase, a table of "shop" goes in without the prefix
// and one of "crm" keeps it.
void TfmVisualQueryBuilder::AddObject(const QString& ADatabase, const QString& AName)
{
    if (AName.isEmpty())
        return;
    // The connection's own objects go in unqualified, as the shop's SQL names them.
    const QString reference =
        FStatement.mainQuery().addTable(ADatabase == FDatabase ? QString() : ADatabase, AName);
    try {
        AddForeignKeyLinks(reference);
    } catch (const std::exception& e) {
        // The table stays without its links.
        LogException(e, QStringLiteral("TfmVisualQueryBuilder.AddObject"));
    }
    ModelChanged();
}

// Links the table just added to tables already in the query, using the foreign keys in either
// direction. Does nothing when offline, or when the reference is not found.
void TfmVisualQueryBuilder::AddForeignKeyLinks(const QString& AReference)
{
    TSelectQuery& query = FStatement.mainQuery();
    const qsizetype added = query.tableIndex(AReference);
    if (added < 0 || !Online())
        return;
    const TSelectTable& table = query.from.at(added);
    // Keys are read in the connection's database, where the tree's objects are.
    if (!table.database.isEmpty())
        return;
    // The distinct names to read keys for, the new table's first. A second copy of the same table
    // adds no name, so alone with its copy it is not linked to itself.
    QStringList names{table.name};
    for (const TSelectTable& other : std::as_const(query.from)) {
        if (other.isNamedTable() && other.database.isEmpty() && !names.contains(other.name))
            names << other.name;
    }
    if (names.size() < 2)
        return;
    // The first other table of that name is the one linked.
    const auto referenceOf = [&query, &AReference](const QString& AName) {
        for (const TSelectTable& other : std::as_const(query.from)) {
            if (other.isNamedTable() && other.database.isEmpty()
                && other.name.compare(AName, Qt::CaseInsensitive) == 0
                && other.reference() != AReference)
                return other.reference();
        }
        return QString();
    };
    // A copy, because table refers into the query that addLink is called on in the loop.
    const QString name = table.name;
    for (const TSqlForeignKeyColumn& key :
        TSqlObjectMetadata(*FConnection).ReadForeignKeys(names)) {
        // The table already present goes on the left and the new one on the right. Adding
        // order_items, whose order_id refers to orders.id, links orders.id to
        // order_items.order_id; adding orders second gives the reverse. A key between two other
        // tables matches neither branch, and a key of several columns gives a link for each.
        if (key.table.compare(name, Qt::CaseInsensitive) == 0) {
            if (const QString other = referenceOf(key.referencedTable); !other.isEmpty())
                query.addLink(other, key.referencedColumn, AReference, key.column);
        } else if (key.referencedTable.compare(name, Qt::CaseInsensitive) == 0) {
            if (const QString other = referenceOf(key.table); !other.isEmpty())
                query.addLink(other, key.column, AReference, key.referencedColumn);
        }
    }
}

// Returns whether something was added. Grouping nodes are ignored, and so are procedures, which
// cannot stand as a table in FROM.
bool TfmVisualQueryBuilder::AddTreeObject(QTreeWidgetItem* ANode)
{
    if (!ANode || ANode->data(0, kQueryNodeQualifiedName).toString().isEmpty()
        || ANode->data(0, kQueryNodePicture).toInt() == int(TSqlTreePicture::Procedure))
        return false;
    AddObject(ANode->data(0, kQueryNodeDatabase).toString(), ANode->text(0));
    return true;
}

void TfmVisualQueryBuilder::DropObject(const TSqlObjectDrag& AObject, const QPointF& AAt)
{
    // Has to come first: AddObject redraws the canvas before it returns, and the new table needs
    // its place by then.
    FCanvas->PlaceNextAt(AAt);
    AddObject(AObject.database, AObject.name);
}

// Switches the page and the actions together: the tree toggle and running belong to the builder,
// going back and exporting to the results.
void TfmVisualQueryBuilder::ShowPage(int APage)
{
    pcBuilder->setCurrentIndex(APage);
    const bool builder = APage == kQueryBuilderPage;
    FacShowTree->setVisible(builder);
    FacRun->setVisible(builder);
    FShowQueryBuiderAC->setVisible(!builder);
    FacExportXLS->setVisible(!builder);
}

// True runs the editor's text and shows its rows; false drops the result and returns to the
// builder. A run that cannot start or fails leaves the current page showing.
void TfmVisualQueryBuilder::SetIsRun(bool AValue)
{
    if (!AValue) {
        ShowPage(kQueryBuilderPage);
        // The frame lets go of the result before it is closed and freed.
        FResultFrame->ClearResult();
        if (fDataset)
            fDataset->Close();
        fDataset.reset();
        fRun = false;
        return;
    }
    if (!Online()) {
        FUi.Questions().TellQueryNotRun(cvYouCannotExecuteQueriesInOfflineMode);
        fRun = false;
        return;
    }
    const QString text = SQL();
    // Blank text is passed over without a message.
    if (text.trimmed().isEmpty())
        return;
    try {
        qint64 affected = 0;
        // Without a stream there are no rows to show, so the page stays as it is.
        std::unique_ptr<TMySqlStream> stream = FConnection->executeOrStream(text, affected);
        if (!stream)
            return;
        FResultFrame->ClearResult();
        if (fDataset)
            fDataset->Close();
        fDataset = std::make_unique<TCustomSqlResult>(std::move(stream), FConnection->codec());
        // An error kept in the result is thrown, so it is reported in the same handler as a failed
        // query.
        if (!fDataset->Error().isEmpty())
            throw ECustomSqlError(fDataset->Error());
        FResultFrame->ShowResult(fDataset.get());
        fDataset->ReadOn();
        // Reached only when everything before it succeeded, so after an error the user is still at
        // the text to correct.
        ShowPage(kQueryResultsPage);
        fRun = true;
    } catch (const std::exception& e) {
        fDataset.reset();
        ShowExceptionMessage(e);
    }
}

void TfmVisualQueryBuilder::ExportToExcel()
{
    // The result must exist, as the rows come from it and from the grid that shows it.
    if (!fDataset)
        return;
    const QString file = FUi.Questions().PickSaveFile(this, QStringLiteral("Export to Excel"),
        QStringLiteral("query.xlsx"), GridExportQtFilter(TGridExportFormat::Xlsx));
    if (file.isEmpty())
        return;
    try {
        // Every row, not only those arrived so far.
        fDataset->ReadAll();
        ExportGridView(*FResultFrame->Grid()->GridView(), file, TGridExportFormat::Xlsx);
    } catch (const std::exception& e) {
        ShowMessageError(ExceptionText(e));
    }
}

// Asks before throwing changes away, but only when the dialog closes without OK and the text
// differs from the one it was opened on. A change that was undone by hand therefore asks nothing.
bool TfmVisualQueryBuilder::CanClose(int AResult)
{
    if (AResult != mrOk && SQL() != SavedSourceSQL && !FUi.Questions().ConfirmCloseQueryBuilder())
        return false;
    return TfmDialogBase::CanClose(AResult);
}

// Parses typed text when the focus leaves the editor, not at each key, so half-written SQL raises
// no errors. The event is still passed on, and exceptions are logged because they must not travel
// through Qt's event loop.
bool TfmVisualQueryBuilder::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == FEditSQL && AEvent->type() == QEvent::FocusOut && fSQLChanged) {
        // Cleared before parsing: the error message and the moves of the focus can bring another
        // focus-out, which would parse and complain again. Text that failed is not tried again
        // here until it is edited.
        fSQLChanged = false;
        try {
            FoundErrorInSQLStatement = false;
            LoadSQL(SQL());
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmVisualQueryBuilder.EditSQLExit"));
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

// Gives the edited SQL, or nothing if the source cannot be parsed, the user does not press OK, or
// the window is gone.
std::optional<QString> ShowVisualQueryBuilder(QWidget* AParent, const QString& ASourceSQL)
{
    TUiServices& ui = UiServicesOf(AParent);
    // The parent owns the window and may delete it while the dialog runs. The guarded pointer then
    // turns null, and deleting null at the end does nothing.
    const QPointer<TfmVisualQueryBuilder> window = new TfmVisualQueryBuilder(ui, AParent);
    const TScopeExit free([&window] { delete window.data(); });
    // The order matters: the text is checked before anything is shown, so unreadable SQL brings
    // only the message, and the pointer is tested last, after the dialog's event loop has ended.
    if (!window->ValidateSQL(ASourceSQL) || window->ShowQueryBuilder(ASourceSQL) != mrOk || !window)
        return std::nullopt;
    // Looked up now and not before the dialog, since a reconnect may have changed it meanwhile.
    const TMySqlConnection* connection = QueryBuilderMainConnection(AParent);
    return connection ? RemoveDatabaseQualifier(window->SQL(), connection->options().database)
                      : window->SQL();
}

void RegisterVisualQueryBuilder(TUiServices& AUi)
{
    Q_UNUSED(AUi)
    // Until a window of the program opens the builder, the tour opens it
    // itself: two joined tables, then the rows they give.
    const QString sql =
        QStringLiteral("SELECT p.product_id, pd.name, p.model, p.price\n"
                       "FROM oc_product p\n"
                       "  INNER JOIN oc_product_description pd ON pd.product_id = p.product_id\n"
                       "WHERE pd.language_id = 1\n"
                       "ORDER BY pd.name");
    // Takes the SQL by value, and the steps below copy this function in turn, because they run
    // after RegisterVisualQueryBuilder has returned.
    const auto open = [sql](TfmMain& AMain, bool ARun) -> QWidget* {
        auto* window = new TfmVisualQueryBuilder(AMain.Ui(), &AMain);
        // The window is shown without waiting for an answer, so the tour can go on; for the same
        // reason it uses OpenOn and not ShowQueryBuilder.
        window->setWindowModality(Qt::NonModal);
        window->OpenOn(sql);
        // The tables listed, as the user opens them to pick one.
        if (QTreeWidgetItem* database = window->ObjectTree()->topLevelItem(0))
            for (int i = 0; i < database->childCount(); ++i)
                database->child(i)->setExpanded(
                    database->child(i)->text(0) == QStringLiteral("Tables"));
        // Over the main window, whose picture the tour takes with it, and
        // within the tour's screen, which a larger dialog is fitted to.
        window->resize(std::min(AMain.width() - 60, 780), std::min(AMain.height() - 60, 640));
        // Comes after the resize, since it uses the window's own centre to put it over the middle
        // of the main window. A main window 800 wide gives 740, one 1200 wide gives 780.
        window->move(AMain.geometry().center() - window->rect().center());
        window->show();
        if (ARun)
            window->SetIsRun(true);
        // Lets the pending layout and painting happen before the picture is taken.
        QApplication::processEvents();
        FreeAfterScreenshot(window);
        return window;
    };
    // The two steps differ only in whether the query is run.
    AddScreenshotStep(QStringLiteral("visual-query-builder"),
        [open](TfmMain& AMain) { return open(AMain, false); });
    AddScreenshotStep(QStringLiteral("visual-query-builder-results"),
        [open](TfmMain& AMain) { return open(AMain, true); });
}

}  // namespace tb
