/*
 * Scans an XML document into a tree of numbered entries and turns entries into paths and back.
 * BuildStructure starts the recursive ScanNode at the document element, which finds or adds an
 * entry for each position, so that repeated records share entries. The settings for naming
 * attributes, the identifier node and the base node steer the scan, so they must be set before
 * BuildStructure. The map owns the entries, while the child lists hold plain pointers into it.
 * Paths are made of captions and are taken relative to the base node index.
 */
#include "sources/XMLStructure.h"

#include "foundation/StringList.h"

#include <algorithm>

namespace tb {

namespace {

const QString& xmlStructLoadError()
{
    static const QString text = QStringLiteral("XML Load error:\r\n");
    return text;
}

// A text of up to 50 characters stays whole; a longer one is cut to 47 plus three dots, 50 in all.
QString xmlStructExample(const QString& AText)
{
    return AText.size() > 50 ? AText.left(47) + QStringLiteral("...") : AText;
}

}  // namespace

TXMLStructureCreator::TXMLStructureCreator(const QString& AXMLFile)
{
    try {
        FXML = std::make_unique<TXmlDocument>(AXMLFile);
    } catch (const TXmlDomError& e) {
        throw TXmlDomError(xmlStructLoadError() + e.message());
    }
}

QString TXMLStructureCreator::TrimBlanks(const QString& AText)
{
    qsizetype begin = 0;
    qsizetype end = AText.size();
    while (begin < end && AText.at(begin).unicode() <= ' ')
        ++begin;
    while (end > begin && AText.at(end - 1).unicode() <= ' ')
        --end;
    return begin == 0 && end == AText.size() ? AText : AText.mid(begin, end - begin);
}

void TXMLStructureCreator::Clear()
{
    FItems.clear();
}

const TXMLStructureItem* TXMLStructureCreator::Item(int AIndex) const
{
    const auto it = FItems.find(AIndex);
    return it == FItems.end() ? nullptr : it->second.get();
}

TXMLStructureItem* TXMLStructureCreator::MutableItem(int AIndex)
{
    const auto it = FItems.find(AIndex);
    return it == FItems.end() ? nullptr : it->second.get();
}

std::vector<int> TXMLStructureCreator::Indexes() const
{
    std::vector<int> result;
    result.reserve(FItems.size());
    for (const auto& [index, item] : FItems)
        result.push_back(index);
    return result;
}

// Starts from nothing: numbering begins at 0 again, so entry numbers and item pointers from an
// earlier build must not be used after it. The base node name and index are settings and survive.
void TXMLStructureCreator::BuildStructure()
{
    FItems.clear();
    FBaseNode = TXmlDomNode();
    FCalculatedBaseNodeIdx = 0;
    FCalculatedBaseNodeCount = 0;
    FDepthOfScan = 10000;
    FStartScanAt = QDateTime::currentDateTimeUtc();
    FCanAddIterableNodes = false;
    ScanNode(FXML->documentElement(), -1, 0, 0);
}

// Returns the present limit and lowers the next one by the time the scan has run: 7000 after 3
// seconds, 1000 from 9 seconds on. Once it is 1000 the clock is no longer read.
int TXMLStructureCreator::NextScanLimit()
{
    const int limit = FDepthOfScan;
    if (FDepthOfScan > 1000) {
        const qint64 seconds = FStartScanAt.secsTo(QDateTime::currentDateTimeUtc());
        FDepthOfScan = int(std::max<qint64>(1000, 10000 - 1000 * seconds));
    }
    return limit;
}

// Looks among the direct children of AParent, or among the top entries when it is negative. With
// AAnyIteration the first entry of that name and kind is taken, whatever its iteration number.
// Returns -1 when nothing matches or the parent does not exist.
int TXMLStructureCreator::FindChildEntry(int AParent, const QString& ANodeName, bool AIsAttribute,
    int AIteration, bool AAnyIteration) const
{
    auto matches = [&](const TXMLStructureItem& item) {
        return item.NodeName == ANodeName && item.IsAttribute == AIsAttribute
            && (AAnyIteration || item.IterativeItem == AIteration);
    };
    if (AParent < 0) {
        for (const auto& [index, item] : FItems)
            if (item->Parent == -1 && matches(*item))
                return index;
        return -1;
    }
    const TXMLStructureItem* parent = Item(AParent);
    if (parent == nullptr)
        return -1;
    for (const TXMLStructureItem* child : parent->ChildNodes)
        if (matches(*child))
            return child->Index;
    return -1;
}

int TXMLStructureCreator::AddEntry(std::unique_ptr<TXMLStructureItem> AItem)
{
    // The count before the insertion is the new number, which stays unique because entries are
    // never removed one by one. The parent's plain pointer remains valid since the map owns the
    // item through a unique_ptr.
    AItem->Index = Count();
    if (TXMLStructureItem* parent = MutableItem(AItem->Parent))
        parent->ChildNodes.push_back(AItem.get());
    const int index = AItem->Index;
    FItems.emplace(index, std::move(AItem));
    return index;
}

int TXMLStructureCreator::AddElementEntry(TXmlDomNode E, int AParent, int AIteration)
{
    auto item = std::make_unique<TXMLStructureItem>();
    const QString name = E.name();
    // An ordinary element is named after itself. When E is the identifier child, the entry stands
    // for its parent: a Param holding a Name of "Price" gives the name "Param,Price" and the
    // caption "Param.Price".
    if (FNodeWithName.isEmpty() || name != FNodeWithName) {
        item->NodeName = name;
        item->NodeCaption =
            AIteration != 0 ? name + u'[' + QString::number(AIteration) + u']' : name;
    } else {
        const QString parentName = E.parent().name();
        const QString text = E.text();
        item->NodeName = parentName + u',' + text;
        const int existing = FindChildEntry(AParent, item->NodeName, false, 0, false);
        if (existing >= 0)
            return existing;
        item->NodeCaption = parentName + u'.' + text;
    }
    item->Parent = AParent;
    item->IterativeItem = AIteration;
    item->HasChild = E.hasElementChild();
    return AddEntry(std::move(item));
}

int TXMLStructureCreator::AddAttributeEntry(TXmlDomNode A, TXmlDomNode E, int AParent)
{
    auto item = std::make_unique<TXMLStructureItem>();
    const QString name = A.name();
    // The naming attribute gives an entry "element,value", except on the base node, where it is a
    // plain attribute. The caption shows a dot for the comma, because the comma separates the
    // steps of a stored path.
    if (!FAttributeWithName.isEmpty() && name == FAttributeWithName && !(E == FBaseNode))
        item->NodeName = E.name() + u',' + A.text();
    else
        item->NodeName = name;
    item->NodeCaption = QString(item->NodeName).replace(u',', u'.');
    item->Parent = AParent;
    item->IsAttribute = true;
    item->HasChild = E.hasElementChild();
    return AddEntry(std::move(item));
}

void TXMLStructureCreator::OfferExample(int AEntry, TXmlDomNode ANode)
{
    // The first non-empty text of a node without child elements becomes the example and is not
    // replaced by later ones.
    TXMLStructureItem* item = MutableItem(AEntry);
    if (item == nullptr || item->ExampleDataCount > 0 || ANode.hasElementChild())
        return;
    const QString text = ANode.text();
    if (text.isEmpty())
        return;
    item->ExampleData = xmlStructExample(text);
    item->ExampleDataCount = 1;
}

void TXMLStructureCreator::ScanNode(TXmlDomNode N, int AParent, int ACount, int AIteration)
{
    if (!N.isElement())
        return;
    const QString name = N.name();
    const bool isBase = !FBaseNodeName.isEmpty() && name == FBaseNodeName;
    bool setIterable = false;
    if (isBase) {
        FBaseNode = N;
        // Iteration numbers are given only inside the base node. The call that switched them on
        // switches them off again on leaving, so a nested element of the same name does not end
        // them early.
        if (!FDataOnlyInAttributes && !FCanAddIterableNodes) {
            FCanAddIterableNodes = true;
            setIterable = true;
        }
    }
    const TXmlDomNode identifier =
        FNodeWithName.isEmpty() ? TXmlDomNode() : N.firstChildElement(FNodeWithName);
    int d;
    // An element known by its naming attribute or identifier child gets no entry under its bare
    // name; d stays at the parent until the named entry is found below. The base node is exempt
    // and always has its own entry.
    if (!isBase
        && ((!FAttributeWithName.isEmpty() && N.attribute(FAttributeWithName)) || identifier)) {
        d = AParent;
    } else {
        // The first of several siblings may reuse any entry of that name: after a product with one
        // image, the next product's first image shares "image" and its second gets "image[2]".
        d = FindChildEntry(AParent, name, false, AIteration, AIteration == 1);
        if (d < 0)
            d = AddElementEntry(N, AParent, AIteration);
        OfferExample(d, N);
    }
    // Without an entry there is no parent to hang children on, as with a top element that is
    // itself known by a naming attribute, so its content is not scanned.
    if (d == -1) {
        if (setIterable)
            FCanAddIterableNodes = false;
        return;
    }
    // The proposed base is the entry with the most same-named siblings: 500 offers win over 40
    // categories. On a tie the one met first stays.
    if (ACount > FCalculatedBaseNodeCount) {
        FCalculatedBaseNodeCount = ACount;
        FCalculatedBaseNodeIdx = d;
    }
    TXmlDomNode nameAttribute;
    int named = -1;  // the entry named after the name attribute
    if (!isBase && !FAttributeWithName.isEmpty()) {
        nameAttribute = N.attribute(FAttributeWithName);
        if (nameAttribute) {
            const QString entryName = name + u',' + nameAttribute.text();
            named = FindChildEntry(d, entryName, true, 0, true);
            if (named < 0) {
                named = AddAttributeEntry(nameAttribute, N, d);
                if (FAttributeWithValue.isEmpty())
                    OfferExample(named, N);
            }
            d = named;
        }
    }
    for (const TXmlDomNode& attribute : N.attributes()) {
        const QString attributeName = attribute.name();
        // The value attribute gets no entry of its own; it supplies the example of the entry named
        // after the naming attribute.
        if (!FAttributeWithValue.isEmpty() && attributeName == FAttributeWithValue) {
            if (named >= 0)
                OfferExample(named, attribute);
            continue;
        }
        if (!isBase && nameAttribute && attribute == nameAttribute)
            continue;
        // Here d still equals the parent only for an element known by its identifier child; its
        // attributes would otherwise be added to the parent.
        if (d == AParent)
            continue;
        int entry = FindChildEntry(d, attributeName, true, 0, true);
        if (entry < 0)
            entry = AddAttributeEntry(attribute, N, d);
        OfferExample(entry, attribute);
    }
    if (identifier) {
        const QString entryName = name + u',' + identifier.text();
        int entry = FindChildEntry(AParent, entryName, false, 0, false);
        if (entry < 0)
            entry = AddElementEntry(identifier, AParent, 0);
        // The children scanned below now hang under the named entry instead of the parent.
        d = entry;
    }
    std::map<QString, TNodeInfo> infos;
    for (TXmlDomNode child = N.firstChild(); child; child = child.nextSibling()) {
        if (!child.isElement())
            continue;  // text, comments: their names begin with "#"
        if (!child.hasChildNodes() && !child.hasAttributes())
            continue;
        const QString childName = child.name();
        auto found = infos.find(childName);
        if (found == infos.end()) {
            // Count is the number of siblings of that name under N, and Added the number scanned
            // so far.
            found = infos.emplace(childName, TNodeInfo{N.countChildElements(childName), 0}).first;
        } else if (FDataOnlyInAttributes) {
            // When data sits in attributes, the first repeated name ends the scan of this
            // element's children.
            break;
        }
        TNodeInfo& info = found->second;
        // The limit applies to each name under one parent, so a long list of one name does not
        // keep other names from being scanned.
        if (!FReadEntireXml && info.Added >= NextScanLimit())
            continue;
        if (!FNodeWithName.isEmpty() && childName == FNodeWithName)
            continue;
        ++info.Added;
        // A child that is alone under its name gets iteration 0 and a plain caption, even inside
        // the base node.
        ScanNode(child, d, info.Count, FCanAddIterableNodes && info.Count >= 2 ? info.Added : 0);
    }
    if (setIterable)
        FCanAddIterableNodes = false;
}

int TXMLStructureCreator::GetNodeIndexFromPath(const QString& aPath, bool AStartFromBaseNode) const
{
    if (aPath.isEmpty())
        return -1;
    TStringList parts;
    parts.SetDelimitedText(aPath, u',', u'"', true);
    // Each step must equal a child's caption exactly, as in "images,image[2]"; the starting entry
    // is not part of the path.
    int current = AStartFromBaseNode ? FBaseNodeIdx : 0;
    for (int i = 0; i < parts.Count(); ++i) {
        const TXMLStructureItem* item = Item(current);
        if (item == nullptr)
            return -1;
        int next = -1;
        for (const TXMLStructureItem* child : item->ChildNodes)
            if (child->NodeCaption == parts.Strings(i)) {
                next = child->Index;
                break;
            }
        if (next < 0)
            return -1;
        current = next;
    }
    return current;
}

QString TXMLStructureCreator::GetNodePath(int ANodeIdx, QChar APathDelimiter) const
{
    // For the base itself the climb stops at entry 0, which suits GetNodeIndexFromPath without the
    // base start. An entry outside the base's subtree never meets the stop and is climbed to the
    // top.
    const int stop = ANodeIdx == FBaseNodeIdx ? 0 : FBaseNodeIdx;
    QStringList captions;
    for (const TXMLStructureItem* item = Item(ANodeIdx); item != nullptr && item->Index != stop;
         item = Item(item->Parent))
        captions.prepend(item->NodeCaption);
    return captions.join(APathDelimiter);
}

QStringList TXMLStructureCreator::GetNodesListSL(
    const QStringList& AIdxList, QChar APathDelimiter) const
{
    QStringList result;
    for (const QString& id : AIdxList) {
        bool ok = false;
        const int index = id.trimmed().toInt(&ok);
        // A text that is no number gives an empty path rather than being skipped, so results keep
        // the positions of the ids.
        result.append(GetNodePath(ok ? index : -1, APathDelimiter));
    }
    return result;
}

QString TXMLStructureCreator::GetNodesList(
    const QStringList& AIdxList, const QString& aDelimiter, QChar APathDelimiter) const
{
    const QChar separator = aDelimiter.isEmpty() ? QChar(u',') : aDelimiter.at(0);
    QStringList items;
    for (const QString& path : GetNodesListSL(AIdxList, APathDelimiter)) {
        // A path is quoted when it contains the separator, a quote, a blank or a control
        // character. With a comma for both delimiters, the path size,width is listed as
        // "size,width" in quotes and so stays one item.
        const bool quote = path.contains(separator) || path.contains(u'"')
            || std::any_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() <= ' '; });
        items.append(
            quote ? u'"' + QString(path).replace(u'"', QStringLiteral("\"\"")) + u'"' : path);
    }
    return items.join(separator);
}

