/*
 * Shows message boxes, questions, balloon hints and desktop alerts. The simple messages and the
 * hints ask IsSilentMode first and turn into a log line and an alert when it is on, while
 * ShowMessageDlgEx and ShowConfirmation put their question without that check. Boxes come from
 * CreateMessageDialogEx, are adjusted while still hidden and are then run through RunBox, which
 * gives back the modal result. Hints go through the ShowHintCustom overloads and alerts through
 * ShowAlertCustom, with thin wrappers that only fix the type or icon.
 */
#include "app/MessageDialogs.h"

#include "app/BalloonHint.h"
#include "app/ControlHelpers.h"
#include "app/CoreDialogs.h"
#include "app/HighlightControl.h"
#include "app/MessageDialogEx.h"
#include "foundation/ConstantStorage.h"
#include "foundation/DesktopOpen.h"
#include "foundation/FormatConverter.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>

namespace tb {

namespace {

// Runs a box modally; a box freed while it waits answers mrNone.
int RunBox(TKqMessageDialog& ABox)
{
    // exec() runs its own event loop, so other code can run before it returns. The QPointer
    // becomes null by itself if the box is destroyed meanwhile.
    QPointer<TKqMessageDialog> guard(&ABox);
    const int result = ABox.exec();
    return guard ? result : mrNone;
}

void NoTitleBarButtons(QDialog& ABox)
{
    // CustomizeWindowHint drops the default title-bar buttons and only the title is asked back.
    // This belongs before the box is shown, because changing the flags of a visible window hides
    // it.
    ABox.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::MSWindowsFixedSizeDialogHint);
}

}  // namespace

// Fixed English words for the log, independent of the translated box titles. Information leaves
// the switch and shares the last return, so a value outside the enumeration reads the same.
QString DlgTypeToText(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return QStringLiteral("Warning");
    case TMsgDlgType::mtError:
        return QStringLiteral("Error");
    case TMsgDlgType::mtConfirmation:
        return QStringLiteral("Confirmation");
    case TMsgDlgType::mtCustom:
        return QStringLiteral("Custom");
    case TMsgDlgType::mtInformation:
        break;
    }
    return QStringLiteral("Information");
}

// The counterpart of DlgTypeToText for alert icons, used for the log line of a silent hint;
// unknown values again read as "Information".
QString IconKindToText(TJvDesktopAlertIcon AIcon)
{
    switch (AIcon) {
    case TJvDesktopAlertIcon::Custom:
        return QStringLiteral("Custom");
    case TJvDesktopAlertIcon::None:
        return QStringLiteral("None");
    case TJvDesktopAlertIcon::Application:
        return QStringLiteral("Application");
    case TJvDesktopAlertIcon::Error:
        return QStringLiteral("Error");
    case TJvDesktopAlertIcon::Question:
        return QStringLiteral("Question");
    case TJvDesktopAlertIcon::Warning:
        return QStringLiteral("Warning");
    case TJvDesktopAlertIcon::Information:
        break;
    }
    return QStringLiteral("Information");
}

TJvDesktopAlertIcon DlgTypeToIconKind(TMsgDlgType AType)
{
    switch (AType) {
    case TMsgDlgType::mtWarning:
        return TJvDesktopAlertIcon::Warning;
    case TMsgDlgType::mtError:
        return TJvDesktopAlertIcon::Error;
    case TMsgDlgType::mtInformation:
        return TJvDesktopAlertIcon::Information;
    // Confirmation and custom boxes end here and get the application icon.
    default:
        break;
    }
    return TJvDesktopAlertIcon::Application;
}

bool IsSilentMode()
{
    const auto services = CommonUtilsMethods();
    // The service pointer is tested first, so the question can be asked when there is no service
    // to answer it.
    return services && services->IsSilentMode();
}

