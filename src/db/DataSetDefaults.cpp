/*
 * Supplies values for required fields that are still empty and keeps a dataset's position over
 * nested updates. A field first gets the value of its default expression, for which the date
 * parsers read date texts, and falls back to a fixed value for its type. Positions sit in one
 * static map keyed by dataset address; a counter there makes only the outermost restore move the
 * cursor. Each BeginDataSetUpdate therefore needs its EndDataSetUpdate, or the entry and the
 * disabled controls stay behind.
 */
#include "db/DataSetDefaults.h"

#include "foundation/Log.h"

#include <QtCore/QTimeZone>

#include <map>

namespace tb {

namespace {

// UTC has no daylight-saving gaps, so midnight exists on every valid day.
QDateTime AtMidnight(const QDate& ADate)
{
    return ADate.isValid() ? QDateTime(ADate, QTime(0, 0), QTimeZone::utc()) : QDateTime();
}

int NumberAt(const QString& AText, int APos, int ALen)  // 1-based; 0 when not a number
{
    bool ok = false;
    // APos counts from 1: position 6, length 2 of "2024-03-15" reads "03" and gives 3.
    const int n = AText.mid(APos - 1, ALen).toInt(&ok);
    return ok ? n : 0;
}

// An empty text counts as missing only in a memo; in a plain string field it is accepted as a
// value.
bool NeedsValue(const TDataField& AField)
{
    if (!AField.required())
        return false;
    if (AField.isNull())
        return true;
    return AField.isMemoType() && AField.asString().isEmpty();
}

struct TSaveBookMark {
    // Saves beyond the first one, so 0 means a single save is held.
    int Counter = 0;
    qsizetype BookMark = -1;
};

std::map<const TDataSet*, TSaveBookMark>& Bookmarks()
{
    // The key is an address, so an entry has to be removed before its dataset is destroyed.
    static std::map<const TDataSet*, TSaveBookMark> registry;
    return registry;
}

}  // namespace

QDateTime ParseSQLDateTime(const QString& AText)
{
    QString rest = AText;
    QDate date;
    bool hasDate = false;
    if (AText.size() >= 10) {
        const int y = NumberAt(AText, 1, 4), m = NumberAt(AText, 6, 2), d = NumberAt(AText, 9, 2);
        if (y && m && d && QDate::isValid(y, m, d)) {
            date = QDate(y, m, d);
            hasDate = true;
        }
        // Character 11, the separator, is skipped: "2024-03-15 10:20:30" leaves "10:20:30". This
        // happens even when the date was not valid.
        rest = AText.mid(11, 8);
    }
    QTime time;
    if (rest.size() > 7) {
        const QTime t(NumberAt(rest, 1, 2), NumberAt(rest, 4, 2), NumberAt(rest, 7, 2));
        if (t.isValid())
            time = t;
    }
    if (hasDate)
        return QDateTime(date, time.isValid() ? time : QTime(0, 0), QTimeZone::utc());
    if (time.isValid() && AText.size() >= 8 && AText.size() <= 9)
        return QDateTime(QDate(1899, 12, 30), time, QTimeZone::utc());  // a time of day alone
    return {};
}

QDateTime ParseDefaultDateTime(const QString& AText)
{
    const QString t = AText.trimmed();
    // The length is tested first so that both at() calls stay in range. A text of this shape is
    // settled here and does not reach the scan below, even when its date is invalid.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        const QDateTime dt = ParseSQLDateTime(t);
        return dt.isValid() && dt.date() != QDate(1899, 12, 30) ? AtMidnight(dt.date())
                                                                : QDateTime();
    }
    int parts[3] = {0, 0, 0};
    int found = 0;
    qsizetype i = 0;
    const auto isSep = [](QChar c) { return c == u'-' || c == u'/' || c == u'\\'; };
    // "2024/3/5" gives the runs 2024, 3 and 5. Several separators in a row count as one, and
    // whatever follows the third run is ignored.
    while (found < 3 && i < t.size()) {
        const qsizetype start = i;
        while (i < t.size() && t.at(i).isDigit())
            ++i;
        if (i == start)
            break;
        // A run too long for an int reads as 0, which the date check below rejects.
        parts[found++] = t.mid(start, i - start).toInt();
        if (found < 3) {
            const qsizetype sep = i;
            while (i < t.size() && isSep(t.at(i)))
                ++i;
            // Without a separator the scan stops short of three runs: "2024.3.5" ends with one and
            // gives an invalid result.
            if (i == sep)
                break;
        }
    }
    if (found == 3 && QDate::isValid(parts[0], parts[1], parts[2]))
        return AtMidnight(QDate(parts[0], parts[1], parts[2]));
    return {};
}

QVariant GetFieldDefaultExpressionValue(const TDataField& AField)
{
    const QString text = AField.defaultExpression();
    // An unreadable date comes back as an invalid QDateTime and does not throw, unlike a bad
    // number below.
    if (AField.isDateTimeType())
        return ParseDefaultDateTime(text);
    if (AField.dataType() == ftFloat || AField.dataType() == ftCurrency) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (!ok)
            throw TDataSetError(
                QStringLiteral("'%1' is not a valid floating point value").arg(text));
        return d;
    }
    return text;
}

