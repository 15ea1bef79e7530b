/*
 * Loads an XML file with libxml2 into a tree, and offers lookups by name, XPath queries and
 * formatted output on it. The constructor installs a process-wide entity loader, parses with that
 * loader opened for this one file, rejects documents that declare external entities, and prepares
 * an XPath context with the document's prefixes. TXmlDomNode wraps a bare pointer into the tree,
 * so nodes are usable only while their TXmlDocument lives. Queries go through a cache of compiled
 * expressions and share one XPath context, so a document serves one thread at a time, even through
 * const methods.
 */
#include "platform/libxml2/XmlDocument.h"

#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QtCore/QFile>

#include <mutex>

namespace tb {

namespace {

// The pointer lives only as long as the byte array it came from.
const xmlChar* xmlDocUtf8(const QByteArray& bytes)
{
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}

QString xmlDocText(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

// libxml2's own loader, saved by xmlDocInitOnce before it is replaced; it opens the document
// itself.
xmlExternalEntityLoader xmlDocDefaultLoader = nullptr;
// The document being parsed on this thread: the only file the loader opens.
thread_local const char* xmlDocAllowedFile = nullptr;

// No entity, DTD or schema is ever fetched, from a file or from the
// network: a feed must not make us read local files or call addresses.
xmlParserInputPtr xmlDocRefuseExternal(const char* url, const char* id, xmlParserCtxtPtr context)
{
    if (url != nullptr && xmlDocAllowedFile != nullptr && qstrcmp(url, xmlDocAllowedFile) == 0) {
        // A document that names its own file as an entity is refused too, since the permission is
        // used up by then.
        xmlDocAllowedFile = nullptr;  // once: the document itself
        return xmlDocDefaultLoader(url, id, context);
    }
    return nullptr;
}

// Replaces libxml2's default reporting, which prints to stderr; the constructor takes the message
// from the parser context instead.
void xmlDocQuietErrors(void*, xmlErrorPtr) { }

// Called for each entry of an entity table. It only ever sets the flag, so one external entity
// among many internal ones is enough.
void xmlDocNoteExternal(void* payload, void* data, const xmlChar*)
{
    const auto* entity = static_cast<const xmlEntity*>(payload);
    if (entity->etype != XML_INTERNAL_GENERAL_ENTITY
        && entity->etype != XML_INTERNAL_PARAMETER_ENTITY
        && entity->etype != XML_INTERNAL_PREDEFINED_ENTITY)
        *static_cast<bool*>(data) = true;
}

// A declared external entity is refused outright: it would stand for a
// local file or an address whose content must never reach the import.
bool xmlDocHasExternalEntity(xmlDocPtr doc)
{
    bool found = false;
    // The external subset stays null when no DTD was loaded; general and parameter entities have a
    // table each, and both are searched.
    for (xmlDtdPtr dtd : {doc->intSubset, doc->extSubset}) {
        if (dtd == nullptr)
            continue;
        if (dtd->entities)
            xmlHashScan(static_cast<xmlHashTablePtr>(dtd->entities), xmlDocNoteExternal, &found);
        if (dtd->pentities)
            xmlHashScan(static_cast<xmlHashTablePtr>(dtd->pentities), xmlDocNoteExternal, &found);
    }
    return found;
}

void xmlDocInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // Must run once, and before the replacement: a second run would save xmlDocRefuseExternal
        // as the default loader, and then no document could be opened.
        xmlDocDefaultLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(xmlDocRefuseExternal);
    });
}

// Compares the name as written, by prefix and not by namespace address. For g:id the prefix g has
// length 1, so position 1 must be a colon and the rest must equal id. An element in a default
// namespace has no prefix and matches by its bare name.
bool xmlDocNameIs(const xmlNode* node, const QByteArray& qualified)
{
    if (node->name == nullptr)
        return false;
    const char* name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr) {
        const char* prefix = reinterpret_cast<const char*>(node->ns->prefix);
        const qsizetype prefixLength = qsizetype(qstrlen(prefix));
        return qualified.size() > prefixLength && qualified.startsWith(prefix)
            && qualified.at(prefixLength) == ':' && qualified.mid(prefixLength + 1) == name;
    }
    return qualified == name;
}