void ShowMessageCustom(const QString& AText, TMsgDlgType AType)
{
    try {
        if (IsSilentMode()) {
            LogStr(QStringLiteral("Silent ") + DlgTypeToText(AType) + QStringLiteral(" Message: ")
                    + AText,
                QStringLiteral("ShowMessageCustom()"));
            // The empty header lets ShowAlertCustom put in its shared notification title, and the
            // empty handler means a click on the alert runs nothing.
            ShowAlertCustom(AText, DlgTypeToIconKind(AType), {}, {}, 5);
            return;
        }
        // Handles events already waiting, such as repaints, before the box blocks. Other handlers
        // can therefore run between the call and the appearance of the message.
        QCoreApplication::processEvents();
        auto box = CreateMessageDialogEx(AText, AType, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        box->setWindowModality(Qt::ApplicationModal);
        RunBox(*box);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowMessageCustom"));
    }
}

void ShowCannotOpen(const QString& AAddress, const QString& AReason)
{
    try {
        // Logged before the check below, so the failure is recorded even when no box follows. Both
        // values go into one arg() call: with two chained calls, a "%20" inside the address could
        // be taken for a place marker.
        LogStr(QStringLiteral("Cannot open \"%1\": %2").arg(AAddress, AReason),
            QStringLiteral("OpenWithDesktop"));
        if (IsSilentMode() || !CanAskUser())
            return;
        QString reason = AReason;
        // In the box the reason stands as a sentence of its own, so "no viewer found" becomes "No
        // viewer found". The test for empty protects the access to the first character.
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        auto box =
            CreateMessageDialogEx(QStringLiteral("This could not be opened:\n\n%1\n\n%2. You can "
                                                 "select it, copy it and open it yourself.")
                                      .arg(AAddress, reason),
                TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK);
        box->setObjectName(QStringLiteral("CannotOpenMessage"));
        // A label's text cannot be selected by default; these flags allow it with the mouse and
        // with the keys.
        box->Message()->setTextInteractionFlags(
            Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        box->setWindowModality(Qt::ApplicationModal);
        RunBox(*box);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowCannotOpen"));
    }
}

void RegisterDesktopOpenMessages()
{
    // A plain function is registered, so no object has to stay alive for the handler to work.
    SetDesktopOpenFailureHandler(&ShowCannotOpen);
}

void ShowMessageInformation(const QString& AText)
{
    ShowMessageCustom(AText, TMsgDlgType::mtInformation);
}

void ShowMessageWarning(const QString& AText)
{
    ShowMessageCustom(AText, TMsgDlgType::mtWarning);
}

// Uses the same type as ShowMessageWarning, so the two look alike to the user and in the log.
void ShowMessageAttention(const QString& AText)
{
    ShowMessageCustom(AText, TMsgDlgType::mtWarning);
}

void ShowMessageError(const QString& AText)
{
    ShowMessageCustom(AText, TMsgDlgType::mtError);
}

void ShowMessageInfoWithHelpButton(const QString& AText, const THelpHandler& AHelp)
{
    try {
        if (IsSilentMode()) {
            LogStr(QStringLiteral("Silent Information Message: ") + AText,
                QStringLiteral("ShowMessageInfoWithHelpButton()"));
            // AHelp is not used in silent mode: the alert gets no click handler.
            ShowAlertCustom(AText, TJvDesktopAlertIcon::Information, {}, {}, 5);
            return;
        }
        // The result is not needed. Help leaves the box open, so the call returns only once the
        // box is ended in another way, such as by OK or Escape.
        ShowMessageDlgEx(
            AText, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbHelp}, AHelp);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowMessageInfoWithHelpButton"));
    }
}

// Returns the modal result of the button. The default button is the one the shorter
// CreateMessageDialogEx picks. Escape still works without the title-bar buttons and gives
// mrCancel, even if AButtons has no Cancel, so callers should be ready for that value.
int ShowMessageDlgEx(const QString& AText, TMsgDlgType AType, const TMsgDlgBtnExArray& AButtons,
    const THelpHandler& AHelp)
{
    try {
        auto box = CreateMessageDialogEx(AText, AType, AButtons);
        NoTitleBarButtons(*box);
        box->OnHelp = AHelp;
        return RunBox(*box);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowMessageDlgEx"));
    }
    // Reached only after an exception; callers see the same mrNone as for a box that ended without
    // an answer.
    return mrNone;
}

int MessageDlgExButtons(const QString& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
    const QStringList& ACaptions, const THelpHandler& AHelp)
{
    TMsgDlgBtnExArray buttons;
    for (int kind = 0; kind <= int(TMsgDlgBtn::mbClose); ++kind) {
        if (!(AButtons & MsgDlgButton(TMsgDlgBtn(kind))))
            continue;
        // Counts the buttons taken so far, so captions are matched by position among the chosen
        // kinds and not by the number of the kind. With kinds 0 and 3 set, ACaptions[0] goes to
        // kind 0 and ACaptions[1] to kind 3. A missing caption becomes an empty one, which leaves
        // the standard text on the button.
        const qsizetype k = buttons.size();
        buttons << TMsgDlgBtnEx(TMsgDlgBtn(kind), k < ACaptions.size() ? ACaptions[k] : QString());
    }
    return ShowMessageDlgEx(AText, AType, buttons, AHelp);
}

namespace {

// Post and Discard are the Yes and No buttons under other captions, so the results are still mrYes
// and mrNo. Yes comes first in the array and is therefore the default button.
TUnpostedChoice RunUnpostedQuestion(const QString& AText)
{
    const int answer = ShowMessageDlgEx(AText, TMsgDlgType::mtConfirmation,
        {MsgDlgBtnExCaption(TMsgDlgBtn::mbYes, QStringLiteral("&Post")),
            MsgDlgBtnExCaption(TMsgDlgBtn::mbNo, QStringLiteral("&Discard")),
            TMsgDlgBtnEx(TMsgDlgBtn::mbCancel)});
    if (answer == mrYes)
        return TUnpostedChoice::Post;
    if (answer == mrNo)
        return TUnpostedChoice::Discard;
    // Takes in Cancel, Escape and a box that failed with mrNone: without a clear answer the
    // changes are neither posted nor discarded.
    return TUnpostedChoice::Cancel;
}

}  // namespace

TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor)
{
    return RunUnpostedQuestion(
        QStringLiteral("The %1 editor has changes that are not posted. Post them "
                       "before the list is refreshed?")
            .arg(AEditor));
}

