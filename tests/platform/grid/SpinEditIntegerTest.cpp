// The integer spin editor edits as the user types: each character is applied
// to the editing text and the number is kept within the editor's bounds.
#include "platform/grid/SpinEditInteger.h"
#include "platform/grid/EditProperties.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Events go straight to the given widget and are handled before sendEvent returns, so callers can
// read the result at once without focus or an event loop. The events stay owned by this function.
void typeKeys(QWidget& widget, const QString& keys)
{
    for (const QChar c : keys) {
        // Qt's key codes for Latin letters are those of the capitals, so "a" is sent as Key_A
        // while the event's text stays "a". Digits and signs are unchanged by toUpper.
        const int key =
            c == QLatin1Char('\b') ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        const QString text = c == QLatin1Char('\b') ? QString() : QString(c);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &release);
    }
}

struct TypedCase {
    const char* name;
    QString start;  // the editing text, caret at its end
    QString keys;
    // Both bounds 0 means no bounds. With -0.1 and 0 only the lower one counts: 123 stays although
    // it is above 0.
    double minValue;
    double maxValue;
    QString shown;
};

TEST(SpinEditIntegerTest, TypingIsAppliedKeyByKeyWithinTheBounds)
{
    // Bounds act on the number each key produces: 49 and then 7 makes 497, which becomes 50; in 1
    // to 21, 4 is kept and the following 0 makes 40, which becomes 21. Minus steps down by one, so
    // 0 would become -1, which is below -0.1 and ends as 0.
    const TypedCase cases[] = {
        {"digits into an empty positive-only field", QString(), QStringLiteral("123"), -0.1, 0,
            QStringLiteral("123")},
        {"minus on 0 stays 0 (minimum -0.1)", QStringLiteral("0"), QStringLiteral("-"), -0.1, 0,
            QStringLiteral("0")},
        {"a letter changes nothing", QStringLiteral("12"), QStringLiteral("a"), -0.1, 0,
            QStringLiteral("12")},
        {"above the maximum gives the maximum", QStringLiteral("49"), QStringLiteral("7"), 0, 50,
            QStringLiteral("50")},
        {"page 40 of 21 pages shows 21", QString(), QStringLiteral("40"), 1, 21,
            QStringLiteral("21")},
        {"0 in a page box shows page 1", QString(), QStringLiteral("0"), 1, 21,
            QStringLiteral("1")},
        {"plus steps up", QStringLiteral("7"), QStringLiteral("+"), 0, 0, QStringLiteral("8")},
        {"backspace removes the character before the caret", QStringLiteral("123"),
            QStringLiteral("\b"), 0, 0, QStringLiteral("12")},
        {"no bounds lets a number go below 0", QStringLiteral("0"), QStringLiteral("-"), 0, 0,
            QStringLiteral("-1")},
    };
    for (const TypedCase& c : cases) {
        TTbSpinEditInteger spin;
        spin.SetMinValue(c.minValue);
        spin.SetMaxValue(c.maxValue);
        spin.lineEdit()->setText(c.start);
        // Typing and backspace work at the caret, so it is put at the end explicitly: 123 then
        // loses its 3.
        spin.lineEdit()->setCursorPosition(static_cast<int>(c.start.size()));
        typeKeys(spin, c.keys);
        // The editing text is compared, not the spin box's value, because the bounds must show
        // while the user is still typing.
        EXPECT_EQ(spin.lineEdit()->text(), c.shown) << c.name;
    }
}

// The function is called without a widget. In both calls 1 and 2 mark the selected 23, and the two
// zeros mean no bounds.
TEST(SpinEditIntegerTest, ADigitReplacesTheSelection)
{
    // "1[23]4" with 9 typed gives 194, the caret after the 9.
    const TSpinEditTyped typed =
        SpinEditIntegerTypeKey(QStringLiteral("1234"), 1, 2, QLatin1Char('9'), 0, 0);
    EXPECT_EQ(typed.number, 194);
    // The caret is a position in the new text: 1 and 9 stand before it.
    EXPECT_EQ(typed.caret, 2);
    // Backspace with a selection removes only the selection.
    const TSpinEditTyped removed =
        SpinEditIntegerTypeKey(QStringLiteral("1234"), 1, 2, QLatin1Char('\b'), 0, 0);
    EXPECT_EQ(removed.number, 14);
    // The caret returns to where the selection began; the 1 before it is kept.
    EXPECT_EQ(removed.caret, 1);
}

TEST(SpinEditIntegerTest, ThePositiveOnlyCellEditorStoresWhatWasTyped)
{
    TTbSpinEditIntegerPositiveOnlyProperties properties;
    // The editor is created without a parent, so the unique_ptr must delete it.
    std::unique_ptr<QWidget> editor(properties.createEditor(nullptr));
    auto* spin = dynamic_cast<TTbSpinEditInteger*>(editor.get());
    ASSERT_NE(spin, nullptr);
    // An invalid QVariant stands for a cell without a value.
    properties.setEditorValue(editor.get(), QVariant());
    // Clearing makes the typed digits the whole text, whatever the editor shows for an empty
    // value.
    spin->lineEdit()->clear();
    typeKeys(*spin, QStringLiteral("123"));
    // The spin box takes its value from the typed text here, before the properties read it back.
    spin->interpretText();
    EXPECT_EQ(properties.editorValue(editor.get()).toInt(), 123);
    EXPECT_EQ(spin->minimum(), 0);
}

}  // namespace
}  // namespace tb::test
