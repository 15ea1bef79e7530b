/*
 * Edits choice cells and the date and time cells of product options in place. The classes share
 * one path: displayText turns the stored value into the shown text, createEditor builds the
 * widget, setEditorValue loads the cell's value into it and editorValue reads the result back. The
 * items live in the properties object and are copied into the widget when it is created, so they
 * have to be added before that. In the radio and check groups a button and its item are matched by
 * index alone. The date and time editors give back text in a fixed form, not typed values.
 */
#include "ui/OcEditProperties.h"

#include "app/SharedIcons.h"
#include "model/OptionTypes.h"
#include "shopmodel/ProductOptionsInfo.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The storefront's forms of an option's date and time.
const QString kOcOptionDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kOcOptionTimeFormat = QStringLiteral("HH:mm");
const QString kOcOptionDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// The buttons of a group editor, in item order.
template <class TButton> QList<TButton*> OcGroupButtons(QWidget* AEditor)
{
    // Qt lists children in the order they were added, so button i belongs to item i as long as the
    // buttons are created in item order. A null editor gives an empty list, and the callers' loops
    // then do nothing.
    return AEditor ? AEditor->findChildren<TButton*>(Qt::FindDirectChildrenOnly)
                   : QList<TButton*>();
}

// The box keeps the focus while its buttons are clicked: the grid closes
// an editor when the focus leaves it, and a focused button inside would
// count as that.
QWidget* OcGroupBox(QWidget* AParent)
{
    auto* box = new QWidget(AParent);
    box->setFocusPolicy(Qt::StrongFocus);
    // A click beside a button's text stays in the editor, not a click on
    // the row under it.
    box->setAttribute(Qt::WA_NoMousePropagation);
    // A child widget does not paint its own background by default, so the cell's drawing would
    // show through between the buttons.
    box->setAutoFillBackground(true);
    box->setProperty(kEditorKeepsHeight, true);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(0);
    return box;
}

// The date or time editor made by a base class, shown in that form.
QWidget* OcOptionEditorShowing(QWidget* AEditor, const QString& AFormat)
{
    // QDateEdit and QTimeEdit derive from QDateTimeEdit, so one cast serves the date, time and
    // date-time editors. Another kind of widget is returned as it came.
    if (auto* edit = qobject_cast<QDateTimeEdit*>(AEditor))
        edit->setDisplayFormat(AFormat);
    return AEditor;
}

// What a date or time editor holds, in that form.
QVariant OcOptionEditorText(QWidget* AEditor, const QString& AFormat)
{
    auto* edit = qobject_cast<QDateTimeEdit*>(AEditor);
    return edit ? QVariant(edit->dateTime().toString(AFormat)) : QVariant();
}

// Takes a typed date-time as it is and otherwise tries the text forms from the longest to the
// shortest. "2011-02-20 22:25" fails the form with seconds and matches the next one; "2011-02-20"
// fails both and becomes 00:00 of that day. Because the last step looks at the first ten
// characters only, a good date followed by an unreadable time also gives the start of that day.
// Null or other text gives an invalid QDateTime, which callers must test for.
QDateTime OcOptionDateTimeOf(const QVariant& AValue)
{
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    const QString text = AValue.toString().trimmed();
    for (const QString& format : {QStringLiteral("yyyy-MM-dd HH:mm:ss"), kOcOptionDateTimeFormat}) {
        const QDateTime at = QDateTime::fromString(text, format);
        if (at.isValid())
            return at;
    }
    const QDate day = QDate::fromString(text.left(10), kOcOptionDateFormat);
    return day.isValid() ? day.startOfDay() : QDateTime();
}

// Accepts a typed time, then text with seconds, then text without: "22:25:00" and "22:25" give the
// same time. Text in neither form gives an invalid QTime.
QTime OcOptionTimeOf(const QVariant& AValue)
{
    if (AValue.typeId() == QMetaType::QTime)
        return AValue.toTime();
    const QString text = AValue.toString().trimmed();
    const QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return time.isValid() ? time : QTime::fromString(text, kOcOptionTimeFormat);
}

}  // namespace

// --- image combo box -----------------------------------------------------------------------

void TTbImageComboBoxProperties::AddItem(
    const QString& AValue, const QString& ADescription, const QIcon& AImage)
{
    FItems.append({AValue, ADescription, AImage});
}

int TTbImageComboBoxProperties::IndexOfValue(const QVariant& AValue) const
{
    // A null would turn into an empty string below and match an item whose value is empty, so it
    // is turned away first.
    if (AValue.isNull())
        return -1;
    const QString value = AValue.toString();
    for (qsizetype i = 0; i < FItems.size(); ++i)
        if (FItems.at(i).Value == value)
            return int(i);
    return -1;
}