namespace {

// "The product editor has ..." or "The category and product editors have
// ...", then AQuestion.
TUnpostedChoice AskUnpostedNamed(const QStringList& AEditors, const QString& AQuestion)
{
    // value(0) gives an empty string for an empty list, where at(0) would be out of range.
    QString names = AEditors.value(0);
    // Puts " and " before the last name and a comma before the others. For category, product and
    // price, i = 1 adds ", product" and i = 2, where i + 1 equals the size of 3, adds " and
    // price".
    for (qsizetype i = 1; i < AEditors.size(); ++i)
        names += (i + 1 == AEditors.size() ? QStringLiteral(" and ") : QStringLiteral(", "))
            + AEditors.at(i);
    const QString text = AEditors.size() > 1
        ? QStringLiteral("The %1 editors have changes that are not posted. ")
        : QStringLiteral("The %1 editor has changes that are not posted. ");
    // AQuestion is appended after arg() has run, so a percent sign in it would stay as it is.
    return RunUnpostedQuestion(text.arg(names) + AQuestion);
}

}  // namespace

TUnpostedChoice AskUnpostedBeforeReconnect(const QStringList& AEditors)
{
    return AskUnpostedNamed(AEditors, QStringLiteral("Post them before reconnecting?"));
}

TUnpostedChoice AskUnpostedBeforeClose(const QStringList& AEditors)
{
    return AskUnpostedNamed(AEditors, QStringLiteral("Post them before the window is closed?"));
}

