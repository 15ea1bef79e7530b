/*
 * Reads JSON text into a tree of nodes and writes the tree back as compact text. A recursive
 * reader stores strings and member names twice, decoded for display and raw for writing, and keeps
 * numbers as their own characters. SetJsonLeafText edits a leaf and marks a changed string's raw
 * text as stale, which makes the writer escape the decoded text instead. IsJsonNumberText is the
 * one number test for both reading and editing, so an edited number is held to the same grammar as
 * a parsed one.
 */
#include "sqltools/JsonTree.h"

namespace tb {

namespace {

// A recursive-descent reader with a single position that moves only forward. A null node or a
// false result means failure and is passed up at once, so the position after a failure has no
// meaning and a reader serves one document.
class TJsonTreeReader {
public:
    explicit TJsonTreeReader(const QString& AText) : text_(AText) { }

    std::unique_ptr<TJsonNode> readDocument()
    {
        skipBlanks();
        auto node = readValue(0);
        skipBlanks();
        // The value must reach the end of the text: for "1 2" the position stops at the 2 and the
        // result is null.
        if (!node || pos_ != text_.size())
            return nullptr;
        return node;
    }

private:
    // Bounds the recursion of readValue so that deeply nested text cannot exhaust the stack. The
    // outermost value has depth 0, and a value at depth 513 makes the whole parse fail.
    static constexpr int kMaxDepth = 512;

