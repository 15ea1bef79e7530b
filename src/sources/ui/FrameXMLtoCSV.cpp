/*
 * Lets the user link XML nodes to CSV columns and has the model write the CSV file. The model
 * (FModel) holds the mapping; the widgets are a picture of it. A handler reads what it needs from
 * the widgets, changes the model inside Guard, and Guard then redraws everything through Refresh.
 * Nodes are known by entry numbers, kept as item data and carried in drags, while columns are
 * known by name. A file is opened first, then a base node and a transform mode are chosen and
 * columns linked; CanTransform tells whether enough is linked for SaveFile.
 */
#include "sources/ui/FrameXMLtoCSV.h"

#include "app/MessageDialogs.h"
#include "app/ProgressDual.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "sources/ConverterToCSVLogic.h"
#include "sources/ui/XMLPreview.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Serves both as the first item of the attribute combos and as the stored value for "nothing
// chosen". If the text changes, values stored under the old text would come back from
// RestoreFormStorage as attribute names.
const QString kXmlFrameNoneSelected = QStringLiteral("- None selected -");
const QString kXmlFrameFullStructure = QStringLiteral("Show All XML Nodes");
const QString kXmlFrameOnlyProducts = QStringLiteral("Show Only Product Nodes");
const QString kXmlFrameSelectProductTitle = QStringLiteral("Select product node");
const QString kXmlFrameSelectProductText =
    QStringLiteral("Before assigning XML nodes you need to select product node.");
const QString kXmlFrameNotAssignedTitle = QStringLiteral("Please assign at least one node");
const QString kXmlFrameNotAssignedText = QStringLiteral(
    "Can't process this action, if you don't assign at least one node to CSV column.\n"
    "To do this, Click on cell and select from dropdown XML node, which you want to assign.");
// Indexed by transform mode, 0 to 3, in the same order as kXmlFrameModeTexts. The colour marks in
// them are not HTML; HintOfMode translates them before a label shows the text.
const char* const kXmlFrameModeHints[] = {
    "<b>Base Product Node</b>: Select XML node containing separate product (single product but not "
    "product list)<p>\n\n<b>Example:</b><p>\n\n&lt;products><br>\n    "
    "<color=clGreen><b>&lt;product>"
    "</b></color> &lt;-- <b>Base Product Node</b><br>\n        &lt;ProductName>iPod Nano&lt;/"
    "ProductName><br>\n        &lt;Category>Gadgets&lt;/Category><br>\n        "
    "&lt;Price>149.99&lt;/"
    "Price><br>\n    <color=clGreen><b>&lt;/product></b><br></color>\n&lt;/products>",
    "<b>Base Product Node</b>: Select XML node containing separate product (single product but not "
    "product list)<p>\n\n<b>Example:</b><p>\n\n&lt;products><br>\n  <color=clGreen><b>&lt;product>"
    "</b></color> &lt;-- <b>Base Product Node</b><br>\n    &lt;Param <color=clMaroon>Name</color>="
    "\"ProductName\">iPod Nano&lt;/Param><br>\n    &lt;Param "
    "<color=clMaroon>Name</color>=\"Category\">"
    "Gadgets&lt;/Param><br>\n    &lt;Param "
    "<color=clMaroon>Name</color>=\"Price\">149.99&lt;/Param><br>"
    "\n <color=clGreen><b>&lt;/product></b></color><br>\n&lt;/products><p>\n\nIn this case for "
    "field "
    "<b>Attribute containing Name</b> select <color=clMaroon><b>\"Name\"</color></b><br>",
    "<b>Base Product Node</b>: Select XML node containing separate product (single product but not "
    "product list)<p>\n\n<b>Example:</b><p>\n\n&lt;products><br>\n  <color=clGreen><b>&lt;product>"
    "</b></color> &lt;-- <b>Base Product Node</b><br>\n    &lt;Param <color=clMaroon>Name</color>="
    "\"ProductName\" <color=clMaroon>Value</color>=\"iPod Nano\" /><br>\n    &lt;Param "
    "<color=clMaroon>"
    "Name</color>=\"Category\" <color=clMaroon>Value</color>=\"Gadgets\" /><br>\n    &lt;Param "
    "<color=clMaroon>Name</color>=\"Price\" <color=clMaroon>Value</color>=\"149.99\" /><br>\n  "
    "<color=clGreen><b>&lt;/product></b></color><br>\n&lt;/products><p>\n\nIn this case for fields:"
    "<br>\n<b>Attribute containing Name</b> select <color=clMaroon><b>\"Name\"</b></color><br>\n<b>"
    "Attribute containing Value</b> select <color=clMaroon><b>\"Value\"</b></color><br>",
    "<b>Base Product Node</b>: Select XML node containing separate product (single product but not "
    "product list)<p>\n\n<b>Example:</b><p>\n\n&lt;products><br>\n  "
    "<color=clGreen><b>&lt;product</b>"
    "</color> ProductName=\"iPod Nano\" Category=\"Gadgets\" Price=\"149.99\" /> &lt;-- <b>Base "
    "Product Node</b><br>\n&lt;/products>",
};
// The radio captions, whose index is the transform mode and becomes the button's id in
// BuildControls. A further mode needs an entry here and in the hints, and a higher limit in both
// the loop and HintOfMode.
const char* const kXmlFrameModeTexts[] = {
    "<ProductName>iPod Nano</ProductName>",
    "<node Name=\"ProductName\">iPod Nano</node>",
    "<node Name=\"ProductName\" Value=\"iPod Nano\"></node>",
    "<node ProductName=\"iPod Nano\" Category=\"Gadgets\" Price=\"149.99\"/>",
};

// Reads the comma-separated entry numbers of a drag. Parts that are no numbers are skipped, so
// "3,x,7" gives 3 and 7; null data, another format or an empty selection gives an empty list.
std::vector<int> xmlFrameNodesOf(const QMimeData* AData)
{
    std::vector<int> nodes;
    if (AData == nullptr || !AData->hasFormat(TFrameXMLtoCSV::MimeType()))
        return nodes;
    for (const QByteArray& part : AData->data(TFrameXMLtoCSV::MimeType()).split(','))
        if (bool ok = false; part.toInt(&ok), ok)
            nodes.push_back(part.toInt());
    return nodes;
}

