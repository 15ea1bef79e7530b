/*
 * Turns settings keys into reads and writes of widgets through a table of entries, each with a
 * key, a kind and a pair of accessors. The Add methods fill the table, and the shorthands for line
 * edits, combo boxes and check boxes end in the general text, integer and Boolean ones. Reading or
 * writing looks the key up first and then lets the kind decide on trimming, defaults and
 * conversion, so those rules stand in one place and not in the accessors. The accessors hold bare
 * widget pointers, so the widgets must live as long as the table is used. The rest builds the rows
 * and fields such frames consist of, and the key gesture that unmasks a password for a moment.
 */
#include "connsetup/ui/SettingsFrameItems.h"

#include "foundation/FormatConverter.h"
#include "foundation/StringList.h"
#include "foundation/TextUtils.h"
#include "settings/CustomManagerSettings.h"
#include "settings/SettingsText.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// The settings pages keep as many entries of a history.
constexpr int kFrameHistoryCount = 30;
constexpr int kRevealDefaultMs = 1000;

[[noreturn]] void throwNotFoundItem(const QString& AKey)
{
    throw EConvertError(QStringLiteral("not found item ") + AKey);
}

QStringList historyOf(const QComboBox* ABox)
{
    QStringList items;
    for (int i = 0; i < ABox->count(); ++i)
        items << ABox->itemText(i);
    return items;
}

// Replaces the items without touching what the user has typed. The text is read before clear(),
// which empties the edit line as well, and is put back at the end; the box's signals are blocked
// so that its listeners do not see the empty state in between.
void setHistory(QComboBox* ABox, const QStringList& AItems)
{
    const QString text = ABox->currentText();
    const QSignalBlocker block(ABox);
    ABox->clear();
    ABox->addItems(AItems);
    ABox->setEditText(text);
}

}  // namespace

