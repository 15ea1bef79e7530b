#pragma once
// JSON cells as a tree that keeps what a shop's settings rely on: object
// members in their order, each number's text as written (1.50 stays 1.50)
// and each string's escapes as written, so a cell read and written without
// changes comes back the same (white space outside strings removed). Qt's
// own JSON classes sort members and turn numbers into doubles.
// Thread: value types, any thread.

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace tb {

enum class TJsonKind { Object, Array, String, Number, Boolean, Null };

struct TJsonNode {
    TJsonKind kind = TJsonKind::Null;
    // Object members carry their name (decoded) and its text as written.
    QString name;
    QString rawName;
    // String: the decoded text; Number: the token; Boolean "true" / "false".
    QString text;
    // String: the text between the quotes as written, written back while
    // the text is unchanged; empty once it was changed.
    QString raw;
    bool rawValid = false;
    std::vector<std::unique_ptr<TJsonNode>> children;  // members or elements

    bool isLeaf() const { return kind != TJsonKind::Object && kind != TJsonKind::Array; }
};

// The text with every white-space character outside double-quoted strings
// dropped; a backslash inside a string escapes the next character, so an
// escaped quote does not end the string.
QString StripJsonWhiteSpace(const QString& AText);
// The value of a JSON text (white space allowed between tokens); null when
// the text is not one JSON value.
std::unique_ptr<TJsonNode> ParseJsonTree(const QString& AText);
// Compact JSON text of the tree.
QString WriteJsonTree(const TJsonNode& ANode);
// True for a JSON number literal ("-0.5", "1e3"; not "01", ".5", "+1").
bool IsJsonNumberText(const QString& AText);
// The text a leaf shows in a tree (a null shows "null").
QString JsonLeafText(const TJsonNode& ANode);
// Gives a leaf the text the user typed. A leaf keeps its kind: a number
// takes a text that is a JSON number, a boolean "true" or "false", a string
// any text; a null member becomes a number, a boolean, null or a string by
// the text. False (leaf unchanged) when the text does not fit its kind.
bool SetJsonLeafText(TJsonNode& ANode, const QString& AText);

}  // namespace tb