// Columns travel under their own format, so a drop target can tell them from nodes and refuse one
// kind while it takes the other.
const QString kXmlFrameColumnMime = QStringLiteral("application/x-tillbay-xml-column");

// The product-node tree: its selection is dragged as entry numbers.
class TXmlFrameNodeTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    QStringList mimeTypes() const override { return {TFrameXMLtoCSV::MimeType()}; }
    // Qt calls this when a drag starts and takes over the returned object. The numbers come from
    // column 0, where RefreshProductTree stores them, and xmlFrameNodesOf reads them back, so the
    // separator must be the same in both.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& AItems) const override
    {
        QByteArrayList numbers;
        for (const QTreeWidgetItem* item : AItems)
            numbers.append(QByteArray::number(item->data(0, Qt::UserRole).toInt()));
        auto* data = new QMimeData;
        data->setData(TFrameXMLtoCSV::MimeType(), numbers.join(','));
        return data;
    }
};

// The mapping grid: a row is dragged as its column's name.
class TXmlFrameMapGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;

protected:
    QStringList mimeTypes() const override { return {kXmlFrameColumnMime}; }
    // Only the row of the first item counts, and column 1 of that row holds the field name. With
    // no items the data has no format at all, so the drop targets here refuse it.
    QMimeData* mimeData(const QList<QTableWidgetItem*>& AItems) const override
    {
        auto* data = new QMimeData;
        if (!AItems.isEmpty())
            if (const QTableWidgetItem* field = item(AItems.front()->row(), 1))
                data->setData(kXmlFrameColumnMime, field->text().toUtf8());
        return data;
    }
};

// A widget that takes dropped nodes or a dragged column and hands them on
// with the drop point; it never moves its own items.
template <class TBase> class TXmlFrameDropTarget : public TBase {
public:
    using TBase::TBase;
    std::function<void(const std::vector<int>&, const QPoint&)> OnDropNodes;
    std::function<void(const QString&, const QPoint&)> OnDropColumn;

protected:
    // A kind of data is taken only when its callback is set. The drop zone sets OnDropNodes alone,
    // so a column dragged over it is refused, while the tree and the grid take both kinds.
    bool Takes(const QMimeData* AData) const
    {
        return (OnDropNodes && AData->hasFormat(TFrameXMLtoCSV::MimeType()))
            || (OnDropColumn && AData->hasFormat(kXmlFrameColumnMime));
    }
    void dragEnterEvent(QDragEnterEvent* AEvent) override
    {
        if (Takes(AEvent->mimeData()))
            AEvent->acceptProposedAction();
    }
    // The base class is left out on purpose: an item view would judge the position by its own item
    // rules and could refuse a place that the callbacks handle.
    void dragMoveEvent(QDragMoveEvent* AEvent) override
    {
        if (Takes(AEvent->mimeData()))
            AEvent->acceptProposedAction();
        else
            AEvent->ignore();
    }
    // The base handler is not called, because a tree or table widget would then insert or move
    // items itself and the view would no longer match the model.
    void dropEvent(QDropEvent* AEvent) override
    {
        const QMimeData* data = AEvent->mimeData();
        // For an item view this point is relative to the viewport, which is what rowAt and itemAt
        // expect, so the callbacks use it without conversion.
        const QPoint point = AEvent->position().toPoint();
        if (OnDropNodes && data->hasFormat(TFrameXMLtoCSV::MimeType())) {
            // A drop whose data holds no readable number is still accepted, but the callback is
            // not run, so the callbacks can count on at least one node.
            const std::vector<int> nodes = xmlFrameNodesOf(data);
            AEvent->acceptProposedAction();
            if (!nodes.empty())
                OnDropNodes(nodes, point);
        } else if (OnDropColumn && data->hasFormat(kXmlFrameColumnMime)) {
            AEvent->acceptProposedAction();
            OnDropColumn(QString::fromUtf8(data->data(kXmlFrameColumnMime)), point);
        }
    }
    void keyPressEvent(QKeyEvent* AEvent) override
    {
        // The key is swallowed only where OnDeleteKey is set, which is the product tree. Other
        // keys, and Delete in the grid, keep their usual effect.
        if (AEvent->key() == Qt::Key_Delete && OnDeleteKey) {
            OnDeleteKey();
            return;
        }
        TBase::keyPressEvent(AEvent);
    }

public:
    std::function<void()> OnDeleteKey;
};

// Fills a combo with the placeholder at index 0 and the items after it. With the items Name and
// Value, the text "Value" selects index 2; an empty text, or one not among the items, selects the
// placeholder. Signals are blocked so that filling does not look like a choice.
void xmlFrameFillCombo(QComboBox* ACombo, const QStringList& AItems, const QString& AText)
{
    const QSignalBlocker block(ACombo);
    ACombo->clear();
    ACombo->addItem(kXmlFrameNoneSelected);
    ACombo->addItems(AItems);
    const int index = AText.isEmpty() ? 0 : ACombo->findText(AText);
    ACombo->setCurrentIndex(index < 0 ? 0 : index);
}

// The reverse of xmlFrameFillCombo: the placeholder at index 0 and an empty combo at -1 both give
// an empty string, so the placeholder's text does not reach the model as an attribute name.
QString xmlFrameComboText(const QComboBox* ACombo)
{
    return ACombo->currentIndex() <= 0 ? QString() : ACombo->currentText();
}

}  // namespace

TFrameXMLtoCSV::TFrameXMLtoCSV(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameXMLtoCSV"));
    // Clicking a mode starts this timer anew, so quick changes are applied once, with the last
    // choice. Clicks at 0 and 300 ms lead to one ApplyTransformMode at about 800 ms, which matters
    // when the model has to work through the nodes again.
    FTransformTimer.setSingleShot(true);
    FTransformTimer.setInterval(500);
    connect(&FTransformTimer, &QTimer::timeout, this, [this] {
        Guard(QStringLiteral("TFrameXMLtoCSV.tmrTransformModeTimer"),
            [this] { ApplyTransformMode(); });
    });
    // The widgets must exist before Refresh, which writes to all of them without null checks.
    BuildControls();
    Refresh();
}