void SetFieldTypeDefault(TDataField& AField)
{
    switch (AField.dataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
    case ftFmtMemo:
        AField.setValue(QStringLiteral(""));
        break;
    case ftBlob:
        AField.setValue(QByteArray(""));
        break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        AField.setValue(0);
        break;
    case ftBoolean:
        AField.setValue(false);
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        AField.setValue(0.0);
        break;
    case ftDate:
        AField.setValue(QDate(100, 1, 1));
        break;
    case ftTime:
        AField.setValue(QTime(0, 0));
        break;
    case ftDateTime:
        AField.setValue(QDateTime(QDate(100, 1, 1), QTime(0, 0), QTimeZone::utc()));
        break;
    // A field of an unlisted type stays Null.
    default:
        break;
    }
}

void SetFieldDefault(TDataField* AField)
{
    if (!AField)
        return;
    if (AField->isNull() && AField->required() && !AField->defaultExpression().isEmpty()) {
        try {
            AField->setValue(GetFieldDefaultExpressionValue(*AField));
        } catch (const std::exception&) {
            // the type's default below
        }
    }
    // Tested again because the expression may have thrown or left the field Null.
    if (AField->isNull() && AField->required()) {
        SetFieldTypeDefault(*AField);
    } else if (AField->required() && AField->isMemoType()) {
        const QString v = AField->asString();
        // A memo holding just one NUL character is treated as empty too.
        if (v.isEmpty() || v == QString(QChar(0)))
            SetFieldTypeDefault(*AField);
    }
}

void FillRequiredFieldDefaults(TDataSet& ADataSet)
{
    for (int i = 0; i < ADataSet.dataFieldCount(); ++i) {
        TDataField& f = ADataSet.field(i);
        if (!NeedsValue(f))
            continue;
        // The expression is tried here as well because SetFieldDefault uses it only for Null
        // fields; a required memo with an empty text would miss it.
        if (!f.defaultExpression().isEmpty()) {
            try {
                f.setValue(GetFieldDefaultExpressionValue(f));
                continue;
            } catch (const std::exception&) {
                // SetFieldDefault below
            }
        }
        SetFieldDefault(&f);
    }
}

bool ForcePostDataSet(TDataSet& ADataSet, bool ACancel)
{
    if (ADataSet.state() != dsEdit && ADataSet.state() != dsInsert)
        return false;
    try {
        ADataSet.post();
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()), QStringLiteral("ForcePostDataSet"));
        // The bare throw passes the original exception on. After a cancel the result is still
        // true: it says that an edit was ended, not that it was stored.
        if (!ACancel)
            throw;
        ADataSet.cancel();
    }
    return true;
}

void SaveDataSetBookmark(TDataSet& ADataSet)
{
    auto& reg = Bookmarks();
    const auto it = reg.find(&ADataSet);
    if (it != reg.end()) {
        // A nested save keeps the first position and only counts.
        ++it->second.Counter;
        return;
    }
    reg[&ADataSet].BookMark = ADataSet.recNo();
}

void RestoreDataSetBookmark(TDataSet& ADataSet, bool ARemove)
{
    auto& reg = Bookmarks();
    const auto it = reg.find(&ADataSet);
    if (it == reg.end())
        return;
    // After three saves the counter is 2: two restores bring it to 0 and the third moves the
    // cursor.
    if (it->second.Counter > 0) {
        --it->second.Counter;
        return;
    }
    const qsizetype saved = it->second.BookMark;
    // With fewer rows than before, the cursor stays where it is.
    if (ADataSet.isOpen() && saved > 0 && ADataSet.recordCount() >= saved) {
        try {
            ADataSet.setRecNo(saved);
        } catch (const std::exception&) {
            // the position is only a convenience
        }
    }
    // A kept entry allows another restore to the same place, but the next save then only counts
    // and records no new position.
    if (ARemove)
        reg.erase(it);
}

void BeginDataSetUpdate(TDataSet& ADataSet, bool AGoFirst)
{
    // Saved before first() moves the cursor. For a closed dataset nothing is saved, and the
    // matching restore finds no entry.
    if (ADataSet.isOpen())
        SaveDataSetBookmark(ADataSet);
    ADataSet.disableControls();
    if (AGoFirst && ADataSet.isOpen())
        ADataSet.first();
}

void EndDataSetUpdate(TDataSet& ADataSet)
{
    // The cursor goes back while the controls are still disabled, so they do not follow the jump.
    RestoreDataSetBookmark(ADataSet, true);
    ADataSet.enableControls();
}

int DataSetBookmarksHeld()
{
    // Counts datasets, not saves: three nested saves on one dataset give 1.
    return static_cast<int>(Bookmarks().size());
}

}  // namespace tb
