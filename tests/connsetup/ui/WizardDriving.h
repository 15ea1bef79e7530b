#pragma once
// Driving the connection wizard as a user does: typing into its fields,
// clicking its buttons, and answering the message boxes it raises over
// itself. Main thread.

#include "connsetup/ui/ConnectionWizard.h"
#include "support/TestShop.h"

#include <gtest/gtest.h>

#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace tb::test {

template <class T = QLineEdit> T* FindInWizard(QWidget* AWizard, const QString& AName)
{
    T* widget = AWizard->findChild<T*>(AName);
    EXPECT_NE(widget, nullptr) << AName.toStdString();
    return widget;
}

inline void ClickInWizard(QWidget* AWizard, const QString& AName)
{
    auto* button = FindInWizard<QAbstractButton>(AWizard, AName);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
}

// Replaces the field's text by AText, typed key by key.
inline void TypeInWizard(QWidget* AWizard, const QString& AName, const QString& AText)
{
    QLineEdit* edit = FindInWizard(AWizard, AName);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, AText);
}

// Answers the next message box (a modal window other than the wizard,
// which is modal itself) by the caption of one of its buttons; AText (when
// given) gets the box's texts.
inline void AnswerWizardBox(const QString& ACaption, QString* AText = nullptr, int ATries = 3000)
{
    QTimer::singleShot(10, [ACaption, AText, ATries] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || qobject_cast<TfmConnectionWizard*>(box)) {
            if (ATries > 0)
                AnswerWizardBox(ACaption, AText, ATries - 1);
            return;
        }
        QString texts;
        for (QLabel* label : box->findChildren<QLabel*>())
            texts += label->text() + u'\n';
        if (AText)
            *AText += texts;
        for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
            if (button->text().remove(u'&') == ACaption) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << ACaption.toStdString() << " in " << texts.toStdString();
        box->close();
    });
}

// While it lives, answers every message box that comes up over the wizard
// (a modal window other than the wizard) by the first of ACaptions it has
// (else by its first button) and keeps the boxes' texts: a step that shows
// a box nobody expected ends instead of waiting for an answer forever.
class WizardBoxWatch {
public:
    explicit WizardBoxWatch(const QStringList& ACaptions = {QStringLiteral("OK")})
        : Captions(ACaptions)
    {
        Timer.setInterval(20);
        QObject::connect(&Timer, &QTimer::timeout, [this] { Answer(); });
        Timer.start();
    }
    WizardBoxWatch(const WizardBoxWatch&) = delete;
    WizardBoxWatch& operator=(const WizardBoxWatch&) = delete;

    // The texts of each box answered so far.
    QStringList Boxes;
    // The captions of the buttons of each box answered so far.
    QList<QStringList> Buttons;
    QStringList Captions;

private:
    void Answer()
    {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || qobject_cast<TfmConnectionWizard*>(box) || !box->isVisible())
            return;
        QString texts;
        for (QLabel* label : box->findChildren<QLabel*>())
            texts += label->text() + u'\n';
        const QList<QAbstractButton*> buttons = box->findChildren<QAbstractButton*>();
        QStringList captions;
        for (QAbstractButton* button : buttons)
            captions << button->text().remove(u'&');
        Boxes << texts;
        Buttons << captions;
        QAbstractButton* answer = buttons.isEmpty() ? nullptr : buttons.first();
        for (const QString& wanted : std::as_const(Captions)) {
            if (const qsizetype at = captions.indexOf(wanted); at >= 0) {
                answer = buttons.at(at);
                break;
            }
        }
        if (answer)
            answer->click();
        else
            box->close();
    }
    QTimer Timer;
};

// Cancels the wizard as its Cancel does, saying yes to the question whether
// to close it (a wizard left on a page asks it).
inline void CancelWizard(QDialog& AWizard)
{
    const WizardBoxWatch answer({QStringLiteral("Yes")});
    AWizard.reject();
}

// The FTP page filled in with the account of the run's shop AShop.
inline void TypeShopFtpAccount(QWidget* AWizard, const TestShop& AShop)
{
    const TFTPClientSettings ftp = TestShop::ftpSettings();
    TypeInWizard(AWizard, QStringLiteral("edFtpServer"), ftp.Server);
    TypeInWizard(AWizard, QStringLiteral("edFtpUser"), ftp.Username);
    TypeInWizard(AWizard, QStringLiteral("edFtpPassword"), ftp.Password);
    TypeInWizard(AWizard, QStringLiteral("edFtpDirectory"), AShop.ftpStoreDir());
    ClickInWizard(AWizard, QStringLiteral("btnFtpAdvanced"));
    TypeInWizard(AWizard, QStringLiteral("edFtpPort"), QString::number(ftp.Port));
}

}  // namespace tb::test
