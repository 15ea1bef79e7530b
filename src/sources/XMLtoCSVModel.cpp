/*
 * Holds the links from an XML feed's nodes to CSV columns and writes the CSV file by them.
 * OpenFile builds the structure index and the tables over it, with the layout taken from a stored
 * configuration or detected. Links are entry numbers in the map rows, and the product nodes carry
 * the reverse list, rebuilt when links change. Entry numbers hold for one build of the index, so
 * rebuilds and the configuration carry links as caption paths. SaveFile turns the links into id
 * chains and resolves them for each base element, one CSV row apiece.
 */
#include "sources/XMLtoCSVModel.h"

#include "addondata/DataContainerBase.h"
#include "foundation/DataFolder.h"
#include "foundation/LegacyText.h"
#include "foundation/LogFacade.h"
#include "foundation/StringList.h"
#include "importexport/RelevantManager.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <set>

namespace tb {

namespace {

// The key under which GetConfig stores the mapping and ApplyConfig looks for it; with another
// spelling, configurations already stored would no longer be found.
const QString kXmlModelConfigName = QStringLiteral("XML_to_CVS");

QList<int> xmlModelIds(const QString& ACommaText)
{
    QList<int> ids;
    // A part that is no number becomes -1, which is no entry's number, so later lookups simply
    // find nothing. "3,,7" gives 3 and 7.
    for (const QString& part : ACommaText.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        ids.append(ok ? id : -1);
    }
    return ids;
}

QString xmlModelIdText(const QList<int>& AIds)
{
    QStringList parts;
    for (int id : AIds)
        parts.append(QString::number(id));
    return parts.join(u',');
}

QString xmlModelCommaText(const QStringList& AItems)
{
    TStringList list;
    for (const QString& item : AItems)
        list.Add(item);
    return list.CommaText();
}

QStringList xmlModelSplitComma(const QString& AText)
{
    TStringList list;
    list.SetCommaText(AText);
    return list.ToStringList();
}

// Matches the encoding declaration with the blanks before it, in single or double quotes, so that
// removing the match leaves a well-formed prolog.
const QRegularExpression& xmlModelEncodingPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("\\s+encoding\\s*=\\s*[\"'][^\"']*[\"']"));
    return pattern;
}

}  // namespace

int TMappingContainer::AddValue(const QString& AKey, const TMappingContainerItem& AValue)
{
    // The dictionary holds the values and the list their order, which becomes the order of the CSV
    // columns. A key added again gets the new value but keeps its place.
    const auto found = FDict.find(AKey);
    if (found != FDict.end()) {
        found->second = AValue;
        return int(FList.indexOf(AKey));
    }
    FDict.emplace(AKey, AValue);
    FList.append(AKey);
    return int(FList.size()) - 1;
}

TMappingContainerItem TMappingContainer::Value(const QString& AKey) const
{
    const auto found = FDict.find(AKey);
    return found == FDict.end() ? TMappingContainerItem() : found->second;
}

void TMappingContainer::Delete(const QString& AKey)
{
    FDict.erase(AKey);
    FList.removeAll(AKey);
}

TXMLtoCSVModel::TXMLtoCSVModel(const QString& ARelevantFile) : FRelevantFile(ARelevantFile) { }

TXMLtoCSVModel::~TXMLtoCSVModel() = default;

TRelevantManager& TXMLtoCSVModel::Relevance()
{
    // Made on first use, so a model that neither scores nor remembers pairs does not construct the
    // manager.
    if (!FRelevance) {
        const QString file = FRelevantFile.isEmpty()
            ? GetUserDataDir(true) + QStringLiteral("Relevant.ini")
            : FRelevantFile;
        FRelevance = std::make_unique<TRelevantManager>(file);
        FRelevance->SetSectionName(QStringLiteral("xsl-mapping"));
    }
    return *FRelevance;
}