TFrameXMLtoCSV::~TFrameXMLtoCSV()
{
    // Runs in the destructor's body, while the frame's own members and child widgets still exist;
    // they are destroyed only after it returns.
    if (FOnDestroyed)
        FOnDestroyed();
}

TFrameXMLtoCSV* TFrameXMLtoCSV::CreateFrame(QWidget* AParent)
{
    return CreateBaseFrame<TFrameXMLtoCSV>(AParent);
}

QString TFrameXMLtoCSV::MimeType()
{
    return QStringLiteral("application/x-tillbay-xml-nodes");
}

QString TFrameXMLtoCSV::ColumnMimeType()
{
    return kXmlFrameColumnMime;
}

// A mode outside the range is clamped, so 7 gives the hint of mode 3 and -1 that of mode 0. The
// colour marks become HTML font tags, which Qt's rich text can show; a third colour used in the
// hints would need its own replacement here.
QString TFrameXMLtoCSV::HintOfMode(int AMode)
{
    QString text = QString::fromUtf8(kXmlFrameModeHints[qBound(0, AMode, 3)]);
    text.replace(QStringLiteral("<color=clGreen>"), QStringLiteral("<font color=\"green\">"));
    text.replace(QStringLiteral("<color=clMaroon>"), QStringLiteral("<font color=\"maroon\">"));
    text.replace(QStringLiteral("</color>"), QStringLiteral("</font>"));
    return text;
}

// Runs a change to the model, logs a failure instead of passing it on, and redraws in both cases,
// so after an exception the widgets again show what the model really holds. The redraw deletes the
// tree and grid items: a handler must copy the entry number or field name beforehand and must not
// use an item pointer after this call.
void TFrameXMLtoCSV::Guard(const QString& AContext, const std::function<void()>& AAction)
{
    try {
        AAction();
    } catch (const std::exception& e) {
        LogException(e, AContext);
    }
    Refresh();
}

