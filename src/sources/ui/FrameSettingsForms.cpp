/*
 * Converts single settings between their stored text and the values or combo items a frame uses.
 * Text that cannot be read as a number or Boolean gives the caller's default, while an unreadable
 * history is reported by a false result. A combo history passes through a TStringList, which
 * applies the duplicate and length rules, and returns to the box with its text kept.
 */
#include "sources/ui/FrameSettingsForms.h"

#include "foundation/Base64.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "settings/IniFile.h"

#include <QtWidgets/QComboBox>

namespace tb {

QString FrameListValue(const QStringList& AList, const QString& AName, bool* AFound)
{
    // The equals sign belongs to the prefix, so asking for "Port" does not match "PortMode=1". The
    // rest of the line is returned as it stands, with later equals signs and blanks.
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : AList)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            if (AFound)
                *AFound = true;
            return line.mid(prefix.size());
        }
    if (AFound)
        *AFound = false;
    return QString();
}

QString FrameBoolText(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

bool FrameBoolFromText(const QString& AText, bool ADefault)
{
    const QString text = AText.trimmed();
    if (text == QLatin1String("-1") || text == QLatin1String("1")
        || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text == QLatin1String("0")
        || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

int FrameIniInteger(
    const TTbIniFile& AIni, const QString& ASection, const QString& AKey, int ADefault)
{
    bool ok = false;
    // An absent key is read as empty text, which fails toInt just as malformed text does, so both
    // give ADefault.
    const int value = AIni.ReadString(ASection, AKey, QString()).trimmed().toInt(&ok);
    return ok ? value : ADefault;
}

bool FrameIniBool(
    const TTbIniFile& AIni, const QString& ASection, const QString& AKey, bool ADefault)
{
    // The number -1 also reads true; a word such as "true" is no number and gives the default.
    return FrameIniInteger(AIni, ASection, AKey, ADefault ? 1 : 0) != 0;
}

void FrameWriteIniBool(TTbIniFile& AIni, const QString& ASection, const QString& AKey, bool AValue)
{
    AIni.WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList FrameComboItems(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

void FrameSetComboItems(QComboBox* ABox, const QStringList& AItems)
{
    // Read before clear(), which also empties the edit text of an editable box. In a fixed list, a
    // text missing from the new items leaves nothing selected.
    const QString text = ABox->currentText();
    const QSignalBlocker block(ABox);
    ABox->clear();
    ABox->addItems(AItems);
    if (ABox->isEditable())
        ABox->setEditText(text);
    else
        ABox->setCurrentIndex(ABox->findText(text));
}

void FrameAddComboHistory(QComboBox* ABox)
{
    TStringList history(FrameComboItems(ABox));
    AddToHistoryList(history, ABox->currentText(), kFrameHistoryMaxCount);
    QStringList items;
    for (int i = 0; i < history.Count(); ++i)
        items << history[i];
    FrameSetComboItems(ABox, items);
}

QString FrameHistoryToBase64(const QStringList& AItems)
{
    return UnicodeToBase64(TStringList(AItems).Text());
}

bool FrameHistoryFromBase64(const QString& ABase64, QStringList& AItems)
{
    try {
        TStringList lines;
        // Decoding comes before AItems is cleared, so an exception from it leaves the caller's
        // list unchanged.
        lines.SetText(Base64ToUnicode(ABase64));
        AItems.clear();
        for (int i = 0; i < lines.Count(); ++i)
            AItems << lines[i];
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace tb