QString TTbImageComboBoxProperties::displayText(const QVariant& AValue) const
{
    const int index = IndexOfValue(AValue);
    // A value without an item falls back to the base class's text, so the cell still shows what it
    // holds.
    return index >= 0 ? FItems.at(index).Description : TTbEditProperties::displayText(AValue);
}

QWidget* TTbImageComboBoxProperties::createEditor(QWidget* AParent) const
{
    auto* combo = new QComboBox(AParent);
    // The value travels as the item's user data, which is where editorValue finds it through
    // currentData.
    for (const TItem& item : FItems)
        combo->addItem(item.Image, item.Description, item.Value);
    combo->setFrame(false);
    return combo;
}

void TTbImageComboBoxProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    // For a null or unknown value the index is -1, which leaves the combo with no selection;
    // editorValue then answers with an invalid variant instead of the first item's value.
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
        combo->setCurrentIndex(IndexOfValue(AValue));
}

QVariant TTbImageComboBoxProperties::editorValue(QWidget* AEditor) const
{
    auto* combo = qobject_cast<QComboBox*>(AEditor);
    return combo && combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
}

// --- radio group ---------------------------------------------------------------------------

void TTbRadioGroupProperties::AddItem(const QString& AValue, const QString& ACaption)
{
    FItems.append({AValue, ACaption});
}

QString TTbRadioGroupProperties::displayText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return {};
    for (const TItem& item : FItems)
        if (item.Value == AValue.toString())
            return item.Caption;
    return TTbEditProperties::displayText(AValue);
}

QWidget* TTbRadioGroupProperties::createEditor(QWidget* AParent) const
{
    // The buttons must be direct children of the box and be added in FItems order, since nothing
    // else links a button to its item. Another QRadioButton placed directly in the box would shift
    // the indexes.
    QWidget* box = OcGroupBox(AParent);
    for (const TItem& item : FItems) {
        auto* button = new QRadioButton(item.Caption, box);
        button->setFocusPolicy(Qt::NoFocus);
        box->layout()->addWidget(button);
    }
    return box;
}

void TTbRadioGroupProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    const QList<QRadioButton*> buttons = OcGroupButtons<QRadioButton>(AEditor);
    // Null is compared as an empty text here, so it checks an item whose value is empty, if there
    // is one. A value that matches no item leaves the whole group clear.
    const QString value = AValue.isNull() ? QString() : AValue.toString();
    for (qsizetype i = 0; i < buttons.size() && i < FItems.size(); ++i) {
        // Without exclusivity a button can be cleared again.
        buttons.at(i)->setAutoExclusive(false);
        buttons.at(i)->setChecked(FItems.at(i).Value == value);
        // Exclusivity has to come back on before the user clicks, or several buttons could stay
        // checked together.
        buttons.at(i)->setAutoExclusive(true);
    }
}

QVariant TTbRadioGroupProperties::editorValue(QWidget* AEditor) const
{
    const QList<QRadioButton*> buttons = OcGroupButtons<QRadioButton>(AEditor);
    for (qsizetype i = 0; i < buttons.size() && i < FItems.size(); ++i)
        if (buttons.at(i)->isChecked())
            return FItems.at(i).Value;
    // With nothing checked the result is a variant holding an empty text, unlike the image combo
    // box, which gives an invalid variant.
    return QString();
}

// --- check group ---------------------------------------------------------------------------

void TOcEditPropertiesCheckGroup::AddItem(const QString& AValue, const QString& ADescription)
{
    // Captions and values are parallel lists, so both must grow together: a state's index, found
    // through the values, picks the caption in displayText and the check box in the editor.
    FCaptions.append(ADescription);
    FEditValues.append(AValue);
}

QString TOcEditPropertiesCheckGroup::ValueOfStates(const QList<bool>& AChecked) const
{
    return CheckGroupStatesToValue(FEditValues, AChecked, FDelimiter);
}

QList<bool> TOcEditPropertiesCheckGroup::StatesOfValue(const QVariant& AValue) const
{
    return CheckGroupValueToStates(FEditValues, AValue, FDelimiter);
}

QString TOcEditPropertiesCheckGroup::displayText(const QVariant& AValue) const
{
    // The cell's value is first mapped to one state per item, so the captions come out in item
    // order. With items 11, 12 and 13, the value "11,13" shows the first and third captions.
    const QList<bool> states = StatesOfValue(AValue);
    QStringList checked;
    for (qsizetype i = 0; i < states.size(); ++i)
        if (states.at(i))
            checked.append(FCaptions.at(i));
    return checked.join(QStringLiteral(", "));
}

QWidget* TOcEditPropertiesCheckGroup::createEditor(QWidget* AParent) const
{
    QWidget* box = OcGroupBox(AParent);
    for (const QString& caption : FCaptions) {
        auto* check = new QCheckBox(caption, box);
        check->setFocusPolicy(Qt::NoFocus);
        box->layout()->addWidget(check);
    }
    return box;
}

