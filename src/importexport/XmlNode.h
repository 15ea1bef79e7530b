#pragma once
// A small element tree of an XML document: what the clipboard formats of
// the copy and paste engine are read into and written from. Only elements
// and their text are kept (attributes, comments and processing
// instructions are not part of these formats).
//
// Thread: any; an instance is not shared between threads.

#include "addondata/XmlName.h"
#include "foundation/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tb {

class TXmlError : public Exception {
public:
    using Exception::Exception;
};

class TXmlNode {
public:
    TXmlNode() = default;
    explicit TXmlNode(QString AName) : FName(std::move(AName)) { }

    const QString& Name() const { return FName; }
    const QString& Text() const { return FText; }
    void SetText(const QString& AText) { FText = AText; }
    const std::vector<TXmlNode>& Children() const { return FChildren; }
    std::vector<TXmlNode>& Children() { return FChildren; }

    // Appends a child element; the reference is valid until the next append.
    TXmlNode& AddChild(const QString& AName);
    // The first child of that name; null when there is none.
    const TXmlNode* Child(const QString& AName) const;
    // The text of the first child of that name; empty when there is none.
    QString ChildText(const QString& AName) const;

    // The document with this element as its root, UTF-8 with the XML
    // declaration (version "1.0"). Throws TXmlError for a name that XML does
    // not allow as an element name.
    QByteArray ToDocument() const;
    // The root element of a document; empty (with the reason in AError) when
    // the bytes are no well-formed XML.
    static std::optional<TXmlNode> Parse(const QByteArray& ABytes, QString* AError = nullptr);

private:
    QString FName;
    QString FText;
    std::vector<TXmlNode> FChildren;
};

}  // namespace tb