// Every prefix the document declares, the first declaration of a prefix
// winning, so that feeds' prefixed names resolve in XPath texts.
void xmlDocRegisterNamespaces(xmlXPathContextPtr context, xmlNodePtr node)
{
    QHash<QByteArray, bool> seen;
    std::vector<xmlNodePtr> stack;
    if (node)
        stack.push_back(node);
    // A stack of its own in place of recursion, so deep nesting does not use up the call stack.
    while (!stack.empty()) {
        xmlNodePtr current = stack.back();
        stack.pop_back();
        for (xmlNsPtr ns = current->nsDef; ns != nullptr; ns = ns->next) {
            // XPath 1.0 cannot use a declaration without a prefix: an unprefixed name in an
            // expression means no namespace, so elements in a default namespace are not found by
            // it.
            if (ns->prefix == nullptr || ns->href == nullptr)
                continue;
            const QByteArray prefix(reinterpret_cast<const char*>(ns->prefix));
            if (seen.contains(prefix))
                continue;
            seen.insert(prefix, true);
            xmlXPathRegisterNs(context, ns->prefix, ns->href);
        }
        // Children are pushed last to first and so popped first to last. This keeps document
        // order, which decides which declaration of a prefix is the first.
        for (xmlNodePtr child = current->last; child != nullptr; child = child->prev)
            if (child->type == XML_ELEMENT_NODE)
                stack.push_back(child);
    }
}

}  // namespace

bool TXmlDomNode::isElement() const
{
    return node_ && node_->type == XML_ELEMENT_NODE;
}

bool TXmlDomNode::isAttribute() const
{
    return node_ && node_->type == XML_ATTRIBUTE_NODE;
}

// Gives prefix and name as the document writes them, such as g:id, and a name starting with # for
// nodes that are neither element nor attribute. An empty node has an empty name.
QString TXmlDomNode::name() const
{
    if (!node_)
        return {};
    switch (node_->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        if (node_->ns != nullptr && node_->ns->prefix != nullptr)
            return xmlDocText(node_->ns->prefix) + QLatin1Char(':') + xmlDocText(node_->name);
        return xmlDocText(node_->name);
    case XML_TEXT_NODE:
        return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE:
        return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE:
        return QStringLiteral("#comment");
    default:
        return QStringLiteral("#") + xmlDocText(node_->name);
    }
}

QString TXmlDomNode::text() const
{
    if (!node_)
        return {};
    // Joins the text of all descendants: <a>x<b>y</b></a> gives xy. libxml2 allocates the string,
    // so it is freed after the copy.
    xmlChar* content = xmlNodeGetContent(node_);
    QString result = xmlDocText(content);
    xmlFree(content);
    return result;
}

TXmlDomNode TXmlDomNode::parent() const
{
    // The root element's parent is the document node, which is not handed out, so a walk upwards
    // ends there with an empty node.
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE)
        return {};
    return TXmlDomNode(node_->parent);
}

TXmlDomNode TXmlDomNode::firstChild() const
{
    // libxml2 keeps an attribute's value as child text nodes; they are hidden here and in
    // hasChildNodes, so attributes act as leaves.
    return node_ && node_->type != XML_ATTRIBUTE_NODE ? TXmlDomNode(node_->children)
                                                      : TXmlDomNode();
}

TXmlDomNode TXmlDomNode::nextSibling() const
{
    // For an attribute this is the next attribute of the same element.
    return node_ ? TXmlDomNode(node_->next) : TXmlDomNode();
}

bool TXmlDomNode::hasChildNodes() const
{
    return node_ && node_->type != XML_ATTRIBUTE_NODE && node_->children != nullptr;
}

