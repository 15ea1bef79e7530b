/*
 * Runs the band designer: menus, page tabs, data tree, scene and inspector around the template
 * held by a TCustomReport. A command passes ApplyChange a function that edits a copy of the
 * template; if the copy differs, an undo step is pushed and ApplyTemplate stores it, rebuilds the
 * scene and restores the selection. Scene items are therefore disposable images of the template,
 * found by name, and a drag counts only once CommitSceneGeometry or CommitBandHeight has written
 * it back. FRebuilding mutes selection handling during bulk updates. RegisterReportDesigner
 * installs the factory that creates designers and links Save to the surrounding editor.
 */
#include "sqltools/ui/ReportDesigner.h"

#include "app/MessageDialogs.h"
#include "app/StringDialog.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "sqltools/CustomReport.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/ui/ReportDesignItems.h"
#include "sqltools/ui/ReportEdit.h"

#include <QtCore/QMimeData>
#include <QtGui/QAction>
#include <QtGui/QUndoStack>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Start of the log entries; the failing step is appended, as in "TfmReportDesigner.acSave".
const QString kDesignerLogTag = QStringLiteral("TfmReportDesigner");

// One change of the template: the whole template before and after it, the
// page shown and the objects selected at each end.
class TReportTemplateCommandData {
public:
    // Full copies rather than differences, so undo and redo need no inverse for each command: they
    // just store the other copy.
    TReportTemplate before;
    TReportTemplate after;
    int pageBefore = 0;
    int pageAfter = 0;
    QStringList selectionBefore;
    QStringList selectionAfter;
    // Names the change and what it touched, such as "Move|Memo1". Consecutive steps with equal
    // keys fold into one; an empty key keeps a step on its own.
    QString mergeKey;
};

// The data tree: dragging a field carries its data set and name.
class TReportDataTreeWidget : public QTreeWidget {
public:
    TReportDataTreeWidget(TfmReportDesigner& ADesigner, QWidget* AParent)
        : QTreeWidget(AParent), FDesigner(ADesigner)
    {
    }

protected:
    QStringList mimeTypes() const override { return {kReportFieldMimeType}; }
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& AItems) const override
    {
        // Only the first item is carried. A null result, which top-level nodes also give, means
        // that Qt starts no drag.
        return AItems.isEmpty() ? nullptr : FDesigner.MimeOfDataTreeItem(AItems.first());
    }

private:
    TfmReportDesigner& FDesigner;
};

// Gives the stem of a new object's name, to which a number is added: the first text object becomes
// "Memo1", the first rectangle "Shape1". Paste uses it too, so a copy is named after its kind and
// not after its source.
QString ObjectPrefixOfDesigner(TReportObjectKind AKind)
{
    switch (AKind) {
    case TReportObjectKind::Text:
        return QStringLiteral("Memo");
    case TReportObjectKind::Picture:
        return QStringLiteral("Picture");
    case TReportObjectKind::Line:
        return QStringLiteral("Line");
    case TReportObjectKind::Rectangle:
        return QStringLiteral("Shape");
    case TReportObjectKind::Gradient:
        return QStringLiteral("Gradient");
    case TReportObjectKind::Barcode:
        return QStringLiteral("Barcode");
    }
    return QStringLiteral("Object");
}

// Removes the blanks from the caption, so "Master Data" gives "MasterData". The result serves both
// as the stem of band names and as the tail of the menu action names.
QString BandPrefixOfDesigner(TReportBandKind AKind)
{
    return ReportBandKindCaption(AKind).remove(u' ');
}

// The bands holding the named objects made tall enough for them, as a band
// grows when an object is placed or stretched past its bottom.
void GrowBandsOfDesigner(TReportTemplate& ATemplate, const QStringList& AObjects)
{
    // Bands only grow here: an object at top 4 with height 5 raises a 6 mm band to 9 mm, while a
    // 12 mm band stays as it is. normalized() makes bottom() the lower edge even for a rectangle
    // with negative height.
    for (TReportPage& page : ATemplate.pages)
        for (TReportBand& band : page.bands)
            for (const TReportObject& object : band.objects)
                if (AObjects.contains(object.name))
                    band.height = std::max(band.height, object.rect.normalized().bottom());
}

// The kinds that AddBand places right after the selected band; the others are placed by their kind
// alone.
bool IsDataBandOfDesigner(TReportBandKind AKind)
{
    return AKind == TReportBandKind::MasterData || AKind == TReportBandKind::DetailData
        || AKind == TReportBandKind::GroupHeader || AKind == TReportBandKind::GroupFooter;
}

}  // namespace

// The undo step of one template change (first redo: already applied).
class TReportTemplateCommand : public QUndoCommand {
public:
    TReportTemplateCommand(
        TfmReportDesigner& ADesigner, const QString& AText, TReportTemplateCommandData AData)
        : QUndoCommand(AText), FDesigner(ADesigner), FData(std::move(AData))
    {
    }
    void redo() override
    {
        // QUndoStack::push calls redo() at once, but ApplyChange applies the new template itself
        // right after the push. Without this flag the scene would be rebuilt twice for each edit.
        if (FFirst) {
            FFirst = false;
            return;
        }
        FDesigner.ApplyTemplate(FData.after, FData.pageAfter, FData.selectionAfter);
    }
    void undo() override
    {
        FDesigner.ApplyTemplate(FData.before, FData.pageBefore, FData.selectionBefore);
    }
    // Qt takes -1 as "do not merge". The keyed commands share the id 1, so the stack offers them
    // to mergeWith, which then compares the keys.
    int id() const override { return FData.mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand* AOther) override
    {
        const auto* other = dynamic_cast<const TReportTemplateCommand*>(AOther);
        if (!other || other->FData.mergeKey != FData.mergeKey)
            return false;
        // Only the end state is taken over; the start stays that of the first step. Three moves of
        // 0.5 mm from 10 leave before at 10 and after at 11.5, so one undo returns to 10.
        FData.after = other->FData.after;
        FData.pageAfter = other->FData.pageAfter;
        FData.selectionAfter = other->FData.selectionAfter;
        return true;
    }

private:
    TfmReportDesigner& FDesigner;
    TReportTemplateCommandData FData;
    bool FFirst = true;
};

namespace {

// A new report's first page: a title, the rows of the first query and the
// page numbers.
TReportPage NewPageOfDesigner(const TCustomReport& AReport, const QString& AName)
{
    // Band heights and object rectangles are in millimetres. The names can be fixed because the
    // page is only put into a template that has no other pages.
    TReportPage page;
    page.name = AName;
    TReportBand title;
    title.kind = TReportBandKind::ReportTitle;
    title.name = QStringLiteral("ReportTitle1");
    title.height = 12;
    TReportBand data;
    data.kind = TReportBandKind::MasterData;
    data.name = QStringLiteral("MasterData1");
    data.height = 6;
    // A report without queries gets a data band with no data set.
    if (AReport.SQLCount() > 0)
        data.dataSet = AReport.CustomReportSql(0).DataSetName();
    TReportBand footer;
    footer.kind = TReportBandKind::PageFooter;
    footer.name = QStringLiteral("PageFooter1");
    footer.height = 6;
    TReportObject number;
    number.name = QStringLiteral("PageNumber");
    number.rect = QRectF(0, 0, 190, 5);
    number.hAlign = TReportHAlign::Right;
    // Square brackets mark values filled in on printing; both names are also offered in the data
    // tree under "System variables".
    number.text = QStringLiteral("Page [Page] of [TotalPages]");
    footer.objects << number;
    page.bands << title << data << footer;
    return page;
}

}  // namespace

