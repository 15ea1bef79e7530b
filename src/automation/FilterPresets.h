#pragma once
// The table-selection presets of the backup wizard as "settings_brw.ini"
// keeps them: one section per store ("<server>_<database>" with "[" and "]"
// made "(" and ")"), a preset under "<caption>#<position>" or, when its data
// is longer than 1,024 characters, in pieces of 1,024 under
// "<caption>#<position>#<piece>"; the data is the table names each followed
// by "||". Only presets of the user are written. Any thread.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TTbIniFile;

struct TFilterItem {
    QString Caption;
    QString FilterData;  // "name||name||"
    bool IsUserDefined = true;
};

inline constexpr int kFilterPieceLength = 1024;

// "%s_%s" of server and database with square brackets made round.
QString FilterSectionName(const QString& AServer, const QString& ADatabase);
// The data text of names, and the names of a data text.
QString FilterDataOf(const QStringList& ANames);
QStringList FilterNamesOf(const QString& AData);
// The section's presets in key order. A long preset's pieces are joined
// while the next key is exactly "<caption>#<position>#<next piece>".
QList<TFilterItem> LoadFilterPresets(const TTbIniFile& AIni, const QString& ASection);
// Erases the section and writes the user's presets of AItems (a preset's
// position counts the built-in ones before it).
void SaveFilterPresets(TTbIniFile& AIni, const QString& ASection, const QList<TFilterItem>& AItems);
// The characters a preset name may not hold, and the check of one.
const QString& ForbiddenFilterNameCharacters();
bool IsForbiddenFilterNameCharacter(QChar AChar);
// The balloon's body: eight blanks, then the characters joined by ", ".
QString ForbiddenFilterNameText();

}  // namespace tb