bool TXmlDomNode::hasElementChild() const
{
    if (!node_ || node_->type != XML_ELEMENT_NODE)
        return false;
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// Namespace declarations are not among them, as libxml2 keeps those in a separate list.
std::vector<TXmlDomNode> TXmlDomNode::attributes() const
{
    std::vector<TXmlDomNode> result;
    if (isElement())
        for (xmlAttrPtr attr = node_->properties; attr != nullptr; attr = attr->next)
            result.emplace_back(reinterpret_cast<xmlNodePtr>(attr));
    return result;
}

bool TXmlDomNode::hasAttributes() const
{
    return isElement() && node_->properties != nullptr;
}

// An empty node means the attribute is absent; one that is present without a value gives a node
// whose text is empty.
TXmlDomNode TXmlDomNode::attribute(const QString& qualifiedName) const
{
    if (!isElement())
        return {};
    const QByteArray wanted = qualifiedName.toUtf8();
    for (xmlAttrPtr attr = node_->properties; attr != nullptr; attr = attr->next)
        if (xmlDocNameIs(reinterpret_cast<xmlNodePtr>(attr), wanted))
            return TXmlDomNode(reinterpret_cast<xmlNodePtr>(attr));
    return {};
}

// Looks at direct children only and keeps their document order; deeper elements need selectNodes.
std::vector<TXmlDomNode> TXmlDomNode::childElements(const QString& qualifiedName) const
{
    std::vector<TXmlDomNode> result;
    if (!isElement())
        return result;
    const QByteArray wanted = qualifiedName.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlDocNameIs(child, wanted))
            result.emplace_back(child);
    return result;
}

TXmlDomNode TXmlDomNode::firstChildElement(const QString& qualifiedName) const
{
    if (!isElement())
        return {};
    const QByteArray wanted = qualifiedName.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlDocNameIs(child, wanted))
            return TXmlDomNode(child);
    return {};
}

// Counts by the same rule as childElements, without building the list.
int TXmlDomNode::countChildElements(const QString& qualifiedName) const
{
    int count = 0;
    if (!isElement())
        return count;
    const QByteArray wanted = qualifiedName.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlDocNameIs(child, wanted))
            ++count;
    return count;
}

