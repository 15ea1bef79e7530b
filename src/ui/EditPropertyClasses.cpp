/*
 * Shows and edits single values of several kinds: dates, times, long text, switches, signs,
 * numbers, pictures and lookups. displayText turns a value into text, createEditor builds the
 * widget, setEditorValue fills it and editorValue reads it back. The last two find their widget by
 * type or by object name, so they must change together with createEditor. An editor of another
 * type is left alone and reads as an empty QVariant. DateTimeOf and TimeOf accept both Qt values
 * and stored text, for display and editing alike.
 */
#include "ui/EditPropertyClasses.h"

#include "app/UiServices.h"
#include "foundation/TextUtils.h"
#include "model/ShopText.h"

#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>

namespace tb {

namespace {

// Case matters in Qt formats: MM is the month and mm the minutes. These formats serve parsing,
// display and the editors, so a change here also changes which stored texts are understood.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

// A stored date or date and time; invalid for none (Null, zero dates).
QDateTime DateTimeOf(const QVariant& AValue)
{
    if (AValue.isNull())
        return {};
    if (AValue.typeId() == QMetaType::QDate)
        return AValue.toDate().startOfDay();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime();
    const QString text = AValue.toString().trimmed();
    QDateTime at = QDateTime::fromString(text, kDateTimeFormat);
    if (!at.isValid()) {
        // Text that does not fit the full format may still start with a date:
        // "2024-03-05T10:20:30" gives 2024-03-05 at the start of the day, without its time.
        // "0000-00-00" fails here too and stays invalid.
        const QDate day = QDate::fromString(text.left(10), kDateFormat);
        if (day.isValid())
            at = day.startOfDay();
    }
    return at;
}

// Takes a time, the time part of a date and time, or text: "08:30:15" fits the first format,
// "08:30" the second and becomes 08:30:00. Null and other text give an invalid time, which the
// callers test for.
QTime TimeOf(const QVariant& AValue)
{
    if (AValue.isNull())
        return {};
    if (AValue.typeId() == QMetaType::QTime)
        return AValue.toTime();
    if (AValue.typeId() == QMetaType::QDateTime)
        return AValue.toDateTime().time();
    const QString text = AValue.toString().trimmed();
    QTime time = QTime::fromString(text, kTimeFormat);
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("hh:mm"));
    return time;
}

}  // namespace

QString TTbDateEditProperties::displayText(const QVariant& AValue) const
{
    const QDateTime at = DateTimeOf(AValue);
    if (!at.isValid())
        return {};
    return at.toString(FShowTime ? kDateTimeFormat : kDateFormat);
}

QWidget* TTbDateEditProperties::createEditor(QWidget* AParent) const
{
    // QDateEdit derives from QDateTimeEdit, so the cast to QDateTimeEdit in the two methods below
    // fits either widget.
    QDateTimeEdit* edit = FShowTime ? new QDateTimeEdit(AParent)
                                    : static_cast<QDateTimeEdit*>(new QDateEdit(AParent));
    edit->setDisplayFormat(FShowTime ? kDateTimeFormat : kDateFormat);
    edit->setCalendarPopup(true);
    edit->setFrame(false);
    return edit;
}

void TTbDateEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(AEditor);
    if (!edit)
        return;
    const QDateTime at = DateTimeOf(AValue);
    // A record without a date starts from today.
    edit->setDateTime(at.isValid() ? at : QDate::currentDate().startOfDay());
}

QVariant TTbDateEditProperties::editorValue(QWidget* AEditor) const
{
    auto* edit = qobject_cast<QDateTimeEdit*>(AEditor);
    if (!edit)
        return {};
    // The type follows FShowTime, and DateTimeOf reads both. The widget has no empty state, so a
    // record without a date reads back as today unless the user picks another day.
    return FShowTime ? QVariant(edit->dateTime()) : QVariant(edit->date());
}

QString TTbTimeEditProperties::displayText(const QVariant& AValue) const
{
    const QTime time = TimeOf(AValue);
    return time.isValid() ? time.toString(kTimeFormat) : QString();
}

QWidget* TTbTimeEditProperties::createEditor(QWidget* AParent) const
{
    auto* edit = new QTimeEdit(AParent);
    edit->setDisplayFormat(kTimeFormat);
    edit->setFrame(false);
    return edit;
}

void TTbTimeEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* edit = qobject_cast<QTimeEdit*>(AEditor)) {
        const QTime time = TimeOf(AValue);
        // As with dates, the widget cannot be empty: a missing time starts, and reads back, as
        // 00:00:00.
        edit->setTime(time.isValid() ? time : QTime(0, 0));
    }
}

QVariant TTbTimeEditProperties::editorValue(QWidget* AEditor) const
{
    auto* edit = qobject_cast<QTimeEdit*>(AEditor);
    return edit ? QVariant(edit->time()) : QVariant();
}

QString TTbMemoEditProperties::displayText(const QVariant& AValue) const
{
    QString text = TTbEditProperties::displayText(AValue);
    // The pair goes first so that "a\r\nb" becomes "a b"; replacing "\n" first would leave the
    // "\r" in the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\n', u' ');
    return text;
}

QWidget* TTbMemoEditProperties::createEditor(QWidget* AParent) const
{
    auto* edit = new QPlainTextEdit(AParent);
    edit->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of entering a tab character.
    edit->setTabChangesFocus(true);
    return edit;
}

void TTbMemoEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(AEditor))
        edit->setPlainText(AValue.isNull() ? QString() : AValue.toString());
}

QVariant TTbMemoEditProperties::editorValue(QWidget* AEditor) const
{
    // Line breaks come back as "\n", even where the value held "\r\n".
    auto* edit = qobject_cast<QPlainTextEdit*>(AEditor);
    return edit ? QVariant(edit->toPlainText()) : QVariant();
}

QWidget* TTbMaskEditProperties::createEditor(QWidget* AParent) const
{
    QWidget* editor = TTbEditProperties::createEditor(AParent);
    // The validator must match the whole text: with the mask "[0-9]{3}", "12" is accepted as
    // unfinished and a fourth digit is refused. The line edit is its parent and deletes it.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && !FMask.isEmpty())
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(FMask), line));
    return editor;
}

QString TTbRadioButtonPropertiesPair::displayText(const QVariant& AValue) const
{
    // No value is kept apart from off: null or empty text shows nothing, 0 shows FOff and other
    // numbers show FOn. Text that is no number converts to 0 and so shows FOff.
    if (AValue.isNull() || AValue.toString().isEmpty())
        return {};
    return AValue.toInt() != 0 ? FOn : FOff;
}

QWidget* TTbRadioButtonPropertiesPair::createEditor(QWidget* AParent) const
{
    auto* box = new QWidget(AParent);
    // A plain child widget paints no background of its own, so what lies beneath would show
    // between the buttons.
    box->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 0, 2, 0);
    auto* on = new QRadioButton(FOn, box);
    // setEditorValue and editorValue find the buttons by these names, so a new name must be
    // changed there too.
    on->setObjectName(QStringLiteral("rbOn"));
    auto* off = new QRadioButton(FOff, box);
    off->setObjectName(QStringLiteral("rbOff"));
    layout->addWidget(on);
    layout->addWidget(off);
    layout->addStretch();
    // The box takes no input itself; focus given to it goes to the first button.
    box->setFocusProxy(on);
    return box;
}

void TTbRadioButtonPropertiesPair::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    auto* on = AEditor ? AEditor->findChild<QRadioButton*>(QStringLiteral("rbOn")) : nullptr;
    auto* off = AEditor ? AEditor->findChild<QRadioButton*>(QStringLiteral("rbOff")) : nullptr;
    // Checking one button clears the other, as radio buttons under one parent exclude each other.
    // Null converts to 0 and selects off, so it reads back as 0.
    if (on && off)
        (AValue.toInt() != 0 ? on : off)->setChecked(true);
}

QVariant TTbRadioButtonPropertiesPair::editorValue(QWidget* AEditor) const
{
    auto* on = AEditor ? AEditor->findChild<QRadioButton*>(QStringLiteral("rbOn")) : nullptr;
    return on ? QVariant(on->isChecked() ? 1 : 0) : QVariant();
}

QWidget* TTbComboBoxPropertiesPlusMinus::createEditor(QWidget* AParent) const
{
    auto* combo = new QComboBox(AParent);
    // setEditorValue relies on this order: index 0 is "+", index 1 is "-".
    combo->addItems({QStringLiteral("+"), QStringLiteral("-")});
    combo->setFrame(false);
    return combo;
}

