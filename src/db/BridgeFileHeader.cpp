/*
 * Reads the first lines of a bridge reply into a TRetFileInfoRec. Parse finds the status line,
 * which must be 0, and takes the next line as the info line: without "|" the file follows inline,
 * with "|" it comes in fragments and its name is read as well. On false the error text is set and
 * the record may be partly filled.
 */
#include "db/BridgeFileHeader.h"

#include "foundation/SharedTexts.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tb {

namespace {

// Applied to the reply's bytes before decoding, so a large inline file is not decoded whole.
const int kExaminedChars = 8192;
const int kStatusLineSearch = 11;

// Blanks around the number are allowed; value stays untouched when the text is no integer.
bool readsAsInt(const QString& text, qint64* value = nullptr)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

}  // namespace

bool TRetFileInfoRec::Parse(const QByteArray& reply, QString& error)
{
    Init();
    error.clear();
    QString text = QString::fromUtf8(reply.left(kExaminedChars));
    text.remove(QStringLiteral("{2C6ADA679885438688E6C9329B347146}"));
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(breaks);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() < 2) {
        const QString trimmed = text.trimmed();
        // A reply this short that starts with a brace becomes the error text itself.
        error = trimmed.startsWith(QLatin1Char('{'))
            ? text
            : SharedCV(QStringLiteral("cvEmptyResultset"), QStringLiteral("Empty resultset"));
        return false;
    }
    // Lines that are no integer, or are -1, are passed over: "Notice", "-1", "0" gives status 2.
    // Without a match status stays 0 and the check below refuses the reply.
    int status = 0;
    for (int i = 0; i < qMin<int>(kStatusLineSearch, lines.size()); ++i) {
        qint64 v = 0;
        if (readsAsInt(lines.at(i), &v) && v != -1) {
            status = i;
            break;
        }
    }
    qint64 statusValue = -1;
    // With status 0 the reply needs two line feeds, the second one ending the info line.
    if (!readsAsInt(lines.at(status), &statusValue) || statusValue != 0
        || reply.count('\n') < status + 2 || lines.size() < status + 2) {
        error = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        error.replace(QStringLiteral("<br>"), QStringLiteral("\r\n"));
        return false;
    }
    const QString info = lines.at(status + 1);
    const auto badHeader = [&](const QString& why) {
        error = SharedCV(QStringLiteral("cvIncorrectHeaderData"),
                    QStringLiteral("Incorrect header data"))
            + QStringLiteral("\r\n") + why;
        return false;
    };
    if (!info.contains(QLatin1Char('|'))) {
        qint64 c = 0;
        CompressedAttr = readsAsInt(info, &c) && c == 1;
        // The content starts right after the line feed that ends the info line.
        qsizetype at = -1;
        for (int n = 0; n < status + 2; ++n)
            at = reply.indexOf('\n', at + 1);
        // Example: in "0\n1\nabc" the second line feed is at 3, so the content begins at 4.
        InlineContentOffset = at + 1;
        return true;
    }
    FragmentedScriptArchive = true;
    const QStringList pieces = info.split(QLatin1Char('|'));
    qint64 c = 0;
    // Only an integer other than 1 means uncompressed; a first piece that cannot be read counts as
    // compressed.
    CompressedAttr = !readsAsInt(pieces.at(0), &c) || c == 1;
    qint64 count = 0;
    if (pieces.size() < 2 || !readsAsInt(pieces.at(1), &count))
        return badHeader(QStringLiteral("'%1' is not a valid integer value")
                             .arg(pieces.size() < 2 ? QString() : pieces.at(1)));
    CountFragments = int(count);
    qint64 size = 0;
    // Unlike the fragment count, the size is optional: missing or unreadable gives 0.
    FullArchiveSize = pieces.size() > 2 && readsAsInt(pieces.at(2), &size) ? size : 0;
    DBCharset = pieces.size() > 3 ? pieces.at(3).trimmed().toLower() : QString();
    if (lines.size() < status + 3)
        return badHeader(QStringLiteral("the file name is missing"));
    const QString nameLine = lines.at(status + 2);
    if (nameLine.contains(QLatin1Char('|'))) {
        FragmentedArhiveName = nameLine.section(QLatin1Char('|'), 0, 0);
        FragmentedHashArhiveName = nameLine.section(QLatin1Char('|'), 1);
    } else {
        FragmentedArhiveName = nameLine;
        if (lines.size() > status + 3)
            FragmentedHashArhiveName = lines.at(status + 3);
    }
    if (FragmentedArhiveName.trimmed().isEmpty())
        return badHeader(QStringLiteral("the file name is missing"));
    return true;
}

}  // namespace tb
