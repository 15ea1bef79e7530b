/*
 * Turns a tree of elements into XML bytes and back. Writing goes down the tree recursively from
 * the root; reading keeps a stack of the open elements and, once the input is used up, walks the
 * finished tree again to drop layout blanks. An element's text is written in one piece before its
 * children, so text that stood between or after child elements comes out in front of them.
 */
#include "importexport/XmlNode.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

namespace tb {

namespace {

void Write(QXmlStreamWriter& AWriter, const TXmlNode& ANode)
{
    if (!IsValidXmlName(ANode.Name()))
        throw TXmlError(QStringLiteral("\"%1\" is no XML element name").arg(ANode.Name()));
    AWriter.writeStartElement(ANode.Name());
    // A reader turns a raw CR (CR LF too) into LF: kept as a character
    // reference, the text comes back as it was.
    const QStringList lines = ANode.Text().split(QLatin1Char('\r'));
    // "a\rb" gives the pieces "a" and "b" with one reference between them; an empty text gives one
    // empty piece and writes nothing.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            AWriter.writeEntityReference(QStringLiteral("#13"));
        if (!lines.at(i).isEmpty())
            AWriter.writeCharacters(lines.at(i));
    }
    for (const TXmlNode& child : ANode.Children())
        Write(AWriter, child);
    AWriter.writeEndElement();
}

}  // namespace

TXmlNode& TXmlNode::AddChild(const QString& AName)
{
    return FChildren.emplace_back(AName);
}

const TXmlNode* TXmlNode::Child(const QString& AName) const
{
    for (const TXmlNode& child : FChildren)
        if (child.FName == AName)
            return &child;
    return nullptr;
}

QString TXmlNode::ChildText(const QString& AName) const
{
    const TXmlNode* child = Child(AName);
    return child ? child->FText : QString();
}

QByteArray TXmlNode::ToDocument() const
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument(QStringLiteral("1.0"));
    Write(writer, *this);
    writer.writeEndDocument();
    return bytes;
}

std::optional<TXmlNode> TXmlNode::Parse(const QByteArray& ABytes, QString* AError)
{
    QXmlStreamReader reader(ABytes);
    // These pointers lead into FChildren vectors that may move when they grow. They stay valid
    // because a child is appended only to the innermost open element, whose earlier children are
    // closed and off the stack by then.
    std::vector<TXmlNode*> open;
    std::optional<TXmlNode> root;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (open.empty()) {
                root.emplace(reader.name().toString());
                open.push_back(&*root);
            } else {
                open.push_back(&open.back()->AddChild(reader.name().toString()));
            }
            break;
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Blank text is taken only while the element has no child yet, so an element holding
            // just two blanks keeps them. Blanks ahead of a first child get in as well and are
            // cleared after the loop.
            if (!open.empty() && !reader.isWhitespace())
                open.back()->FText += reader.text();
            else if (!open.empty() && open.back()->FChildren.empty())
                open.back()->FText += reader.text();
            break;
        default:
            break;
        }
    }
    // An error also ends the loop above, so a partly built tree can exist here; it is given up.
    if (reader.hasError() || !root) {
        if (AError)
            *AError = reader.hasError() ? reader.errorString() : QStringLiteral("no element");
        return std::nullopt;
    }
    // Blanks between child elements are layout, not content.
    std::vector<TXmlNode*> pending{&*root};
    while (!pending.empty()) {
        TXmlNode* node = pending.back();
        pending.pop_back();
        if (!node->FChildren.empty() && node->FText.trimmed().isEmpty())
            node->FText.clear();
        for (TXmlNode& child : node->FChildren)
            pending.push_back(&child);
    }
    return root;
}

}  // namespace tb