// Creates the three steps from top to bottom and connects the handlers last, when the widgets they
// read exist. The handlers copy what they need out of the widgets before they call Guard.
void TFrameXMLtoCSV::BuildControls()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 6);

    auto* step1 = new QGroupBox(QStringLiteral("Step 1: Select Base Product Node "), this);
    auto* row1 = new QHBoxLayout(step1);
    FBaseNode = new QComboBox(step1);
    FBaseNode->setObjectName(QStringLiteral("dbpeProductNode"));
    FBaseNode->setMinimumWidth(220);
    FFullButton = new QPushButton(kXmlFrameFullStructure, step1);
    FFullButton->setObjectName(QStringLiteral("btnFullStructure"));
    FReadEntireButton = new QPushButton(QStringLiteral("Read Entire XML Structure"), step1);
    FReadEntireButton->setObjectName(QStringLiteral("btnReadEntire"));
    FReadEntireButton->setCheckable(true);
    FReadEntireButton->setToolTip(QStringLiteral(
        "Read the entire XML structure in order to retrieve all nodes. The process may take from a "
        "few minutes to a few hours. "));
    FPreviewButton = new QPushButton(QStringLiteral("Preview"), step1);
    FPreviewButton->setObjectName(QStringLiteral("btnPreview"));
    row1->addWidget(FBaseNode, 1);
    row1->addWidget(FFullButton);
    row1->addWidget(FReadEntireButton);
    row1->addWidget(FPreviewButton);
    root->addWidget(step1);

    auto* step2 = new QGroupBox(QStringLiteral("Step 2: Set Transform Mode"), this);
    auto* grid2 = new QGridLayout(step2);
    FModes = new QButtonGroup(step2);
    auto* modeBox = new QVBoxLayout;
    for (int mode = 0; mode < 4; ++mode) {
        auto* radio = new QRadioButton(QString::fromUtf8(kXmlFrameModeTexts[mode]), step2);
        radio->setObjectName(QStringLiteral("rbMode%1").arg(mode));
        // The button id equals the mode number, which lets RefreshCombos find the button by mode
        // and ApplyTransformMode take the mode from checkedId().
        FModes->addButton(radio, mode);
        modeBox->addWidget(radio);
    }
    FModes->button(0)->setChecked(true);
    grid2->addLayout(modeBox, 0, 0, 3, 1);
    FAttributeNameLabel = new QLabel(QStringLiteral("Attribute containing Name"), step2);
    FAttributeName = new QComboBox(step2);
    FAttributeName->setObjectName(QStringLiteral("cbAttributeName"));
    FAttributeValueLabel = new QLabel(QStringLiteral("Attribute containing Value"), step2);
    FAttributeValue = new QComboBox(step2);
    FAttributeValue->setObjectName(QStringLiteral("cbAttributeValue"));
    FIdentifyLabel = new QLabel(QStringLiteral("Identify by node Value"), step2);
    FIdentify = new QComboBox(step2);
    FIdentify->setObjectName(QStringLiteral("cbIdentifyByNode"));
    grid2->addWidget(FAttributeNameLabel, 0, 1);
    grid2->addWidget(FAttributeName, 0, 2);
    grid2->addWidget(FAttributeValueLabel, 1, 1);
    grid2->addWidget(FAttributeValue, 1, 2);
    grid2->addWidget(FIdentifyLabel, 2, 1);
    grid2->addWidget(FIdentify, 2, 2);
    FModeHint = new QLabel(step2);
    FModeHint->setObjectName(QStringLiteral("lbModeHint"));
    // Set explicitly, so the label does not have to guess from the text whether it is HTML.
    FModeHint->setTextFormat(Qt::RichText);
    FModeHint->setWordWrap(true);
    FModeHint->setFrameShape(QFrame::StyledPanel);
    FModeHint->setStyleSheet(QStringLiteral("background: #ffffe8; padding: 4px;"));
    FModeHint->setMinimumWidth(320);
    FModeHint->setMaximumWidth(440);
    grid2->addWidget(FModeHint, 0, 3, 3, 1);
    grid2->setColumnStretch(3, 1);
    root->addWidget(step2);

    auto* step3 = new QGroupBox(QStringLiteral("Step 3: Link XML Nodes to CSV Columns"), this);
    auto* box3 = new QVBoxLayout(step3);
    auto* splitter = new QSplitter(step3);
    // The local pointer keeps the derived type, because the drop callbacks set further down are
    // members of the template and not of QTreeWidget. The grid and the drop zone are handled the
    // same way.
    auto* tree = new TXmlFrameDropTarget<TXmlFrameNodeTree>(splitter);
    FProductTree = tree;
    FProductTree->setObjectName(QStringLiteral("dbtlProductNodes"));
    FProductTree->setHeaderLabels({QStringLiteral("Node"), QStringLiteral("CSV Column")});
    FProductTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FProductTree->setDragEnabled(true);
    FProductTree->setAcceptDrops(true);
    // In a scroll area the drag events arrive at the viewport, so that widget has to accept drops
    // too.
    FProductTree->viewport()->setAcceptDrops(true);
    FProductTree->setDragDropMode(QAbstractItemView::DragDrop);
    FProductTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FProductTree->setToolTip(QStringLiteral(
        "Drag an item from the left side to the right to link XML node to CSV column."));
    FProductTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* right = new QWidget(splitter);
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    // The four columns are the icon, the CSV column's name, the linked nodes and the clear button.
    // The handlers read the name from column 1 and open the check list from column 2, so moving a
    // column means changing them as well.
    auto* grid = new TXmlFrameDropTarget<TXmlFrameMapGrid>(0, 4, right);
    FMapGrid = grid;
    FMapGrid->setObjectName(QStringLiteral("gMapNodes"));
    FMapGrid->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("CSV Column"), QStringLiteral("XML Node"), QString()});
    FMapGrid->setAcceptDrops(true);
    FMapGrid->viewport()->setAcceptDrops(true);
    FMapGrid->setDragEnabled(true);
    FMapGrid->setDragDropMode(QAbstractItemView::DragDrop);
    // Cells are not edited in place: links change through drops, the check list and the buttons,
    // which go through the model.
    FMapGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FMapGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FMapGrid->verticalHeader()->hide();
    FMapGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    FMapGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Interactive);
    FMapGrid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    FMapGrid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    FMapGrid->setColumnWidth(1, 140);
    rightBox->addWidget(FMapGrid, 1);
    auto* buttons = new QHBoxLayout;
    FAutoLinkButton = new QPushButton(QStringLiteral("Link Automatically "), right);
    FAutoLinkButton->setObjectName(QStringLiteral("btnAutoLink"));
    FClearAllButton = new QPushButton(QStringLiteral("Clear All Links"), right);
    FClearAllButton->setObjectName(QStringLiteral("btnClearAllLinks"));
    buttons->addWidget(FAutoLinkButton);
    buttons->addWidget(FClearAllButton);
    buttons->addStretch(1);
    rightBox->addLayout(buttons);
    auto* zone = new TXmlFrameDropTarget<QLabel>(
        QStringLiteral(
            "Drag one or more node(s) from the left side here to add them as new column(s)"),
        right);
    FDropZone = zone;
    FDropZone->setObjectName(QStringLiteral("pnlDropZone"));
    FDropZone->setAlignment(Qt::AlignCenter);
    FDropZone->setWordWrap(true);
    FDropZone->setMinimumHeight(44);
    FDropZone->setFrameShape(QFrame::StyledPanel);
    FDropZone->setAcceptDrops(true);
    rightBox->addWidget(FDropZone);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    box3->addWidget(splitter, 1);
    root->addWidget(step3, 1);
    auto* next = new QLabel(QStringLiteral("To continue, click Next"), this);
    root->addWidget(next);

    // The activated signal comes only from a user's choice, so refilling the combo in Refresh does
    // not lead back here. The item data is the entry number; the index is only the row in the list
    // and would name a different node.
    connect(FBaseNode, &QComboBox::activated, this, [this](int AIndex) {
        const int entry = FBaseNode->itemData(AIndex).toInt();
        Guard(QStringLiteral("TFrameXMLtoCSV.cxDBPopupEdit1PropertiesChange"),
            [this, entry] { ChooseBaseNode(entry); });
    });
    // The mode is not taken from the click but read from the checked button when the timer fires,
    // so only the latest choice matters.
    connect(FModes, &QButtonGroup::idClicked, this, [this](int) {
        if (!FRefreshing)
            FTransformTimer.start();
    });
    connect(FAttributeName, &QComboBox::activated, this, [this](int) {
        Guard(QStringLiteral("TFrameXMLtoCSV.cbAttributeNamePropertiesChange"),
            [this] { FModel.SetAttributeWithName(xmlFrameComboText(FAttributeName)); });
    });
    connect(FAttributeValue, &QComboBox::activated, this, [this](int) {
        Guard(QStringLiteral("TFrameXMLtoCSV.cbAttributeValuePropertiesChange"),
            [this] { FModel.SetAttributeWithValue(xmlFrameComboText(FAttributeValue)); });
    });
    connect(FIdentify, &QComboBox::activated, this, [this](int) {
        Guard(QStringLiteral("TFrameXMLtoCSV.cbIdentifyByNodePropertiesChange"),
            [this] { FModel.SetIdentifyByNodeValue(xmlFrameComboText(FIdentify)); });
    });
    // Flips the model's setting; the Refresh in Guard then changes the caption to name the
    // opposite view.
    connect(FFullButton, &QPushButton::clicked, this, [this] {
        Guard(QStringLiteral("TFrameXMLtoCSV.aFullStructureExecute"),
            [this] { FModel.SetFullXMLStructure(!FModel.FullXMLStructure()); });
    });
    // Unlike clicked, toggled is also emitted when code sets the button. Refresh does that, and
    // the check keeps the model's own value from being sent back to it as a new command.
    connect(FReadEntireButton, &QPushButton::toggled, this, [this](bool AOn) {
        if (FRefreshing)
            return;
        Guard(QStringLiteral("TFrameXMLtoCSV.aReadEntireXmlExecute"),
            [this, AOn] { FModel.SetReadEntireXml(AOn); });
    });
    connect(FPreviewButton, &QPushButton::clicked, this, [this] { ShowPreview(); });
    connect(FAutoLinkButton, &QPushButton::clicked, this, [this] {
        Guard(QStringLiteral("TFrameXMLtoCSV.aAutoFillExecute"), [this] { FModel.AutoLink(); });
    });
    connect(FClearAllButton, &QPushButton::clicked, this, [this] {
        Guard(
            QStringLiteral("TFrameXMLtoCSV.ClearAllMapping"), [this] { FModel.ClearAllMapping(); });
    });
    // Below the last row rowAt gives -1 and the drop is ignored. The row is turned into its column
    // name at once, because the model identifies columns by name and the grid is rebuilt after the
    // action.
    grid->OnDropNodes = [this](const std::vector<int>& ANodes, const QPoint& APoint) {
        const int row = FMapGrid->rowAt(APoint.y());
        if (row < 0)
            return;
        const QString field = FMapGrid->item(row, 1)->text();
        Guard(QStringLiteral("TFrameXMLtoCSV.gMapNodesDBTableViewDragDrop"),
            [this, ANodes, field] { FModel.DropNodesOnColumn(ANodes, field); });
    };
    // AFromField is the name carried by the drag and field is the row under the pointer, so
    // dragging "Price" onto "Cost" moves the links of Price to Cost.
    grid->OnDropColumn = [this](const QString& AFromField, const QPoint& APoint) {
        const int row = FMapGrid->rowAt(APoint.y());
        if (row < 0)
            return;
        const QString field = FMapGrid->item(row, 1)->text();
        Guard(QStringLiteral("TFrameXMLtoCSV.gMapNodesDBTableViewDragDrop"),
            [this, AFromField, field] { FModel.MoveColumnLinks(AFromField, field); });
    };
    // Nodes dropped on a node move their links to it; a column dropped on
    // a node links the node to it.
    tree->OnDropNodes = [this](const std::vector<int>& ANodes, const QPoint& APoint) {
        const QTreeWidgetItem* target = FProductTree->itemAt(APoint);
        if (target == nullptr)
            return;
        const int entry = target->data(0, Qt::UserRole).toInt();
        // All nodes are moved within one Guard: the views are redrawn once at the end, and an
        // exception on one node leaves the nodes after it unmoved.
        Guard(QStringLiteral("TFrameXMLtoCSV.dbtlProductNodesDragDrop"), [this, ANodes, entry] {
            for (int node : ANodes)
                FModel.MoveNodeLinks(node, entry);
        });
    };
    // The same link as dropping the node on the column, only dragged from the other side; the
    // single entry is therefore wrapped in a list and sent through the same model call.
    tree->OnDropColumn = [this](const QString& AField, const QPoint& APoint) {
        const QTreeWidgetItem* target = FProductTree->itemAt(APoint);
        if (target == nullptr)
            return;
        const int entry = target->data(0, Qt::UserRole).toInt();
        Guard(QStringLiteral("TFrameXMLtoCSV.dbtlProductNodesDragDrop"),
            [this, AField, entry] { FModel.DropNodesOnColumn({entry}, AField); });
    };
    // Works on the current item, not on the selection: with several nodes selected, Delete clears
    // the links of the one that has the focus.
    tree->OnDeleteKey = [this] {
        const QTreeWidgetItem* item = FProductTree->currentItem();
        if (item == nullptr)
            return;
        const int entry = item->data(0, Qt::UserRole).toInt();
        Guard(QStringLiteral("TFrameXMLtoCSV.ClearMappingByNodeIndex"),
            [this, entry] { FModel.ClearMappingByNodeIndex(entry); });
    };
    // The zone has no rows, so the drop point is ignored.
    zone->OnDropNodes = [this](const std::vector<int>& ANodes, const QPoint&) {
        Guard(QStringLiteral("TFrameXMLtoCSV.dbtlProductNodesEndDrag"),
            [this, ANodes] { FModel.DropNodesOnNewColumns(ANodes); });
    };
    connect(FMapGrid, &QTableWidget::cellClicked, this, [this](int ARow, int AColumn) {
        if (AColumn == 2)
            OpenCheckList(ARow);
    });
    // Jumps to the first grid row linked to the node and does nothing when there is none.
    // NodesList is split at commas and whole numbers are compared; a plain text search for 1 would
    // also hit the row with "12,31".
    connect(FProductTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* AItem) {
        const int entry = AItem->data(0, Qt::UserRole).toInt();
        const std::vector<TXmlMapRow>& rows = FModel.MapRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].NodesList.split(u',').contains(QString::number(entry))) {
                FMapGrid->setCurrentCell(int(i), 1);
                break;
            }
    });
    connect(
        FProductTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& APoint) {
            // The signal's point is relative to the viewport, so it suits itemAt directly but has
            // to be mapped through the viewport, not the tree, to place the menu.
            QTreeWidgetItem* item = FProductTree->itemAt(APoint);
            if (item == nullptr)
                return;
            const int entry = item->data(0, Qt::UserRole).toInt();
            QMenu menu(this);
            // The action captures the entry number rather than the item, because the Refresh after
            // the action deletes the tree's items.
            menu.addAction(QStringLiteral("Link Automatically"), this, [this, entry] {
                Guard(QStringLiteral("TFrameXMLtoCSV.aAutoFillNodeExecute"),
                    [this, entry] { FModel.AutoLinkNode(entry); });
            });
            menu.addAction(QStringLiteral("Clear All Links"), this, [this, entry] {
                Guard(QStringLiteral("TFrameXMLtoCSV.ClearMappingByNodeIndex"),
                    [this, entry] { FModel.ClearMappingByNodeIndex(entry); });
            });
            menu.exec(FProductTree->viewport()->mapToGlobal(APoint));
        });
}

