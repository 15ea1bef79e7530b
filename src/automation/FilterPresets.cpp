/*
 * Turns lists of table names into one text and back, and keeps such texts as named presets in a
 * section of an ini file. SaveFilterPresets and LoadFilterPresets share one key layout, in which
 * "#" parts caption, position and piece, so a change to it has to be made in both. A caption must
 * be free of "#" itself, or its key is taken for a piece on loading.
 */
#include "automation/FilterPresets.h"

#include "foundation/LogFacade.h"
#include "settings/IniFile.h"

namespace tb {

namespace {

const QString kFilterSeparator = QStringLiteral("||");

}  // namespace

QString FilterSectionName(const QString& AServer, const QString& ADatabase)
{
    QString section = QStringLiteral("%1_%2").arg(AServer, ADatabase);
    // An ini section header stands in square brackets, so brackets within the name are replaced:
    // server "[::1]" and database "shop" give "(::1)_shop".
    section.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return section;
}

QString FilterDataOf(const QStringList& ANames)
{
    QString data;
    for (const QString& name : ANames)
        data += name + kFilterSeparator;
    return data;
}

QStringList FilterNamesOf(const QString& AData)
{
    // The separator after the last name leaves an empty part, which is dropped: "a||b||" gives a
    // and b.
    return AData.split(kFilterSeparator, Qt::SkipEmptyParts);
}

QList<TFilterItem> LoadFilterPresets(const TTbIniFile& AIni, const QString& ASection)
{
    QList<TFilterItem> items;
    const QStringList keys = AIni.ReadSection(ASection);
    qsizetype i = 0;
    while (i < keys.size()) {
        const QString key = keys[i];
        try {
            // The stem is the key up to its last "#": "Mine#2" gives "Mine", a whole preset, while
            // "Mine#2#0" gives "Mine#2", whose own "#" marks a piece. A key without "#" gives an
            // empty stem and is the caption itself.
            const QString stem =
                key.left(std::max<qsizetype>(key.lastIndexOf(QLatin1Char('#')), 0));
            TFilterItem item;
            if (!stem.contains(QLatin1Char('#'))) {
                item.Caption = stem.isEmpty() ? key : stem;
                item.FilterData = AIni.ReadString(ASection, key, {});
                ++i;
            } else {
                // Only the pieces of this preset, in their order: a later
                // preset whose key merely contains the stem is one of its own.
                int piece = 0;
                while (i < keys.size()
                    && keys[i] == stem + QLatin1Char('#') + QString::number(piece)) {
                    item.FilterData += AIni.ReadString(ASection, keys[i], {});
                    ++piece;
                    ++i;
                }
                if (piece == 0)
                    ++i;  // a piece out of order: skipped
                item.Caption = stem.left(stem.lastIndexOf(QLatin1Char('#')));
                if (piece == 0)
                    continue;
            }
            item.IsUserDefined = true;
            items.append(item);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TFilterList.LoadFromIniFile(): ValList"));
            // Steps past the key that failed, or the loop would meet it again without end.
            ++i;
        }
    }
    return items;
}

void SaveFilterPresets(TTbIniFile& AIni, const QString& ASection, const QList<TFilterItem>& AItems)
{
    AIni.EraseSection(ASection);
    for (qsizetype position = 0; position < AItems.size(); ++position) {
        const TFilterItem& item = AItems[position];
        if (!item.IsUserDefined)
            continue;
        // The position in the whole list keeps the keys of presets with equal captions apart.
        const QString key = QStringLiteral("%1#%2").arg(item.Caption).arg(position);
        if (item.FilterData.size() <= kFilterPieceLength) {
            AIni.WriteString(ASection, key, item.FilterData);
            continue;
        }
        // 2,500 characters make 2 + 1 = 3 pieces of 1,024, 1,024 and 452; 2,048 also make 3, the
        // last one empty, which adds nothing when joined.
        const qsizetype pieces = item.FilterData.size() / kFilterPieceLength + 1;
        for (qsizetype piece = 0; piece < pieces; ++piece)
            AIni.WriteString(ASection, QStringLiteral("%1#%2").arg(key).arg(piece),
                item.FilterData.mid(piece * kFilterPieceLength, kFilterPieceLength));
    }
}

const QString& ForbiddenFilterNameCharacters()
{
    static const QString characters = QStringLiteral("\\/:*?\"<>|#=");
    return characters;
}

bool IsForbiddenFilterNameCharacter(QChar AChar)
{
    return ForbiddenFilterNameCharacters().contains(AChar);
}

QString ForbiddenFilterNameText()
{
    QStringList parts;
    for (const QChar c : ForbiddenFilterNameCharacters())
        parts.append(QString(c));
    return QString(8, QLatin1Char(' ')) + parts.join(QStringLiteral(", "));
}

}  // namespace tb