// Creates the widgets first, then the menus and the data tree, and the scene last. BuildMenus
// connects to the toolbar, inspector and data panel, and Rebuild ends in ShowSelection and
// UpdateActions, which need the inspector and the named actions to exist.
TfmReportDesigner::TfmReportDesigner(TCustomReport& AReport, TUiServices& AUi, QWidget* AParent)
    : QWidget(AParent), FReport(AReport), FUi(AUi)
{
    setObjectName(QStringLiteral("fmReportDesigner"));
    // Written straight into the template, so this first page is no undo step and does not mark the
    // report as modified here. The rest of the class can then count on at least one page.
    if (Template().pages.isEmpty())
        Template().pages << NewPageOfDesigner(FReport, QStringLiteral("Page1"));

    FUndo = new QUndoStack(this);
    FScene = new QGraphicsScene(this);
    connect(FScene, &QGraphicsScene::selectionChanged, this, [this] { SceneSelectionChanged(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FMenuBar = new QMenuBar(this);
    FMenuBar->setObjectName(QStringLiteral("DesignerMenu"));
    // Keeps the menu inside the designer on platforms that would otherwise move it to the global
    // menu bar, since the designer is a panel and not a window of its own.
    FMenuBar->setNativeMenuBar(false);
    layout->setMenuBar(FMenuBar);
    FToolBar = new QToolBar(QStringLiteral("Standard"), this);
    FToolBar->setObjectName(QStringLiteral("tbDesignerStandard"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(FToolBar);
    FPageTabs = new QTabBar(this);
    FPageTabs->setObjectName(QStringLiteral("tabDesignerPages"));
    FPageTabs->setExpanding(false);
    layout->addWidget(FPageTabs);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("DesignerSplitter"));
    FDataPanel = new QWidget(splitter);
    auto* dataLayout = new QVBoxLayout(FDataPanel);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    auto* dataCaption = new QLabel(QStringLiteral("Data Tree"), FDataPanel);
    dataCaption->setStyleSheet(QStringLiteral("font-weight: bold; padding: 4px;"));
    dataLayout->addWidget(dataCaption);
    FDataTree = new TReportDataTreeWidget(*this, FDataPanel);
    FDataTree->setObjectName(QStringLiteral("DataTree"));
    FDataTree->setHeaderHidden(true);
    FDataTree->setDragEnabled(true);
    FDataTree->setDragDropMode(QAbstractItemView::DragOnly);
    FDataTree->setToolTip(QStringLiteral("Drag a field onto a band to show its values"));
    dataLayout->addWidget(FDataTree, 1);
    FView = new TReportDesignView(*this, splitter);
    FView->setScene(FScene);
    FInspector = new TReportDesignInspector(*this, splitter);
    splitter->addWidget(FDataPanel);
    splitter->addWidget(FView);
    splitter->addWidget(FInspector);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700, 330});
    layout->addWidget(splitter, 1);

    BuildMenus();
    BuildDataTree();
    // Rebuild changes the tabs too; the check keeps such a change from switching pages in the
    // middle of a rebuild.
    connect(FPageTabs, &QTabBar::currentChanged, this, [this](int AIndex) {
        if (!FRebuilding && AIndex >= 0)
            SetCurrentPage(AIndex);
    });
    connect(FUndo, &QUndoStack::indexChanged, this, [this] { UpdateActions(); });
    Rebuild();
    // Queued, so the focus is set once control is back in the event loop and the caller has
    // finished placing the designer. With the view as context object, the call is dropped if the
    // view is gone by then.
    QMetaObject::invokeMethod(
        FView, [view = FView] { view->setFocus(); }, Qt::QueuedConnection);
}

TfmReportDesigner::~TfmReportDesigner()
{
    // An expression typed but not yet stored is kept; then nothing that
    // hiding and freeing the children sends may reach the designer.
    try {
        FInspector->CommitExpression();
    } catch (const std::exception& e) {
        LogException(e, kDesignerLogTag + QStringLiteral(".Destroy"));
    }
    // The child widgets are deleted by the base class destructor, when this class's own part no
    // longer exists. A selection or undo signal arriving then would run a handler on a
    // half-destroyed object, so each source is silenced here.
    FInspector->Freeze();
    FRebuilding = true;
    FScene->blockSignals(true);
    FUndo->blockSignals(true);
}

// The report owns the template, and this is a reference to the live one. It is fetched on each use
// rather than cached, because ApplyTemplate hands the report a whole new template.
TReportTemplate& TfmReportDesigner::Template() const
{
    return FReport.frReport().reportTemplate();
}

// Null when FPage is outside the list, as with the -1 that OpenTemplate sets for a moment, so
// callers check the result. The pointer is good only until the next template change.
TReportPage* TfmReportDesigner::Page() const
{
    QList<TReportPage>& pages = Template().pages;
    return FPage >= 0 && FPage < pages.size() ? &pages[FPage] : nullptr;
}

// Does nothing for an index out of range or for the page already shown. The selection is dropped
// before Rebuild, which would otherwise try to carry it over to the new page.
void TfmReportDesigner::SetCurrentPage(int AIndex)
{
    if (AIndex < 0 || AIndex >= Template().pages.size() || AIndex == FPage)
        return;
    FPage = AIndex;
    FSelectedBand.clear();
    FScene->clearSelection();
    Rebuild();
}

// Looks an action up by its object name and gives null for an unknown one. UpdateActions uses the
// result unchecked, so renaming an action in BuildMenus means renaming it there too.
QAction* TfmReportDesigner::Action(const QString& AName) const
{
    return findChild<QAction*>(AName);
}

// AName is kept as a bare pointer in the handler for the log, so pass a string literal or
// something that lives as long as the action.
QAction* TfmReportDesigner::MakeAction(QMenu* AMenu, const char* AName, const QString& ACaption,
    const QKeySequence& AKey, std::function<void()> AHandler)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QString::fromLatin1(AName));
    if (!AKey.isEmpty())
        action->setShortcut(AKey);
    // Limits the key to the focus being inside the designer, so that Ctrl+S or Delete elsewhere in
    // the same window is not taken. This context works only because addAction below attaches the
    // action to the designer itself.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, AHandler, AName] {
        try {
            // Exceptions must not escape into Qt's event loop, so a failing command is logged
            // under its action name and shown to the user.
            AHandler();
        } catch (const std::exception& e) {
            LogException(e, kDesignerLogTag + QLatin1Char('.') + QString::fromLatin1(AName));
            ShowMessageError(ExceptionText(e));
        }
    });
    addAction(action);
    if (AMenu)
        AMenu->addAction(action);
    return action;
}

