/*
 * Places a control widget on a toolbar and turns its settings into storable text and back. Loading
 * decodes the text into name=value lines and hands them to the subclass; saving takes the same
 * path backwards, so encoder and decoder must keep to one format.
 */
#include "ui/DisplayerControlBase.h"

#include "foundation/Base64.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolBar>

#include <exception>

namespace tb {

TDisplayerControlBase::TDisplayerControlBase(QObject* AOwner, QToolBar* ABar, TTbBarManager*)
    : QWidget(ABar), FBar(ABar)
{
    Q_UNUSED(AOwner);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    if (ABar) {
        ABar->setMovable(false);
        ABar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        ABar->addWidget(this);
    }
}

void TDisplayerControlBase::LoadSettingsFromString(const QString& AText)
{
    LoadSettings(DecodeSettingsLines(AText));
}

QString TDisplayerControlBase::SaveSettingsToString() const
{
    return EncodeSettingsLines(SaveSettings());
}

void TDisplayerControlBase::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

QString SettingsLineValue(const QStringList& ALines, const QString& AName)
{
    // The equals sign belongs to the prefix, so asking for "Filter" does not match
    // "FilterName=All". The first match wins, and its value keeps any further equals signs.
    const QString prefix = AName + QLatin1Char('=');
    for (const QString& line : ALines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return {};
}

QString EncodeSettingsLines(const QStringList& ALines)
{
    QString text;
    for (const QString& line : ALines)
        text += line + QStringLiteral("\r\n");
    return EncodeBase64(text);
}

QStringList DecodeSettingsLines(const QString& AText)
{
    if (AText.trimmed().isEmpty())
        return {};
    QString text;
    try {
        text = DecodeBase64(AText.trimmed());
    } catch (const std::exception&) {
        // Undecodable text counts as no settings, the same as blank text.
        return {};
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The closing line break leaves an empty last part: "A=1\r\nB=2\r\n" splits into "A=1", "B=2"
    // and "", and the last is dropped.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace tb
