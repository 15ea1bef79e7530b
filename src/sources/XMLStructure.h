#pragma once
// The structure index of an XML feed: one numbered entry per distinct node
// position (a product's price, its second image, a Param whose Name is
// Price), built by scanning the document under one of the four layouts a
// supplier's feed may use, and the path texts the mapping stores. The
// conversion to CSV resolves its links through it. One thread.

#include "platform/libxml2/XmlDocument.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <memory>
#include <vector>

namespace tb {

class TXMLStructureItem {
public:
    int Index = 0;
    QString NodeName;  // matching name: "price", "Param,Price", "id"
    QString NodeCaption;  // shown and stored: "image[2]", "Param.Price"
    int Parent = -1;
    int IterativeItem = 0;  // n for the n-th of same-named siblings
    bool IsAttribute = false;
    QString ExampleData;
    int ExampleDataCount = 0;
    bool HasChild = false;
    std::vector<TXMLStructureItem*> ChildNodes;  // not owned
};

class TXMLStructureCreator {
public:
    // Loads the file. Throws TXmlDomError "XML Load error:" CR LF and the
    // parser's reason when it cannot.
    explicit TXMLStructureCreator(const QString& AXMLFile);

    // Scans the document under the current settings into a fresh index.
    void BuildStructure();
    void Clear();

    // The entry reached from the base node (or entry 0) by the captions of
    // the comma text; -1 when the path is empty or a step finds nothing.
    int GetNodeIndexFromPath(const QString& aPath, bool AStartFromBaseNode) const;
    // The captions down to the entry, below the base node (below entry 0 for
    // the base itself; from the top for entries outside the base's subtree).
    QString GetNodePath(int ANodeIdx, QChar APathDelimiter) const;
    QString GetNodesList(
        const QStringList& AIdxList, const QString& aDelimiter, QChar APathDelimiter) const;
    QStringList GetNodesListSL(const QStringList& AIdxList, QChar APathDelimiter) const;
    // "/" + the names from the top element down; empty when a step is no
    // XML name (such a path selects nothing).
    QString GetXMLNodePath(int ANodeIdx) const;
    int NodesCount(int ANodeIndex) const;
    int AttributesCount(int ANodeIndex) const;

    const TXMLStructureItem* Item(int AIndex) const;
    int Count() const { return int(FItems.size()); }
    // Entry numbers in the index's enumeration order.
    std::vector<int> Indexes() const;

    const QString& AttributeWithName() const { return FAttributeWithName; }
    void SetAttributeWithName(const QString& AValue) { FAttributeWithName = AValue; }
    const QString& AttributeWithValue() const { return FAttributeWithValue; }
    void SetAttributeWithValue(const QString& AValue) { FAttributeWithValue = AValue; }
    bool DataOnlyInAttributes() const { return FDataOnlyInAttributes; }
    void SetDataOnlyInAttributes(bool AValue) { FDataOnlyInAttributes = AValue; }
    const QString& NodeWithName() const { return FNodeWithName; }
    void SetNodeWithName(const QString& AValue) { FNodeWithName = AValue; }
    int BaseNodeIdx() const { return FBaseNodeIdx; }
    void SetBaseNodeIdx(int AValue) { FBaseNodeIdx = AValue; }
    const QString& BaseNodeName() const { return FBaseNodeName; }
    void SetBaseNodeName(const QString& AValue) { FBaseNodeName = AValue; }
    bool ReadEntireXml() const { return FReadEntireXml; }
    void SetReadEntireXml(bool AValue) { FReadEntireXml = AValue; }
    int CalculatedBaseNodeIdx() const { return FCalculatedBaseNodeIdx; }
    const TXmlDocument& XML() const { return *FXML; }

    // Delphi's Trim: blanks and control characters off both ends.
    static QString TrimBlanks(const QString& AText);

private:
    struct TNodeInfo {
        int Count = 0;
        int Added = 0;
    };

    void ScanNode(TXmlDomNode N, int AParent, int ACount, int AIteration);
    int FindChildEntry(int AParent, const QString& ANodeName, bool AIsAttribute, int AIteration,
        bool AAnyIteration) const;
    int AddElementEntry(TXmlDomNode E, int AParent, int AIteration);
    int AddAttributeEntry(TXmlDomNode A, TXmlDomNode E, int AParent);
    int AddEntry(std::unique_ptr<TXMLStructureItem> AItem);
    void OfferExample(int AEntry, TXmlDomNode ANode);
    int NextScanLimit();
    TXMLStructureItem* MutableItem(int AIndex);

    std::unique_ptr<TXmlDocument> FXML;
    std::map<int, std::unique_ptr<TXMLStructureItem>> FItems;
    TXmlDomNode FBaseNode;
    QString FAttributeWithName;
    QString FAttributeWithValue;
    bool FDataOnlyInAttributes = false;
    QString FNodeWithName;
    int FBaseNodeIdx = 0;
    QString FBaseNodeName;
    bool FCanAddIterableNodes = false;
    int FDepthOfScan = 10000;
    QDateTime FStartScanAt;
    bool FReadEntireXml = false;
    int FCalculatedBaseNodeIdx = 0;
    int FCalculatedBaseNodeCount = 0;
};

}  // namespace tb
