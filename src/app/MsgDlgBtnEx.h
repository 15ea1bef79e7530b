#pragma once
// The extended message-dialog button (kind, own caption, countdown) and the
// modal results of the program's windows, numbered as the stored answers
// ("DialogCheckedState") record them. Any thread.

#include "foundation/ServiceInterfaces.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <initializer_list>

namespace tb {

// Modal results.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrHelp = 9;
constexpr int mrTryAgain = 10;
constexpr int mrContinue = 11;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

struct TMsgDlgBtnEx {
    TMsgDlgBtn DlgBtn = TMsgDlgBtn::mbOK;
    QString Caption;  // empty keeps the standard caption
    int Timeout = 0;  // seconds until the button presses itself; 0 or less: none

    TMsgDlgBtnEx() = default;
    // A button kind converts to a record without caption and countdown.
    TMsgDlgBtnEx(TMsgDlgBtn ADlgBtn) : DlgBtn(ADlgBtn) { }  // NOLINT: implicit on purpose
    TMsgDlgBtnEx(TMsgDlgBtn ADlgBtn, const QString& ACaption, int ATimeout = 0)
        : DlgBtn(ADlgBtn), Caption(ACaption), Timeout(ATimeout)
    {
    }
    static TMsgDlgBtnEx Create(TMsgDlgBtn ADlgBtn, const QString& ACaption, int ATimeout)
    {
        return TMsgDlgBtnEx(ADlgBtn, ACaption, ATimeout);
    }
    TMsgDlgBtnEx SetTimeout(int ATimeout) const
    {
        TMsgDlgBtnEx copy = *this;
        copy.Timeout = ATimeout;
        return copy;
    }
};

using TMsgDlgBtnExArray = QList<TMsgDlgBtnEx>;

inline TMsgDlgBtnEx MsgDlgBtnExCaption(TMsgDlgBtn ADlgBtn, const QString& ACaption)
{
    return TMsgDlgBtnEx(ADlgBtn, ACaption);
}

TMsgDlgButtons ArrayToSet(const TMsgDlgBtnExArray& AButtons);

// "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "NoToAll",
// "YesToAll", "Help", "Close": the object name of each kind's button.
QString MsgDlgBtnName(TMsgDlgBtn AButton);
// The standard caption ("&Yes", "OK", ...): the built-in text, or the
// translation TranslateMsgDlgBtnCaptions put in.
QString MsgDlgBtnCaption(TMsgDlgBtn AButton);
// The standard captions take the shared texts "App_SMsgDlgYes" ... (the
// current language); ARestore gives the built-in texts back.
void TranslateMsgDlgBtnCaptions(bool ARestore = false);
// The modal result a button of that kind ends a box with (mrNone for Help).
int MsgDlgBtnModalResult(TMsgDlgBtn AButton);

}  // namespace tb