// Writes the model's whole state into the widgets; it does not read user input, so a choice the
// model has not accepted is overwritten. FRefreshing tells the handlers that changes made
// meanwhile come from here.
void TFrameXMLtoCSV::Refresh()
{
    FRefreshing = true;
    RefreshBaseNodes();
    RefreshCombos();
    RefreshProductTree();
    RefreshMapGrid();
    FFullButton->setText(
        FModel.FullXMLStructure() ? kXmlFrameOnlyProducts : kXmlFrameFullStructure);
    {
        const QSignalBlocker block(FReadEntireButton);
        FReadEntireButton->setChecked(FModel.ReadEntireXml());
    }
    FRefreshing = false;
}

// Fills the combo with the nodes, indented to show the tree. Signals stay blocked, and the entry
// number goes into the item data for the handler of step 1.
void TFrameXMLtoCSV::RefreshBaseNodes()
{
    const QSignalBlocker block(FBaseNode);
    FBaseNode->clear();
    const TXMLStructureCreator* structure = FModel.Structure();
    for (const TXmlNodeListRow& row : FModel.NodeList()) {
        int depth = 0;
        // Counts the ancestors by following Parent until the structure has no such item, then
        // indents by three blanks for each. A node with two ancestors gets six blanks; without a
        // structure nothing is indented.
        for (const TXMLStructureItem* item = structure ? structure->Item(row.Parent) : nullptr;
             item != nullptr; item = structure->Item(item->Parent))
            ++depth;
        FBaseNode->addItem(QString(depth * 3, u' ') + row.NodeCaption, row.Index);
    }
    // This is a row in the list just filled, not an entry number, so the combo must hold the rows
    // in the order of NodeList.
    FBaseNode->setCurrentIndex(FModel.SelectedNodeRow());
}

