#pragma once
// The ways the program talks to the user outside its windows: modal
// message boxes, confirmations with countdowns, boxes whose answers can be
// remembered ("Don't ask me again", kept in "DialogCheckedState"), balloon
// hints at a control and desktop alerts. In silent mode (unattended work)
// the simple boxes and the hints become a main-log line plus a desktop
// alert. A failing message never interrupts its caller: errors are logged.
// GUI thread.

#include "app/JvDesktopAlertEx.h"
#include "app/MsgDlgBtnEx.h"
#include "app/RememberedAnswers.h"

#include <QtCore/QStringList>

#include <functional>

class QAction;
class QWidget;

namespace tb {

using THelpHandler = std::function<void()>;
using TAlertClickHandler = std::function<void()>;

QString DlgTypeToText(TMsgDlgType AType);
QString IconKindToText(TJvDesktopAlertIcon AIcon);
TJvDesktopAlertIcon DlgTypeToIconKind(TMsgDlgType AType);

// Whether the common service is in silent mode (false without the service).
bool IsSilentMode();

void ShowMessageCustom(const QString& AText, TMsgDlgType AType);
void ShowMessageInformation(const QString& AText);
void ShowMessageWarning(const QString& AText);
void ShowMessageAttention(const QString& AText);
void ShowMessageError(const QString& AText);
void ShowMessageInfoWithHelpButton(const QString& AText, const THelpHandler& AHelp);
int ShowMessageDlgEx(const QString& AText, TMsgDlgType AType, const TMsgDlgBtnExArray& AButtons,
    const THelpHandler& AHelp = {});
int MessageDlgExButtons(const QString& AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
    const QStringList& ACaptions, const THelpHandler& AHelp = {});
// Yes/No, stays on top, closes only by a button; Escape presses No.
bool ShowConfirmation(const QString& AText = {}, bool ADefaultNo = false, int ACountdown = 0);

// The answer to an editor's changes not posted yet before its list is read
// again, before the connection is made again, or before its window closes.
enum class TUnpostedChoice { Post, Discard, Cancel };
// "The AEditor editor has changes that are not posted. Post them before
// the list is refreshed?" with Post, Discard and Cancel (also the box closed).
TUnpostedChoice AskUnpostedBeforeRefresh(const QString& AEditor);
// The same question before a reconnect, naming every editor that holds
// changes ("The category and product editors have ... before reconnecting?").
TUnpostedChoice AskUnpostedBeforeReconnect(const QStringList& AEditors);
// The same question before a window holding them is closed ("... Post them
// before the window is closed?").
TUnpostedChoice AskUnpostedBeforeClose(const QStringList& AEditors);

// A box with a "Don't ask me again" check box; a remembered answer is
// returned without showing anything. ASaveOnlyResult -1 remembers any
// answer but Cancel; another value remembers only that answer.
int MessageDlgCheckedState(int ADialogId, const QString& AText, const QString& ADialogName,
    TMsgDlgButtons AButtons, TMsgDlgBtn ADefaultButton, TMsgDlgType AType,
    int ASaveOnlyResult = -1);
int MessageDlgCheckedStateEx(int ADialogId, const QString& AText, const QString& ADialogName,
    const TMsgDlgBtnExArray& AButtons, TMsgDlgBtn ADefaultButton, TMsgDlgType AType,
    int ASaveOnlyResult = -1);

void ShowHintCustom(QWidget* AControl, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, bool AHighlight = false, int ASeconds = 5,
    const std::function<void()>& ACloseBtnClick = {}, bool AFocus = false);
// The same pointing at a toolbar item: the button that shows AItem on a
// toolbar (the first one found); the highlight frames that button on its
// toolbar.
void ShowHintCustom(QAction* AItem, const QString& AHeader, const QString& AText,
    TJvDesktopAlertIcon AIcon, bool AHighlight = false, int ASeconds = 5,
    const std::function<void()>& ACloseBtnClick = {}, bool AFocus = false);
void ShowHintInformation(QWidget* AControl, const QString& AHeader, const QString& AText,
    bool AHighlight = false, int ASeconds = 5, const std::function<void()>& ACloseBtnClick = {},
    bool AFocus = false);
void ShowHintWarning(QWidget* AControl, const QString& AHeader, const QString& AText,
    bool AHighlight = false, int ASeconds = 5, const std::function<void()>& ACloseBtnClick = {},
    bool AFocus = false);
void ShowHintError(QWidget* AControl, const QString& AHeader, const QString& AText,
    bool AHighlight = false, int ASeconds = 5, const std::function<void()>& ACloseBtnClick = {},
    bool AFocus = false);

// The alert, or null when it could not be shown.
TJvDesktopAlertEx* ShowAlertCustom(const QString& AText, TJvDesktopAlertIcon AIcon,
    const QString& AHeader = {}, const TAlertClickHandler& AClick = {}, int ASeconds = 5,
    int ALargeIcon = 0);
TJvDesktopAlertEx* ShowDesktopAlert(const QString& AText, const QString& AHeader = {},
    int ASeconds = 5, const TAlertClickHandler& AClick = {});
TJvDesktopAlertEx* ShowDesktopAlertInformation(const QString& AText, const QString& AHeader = {},
    int ASeconds = 5, const TAlertClickHandler& AClick = {});
TJvDesktopAlertEx* ShowDesktopAlertWarning(const QString& AText, const QString& AHeader = {},
    int ASeconds = 5, const TAlertClickHandler& AClick = {});
TJvDesktopAlertEx* ShowDesktopAlertError(const QString& AText, const QString& AHeader = {},
    int ASeconds = 5, const TAlertClickHandler& AClick = {});

// A web address or file the desktop could not open (no browser or viewer
// for it): one main-log line, and a box with the address as selectable text,
// so that the user can copy it (only the line without anyone to ask).
void ShowCannotOpen(const QString& AAddress, const QString& AReason);
// Makes ShowCannotOpen the desktop opener's failure handler (at start).
void RegisterDesktopOpenMessages();

// The box titles take the display project name and the standard button
// captions the shared texts of the current language (at start-up, and
// again after a change of language); nothing for a blank name.
void TranslateVclDialogTexts(const QString& ADisplayProjectName);

}  // namespace tb
