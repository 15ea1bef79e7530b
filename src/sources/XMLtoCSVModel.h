#pragma once
// The XML-to-CSV mapping without its window: the structure index of the
// opened feed, the base product node, the layout (transform mode) and its
// settings, the links of XML nodes to CSV columns, the configuration text
// that brings a mapping back, and the conversion itself, which writes one
// CSV row per instance of the base product node. The mapping frame shows and
// edits it; a scheduled import converts through it alone. One thread.

#include "foundation/FileCharset.h"
#include "sources/XMLStructure.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tb {

class TDataContainerBase;
class TRelevantManager;

struct TMappingContainerItem {
    QString IdList;  // comma text of entry numbers
    QString NodesList;  // display text
    QChar Delimiter;
};

// The linked columns in table order.
class TMappingContainer {
public:
    int AddValue(const QString& AKey, const TMappingContainerItem& AValue);
    const QString& Key(int AIndex) const { return FList.at(AIndex); }
    TMappingContainerItem Value(const QString& AKey) const;
    TMappingContainerItem Value(int AIndex) const { return Value(Key(AIndex)); }
    void Delete(const QString& AKey);
    void Delete(int AIndex) { Delete(Key(AIndex)); }
    bool ValueExists(const QString& AKey) const { return FDict.count(AKey) != 0; }
    int Count() const { return int(FList.size()); }

private:
    QStringList FList;
    std::map<QString, TMappingContainerItem> FDict;
};

// A row of the node list: the candidates for the base product node.
struct TXmlNodeListRow {
    int Index = 0;
    QString NodeName;
    QString NodeCaption;
    int Parent = -1;
};

// A row of the product-node tree.
struct TXmlProductNodeRow {
    int index = 0;
    QString NodeName;
    QString NodeCaption;
    int parent = -1;
    QString csv_fields;  // comma text of the linked columns
    bool IsAttribute = false;
};

// A CSV column and its links.
struct TXmlMapRow {
    QString FieldName;
    QString NodeName;  // display text of the linked entries
    int Relevancy = 0;
    QString NodesList;  // comma text of entry numbers, in linking order
    QString Delimiter = QStringLiteral("|");
    bool isCustomField = false;
};

class TXMLtoCSVModel {
public:
    // Whether to go on: the row written so far and the number of rows.
    using TProgress = std::function<bool(int APosition, int AMaximum)>;

    // ARelevantFile: the ini file of the remembered pairs ("Relevant.ini"
    // in the data folder when empty); it is read when first needed.
    explicit TXMLtoCSVModel(const QString& ARelevantFile = {});
    ~TXMLtoCSVModel();

    // The CSV columns the caller imports into; replaces every mapping row.
    void AddFields(const QStringList& AFields);
    void AddFields(const QString& ACommaFields);
    // The stored configuration, applied by the next OpenFile. A text that is
    // not UTF-8 after decoding is read as Windows-1252 (older configurations).
    void SetConfig(const QString& Value);
    // Empty when no document is open.
    QString GetConfig() const;
    // False for a missing file (no message) and for a feed that cannot be
    // read (the reason in LastError).
    bool OpenFile(const QString& AXMLFile);
    bool IsOpen() const { return FXMLStructure != nullptr; }
    bool CanTransform() const;
    // Writes the CSV file; false with LastError when it cannot, and after a
    // cancel ("Cancelled by user"): no file is left then.
    bool SaveFile(const QString& ACSVFile, const TProgress& AProgress = {});
    // The first five instances of the base product node, indented.
    QString PreviewText() const;

    bool IsSetingsWasChanged() const { return FMappingChanged; }
    void SaveSettignsStateForCompare() { FMappingChanged = false; }
    const QString& LastError() const { return FLastError; }
    TFileCharset FileCharset() const { return FFileCharset; }
    const QString& xmlFile() const { return FxmlFile; }
    QChar CellDelimiter() const { return FDefaultCellDelimiter; }
    void SetCellDelimiter(QChar AValue) { FDefaultCellDelimiter = AValue; }
    const TXMLStructureCreator* Structure() const { return FXMLStructure.get(); }

    // The layout and its settings (empty: "- None selected -").
    int TransformMode() const { return FTransformMode; }
    // Applies the mode: rebuilds keeping the mapping; in mode 1 a single
    // attribute name is chosen at once.
    void SetTransformMode(int AMode);
    const QString& AttributeWithName() const { return FAttributeNameText; }
    const QString& AttributeWithValue() const { return FAttributeValueText; }
    const QString& IdentifyByNodeValue() const { return FIdentifyText; }
    void SetAttributeWithName(const QString& AValue);
    void SetAttributeWithValue(const QString& AValue);
    void SetIdentifyByNodeValue(const QString& AValue);
    // The combos' items after "- None selected -".
    const QStringList& AttributeNameItems() const { return FAttributeNameItems; }
    const QStringList& AttributeValueItems() const { return FAttributeValueItems; }
    const QStringList& IdentifierItems() const { return FIdentifierItems; }
    bool IdentifierVisible() const { return FTransformMode <= 2 && !FIdentifierItems.isEmpty(); }
    bool FullXMLStructure() const { return FFullXMLStructure; }
    void SetFullXMLStructure(bool AValue);
    bool ReadEntireXml() const { return FReadEntireXml; }
    void SetReadEntireXml(bool AValue);