QString TXMLtoCSVModel::QuotedCell(const QString& AText)
{
    QString text = TXMLStructureCreator::TrimBlanks(AText);
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Replaces the whole table: links, custom columns and delimiters of the former rows are dropped.
void TXMLtoCSVModel::AddFields(const QStringList& AFields)
{
    FFields = AFields;
    FMapRows.clear();
    for (const QString& field : AFields) {
        TXmlMapRow row;
        row.FieldName = field;
        row.Delimiter = QString(FDefaultCellDelimiter);
        FMapRows.push_back(row);
    }
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::AddFields(const QString& ACommaFields)
{
    AddFields(xmlModelSplitComma(ACommaFields));
}

int TXMLtoCSVModel::MapRowOf(const QString& AFieldName) const
{
    for (size_t i = 0; i < FMapRows.size(); ++i)
        if (FMapRows[i].FieldName == AFieldName)
            return int(i);
    return -1;
}

// The pointer leads into FProductNodes and is valid until that table is filled again.
const TXmlProductNodeRow* TXMLtoCSVModel::ProductNode(int AEntryIndex) const
{
    for (const TXmlProductNodeRow& row : FProductNodes)
        if (row.index == AEntryIndex)
            return &row;
    return nullptr;
}

bool TXMLtoCSVModel::HasAnyLink() const
{
    return std::any_of(FMapRows.cbegin(), FMapRows.cend(),
        [](const TXmlMapRow& row) { return !xmlModelIds(row.NodesList).isEmpty(); });
}

bool TXMLtoCSVModel::CanTransform() const
{
    return HasAnyLink();
}

void TXMLtoCSVModel::UpdateDisplayText(TXmlMapRow& ARow) const
{
    // Captions of one path are joined by dots and the paths by the row's delimiter. Without a
    // structure there is nothing to name, so the text is empty.
    ARow.NodeName = FXMLStructure ? FXMLStructure->GetNodesList(
                        ARow.NodesList.split(u',', Qt::SkipEmptyParts), ARow.Delimiter, u'.')
                                  : QString();
}

// Fills each node's list of linked columns from the map rows. The map rows are the source and this
// list a copy, so code that changes NodesList must end here; AutoLinkNode and BuildIdChains read
// the copy.
void TXMLtoCSVModel::RebuildAssignedFieldForProductNodes()
{
    for (TXmlProductNodeRow& node : FProductNodes) {
        QStringList fields;
        for (const TXmlMapRow& row : FMapRows)
            if (xmlModelIds(row.NodesList).contains(node.index))
                fields.append(row.FieldName);
        node.csv_fields = xmlModelCommaText(fields);
    }
}

void TXMLtoCSVModel::AddMappingRow(const QString& AFieldName, bool AIsCustom)
{
    // A row of the same name is removed first, so a field name stays unique, and its links go with
    // it. The new row goes in at index 0, which AssignNodeToColumn relies on. The reverse list is
    // left to the caller.
    FMapRows.erase(std::remove_if(FMapRows.begin(), FMapRows.end(),
                       [&](const TXmlMapRow& row) { return row.FieldName == AFieldName; }),
        FMapRows.end());
    TXmlMapRow row;
    row.FieldName = AFieldName;
    row.Delimiter = QString(FDefaultCellDelimiter);
    row.isCustomField = AIsCustom;
    FMapRows.insert(FMapRows.begin(), row);
    FMappingChanged = true;
}

void TXMLtoCSVModel::AssignNodeToColumn(int ANodeIndex, const QString& ACSVColumn,
    const QString& ADelimiter, bool AClearing, int ARelevancy)
{
    // With AClearing the node moves here from all other columns; without it the node may feed
    // several columns at once.
    if (AClearing)
        ClearMappingByNodeIndex(ANodeIndex);
    int rowIndex = MapRowOf(ACSVColumn);
    if (rowIndex < 0) {
        AddMappingRow(ACSVColumn, true);
        rowIndex = 0;
    }
    // The reference is taken after a possible AddMappingRow, because inserting into the vector
    // would invalidate an earlier one.
    TXmlMapRow& row = FMapRows[size_t(rowIndex)];
    QList<int> ids = xmlModelIds(row.NodesList);
    // A node already in the column is not added twice, and its row then keeps its delimiter and
    // relevancy. A new node goes to the end, so the order of linking is the order of the values in
    // the cell.
    if (!ids.contains(ANodeIndex)) {
        ids.append(ANodeIndex);
        row.NodesList = xmlModelIdText(ids);
        row.Relevancy = ARelevancy;
        if (!ADelimiter.isEmpty())
            row.Delimiter = ADelimiter;
        UpdateDisplayText(row);
    }
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::ClearMappingByNodeIndex(int ANodeIndex)
{
    // -1 stands for no node, and also for unreadable ids in a row, which are therefore not touched
    // here.
    if (ANodeIndex == -1)
        return;
    for (TXmlMapRow& row : FMapRows) {
        QList<int> ids = xmlModelIds(row.NodesList);
        if (ids.removeAll(ANodeIndex) > 0) {
            row.NodesList = xmlModelIdText(ids);
            UpdateDisplayText(row);
        }
    }
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::ClearMappingByFieldName(const QString& AFieldName)
{
    const int rowIndex = MapRowOf(AFieldName);
    // The row stays with its delimiter; only its links, their display text and the score go. An
    // unknown field changes no row.
    if (rowIndex >= 0) {
        TXmlMapRow& row = FMapRows[size_t(rowIndex)];
        row.NodesList.clear();
        row.NodeName.clear();
        row.Relevancy = 0;
    }
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::ClearAllMapping()
{
    for (TXmlMapRow& row : FMapRows) {
        row.NodesList.clear();
        row.NodeName.clear();
        row.Relevancy = 0;
    }
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::SetRowDelimiter(const QString& AFieldName, const QString& ADelimiter)
{
    const int rowIndex = MapRowOf(AFieldName);
    if (rowIndex < 0)
        return;
    TXmlMapRow& row = FMapRows[size_t(rowIndex)];
    // One character is kept, as BuildMappingContainer takes just the first one for the conversion.
    row.Delimiter = ADelimiter.left(1);
    UpdateDisplayText(row);
    FMappingChanged = true;
}

QString TXMLtoCSVModel::CsvFieldOfNode(int AEntryIndex) const
{
    QStringList captions;
    // Joins the captions from below the base node down to the entry: width inside size gives
    // "size.width". The climb also ends at a parent that is not in the table, and an unknown entry
    // gives an empty text.
    for (const TXmlProductNodeRow* row = ProductNode(AEntryIndex); row != nullptr;
         row = row->parent == FBaseNodeIdx ? nullptr : ProductNode(row->parent))
        captions.prepend(row->NodeCaption);
    return captions.join(u'.');
}

QString TXMLtoCSVModel::ExampleOf(int AEntryIndex) const
{
    const TXMLStructureItem* item = FXMLStructure ? FXMLStructure->Item(AEntryIndex) : nullptr;
    return item ? item->ExampleData : QString();
}

void TXMLtoCSVModel::DropNodesOnColumn(const std::vector<int>& ANodes, const QString& AFieldName)
{
    for (int node : ANodes)
        AssignNodeToColumn(node, AFieldName, {}, false, 100);
    // Of several nodes dropped together, the first one's caption alone is remembered as a match
    // for the column.
    if (!ANodes.empty())
        if (const TXmlProductNodeRow* row = ProductNode(ANodes.front()))
            Relevance().AddRelevant(row->NodeCaption, AFieldName);
}

void TXMLtoCSVModel::DropNodesOnNewColumns(const std::vector<int>& ANodes)
{
    // Goes backwards because new rows are inserted at the top: nodes A and B dropped together end
    // up as column A above column B.
    for (auto it = ANodes.rbegin(); it != ANodes.rend(); ++it) {
        const QString field = CsvFieldOfNode(*it);
        if (field.isEmpty())
            continue;
        // Called even when the column exists, so an existing row of that name is replaced and
        // starts with this node as its one link.
        AddMappingRow(field, true);
        AssignNodeToColumn(*it, field, {}, false, 100);
    }
}

void TXMLtoCSVModel::MoveColumnLinks(const QString& AFromField, const QString& AToField)
{
    const int from = MapRowOf(AFromField);
    if (from < 0 || AFromField == AToField)
        return;
    // The ids are copied before the source column is cleared, since clearing empties the text they
    // come from. The target keeps its own links and delimiter, and the moved nodes follow after
    // them.
    const QList<int> ids = xmlModelIds(FMapRows[size_t(from)].NodesList);
    ClearMappingByFieldName(AFromField);
    for (int id : ids)
        AssignNodeToColumn(id, AToField, {}, false, 100);
}

void TXMLtoCSVModel::MoveNodeLinks(int AFromNode, int AToNode)
{
    if (AFromNode == AToNode)
        return;
    for (TXmlMapRow& row : FMapRows) {
        QList<int> ids = xmlModelIds(row.NodesList);
        const qsizetype at = ids.indexOf(AFromNode);
        if (at < 0)
            continue;
        // The new node takes the old one's position, so the order in the cell is kept: in "3,7,9",
        // moving 7 to 5 gives "3,5,9". If the target is already linked the old id is just removed:
        // moving 7 to 9 gives "3,9".
        if (ids.contains(AToNode))
            ids.removeAt(at);
        else
            ids[at] = AToNode;
        row.NodesList = xmlModelIdText(ids);
        UpdateDisplayText(row);
    }
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::SetColumnLinks(const QString& AFieldName, const std::vector<int>& ANodes)
{
    const int rowIndex = MapRowOf(AFieldName);
    if (rowIndex < 0)
        return;
    TXmlMapRow& row = FMapRows[size_t(rowIndex)];
    // The given nodes replace the former links in exactly this order; an empty list unlinks the
    // column and resets its score to 0.
    row.NodesList = xmlModelIdText(QList<int>(ANodes.cbegin(), ANodes.cend()));
    row.Relevancy = ANodes.empty() ? 0 : 100;
    UpdateDisplayText(row);
    FMappingChanged = true;
    RebuildAssignedFieldForProductNodes();
    if (!ANodes.empty())
        if (const TXmlProductNodeRow* node = ProductNode(ANodes.front()))
            Relevance().AddRelevant(node->NodeCaption, AFieldName);
}

void TXMLtoCSVModel::ClearRelation(const QString& AFieldName)
{
    const int rowIndex = MapRowOf(AFieldName);
    if (rowIndex < 0)
        return;
    // The ids are read before the links are cleared, because the first node's caption is needed to
    // forget the remembered pair. This mirrors SetColumnLinks, which remembers the first node.
    const QList<int> ids = xmlModelIds(FMapRows[size_t(rowIndex)].NodesList);
    if (!ids.isEmpty())
        if (const TXmlProductNodeRow* node = ProductNode(ids.front()))
            Relevance().RemoveRelevantWithValue(node->NodeCaption, AFieldName);
    ClearMappingByFieldName(AFieldName);
}

void TXMLtoCSVModel::AutoLink()
{
    // Clearing sets every row's Relevancy to 0, so the scores compared below come from this run
    // alone.
    ClearAllMapping();
    TRelevantManager& relevance = Relevance();
    std::map<int, int> best;  // a node's best score so far
    for (size_t r = 0; r < FMapRows.size(); ++r) {
        const QString field = FMapRows[r].FieldName;
        // Loops over a copy, as AssignNodeToColumn rewrites the linked columns inside
        // FProductNodes during the loop.
        for (const TXmlProductNodeRow& node : std::vector<TXmlProductNodeRow>(FProductNodes)) {
            const int score = relevance.GetRelevant(node.NodeCaption, field, 4);
            int& nodeBest = best[node.index];
            // A link needs a score above 50 that beats both the node's best so far and the
            // column's score. A node linked to one column at 70 moves to a later one at 90, since
            // the call clears its former links; an equal score changes nothing.
            if (score > 50 && score > nodeBest && score > FMapRows[r].Relevancy) {
                AssignNodeToColumn(node.index, field, {}, true, score);
                nodeBest = score;
            } else if (score == 100 && nodeBest == 100) {
                // A remembered pair may feed several columns.
                AssignNodeToColumn(node.index, field, {}, false, score);
            }
        }
    }
    RebuildAssignedFieldForProductNodes();
    FMappingChanged = true;
}

QString TXMLtoCSVModel::AutoLinkNode(int ANodeIndex)
{
    const TXmlProductNodeRow* node = ProductNode(ANodeIndex);
    // A node that already feeds a column is left alone, so a link made by hand is not moved.
    if (node == nullptr || !node->csv_fields.isEmpty())
        return {};
    const QString caption = node->NodeCaption;
    TRelevantManager& relevance = Relevance();
    // Starting at 50 makes 51 the lowest score accepted, as in AutoLink. A column is passed over
    // when its present link scores as high or higher.
    int bestScore = 50;
    QString bestField;
    for (const TXmlMapRow& row : FMapRows) {
        const int score = relevance.GetRelevant(caption, row.FieldName, 4);
        if (score > bestScore && score > row.Relevancy) {
            bestScore = score;
            bestField = row.FieldName;
        }
    }
    if (!bestField.isEmpty())
        AssignNodeToColumn(ANodeIndex, bestField, {}, true, bestScore);
    // Empty when no column scored high enough; nothing was changed then.
    return bestField;
}

// --- the structure and its tables ---

bool TXMLtoCSVModel::OpenFile(const QString& AXMLFile)
{
    // A missing file returns before anything is reset, so the feed opened earlier stays in place.
    if (!QFile::exists(AXMLFile))
        return false;
    try {
        FxmlFile = AXMLFile;
        // The old index and the tables over it go before the new file is parsed, so a parse
        // failure leaves no rows that point into the former document. The map rows stay until
        // Prepare.
        FXMLStructure.reset();
        FNodeList.clear();
        FProductNodes.clear();
        FSelectedNodeRow = -1;
        FBaseNodeIdx = 0;
        FBaseNodeName.clear();
        FXMLStructure = std::make_unique<TXMLStructureCreator>(AXMLFile);
        FXMLStructure->SetReadEntireXml(FReadEntireXml);
        // A failure in Prepare is caught here and leaves the parsed document in place, while a
        // failure to load reaches the outer handler, which drops the index.
        try {
            Prepare();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TFrameXMLtoCSV.Prepare"));
            FLastError = ExceptionText(e);
            return false;
        }
        // Preparing sets the flag itself when it clears or restores links, so it is reset last and
        // then reports changes made after opening.
        FMappingChanged = false;
        return true;
    } catch (const std::exception& e) {
        FLastError = ExceptionText(e);
        FXMLStructure.reset();
        LogException(e, QStringLiteral("TFrameXMLtoCSV.OpenFile"));
        return false;
    }
}

void TXMLtoCSVModel::Prepare()
{
    if (!FXMLConfig) {
        // Another feed: the attribute names of the last one would make the
        // layout of this one look different.
        FAttributeNameText.clear();
        FAttributeValueText.clear();
        FIdentifyText.clear();
    }
    RebuildKeepingMapping();
    // A stored configuration decides the layout, and detection is skipped so that it cannot
    // override the stored mode.
    if (FXMLConfig) {
        ApplyConfig();
        return;
    }
    // Detection counts the children of the selected base node, so it needs the index and the
    // selection made by RebuildKeepingMapping above.
    DetectTransformMode();
    // Keeping what the detected mode chose at once (mode 1's single name).
    RefillAttributeCombos(true);
    RefillIdentifierCombo(true);
    // In mode 1 a sole candidate for the naming attribute leaves nothing to choose, so it is set
    // at once.
    if (FTransformMode == 1 && FAttributeNameText.isEmpty() && FAttributeNameItems.size() == 1)
        SetAttributeWithName(FAttributeNameItems.front());
}

void TXMLtoCSVModel::FillNodeList(int AIndex)
{
    const TXMLStructureItem* item = FXMLStructure->Item(AIndex);
    // Numbered siblings such as "image[2]" are left out with everything below them, so they cannot
    // be chosen as the base node. The other entries follow parent first, in the order of the
    // index.
    if (item == nullptr || item->IterativeItem >= 1)
        return;
    FNodeList.push_back({item->Index, item->NodeName, item->NodeCaption, item->Parent});
    for (const TXMLStructureItem* child : item->ChildNodes)
        FillNodeList(child->Index);
}

int TXMLtoCSVModel::SelectNodeRowByEntry(int AEntryIndex)
{
    for (size_t i = 0; i < FNodeList.size(); ++i)
        if (FNodeList[i].Index == AEntryIndex) {
            FSelectedNodeRow = int(i);
            return FSelectedNodeRow;
        }
    return -1;
}

// Rebuilds the index under the current settings; false when the node-list
// row selected before is not there again (the proposal is then selected).
void TXMLtoCSVModel::RebuildStructure()
{
    bool remembered = false;
    TXmlNodeListRow previous;
    // The row is copied before the list is cleared; its name and number are what the new list is
    // searched for.
    if (FSelectedNodeRow >= 0 && size_t(FSelectedNodeRow) < FNodeList.size()) {
        previous = FNodeList[size_t(FSelectedNodeRow)];
        remembered = true;
    }
    FNodeList.clear();
    FSelectedNodeRow = -1;
    FXMLStructure->Clear();
    FBaseNodeName = remembered ? previous.NodeName : QString();
    FBaseNodeIdx = remembered ? previous.Index : 0;
    // The base name must be set before BuildStructure, because the scan numbers repeated siblings
    // only inside the element of that name.
    FXMLStructure->SetBaseNodeName(FBaseNodeName);
    FXMLStructure->SetBaseNodeIdx(FBaseNodeIdx);

    // The naming attribute counts in modes 1 and 2 and the value attribute in mode 2; elsewhere
    // the texts are kept in the model but passed on as empty. Mode 3 leaves the identifier node as
    // the index has it.
    const QString attributeWithName =
        FTransformMode == 1 || FTransformMode == 2 ? FAttributeNameText : QString();
    const QString attributeWithValue = FTransformMode == 2 ? FAttributeValueText : QString();
    const QString nodeWithName =
        FTransformMode <= 2 ? FIdentifyText : FXMLStructure->NodeWithName();
    const bool changed = attributeWithName != FXMLStructure->AttributeWithName()
        || attributeWithValue != FXMLStructure->AttributeWithValue()
        || nodeWithName != FXMLStructure->NodeWithName();
    FXMLStructure->SetAttributeWithName(attributeWithName);
    FXMLStructure->SetAttributeWithValue(attributeWithValue);
    FXMLStructure->SetNodeWithName(nodeWithName);
    FXMLStructure->SetDataOnlyInAttributes(FTransformMode == 3);
    FXMLStructure->SetReadEntireXml(FReadEntireXml);
    // Other naming rules give entries other names and numbers, so the ids held in the rows would
    // point at the wrong nodes.
    if (changed)
        ClearAllMapping();
    FXMLStructure->BuildStructure();
    FillNodeList(0);
    // Name and number must both match: after a change of layout the same number may belong to
    // another element.
    for (size_t i = 0; remembered && i < FNodeList.size(); ++i)
        if (FNodeList[i].NodeName == previous.NodeName && FNodeList[i].Index == previous.Index)
            FSelectedNodeRow = int(i);
}

// Scans again and carries the links over. They are saved as caption paths, the index is rebuilt,
// the base node is selected again or proposed, and the paths are looked up in the new index. The
// links are restored only if the former base node was found again, since the paths are relative to
// it; a path that no longer exists is dropped.
void TXMLtoCSVModel::RebuildKeepingMapping()
{
    if (!FXMLStructure)
        return;
    const bool hadRow = FSelectedNodeRow >= 0;
    const TXmlNodeListRow previous =
        hadRow ? FNodeList[size_t(FSelectedNodeRow)] : TXmlNodeListRow();
    // The links as caption paths, so that they find their entries again in
    // the rebuilt index (an entry's number may change).
    std::vector<std::pair<QString, QStringList>> links;
    for (const TXmlMapRow& row : FMapRows)
        if (!row.NodesList.isEmpty())
            links.emplace_back(row.FieldName,
                FXMLStructure->GetNodesListSL(row.NodesList.split(u',', Qt::SkipEmptyParts), u','));

    RebuildStructure();
    if (FSelectedNodeRow < 0) {
        // The proposed base node, and the index scanned again with it, so
        // that repeated siblings inside a product get entries of their own.
        SelectNodeRowByEntry(FXMLStructure->CalculatedBaseNodeIdx());
        if (FSelectedNodeRow < 0 && !FNodeList.empty())
            FSelectedNodeRow = 0;
        if (FSelectedNodeRow >= 0)
            RebuildStructure();
    }
    // On the first build there was no row before, so the proposed base counts as not found and the
    // mapping is cleared.
    const bool found = hadRow && FSelectedNodeRow >= 0
        && FNodeList[size_t(FSelectedNodeRow)].NodeName == previous.NodeName
        && FNodeList[size_t(FSelectedNodeRow)].Index == previous.Index;
    if (!found)
        ClearAllMapping();
    const int selected = FSelectedNodeRow >= 0 ? FNodeList[size_t(FSelectedNodeRow)].Index : -1;
    BuildProductNodes(selected);
    FBaseNodeIdx = selected >= 0 ? selected : 0;
    FBaseNodeName =
        FSelectedNodeRow >= 0 ? FNodeList[size_t(FSelectedNodeRow)].NodeName : QString();
    // Must precede the restoring below: GetNodeIndexFromPath starts from the index's base node,
    // and AssignNodeToColumn builds its display text relative to it.
    FXMLStructure->SetBaseNodeIdx(FBaseNodeIdx);
    FXMLStructure->SetBaseNodeName(FBaseNodeName);
    if (found) {
        // The rows are emptied but not removed, so columns keep their order and delimiters. The
        // empty delimiter passed below leaves the row's own in force.
        for (TXmlMapRow& row : FMapRows) {
            row.NodesList.clear();
            row.NodeName.clear();
        }
        for (const auto& [field, paths] : links)
            for (const QString& path : paths) {
                const int entry = FXMLStructure->GetNodeIndexFromPath(path, true);
                if (entry >= 0)
                    AssignNodeToColumn(entry, field, {}, false, 100);
            }
    }
    RebuildAssignedFieldForProductNodes();
}

void TXMLtoCSVModel::BuildProductNodes(int ASelectedIndex)
{
    FProductNodes.clear();
    if (!FXMLStructure || FXMLStructure->Item(ASelectedIndex) == nullptr)
        return;
    auto add = [this](const TXMLStructureItem* item) {
        FProductNodes.push_back({item->Index, item->NodeName, item->NodeCaption, item->Parent,
            QString(), item->IsAttribute});
    };
    // The full mode lists every entry of the index, including the base node and what lies outside
    // it. Otherwise the table holds just the base's descendants.
    if (FFullXMLStructure) {
        for (int index : FXMLStructure->Indexes())
            add(FXMLStructure->Item(index));
        return;
    }
    std::vector<const TXMLStructureItem*> stack;
    const TXMLStructureItem* base = FXMLStructure->Item(ASelectedIndex);
    // Children are pushed in reverse because the stack takes the last one first. A base with
    // children A (holding B) and C is thus listed as A, B, C, each parent before its children.
    for (auto it = base->ChildNodes.rbegin(); it != base->ChildNodes.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        const TXMLStructureItem* item = stack.back();
        stack.pop_back();
        add(item);
        for (auto it = item->ChildNodes.rbegin(); it != item->ChildNodes.rend(); ++it)
            stack.push_back(*it);
    }
}

// Chooses the layout from the base node's entries. A base with attributes and no child elements is
// mode 3. Otherwise children with one attribute are counted against those with several: none of
// either gives mode 0, 3 against 1 gives mode 1, 1 against 3 gives mode 2, and a tie gives mode 1.
void TXMLtoCSVModel::DetectTransformMode()
{
    if (FSelectedNodeRow < 0)
        return;
    const int base = FNodeList[size_t(FSelectedNodeRow)].Index;
    int mode;
    if (FXMLStructure->NodesCount(base) == 0 && FXMLStructure->AttributesCount(base) > 0) {
        mode = 3;
    } else {
        int single = 0;
        int several = 0;
        for (const TXMLStructureItem* child : FXMLStructure->Item(base)->ChildNodes) {
            const int attributes = FXMLStructure->AttributesCount(child->Index);
            if (attributes == 1)
                ++single;
            else if (attributes > 1)
                ++several;
        }
        mode = single == 0 && several == 0 ? 0 : (single < several ? 2 : 1);
    }
    // An unchanged mode needs no second rebuild; the caller refills the choices itself.
    if (mode != FTransformMode) {
        FTransformMode = mode;
        ApplyMode();
    }
}

void TXMLtoCSVModel::ApplyMode()
{
    // The rebuild comes first because the choices below are collected from the product nodes it
    // fills.
    RebuildKeepingMapping();
    RefillAttributeCombos(true);
    RefillIdentifierCombo(true);
    if (FTransformMode == 1 && FAttributeNameText.isEmpty() && FAttributeNameItems.size() == 1)
        SetAttributeWithName(FAttributeNameItems.front());
}

void TXMLtoCSVModel::SetTransformMode(int AMode)
{
    // A mode outside 0 to 3 is ignored. Without an open file the mode is just kept and takes part
    // in the next build.
    if (AMode < 0 || AMode > 3)
        return;
    FTransformMode = AMode;
    if (FXMLStructure)
        ApplyMode();
}

void TXMLtoCSVModel::RefillAttributeCombos(bool AKeepText)
{
    QStringList items;
    // Offers attributes found deeper than the base node's own, each name once. Names with a comma
    // are entries already made from a naming attribute's value and are no attribute names.
    for (const TXmlProductNodeRow& row : FProductNodes)
        if (row.IsAttribute && row.parent != FBaseNodeIdx && !row.NodeName.contains(u',')
            && !items.contains(row.NodeName))
            items.append(row.NodeName);
    FAttributeNameItems = items;
    FAttributeValueItems = items;
    if (!AKeepText) {
        FAttributeNameText.clear();
        FAttributeValueText.clear();
        return;
    }
    // Once an attribute is in use as the naming or value attribute, the scan no longer lists it
    // under its plain name, so the chosen text is put back at the front.
    if (!FAttributeNameText.isEmpty() && !FAttributeNameItems.contains(FAttributeNameText))
        FAttributeNameItems.prepend(FAttributeNameText);
    if (!FAttributeValueText.isEmpty() && !FAttributeValueItems.contains(FAttributeValueText))
        FAttributeValueItems.prepend(FAttributeValueText);
}

void TXMLtoCSVModel::RefillIdentifierCombo(bool AKeepText)
{
    QStringList items;
    for (const TXmlProductNodeRow& row : FProductNodes) {
        const TXMLStructureItem* item = FXMLStructure ? FXMLStructure->Item(row.index) : nullptr;
        // An identifier must be an element without child elements that lies at least two levels
        // below the base: the Name inside a Param, not the Param itself.
        if (!row.IsAttribute && row.parent != FBaseNodeIdx && item && !item->HasChild
            && !row.NodeName.contains(u',') && !items.contains(row.NodeName))
            items.append(row.NodeName);
    }
    FIdentifierItems = items;
    if (!AKeepText)
        FIdentifyText.clear();
    else if (!FIdentifyText.isEmpty() && !FIdentifierItems.contains(FIdentifyText))
        FIdentifierItems.prepend(FIdentifyText);
}

void TXMLtoCSVModel::SetAttributeWithName(const QString& AValue)
{
    FAttributeNameText = AValue;
    // The rebuild reads the text just set, and the choices are then refilled from the new table
    // with that text kept.
    RebuildKeepingMapping();
    RefillAttributeCombos(true);
}

void TXMLtoCSVModel::SetAttributeWithValue(const QString& AValue)
{
    FAttributeValueText = AValue;
    RebuildKeepingMapping();
    RefillAttributeCombos(true);
}

void TXMLtoCSVModel::SetIdentifyByNodeValue(const QString& AValue)
{
    FIdentifyText = AValue;
    RebuildKeepingMapping();
    RefillIdentifierCombo(true);
}

void TXMLtoCSVModel::SetFullXMLStructure(bool AValue)
{
    FFullXMLStructure = AValue;
    // The index is built by the same rules in both modes, but the product nodes are filled anew
    // and the links go through their paths again.
    RebuildKeepingMapping();
}

void TXMLtoCSVModel::SetReadEntireXml(bool AValue)
{
    FReadEntireXml = AValue;
    RebuildKeepingMapping();
}

void TXMLtoCSVModel::ChangeBaseNode(int AEntryIndex)
{
    if (!FXMLStructure || AEntryIndex == FBaseNodeIdx)
        return;
    // An entry that is not in the node list, such as a numbered sibling, is refused before
    // anything is cleared.
    if (SelectNodeRowByEntry(AEntryIndex) < 0)
        return;
    // Link paths are relative to the base node and would mean other nodes under a new one, so the
    // links go before the rebuild can save them.
    ClearAllMapping();
    FAttributeNameText.clear();
    FAttributeValueText.clear();
    FBaseNodeIdx = AEntryIndex;
    FBaseNodeName = FNodeList[size_t(FSelectedNodeRow)].NodeName;
    RebuildKeepingMapping();
    RefillAttributeCombos(false);
    RefillIdentifierCombo(false);
}

// --- the configuration text ---

void TXMLtoCSVModel::SetConfig(const QString& Value)
{
    // The former configuration goes first, so an empty or unreadable text leaves none, and Prepare
    // then detects the layout. The new one is only held here; Prepare applies it.
    FXMLConfig.reset();
    if (Value.trimmed().isEmpty())
        return;
    try {
        // Written as UTF-8; older configurations came in Windows-1252.
        const QByteArray bytes = QByteArray::fromBase64(Value.trimmed().toLatin1());
        auto config = std::make_unique<TDataContainerBase>();
        QString text = DecodeUtf8OrCp1252(bytes);
        // The text is decoded now: a declared encoding of the prolog would
        // decode it a second time.
        if (text.startsWith(QLatin1String("<?xml"))) {
            // The replacement is confined to the prolog, so the word "encoding" further down
            // stays. A prolog with version="1.0" encoding="windows-1252" keeps just its version,
            // and the text is then parsed as UTF-8.
            const qsizetype end = text.indexOf(QLatin1String("?>"));
            if (end > 0)
                text.replace(0, end, text.left(end).remove(xmlModelEncodingPattern()));
        }
        config->LoadFromStr(text.toUtf8());
        FXMLConfig = std::move(config);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameXMLtoCSV.SetConfig"));
    }
}

// Stores the base node and the links as caption paths, never as entry numbers, so they can be
// found again in another file of the same layout. Columns without links are left out. On an
// exception the result is an empty text.
QString TXMLtoCSVModel::GetConfig() const
{
    try {
        auto root = std::make_unique<TDataContainerBase>();
        root->AddValueAsString(QStringLiteral("BaseProductNode"),
            FXMLStructure && FSelectedNodeRow >= 0
                ? FXMLStructure->GetNodePath(FNodeList[size_t(FSelectedNodeRow)].Index, u',')
                : QString());
        root->AddValueAsString(QStringLiteral("AttributeWithName"), FAttributeNameText);
        root->AddValueAsString(QStringLiteral("AttributeWithValue"), FAttributeValueText);
        root->AddValueAsString(QStringLiteral("IdentifyByNodeValue"), FIdentifyText);
        root->AddValueAsInteger(QStringLiteral("TransformMode"), FTransformMode);
        root->AddValueAsBoolean(QStringLiteral("FullXMLMode"), FFullXMLStructure);
        root->AddValueAsBoolean(QStringLiteral("ReadEntireXml"), FReadEntireXml);
        auto mapping = std::make_unique<TDataContainerBase>();
        for (const TXmlMapRow& row : FMapRows) {
            if (row.NodesList.isEmpty())
                continue;
            auto item = std::make_unique<TDataContainerBase>();
            item->AddValueAsString(QStringLiteral("CSVField"), row.FieldName);
            // Two levels of comma text: steps within a path are joined by commas, and a path of
            // several steps is quoted as one item. Links to price and to width inside size become
            // price,"size,width".
            item->AddValueAsString(QStringLiteral("XMLNode"),
                FXMLStructure ? FXMLStructure->GetNodesList(
                    row.NodesList.split(u',', Qt::SkipEmptyParts), {}, u',')
                              : QString());
            item->AddValueAsString(QStringLiteral("Delimiter"), row.Delimiter);
            mapping->AddValueAsContainer(QStringLiteral("Item"), std::move(item));
        }
        root->AddValueAsContainer(QStringLiteral("Mapping"), std::move(mapping));
        TDataContainerBase envelope;
        envelope.AddValueAsContainer(kXmlModelConfigName, std::move(root));
        return QString::fromLatin1(envelope.SaveToStr().toBase64());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameXMLtoCSV.GetConfig"));
        return {};
    }
}

void TXMLtoCSVModel::ApplyConfig()
{
    const TDataContainerBase* config = FXMLConfig->GetValueAsContainer(kXmlModelConfigName);
    // The mapping may stand at the top or one level down in an "Envelope"; if neither holds it,
    // the layout stays as the first build left it.
    if (config == nullptr)
        if (const TDataContainerBase* envelope =
                FXMLConfig->GetValueAsContainer(QStringLiteral("Envelope")))
            config = envelope->GetValueAsContainer(kXmlModelConfigName);
    if (config == nullptr)
        return;
    const int mode = config->ValueAsIntegerDef(QStringLiteral("TransformMode"), -1);
    // The mode comes before the base path, as it changes the entries that the path is looked up
    // in. A missing mode reads as -1 and keeps the present one.
    if (mode >= 0 && mode <= 3) {
        FTransformMode = mode;
        ApplyMode();
    }
    // The base node's path was written from entry 0 down, so it is resolved from there and not
    // from the current base. A path that finds nothing keeps the present selection.
    const int base = FXMLStructure->GetNodeIndexFromPath(
        config->GetValueAsString(QStringLiteral("BaseProductNode")), false);
    if (base >= 0)
        SelectNodeRowByEntry(base);
    // The fields are set directly rather than through the setters, each of which would rebuild the
    // index with half of the settings applied.
    FAttributeNameText = config->GetValueAsString(QStringLiteral("AttributeWithName"));
    FAttributeValueText = config->GetValueAsString(QStringLiteral("AttributeWithValue"));
    FIdentifyText = config->GetValueAsString(QStringLiteral("IdentifyByNodeValue"));
    FFullXMLStructure = config->ValueAsBooleanDef(QStringLiteral("FullXMLMode"), false);
    FReadEntireXml = config->ValueAsBooleanDef(QStringLiteral("ReadEntireXml"), false);
    RebuildKeepingMapping();
    RefillAttributeCombos(true);
    RefillIdentifierCombo(true);
    const TDataContainerBase* mapping = config->GetValueAsContainer(QStringLiteral("Mapping"));
    // Runs from the last item to the first, because a column not yet in the table is inserted at
    // the top: stored items A, B, C are added as C, B, A and stand as A, B, C. Without a mapping
    // the loop does not run.
    for (int i = mapping ? mapping->Count() - 1 : -1; i >= 0; --i) {
        const TDataContainerBase* item = mapping->GetValueAsContainerIdx(i);
        if (item == nullptr || mapping->Items(i).FName != QLatin1String("Item"))
            continue;
        const QString field = item->GetValueAsString(QStringLiteral("CSVField"));
        const QString delimiter = item->GetValueAsString(QStringLiteral("Delimiter"));
        for (const QString& path :
            xmlModelSplitComma(item->GetValueAsString(QStringLiteral("XMLNode")))) {
            const int entry = FXMLStructure->GetNodeIndexFromPath(path, true);
            // A path the present feed lacks is left out, and the column keeps the links that were
            // found.
            if (entry >= 0)
                AssignNodeToColumn(entry, field, delimiter, false, 100);
        }
    }
}

// --- the conversion ---

TMappingContainer TXMLtoCSVModel::BuildMappingContainer() const
{
    TMappingContainer container;
    // Takes the linked rows in table order, which becomes the column order of the CSV file. An
    // empty delimiter becomes a null character, and SaveFile then joins the values with nothing
    // between them.
    for (const TXmlMapRow& row : FMapRows)
        if (!row.NodesList.isEmpty())
            container.AddValue(row.FieldName,
                {row.NodesList, row.NodeName,
                    row.Delimiter.isEmpty() ? QChar() : row.Delimiter.at(0)});
    return container;
}

// Gives for each linked node the entry numbers from the node up to the level just below the base.
// For width (12) inside size (5) the chain is 12, 5. An entry outside the base's subtree is
// climbed as far as the table goes, in the full mode to the top element.
std::map<int, std::vector<int>> TXMLtoCSVModel::BuildIdChains() const
{
    std::map<int, const TXmlProductNodeRow*> byIndex;
    for (const TXmlProductNodeRow& row : FProductNodes)
        byIndex.emplace(row.index, &row);
    std::map<int, std::vector<int>> chains;
    for (const TXmlProductNodeRow& row : FProductNodes) {
        // Nodes bearing the base node's name get a chain even without a link, because
        // ResolveByCommonAncestor needs the base's own chain. The base is in the table in the full
        // mode only.
        if (row.csv_fields.isEmpty() && row.NodeName != FBaseNodeName)
            continue;
        std::vector<int> chain{row.index};
        const TXmlProductNodeRow* current = &row;
        while (current->parent != FBaseNodeIdx) {
            const auto parent = byIndex.find(current->parent);
            // A parent missing from the table ends the chain, and the size check bounds the climb
            // should the parents ever form a circle.
            if (parent == byIndex.end() || chain.size() > byIndex.size())
                break;
            current = parent->second;
            chain.push_back(current->index);
        }
        chains.emplace(row.index, std::move(chain));
    }
    return chains;
}

// Walks from Y down the chain: i starts at the last element, the step nearest the base, and falls
// to 0, the linked node itself. With the chain 12, 5 it goes to entry 5 first and then takes 12
// below it. A step that finds nothing makes Y null and ends the loop with a null node.
TXmlDomNode TXMLtoCSVModel::ResolveNodeStep(
    TXmlDomNode Y, const std::vector<int>& AChain, int i) const
{
    const QString& attributeWithName = FXMLStructure->AttributeWithName();
    const QString& attributeWithValue = FXMLStructure->AttributeWithValue();
    const QString& identifier = FXMLStructure->NodeWithName();
    // The child of that name whose attribute, or identifier child, holds the
    // value: compared here, never put into an XPath text.
    auto childWithAttribute = [&](const QString& name, const QString& value) {
        for (const TXmlDomNode& child : Y.childElements(name))
            if (const TXmlDomNode attribute = child.attribute(attributeWithName);
                attribute && attribute.text() == value)
                return child;
        return TXmlDomNode();
    };
    auto childWithIdentifier = [&](const QString& name, const QString& value) {
        for (const TXmlDomNode& child : Y.childElements(name))
            if (const TXmlDomNode id = child.firstChildElement(identifier);
                id && id.text() == value)
                return child;
        return TXmlDomNode();
    };
    while (Y) {
        const TXMLStructureItem* e = FXMLStructure->Item(AChain[size_t(i)]);
        if (e == nullptr)
            return {};
        const qsizetype comma = e->NodeName.indexOf(u',');
        const QString namePart = comma < 0 ? e->NodeName : e->NodeName.left(comma);
        const QString valuePart = comma < 0 ? QString() : e->NodeName.mid(comma + 1);
        if (i == 0) {
            if (e->IsAttribute) {
                if (comma < 0)
                    return Y.attribute(e->NodeName);
                // For a named entry the value is the text of the element found by its naming
                // attribute, or the value attribute of that element when one is set.
                const TXmlDomNode element = childWithAttribute(namePart, valuePart);
                if (!element || attributeWithValue.isEmpty())
                    return element;
                return element.attribute(attributeWithValue);
            }
            if (e->IterativeItem >= 1) {
                const std::vector<TXmlDomNode> children = Y.childElements(e->NodeName);
                // The n-th sibling is counted from 1. A product with fewer siblings gives a null
                // node and so an empty value.
                return size_t(e->IterativeItem) <= children.size()
                    ? children[size_t(e->IterativeItem - 1)]
                    : TXmlDomNode();
            }
            if (comma < 0)
                return Y.firstChildElement(e->NodeName);
            return childWithIdentifier(namePart, valuePart);
        }
        if (e->IsAttribute)
            return childWithAttribute(namePart, valuePart);
        if (valuePart.isEmpty() && comma < 0) {
            // An unnumbered step and the first of several both lead to the first child of that
            // name.
            if (e->IterativeItem <= 1) {
                Y = Y.firstChildElement(namePart);
            } else {
                const std::vector<TXmlDomNode> children = Y.childElements(namePart);
                Y = size_t(e->IterativeItem) <= children.size()
                    ? children[size_t(e->IterativeItem - 1)]
                    : TXmlDomNode();
            }
        } else {
            Y = childWithIdentifier(namePart, valuePart);
        }
        --i;
    }
    return {};
}

// Finds a value outside the base element, such as a shop's name above its offers. Both chains end
// at the top, so they are compared from their ends: with 2, 0 for the name and 9, 3, 0 for the
// offer, entry 0 is common. The search climbs from X to that element by name and then descends the
// rest of the entry's chain.
TXmlDomNode TXMLtoCSVModel::ResolveByCommonAncestor(
    TXmlDomNode X, const std::vector<int>& AChain, const std::vector<int>& ABaseChain) const
{
    int a = int(AChain.size()) - 1;
    int b = int(ABaseChain.size()) - 1;
    int common = -1;
    while (a >= 0 && b >= 0 && AChain[size_t(a)] == ABaseChain[size_t(b)]) {
        common = AChain[size_t(a)];
        --a;
        --b;
    }
    const TXMLStructureItem* ancestor = common >= 0 ? FXMLStructure->Item(common) : nullptr;
    // Chains that share no entry give a null node. This is the usual case for a node inside the
    // base, whose chain ends below the base.
    if (ancestor == nullptr)
        return {};
    TXmlDomNode node = X.parent();
    while (node && node.name() != ancestor->NodeName)
        node = node.parent();
    for (; node && a >= 0; --a) {
        const TXMLStructureItem* e = FXMLStructure->Item(AChain[size_t(a)]);
        if (e == nullptr)
            return {};
        node = e->IsAttribute ? node.attribute(e->NodeName) : node.firstChildElement(e->NodeName);
    }
    return node;
}

QString TXMLtoCSVModel::NodeValue(
    TXmlDomNode X, int AEntry, const std::map<int, std::vector<int>>& AChains) const
{
    const auto chain = AChains.find(AEntry);
    if (chain == AChains.end() || chain->second.empty())
        return {};
    TXmlDomNode R = ResolveNodeStep(X, chain->second, int(chain->second.size()) - 1);
    // The second way is tried only when the first finds nothing, and needs the base's chain, which
    // exists in the full mode.
    if (!R) {
        const auto base = AChains.find(FBaseNodeIdx);
        if (base != AChains.end())
            R = ResolveByCommonAncestor(X, chain->second, base->second);
    }
    if (!R)
        return {};
    if (!R.hasElementChild())
        return R.text();
    // An element with children gives the texts of its childless child elements joined by
    // semicolons. They are put in front one by one, so A, B, C comes out as "C;B;A"; children with
    // elements of their own are passed over.
    QStringList leaves;
    for (TXmlDomNode child = R.firstChild(); child; child = child.nextSibling())
        if (child.isElement() && !child.hasElementChild())
            leaves.prepend(child.text());
    return leaves.join(u';');
}

std::vector<TXmlDomNode> TXMLtoCSVModel::BaseInstances() const
{
    if (!FXMLStructure || FSelectedNodeRow < 0)
        return {};
    const int base = FNodeList[size_t(FSelectedNodeRow)].Index;
    // The path is made of plain element names and selects every element at that position in the
    // document, not just those the scan reached. An empty path means no instances.
    const QString path = FXMLStructure->GetXMLNodePath(base);
    if (path.isEmpty())
        return {};
    return FXMLStructure->XML().selectNodes(path);
}

bool TXMLtoCSVModel::SaveFile(const QString& ACSVFile, const TProgress& AProgress)
{
    FFileCharset = fcsUtf8;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed or
    // cancelled conversion leaves an existing CSV file as it was.
    QSaveFile file(ACSVFile);
    try {
        if (!FXMLStructure)
            throw TXmlDomError(QStringLiteral("No XML file is open"));
        const TMappingContainer container = BuildMappingContainer();
        if (container.Count() == 0)
            throw TXmlDomError(QStringLiteral("Please assign at least one node"));
        if (!file.open(QIODevice::WriteOnly))
            throw TXmlDomError(
                QStringLiteral("Cannot create file \"%1\". %2").arg(ACSVFile, file.errorString()));
        const std::map<int, std::vector<int>> chains = BuildIdChains();
        QStringList header;
        for (int i = 0; i < container.Count(); ++i)
            header.append(QuotedCell(container.Key(i)));
        // The file starts with the UTF-8 byte order mark, in agreement with the charset set above.
        QByteArray bytes("\xEF\xBB\xBF");
        bytes += (header.join(u';') + QStringLiteral("\r\n")).toUtf8();
        file.write(bytes);

        // The id texts are parsed once here instead of for each row. The order is the container's,
        // the same as in the header.
        std::vector<std::pair<QChar, QList<int>>> columns;
        for (int i = 0; i < container.Count(); ++i) {
            const TMappingContainerItem item = container.Value(i);
            columns.emplace_back(item.Delimiter, xmlModelIds(item.IdList));
        }
        const std::vector<TXmlDomNode> instances = BaseInstances();
        const int total = int(instances.size());
        QString line;
        for (int n = 0; n < total; ++n) {
            line.clear();
            for (size_t c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    line += u';';
                QString cell;
                const auto& [delimiter, ids] = columns[c];
                // The delimiter goes between all linked nodes, also when a value is empty: A,
                // nothing and B with "/" give "A//B". The position of a value therefore shows
                // which node it came from.
                for (qsizetype k = 0; k < ids.size(); ++k) {
                    if (k > 0 && !delimiter.isNull())
                        cell += delimiter;
                    QString value = TXMLStructureCreator::TrimBlanks(
                        NodeValue(instances[size_t(n)], ids[k], chains));
                    // Quotes are doubled because the cell as a whole is put in quotes below.
                    cell += value.replace(u'"', QStringLiteral("\"\""));
                }
                line += u'"' + cell + u'"';
            }
            line += QStringLiteral("\r\n");
            if (file.write(line.toUtf8()) < 0)
                throw TXmlDomError(file.errorString());
            // Called after each written row with the count so far and the total; a false result
            // stops the run and discards the temporary file.
            if (AProgress && !AProgress(n + 1, total)) {
                file.cancelWriting();
                FLastError = QStringLiteral("Cancelled by user");
                return false;
            }
        }
        // Until the commit succeeds the target is untouched. A feed without base elements still
        // commits a file, holding the header alone.
        if (!file.commit())
            throw TXmlDomError(
                QStringLiteral("Cannot write file \"%1\". %2").arg(ACSVFile, file.errorString()));
        return true;
    } catch (const std::exception& e) {
        file.cancelWriting();
        FLastError = ExceptionText(e);
        LogException(e, QStringLiteral("TFrameXMLtoCSV.SaveFile"));
        return false;
    }
}

QString TXMLtoCSVModel::PreviewText() const
{
    QString text;
    int shown = 0;
    for (const TXmlDomNode& node : BaseInstances()) {
        // The counter is compared before it grows, so five elements are shown and the sixth ends
        // the loop.
        if (shown++ == 5)
            break;
        QByteArray xml = FXMLStructure->XML().formattedXml(node);
        text += QString::fromUtf8(xml) + QStringLiteral("\r\n");
    }
    return text;
}

}  // namespace tb
