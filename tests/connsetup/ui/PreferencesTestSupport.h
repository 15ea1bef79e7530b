#pragma once
// What the tests of the Preferences dialog share: a private settings store
// with the dialog registered as the program registers it, typing into a
// page's control as a user does, and acting on a modal window of a kind.

#include "app/AppTestSupport.h"
#include "app/ShopProfile.h"

#include "app/PreferencesHook.h"
#include "connsetup/ui/PreferencesDialog.h"
#include "foundation/UserAccess.h"
#include "support/AllowAllUserAccess.h"
#include "ui/SettingControlList.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace tb::preferencestest {

using namespace Qt::StringLiterals;

// Types AText into the control as a user does (a combo box's or a line
// edit's text, a spin box's number), all of it replaced.
inline void PrefDialogType(QWidget* AControl, const QString& AText)
{
    ASSERT_NE(AControl, nullptr);
    QWidget* target = AControl;
    if (auto* combo = qobject_cast<QComboBox*>(AControl); combo && combo->lineEdit())
        target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(target, AText);
}

inline TfmPreferencesBase* AsPreferences(QWidget* AModal)
{
    auto* dialog = qobject_cast<TfmPreferencesBase*>(AModal);
    if (!dialog) {
        ADD_FAILURE() << "the modal window is " << AModal->metaObject()->className();
        AModal->close();
    }
    return dialog;
}

// Runs AAction on the modal window once one that AWanted accepts is up;
// gives up after about ten seconds.
inline void WhenModalIs(
    std::function<bool(QWidget*)> AWanted, std::function<void(QWidget*)> AAction, int ATries = 1000)
{
    QTimer::singleShot(10, [AWanted, AAction, ATries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && AWanted(modal)) {
            AAction(modal);
            return;
        }
        if (ATries > 0)
            WhenModalIs(AWanted, AAction, ATries - 1);
        else
            ADD_FAILURE() << "the modal window never came";
    });
}

inline bool IsPreferencesDialog(QWidget* AWindow)
{
    return qobject_cast<TfmPreferencesBase*>(AWindow) != nullptr;
}

// The texts of a message box's labels; clicks the button captioned AButton.
inline QString AnswerPrefBox(QWidget* ABox, const QString& AButton)
{
    QString text;
    for (QLabel* label : ABox->findChildren<QLabel*>())
        text += label->text();
    for (QAbstractButton* button : ABox->findChildren<QAbstractButton*>()) {
        if (button->text().remove(u'&') == AButton) {
            button->click();
            return text;
        }
    }
    ADD_FAILURE() << "no button " << AButton.toStdString() << " in " << text.toStdString();
    ABox->close();
    return text;
}

class PreferencesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // As the program does at start.
        RegisterSettingControlList();
        test::RegisterAllowAllUserAccess();
        RegisterPreferencesDialog();
    }
    void TearDown() override
    {
        SetPreferencesDialogHooks({});
        SetPreferencesDialogClass({});
        SetUserAccessService(nullptr);
        if (ManagerSettingsAssigned())
            ManagerSettings().ControlsMapFree();
        AppTest::TearDown();
    }
};

}  // namespace tb::preferencestest