// Fills the menus and then reuses the same QAction objects on the toolbar, so enabling or
// disabling one shows in both places. The object names set here are the keys for Action().
void TfmReportDesigner::BuildMenus()
{
    QMenu* file = FMenuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("miFile"));
    MakeAction(file, "acNewReport", QStringLiteral("New Report"), {}, [this] { NewReport(); });
    MakeAction(file, "acNewPage", QStringLiteral("New Page"), {}, [this] { NewPage(); });
    file->addSeparator();
    MakeAction(
        file, "acOpen", QStringLiteral("Open..."), QKeySequence::Open, [this] { OpenTemplate(); });
    MakeAction(file, "acSave", QStringLiteral("Save"), QKeySequence::Save, [this] { Save(); });
    file->addSeparator();
    QAction* preview =
        MakeAction(file, "acPreview", QStringLiteral("Preview"), {}, [this] { Preview(); });
    preview->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_P), QKeySequence(Qt::Key_F9)});
    MakeAction(file, "acPageSettings", QStringLiteral("Page Settings..."), {},
        [this] { EditPageSettings(); });

    QMenu* edit = FMenuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("miEdit"));
    // The undo stack enables and disables this action and the redo action by itself, which is why
    // UpdateActions leaves them out.
    QAction* undo = FUndo->createUndoAction(this, QStringLiteral("Undo"));
    undo->setObjectName(QStringLiteral("acUndo"));
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(undo);
    edit->addAction(undo);
    QAction* redo = FUndo->createRedoAction(this, QStringLiteral("Redo"));
    redo->setObjectName(QStringLiteral("acRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(redo);
    edit->addAction(redo);
    edit->addSeparator();
    MakeAction(edit, "acCut", QStringLiteral("Cut"), QKeySequence::Cut, [this] { CutSelection(); });
    MakeAction(
        edit, "acCopy", QStringLiteral("Copy"), QKeySequence::Copy, [this] { CopySelection(); });
    MakeAction(edit, "acPaste", QStringLiteral("Paste"), QKeySequence::Paste, [this] { Paste(); });
    MakeAction(edit, "acDelete", QStringLiteral("Delete"), QKeySequence::Delete,
        [this] { DeleteSelection(); });
    MakeAction(edit, "acDeletePage", QStringLiteral("Delete Page"), {}, [this] { DeletePage(); });
    MakeAction(edit, "acSelectAll", QStringLiteral("Select All"), QKeySequence::SelectAll,
        [this] { SelectAll(); });
    // Moves the focus to the expression field instead of opening a dialog, and only if an object
    // is selected and the field accepts input.
    MakeAction(edit, "acEdit", QStringLiteral("Edit"), QKeySequence(Qt::CTRL | Qt::Key_E), [this] {
        if (FInspector->ExpressionEdit()->isEnabled() && !SelectedObjects().isEmpty())
            FInspector->ExpressionEdit()->setFocus();
    });
    edit->addSeparator();
    MakeAction(edit, "acFind", QStringLiteral("Find..."), QKeySequence::Find, [this] { Find(); });
    MakeAction(edit, "acReplace", QStringLiteral("Replace..."), QKeySequence(Qt::CTRL | Qt::Key_H),
        [this] { Replace(); });
    MakeAction(edit, "acFindNext", QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3),
        [this] { FindNext(); });
    edit->addSeparator();
    MakeAction(
        edit, "acBringToFront", QStringLiteral("Bring to Front"), {}, [this] { BringToFront(); });
    MakeAction(edit, "acSendToBack", QStringLiteral("Send to Back"), {}, [this] { SendToBack(); });

    QMenu* report = FMenuBar->addMenu(QStringLiteral("&Report"));
    report->setObjectName(QStringLiteral("miReport"));
    // The tree is filled again first, so queries or fields changed since it was last built appear.
    MakeAction(report, "acReportData", QStringLiteral("Data..."), {}, [this] {
        BuildDataTree();
        FDataPanel->show();
        FDataTree->setFocus();
    });
    QMenu* bands = report->addMenu(QStringLiteral("Add Band"));
    bands->setObjectName(QStringLiteral("miAddBand"));
    for (const TReportBandKind kind :
        {TReportBandKind::ReportTitle, TReportBandKind::PageHeader, TReportBandKind::GroupHeader,
            TReportBandKind::MasterData, TReportBandKind::DetailData, TReportBandKind::GroupFooter,
            TReportBandKind::ReportSummary, TReportBandKind::PageFooter}) {
        // Named after the kind, as in "acAddBandMasterData". The toolbar's "Add Band" button shows
        // this same menu, so an entry added to the list above appears in both.
        QAction* add = bands->addAction(ReportBandKindCaption(kind));
        add->setObjectName(QStringLiteral("acAddBand") + BandPrefixOfDesigner(kind));
        connect(add, &QAction::triggered, this, [this, kind] { AddBand(kind); });
    }
    QMenu* insert = report->addMenu(QStringLiteral("Insert Object"));
    insert->setObjectName(QStringLiteral("miInsertObject"));
    const std::pair<TReportObjectKind, const char*> objects[] = {
        {TReportObjectKind::Text, "Text"},
        {TReportObjectKind::Picture, "Picture"},
        {TReportObjectKind::Line, "Line"},
        {TReportObjectKind::Rectangle, "Rectangle"},
        {TReportObjectKind::Gradient, "Gradient"},
        {TReportObjectKind::Barcode, "Barcode"},
    };
    for (const auto& [kind, caption] : objects) {
        QAction* add = insert->addAction(QString::fromLatin1(caption));
        add->setObjectName(QStringLiteral("acInsert") + QString::fromLatin1(caption));
        // The init capture is needed because a structured binding cannot be captured by its plain
        // name before C++20.
        connect(add, &QAction::triggered, this, [this, kind = kind] { InsertObject(kind); });
        FToolBar->addAction(add);
    }
    FToolBar->addSeparator();
    auto* bandButton = new QToolButton(FToolBar);
    bandButton->setText(QStringLiteral("Add Band"));
    bandButton->setMenu(bands);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    FToolBar->addWidget(bandButton);
    FToolBar->addSeparator();
    FToolBar->addAction(undo);
    FToolBar->addAction(redo);
    // Found by name, so the Edit menu has to be built before this point.
    FToolBar->addAction(Action(QStringLiteral("acDelete")));
    FToolBar->addSeparator();
    FToolBar->addAction(preview);
    report->addSeparator();
    MakeAction(report, "acReportOptions", QStringLiteral("Report Options..."), {},
        [this] { EditReportOptions(); });

    QMenu* view = FMenuBar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("miView"));
    const std::pair<const char*, QWidget*> panels[] = {
        {"Toolbar", FToolBar}, {"Object Inspector", FInspector}, {"Data Tree", FDataPanel}};
    for (const auto& [caption, panel] : panels) {
        QAction* toggle = view->addAction(QString::fromLatin1(caption));
        // The blank is removed for the object name: "Object Inspector" gives
        // "acViewObjectInspector".
        toggle->setObjectName(QStringLiteral("acView") + QString::fromLatin1(caption).remove(u' '));
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, panel, &QWidget::setVisible);
    }
    view->addSeparator();
    // Zooming in multiplies by the factor that zooming out divides by, so one step each way
    // returns to the same scale: 1.0 to 1.25 and back.
    MakeAction(view, "acZoomIn", QStringLiteral("Zoom In"), QKeySequence::ZoomIn,
        [this] { FView->SetZoom(FView->Zoom() * 1.25); });
    MakeAction(view, "acZoomOut", QStringLiteral("Zoom Out"), QKeySequence::ZoomOut,
        [this] { FView->SetZoom(FView->Zoom() / 1.25); });
    MakeAction(view, "acZoom100", QStringLiteral("Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_0),
        [this] { FView->SetZoom(1.0); });
}

