/*
 * Shows a labelled combo box of charset names and turns the chosen entry into a TFileCharset. The
 * combo's selection is the one state: conversion, preview text, saved configuration and form
 * storage all read or set it. A configuration keeps the entry's text, while form storage keeps its
 * index, so the order of the entries matters to stored forms. Callers with a charset of their own
 * pass it through CorrectCharsetIfAutoDetect, which replaces fcsAuto by the choice made here.
 */
#include "automation/ui/FrameFileCharset.h"

#include "automation/BackupConfigurations.h"
#include "importexport/ui/FrameUseConfigShared.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace tb {

TFrameFileCharset::TFrameFileCharset(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(kCharsetFrameName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("File Charset"), this);
    FCombo = new QComboBox(this);
    FCombo->setObjectName(QStringLiteral("cbCharset"));
    FCombo->addItems(CharsetTexts());
    label->setBuddy(FCombo);
    layout->addWidget(label);
    layout->addWidget(FCombo, 1);
}

TFileCharset TFrameFileCharset::Charset() const
{
    // Index 0 is taken to be the automatic entry and -1 means no selection, so this test relies on
    // that entry staying first in CharsetTexts().
    if (FCombo->currentIndex() <= 0)
        return fcsUtf8;
    return CharsetOfText(FCombo->currentText());
}

QString TFrameFileCharset::CharsetAsString() const
{
    return FCombo->currentIndex() < 0 ? CharsetTexts().first() : FCombo->currentText();
}

void TFrameFileCharset::SetCharsetAsString(const QString& AText)
{
    const int index = FCombo->findText(AText.trimmed(), Qt::MatchFixedString);
    if (index >= 0)
        FCombo->setCurrentIndex(index);
}

void TFrameFileCharset::CharsetValitade()
{
    if (FCombo->currentIndex() < 0)
        FCombo->setCurrentIndex(0);
}

TFileCharset TFrameFileCharset::CorrectCharsetIfAutoDetect(TFileCharset ACharset) const
{
    return ACharset == fcsAuto ? Charset() : ACharset;
}

void TFrameFileCharset::AddToConfigList(TFrameUseConfigShared& AFrame)
{
    // The callbacks hold this frame's pointer, so the frame must outlive their use.
    AFrame.AddStringPropertyToList(
        objectName() + QStringLiteral("_CharsetAsString"),
        [this](const QString& AValue) { SetCharsetAsString(AValue); },
        [this] { return CharsetAsString(); });
}

QString TFrameFileCharset::GetPreviewSettings() const
{
    return QStringLiteral("%1 - [%2]").arg(QStringLiteral("File Charset"), CharsetAsString());
}

void TFrameFileCharset::SaveFormStorage(TFormStorage& AStorage)
{
    AStorage.WriteValue(objectName() + QStringLiteral("_ItemID"), FCombo->currentIndex());
    FLastSavedCharsetItemIndex = FCombo->currentIndex();
}

void TFrameFileCharset::RestoreFormStorage(TFormStorage& AStorage)
{
    const int index = AStorage.ReadInteger(objectName() + QStringLiteral("_ItemID"), 0);
    // A stored index outside the list selects the first entry: with five entries, 7 or -1 becomes
    // 0.
    FCombo->setCurrentIndex(index >= 0 && index < FCombo->count() ? index : 0);
}

}  // namespace tb