bool ShowConfirmation(const QString& AText, bool ADefaultNo, int ACountdown)
{
    const QString text = AText.isEmpty()
        ? SharedCV(QStringLiteral("uUtils_NeedConfirmation_1"), QStringLiteral("Are you sure?"))
        : AText;
    const TMsgDlgBtn def = ADefaultNo ? TMsgDlgBtn::mbNo : TMsgDlgBtn::mbYes;
    TMsgDlgBtnEx yes(TMsgDlgBtn::mbYes);
    TMsgDlgBtnEx no(TMsgDlgBtn::mbNo);
    // The countdown goes to the default button: with ADefaultNo and ACountdown 10 the No record
    // gets a Timeout of 10 and Yes gets none from here. The box then answers itself with the
    // default. Zero or less sets no timeout.
    if (ACountdown > 0)
        (ADefaultNo ? no : yes).Timeout = ACountdown;
    try {
        auto box = CreateMessageDialogEx(text, TMsgDlgType::mtConfirmation, {yes, no}, def);
        box->setWindowFlags(
            Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
        // These two settings belong together. Refusing mrCancel makes closeEvent ignore a window
        // close, such as one from the system's shortcut. Escape goes through reject() to done(),
        // where an EscapeResult left at mrCancel would be refused too and the key would do
        // nothing; mrNo lets it through.
        box->RefusedCloseResult = mrCancel;
        box->EscapeResult = mrNo;
        // Only a pressed Yes confirms. No, Escape, mrNone and the exception path below all give
        // false.
        return RunBox(*box) == mrYes;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowConfirmation"));
    }
    return false;
}

int MessageDlgCheckedStateEx(int ADialogId, const QString& AText, const QString& ADialogName,
    const TMsgDlgBtnExArray& AButtons, TMsgDlgBtn ADefaultButton, TMsgDlgType AType,
    int ASaveOnlyResult)
{
    const int stored = RememberedAnswer(ADialogId);
    // The stored value is returned without comparing it with AButtons, so an id has to keep the
    // same question and the same set of answers over time.
    if (stored != kNoRememberedAnswer)
        return stored;

    auto box = CreateMessageDialogEx(AText, AType, AButtons, ADefaultButton);
    // The box is the parent of the check box and deletes it, so the pointer must not be used once
    // the box is gone.
    auto* check = new QCheckBox(
        SharedCV(QStringLiteral("cvDontAskMeAgain"), QStringLiteral("Don't ask me again")),
        box.get());
    check->setObjectName(QStringLiteral("cbSaveDialogState"));
    check->setChecked(false);
    const int checkHeight = check->sizeHint().height();
    // Lines the check box up with the icon, or with a fixed margin of 8 in a box without one.
    const int left = box->Image() ? box->Image()->x() : 8;
    // The constructor fixed the size, so the extra strip needs a new fixed height. With a box of
    // 100 and a check box of 20 the height becomes 120 and the check box runs from 96 to 116,
    // leaving 4 pixels below it. The height must be raised first, since the next line reads it.
    box->setFixedHeight(box->height() + checkHeight);
    check->setGeometry(left, box->height() - checkHeight - 4, box->width() - 10, checkHeight);

    QPointer<QCheckBox> checkGuard(check);
    const int result = RunBox(*box);
    // Read after the box has ended, when the user's last choice stands. A check box that no longer
    // exists counts as not checked.
    const bool checked = checkGuard && checkGuard->isChecked();
    // An unchecked box, or an answer other than the one to be saved, clears what was stored for
    // the id. With ASaveOnlyResult mrYes, checking the box and pressing No stores nothing, yet No
    // is still returned. A checked Cancel with ASaveOnlyResult -1 reaches neither call, so the
    // store is left as it was.
    if (!checked || (ASaveOnlyResult != -1 && ASaveOnlyResult != result))
        ForgetAnswer(ADialogId);
    else if (result != mrCancel && result > mrNone)
        // A box that ended without an answer (mrNone) is not remembered.
        RememberAnswer(ADialogId, result, ADialogName);
    return result;
}

int MessageDlgCheckedState(int ADialogId, const QString& AText, const QString& ADialogName,
    TMsgDlgButtons AButtons, TMsgDlgBtn ADefaultButton, TMsgDlgType AType, int ASaveOnlyResult)
{
    // The records carry only the kind, so the buttons keep their standard captions and stand in
    // the order of the enumeration.
    TMsgDlgBtnExArray buttons;
    for (int kind = 0; kind <= int(TMsgDlgBtn::mbClose); ++kind) {
        if (AButtons & MsgDlgButton(TMsgDlgBtn(kind)))
            buttons << TMsgDlgBtnEx(TMsgDlgBtn(kind));
    }
    return MessageDlgCheckedStateEx(
        ADialogId, AText, ADialogName, buttons, ADefaultButton, AType, ASaveOnlyResult);
}

namespace {

// Where a toolbar item is drawn: its first button on a toolbar.
QWidget* ToolbarItemControl(QAction* AItem)
{
    if (!AItem)
        return nullptr;
    for (QObject* object : AItem->associatedObjects()) {
        // An action can also belong to menus and other widgets; those are passed over. A toolbar
        // that has no widget for the action is skipped as well, and the search goes on.
        if (auto* bar = qobject_cast<QToolBar*>(object)) {
            if (QWidget* button = bar->widgetForAction(AItem))
                return button;
        }
    }
    return nullptr;
}

// The balloon itself, at AAnchor (screen coordinates; empty: none).
void ShowBalloon(const QRect& AAnchor, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, int ASeconds, const std::function<void()>& ACloseBtnClick)
{
    TBalloonHint* hint = THintController::Instance().NewHint();
    // The handler is set before ShowHint so that it is in place as soon as the balloon can be
    // closed. The time changes from seconds to milliseconds in the next call: 5 becomes 5000.
    hint->OnCloseBtnClick = ACloseBtnClick;
    hint->ShowHint(AAnchor, AHeader, AText, AIcon, ASeconds * 1000);
}

// In silent mode a hint is a log line and an alert instead; true then.
bool SilentHint(const QString& AHeader, const QString& AText, TJvDesktopAlertIcon AIcon)
{
    // The callers return at once on true, so in silent mode a hint neither highlights nor focuses
    // its control, and the close handler is not used.
    if (!IsSilentMode())
        return false;
    LogStr(QStringLiteral("Silent ") + IconKindToText(AIcon) + QStringLiteral(" Message: ") + AText,
        QStringLiteral("ShowMessageCustom"));
    ShowAlertCustom(AText, AIcon, AHeader, {}, 5);
    return true;
}

}  // namespace

void ShowHintCustom(QWidget* AControl, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, bool AHighlight, int ASeconds,
    const std::function<void()>& ACloseBtnClick, bool AFocus)
{
    try {
        if (SilentHint(AHeader, AText, AIcon))
            return;
        QRect anchor;
        // The balloon is placed in screen coordinates, so the control's corner has to be mapped.
        // Without a control the rectangle stays empty and the balloon has no anchor.
        if (AControl)
            anchor = QRect(AControl->mapToGlobal(QPoint(0, 0)), AControl->size());
        ShowBalloon(anchor, AHeader, AText, AIcon, ASeconds, ACloseBtnClick);
        if (AHighlight && AControl)
            HighlightControl(AControl, 3, 100, Qt::red);
        if (AFocus && AControl)
            TrySetFocus(AControl);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowHintCustom()"));
    }
}

// The last parameter has no name because it is not used; it keeps the argument list the same as in
// the overload for widgets.
void ShowHintCustom(QAction* AItem, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, bool AHighlight, int ASeconds,
    const std::function<void()>& ACloseBtnClick, bool)
{
    try {
        if (SilentHint(AHeader, AText, AIcon))
            return;
        // A toolbar item is no window of its own: nothing to focus.
        QWidget* button = ToolbarItemControl(AItem);
        QRect anchor;
        if (button)
            anchor = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        ShowBalloon(anchor, AHeader, AText, AIcon, ASeconds, ACloseBtnClick);
        // geometry() is relative to the button's parent, so the frame is drawn on that parent with
        // the rectangle unchanged. The balloon's anchor above needed screen coordinates instead.
        if (AHighlight && button && button->parentWidget())
            HighlightControlRect(button->parentWidget(), button->geometry(), 3, 100, Qt::red);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowHintCustom()"));
    }
}

// Only the icon is fixed here, as in the two functions below; silent mode and exceptions are dealt
// with in ShowHintCustom.
void ShowHintInformation(QWidget* AControl, const QString& AHeader, const QString& AText,
    bool AHighlight, int ASeconds, const std::function<void()>& ACloseBtnClick, bool AFocus)
{
    ShowHintCustom(AControl, AHeader, AText, TJvDesktopAlertIcon::Information, AHighlight, ASeconds,
        ACloseBtnClick, AFocus);
}

void ShowHintWarning(QWidget* AControl, const QString& AHeader, const QString& AText,
    bool AHighlight, int ASeconds, const std::function<void()>& ACloseBtnClick, bool AFocus)
{
    ShowHintCustom(AControl, AHeader, AText, TJvDesktopAlertIcon::Warning, AHighlight, ASeconds,
        ACloseBtnClick, AFocus);
}

void ShowHintError(QWidget* AControl, const QString& AHeader, const QString& AText, bool AHighlight,
    int ASeconds, const std::function<void()>& ACloseBtnClick, bool AFocus)
{
    ShowHintCustom(AControl, AHeader, AText, TJvDesktopAlertIcon::Error, AHighlight, ASeconds,
        ACloseBtnClick, AFocus);
}

TJvDesktopAlertEx* ShowAlertCustom(const QString& AText, TJvDesktopAlertIcon AIcon,
    const QString& AHeader, const TAlertClickHandler& AClick, int ASeconds, int ALargeIcon)
{
    try {
        auto* alert = new TJvDesktopAlertEx();
        alert->SetMessageText(AText);
        // The text, header, click handler, time and icon are all set before Execute shows the
        // alert.
        alert->SetHeader(AHeader.isEmpty() ? SharedCV(QStringLiteral("cvTillbayNotification"),
                             QStringLiteral("Tillbay Notification"))
                                           : AHeader);
        alert->OnAlertMessageClick = AClick;
        alert->SetDisplayTime(ASeconds * 1000);
        // ALargeIcon counts only for a custom icon: 1 takes the application's icon and any other
        // value gives an empty one. For the other kinds it is ignored.
        if (AIcon == TJvDesktopAlertIcon::Custom)
            alert->SetIcon(ALargeIcon == 1 ? AlertIcon(TJvDesktopAlertIcon::Application) : QIcon());
        else
            alert->SetIcon(AlertIcon(AIcon));
        alert->Execute();
        return alert;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("ShowAlertCustom"));
    }
    // Callers that keep the result have to test for null, since a failure is only logged.
    return nullptr;
}