QWidget* AddFrameRow(QVBoxLayout* AColumn, const QString& AName, const QString& ACaption,
    QWidget* AField, int ACaptionWidth)
{
    auto* row = new QWidget(AColumn->parentWidget());
    row->setObjectName(AName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(ACaption, row);
    caption->setObjectName(AName + QStringLiteral("Caption"));
    caption->setFixedWidth(ACaptionWidth);
    caption->setBuddy(AField);
    AField->setParent(row);
    // Without a maximum width the field takes stretch 1 and fills the row. With one it takes 0 and
    // an empty stretch behind it absorbs the spare width; otherwise the layout would spread that
    // width around the field.
    layout->addWidget(caption);
    // A field of bounded width stays next to its caption.
    const bool bounded = AField->maximumWidth() < QWIDGETSIZE_MAX;
    layout->addWidget(AField, bounded ? 0 : 1);
    if (bounded)
        layout->addStretch(1);
    AColumn->addWidget(row);
    return row;
}

QComboBox* NewHistoryCombo(QWidget* AParent, const QString& AName)
{
    auto* box = new QComboBox(AParent);
    box->setObjectName(AName);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QLineEdit* NewPasswordEdit(QWidget* AParent, const QString& AName)
{
    auto* edit = new QLineEdit(AParent);
    edit->setObjectName(AName);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QString ComboText(const QComboBox* ABox)
{
    return ABox->currentText();
}

void SetComboText(QComboBox* ABox, const QString& AText)
{
    // The whole text must match, case included: with an item "Root", the text "root" selects
    // nothing and is only written into the edit line.
    const int index = ABox->findText(AText, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0)
        ABox->setCurrentIndex(index);
    // Runs after a match too, so the edit line holds AText in either case. Without a match the
    // current index stays where it was, and it is the text, not the index, that ComboText reads.
    ABox->setEditText(AText);
    // A long text shows its beginning, as typed ones do once left.
    if (ABox->lineEdit())
        ABox->lineEdit()->setCursorPosition(0);
}

QString TSettingsFrameItems::BoolText(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

int TSettingsFrameItems::NumberOr(const QString& AText, int ADefault)
{
    return TextToIntDef(AText.trimmed(), ADefault);
}

void TSettingsFrameItems::AddText(
    const QString& AKey, TTextGetter AGet, TTextSetter ASet, bool ASecret)
{
    // The braces follow the field order of TItem: key, kind, listed, default number, text
    // accessors, Boolean accessors. An entry has either the text pair or the Boolean pair; the
    // other pair is empty and must not be called, which is why the readers and writers branch on
    // the kind first.
    items_.push_back({AKey, ASecret ? TKind::Secret : TKind::Text, true, 0, std::move(AGet),
        std::move(ASet), {}, {}});
}

void TSettingsFrameItems::AddInteger(
    const QString& AKey, TTextGetter AGet, TTextSetter ASet, int ADefault)
{
    items_.push_back(
        {AKey, TKind::Integer, true, ADefault, std::move(AGet), std::move(ASet), {}, {}});
}

void TSettingsFrameItems::AddBoolean(const QString& AKey, TBoolGetter AGet, TBoolSetter ASet)
{
    items_.push_back({AKey, TKind::Boolean, true, 0, {}, {}, std::move(AGet), std::move(ASet)});
}

void TSettingsFrameItems::AddHiddenBoolean(const QString& AKey, TBoolGetter AGet, TBoolSetter ASet)
{
    items_.push_back({AKey, TKind::Boolean, false, 0, {}, {}, std::move(AGet), std::move(ASet)});
}

void TSettingsFrameItems::AddHistory(const QString& AKey, QComboBox* ABox)
{
    // Reading this key changes the widget: the getter adds the current text to the history, writes
    // the shortened list back into the box and returns the same list joined by CR LF.
    items_.push_back({AKey, TKind::History, true, 0,
        [ABox] {
            TStringList history(historyOf(ABox));
            AddToHistoryList(history, ABox->currentText(), kFrameHistoryCount);
            QStringList items;
            for (int i = 0; i < history.Count(); ++i)
                items << history[i];
            setHistory(ABox, items);
            return items.join(QStringLiteral("\r\n"));
        },
        [ABox](const QString& AValue) {
            // Either line ending is accepted. Blank lines and repeats are dropped, the first of
            // equal lines keeping its place: "a", " b", "", "a" become "a", "b". The limit of
            // kFrameHistoryCount is not applied here but at the next read.
            QString lines = AValue;
            lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QStringList items;
            for (const QString& line : lines.split(QLatin1Char('\n'))) {
                if (!line.trimmed().isEmpty() && !items.contains(line.trimmed()))
                    items << line.trimmed();
            }
            setHistory(ABox, items);
        },
        {}, {}});
}

void TSettingsFrameItems::AddLineEdit(const QString& AKey, QLineEdit* AEdit, bool ASecret)
{
    AddText(
        AKey, [AEdit] { return AEdit->text(); },
        [AEdit](const QString& AValue) { AEdit->setText(AValue); }, ASecret);
}

void TSettingsFrameItems::AddIntegerEdit(const QString& AKey, QLineEdit* AEdit, int ADefault)
{
    AddInteger(
        AKey, [AEdit] { return AEdit->text(); },
        [AEdit](const QString& AValue) { AEdit->setText(AValue); }, ADefault);
}

void TSettingsFrameItems::AddCombo(const QString& AKey, QComboBox* ABox)
{
    AddText(
        AKey, [ABox] { return ComboText(ABox); },
        [ABox](const QString& AValue) { SetComboText(ABox, AValue); });
}

void TSettingsFrameItems::AddIntegerCombo(const QString& AKey, QComboBox* ABox, int ADefault)
{
    AddInteger(
        AKey, [ABox] { return ComboText(ABox); },
        [ABox](const QString& AValue) { SetComboText(ABox, AValue); }, ADefault);
}

void TSettingsFrameItems::AddCheckBox(const QString& AKey, QCheckBox* ABox)
{
    AddBoolean(
        AKey, [ABox] { return ABox->isChecked(); },
        [ABox](bool AValue) { ABox->setChecked(AValue); });
}

QStringList TSettingsFrameItems::Keys() const
{
    QStringList keys;
    for (const TItem& item : items_) {
        if (item.listed)
            keys << item.key;
    }
    return keys;
}

void TSettingsFrameItems::AddControlsToConfigList(TCustomManagerSettings& AManagerSettings)
{
    // The key list is taken at the time of the call, so entries added later are not part of it.
    // Add the keys first, then bind.
    AManagerSettings.AddControlsProperty([this](const QString& AKey) { return GetItems(AKey); },
        [this](const QString& AKey, const QString& AValue) { SetItems(AKey, AValue); }, Keys());
}

// Blanks around the key and its case do not matter. The first match wins, so a second entry under
// the same key would not be reached. The pointer leads into items_ and is good only until the next
// Add call, which may move the vector's contents.
const TSettingsFrameItems::TItem* TSettingsFrameItems::find(const QString& AKey) const
{
    const QString key = AKey.trimmed();
    for (const TItem& item : items_) {
        if (item.key.compare(key, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}

const TSettingsFrameItems::TItem& TSettingsFrameItems::require(const QString& AKey) const
{
    const TItem* item = find(AKey);
    if (!item)
        throwNotFoundItem(AKey);
    return *item;
}

QString TSettingsFrameItems::GetItems(const QString& AKey) const
{
    const TItem& item = require(AKey);
    switch (item.kind) {
    case TKind::Boolean:
        return BoolText(item.getBool());
    case TKind::Integer:
        // The number is normalised on the way out, while the control keeps its text: with a
        // default of 22, both "abc" and an empty field are returned as "22".
        return QString::number(NumberOr(item.getText(), item.defaultNumber));
    case TKind::Secret:
        return item.getText();
    case TKind::Text:
    case TKind::History:
        break;
    }
    return item.getText().trimmed();
}

void TSettingsFrameItems::SetItems(const QString& AKey, const QString& AValue)
{
    const TItem& item = require(AKey);
    switch (item.kind) {
    case TKind::Boolean: {
        bool value = false;
        // A text that is no Boolean throws before the setter is called, so the control keeps its
        // state.
        if (!TryTextToBool(AValue.trimmed(), value))
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(AValue));
        item.setBool(value);
        return;
    }
    case TKind::Secret:
        item.setText(AValue);
        return;
    // An integer is not checked on writing: the trimmed text goes into the control as it is, and a
    // text that is no number turns into the default when it is read.
    case TKind::Text:
    case TKind::Integer:
    case TKind::History:
        break;
    }
    item.setText(AValue.trimmed());
}

// Unlike GetItems, this converts nothing: a key of another kind is refused just like an unknown
// one.
bool TSettingsFrameItems::GetBooleanItems(const QString& AKey) const
{
    const TItem* item = find(AKey);
    if (!item || item->kind != TKind::Boolean)
        throw EConvertError(QStringLiteral("not found boolean item ") + AKey);
    return item->getBool();
}

void TSettingsFrameItems::SetBooleanItems(const QString& AKey, bool AValue)
{
    const TItem* item = find(AKey);
    if (!item || item->kind != TKind::Boolean)
        throw EConvertError(QStringLiteral("not supported boolean item ") + AKey);
    item->setBool(AValue);
}

// Works for keys of other kinds too, by parsing what GetItems returns; there the fallback is 0, as
// only integer entries carry a default of their own.
int TSettingsFrameItems::GetIntegerItems(const QString& AKey) const
{
    const TItem& item = require(AKey);
    return NumberOr(GetItems(AKey), item.kind == TKind::Integer ? item.defaultNumber : 0);
}

void TSettingsFrameItems::SetIntegerItems(const QString& AKey, int AValue)
{
    require(AKey);
    SetItems(AKey, QString::number(AValue));
}

// ------------------------------------------------------------ reveal gesture

TPasswordRevealGesture::TPasswordRevealGesture(QLineEdit* AField) : QObject(AField), field_(AField)
{
    setObjectName(QStringLiteral("HidePasswordTimer"));
    timer_.setSingleShot(true);
    timer_.setInterval(kRevealDefaultMs);
    connect(&timer_, &QTimer::timeout, this, [this] { mask(); });
    field_->installEventFilter(this);
}

bool TPasswordRevealGesture::IsRevealed() const
{
    return field_->echoMode() == QLineEdit::Normal;
}

// Stopping the timer matters when the focus loss masks the field first: a timeout left over from
// that press could otherwise cut a later reveal short.
void TPasswordRevealGesture::mask()
{
    timer_.stop();
    field_->setEchoMode(QLineEdit::Password);
}

bool TPasswordRevealGesture::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != field_)
        return false;
    if (AEvent->type() == QEvent::FocusOut && IsRevealed()) {
        mask();
    } else if (AEvent->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // Only these three modifiers are compared, so a keypad flag does not disturb the match,
        // whereas Ctrl held in addition does.
        const Qt::KeyboardModifiers mods =
            key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_P && mods == (Qt::AltModifier | Qt::ShiftModifier)) {
            // start() on a running timer begins the interval anew: with 1000 ms, presses at 0 and
            // 700 ms mask the field at 1700 ms. Returning true keeps the key press from the line
            // edit; the focus event above is passed on, as the edit needs it itself.
            field_->setEchoMode(QLineEdit::Normal);
            timer_.start();
            return true;
        }
    }
    return false;
}

}  // namespace tb
