/*
 * Turns the raw text of a remote folder listing into items, one line at a time, and tests names
 * against file masks. ParseFtpListing hands each line that is not blank either to the MLSD reader,
 * or to the Unix reader with the DOS reader as second choice. A reader fills the item it is given
 * and returns false for a line it can't use, which then yields no item. The readers keep nothing
 * between lines, and dates are taken as UTC in all three formats.
 */
#include "transfer/FtpListParser.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

namespace tb {

namespace {

// Gives 1 for "jan" up to 12 for "dec", in any case. An unknown name gives 0, since indexOf
// returns -1; the item's date is then invalid, but the line still counts as parsed.
int ftpListMonth(const QString& name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"),
        QStringLiteral("mar"), QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
        QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"), QStringLiteral("oct"),
        QStringLiteral("nov"), QStringLiteral("dec")};
    return int(months.indexOf(name.toLower())) + 1;
}

bool parseUnixLine(const QString& line, const QDateTime& now, TFTPClientListItem& item)
{
    // The group column is optional. Exactly one blank is taken before the name, so further leading
    // blanks stay part of it.
    static const QRegularExpression re(QStringLiteral(
        R"(^([-dlbcps])([-rwxsStT]{9})[.+@]?\s+\d+\s+\S+\s+(?:\S+\s+)?(\d+)\s+([A-Za-z]{3})\s+(\d{1,2})\s+(\d{1,2}:\d{2}|\d{4})\s(.+)$)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    const QChar kind = m.captured(1).at(0);
    item.PermissionDisplay = m.captured(1) + m.captured(2);
    item.Size = m.captured(3).toLongLong();
    item.SizeAvail = true;
    const int month = ftpListMonth(m.captured(4));
    const int day = m.captured(5).toInt();
    const QString yearOrTime = m.captured(6);
    QDateTime when;
    if (yearOrTime.contains(QLatin1Char(':'))) {
        // "HH" wants two digits, so "9:05" is padded to "09:05".
        const QTime time = QTime::fromString(
            yearOrTime.rightJustified(5, QLatin1Char('0')), QStringLiteral("HH:mm"));
        // With now at 10 January 2024, "Dec 25 13:05" first becomes 25 December 2024, which is
        // later than 12 January, and so moves to 2023. A date up to two days ahead keeps the
        // current year.
        int year = now.date().year();
        when = QDateTime(QDate(year, month, day), time, QTimeZone::utc());
        // No year: the date lies in the last half year, never ahead.
        if (when > now.addDays(2))
            when = QDateTime(QDate(year - 1, month, day), time, QTimeZone::utc());
    } else {
        when = QDateTime(QDate(yearOrTime.toInt(), month, day), QTime(0, 0), QTimeZone::utc());
    }
    item.ModifiedDate = when;
    QString name = m.captured(7);
    switch (kind.unicode()) {
    case 'd':
        item.ItemType = TFTPItemType::ditDirectory;
        break;
    case 'l': {
        item.ItemType = TFTPItemType::ditSymbolicLink;
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow >= 0) {
            item.LocalFileName = name.mid(arrow + 4);  // the link's target
            name = name.left(arrow);
        }
        break;
    }
    case 'b':
        item.ItemType = TFTPItemType::ditBlockDev;
        break;
    case 'c':
        item.ItemType = TFTPItemType::ditCharDev;
        break;
    case 'p':
        item.ItemType = TFTPItemType::ditFIFO;
        break;
    case 's':
        item.ItemType = TFTPItemType::ditSocket;
        break;
    default:
        item.ItemType = TFTPItemType::ditFile;
        break;
    }
    item.FileName = name;
    // The expression demands at least one character, so the name can only be empty after a link
    // was split at its arrow.
    return !name.isEmpty();
}

bool parseDosLine(const QString& line, TFTPClientListItem& item)
{
    // The month comes first: "02-28-24 01:05PM" is 28 February 2024, 13:05. Without an AM/PM mark
    // the hour is taken as it stands.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{2})-(\d{2})-(\d{2}|\d{4})\s+(\d{1,2}):(\d{2})\s*([AaPp][Mm])?\s+(<DIR>|\d+)\s+(.+)$)"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    int year = m.captured(3).toInt();
    // Two-digit years below 70 belong to this century: "69" gives 2069, "70" gives 1970.
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toUpper();
    // 12 PM stays 12 and 12 AM becomes 0; 1 PM becomes 13.
    if (half == QLatin1String("PM") && hour < 12)
        hour += 12;
    if (half == QLatin1String("AM") && hour == 12)
        hour = 0;
    item.ModifiedDate = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
        QTime(hour, m.captured(5).toInt()), QTimeZone::utc());
    if (m.captured(7) == QLatin1String("<DIR>")) {
        item.ItemType = TFTPItemType::ditDirectory;
    } else {
        item.ItemType = TFTPItemType::ditFile;
        item.Size = m.captured(7).toLongLong();
        item.SizeAvail = true;
    }
    item.FileName = m.captured(8);
    return true;
}

// Bits 8 to 0 become three "rwx" groups behind a type letter: "0755" on a folder gives
// "drwxr-xr-x". Higher bits are ignored, and text that is not octal gives an empty string.
QString permissionTextOfMode(const QString& octal, TFTPItemType type)
{
    bool ok = false;
    const uint mode = octal.toUInt(&ok, 8);
    if (!ok)
        return {};
    QString out;
    out += type == TFTPItemType::ditDirectory
        ? QLatin1Char('d')
        : (type == TFTPItemType::ditSymbolicLink ? QLatin1Char('l') : QLatin1Char('-'));
    const char* letters = "rwx";
    for (int i = 8; i >= 0; --i)
        out += (mode & (1u << i)) ? QLatin1Char(letters[(8 - i) % 3]) : QLatin1Char('-');
    return out;
}

bool parseMlsdLine(const QString& line, TFTPClientListItem& item)
{
    // The first blank ends the facts; later ones belong to the name. A line without a blank, or
    // with no facts before it, is refused.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space <= 0)
        return false;
    item.FileName = line.mid(space + 1);
    // Kept until all facts are read, because the permission text needs the item type and the type
    // fact may come after the mode.
    QString mode;
    bool typed = false;
    for (const QString& fact : line.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = fact.section(QLatin1Char('='), 0, 0).toLower();
        const QString value = fact.section(QLatin1Char('='), 1);
        if (key == QLatin1String("type")) {
            typed = true;
            const QString type = value.toLower();
            if (type == QLatin1String("dir") || type == QLatin1String("cdir")
                || type == QLatin1String("pdir"))
                item.ItemType = TFTPItemType::ditDirectory;
            else if (type.contains(QLatin1String("link")))
                item.ItemType = TFTPItemType::ditSymbolicLink;
            else
                item.ItemType = TFTPItemType::ditFile;
            // The listed folder itself and its parent get the usual dot names, whatever name the
            // server sent with them.
            if (type == QLatin1String("cdir"))
                item.FileName = QStringLiteral(".");
            if (type == QLatin1String("pdir"))
                item.FileName = QStringLiteral("..");
        } else if (key == QLatin1String("size")) {
            item.Size = value.toLongLong();
            item.SizeAvail = true;
        } else if (key == QLatin1String("modify")) {
            // Only the first 14 digits count, which drops fractions of a second. setTimeZone keeps
            // the clock reading and relabels it as UTC, where the parsed value would otherwise
            // mean local time.
            QDateTime when =
                QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
            when.setTimeZone(QTimeZone::utc());
            item.ModifiedDate = when;
        } else if (key == QLatin1String("unix.mode")) {
            mode = value;
        }
    }
    if (!mode.isEmpty())
        item.PermissionDisplay = permissionTextOfMode(mode, item.ItemType);
    return typed && !item.FileName.isEmpty();
}

}  // namespace

TFTPClientListItems ParseFtpListing(const QByteArray& AData, bool AMlsd, const QDateTime& ANow)
{
    TFTPClientListItems out;
    const QDateTime now = ANow.toUTC();
    for (const QByteArray& raw : AData.split('\n')) {
        QString line = QString::fromUtf8(raw);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        TFTPClientListItem item;
        item.Data = line;
        // The fallback can't mix two formats in one item: the Unix reader writes to it only after
        // a match, and such a line starts with a type letter or dash, never with the digit the DOS
        // form needs.
        const bool parsed = AMlsd ? parseMlsdLine(line, item)
                                  : (parseUnixLine(line, now, item) || parseDosLine(line, item));
        if (parsed)
            out.append(item);
    }
    return out;
}

bool MatchesFtpMask(const QString& AName, const QString& AMask)
{
    const QString mask = AMask.trimmed();
    // "*.*" must be caught here: as a plain wildcard it would miss names without a dot.
    if (mask.isEmpty() || mask == QLatin1String("*") || mask == QLatin1String("*.*"))
        return true;
    // The converted expression is anchored, so the whole name must match: "*.jpg" takes "A.JPG"
    // but not "a.jpg.bak".
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(mask),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(AName).hasMatch();
}

}  // namespace tb