void TTbComboBoxPropertiesPlusMinus::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    // Only "-", with or without spaces around it, selects minus; anything else, null included,
    // selects "+".
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
        combo->setCurrentIndex(AValue.toString().trimmed() == u"-" ? 1 : 0);
}

QVariant TTbComboBoxPropertiesPlusMinus::editorValue(QWidget* AEditor) const
{
    auto* combo = qobject_cast<QComboBox*>(AEditor);
    return combo ? QVariant(combo->currentText()) : QVariant();
}

QString TTbCalcEditProperties::displayText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return {};
    bool ok = false;
    const double number = AValue.toDouble(&ok);
    // Text that is no number is shown as it stands.
    if (!ok)
        return AValue.toString();
    // Four decimals first, then trimmed: 2.5 becomes "2.5000" and ends as "2.50", while 1.2345
    // keeps all its digits.
    QString text = QString::number(number, 'f', 4);
    // At least two decimals; trailing zeros beyond them are left out.
    while (text.endsWith(u'0') && text.indexOf(u'.') < text.size() - 3)
        text.chop(1);
    return text;
}

QWidget* TTbCalcEditProperties::createEditor(QWidget* AParent) const
{
    auto* spin = new QDoubleSpinBox(AParent);
    // The same four decimals as in displayText; a finer value is rounded when set, so 1.23456
    // reads back as 1.2346.
    spin->setDecimals(4);
    // The spin box's default range of 0 to 99.99 would cut off negative and larger values.
    spin->setRange(-1e12, 1e12);
    spin->setAlignment(Qt::AlignRight);
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setFrame(false);
    return spin;
}

void TTbCalcEditProperties::setEditorValue(QWidget* AEditor, const QVariant& AValue) const
{
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(AEditor))
        spin->setValue(AValue.toDouble());
}

QVariant TTbCalcEditProperties::editorValue(QWidget* AEditor) const
{
    auto* spin = qobject_cast<QDoubleSpinBox*>(AEditor);
    return spin ? QVariant(spin->value()) : QVariant();
}

TTbImageProperties::TTbImageProperties()
{
    // The button's callback is given the editor and looks for a line edit among its children. The
    // chosen path only goes into that field, and a cancelled dialog leaves the old text.
    buttons().append({QStringLiteral("..."), [](QWidget* AEditor) {
                          auto* line = AEditor ? AEditor->findChild<QLineEdit*>() : nullptr;
                          if (!line)
                              return;
                          const QString file =
                              UiServicesOf(AEditor).Questions().PickOpenFile(AEditor,
                                  QStringLiteral("Select Picture"), QString(), kPictureFileFilter);
                          if (!file.isEmpty())
                              line->setText(file);
                      }});
}

QString TTbLocalLookupComboBoxProperties::displayText(const QVariant& AValue) const
{
    if (AValue.isNull())
        return {};
    for (const TItem& item : FItems) {
        // Keys are compared as text, so the number 5 matches a stored "5". The first match wins,
        // and a key not in the list shows as empty.
        if (item.Key.toString() == AValue.toString())
            return item.Text;
    }
    return {};
}

QWidget* TTbLocalLookupComboBoxProperties::createEditor(QWidget* AParent) const
{
    auto* combo = new QComboBox(AParent);
    for (const TItem& item : FItems)
        combo->addItem(item.Text, item.Key);
    combo->setFrame(false);
    return combo;
}

void TTbLocalLookupComboBoxProperties::setEditorValue(
    QWidget* AEditor, const QVariant& AValue) const
{
    auto* combo = qobject_cast<QComboBox*>(AEditor);
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toString() == AValue.toString()) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    // An unknown key selects nothing, rather than leaving the first item chosen; editorValue then
    // returns an empty QVariant.
    combo->setCurrentIndex(-1);
}

QVariant TTbLocalLookupComboBoxProperties::editorValue(QWidget* AEditor) const
{
    auto* combo = qobject_cast<QComboBox*>(AEditor);
    return combo && combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
}

QString TTbShopTextProperties::displayText(const QVariant& AValue) const
{
    // Decoding is applied to the text the base class has made, so it affects what is shown and
    // leaves the value itself as it was.
    return DecodeShopText(TTbEditProperties::displayText(AValue));
}

}  // namespace tb