// Shows the mode and only the choices it needs: mode 1 takes the attribute with the name, mode 2
// also the one with the value, modes 0 and 3 neither. Whether the identifying node is shown is
// left to the model.
void TFrameXMLtoCSV::RefreshCombos()
{
    const int mode = FModel.TransformMode();
    FModes->button(mode)->setChecked(true);
    xmlFrameFillCombo(FAttributeName, FModel.AttributeNameItems(), FModel.AttributeWithName());
    xmlFrameFillCombo(FAttributeValue, FModel.AttributeValueItems(), FModel.AttributeWithValue());
    xmlFrameFillCombo(FIdentify, FModel.IdentifierItems(), FModel.IdentifyByNodeValue());
    FAttributeNameLabel->setVisible(mode == 1 || mode == 2);
    FAttributeName->setVisible(mode == 1 || mode == 2);
    FAttributeValueLabel->setVisible(mode == 2);
    FAttributeValue->setVisible(mode == 2);
    FIdentifyLabel->setVisible(FModel.IdentifierVisible());
    FIdentify->setVisible(FModel.IdentifierVisible());
    FModeHint->setText(HintOfMode(mode));
}

// Rebuilds the tree from the flat list of product nodes. A node is hung under its parent only if
// the parent was created earlier, so the list must name parents before children; a node whose
// parent is not in the map becomes a top-level item.
void TFrameXMLtoCSV::RefreshProductTree()
{
    // Sorting is off while the tree is filled; otherwise items would be rearranged with every text
    // set. It is switched on again at the end and then sorted once by node caption.
    FProductTree->setSortingEnabled(false);
    FProductTree->clear();
    std::map<int, QTreeWidgetItem*> items;
    const QIcon elementIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon attributeIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const TXmlProductNodeRow& row : FModel.ProductNodes()) {
        const auto parent = items.find(row.parent);
        auto* item = parent == items.end() ? new QTreeWidgetItem(FProductTree)
                                           : new QTreeWidgetItem(parent->second);
        item->setText(0, row.NodeCaption);
        item->setText(1, row.csv_fields);
        item->setIcon(0, row.IsAttribute ? attributeIcon : elementIcon);
        // The link back to the model: drags, menus, double clicks and the Delete key read the
        // entry number from here, as captions need not be unique.
        item->setData(0, Qt::UserRole, row.index);
        item->setToolTip(0, FModel.ExampleOf(row.index));
        if (!row.csv_fields.isEmpty())
            item->setForeground(1, QColor(Qt::gray));
        items.emplace(row.index, item);
    }
    FProductTree->expandAll();
    FProductTree->setSortingEnabled(true);
    FProductTree->sortByColumn(0, Qt::AscendingOrder);
}

// Fills the grid in the order of MapRows, so a grid row number is also an index into that list;
// the double click and the check list depend on this. setItem deletes the item it replaces, so the
// old cells need no clearing.
void TFrameXMLtoCSV::RefreshMapGrid()
{
    const std::vector<TXmlMapRow>& rows = FModel.MapRows();
    FMapGrid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const TXmlMapRow& row = rows[size_t(i)];
        auto* icon = new QTableWidgetItem;
        icon->setIcon(style()->standardIcon(row.isCustomField ? QStyle::SP_FileDialogNewFolder
                                                              : QStyle::SP_FileDialogDetailedView));
        FMapGrid->setItem(i, 0, icon);
        FMapGrid->setItem(i, 1, new QTableWidgetItem(row.FieldName));
        auto* node = new QTableWidgetItem(row.NodeName);
        if (row.NodeName.isEmpty()) {
            QFont bold = node->font();
            bold.setBold(true);
            node->setFont(bold);
            node->setForeground(QColor(Qt::blue));
        }
        FMapGrid->setItem(i, 2, node);
        auto* clear = new QToolButton(FMapGrid);
        clear->setObjectName(QStringLiteral("btnClearRelation"));
        clear->setText(QStringLiteral("Clear relation"));
        clear->setAutoRaise(true);
        // The click comes long after this loop, when the row reference may no longer be valid, so
        // the handler captures a copy of the name.
        const QString field = row.FieldName;
        connect(clear, &QToolButton::clicked, this, [this, field] {
            Guard(QStringLiteral("TFrameXMLtoCSV.ClearMappingByFieldName"),
                [this, field] { FModel.ClearRelation(field); });
        });
        // Replaces the button of the previous refresh. Qt deletes the replaced widget later and
        // not at once, which is needed here: a click on the button ends in a Refresh that replaces
        // that same button while its signal is still being handled.
        FMapGrid->setCellWidget(i, 3, clear);
    }
}

