/*
 * Builds the two edit dialogs, fills their boxes from the record or name handed in and decides in
 * CanClose whether OK may close them. The closing path is the heart of both: the base class is
 * asked first, a result other than mrOk passes unchecked, then come the field checks and last the
 * caller's post, whose non-empty answer counts as one more failed check. Nothing is written to
 * storage here; that is the post's work. Both dialogs share the comparison of names against the
 * caller's list.
 */
#include "access/ui/UserEditForms.h"

#include "app/HighlightControl.h"
#include "app/UiServices.h"
#include "platform/widgets/GradientPanel.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

// Names are kept in lower case: typed upper case becomes lower at once.
void KeepUserNameLowerCase(QLineEdit* AEdit)
{
    // textEdited comes from the user's typing and not from setText, so the setText below does not
    // call this lambda again. It also means that a stored name with capitals stays as it is until
    // the box is edited.
    QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit](const QString& AText) {
        const QString lower = AText.toLower();
        if (lower == AText)
            return;
        // setText moves the cursor to the end. Without putting it back, a capital typed in the
        // middle of a name would send the next letter to the end.
        const int at = AEdit->cursorPosition();
        AEdit->setText(lower);
        AEdit->setCursorPosition(at);
    });
}

// Case does not count: with "admin" in the list, "Admin" is taken as well. Used for user and role
// names alike.
bool UserEditListContains(const QStringList& AList, const QString& AName)
{
    return AList.contains(AName, Qt::CaseInsensitive);
}

}  // namespace

TfmUserEdit::TfmUserEdit(IUiQuestions& AQuestions, const TUserAccessUser& AUser,
    const QList<std::pair<int, QString>>& ARoles, QStringList AExistsUserList, bool AIsAdminEdited,
    TPost APost, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("User")), FQuestions(AQuestions), FUser(AUser),
      FExistsUserList(std::move(AExistsUserList)), FIsAdminEdited(AIsAdminEdited),
      FPost(std::move(APost))
{
    setObjectName(QStringLiteral("fmUserEdit"));
    SetFormDescription(QStringLiteral("Account Information"));
    HelpDefBtn()->hide();
    resize(440, 330);
    auto* form = new QFormLayout(ContentPanel());
    form->setContentsMargins(14, 10, 14, 10);
    FUserName = new QLineEdit(FUser.UserName, ContentPanel());
    FUserName->setObjectName(QStringLiteral("edUserName"));
    FUserName->setMaxLength(kUserNameMaxLength);
    KeepUserNameLowerCase(FUserName);
    FPassword = new QLineEdit(ContentPanel());
    FPassword->setObjectName(QStringLiteral("edPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    FConfirm = new QLineEdit(ContentPanel());
    FConfirm->setObjectName(QStringLiteral("edConfirmPassword"));
    FConfirm->setEchoMode(QLineEdit::Password);
    // A negative UserId marks a new record, which has no password to keep, so the hint is for
    // existing users.
    if (FUser.UserId >= 0) {
        FPassword->setPlaceholderText(QStringLiteral("unchanged"));
        FConfirm->setPlaceholderText(QStringLiteral("unchanged"));
    }
    FRole = new QComboBox(ContentPanel());
    FRole->setObjectName(QStringLiteral("cbUserRole"));
    for (const auto& [id, name] : ARoles)
        FRole->addItem(name, id);
    // findData gives -1 for a role that is not in ARoles. The box then shows no choice, and
    // CanClose refuses OK while that lasts.
    FRole->setCurrentIndex(FRole->findData(FUser.RoleId));
    FStatus = new QComboBox(ContentPanel());
    FStatus->setObjectName(QStringLiteral("cbUserStatus"));
    FStatus->addItem(cvActive, 1);
    FStatus->addItem(cvInactive, 0);
    FStatus->setCurrentIndex(FStatus->findData(FUser.UserStatus));
    FLogout = new QCheckBox(QStringLiteral("Logout if application is inactive"), ContentPanel());
    FLogout->setObjectName(QStringLiteral("cbIsLogout"));
    FLogout->setChecked(FUser.IsLogout);
    FLogoutTime = new QSpinBox(ContentPanel());
    FLogoutTime->setObjectName(QStringLiteral("seLogoutTime"));
    // The range must be set before the value, because setValue clamps to the range in force. A
    // stored time outside the limits is therefore shown as the nearest limit, and OK hands that
    // one on.
    FLogoutTime->setRange(kMinLogoutMinutes, kMaxLogoutMinutes);
    FLogoutTime->setToolTip(QStringLiteral("Minimum 5 minutes"));
    FLogoutTime->setValue(FUser.LogoutTime);
    connect(FLogout, &QCheckBox::toggled, FLogoutTime, &QWidget::setEnabled);
    form->addRow(QStringLiteral("User Name"), FUserName);
    form->addRow(QStringLiteral("Password "), FPassword);
    form->addRow(QStringLiteral("Confirm password"), FConfirm);
    form->addRow(QStringLiteral("User Role"), FRole);
    form->addRow(QStringLiteral("This account is"), FStatus);
    form->addRow(FLogout);
    form->addRow(QStringLiteral("Logout after (min)"), FLogoutTime);
    // These four fields pass Enter to the filter below, which moves on to the next field; the
    // other fields keep their usual handling of the key.
    for (QWidget* moveOn : {static_cast<QWidget*>(FUserName), static_cast<QWidget*>(FPassword),
             static_cast<QWidget*>(FConfirm), static_cast<QWidget*>(FRole)})
        moveOn->installEventFilter(this);
    bbOk()->setDefault(true);
}

void TfmUserEdit::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FRole->setEnabled(!FIsAdminEdited);
    FStatus->setEnabled(!FIsAdminEdited);
    // The toggled signal is connected after the box got its first state, so the spin box has to be
    // matched to it here.
    FLogoutTime->setEnabled(FLogout->isChecked());
    FUserName->setFocus();
}

bool TfmUserEdit::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(AEvent)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            // Eating the key keeps it from reaching the dialog, where Enter would press the
            // default OK button.
            return true;
        }
    }
    return TfmDialogBase::eventFilter(AWatched, AEvent);
}

