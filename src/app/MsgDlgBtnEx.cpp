#include "app/MsgDlgBtnEx.h"

#include "foundation/SharedTexts.h"

TMsgDlgButtons ArrayToSet(const TMsgDlgBtnExArray& AButtons)
{
    TMsgDlgButtons set = 0;
    for (const TMsgDlgBtnEx& button : AButtons) {
        if (unsigned(button.DlgBtn) <= 15)
            set |= MsgDlgButton(button.DlgBtn);
    }
    return set;
}

QString MsgDlgBtnName(TMsgDlgBtn AButton)
{
    static const char* const names[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
        "All", "NoToAll", "YesToAll", "Help", "Close"};
    return QLatin1String(names[int(AButton)]);
}

QString MsgDlgBtnCaption(TMsgDlgBtn AButton)
{
    static const std::pair<const char*, const char*> texts[] = {
        {"App_SMsgDlgYes", "&Yes"},
        {"App_SMsgDlgNo", "&No"},
        {"App_SMsgDlgOK", "OK"},
        {"App_SMsgDlgCancel", "Cancel"},
        {"App_SMsgDlgAbort", "&Abort"},
        {"App_SMsgDlgRetry", "&Retry"},
        {"App_SMsgDlgIgnore", "&Ignore"},
        {"App_SMsgDlgAll", "&All"},
        {"App_SMsgDlgNoToAll", "N&o to All"},
        {"App_SMsgDlgYesToAll", "Yes to &All"},
        {"App_SMsgDlgHelp", "&Help"},
        {"App_SMsgDlgClose", "&Close"},
    };
    const auto& [name, english] = texts[int(AButton)];
    return SharedCV(QLatin1String(name), QLatin1String(english));
}

int MsgDlgBtnModalResult(TMsgDlgBtn AButton)
{
    static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll,
        mrNoToAll, mrYesToAll, mrNone, mrClose};
    return results[int(AButton)];
}
