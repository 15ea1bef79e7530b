#pragma once
// Answers the modal boxes a window test's action brings up, one after the
// other, as a user would click them.

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace tb::uitest {

// Answers the modal boxes that come up one after the other: each gets the
// button with the next text ("Yes", "OK"...), the texts of the boxes land in
// ATexts.
inline void AnswerModals(QStringList AButtons, QStringList* ATexts, int ATries = 500)
{
    QTimer::singleShot(10, [AButtons, ATexts, ATries]() mutable {
        if (AButtons.isEmpty())
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (ATexts) {
                QString text;
                for (QLabel* label : modal->findChildren<QLabel*>())
                    text += label->text() + u' ';
                ATexts->append(text);
            }
            const QString wanted = AButtons.takeFirst();
            bool pressed = false;
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
                if (button->text().remove(u'&') == wanted && button->isVisible()) {
                    button->click();
                    pressed = true;
                    break;
                }
            if (!pressed)
                modal->close();
            AnswerModals(AButtons, ATexts, 500);
            return;
        }
        if (ATries > 0)
            AnswerModals(AButtons, ATexts, ATries - 1);
    });
}

// The two answers to a delete question, and whether the records go.
struct TDeleteAnswerCase {
    const char* button;
    bool deleted;
};
inline constexpr TDeleteAnswerCase kDeleteAnswers[] = {{"No", false}, {"Yes", true}};

}  // namespace tb::uitest
