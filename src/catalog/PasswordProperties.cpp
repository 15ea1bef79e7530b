/*
 * Masks a cell's value and edits it through a blank password line edit. setEditorValue parks the
 * cell's value in a dynamic property of the widget and editorValue reads it back from there, so
 * setEditorValue has to run first.
 */
#include "catalog/PasswordProperties.h"

#include <QtWidgets/QLineEdit>

namespace tb {

QString TTbPasswordProperties::MaskedText()
{
    return QString(8, QChar(0x2022));
}

QString TTbPasswordProperties::displayText(const QVariant& AValue) const
{
    return AValue.isNull() || AValue.toString().isEmpty() ? QString() : MaskedText();
}

QWidget* TTbPasswordProperties::createEditor(QWidget* AParent) const
{
    auto* line = new QLineEdit(AParent);
    line->setFrame(false);
    line->setEchoMode(QLineEdit::Password);
    return line;
}

void TTbPasswordProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    auto* line = qobject_cast<QLineEdit*>(AEditor);
    if (!line)
        return;
    line->setProperty("tbStoredValue", AValue);
    line->clear();
}

QVariant TTbPasswordProperties::editorValue(QWidget* AEditor) const
{
    auto* line = qobject_cast<QLineEdit*>(AEditor);
    if (!line)
        return {};
    // Text typed and then deleted also counts as empty, so this editor cannot clear a value.
    if (line->text().isEmpty())
        return line->property("tbStoredValue");
    return line->text();
}

}  // namespace tb
