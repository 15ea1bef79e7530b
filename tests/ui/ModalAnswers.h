#pragma once
// Answers the modal boxes a window test's action brings up, one after the
// other, as a user would click them.

#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

namespace tb::uitest {

// Answers one modal box with the button of that text (the box is closed
// when it has none); its labels' texts land in ATexts.
inline void AnswerModal(QWidget& AModal, const QString& AButton, QStringList* ATexts)
{
    if (ATexts) {
        QString text;
        for (QLabel* label : AModal.findChildren<QLabel*>())
            text += label->text() + u' ';
        ATexts->append(text);
    }
    for (QAbstractButton* button : AModal.findChildren<QAbstractButton*>())
        if (button->text().remove(u'&') == AButton && button->isVisible()) {
            button->click();
            return;
        }
    AModal.close();
}

// Answers the modal boxes that come up one after the other: each gets the
// button with the next text ("Yes", "OK"...), the texts of the boxes land in
// ATexts.
inline void AnswerModals(QStringList AButtons, QStringList* ATexts, int ATries = 500)
{
    QTimer::singleShot(10, [AButtons, ATexts, ATries]() mutable {
        if (AButtons.isEmpty())
            return;
        if (QWidget* modal = QApplication::activeModalWidget()) {
            AnswerModal(*modal, AButtons.takeFirst(), ATexts);
            AnswerModals(AButtons, ATexts, 500);
            return;
        }
        if (ATries > 0)
            AnswerModals(AButtons, ATexts, ATries - 1);
    });
}

// While it lives, answers the modal boxes that come up with the buttons of
// these texts in turn (a box beyond them is closed) and keeps the boxes'
// texts: for an action after which no box may be left waiting, or none
// may come at all.
class ScopedModalAnswers {
public:
    explicit ScopedModalAnswers(QStringList AButtons) : FButtons(std::move(AButtons))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget())
                AnswerModal(*modal, FButtons.isEmpty() ? QString() : FButtons.takeFirst(), &Texts);
        });
        FTimer.start();
    }
    QStringList Texts;

private:
    QStringList FButtons;
    QTimer FTimer;
};

// The two answers to a delete question, and whether the records go.
struct TDeleteAnswerCase {
    const char* button;
    bool deleted;
};
inline constexpr TDeleteAnswerCase kDeleteAnswers[] = {{"No", false}, {"Yes", true}};

}  // namespace tb::uitest