// Answers false, so that CanClose can return its result directly and stay open.
bool TfmUserEdit::Refuse(const QString& AText, QWidget* AField)
{
    FQuestions.TellUserAccessWarning(AText);
    HighlightControl(AField);
    AField->setFocus();
    return false;
}

bool TfmUserEdit::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    if (AResult != mrOk)
        return true;
    // The trimmed name goes back into the box, so the user sees the very text that is checked and
    // posted.
    const QString name = FUserName->text().trimmed();
    FUserName->setText(name);
    if (name.isEmpty())
        return Refuse(cvUserNameRequired, FUserName);
    // The list must not hold the edited user's own name, or an edit that leaves the name alone
    // would be refused here.
    if (UserEditListContains(FExistsUserList, name))
        return Refuse(cvUserExists, FUserName);
    // The password is asked of a new user and of a typed one only: an
    // edit that leaves both boxes empty keeps the stored password.
    const bool passwordTyped = !FPassword->text().isEmpty() || !FConfirm->text().isEmpty();
    // Text in either box is enough to start these checks: a confirmation typed without a password
    // is refused as a missing password. Trimming serves the test for blanks alone; the comparison
    // and the post take the text as typed, outer blanks included.
    if (FUser.UserId < 0 || passwordTyped) {
        if (FPassword->text().trimmed().isEmpty())
            return Refuse(cvPasswordRequired, FPassword);
        if (FConfirm->text().trimmed().isEmpty())
            return Refuse(cvPasswordRequiredConfirm, FConfirm);
        if (FConfirm->text() != FPassword->text())
            return Refuse(cvPasswordConfirmationNottMatch, FConfirm);
    }
    if (FRole->currentIndex() < 0)
        return Refuse(cvRoleRequired, FRole);
    if (FStatus->currentIndex() < 0)
        return Refuse(cvStatusRequired, FStatus);
    // The post works on a copy, which it may change through its reference. FUser takes the copy
    // over after success, so User() still gives the old record after a refused post.
    TUserAccessUser user = FUser;
    user.UserName = name;
    user.RoleId = FRole->currentData().toInt();
    user.UserStatus = FStatus->currentData().toInt();
    user.IsLogout = FLogout->isChecked();
    user.LogoutTime = FLogoutTime->value();
    if (FPost) {
        // The empty password tells the post to leave the stored one. A failure it reports is
        // marked on the name box, whatever its cause.
        const QString failed = FPost(user, passwordTyped ? FPassword->text() : QString());
        if (!failed.isEmpty())
            return Refuse(failed, FUserName);
    }
    FUser = user;
    // The clear text lives no longer than the dialog's answer.
    FPassword->clear();
    FConfirm->clear();
    return true;
}

TfmRoleEdit::TfmRoleEdit(IUiQuestions& AQuestions, const QString& ARoleName,
    QStringList AExistsRoleList, TPost APost, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Role")), FQuestions(AQuestions),
      FExistsRoleList(std::move(AExistsRoleList)), FPost(std::move(APost))
{
    setObjectName(QStringLiteral("fmRoleEdit"));
    SetFormDescription(QStringLiteral("Role"));
    HelpDefBtn()->hide();
    resize(400, 180);
    auto* form = new QFormLayout(ContentPanel());
    form->setContentsMargins(14, 10, 14, 10);
    FRoleName = new QLineEdit(ARoleName, ContentPanel());
    FRoleName->setObjectName(QStringLiteral("edRoleName"));
    form->addRow(QStringLiteral("Role Name"), FRoleName);
    bbOk()->setDefault(true);
}

void TfmRoleEdit::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FRoleName->setFocus();
}

// The checks form one chain, so the post runs with a trimmed name that is neither empty nor in the
// list, and at most one message is told. Without a post a good name simply closes the dialog. The
// box itself keeps the text as typed.
bool TfmRoleEdit::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    if (AResult != mrOk)
        return true;
    const QString name = FRoleName->text().trimmed();
    QString failed;
    if (name.isEmpty())
        failed = cvRoleRequired;
    else if (UserEditListContains(FExistsRoleList, name))
        failed = cvRoleExists;
    else if (FPost)
        failed = FPost(name);
    if (failed.isEmpty())
        return true;
    FQuestions.TellUserAccessWarning(failed);
    HighlightControl(FRoleName);
    FRoleName->setFocus();
    return false;
}

}  // namespace tb