QString TXMLStructureCreator::GetXMLNodePath(int ANodeIdx) const
{
    QStringList names;
    for (const TXMLStructureItem* item = Item(ANodeIdx); item != nullptr;
         item = Item(item->Parent)) {
        QString name = item->NodeName;
        // An ancestor such as "Param,Price" is cut to its element name. The entry's own name is
        // kept whole, so a named entry fails the name check and gives an empty path.
        if (item->Index != ANodeIdx) {
            const qsizetype comma = name.indexOf(u',');
            if (comma >= 0)
                name.truncate(comma);
        }
        // A feed's name that is no XML name never reaches an XPath text.
        if (!TXmlDocument::isValidName(name))
            return {};
        names.prepend(name);
    }
    return names.isEmpty() ? QString() : u'/' + names.join(u'/');
}

// Counts child entries of the index, not elements of the document: a thousand offers sharing one
// entry count once.
int TXMLStructureCreator::NodesCount(int ANodeIndex) const
{
    const TXMLStructureItem* item = Item(ANodeIndex);
    return item == nullptr ? 0
                           : int(std::count_if(item->ChildNodes.cbegin(), item->ChildNodes.cend(),
                               [](const TXMLStructureItem* c) { return !c->IsAttribute; }));
}

int TXMLStructureCreator::AttributesCount(int ANodeIndex) const
{
    const TXMLStructureItem* item = Item(ANodeIndex);
    return item == nullptr ? 0
                           : int(std::count_if(item->ChildNodes.cbegin(), item->ChildNodes.cend(),
                               [](const TXMLStructureItem* c) { return c->IsAttribute; }));
}

}  // namespace tb