// Changes the base node after asking whether existing links may be dropped. Choosing the current
// node again returns before the question, so it costs no links; without links there is no question
// at all.
void TFrameXMLtoCSV::ChooseBaseNode(int AEntryIndex)
{
    if (AEntryIndex == FModel.BaseNodeIdx())
        return;
    // No keeps the old base node and every link (the combo is refilled).
    if (FModel.HasAnyLink() && !UiServicesOf(this).Questions().ConfirmClearXmlMapping())
        return;
    FModel.ChangeBaseNode(AEntryIndex);
}

// Passes the checked mode to the model if it differs from the model's. Stopping the timer first
// means that a direct call replaces a pending one instead of being followed by it. With no button
// checked the id is -1 and nothing happens.
void TFrameXMLtoCSV::ApplyTransformMode()
{
    FTransformTimer.stop();
    const int mode = FModes->checkedId();
    if (mode >= 0 && mode != FModel.TransformMode())
        FModel.SetTransformMode(mode);
}

void TFrameXMLtoCSV::AddFields(const QStringList& AFields)
{
    // Capturing AFields by reference works because Guard runs the action before it returns; an
    // action kept for later would need a copy.
    Guard(QStringLiteral("TFrameXMLtoCSV.AddFields"),
        [this, &AFields] { FModel.AddFields(AFields); });
}

// Does not use Guard, since the caller needs the result and has to deal with exceptions itself.
// The widgets are redrawn after a false result as well, so they show what the model holds after
// the attempt.
bool TFrameXMLtoCSV::OpenFile(const QString& AXMLFile)
{
    const bool ok = FModel.OpenFile(AXMLFile);
    Refresh();
    return ok;
}

// Leaves the decision to the model; AShowError only adds the hint at the grid and does not change
// the result, so a silent check can be made at any time.
bool TFrameXMLtoCSV::CanTransform(bool AShowError)
{
    if (FModel.CanTransform())
        return true;
    if (AShowError)
        ShowHintError(FMapGrid, kXmlFrameNotAssignedTitle, kXmlFrameNotAssignedText);
    return false;
}

// Has the model write the CSV file while a progress form is shown. The form is owned here, so it
// also goes away when the model throws, and that exception reaches the caller.
bool TFrameXMLtoCSV::SaveFile(const QString& ACSVFile)
{
    std::unique_ptr<TfmProgressDual> progress(TfmProgressDual::CreateForm_1Progress(
        QStringLiteral("Converting data from XML to CSV format")));
    bool started = false;
    const bool ok = FModel.SaveFile(ACSVFile, [&](int APosition, int AMaximum) {
        // The maximum is known only from the first report, so the bar is started there and not
        // before the call. If the model reports nothing, the bar is not started.
        if (!started) {
            progress->StartFirstProcess(
                AMaximum, 0, QStringLiteral("Converting data from XML to CSV format (%d of %d)"));
            started = true;
        }
        progress->ChangeProgressFirst(APosition);
        // False tells the model that Cancel was pressed; this is asked at each report, so the form
        // reacts only as often as the model reports.
        return !progress->CancelButtonPressed();
    });
    progress->ProgressBarDone();
    return ok;
}

TDelimeterSetting TFrameXMLtoCSV::WrittenDialect() const
{
    // Taken from the headless converter rather than spelled out here, so the frame has no copy of
    // its own to keep in step.
    return TXMLtoCSVHeadless::XMLtoCSVDialect();
}

void TFrameXMLtoCSV::DetachFromParent()
{
    ReleaseFromOwners();
}

// Builds the same data as a drag from the tree, for example "4,9" for two selected nodes, without
// starting a drag. The object has no parent, so the caller has to delete it or hand it to
// something that does.
QMimeData* TFrameXMLtoCSV::DragDataOfSelection() const
{
    QByteArrayList numbers;
    for (const QTreeWidgetItem* item : FProductTree->selectedItems())
        numbers.append(QByteArray::number(item->data(0, Qt::UserRole).toInt()));
    auto* data = new QMimeData;
    data->setData(MimeType(), numbers.join(','));
    return data;
}

// Opens the list in which the nodes of one column are checked. It returns while the dialog is
// still open; the choice is taken over in CloseCheckList. Only one list exists at a time: while it
// is open, a call for any row gives the open dialog, and a row out of range gives null.
QDialog* TFrameXMLtoCSV::OpenCheckList(int ARow)
{
    if (FCheckList != nullptr || ARow < 0 || size_t(ARow) >= FModel.MapRows().size())
        return FCheckList;
    // Without product nodes the list would be empty, so the user is pointed to the base node combo
    // instead.
    if (FModel.ProductNodes().empty()) {
        ShowHintError(FBaseNode, kXmlFrameSelectProductTitle, kXmlFrameSelectProductText);
        return nullptr;
    }
    const TXmlMapRow row = FModel.MapRows()[size_t(ARow)];
    // Empty parts are skipped, so a column without links gives an empty list rather than one empty
    // entry.
    const QStringList linked = row.NodesList.split(u',', Qt::SkipEmptyParts);
    FCheckList = new QDialog(this);
    FCheckList->setObjectName(QStringLiteral("fmCheckNodes"));
    FCheckList->setWindowTitle(
        QStringLiteral("Check node(s) you want to link to \"%1\" column").arg(row.FieldName));
    auto* box = new QVBoxLayout(FCheckList);
    auto* list = new QTreeWidget(FCheckList);
    list->setObjectName(QStringLiteral("dbtlNodesPopup"));
    list->setHeaderHidden(true);
    std::map<int, QTreeWidgetItem*> items;
    QTreeWidgetItem* firstChecked = nullptr;
    // As in the product tree, a parent has to come before its children to be found in the map;
    // otherwise the child stands at the top level.
    for (const TXmlProductNodeRow& node : FModel.ProductNodes()) {
        const auto parent = items.find(node.parent);
        auto* item =
            parent == items.end() ? new QTreeWidgetItem(list) : new QTreeWidgetItem(parent->second);
        item->setText(0, node.NodeCaption);
        item->setData(0, Qt::UserRole, node.index);
        const bool checked = linked.contains(QString::number(node.index));
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        if (checked && firstChecked == nullptr)
            firstChecked = item;
        items.emplace(node.index, item);
    }
    list->expandAll();
    // Making the first linked node current brings it into view in a long tree.
    if (firstChecked)
        list->setCurrentItem(firstChecked);
    box->addWidget(list);
    auto* delimiterRow = new QHBoxLayout;
    delimiterRow->addWidget(
        new QLabel(QStringLiteral("Separate multiple values with:"), FCheckList));
    auto* delimiter = new QLineEdit(row.Delimiter, FCheckList);
    delimiter->setObjectName(QStringLiteral("edDelimiter"));
    // The separator is limited to one character, but the field may also be left empty, and that
    // empty text is then passed on to the model.
    delimiter->setMaxLength(1);
    delimiterRow->addWidget(delimiter);
    box->addLayout(delimiterRow);
    // The dialog has no OK or Cancel button, and finished is emitted however it is closed. Escape
    // therefore applies the checks just as the close button does.
    connect(FCheckList, &QDialog::finished, this, [this, ARow] { CloseCheckList(ARow); });
    FCheckList->resize(360, 420);
    FCheckList->show();
    return FCheckList;
}