// Builds one node per query with its fields below, then the system variables. Only the leaves can
// be selected and dragged; the nodes above them are merely enabled.
void TfmReportDesigner::BuildDataTree()
{
    FDataTree->clear();
    for (const TCustomReportSql* sql : FReport.CustomReportSqlList()) {
        auto* top = new QTreeWidgetItem(FDataTree, {sql->DataSetName()});
        // MimeOfDataTreeItem reads the data set's name from this role, so the shown text of a node
        // could change without breaking the drag.
        top->setData(0, Qt::UserRole, sql->DataSetName());
        top->setFlags(Qt::ItemIsEnabled);
        for (const QString& field : sql->fieldNames()) {
            auto* item = new QTreeWidgetItem(top, {field});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
        top->setExpanded(true);
    }
    // No user data is set on this node. A variable dragged from it thus reports an empty data set,
    // which AddDataField takes as the sign to write a bracketed name instead of a field link.
    auto* system = new QTreeWidgetItem(FDataTree, {QStringLiteral("System variables")});
    system->setFlags(Qt::ItemIsEnabled);
    for (const char* name : {"Page", "TotalPages", "Line", "Date", "Time"}) {
        auto* item = new QTreeWidgetItem(system, {QString::fromLatin1(name)});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    system->setExpanded(true);
}

// Packs a leaf for dragging and returns null for a top-level node, which has no parent. The new
// object passes to the caller, and through the tree's mimeData to Qt.
QMimeData* TfmReportDesigner::MimeOfDataTreeItem(const QTreeWidgetItem* AItem) const
{
    if (!AItem || !AItem->parent())
        return nullptr;
    auto* mime = new QMimeData;
    const QString dataSet = AItem->parent()->data(0, Qt::UserRole).toString();
    // Data set and field are split by a line break: field Name of Orders is "Orders\nName", the
    // variable Page is "\nPage".
    mime->setData(kReportFieldMimeType, (dataSet + u'\n' + AItem->text(0)).toUtf8());
    // The plain text is the expression form, for targets that know only text: [Orders."Name"] for
    // a field, [Page] for a variable.
    mime->setText(dataSet.isEmpty() ? QStringLiteral("[%1]").arg(AItem->text(0))
                                    : QStringLiteral("[%1.\"%2\"]").arg(dataSet, AItem->text(0)));
    return mime;
}

// Derives the enabled states from the selection, the clipboard and the number of pages. It has to
// run after a change to any of them; the selection handler, the undo stack's index signal and
// CopySelection see to that.
void TfmReportDesigner::UpdateActions()
{
    const bool objects = !SelectedObjects().isEmpty();
    const bool band = !FSelectedBand.isEmpty();
    for (const char* name : {"acCut", "acCopy", "acBringToFront", "acSendToBack", "acEdit"})
        Action(QString::fromLatin1(name))->setEnabled(objects);
    Action(QStringLiteral("acDelete"))->setEnabled(objects || band);
    Action(QStringLiteral("acPaste"))->setEnabled(!FClipboard.isEmpty() && Page());
    Action(QStringLiteral("acDeletePage"))->setEnabled(Template().pages.size() > 1);
}

// --- Scene ---------------------------------------------------------------------------------

void TfmReportDesigner::Rebuild()
{
    // Read before the items are deleted, since the selection lives only in them; their names are
    // used to select the new items further down.
    const QStringList selection = SelectedObjects();
    FRebuilding = true;
    FScene->clearSelection();
    // Deletes the items, which leaves the pointers in both maps dangling, so the maps are emptied
    // before anything looks a name up.
    FScene->clear();
    FBandItems.clear();
    FObjectItems.clear();
    {
        // Removing tabs and setting the current one would emit currentChanged and lead back into
        // SetCurrentPage. Existing tabs are renamed rather than recreated; surplus ones go from
        // the end.
        const QSignalBlocker block(FPageTabs);
        while (FPageTabs->count() > Template().pages.size())
            FPageTabs->removeTab(FPageTabs->count() - 1);
        for (int i = 0; i < Template().pages.size(); ++i) {
            // A page without a name is shown by its position: the third one as "Page3".
            const QString name = Template().pages.at(i).name.isEmpty()
                ? QStringLiteral("Page%1").arg(i + 1)
                : Template().pages.at(i).name;
            if (i < FPageTabs->count())
                FPageTabs->setTabText(i, name);
            else
                FPageTabs->addTab(name);
        }
        FPageTabs->setCurrentIndex(FPage);
    }
    if (const TReportPage* page = Page()) {
        const QSizeF paper = page->orientedSize();
        const double width = paper.width() * kDesignPxPerMm;
        const double left = page->margins.left() * kDesignPxPerMm;
        // The body spans the paper between the margins: 210 mm with margins of 10 gives 190 mm,
        // about 718 px. At least 20 px remain, so bands stay visible when the margins use up the
        // paper.
        const double body = std::max(
            20.0, (paper.width() - page->margins.left() - page->margins.right()) * kDesignPxPerMm);
        // Runs down the page and always adds the title strip before a body. With a top margin of
        // 10 mm (37.8 px), the first body starts at 55.8; if it is 12 mm high it ends at 101.2,
        // and after a gap of 6 and a title of 18 the next one starts at 125.2.
        double y = page->margins.top() * kDesignPxPerMm;
        QList<TReportDesignBandItem*> bands;
        for (const TReportBand& band : page->bands) {
            y += kDesignBandTitle;
            auto* item = new TReportDesignBandItem(*this, band, body);
            item->setPos(left, y);
            bands << item;
            FBandItems.insert(band.name, item);
            for (const TReportObject& object : band.objects) {
                auto* child = new TReportDesignObjectItem(*this, object);
                // As a child of its band, the object is placed relative to the band's body and
                // enters the scene with it.
                child->setParentItem(item);
                FObjectItems.insert(object.name, child);
            }
            y += band.height * kDesignPxPerMm + kDesignBandGap;
        }
        // A roll is as long as its bands need. A sheet has its paper height but is drawn longer if
        // the bands, with their title strips and gaps, do not fit.
        const double height = page->isRoll() ? y + page->margins.bottom() * kDesignPxPerMm
                                             : std::max(paper.height() * kDesignPxPerMm,
                                                 y + page->margins.bottom() * kDesignPxPerMm);
        auto* shadow =
            FScene->addRect(QRectF(4, 4, width, height), Qt::NoPen, QColor(0x60, 0x66, 0x6e));
        // The backdrop is stacked by negative z values: shadow, sheet, margin frame. The bands
        // keep the default of 0 and so lie above all three.
        shadow->setZValue(-3);
        auto* sheet = FScene->addRect(QRectF(0, 0, width, height), QPen(Qt::gray, 0), Qt::white);
        sheet->setZValue(-2);
        auto* margins = FScene->addRect(
            QRectF(left, page->margins.top() * kDesignPxPerMm, body,
                height - (page->margins.top() + page->margins.bottom()) * kDesignPxPerMm),
            QPen(QColor(0xc8, 0xc8, 0xc8), 0, Qt::DashLine));
        margins->setZValue(-1);
        for (TReportDesignBandItem* item : bands)
            FScene->addItem(item);
        FScene->setSceneRect(QRectF(-20, -20, width + 40, height + 40));
    }
    // Names no longer on the page are passed over, as after a deletion.
    for (const QString& name : selection)
        if (TReportDesignObjectItem* item = FObjectItems.value(name))
            item->setSelected(true);
    // Marks the remembered band again only if no objects were selected. If the band has vanished,
    // its name is dropped, so that no later command acts on it.
    if (selection.isEmpty() || FObjectItems.isEmpty()) {
        if (TReportDesignBandItem* band = FBandItems.value(FSelectedBand))
            band->setSelected(true);
        else
            FSelectedBand.clear();
    }
    // Selection signals were ignored up to here, so the handler is called once by hand to bring
    // the inspector and the actions up to date.
    FRebuilding = false;
    SceneSelectionChanged();
}

// Turns the scene's selection into the designer's state. It keeps the rule that either objects or
// one band are selected, not both: FSelectedBand is empty as soon as an object is selected.
void TfmReportDesigner::SceneSelectionChanged()
{
    if (FRebuilding)
        return;
    if (SelectedObjects().isEmpty()) {
        FSelectedBand.clear();
        for (QGraphicsItem* item : FScene->selectedItems())
            if (auto* band = dynamic_cast<TReportDesignBandItem*>(item))
                FSelectedBand = band->BandName();
    } else {
        FSelectedBand.clear();
        // A band selected beside objects would be deleted with them.
        const QSignalBlocker block(FScene);
        for (QGraphicsItem* item : FScene->selectedItems())
            if (dynamic_cast<TReportDesignBandItem*>(item))
                item->setSelected(false);
    }
    FInspector->ShowSelection();
    UpdateActions();
}

// Reads the names from the scene, so only objects of the shown page can appear. Qt returns
// selected items in no particular order; do not rely on the first name being the one clicked
// first.
QStringList TfmReportDesigner::SelectedObjects() const
{
    QStringList names;
    for (QGraphicsItem* item : FScene->selectedItems())
        if (auto* object = dynamic_cast<TReportDesignObjectItem*>(item))
            names << object->ObjectName();
    return names;
}

QString TfmReportDesigner::SelectedBand() const
{
    return FSelectedBand;
}

// Replaces the selection, passing over names that have no item on the shown page. The flag holds
// the handler back while items change one by one, so the inspector is refreshed once at the end.
void TfmReportDesigner::SelectObjects(const QStringList& ANames)
{
    FRebuilding = true;
    FScene->clearSelection();
    for (const QString& name : ANames)
        if (TReportDesignObjectItem* item = FObjectItems.value(name))
            item->setSelected(true);
    // Scrolls only as far as needed to show the first object, with a border of 20 px at the sides
    // and 40 px above and below.
    if (!ANames.isEmpty())
        if (TReportDesignObjectItem* item = FObjectItems.value(ANames.first()))
            FView->ensureVisible(item, 20, 40);
    FRebuilding = false;
    SceneSelectionChanged();
}

// An empty or unknown name selects nothing, and the handler at the end then clears FSelectedBand.
void TfmReportDesigner::SelectBand(const QString& AName)
{
    FRebuilding = true;
    FScene->clearSelection();
    if (TReportDesignBandItem* item = FBandItems.value(AName))
        item->setSelected(true);
    FRebuilding = false;
    SceneSelectionChanged();
}

// Covers the shown page only, as the map holds no items of other pages.
void TfmReportDesigner::SelectAll()
{
    SelectObjects(FObjectItems.keys());
}

// Searches the shown page and returns a pointer into the live template. Functions given to
// ApplyChange work on a copy, so pass them the band's name and not this pointer.
TReportBand* TfmReportDesigner::BandOfObject(const QString& AObject) const
{
    if (TReportPage* page = Page())
        for (TReportBand& band : page->bands)
            for (const TReportObject& object : band.objects)
                if (object.name == AObject)
                    return &band;
    return nullptr;
}

// Finds the band whose body holds a scene point and, if asked, gives the point's place in it in
// millimetres. Title strips and gaps belong to no body, so a point there gives null and leaves
// AInBand untouched.
TReportBand* TfmReportDesigner::BandAt(QPointF AScenePoint, QPointF* AInBand) const
{
    TReportPage* page = Page();
    if (!page)
        return nullptr;
    for (TReportBand& band : page->bands) {
        const TReportDesignBandItem* item = FBandItems.value(band.name);
        if (!item)
            continue;
        const QRectF body = item->mapRectToScene(item->rect());
        // A band of no height still takes a drop on its edge.
        if (body.adjusted(0, 0, 0, body.height() < 4 ? 4 : 0).contains(AScenePoint)) {
            if (AInBand)
                *AInBand = (AScenePoint - body.topLeft()) / kDesignPxPerMm;
            return &band;
        }
    }
    return nullptr;
}

// The reverse of BandAt: millimetres in a band to scene pixels. A band that is not on the shown
// page gives the point (0, 0).
QPointF TfmReportDesigner::SceneOf(const QString& ABand, QPointF AInBand) const
{
    const TReportDesignBandItem* item = FBandItems.value(ABand);
    return item ? item->mapToScene(AInBand * kDesignPxPerMm) : QPointF();
}

// --- Changes -------------------------------------------------------------------------------

void TfmReportDesigner::ApplyTemplate(
    const TReportTemplate& ATemplate, int APage, const QStringList& ASelection)
{
    // The one way by which edits, undo and redo reach the report, so each of them marks the report
    // as modified, undo included.
    FReport.frReport().setTemplate(ATemplate);
    FReport.SetModified(true);
    // The page may not exist in this template: index 2 becomes 1 when only two pages are left.
    // Without pages the result is 0, and Page() then returns null.
    FPage = std::clamp(APage, 0, std::max(0, int(ATemplate.pages.size()) - 1));
    FRebuilding = true;
    // Cleared before Rebuild so that the old selection is not carried over, and muted so that the
    // inspector is not refreshed from items about to be deleted.
    FScene->clearSelection();
    FRebuilding = false;
    Rebuild();
    // Ends with just the named objects selected. A selected band loses its mark here, which is why
    // ChangeSelectedBand and AddBand select theirs again afterwards.
    SelectObjects(ASelection);
}

// Runs AChange on a copy of the template and returns false, with nothing pushed or rebuilt, if the
// copy comes out equal. AChange is called before this returns, so it may capture locals by
// reference, but it must look up bands and objects in its argument by name.
bool TfmReportDesigner::ApplyChange(const QString& AText,
    const std::function<void(TReportTemplate&)>& AChange,
    const std::optional<QStringList>& ASelection, const QString& AMergeKey)
{
    TReportTemplateCommandData data;
    data.before = Template();
    data.after = data.before;
    AChange(data.after);
    if (data.after == data.before)
        return false;
    data.pageBefore = FPage;
    data.selectionBefore = SelectedObjects();
    // The page index follows the new template: with the last of three pages deleted, index 2
    // becomes 1.
    data.pageAfter = std::clamp(FPage, 0, std::max(0, int(data.after.pages.size()) - 1));
    // Without a given selection the current one is kept; an empty list, by contrast, asks for
    // nothing to be selected.
    data.selectionAfter = ASelection.value_or(data.selectionBefore);
    data.mergeKey = AMergeKey;
    // Copied out before the push, because the data is moved into the command and the stack may
    // delete that command at once after merging it into the previous one.
    const TReportTemplate after = data.after;
    const int page = data.pageAfter;
    const QStringList selection = data.selectionAfter;
    FUndo->push(new TReportTemplateCommand(*this, AText, std::move(data)));
    ApplyTemplate(after, page, selection);
    return true;
}

// Takes the lowest free number and so fills gaps: with Memo1 and Memo3 present it gives Memo2. It
// searches the template and not just the page, because changes find objects there by name alone.
QString TfmReportDesigner::UniqueObjectName(const QString& APrefix) const
{
    for (int i = 1;; ++i) {
        const QString name = APrefix + QString::number(i);
        if (!Template().findObject(name))
            return name;
    }
}

QString TfmReportDesigner::UniqueBandName(const QString& APrefix) const
{
    for (int i = 1;; ++i) {
        const QString name = APrefix + QString::number(i);
        if (!Template().findBand(name))
            return name;
    }
}

// Chooses where inserted and pasted objects go: the selected band, else the band of the first
// selected object, else the page's first master data band, else its first band. Null only if there
// is no page or it has no bands.
TReportBand* TfmReportDesigner::TargetBand() const
{
    TReportPage* page = Page();
    if (!page || page->bands.isEmpty())
        return nullptr;
    if (TReportBand* band = Template().findBand(FSelectedBand))
        return band;
    const QStringList selected = SelectedObjects();
    if (!selected.isEmpty())
        if (TReportBand* band = BandOfObject(selected.first()))
            return band;
    for (TReportBand& band : page->bands)
        if (band.kind == TReportBandKind::MasterData)
            return &band;
    return &page->bands.first();
}

// Adds a text object for a dropped field and returns its name, or an empty string if the band is
// unknown or the field is empty. APos is in millimetres within the band.
QString TfmReportDesigner::AddDataField(
    const QString& ABand, const QString& ADataSet, const QString& AField, QPointF APos)
{
    const TReportBand* target = Template().findBand(ABand);
    if (!target || AField.isEmpty())
        return {};
    TReportObject object;
    object.kind = TReportObjectKind::Text;
    object.name = UniqueObjectName(ObjectPrefixOfDesigner(object.kind));
    // An empty data set means a system variable, which is stored as an expression such as
    // "[Page]". A real field is linked through dataSet and dataField, with no expression text.
    if (ADataSet.isEmpty()) {
        object.text = QLatin1Char('[') + AField + QLatin1Char(']');
    } else {
        object.dataSet = ADataSet;
        object.dataField = AField;
        object.description = AField;
    }
    // Five millimetres, or the band's height if that lies between 3 and 5: a 4 mm band gets a 4 mm
    // object. Below 3 mm the text would be too flat, so 5 is used again.
    const double height = target->height >= 3 ? std::min(5.0, target->height) : 5.0;
    // Keeps the object's bottom inside the band where it fits. A drop at 3.2 in a 6 mm band snaps
    // to 3.0 and is then raised to 1, as 1 + 5 = 6. The inner max keeps the upper limit from
    // falling below 0, which std::clamp does not allow.
    const double top =
        std::clamp(SnapToReportGrid(APos.y()), 0.0, std::max(0.0, target->height - height));
    object.rect = QRectF(std::max(0.0, SnapToReportGrid(APos.x())), top, 30, height);
    const QString name = object.name;
    ApplyChange(
        QStringLiteral("Insert %1").arg(AField),
        [ABand, object](TReportTemplate& ATemplate) {
            if (TReportBand* band = ATemplate.findBand(ABand))
                band->objects << object;
        },
        QStringList{name});
    return name;
}

// Puts a new object with default content at the top left corner of the target band and selects it.
// Returns its name, or an empty string if the page offers no band.
QString TfmReportDesigner::InsertObject(TReportObjectKind AKind)
{
    const TReportBand* target = TargetBand();
    if (!target)
        return {};
    TReportObject object;
    object.kind = AKind;
    object.name = UniqueObjectName(ObjectPrefixOfDesigner(AKind));
    const double height = target->height >= 3 ? std::min(5.0, target->height) : 5.0;
    switch (AKind) {
    case TReportObjectKind::Text:
        object.text = QStringLiteral("Text");
        object.rect = QRectF(0, 0, 40, height);
        break;
    case TReportObjectKind::Picture:
        object.rect = QRectF(0, 0, 30, std::max(height, 20.0));
        break;
    case TReportObjectKind::Line:
        // A height of zero makes the line horizontal; ResizeSelection allows zero for lines for
        // the same reason.
        object.rect = QRectF(0, 0, 50, 0);
        break;
    case TReportObjectKind::Rectangle:
    case TReportObjectKind::Gradient:
        object.rect = QRectF(0, 0, 30, std::max(height, 10.0));
        break;
    case TReportObjectKind::Barcode:
        object.text = QStringLiteral("12345678");
        object.rect = QRectF(0, 0, 50, std::max(height, 15.0));
        break;
    }
    const QString band = target->name;
    const QString name = object.name;
    ApplyChange(
        QStringLiteral("Insert %1").arg(name),
        [band, object](TReportTemplate& ATemplate) {
            if (TReportBand* found = ATemplate.findBand(band))
                found->objects << object;
            // Some defaults are taller than the band: a picture of 20 mm in an 8 mm band makes the
            // band 20 mm high, within the same undo step.
            GrowBandsOfDesigner(ATemplate, {object.name});
        },
        QStringList{name});
    return name;
}

// Creates a band with a unique name, finds its place on the page and selects it. Where the place
// is found by kind, the order of the TReportBandKind enumerators decides, so reordering them
// changes where new bands land.
QString TfmReportDesigner::AddBand(TReportBandKind AKind)
{
    if (!Page())
        return {};
    TReportBand band;
    band.kind = AKind;
    band.name = UniqueBandName(BandPrefixOfDesigner(AKind));
    band.height = AKind == TReportBandKind::ReportTitle ? 12 : 8;
    const QList<TCustomReportSql*> queries = FReport.CustomReportSqlList();
    if (AKind == TReportBandKind::MasterData && !queries.isEmpty())
        band.dataSet = queries.first()->DataSetName();
    // A detail band takes the second query, leaving the first to the master band; with a single
    // query it falls back to that one.
    if (AKind == TReportBandKind::DetailData && !queries.isEmpty())
        band.dataSet = queries.value(1, queries.first())->DataSetName();
    // Worked out before ApplyChange, which alters the selection. An empty result means placement
    // by kind, also for a data band when nothing is selected.
    const QString after = [this, AKind]() -> QString {
        // A data band goes after the selected band (or the selected object's).
        if (IsDataBandOfDesigner(AKind)) {
            if (!FSelectedBand.isEmpty())
                return FSelectedBand;
            const QStringList selected = SelectedObjects();
            if (!selected.isEmpty())
                if (const TReportBand* owner = BandOfObject(selected.first()))
                    return owner->name;
        }
        return {};
    }();
    const int page = FPage;
    const QString name = band.name;
    ApplyChange(
        QStringLiteral("Add %1").arg(ReportBandKindCaption(AKind)),
        [band, after, page](TReportTemplate& ATemplate) {
            QList<TReportBand>& bands = ATemplate.pages[page].bands;
            qsizetype at = bands.size();
            if (!after.isEmpty()) {
                for (qsizetype i = 0; i < bands.size(); ++i)
                    if (bands.at(i).name == after)
                        at = i + 1;
            } else {
                // Among the others by kind: after the last one that comes first.
                at = 0;
                for (qsizetype i = 0; i < bands.size(); ++i)
                    if (int(bands.at(i).kind) <= int(band.kind))
                        at = i + 1;
            }
            bands.insert(at, band);
        },
        QStringList{});
    // ApplyChange leaves nothing selected, so the new band is selected separately and the next
    // inserted object goes into it.
    SelectBand(name);
    return name;
}

// Deletes the selected objects or, only if there are none, the selected band along with the
// objects in it. Each case is one undo step.
void TfmReportDesigner::DeleteSelection()
{
    const QStringList objects = SelectedObjects();
    if (!objects.isEmpty()) {
        ApplyChange(
            objects.size() == 1 ? QStringLiteral("Delete %1").arg(objects.first())
                                : QStringLiteral("Delete %1 objects").arg(objects.size()),
            [objects](TReportTemplate& ATemplate) {
                for (TReportPage& page : ATemplate.pages)
                    for (TReportBand& band : page.bands)
                        band.objects.removeIf([&objects](const TReportObject& AObject) {
                            return objects.contains(AObject.name);
                        });
            },
            QStringList{});
        return;
    }
    const QString band = FSelectedBand;
    if (band.isEmpty())
        return;
    FSelectedBand.clear();
    ApplyChange(
        QStringLiteral("Delete %1").arg(band), [band, page = FPage](TReportTemplate& ATemplate) {
            ATemplate.pages[page].bands.removeIf(
                [&band](const TReportBand& ABand) { return ABand.name == band; });
        });
}

// Runs AChange on each selected object in one undo step and then enlarges their bands if needed.
// The merge key joins the caption with the object names, so repeated changes of one kind to the
// same objects are undone together.
void TfmReportDesigner::ChangeSelectedObjects(
    const QString& AText, const std::function<void(TReportObject&)>& AChange)
{
    const QStringList objects = SelectedObjects();
    if (objects.isEmpty())
        return;
    QStringList after = objects;
    QString renamed;
    ApplyChange(
        AText,
        [&](TReportTemplate& ATemplate) {
            for (int i = 0; i < objects.size(); ++i)
                if (TReportObject* object = ATemplate.findObject(objects.at(i))) {
                    AChange(*object);
                    // AChange may rename the object, so its name is read again:
                    // GrowBandsOfDesigner and the selection at the end need the new one.
                    after[i] = object->name;
                }
            GrowBandsOfDesigner(ATemplate, after);
        },
        after, AText + u'|' + objects.join(u','));
    // A renamed object stays selected under its new name.
    if (after != objects)
        SelectObjects(after);
}

// The band counterpart of ChangeSelectedObjects, also with a merge key, so repeated edits of one
// property of a band become one undo step.
void TfmReportDesigner::ChangeSelectedBand(
    const QString& AText, const std::function<void(TReportBand&)>& AChange)
{
    const QString name = FSelectedBand;
    if (name.isEmpty())
        return;
    QString after = name;
    ApplyChange(
        AText,
        [&](TReportTemplate& ATemplate) {
            if (TReportBand* band = ATemplate.findBand(name)) {
                AChange(*band);
                after = band->name;
            }
        },
        QStringList{}, AText + u'|' + name);
    // ApplyTemplate has cleared the band selection by now. Setting it again under the name read
    // after the change lets a renamed band stay selected.
    FSelectedBand = after;
    SelectBand(after);
}

// The distances are millimetres and are not snapped here. With the merge key, a run of moves of
// the same objects is undone in one step.
void TfmReportDesigner::MoveSelection(double ADx, double ADy)
{
    ChangeSelectedObjects(QStringLiteral("Move"),
        [ADx, ADy](TReportObject& AObject) { AObject.rect.translate(ADx, ADy); });
}

void TfmReportDesigner::ResizeSelection(double ADw, double ADh)
{
    ChangeSelectedObjects(QStringLiteral("Resize"), [ADw, ADh](TReportObject& AObject) {
        // Keeps an object from vanishing: a width of 1.5 reduced by 1 stops at 1 mm. Lines may
        // reach 0, as a horizontal line has no height.
        const double minimum = AObject.kind == TReportObjectKind::Line ? 0 : 1;
        AObject.rect.setWidth(std::max(minimum, AObject.rect.width() + ADw));
        AObject.rect.setHeight(std::max(minimum, AObject.rect.height() + ADh));
    });
}

void TfmReportDesigner::SetBandHeight(const QString& ABand, double AHeight)
{
    ApplyChange(QStringLiteral("Band height"), [ABand, AHeight](TReportTemplate& ATemplate) {
        if (TReportBand* band = ATemplate.findBand(ABand))
            band->height = std::max(0.0, AHeight);
    });
}

// Converts the dragged height to the grid: 47 px are 12.4 mm and become 12.5.
void TfmReportDesigner::CommitBandHeight(const QString& ABand, double AHeightPx)
{
    SetBandHeight(ABand, SnapToReportGrid(AHeightPx / kDesignPxPerMm));
    // If the snapped height equals the stored one, ApplyChange does nothing, and only this puts
    // the dragged band item back to its true size.
    Rebuild();
}

// Writes the places of the dragged items back to the template. It compares every object of the
// page rather than tracking which ones moved; ApplyChange drops the step if nothing differs.
void TfmReportDesigner::CommitSceneGeometry()
{
    TReportPage* page = Page();
    if (!page)
        return;
    // Where every object now stands, and in which band its top left corner lies.
    struct TPlace {
        QString band;
        QRectF rect;
    };
    QHash<QString, TPlace> places;
    for (auto it = FObjectItems.cbegin(); it != FObjectItems.cend(); ++it) {
        const TReportDesignObjectItem* item = it.value();
        const auto* owner = dynamic_cast<const TReportDesignBandItem*>(item->parentItem());
        if (!owner)
            continue;
        // Starts from the object's own band. Only if its corner lies in another band's body is it
        // assigned there, with its position measured from that body; over a title strip or a gap
        // it stays with its old band.
        TPlace place{owner->BandName(), item->RectInBandMm()};
        QPointF inBand;
        if (const TReportBand* band = BandAt(item->scenePos(), &inBand);
            band && band->name != owner->BandName()) {
            place.band = band->name;
            place.rect.moveTopLeft(
                QPointF(SnapToReportGrid(inBand.x()), SnapToReportGrid(inBand.y())));
        }
        places.insert(it.key(), place);
    }
    const int pageIndex = FPage;
    const bool changed =
        ApplyChange(QStringLiteral("Move"), [&places, pageIndex](TReportTemplate& ATemplate) {
            QList<TReportBand>& bands = ATemplate.pages[pageIndex].bands;
            QList<std::pair<QString, TReportObject>> moving;
            for (TReportBand& band : bands) {
                // Backwards, because removeAt shifts the entries behind it. Prepending to the list
                // then restores the original order of the moved objects.
                for (qsizetype i = band.objects.size() - 1; i >= 0; --i) {
                    TReportObject& object = band.objects[i];
                    const auto place = places.constFind(object.name);
                    if (place == places.cend())
                        continue;
                    object.rect = place->rect;
                    if (place->band != band.name) {
                        moving.prepend({place->band, object});
                        band.objects.removeAt(i);
                    }
                }
            }
            // Added in a second pass, so that an object moved to a later band is not visited again
            // there. Moved objects come last in the target band and so on top.
            for (const auto& [target, object] : moving)
                for (TReportBand& band : bands)
                    if (band.name == target)
                        band.objects << object;
            GrowBandsOfDesigner(ATemplate, places.keys());
        });
    // The items may stand off the grid although their snapped places equal the stored ones;
    // rebuilding puts them back.
    if (!changed)
        Rebuild();
}

// Copies the objects by value into the designer's own list, so later edits or deletion of the
// originals do not affect what is pasted. The update at the end enables Paste.
void TfmReportDesigner::CopySelection()
{
    FClipboard.clear();
    for (const QString& name : SelectedObjects())
        if (const TReportObject* object = Template().findObject(name))
            FClipboard << *object;
    UpdateActions();
}

void TfmReportDesigner::CutSelection()
{
    // Copied first, since deleting empties the selection the copy is taken from.
    CopySelection();
    DeleteSelection();
}

// Pastes into the target band, which may be on another page than the source. The clipboard itself
// is left unchanged, so it can be pasted again.
void TfmReportDesigner::Paste()
{
    const TReportBand* target = TargetBand();
    if (!target || FClipboard.isEmpty())
        return;
    QList<TReportObject> pasted = FClipboard;
    QStringList names;
    TReportTemplate probe = Template();
    for (TReportObject& object : pasted) {
        // Names unique among the pasted ones too.
        for (int i = 1;; ++i) {
            const QString name = ObjectPrefixOfDesigner(object.kind) + QString::number(i);
            if (!probe.findObject(name) && !names.contains(name)) {
                object.name = name;
                break;
            }
        }
        names << object.name;
        // A copy that would exactly cover an object of the band is shifted by 2 mm both ways, so
        // it can be seen and grasped.
        for (const TReportObject& other : target->objects)
            if (other.rect == object.rect) {
                object.rect.translate(2, 2);
                break;
            }
    }
    const QString band = target->name;
    ApplyChange(
        QStringLiteral("Paste"),
        [band, pasted, names](TReportTemplate& ATemplate) {
            if (TReportBand* found = ATemplate.findBand(band))
                found->objects << pasted;
            GrowBandsOfDesigner(ATemplate, names);
        },
        names);
}

// Objects later in a band's list lie on top, so the selected ones move to its end in their own
// order: A B C D with B and D selected becomes A C B D. If they are there already, nothing changes
// and no undo step arises.
void TfmReportDesigner::BringToFront()
{
    const QStringList objects = SelectedObjects();
    ApplyChange(QStringLiteral("Bring to Front"), [objects](TReportTemplate& ATemplate) {
        for (TReportPage& page : ATemplate.pages)
            for (TReportBand& band : page.bands) {
                QList<TReportObject> front;
                band.objects.removeIf([&](const TReportObject& AObject) {
                    if (!objects.contains(AObject.name))
                        return false;
                    front << AObject;
                    return true;
                });
                band.objects << front;
            }
    });
}

// The mirror image: the selected objects move to the start of their band's list, so A B C D with B
// and D selected becomes B D A C.
void TfmReportDesigner::SendToBack()
{
    const QStringList objects = SelectedObjects();
    ApplyChange(QStringLiteral("Send to Back"), [objects](TReportTemplate& ATemplate) {
        for (TReportPage& page : ATemplate.pages)
            for (TReportBand& band : page.bands) {
                QList<TReportObject> back;
                band.objects.removeIf([&](const TReportObject& AObject) {
                    if (!objects.contains(AObject.name))
                        return false;
                    back << AObject;
                    return true;
                });
                band.objects = back + band.objects;
            }
    });
}

// Replaces the whole template, options included, by a default one with a single page. It is an
// ordinary undo step, so the old report can be brought back.
void TfmReportDesigner::NewReport()
{
    FSelectedBand.clear();
    const TReportPage page = NewPageOfDesigner(FReport, QStringLiteral("Page1"));
    ApplyChange(
        QStringLiteral("New Report"),
        [page](TReportTemplate& ATemplate) {
            ATemplate = TReportTemplate();
            ATemplate.pages << page;
        },
        QStringList{});
    SetCurrentPage(0);
}

void TfmReportDesigner::NewPage()
{
    FSelectedBand.clear();
    const int count = int(Template().pages.size());
    QString name;
    // Starts at the new page's position and goes on until a name is free: with Page1 and Page3
    // present, Page3 is taken and the page becomes Page4.
    for (int i = count + 1;; ++i) {
        name = QStringLiteral("Page%1").arg(i);
        if (!Template().findPage(name))
            break;
    }
    TReportPage page;
    page.name = name;
    // Only the paper, its orientation and the margins are taken over; the new page starts without
    // bands.
    if (const TReportPage* current = Page()) {
        page.paperSize = current->paperSize;
        page.orientation = current->orientation;
        page.margins = current->margins;
    }
    ApplyChange(
        QStringLiteral("New Page"), [page](TReportTemplate& ATemplate) { ATemplate.pages << page; },
        QStringList{});
    // The page was appended, so the old count is its index.
    SetCurrentPage(count);
}

// Refuses to remove the last page. ApplyTemplate limits the page index afterwards, so the
// following page is shown, or the previous one if the last in the list was deleted.
void TfmReportDesigner::DeletePage()
{
    if (Template().pages.size() < 2)
        return;
    FSelectedBand.clear();
    const int page = FPage;
    ApplyChange(
        QStringLiteral("Delete Page"),
        [page](TReportTemplate& ATemplate) { ATemplate.pages.removeAt(page); }, QStringList{});
}

// --- Commands ------------------------------------------------------------------------------

void TfmReportDesigner::Save()
{
    // Text still being typed in the inspector is not in the template yet; without this call the
    // saved report would lack it.
    FInspector->CommitExpression();
    if (FOnSave)
        FOnSave();
    else
        FReport.SaveReport();
}

void TfmReportDesigner::Preview()
{
    // As in Save, so that the preview shows the expression as typed.
    FInspector->CommitExpression();
    FReport.ShowReport();
}

void TfmReportDesigner::EditPageSettings()
{
    const TReportPage* page = Page();
    if (!page)
        return;
    TfmReportPageSettings dialog(*page, this);
    if (FUi.Questions().RunDialog(dialog) != QDialog::Accepted)
        return;
    const int index = FPage;
    // Built from the current page, so what the dialog does not edit, such as the bands, comes
    // along when the page is replaced.
    const TReportPage result = dialog.Result(*page);
    ApplyChange(QStringLiteral("Page Settings"),
        [index, result](TReportTemplate& ATemplate) { ATemplate.pages[index] = result; });
}

void TfmReportDesigner::EditReportOptions()
{
    TfmReportOptions dialog(Template(), this);
    if (FUi.Questions().RunDialog(dialog) != QDialog::Accepted)
        return;
    // Capturing the dialog by reference works because ApplyChange calls the function before it
    // returns; undo later uses the stored copies.
    ApplyChange(QStringLiteral("Report Options"),
        [&dialog](TReportTemplate& ATemplate) { dialog.ApplyTo(ATemplate); });
}

// Loads a file over the whole template as one undo step. A file without pages gets the default
// page, as in the constructor.
void TfmReportDesigner::OpenTemplate()
{
    const QString file = FUi.Questions().PickOpenFile(this, QStringLiteral("Open Report Template"),
        FReport.FullReportDir(), QStringLiteral("Report templates (*.fr3);;All files (*)"));
    if (file.isEmpty())
        return;
    TReportTemplate loaded = TReportTemplate::loadFromFile(file);
    if (loaded.pages.isEmpty())
        loaded.pages << NewPageOfDesigner(FReport, QStringLiteral("Page1"));
    FSelectedBand.clear();
    ApplyChange(
        QStringLiteral("Open"), [&loaded](TReportTemplate& ATemplate) { ATemplate = loaded; },
        QStringList{});
    // SetCurrentPage ignores the page already shown. An invalid index makes it run in any case, so
    // the first page appears freshly built with nothing selected.
    FPage = -1;
    SetCurrentPage(0);
}

void TfmReportDesigner::LoadPicture()
{
    const QString file = FUi.Questions().PickOpenFile(this, QStringLiteral("Load Picture"), {},
        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    // QImage reports a missing or undecodable file by being null; the template is then left alone.
    const QImage image(file);
    if (image.isNull()) {
        ShowMessageError(QStringLiteral("Cannot read the picture %1").arg(file));
        return;
    }
    ChangeSelectedObjects(QStringLiteral("Load Picture"), [image](TReportObject& AObject) {
        // Other kinds in a mixed selection are skipped.
        if (AObject.kind != TReportObjectKind::Picture)
            return;
        // Embedded, it travels with the template.
        AObject.picture = image;
        // File name and data field are the other sources of a picture; they are emptied so that
        // the embedded image is the only one left.
        AObject.fileName.clear();
        AObject.dataSet.clear();
        AObject.dataField.clear();
    });
}

// AValue serves as both the initial text and the result, and is left as it was if the dialog is
// cancelled.
bool TfmReportDesigner::AskText(const QString& ACaption, const QString& APrompt, QString& AValue)
{
    TfmStringDialog dialog(this);
    PrepareStringDialog(dialog, AValue, APrompt, {}, false, 0, {}, ACaption, {});
    if (FUi.Questions().RunDialog(dialog) != QDialog::Accepted)
        return false;
    AValue = dialog.EditValue();
    return true;
}

bool TfmReportDesigner::Find()
{
    // Works on a copy, so that cancelling or entering nothing keeps the previous search text for
    // Find Next.
    QString text = FFindText;
    if (!AskText(QStringLiteral("Find"), QStringLiteral("Text to find"), text) || text.isEmpty())
        return false;
    FFindText = text;
    // From the start of the report.
    SetCurrentPage(0);
    // Needed as well, since SetCurrentPage does nothing if the first page is already shown; a
    // selected object would make the search start behind it.
    SelectObjects({});
    return FindNext();
}

// Lists the objects of all pages in order and selects the next match after the selected object,
// going round at the end. Without a search text it asks through Find, which returns here only once
// there is one, so the two cannot call each other endlessly.
bool TfmReportDesigner::FindNext()
{
    if (FFindText.isEmpty())
        return Find();
    // Every object of the report in order, and where the selected one stands.
    struct TFound {
        int page;
        QString name;
        bool matches;
    };
    QList<TFound> objects;
    qsizetype current = -1;
    const QStringList selected = SelectedObjects();
    const QList<TReportPage>& pages = Template().pages;
    for (int page = 0; page < pages.size(); ++page)
        for (const TReportBand& band : pages.at(page).bands)
            for (const TReportObject& object : band.objects) {
                if (page == FPage && !selected.isEmpty() && object.name == selected.first())
                    current = objects.size();
                // Ignoring case, the expression, the data field and the object's own name are
                // searched.
                objects.append({page, object.name,
                    object.text.contains(FFindText, Qt::CaseInsensitive)
                        || object.dataField.contains(FFindText, Qt::CaseInsensitive)
                        || object.name.contains(FFindText, Qt::CaseInsensitive)});
            }
    // With object 2 of 5 selected, the indexes tried are 3, 4, 0, 1 and 2, so the selected object
    // comes last and is found again if it is the only match. With nothing selected, current is -1
    // and the search starts at 0.
    for (qsizetype step = 1; step <= objects.size(); ++step) {
        const TFound& next = objects.at((current + step) % objects.size());
        if (next.matches) {
            SetCurrentPage(next.page);
            SelectObjects({next.name});
            return true;
        }
    }
    ShowMessageInformation(QStringLiteral("\"%1\" was not found.").arg(FFindText));
    return false;
}

// Replaces throughout the report in one undo step, without asking at each place. Only the text of
// text and barcode objects changes; names and data fields, which Find also matches, stay. An empty
// replacement deletes the text.
bool TfmReportDesigner::Replace()
{
    QString text = FFindText;
    if (!AskText(QStringLiteral("Replace"), QStringLiteral("Text to find"), text) || text.isEmpty())
        return false;
    QString replacement;
    if (!AskText(QStringLiteral("Replace"), QStringLiteral("Replace with"), replacement))
        return false;
    // Kept for Find Next, but only after both questions have been answered.
    FFindText = text;
    const bool changed = ApplyChange(QStringLiteral("Replace"), [&](TReportTemplate& ATemplate) {
        for (TReportPage& page : ATemplate.pages)
            for (TReportBand& band : page.bands)
                for (TReportObject& object : band.objects)
                    if (object.kind == TReportObjectKind::Text
                        || object.kind == TReportObjectKind::Barcode)
                        object.text.replace(text, replacement, Qt::CaseInsensitive);
    });
    if (!changed)
        ShowMessageInformation(QStringLiteral("\"%1\" was not found.").arg(text));
    return changed;
}

// Installs the function that creates designers. It holds AUi by reference, so the services must
// outlive the last designer created.
void RegisterReportDesigner(TUiServices& AUi)
{
    SetReportDesignerFactory([&AUi](TCustomReport& AReport, QWidget* APanel) -> QWidget* {
        auto* designer = new TfmReportDesigner(AReport, AUi, APanel);
        // File > Save is the editor's Save Report, which also tells the
        // reports window.
        for (QWidget* widget = APanel; widget; widget = widget->parentWidget()) {
            // Walks up from the panel to the nearest editor. Without one no handler is set, and
            // Save() stores the report directly.
            if (auto* editor = qobject_cast<TfmReportEdit*>(widget)) {
                // The QPointer becomes null when the editor is destroyed, and saving then falls
                // back to the report itself.
                designer->SetOnSave([editor = QPointer<TfmReportEdit>(editor), &AReport] {
                    if (editor)
                        editor->SaveReport();
                    else
                        AReport.SaveReport();
                });
                break;
            }
        }
        return designer;
    });
}

}  // namespace tb