TXmlDocument::TXmlDocument(const QString& fileName)
{
    // Must come before the parse, or libxml2's own loader would still be in place.
    xmlDocInitOnce();
    if (!QFile::exists(fileName))
        throw TXmlDomError(QStringLiteral("File not found: %1").arg(fileName));
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        throw TXmlDomError(QStringLiteral("Out of memory"));
    xmlSetStructuredErrorFunc(nullptr, xmlDocQuietErrors);
    const QByteArray path = QFile::encodeName(fileName);
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay
    // references, no DTD is read, and libxml2's size limits hold.
    xmlDocAllowedFile = path.constData();
    // The loader compares against this same path, so the byte array has to outlive the call.
    doc_ = xmlCtxtReadFile(context, path.constData(), nullptr,
        XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
    // Cleared even when the parse failed before using it, since it points into path, which is gone
    // once the constructor ends.
    xmlDocAllowedFile = nullptr;
    QString reason;
    if (doc_ == nullptr || !context->wellFormed) {
        const xmlError& error = context->lastError;
        // The message belongs to the parser context, so it is copied before that is freed. libxml2
        // ends it with a line break, hence the trimming.
        reason = xmlDocText(reinterpret_cast<const xmlChar*>(error.message)).trimmed();
        if (reason.isEmpty())
            reason = QStringLiteral("The file is not well-formed XML");
        if (error.line > 0)
            reason += QStringLiteral(" (line %1)").arg(error.line);
    } else if (xmlDocHasExternalEntity(doc_)) {
        reason = QStringLiteral("External entities are not allowed");
    }
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlFreeParserCtxt(context);
    if (!reason.isEmpty()) {
        // A constructor that throws gets no destructor call, so the tree is freed by hand here and
        // after a failed XPath context.
        if (doc_)
            xmlFreeDoc(doc_);
        doc_ = nullptr;
        throw TXmlDomError(reason);
    }
    xpath_ = xmlXPathNewContext(doc_);
    if (xpath_ == nullptr) {
        xmlFreeDoc(doc_);
        throw TXmlDomError(QStringLiteral("Out of memory"));
    }
    xmlDocRegisterNamespaces(xpath_, xmlDocGetRootElement(doc_));
}

// The expressions and the XPath context go before the tree that they work on.
TXmlDocument::~TXmlDocument()
{
    for (auto it = compiled_.cbegin(); it != compiled_.cend(); ++it)
        xmlXPathFreeCompExpr(it.value());
    if (xpath_)
        xmlXPathFreeContext(xpath_);
    if (doc_)
        xmlFreeDoc(doc_);
}

TXmlDomNode TXmlDocument::documentElement() const
{
    return TXmlDomNode(xmlDocGetRootElement(doc_));
}

// Compiles each expression text once and keeps it until the document goes. An invalid one is not
// stored, so it is compiled again and throws again on each use.
_xmlXPathCompExpr* TXmlDocument::compiled(const QString& xpath) const
{
    if (auto it = compiled_.constFind(xpath); it != compiled_.cend())
        return it.value();
    xmlSetStructuredErrorFunc(nullptr, xmlDocQuietErrors);
    xmlXPathCompExprPtr expr = xmlXPathCtxtCompile(xpath_, xmlDocUtf8(xpath.toUtf8()));
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (expr == nullptr)
        throw TXmlDomError(QStringLiteral("Invalid XPath expression: %1").arg(xpath));
    compiled_.insert(xpath, expr);
    return expr;
}

std::vector<TXmlDomNode> TXmlDocument::selectNodes(const QString& xpath, TXmlDomNode context) const
{
    xmlXPathCompExprPtr expr = compiled(xpath);
    // Relative paths start here. Without a context node they start at the document, so rss/channel
    // finds the channels of a root named rss; with a channel as context, title finds that
    // channel's own titles.
    xpath_->node = context ? context.raw() : reinterpret_cast<xmlNodePtr>(doc_);
    xmlSetStructuredErrorFunc(nullptr, xmlDocQuietErrors);
    xmlXPathObjectPtr result = xmlXPathCompiledEval(expr, xpath_);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (result == nullptr)
        throw TXmlDomError(QStringLiteral("Invalid XPath expression: %1").arg(xpath));
    std::vector<TXmlDomNode> nodes;
    // An expression that yields a number, text or truth value, such as count(//item), gives an
    // empty list and no error.
    if (result->type == XPATH_NODESET && result->nodesetval != nullptr) {
        nodes.reserve(size_t(result->nodesetval->nodeNr));
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.emplace_back(result->nodesetval->nodeTab[i]);
    }
    // Frees the result set but not the tree's nodes it pointed to, so the list stays usable.
    xmlXPathFreeObject(result);
    return nodes;
}

TXmlDomNode TXmlDocument::selectSingleNode(const QString& xpath, TXmlDomNode context) const
{
    // The whole query is evaluated even though one node is kept; a broad expression costs as much
    // here as in selectNodes.
    const std::vector<TXmlDomNode> nodes = selectNodes(xpath, context);
    return nodes.empty() ? TXmlDomNode() : nodes.front();
}

QByteArray TXmlDocument::formattedXml(TXmlDomNode node) const
{
    if (!node)
        return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr)
        return {};
    QByteArray result;
    // Starts at indent level 0 with formatting on. The indentation relies on the parse having
    // dropped blank text nodes. A failed dump leaves the result empty.
    if (xmlNodeDump(buffer, doc_, node.raw(), 0, 1) >= 0)
        result = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
            qsizetype(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return result;
}

bool TXmlDocument::isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QByteArray bytes = name.toUtf8();
    // Accepts one optional prefix: id and g:id pass, while 1a, a b and a:b:c do not. The 0 means
    // that spaces around the name are not tolerated either.
    return xmlValidateQName(xmlDocUtf8(bytes), 0) == 0;
}

}  // namespace tb
