/*
 * Shows a serialized or JSON cell as a two-column tree and writes the edited leaves back into the
 * parsed structure. Loading parses the text, builds the tree items and notes two things for a
 * leaf: the structure node behind it and the text it was shown with. That shown text later decides
 * whether the leaf was edited, and untouched leaves are passed over on writing. Reading back
 * always works on the state of the last load. The two Execute functions at the end load the text,
 * run the dialog, ask Changed() and only then fetch the new text.
 */
#include "sqltools/ui/CellEditors.h"

#include "app/UiServices.h"
#include "foundation/TextUtils.h"
#include "platform/widgets/GradientPanel.h"
#include "sqltools/JsonTree.h"
#include "sqltools/SerializePHP.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kCellEditorsRawHint = QStringLiteral("Text cannot be shown as unserialized data");

QTreeWidget* CellEditorTree(QWidget* AParent, const QString& AName)
{
    auto* tree = new QTreeWidget(AParent);
    tree->setObjectName(AName);
    tree->setColumnCount(2);
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    // The user cannot open or close branches, which is why both loaders call expandAll() once the
    // items are in.
    tree->setItemsExpandable(false);
    tree->setRootIsDecorated(true);
    tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked);
    tree->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    tree->header()->resizeSection(0, 220);
    tree->header()->setStretchLastSection(true);
    return tree;
}

QPlainTextEdit* CellEditorRawText(QWidget* AParent)
{
    auto* raw = new QPlainTextEdit(AParent);
    raw->setObjectName(QStringLiteral("editData"));
    raw->setPlaceholderText(kCellEditorsRawHint);
    raw->setToolTip(kCellEditorsRawHint);
    return raw;
}

// Only leaves are edited: the value column of an item without children.
void MakeCellEditorLeafEditable(QTreeWidgetItem* AItem, bool AOn)
{
    if (AOn)
        AItem->setFlags(AItem->flags() | Qt::ItemIsEditable);
    else
        AItem->setFlags(AItem->flags() & ~Qt::ItemIsEditable);
}