// Here and in the three functions below ASeconds comes before AClick, while ShowAlertCustom takes
// them the other way round; the call swaps them.
TJvDesktopAlertEx* ShowDesktopAlert(
    const QString& AText, const QString& AHeader, int ASeconds, const TAlertClickHandler& AClick)
{
    return ShowAlertCustom(AText, TJvDesktopAlertIcon::Application, AHeader, AClick, ASeconds);
}

TJvDesktopAlertEx* ShowDesktopAlertInformation(
    const QString& AText, const QString& AHeader, int ASeconds, const TAlertClickHandler& AClick)
{
    return ShowAlertCustom(AText, TJvDesktopAlertIcon::Information, AHeader, AClick, ASeconds);
}

TJvDesktopAlertEx* ShowDesktopAlertWarning(
    const QString& AText, const QString& AHeader, int ASeconds, const TAlertClickHandler& AClick)
{
    return ShowAlertCustom(AText, TJvDesktopAlertIcon::Warning, AHeader, AClick, ASeconds);
}

TJvDesktopAlertEx* ShowDesktopAlertError(
    const QString& AText, const QString& AHeader, int ASeconds, const TAlertClickHandler& AClick)
{
    return ShowAlertCustom(AText, TJvDesktopAlertIcon::Error, AHeader, AClick, ASeconds);
}

