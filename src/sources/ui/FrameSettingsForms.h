#pragma once
// What the import wizards' frames share when they keep their settings: the
// name=value lines (Booleans as "-1" and "0"), ini Booleans (numbers, 0 for
// false), and the history of a combo box as Base64 of its UTF-16LE lines,
// at most 30 entries, the oldest dropped first. GUI thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QComboBox;

namespace tb {

class TTbIniFile;

inline constexpr int kFrameHistoryMaxCount = 30;

// The value of the first "name=" line (name in any letter case); AFound
// tells whether there was one.
QString FrameListValue(const QStringList& AList, const QString& AName, bool* AFound = nullptr);
QString FrameBoolText(bool AValue);
// "-1", "1" and "true" read true, "0" and "false" false (any case, blanks
// around); anything else gives ADefault.
bool FrameBoolFromText(const QString& AText, bool ADefault);
bool FrameIniBool(
    const TTbIniFile& AIni, const QString& ASection, const QString& AKey, bool ADefault);
void FrameWriteIniBool(TTbIniFile& AIni, const QString& ASection, const QString& AKey, bool AValue);
int FrameIniInteger(
    const TTbIniFile& AIni, const QString& ASection, const QString& AKey, int ADefault);

// The combo's items as one text of lines.
QStringList FrameComboItems(const QComboBox* ABox);
// Adds the combo's trimmed text to its items (no duplicates, no blank
// lines, the oldest dropped beyond kFrameHistoryMaxCount), the text kept.
void FrameAddComboHistory(QComboBox* ABox);
QString FrameHistoryToBase64(const QStringList& AItems);
// The lines of a stored history; false when the text cannot be read.
bool FrameHistoryFromBase64(const QString& ABase64, QStringList& AItems);
// Puts the items into the combo, its text kept.
void FrameSetComboItems(QComboBox* ABox, const QStringList& AItems);

}  // namespace tb