    const std::vector<TXmlNodeListRow>& NodeList() const { return FNodeList; }
    int SelectedNodeRow() const { return FSelectedNodeRow; }
    int BaseNodeIdx() const { return FBaseNodeIdx; }
    const QString& BaseNodeName() const { return FBaseNodeName; }
    // Whether any column is linked (a base-node change would clear it).
    bool HasAnyLink() const;
    // Makes the entry the base product node: clears every link and the
    // attribute settings and rebuilds.
    void ChangeBaseNode(int AEntryIndex);

    const std::vector<TXmlProductNodeRow>& ProductNodes() const { return FProductNodes; }
    const std::vector<TXmlMapRow>& MapRows() const { return FMapRows; }
    int MapRowOf(const QString& AFieldName) const;
    const TXmlProductNodeRow* ProductNode(int AEntryIndex) const;
    // The caption path below the base node joined by "." (a dragged node's
    // column name).
    QString CsvFieldOfNode(int AEntryIndex) const;
    QString ExampleOf(int AEntryIndex) const;

    // The mapping operations; each sets the changed flag.
    void AssignNodeToColumn(int ANodeIndex, const QString& ACSVColumn, const QString& ADelimiter,
        bool AClearing, int ARelevancy);
    void AddMappingRow(const QString& AFieldName, bool AIsCustom);
    void ClearMappingByNodeIndex(int ANodeIndex);
    void ClearMappingByFieldName(const QString& AFieldName);
    void ClearAllMapping();
    void SetRowDelimiter(const QString& AFieldName, const QString& ADelimiter);
    // Nodes dropped on a column: linked, the first one remembered with it.
    void DropNodesOnColumn(const std::vector<int>& ANodes, const QString& AFieldName);
    // Nodes dropped on the drop zone: a custom column per node, named by its
    // path, from the last node to the first.
    void DropNodesOnNewColumns(const std::vector<int>& ANodes);
    // Every link of one column moved to another.
    void MoveColumnLinks(const QString& AFromField, const QString& AToField);
    // Every link of one node moved to another node.
    void MoveNodeLinks(int AFromNode, int AToNode);
    // The check list closed: its nodes become the column's links.
    void SetColumnLinks(const QString& AFieldName, const std::vector<int>& ANodes);
    // "Clear relation": forgets the remembered pair and clears the column.
    void ClearRelation(const QString& AFieldName);
    // Links every product node whose name fits a column (remembered pairs
    // score 100).
    void AutoLink();
    // The same for one node without links; the column linked, or empty.
    QString AutoLinkNode(int ANodeIndex);
    TRelevantManager& Relevance();

    // Delphi's Trim and the cell quoting of the written CSV.
    static QString QuotedCell(const QString& AText);

private:
    void Prepare();
    void RebuildStructure();
    void RebuildKeepingMapping();
    void BuildProductNodes(int ASelectedIndex);
    void FillNodeList(int AIndex);
    void DetectTransformMode();
    void ApplyMode();
    void RefillAttributeCombos(bool AKeepText);
    void RefillIdentifierCombo(bool AKeepText);
    void ApplyConfig();
    void RebuildAssignedFieldForProductNodes();
    void UpdateDisplayText(TXmlMapRow& ARow) const;
    int SelectNodeRowByEntry(int AEntryIndex);
    TMappingContainer BuildMappingContainer() const;
    std::map<int, std::vector<int>> BuildIdChains() const;
    TXmlDomNode ResolveNodeStep(TXmlDomNode Y, const std::vector<int>& AChain, int i) const;
    TXmlDomNode ResolveByCommonAncestor(
        TXmlDomNode X, const std::vector<int>& AChain, const std::vector<int>& ABaseChain) const;
    QString NodeValue(
        TXmlDomNode X, int AEntry, const std::map<int, std::vector<int>>& AChains) const;
    std::vector<TXmlDomNode> BaseInstances() const;

    QStringList FFields;
    std::unique_ptr<TXMLStructureCreator> FXMLStructure;
    QString FxmlFile;
    QChar FDefaultCellDelimiter = u'|';
    bool FMappingChanged = false;
    bool FFullXMLStructure = false;
    bool FReadEntireXml = false;
    std::unique_ptr<TDataContainerBase> FXMLConfig;
    TFileCharset FFileCharset = fcsAuto;
    QString FLastError;
    int FTransformMode = 0;
    QString FAttributeNameText;
    QString FAttributeValueText;
    QString FIdentifyText;
    QStringList FAttributeNameItems;
    QStringList FAttributeValueItems;
    QStringList FIdentifierItems;
    std::vector<TXmlNodeListRow> FNodeList;
    int FSelectedNodeRow = -1;
    int FBaseNodeIdx = 0;
    QString FBaseNodeName;
    std::vector<TXmlProductNodeRow> FProductNodes;
    std::vector<TXmlMapRow> FMapRows;
    QString FRelevantFile;
    std::unique_ptr<TRelevantManager> FRelevance;
};

}  // namespace tb