void TranslateVclDialogTexts(const QString& ADisplayProjectName)
{
    // A blank name skips the whole function, so the conversion errors and button captions are left
    // untouched too.
    if (ADisplayProjectName.trimmed().isEmpty())
        return;
    // After this the four box types share one title, and only the icon tells them apart.
    TKqMessageDialog::SetMessageBoxTitles(ADisplayProjectName);
    // The conversion errors, in the language's words.
    const std::pair<const TResourceString*, const char*> conversions[] = {
        {&tb::SInvalidTime, "cvTryConvertToTime"},
        {&tb::SInvalidDate, "cvTryConvertToDateTime"},
        {&tb::SInvalidDateTime, "cvTryConvertToDateTime"},
        {&tb::SInvalidInteger, "cvTryConvertToInteger"},
        {&tb::SInvalidFloat, "cvTryConvertToFloat"},
        {&tb::SInvalidCurrency, "cvTryConvertToFloat"},
    };
    // The fallback is the built-in Default and not the text in use, so a second run after a change
    // of language does not carry over words from the previous one. Some errors share a text: date
    // and date-time use one name, float and currency another.
    for (const auto& [text, name] : conversions)
        TResourceStrings::Translate(
            text, SharedCV(QLatin1String(name), QString::fromUtf8(text->Default)));
    // A box already built keeps its title and captions, because its constructor sets them once.
    TranslateMsgDlgBtnCaptions();
}

}  // namespace tb