    // At the end of the text this gives a null character, which equals none of the expected
    // tokens, so callers can compare without a range check.
    QChar peek() const { return pos_ < text_.size() ? text_.at(pos_) : QChar(); }
    void skipBlanks()
    {
        while (pos_ < text_.size()
            && (text_.at(pos_) == u' ' || text_.at(pos_) == u'\t' || text_.at(pos_) == u'\n'
                || text_.at(pos_) == u'\r'))
            ++pos_;
    }
    bool take(QChar c)
    {
        // Blanks are consumed even when the answer is false, which is harmless because blanks may
        // stand before any token.
        skipBlanks();
        if (peek() != c)
            return false;
        ++pos_;
        return true;
    }
    bool takeWord(QLatin1String word)
    {
        // What follows the word is not looked at here. In "truex" the x stays unread, and the
        // caller then fails because it finds neither a comma, a closing bracket nor the end.
        if (QStringView(text_).mid(pos_).startsWith(word)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }

    // A string at the opening quote: the raw text between the quotes and its decoding.
    bool readString(QString& ARaw, QString& AText)
    {
        if (peek() != u'"')
            return false;
        const qsizetype start = ++pos_;
        AText.clear();
        while (pos_ < text_.size()) {
            const QChar c = text_.at(pos_);
            if (c == u'"') {
                ARaw = text_.mid(start, pos_ - start);
                ++pos_;
                return true;
            }
            // JSON allows control characters below U+0020 in a string only in escaped form, so a
            // raw line break ends the parse.
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                AText += c;
                ++pos_;
                continue;
            }
            if (++pos_ >= text_.size())
                return false;
            const QChar e = text_.at(pos_++);
            switch (e.unicode()) {
            case u'"':
            case u'\\':
            case u'/':
                AText += e;
                break;
            case u'b':
                AText += u'\b';
                break;
            case u'f':
                AText += u'\f';
                break;
            case u'n':
                AText += u'\n';
                break;
            case u'r':
                AText += u'\r';
                break;
            case u't':
                AText += u'\t';
                break;
            case u'u': {
                if (pos_ + 4 > text_.size())
                    return false;
                bool ok = false;
                const ushort code = text_.mid(pos_, 4).toUShort(&ok, 16);
                if (!ok)
                    return false;
                AText += QChar(code);
                pos_ += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    // The first character after the blanks chooses the kind, and whatever matches nothing else is
    // tried as a number. On failure the unique_ptr frees the part of the tree built so far.
    std::unique_ptr<TJsonNode> readValue(int depth)
    {
        if (depth > kMaxDepth)
            return nullptr;
        skipBlanks();
        auto node = std::make_unique<TJsonNode>();
        const QChar c = peek();
        if (c == u'{') {
            ++pos_;
            node->kind = TJsonKind::Object;
            // The empty object is settled first because the loop demands a member in each round.
            // For the same reason a comma before the closing brace fails: readString then meets
            // the brace instead of a quote.
            if (take(u'}'))
                return node;
            do {
                skipBlanks();
                QString raw, name;
                if (!readString(raw, name) || !take(u':'))
                    return nullptr;
                auto member = readValue(depth + 1);
                if (!member)
                    return nullptr;
                // The child node is created by readValue, so its name can be attached only
                // afterwards. Members with equal names are all kept, in their order.
                member->name = name;
                member->rawName = raw;
                node->children.push_back(std::move(member));
            } while (take(u','));
            return take(u'}') ? std::move(node) : nullptr;
        }
        if (c == u'[') {
            ++pos_;
            node->kind = TJsonKind::Array;
            if (take(u']'))
                return node;
            do {
                auto element = readValue(depth + 1);
                if (!element)
                    return nullptr;
                node->children.push_back(std::move(element));
            } while (take(u','));
            return take(u']') ? std::move(node) : nullptr;
        }
        if (c == u'"') {
            node->kind = TJsonKind::String;
            if (!readString(node->raw, node->text))
                return nullptr;
            node->rawValid = true;
            return node;
        }
        for (const QLatin1String word : {QLatin1String("true"), QLatin1String("false")}) {
            if (takeWord(word)) {
                node->kind = TJsonKind::Boolean;
                node->text = word;
                return node;
            }
        }
        if (takeWord(QLatin1String("null"))) {
            node->kind = TJsonKind::Null;
            return node;
        }
        // Gathers every character that can occur in a number and leaves the grammar to
        // IsJsonNumberText: "1-2" is taken as a whole and refused. An unexpected character gives
        // an empty token, which is refused too; this is how "[1,]" fails.
        const qsizetype start = pos_;
        while (pos_ < text_.size()
            && (text_.at(pos_).isDigit() || text_.at(pos_) == u'-' || text_.at(pos_) == u'+'
                || text_.at(pos_) == u'.' || text_.at(pos_) == u'e' || text_.at(pos_) == u'E'))
            ++pos_;
        node->kind = TJsonKind::Number;
        node->text = text_.mid(start, pos_ - start);
        return IsJsonNumberText(node->text) ? std::move(node) : nullptr;
    }

    // A reference, not a copy, so the text must outlive the reader.
    const QString& text_;
    qsizetype pos_ = 0;
};

// Serves strings without valid raw text. Quotes, backslashes and control characters are escaped; a
// slash and non-ASCII letters go out as they are.
QString EscapeJsonString(const QString& AText)
{
    QString out;
    out.reserve(AText.size() + 2);
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\b':
            out += QLatin1String("\\b");
            break;
        case u'\f':
            out += QLatin1String("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

void WriteJsonNodeTo(const TJsonNode& ANode, QString& AOut)
{
    switch (ANode.kind) {
    case TJsonKind::Object:
        AOut += u'{';
        for (size_t i = 0; i < ANode.children.size(); ++i) {
            if (i > 0)
                AOut += u',';
            const TJsonNode& member = *ANode.children[i];
            // The raw name is written, not the decoded one, so code that renames a member must set
            // rawName, already escaped.
            AOut += u'"' + member.rawName + QLatin1String("\":");
            WriteJsonNodeTo(member, AOut);
        }
        AOut += u'}';
        break;
    case TJsonKind::Array:
        AOut += u'[';
        for (size_t i = 0; i < ANode.children.size(); ++i) {
            if (i > 0)
                AOut += u',';
            WriteJsonNodeTo(*ANode.children[i], AOut);
        }
        AOut += u']';
        break;
    case TJsonKind::String:
        AOut += u'"' + (ANode.rawValid ? ANode.raw : EscapeJsonString(ANode.text)) + u'"';
        break;
    case TJsonKind::Number:
    case TJsonKind::Boolean:
        AOut += ANode.text;
        break;
    case TJsonKind::Null:
        AOut += QLatin1String("null");
        break;
    }
}

}  // namespace

// Works by characters alone and does not check that the text is JSON. Blanks in an unclosed string
// are kept up to the end.
QString StripJsonWhiteSpace(const QString& AText)
{
    QString out;
    out.reserve(AText.size());
    bool inside = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (inside) {
            out += c;
            // The escaped character is copied together with its backslash, so the loop never sees
            // it as a closing quote.
            if (c == u'\\' && i + 1 < AText.size())
                out += AText.at(++i);
            else if (c == u'"')
                inside = false;
        } else if (c == u'"') {
            inside = true;
            out += c;
        } else if (!c.isSpace()) {
            out += c;
        }
    }
    return out;
}

std::unique_ptr<TJsonNode> ParseJsonTree(const QString& AText)
{
    return TJsonTreeReader(AText).readDocument();
}

QString WriteJsonTree(const TJsonNode& ANode)
{
    QString out;
    WriteJsonNodeTo(ANode, out);
    return out;
}

bool IsJsonNumberText(const QString& AText)
{
    qsizetype i = 0;
    const qsizetype n = AText.size();
    // Moves i past a run of ASCII digits and returns its length, where 0 means that a required
    // digit is missing.
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && AText.at(i) >= u'0' && AText.at(i) <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && AText.at(i) == u'-')
        ++i;
    // A leading zero must stand alone. For "01" only the 0 is consumed, i stays at 1 while n is 2,
    // and the last comparison fails.
    if (i < n && AText.at(i) == u'0')
        ++i;
    else if (digits() == 0)
        return false;
    if (i < n && AText.at(i) == u'.') {
        ++i;
        if (digits() == 0)
            return false;
    }
    if (i < n && (AText.at(i) == u'e' || AText.at(i) == u'E')) {
        ++i;
        if (i < n && (AText.at(i) == u'+' || AText.at(i) == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

QString JsonLeafText(const TJsonNode& ANode)
{
    return ANode.kind == TJsonKind::Null ? QStringLiteral("null") : ANode.text;
}

bool SetJsonLeafText(TJsonNode& ANode, const QString& AText)
{
    switch (ANode.kind) {
    case TJsonKind::String:
        // Confirming a string without changing it keeps its raw form, so an escape such as \/
        // survives.
        if (AText != ANode.text) {
            ANode.text = AText;
            ANode.rawValid = false;
            ANode.raw.clear();
        }
        return true;
    case TJsonKind::Number:
        if (!IsJsonNumberText(AText))
            return false;
        ANode.text = AText;
        return true;
    case TJsonKind::Boolean:
        if (AText != QLatin1String("true") && AText != QLatin1String("false"))
            return false;
        ANode.text = AText;
        return true;
    // A null has no kind to keep, so the text decides: 12 makes a number, true a boolean, abc or
    // an empty text a string. Later edits follow the rules of the new kind.
    case TJsonKind::Null:
        if (AText == QLatin1String("null"))
            return true;
        if (IsJsonNumberText(AText)) {
            ANode.kind = TJsonKind::Number;
        } else if (AText == QLatin1String("true") || AText == QLatin1String("false")) {
            ANode.kind = TJsonKind::Boolean;
        } else {
            ANode.kind = TJsonKind::String;
            ANode.rawValid = false;
        }
        ANode.text = AText;
        return true;
    case TJsonKind::Object:
    case TJsonKind::Array:
        break;
    }
    return false;
}

}  // namespace tb
