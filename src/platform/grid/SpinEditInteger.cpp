/*
 * Applies each typed key to the number at once, instead of leaving the text to the spin box until
 * editing ends. keyPressEvent() sorts out the keys that QSpinBox handles itself and passes the
 * others to SpinEditIntegerTypeKey(), which works on plain values and touches no widget. The same
 * two bounds also set the spin box's range through applyBounds().
 */
#include "platform/grid/SpinEditInteger.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include <climits>
#include <cmath>

namespace tb {

namespace {

qint64 ceilBound(double value)
{
    return static_cast<qint64>(std::ceil(value));
}

// Text that is no whole number, such as an empty one, counts as the minimum: deleting the last
// digit with a minimum of 1 gives 1.
qint64 parseNumber(const QString& text, double minValue)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? number : ceilBound(minValue);
}

}  // namespace

TSpinEditTyped SpinEditIntegerTypeKey(const QString& AText, int ASelStart, int ASelLength,
    QChar AKey, double AMinValue, double AMaxValue)
{
    TSpinEditTyped result;
    result.number = parseNumber(AText, AMinValue);
    result.caret = ASelStart;
    // The start is clamped first because the room left for the length depends on it.
    const int start = std::clamp(ASelStart, 0, static_cast<int>(AText.size()));
    const int length = std::clamp(ASelLength, 0, static_cast<int>(AText.size()) - start);
    if (AKey.isDigit()) {
        // In "125" with the "2" selected, typing 9 gives "195" and puts the caret at 2.
        const QString text = AText.left(start) + AKey + AText.mid(start + length);
        result.number = parseNumber(text, AMinValue);
        result.caret = start + 1;
    } else if (AKey == QLatin1Char('\b')) {
        QString text = AText;
        if (length > 0) {
            text.remove(start, length);
            result.caret = start;
        } else if (start > 0) {
            text.remove(start - 1, 1);
            result.caret = start - 1;
        }
        result.number = parseNumber(text, AMinValue);
    } else if (AKey == QLatin1Char('+')) {
        ++result.number;
        result.caret = 0;
    } else if (AKey == QLatin1Char('-')) {
        --result.number;
        result.caret = 0;
    }
    if (AMaxValue != 0 && result.number > ceilBound(AMaxValue))
        result.number = ceilBound(AMaxValue);
    else if (AMinValue != 0 && result.number < ceilBound(AMinValue))
        result.number = ceilBound(AMinValue);
    return result;
}

TTbSpinEditInteger::TTbSpinEditInteger(QWidget* AParent) : QSpinBox(AParent)
{
    // Replaces QSpinBox's default range of 0 to 99, as both bounds are still unset.
    applyBounds();
}

void TTbSpinEditInteger::SetMinValue(double AValue)
{
    FMinValue = AValue;
    applyBounds();
}

void TTbSpinEditInteger::SetMaxValue(double AValue)
{
    FMaxValue = AValue;
    applyBounds();
}

void TTbSpinEditInteger::applyBounds()
{
    const qint64 low = FMinValue != 0 ? ceilBound(FMinValue) : INT_MIN;
    const qint64 high = FMaxValue != 0 ? ceilBound(FMaxValue) : INT_MAX;
    // A maximum below the minimum is raised to it: 30 and 20 give the range 30 to 30.
    setRange(static_cast<int>(std::clamp<qint64>(low, INT_MIN, INT_MAX)),
        static_cast<int>(std::clamp<qint64>(std::max(low, high), INT_MIN, INT_MAX)));
}

void TTbSpinEditInteger::keyPressEvent(QKeyEvent* AEvent)
{
    const QString typed = AEvent->text();
    const bool control = AEvent->modifiers() & Qt::ControlModifier;
    // Copy, cut, Enter and the navigation keys are the line edit's own.
    if (AEvent->matches(QKeySequence::Copy) || AEvent->matches(QKeySequence::Cut)
        || AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter || control
        || (typed.isEmpty() && AEvent->key() != Qt::Key_Backspace) || AEvent->key() == Qt::Key_Tab
        || AEvent->key() == Qt::Key_Escape) {
        QSpinBox::keyPressEvent(AEvent);
        return;
    }
    QLineEdit* line = lineEdit();
    // Only Backspace can get here with empty text, so at(0) has a character to read.
    const QChar key = AEvent->key() == Qt::Key_Backspace ? QLatin1Char('\b') : typed.at(0);
    const int selStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const int selLength =
        line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
    const TSpinEditTyped result =
        SpinEditIntegerTypeKey(line->text(), selStart, selLength, key, FMinValue, FMaxValue);
    const QString text = QString::number(result.number);
    // A digit or Backspace is written back even when the number stays the same, because the caret
    // may move. Other keys write only if the number reads differently from the text.
    if (text != line->text() || key.isDigit() || key == QLatin1Char('\b')) {
        line->setText(text);
        // The text can be shorter than what was typed: 5 after "0" makes "05", shown as "5", so
        // caret 2 becomes 1.
        line->setCursorPosition(std::clamp(result.caret, 0, static_cast<int>(text.size())));
    }
    AEvent->accept();
}

}  // namespace tb
