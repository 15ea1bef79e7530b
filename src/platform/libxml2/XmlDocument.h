#pragma once
// An XML document in memory with XPath 1.0 selection, over libxml2: what the
// XML-to-CSV conversion reads a supplier's feed with. A document is parsed
// without network access, without loading a DTD or external entities and
// without substituting entities into the tree; libxml2's own limits refuse
// entity bombs and oversized nodes. Whitespace-only text nodes are dropped.
// XPath texts see the document's own namespace prefixes ("g:price").
// A document and its nodes belong to one thread.

#include "platform/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <vector>

namespace tb {

// The file cannot be parsed, or an XPath text is refused.
class TXmlDomError : public Exception {
public:
    using Exception::Exception;
};

// A node of a document: an element, an attribute or any other kind. A null
// node is valid and false; a node lives as long as its document.
class TXmlDomNode {
public:
    TXmlDomNode() = default;
    explicit TXmlDomNode(_xmlNode* node) : node_(node) { }

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const TXmlDomNode& other) const { return node_ == other.node_; }
    _xmlNode* raw() const { return node_; }

    bool isElement() const;
    bool isAttribute() const;
    // The qualified name ("g:price"); "#text", "#comment", ... for the
    // kinds without a name.
    QString name() const;
    // The text of the node and its descendants (an attribute's value).
    QString text() const;
    TXmlDomNode parent() const;  // null above the top element
    TXmlDomNode firstChild() const;
    TXmlDomNode nextSibling() const;
    bool hasChildNodes() const;
    bool hasElementChild() const;
    // The attributes in document order (null for other than elements).
    std::vector<TXmlDomNode> attributes() const;
    bool hasAttributes() const;
    TXmlDomNode attribute(const QString& qualifiedName) const;
    // The element children of that qualified name, in document order.
    std::vector<TXmlDomNode> childElements(const QString& qualifiedName) const;
    TXmlDomNode firstChildElement(const QString& qualifiedName) const;
    int countChildElements(const QString& qualifiedName) const;

private:
    _xmlNode* node_ = nullptr;
};

class TXmlDocument {
public:
    // Throws TXmlDomError with libxml2's reason and line when the file is
    // missing, not well-formed or refused.
    explicit TXmlDocument(const QString& fileName);
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;

    // The first element child of the document.
    TXmlDomNode documentElement() const;
    // XPath 1.0 on a context node (null: the document). Throws TXmlDomError for
    // a text XPath refuses; nodes of other results are none.
    std::vector<TXmlDomNode> selectNodes(const QString& xpath, TXmlDomNode context = {}) const;
    TXmlDomNode selectSingleNode(const QString& xpath, TXmlDomNode context = {}) const;
    // The node's XML, indented; empty when it cannot be written.
    QByteArray formattedXml(TXmlDomNode node) const;
    // Whether the text is an XML name ("price", "g:price") that may stand as
    // a step of an XPath text.
    static bool isValidName(const QString& name);

private:
    struct TXPathResult;
    _xmlXPathCompExpr* compiled(const QString& xpath) const;

    _xmlDoc* doc_ = nullptr;
    _xmlXPathContext* xpath_ = nullptr;
    mutable QHash<QString, _xmlXPathCompExpr*> compiled_;
};

}  // namespace tb