void TOcEditPropertiesCheckGroup::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    const QList<bool> states = StatesOfValue(AValue);
    const QList<QCheckBox*> checks = OcGroupButtons<QCheckBox>(AEditor);
    // Boxes of unchecked items are cleared here too, so an editor that is loaded again keeps
    // nothing of the earlier value.
    for (qsizetype i = 0; i < checks.size() && i < states.size(); ++i)
        checks.at(i)->setChecked(states.at(i));
}

QVariant TOcEditPropertiesCheckGroup::editorValue(QWidget* AEditor) const
{
    QList<bool> states;
    for (const QCheckBox* check : OcGroupButtons<QCheckBox>(AEditor))
        states.append(check->isChecked());
    // The states go in by item index, the order in which the boxes were created, so first and
    // third checked out of 11, 12 and 13 gives "11,13".
    return ValueOfStates(states);
}

// --- option dates and times ----------------------------------------------------------------

QVariant TOcEditPropertiesOptionDate::editorValue(QWidget* AEditor) const
{
    // Only reading back differs from the base date cell: the base class makes and fills the
    // editor, and the result leaves as text such as "2011-02-20".
    return OcOptionEditorText(AEditor, kOcOptionDateFormat);
}

QString TOcEditPropertiesOptionDateTime::displayText(const QVariant& AValue) const
{
    const QDateTime at = OcOptionDateTimeOf(AValue);
    // Text that cannot be read as a date shows as an empty cell, not as the raw text. Seconds are
    // dropped: "2011-02-20 22:25:40" shows as "2011-02-20 22:25".
    return at.isValid() ? at.toString(kOcOptionDateTimeFormat) : QString();
}

QWidget* TOcEditPropertiesOptionDateTime::createEditor(QWidget* AParent) const
{
    return OcOptionEditorShowing(
        TTbDateTimeEditProperties::createEditor(AParent), kOcOptionDateTimeFormat);
}

void TOcEditPropertiesOptionDateTime::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(AEditor);
    if (!edit)
        return;
    const QDateTime at = OcOptionDateTimeOf(AValue);
    // A QDateTimeEdit has no empty state, so a cell without a readable date starts at today,
    // 00:00.
    edit->setDateTime(at.isValid() ? at : QDate::currentDate().startOfDay());
}

QVariant TOcEditPropertiesOptionDateTime::editorValue(QWidget* AEditor) const
{
    return OcOptionEditorText(AEditor, kOcOptionDateTimeFormat);
}

QString TOcEditPropertiesOptionTime::displayText(const QVariant& AValue) const
{
    const QTime time = OcOptionTimeOf(AValue);
    return time.isValid() ? time.toString(kOcOptionTimeFormat) : QString();
}

QWidget* TOcEditPropertiesOptionTime::createEditor(QWidget* AParent) const
{
    // The display form is set on the editor the base class made; filling it is also left to the
    // base class, as setEditorValue is not overridden here.
    return OcOptionEditorShowing(TTbTimeEditProperties::createEditor(AParent), kOcOptionTimeFormat);
}

QVariant TOcEditPropertiesOptionTime::editorValue(QWidget* AEditor) const
{
    return OcOptionEditorText(AEditor, kOcOptionTimeFormat);
}

// --- option-type picker --------------------------------------------------------------------

TOcEditPropertiesOptionType::TOcEditPropertiesOptionType()
{
    // The loop counts through the enum, so the types from otSelect to otDateTime must stay
    // contiguous, and their numeric order is the order in the list. The type's text serves both as
    // the item's value and as the key to its picture.
    for (int type = otSelect; type <= otDateTime; ++type) {
        const auto kind = static_cast<TOptionType>(type);
        const QString text = OptionTypeToString(kind);
        AddItem(text, OptionTypeToCaption(kind), SharedIcon(ImageNameOf(text)));
    }
}

QString TOcEditPropertiesOptionType::ImageNameOf(const QString& ATypeText)
{
    // The text is parsed back to the enum so that the grouping is written in terms of types, not
    // of strings. A type added to the enum needs a case here, or it gets the empty name at the
    // end.
    switch (StringToOptionType(ATypeText)) {
    case otSelect:
    case otRadio:
    case otCheckBox:
        return QStringLiteral("pi_pointer16_png");
    case otImage:
    case otText:
    case otTextArea:
        return QStringLiteral("pi_text16_png");
    case otFile:
        return QStringLiteral("pi_file16_png");
    case otDate:
    case otTime:
    case otDateTime:
        return QStringLiteral("pi_date16_png");
    case otNone:
        break;
    }
    return {};
}

}  // namespace tb