// Keeps edits to the value column (the name column stays as loaded).
void KeepCellEditorNames(QTreeWidget* ATree)
{
    QObject::connect(ATree, &QTreeWidget::itemDoubleClicked, ATree,
        [ATree](QTreeWidgetItem* AItem, int AColumn) {
            // The editable flag belongs to the whole item and not to one column, so without the
            // column test a double click on a name would open an editor there too.
            if (AColumn == 1 && (AItem->flags() & Qt::ItemIsEditable))
                ATree->editItem(AItem, 1);
        });
    // This replaces the triggers set in CellEditorTree. With none left, the user opens an editor
    // only through the editItem() call above, which does not depend on the triggers.
    ATree->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The value editor of a serialize leaf follows its type: whole numbers and
// numbers take only what they can read back, a boolean is a check box.
class TSerializeLeafDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The type comes from Qt::UserRole of the value column, where AddItems stores it as a number.
    // An item without that role would be read as type 0, so new leaves must set it.
    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption,
        const QModelIndex& AIndex) const override
    {
        switch (LeafType(AIndex)) {
        case TSValueType::svtInteger:
        case TSValueType::svtDouble: {
            auto* edit = new QLineEdit(AParent);
            edit->setObjectName(QStringLiteral("LeafNumberEdit"));
            // Both patterns also match unfinished input such as an empty text or a lone "-", which
            // SerializeValue later stores as 0. The second pattern takes a point or a comma as the
            // decimal mark, and CellEditorNumber sorts out which one was meant.
            const QString pattern = LeafType(AIndex) == TSValueType::svtInteger
                ? QStringLiteral("[-+]?\\d*")
                : QStringLiteral("[-+]?\\d*([.,]\\d*)?([eE][-+]?\\d*)?");
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
            return edit;
        }
        case TSValueType::svtBoolean: {
            auto* box = new QCheckBox(AParent);
            box->setObjectName(QStringLiteral("LeafBooleanEdit"));
            // The check box paints its own background, otherwise the cell's "true" or "false"
            // would show through behind it.
            box->setAutoFillBackground(true);
            return box;
        }
        default:
            return QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
        }
    }
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override
    {
        if (auto* box = qobject_cast<QCheckBox*>(AEditor)) {
            const QString flag = AIndex.data().toString().trimmed().toLower();
            box->setChecked(flag == u"true" || flag == u"1");
            return;
        }
        QStyledItemDelegate::setEditorData(AEditor, AIndex);
    }
    void setModelData(
        QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override
    {
        if (auto* box = qobject_cast<QCheckBox*>(AEditor)) {
            // Writes the same two words that AddItems shows, so a box switched on and off again
            // compares equal to the loaded text and does not count as a change.
            AModel->setData(
                AIndex, box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
            return;
        }
        QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
    }

private:
    static TSValueType LeafType(const QModelIndex& AIndex)
    {
        return static_cast<TSValueType>(AIndex.data(Qt::UserRole).toInt());
    }
};

// Tries the user's locale first and the C locale second. With a decimal comma in the locale, "1,5"
// is read at the first try, while "1.5e3" in a locale that refuses it still gets its chance at the
// second. Text that neither can read gives 0.
double CellEditorNumber(const QString& AText)
{
    bool ok = false;
    double value = QLocale().toDouble(AText.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(AText.trimmed(), &ok);
    return ok ? value : 0;
}

int CellEditorRun(QWidget* AOwner, QDialog& ADialog)
{
    // With an owner the dialog runs through that window's services, so whatever answers its
    // questions also answers this dialog. Without one there is nothing to ask and the dialog runs
    // by itself.
    return AOwner ? UiServicesOf(AOwner).Questions().RunDialog(ADialog) : ADialog.exec();
}

// Whether the user changed the cell: the raw text when it could not be read
// as a tree, else any leaf's value column against the text it was shown with.
bool CellTextChanged(bool ATreeShown, const QPlainTextEdit& ARaw, const QString& ALoadedText,
    const QHash<QTreeWidgetItem*, QString>& AShown)
{
    if (!ATreeShown)
        return ARaw.toPlainText() != ALoadedText;
    // The text is compared with what was shown, not with the stored value, so a value whose
    // display differs from its source is not taken for an edit.
    for (auto it = AShown.cbegin(); it != AShown.cend(); ++it) {
        if (it.key()->text(1) != it.value())
            return true;
    }
    return false;
}

}  // namespace

// ---- serialized data ----

TfmSerializeEditor::TfmSerializeEditor(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral(" Serialize Editor"))
{
    setObjectName(QStringLiteral("fmSerializeEditor"));
    SetFormDescription(QStringLiteral("Edit serialized data"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    FPages = new QStackedWidget(ContentPanel());
    FTree = CellEditorTree(FPages, QStringLiteral("tlSerialize"));
    // The view does not own a delegate that is set on it, so the tree is made its parent and frees
    // it.
    FTree->setItemDelegateForColumn(1, new TSerializeLeafDelegate(FTree));
    KeepCellEditorNames(FTree);
    FRaw = CellEditorRawText(FPages);
    FPages->addWidget(FTree);
    FPages->addWidget(FRaw);
    layout->addWidget(FPages);
    resize(620, 480);
}

TfmSerializeEditor::~TfmSerializeEditor() = default;

// Adds one item for the value and then calls itself for the elements of a nested array, so the
// items follow the nesting of the data.
void TfmSerializeEditor::AddItems(QTreeWidgetItem* AParent, const TSArrayItem& AItem)
{
    const TSValue& value = AItem.Value();
    auto* node = new QTreeWidgetItem(AParent);
    // The name column holds a caption made from the key, not the key itself. Writing back
    // therefore goes through fNodeList and never reads this column.
    node->setText(0, IdentifierToCaption(AItem.KeyName(), QStringLiteral("_")));
    QString shown;
    switch (value.ValueType()) {
    case TSValueType::svtArray:
        break;
    case TSValueType::svtBoolean:
        shown = value.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    default:
        shown = value.AsString();
    }
    node->setText(1, shown);
    node->setData(1, Qt::UserRole, static_cast<int>(value.ValueType()));
    // SerializeValue writes through this pointer, hence the cast. It points into the structure
    // held by fSerializePHP and is valid only until that is reset.
    fNodeList.insert(node, const_cast<TSArrayItem*>(&AItem));
    FShown.insert(node, shown);
    MakeCellEditorLeafEditable(node, !AItem.HasChildren());
    if (AItem.ValueArray()) {
        for (int i = 0; i < AItem.ValueArray()->Count(); ++i)
            AddItems(node, *AItem.ValueArray()->ItemIndex(i));
    }
}

void TfmSerializeEditor::SetSerializeValue(const QString& AText)
{
    // The tree and both maps are emptied together: the map keys are items that clear() deletes,
    // and the values of fNodeList point into the structure that is reset below.
    FTree->clear();
    fNodeList.clear();
    FShown.clear();
    fSerializePHP.reset();
    FLoadedText = AText;
    try {
        fSerializePHP = std::make_unique<TSerializePHP>(AText);
        // Without a root the tree stays empty. FShown is then empty too, so Changed() is false and
        // ExecuteSerializeEditor leaves the cell alone, although SerializeValue would return "N;".
        if (TSArray* root = fSerializePHP->Root()) {
            for (int i = 0; i < root->Count(); ++i)
                AddItems(FTree->invisibleRootItem(), *root->ItemIndex(i));
        }
        FTree->expandAll();
        FSuccesParse = true;
        FPages->setCurrentWidget(FTree);
    } catch (const ESerializeFormat&) {
        // Only a format error leads to the raw text page; any other exception goes on to the
        // caller. FSuccesParse also tells Changed() and SerializeValue() which page to read.
        fSerializePHP.reset();
        FSuccesParse = false;
        FRaw->setPlainText(AText);
        FPages->setCurrentWidget(FRaw);
    }
}

bool TfmSerializeEditor::Changed() const
{
    return CellTextChanged(FSuccesParse, *FRaw, FLoadedText, FShown);
}

// Puts the edited leaves into the parsed structure and serializes that as a whole. The structure
// itself changes, while FShown keeps the loaded texts.
QString TfmSerializeEditor::SerializeValue()
{
    if (!FSuccesParse)
        return FRaw->toPlainText();
    if (!fSerializePHP || !fSerializePHP->Root())
        return QStringLiteral("N;");
    for (auto it = fNodeList.cbegin(); it != fNodeList.cend(); ++it) {
        const QString text = it.key()->text(1);
        // An unchanged leaf is not set again, so a number is not read back from its displayed form
        // and possibly altered by that.
        if (it.value()->HasChildren() || text == FShown.value(it.key()))
            continue;
        TSValue& value = it.value()->Value();
        switch (value.ValueType()) {
        case TSValueType::svtString:
            value.SetAsString(text);
            break;
        case TSValueType::svtInteger: {
            bool ok = false;
            // Text that is no whole number in the range of 64 bits is stored as 0, for example an
            // empty field or a lone "-".
            const qint64 number = text.trimmed().toLongLong(&ok);
            value.SetAsInteger(ok ? number : 0);
            break;
        }
        case TSValueType::svtDouble:
            value.SetAsDouble(CellEditorNumber(text));
            break;
        case TSValueType::svtBoolean: {
            const QString flag = text.trimmed().toLower();
            value.SetAsBoolean(flag == u"true" || flag == u"1");
            break;
        }
        case TSValueType::svtNull:
            // A null leaf has no type to keep, so other text turns it into a string: typing 5
            // gives the string "5", not a number. Typing "N;" leaves it null, in either letter
            // case.
            if (text.trimmed().toUpper() != u"N;") {
                value.SetValueType(TSValueType::svtString);
                value.SetAsString(text);
            }
            break;
        default:
            break;
        }
    }
    return fSerializePHP->SerializeValue();
}

// ---- JSON ----

TFrameViewJSONData::TFrameViewJSONData(QWidget* AParent, bool AAllowEditValue)
    : QWidget(AParent), FAllowEditValue(AAllowEditValue)
{
    setObjectName(QStringLiteral("FrameViewJSONData"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FPages = new QStackedWidget(this);
    FTree = CellEditorTree(FPages, QStringLiteral("tlJSON"));
    KeepCellEditorNames(FTree);
    FRaw = CellEditorRawText(FPages);
    FPages->addWidget(FTree);
    FPages->addWidget(FRaw);
    layout->addWidget(FPages);
}

TFrameViewJSONData::~TFrameViewJSONData() = default;

void TFrameViewJSONData::AddNodes(QTreeWidgetItem* AParent, TJsonNode& ANode)
{
    const bool object = ANode.kind == TJsonKind::Object;
    for (size_t i = 0; i < ANode.children.size(); ++i) {
        TJsonNode& child = *ANode.children[i];
        // An array element is named by its position in the data. Since null elements get no item,
        // [1,null,3] shows the names 0 and 2.
        const QString name = object ? DecodeHtmlEntities(child.name) : QString::number(i);
        if (!child.isLeaf() || !object) {
            // This is reached for array elements only. A null member of an object goes on to the
            // leaf code below and does get an item.
            if (child.kind == TJsonKind::Null)
                continue;  // a null element has no node
            if (!child.isLeaf()) {
                // A branch is entered in neither map, so it takes no part in the comparison or in
                // writing back.
                auto* node = new QTreeWidgetItem(AParent, {name});
                MakeCellEditorLeafEditable(node, false);
                AddNodes(node, child);
                continue;
            }
        }
        auto* node = new QTreeWidgetItem(AParent);
        node->setText(0, QStringLiteral(" ") + name);
        const QString shown = DecodeHtmlEntities(JsonLeafText(child));
        node->setText(1, shown);
        // The text is kept with its entities decoded, as the user sees it. A source text
        // "&amp;amp;" is thus not an edit just because it is shown in another form.
        FShown.insert(node, shown);
        FJsonNodes.insert(node, &child);
        MakeCellEditorLeafEditable(node, FAllowEditValue);
    }
}

void TFrameViewJSONData::SetJSONValue(const QString& AText)
{
    FTree->clear();
    // These entries point into the old fJSON tree and must go before the parse below replaces it.
    FJsonNodes.clear();
    FShown.clear();
    FRefused.clear();
    FLoadedText = AText;
    fJSON = ParseJsonTree(StripJsonWhiteSpace(AText));
    auto* root = new QTreeWidgetItem(FTree->invisibleRootItem());
    MakeCellEditorLeafEditable(root, false);
    if (!fJSON) {
        root->setText(0, QStringLiteral("{} Is not JSON"));
        FSuccesParse = false;
        // The raw text page is filled because Changed() and JSONValue() read from it once
        // FSuccesParse is false.
        FRaw->setPlainText(AText);
        FPages->setCurrentWidget(FTree);
        return;
    }
    root->setText(0, QStringLiteral("{} JSON"));
    if (fJSON->isLeaf()) {
        // A top-level leaf shows as one node of its own.
        auto* node = new QTreeWidgetItem(root);
        node->setText(0, QStringLiteral(" ") + DecodeHtmlEntities(JsonLeafText(*fJSON)));
        node->setText(1, DecodeHtmlEntities(JsonLeafText(*fJSON)));
        FShown.insert(node, node->text(1));
        FJsonNodes.insert(node, fJSON.get());
        // A lone null at the top can be seen but not edited, whatever FAllowEditValue says.
        MakeCellEditorLeafEditable(node, FAllowEditValue && fJSON->kind != TJsonKind::Null);
    } else {
        AddNodes(root, *fJSON);
    }
    FTree->expandAll();
    FSuccesParse = true;
    FPages->setCurrentWidget(FTree);
}

bool TFrameViewJSONData::Changed() const
{
    return CellTextChanged(FSuccesParse, *FRaw, FLoadedText, FShown);
}

QString TFrameViewJSONData::JSONValue()
{
    if (!FSuccesParse)
        return FRaw->toPlainText();
    if (!fJSON)
        return {};
    // Emptied on each call, so the list speaks of the latest writing only and a second call does
    // not add the same texts again.
    FRefused.clear();
    for (auto it = FJsonNodes.cbegin(); it != FJsonNodes.cend(); ++it) {
        const QString text = it.key()->text(1);
        // The order of the tests matters: SetJsonLeafText is called for changed leaves only, and a
        // false result puts the typed text on the refused list. The map has no fixed order, so
        // neither has that list.
        if (text != FShown.value(it.key()) && !SetJsonLeafText(*it.value(), text))
            FRefused << text;
    }
    return WriteJsonTree(*fJSON);
}

TfmJSONEditor::TfmJSONEditor(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral(" JSON Viewer"))
{
    setObjectName(QStringLiteral("fmJSONEditor"));
    SetFormDescription(QStringLiteral("View JSON data"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    FFrameViewJSONData = new TFrameViewJSONData(ContentPanel(), true);
    layout->addWidget(FFrameViewJSONData);
    resize(620, 480);
}

bool ExecuteSerializeEditor(QWidget* AOwner, QString& AText)
{
    TfmSerializeEditor dialog(AOwner);
    dialog.SetSerializeValue(AText);
    // AText is left untouched on a cancel and on a confirmed dialog without edits, so the caller
    // can write the cell on true alone.
    if (CellEditorRun(AOwner, dialog) != QDialog::Accepted || !dialog.Changed())
        return false;
    AText = dialog.SerializeValue();
    return true;
}

bool ExecuteJSONEditor(QWidget* AOwner, QString& AText)
{
    TfmJSONEditor dialog(AOwner);
    dialog.Frame()->SetJSONValue(AText);
    if (CellEditorRun(AOwner, dialog) != QDialog::Accepted || !dialog.Frame()->Changed())
        return false;
    AText = dialog.Frame()->JSONValue();
    return true;
}

}  // namespace tb
