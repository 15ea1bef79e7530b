/*
 * Turns a stored key into a caption the user picks from, and back. Items() reads the key and
 * caption pairs afresh on each call: displayText() searches them for a cell's text, while
 * createEditor() copies them into a combo, so an editor already made does not follow later changes
 * of the list. setEditorValue() and editorValue() carry the key in and out as item data. Inside
 * the combo, typed characters pass through Locate(), with FLocateText holding the text so far. The
 * set-up functions at the end fill the properties these steps read.
 */
#include "platform/grid/LookupComboBox.h"

#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/VerticalGrid.h"

#include <QtCore/QFile>
#include <QtGui/QKeyEvent>

namespace tb {

namespace {

// Finds the field by name, then its position by comparing addresses, as rows are read by index. A
// closed data set or an unknown name gives -1.
int lookupFieldIndex(const TDataSet& data, const QString& name)
{
    const TDataField* field = data.isOpen() ? data.findField(name.trimmed()) : nullptr;
    for (int i = 0; field && i < data.fieldCount(); ++i) {
        if (&data.field(i) == field)
            return i;
    }
    return -1;
}

// Keys are compared as text, so an integer 5 matches a stored "5" but not "05". Null matches
// nothing, not even another Null.
bool sameLookupKey(const QVariant& a, const QVariant& b)
{
    return !a.isNull() && !b.isNull() && a.toString() == b.toString();
}

}  // namespace

TTbLookupComboBox::TTbLookupComboBox(QWidget* AParent) : QComboBox(AParent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

// Adding to an empty combo makes Qt choose the first item, so SetEditValue() has to follow; until
// then EditValue() returns the first item's key.
void TTbLookupComboBox::SetItems(const QList<TLookupItem>& AItems)
{
    clear();
    for (const TLookupItem& item : AItems)
        addItem(item.Text, item.Key);
}

int TTbLookupComboBox::indexOfKey(const QVariant& AKey) const
{
    for (int i = 0; i < count(); ++i) {
        if (sameLookupKey(itemData(i), AKey))
            return i;
    }
    return -1;
}

QVariant TTbLookupComboBox::EditValue() const
{
    return currentIndex() >= 0 ? currentData() : QVariant();
}

// A key the list lacks leaves nothing chosen, and EditValue() is then Null, though
// PreviousEditValue() still returns the key.
void TTbLookupComboBox::SetEditValue(const QVariant& AKey)
{
    FPreviousEditValue = AKey;
    FLocateText.clear();
    setCurrentIndex(indexOfKey(AKey));
}

void TTbLookupComboBox::showPopup()
{
    if (FAllowDropDown)
        QComboBox::showPopup();
}

void TTbLookupComboBox::SetOnLocate(TLocateEvent AHandler)
{
    FOnLocate = std::move(AHandler);
    if (FOnLocate) {
        const QString text = FLastLocateText;
        // Cleared before the call, so a handler that sets another one from inside does not hand
        // the same text on again.
        FLastLocateText.clear();
        FOnLocate(text);
    }
}

// The search starts at the first item each time. With "Berlin", "Bern" and "Bonn", "Ber" chooses
// index 0, "Bern" index 1, and "Berx" returns false with the choice and the text kept.
bool TTbLookupComboBox::Locate(const QString& AText)
{
    int found = -1;
    for (int i = 0; i < count() && found < 0; ++i) {
        if (itemText(i).startsWith(AText, Qt::CaseInsensitive))
            found = i;
    }
    // Every item begins with an empty text, so without this test it would choose the first one.
    if (found < 0 || AText.isEmpty())
        return false;
    // Both texts are stored before the index changes, so slots run by that change already read the
    // new LocateText().
    FLocateText = AText;
    FLastLocateText = AText;
    setCurrentIndex(found);
    if (FOnLocate)
        FOnLocate(AText);
    return true;
}

void TTbLookupComboBox::keyPressEvent(QKeyEvent* AEvent)
{
    // Shift is left out so that capitals count as typing; with Ctrl or Alt held the key goes to
    // the base class.
    const Qt::KeyboardModifiers modifiers = AEvent->modifiers() & ~Qt::ShiftModifier;
    const QString text = AEvent->text();
    if (AEvent->key() == Qt::Key_Escape) {
        setCurrentIndex(indexOfKey(FPreviousEditValue));
        FLocateText.clear();
        QComboBox::keyPressEvent(AEvent);
        return;
    }
    if (AEvent->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) {
        // The text typed so far, one key shorter; the choice of that text.
        if (!FLocateText.isEmpty()) {
            FLocateText.chop(1);
            // Taking back the last character leaves the choice as it is: "Be" to "B" locates
            // again, "B" to nothing does not.
            if (!FLocateText.isEmpty())
                Locate(FLocateText);
        }
        AEvent->accept();
        return;
    }
    // Enter and Tab carry control characters as text and fall through here. A space is printable,
    // so it extends the typed text and does not reach the base class.
    if (!text.isEmpty() && text.at(0).isPrint() && modifiers == Qt::NoModifier) {
        // A key that makes a text no item begins with is refused.
        Locate(FLocateText + text);
        AEvent->accept();
        return;
    }
    // A choice by the arrows or the list starts the typed text afresh.
    FLocateText.clear();
    QComboBox::keyPressEvent(AEvent);
}

void TTbLookupComboBox::focusOutEvent(QFocusEvent* AEvent)
{
    FLocateText.clear();
    QComboBox::focusOutEvent(AEvent);
}

TTbLookupComboBoxProperties::TTbLookupComboBoxProperties()
    : FTbPopupProperties(std::make_unique<TTbPopupProperties>())
{
}

// Rows come in data set order. A closed source, or one without either field, gives an empty list;
// LookupItems() is asked only when no source is set.
QList<TLookupItem> TTbLookupComboBoxProperties::Items() const
{
    if (!FListSource)
        return LookupItems();
    QList<TLookupItem> items;
    const int key = lookupFieldIndex(*FListSource, LookupKeyField());
    const int list = lookupFieldIndex(*FListSource, LookupListField());
    if (key < 0 || list < 0)
        return items;
    for (qsizetype row = 0; row < FListSource->recordCount(); ++row)
        items.append({FListSource->valueAt(row, key), FListSource->displayTextAt(row, list)});
    return items;
}

QString TTbLookupComboBoxProperties::LookupKeyField() const
{
    return KeyFieldNames.section(QLatin1Char(';'), 0, 0).trimmed();
}

QString TTbLookupComboBoxProperties::LookupListField() const
{
    return ListFieldNames.section(QLatin1Char(';'), 0, 0).trimmed();
}

// Reads the whole list for one value, so the cost grows with its rows. Of duplicate keys the first
// wins; an unknown key shows as empty text.
QString TTbLookupComboBoxProperties::displayText(const QVariant& AValue) const
{
    for (const TLookupItem& item : Items()) {
        if (sameLookupKey(item.Key, AValue))
            return item.Text;
    }
    return {};
}

QWidget* TTbLookupComboBoxProperties::createEditor(QWidget* AParent) const
{
    auto* combo = new TTbLookupComboBox(AParent);
    combo->SetAllowDropDown(AllowDropDown);
    try {
        // Items() finishes before SetItems() starts, so a source that throws leaves a usable combo
        // without items.
        combo->SetItems(Items());
    } catch (const std::exception&) {
        // An empty list: the value cannot be changed until the source reads.
    }
    return combo;
}

void TTbLookupComboBoxProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    // Tested first because a lookup combo is a QComboBox too, and only SetEditValue() records the
    // value Escape brings back.
    if (auto* lookup = qobject_cast<TTbLookupComboBox*>(AEditor)) {
        lookup->SetEditValue(AValue);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(AEditor)) {
        int found = -1;
        for (int i = 0; i < combo->count() && found < 0; ++i) {
            if (sameLookupKey(combo->itemData(i), AValue))
                found = i;
        }
        combo->setCurrentIndex(found);
    }
}

QVariant TTbLookupComboBoxProperties::editorValue(QWidget* AEditor) const
{
    auto* combo = qobject_cast<QComboBox*>(AEditor);
    return combo && combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
}

void SetupLookupComboProperties(
    TTbLookupComboBoxProperties& AProperties, const TTbLookUpInfo& AInfo)
{
    AProperties.DropDownOnActivate = true;
    AProperties.PostImmediately = true;
    AProperties.FixedList = true;
    AProperties.DropDownOnKeyPress = true;
    AProperties.ShowListHeader = false;
    // Only the pointer is kept, so the data set must outlive these properties or be replaced
    // through SetListSource().
    AProperties.SetListSource(AInfo.DataSource);
    AProperties.KeyFieldNames = AInfo.KeyFieldNames;
    AProperties.ListFieldNames = AInfo.ListFieldNames;
    TTbPopupProperties& popup = AProperties.TbPopupProperties();
    // Emptied first, so setting up the same properties again does not double the buttons.
    popup.Clear();
    popup.SetSizeable(true);
    for (const TTbLookUpButtonInfo& info : AInfo.Buttons) {
        auto button = std::make_unique<TTbPopupButton>();
        button->SetCaption(info.Caption);
        button->SetOnClick(info.OnClick);
        if (!info.GlyphName.trimmed().isEmpty()) {
            QPixmap glyph;
            // A picture that cannot be loaded leaves the button with its caption alone.
            if (glyph.load(QStringLiteral(":/rcdata/") + info.GlyphName.trimmed()))
                button->SetGlyph(glyph);
        }
        popup.Add(std::move(button));
    }
}

bool SetupEditorRowLookup(TTbVerticalGrid& AGrid, TVGRow& ARow, const TTbLookUpInfo& AInfo)
{
    if (ARow.IsCategory())
        return false;
    // Must come before the cast below, which is unchecked and relies on the row now holding
    // properties of this class.
    AGrid.SetRowEditProperties(&ARow, EditPropertiesClass<TTbLookupComboBoxProperties>());
    SetupLookupComboProperties(
        *static_cast<TTbLookupComboBoxProperties*>(ARow.Properties()), AInfo);
    AGrid.RefreshValues();
    return true;
}

// Nothing is refreshed here, unlike in SetupEditorRowLookup(). A null source makes the list come
// from LookupItems() again.
bool SetEditorRowLookupSource(TVGRow& ARow, TDataSet* ASource)
{
    auto* lookup = dynamic_cast<TTbLookupComboBoxProperties*>(ARow.Properties());
    if (!lookup)
        return false;
    lookup->SetListSource(ASource);
    return true;
}

bool SetColumnLookupSource(TTbGridColumn& AColumn, TDataSet* ASource)
{
    auto* lookup = dynamic_cast<TTbLookupComboBoxProperties*>(AColumn.properties());
    if (!lookup)
        return false;
    lookup->SetListSource(ASource);
    return true;
}

}  // namespace tb
