#pragma once
// TTbPasswordProperties: the password row of the customer editor. The cell
// never shows the stored value (a set value reads as dots of a fixed
// length), the editor opens empty and an editor left empty keeps the value
// the row had, so a stored hash is neither shown nor replaced by an
// accident of focus.
// Thread: main thread.

#include "platform/grid/EditProperties.h"

namespace tb {

class TTbPasswordProperties : public TTbEditProperties {
public:
    static QString MaskedText();
    QString displayText(const QVariant& AValue) const override;
    QWidget* createEditor(QWidget* AParent) const override;
    void setEditorValue(QWidget* AEditor, const QVariant& AValue) const override;
    QVariant editorValue(QWidget* AEditor) const override;
};

}  // namespace tb