// Takes over the checks and the separator of the closing list. The pointer is cleared first, so a
// new list can be opened from then on and a second call finds nothing to do.
void TFrameXMLtoCSV::CloseCheckList(int ARow)
{
    QDialog* dialog = FCheckList;
    FCheckList = nullptr;
    if (dialog == nullptr)
        return;
    // The dialog is still emitting its signal and its widgets are read below, so it may only be
    // deleted once control is back in the event loop.
    dialog->deleteLater();
    // The list does not block the frame, so the rows may have changed since it was opened. If the
    // row is gone, the choice is dropped.
    if (size_t(ARow) >= FModel.MapRows().size())
        return;
    const QString field = FModel.MapRows()[size_t(ARow)].FieldName;
    std::vector<int> checked;
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("dbtlNodesPopup"));
    // The iterator visits the children too, whatever their depth. A checked parent does not stand
    // for its children; each node counts by its own box.
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            checked.push_back((*it)->data(0, Qt::UserRole).toInt());
    const QString delimiter = dialog->findChild<QLineEdit*>(QStringLiteral("edDelimiter"))->text();
    // Both changes share one Guard and so one redraw. The checked set is passed complete:
    // unchecking everything sends an empty list for the column.
    Guard(QStringLiteral("TFrameXMLtoCSV.cxGridDBTableView1XMLNodePropertiesCloseUp"),
        [this, field, checked, delimiter] {
            FModel.SetRowDelimiter(field, delimiter);
            FModel.SetColumnLinks(field, checked);
        });
}

// Shows the model's preview text through a temporary file, because the preview window opens files.
// It has its own catch instead of Guard, so no redraw follows.
void TFrameXMLtoCSV::ShowPreview()
{
    try {
        const QString text = FModel.PreviewText();
        const QString file = CreateTempFileName(QStringLiteral("tmp"));
        {
            // The inner block closes the file, and so writes out its buffer, before the preview
            // opens it. The three leading bytes are the UTF-8 byte order mark, which tells a
            // reader the encoding.
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        }
        TfmXMLPreview preview(this);
        preview.OpenFile(file);
        // The file is removed before the dialog is shown, so OpenFile must have read everything by
        // then; a preview that loaded parts on demand would find no file.
        QFile::remove(file);
        UiServicesOf(this).Questions().RunDialog(preview);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameXMLtoCSV.aPreviewExecute"));
    }
}

// Stores the texts as shown, so "nothing chosen" is kept as the placeholder. The keys begin with
// the object name, and renaming the frame object would leave the stored values unfound.
void TFrameXMLtoCSV::SaveFormStorage(TFormStorage& AStorage)
{
    try {
        AStorage.WriteValue(
            objectName() + QStringLiteral("_AttributeName"), FAttributeName->currentText());
        AStorage.WriteValue(
            objectName() + QStringLiteral("_AttributeValue"), FAttributeValue->currentText());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameXMLtoCSV.SaveFormStorage()"));
    }
}

void TFrameXMLtoCSV::RestoreFormStorage(TFormStorage& AStorage)
{
    // A missing value reads as the placeholder, and the placeholder becomes an empty string, so an
    // absent entry and "nothing chosen" both mean no attribute to the model.
    auto text = [&](const QString& ASuffix) {
        const QString value =
            AStorage.ReadValue(objectName() + ASuffix, kXmlFrameNoneSelected).toString();
        return value == kXmlFrameNoneSelected ? QString() : value;
    };
    Guard(QStringLiteral("TFrameXMLtoCSV.RestoreFormStorage()"), [&] {
        const QString name = text(QStringLiteral("_AttributeName"));
        const QString value = text(QStringLiteral("_AttributeValue"));
        // The setters are called only for a real difference, so restoring the same values does not
        // touch the model. The combos are not set here; the Refresh in Guard fills them from the
        // model.
        if (name != FModel.AttributeWithName())
            FModel.SetAttributeWithName(name);
        if (value != FModel.AttributeWithValue())
            FModel.SetAttributeWithValue(value);
    });
}

// Installs the function that creates this frame for code knowing only the IXMLtoCSVConverter
// interface. It has to run before such code asks for a frame.
void RegisterXMLMappingFrame()
{
    SetXMLMappingFrameFactory([](QWidget* AParent) -> IXMLtoCSVConverter* {
        try {
            TFrameXMLtoCSV* frame = TFrameXMLtoCSV::CreateFrame(AParent);
            // A parent with a layout gets the frame added to it; otherwise the frame is only a
            // child, and its size and place are left to the caller.
            if (AParent != nullptr && AParent->layout() != nullptr)
                AParent->layout()->addWidget(frame);
            return frame;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFrameXMLtoCSV.CreateFrame"));
            // A failure while building the frame is logged and reported as null, so the code that
            // asks for a converter has to check the result.
            return nullptr;
        }
    });
}

}  // namespace tb
