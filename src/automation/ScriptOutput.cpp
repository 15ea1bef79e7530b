#include "automation/ScriptOutput.h"

#include <array>

namespace tb {

namespace {

constexpr std::array<char, 256> makeEscapes()
{
    std::array<char, 256> t{};
    t[0] = '0';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\''] = '\'';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}
constexpr std::array<char, 256> kEscapes = makeEscapes();

constexpr char kHexDigits[] = "0123456789abcdef";

}  // namespace

TScriptOutput::TScriptOutput(QIODevice* device) : device_(device)
{
    buffer_.reserve(FlushSize + (FlushSize >> 1));
}

TScriptOutput::~TScriptOutput() = default;

void TScriptOutput::line(QByteArrayView text)
{
    buffer_.append(text.data(), text.size());
    buffer_.append("\r\n", 2);
}

void TScriptOutput::flush()
{
    if (buffer_.isEmpty())
        return;
    if (device_->write(buffer_) != buffer_.size())
        throw EBackupError(
            QStringLiteral("Cannot write the backup file: ") + device_->errorString());
    buffer_.clear();
}

void appendEscapedSql(QByteArray& out, const char* data, qsizetype length)
{
    const char* run = data;
    const char* end = data + length;
    for (const char* p = data; p != end; ++p) {
        const char e = kEscapes[static_cast<unsigned char>(*p)];
        if (e == 0)
            continue;
        out.append(run, p - run);
        const char pair[2] = {'\\', e};
        out.append(pair, 2);
        run = p + 1;
    }
    out.append(run, end - run);
}

void appendHexLiteral(QByteArray& out, const char* data, qsizetype length)
{
    if (length == 0) {
        out.append("''", 2);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + 2 + 2 * length);
    char* w = out.data() + at;
    *w++ = '0';
    *w++ = 'x';
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *w++ = kHexDigits[b >> 4];
        *w++ = kHexDigits[b & 15];
    }
}

QByteArray quoteIdentifier(QByteArrayView name)
{
    QByteArray q;
    q.reserve(name.size() + 2);
    q.append('`');
    for (char c : name) {
        q.append(c);
        if (c == '`')
            q.append('`');
    }
    q.append('`');
    return q;
}

QByteArray quoteIdentifier(const QString& name)
{
    return quoteIdentifier(QByteArrayView(name.toUtf8()));
}

qsizetype utf16Length(const char* data, qsizetype length)
{
    // Every byte but a continuation byte starts a character; a four-byte
    // sequence is a surrogate pair in UTF-16.
    qsizetype units = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

TInsertWriter::TInsertWriter(
    TScriptOutput& out, QByteArrayView quotedTable, const QList<TBackupField>& fields)
    : out_(out), fields_(fields)
{
    insertLine_ = QByteArrayLiteral("INSERT INTO ");
    insertLine_.append(quotedTable);
    insertLine_.append(" ( ");
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            insertLine_.append(", ");
        insertLine_.append(quoteIdentifier(QByteArrayView(fields[i].name)));
    }
    insertLine_.append(")\r\nVALUES (");
}

void TInsertWriter::addRow(const TBackupRowReader& row)
{
    QByteArray& buf = out_.buffer();
    if (open_) {
        buf.append(closeAfter_ ? ");\r\n" : "),\r\n", 4);
        if (closeAfter_)
            open_ = false;
    }
    const qsizetype start = buf.size();
    if (!open_) {
        buf.append(insertLine_);
        ++statements_;
        rowsInStatement_ = 0;
        statementSize_ = 0;
    } else {
        buf.append('(');
    }
    bool textSeen = false;
    for (qsizetype c = 0; c < fields_.size(); ++c) {
        if (c > 0)
            buf.append(", ", 2);
        const char* v = row.value(int(c));
        if (v == nullptr) {
            buf.append("NULL", 4);
        } else if (fields_[c].kind == TBackupFieldKind::Binary) {
            appendHexLiteral(buf, v, row.length(int(c)));
        } else {
            buf.append('\'');
            appendEscapedSql(buf, v, row.length(int(c)));
            buf.append('\'');
            textSeen = true;
        }
    }
    const qsizetype bytes = buf.size() - start;
    const qsizetype chars = textSeen ? utf16Length(buf.constData() + start, bytes) : bytes;
    ++rows_;
    ++rowsInStatement_;
    statementSize_ += chars + 4;
    open_ = true;
    closeAfter_ = rowsInStatement_ >= RowsPerStatement || rows_ % RowsPerStatement == 0
        || statementSize_ > StatementChars;
    out_.flushIfFull();
}

void TInsertWriter::finish()
{
    if (open_)
        out_.buffer().append(");\r\n", 4);
    open_ = false;
}

}  // namespace tb
