/*
 * Maps message-dialog button kinds to object names, captions and modal results through tables
 * indexed by the numeric value of the kind, so the rows of the three tables must stay in the same
 * order. Captions live in TResourceStrings under the address of each built-in record: translating
 * and reading must pass the same address.
 */
#include "app/MsgDlgBtnEx.h"

#include "foundation/ConstantStorage.h"
#include "foundation/SharedTexts.h"

#include <iterator>

namespace tb {

TMsgDlgButtons ArrayToSet(const TMsgDlgBtnExArray& AButtons)
{
    TMsgDlgButtons set = 0;
    for (const TMsgDlgBtnEx& button : AButtons) {
        // The cast turns a negative kind into a huge number, so one comparison rejects both ends;
        // -1 becomes 4294967295 and is dropped.
        if (unsigned(button.DlgBtn) <= 15)
            set |= MsgDlgButton(button.DlgBtn);
    }
    return set;
}

QString MsgDlgBtnName(TMsgDlgBtn AButton)
{
    static const char* const names[] = {"Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore",
        "All", "NoToAll", "YesToAll", "Help", "Close"};
    // The value indexes the table unchecked, so AButton must be one of the twelve kinds, 0 to 11.
    return QLatin1String(names[int(AButton)]);
}

namespace {

// The class library's own captions, one per button kind, and the shared
// texts that translate them.
struct TButtonText {
    TResourceString BuiltIn;
    const char* SharedName;
};

const TButtonText kButtonTexts[] = {
    {{"SMsgDlgYes", "&Yes"}, "App_SMsgDlgYes"},
    {{"SMsgDlgNo", "&No"}, "App_SMsgDlgNo"},
    {{"SMsgDlgOK", "OK"}, "App_SMsgDlgOK"},
    {{"SMsgDlgCancel", "Cancel"}, "App_SMsgDlgCancel"},
    {{"SMsgDlgAbort", "&Abort"}, "App_SMsgDlgAbort"},
    {{"SMsgDlgRetry", "&Retry"}, "App_SMsgDlgRetry"},
    {{"SMsgDlgIgnore", "&Ignore"}, "App_SMsgDlgIgnore"},
    {{"SMsgDlgAll", "&All"}, "App_SMsgDlgAll"},
    {{"SMsgDlgNoToAll", "N&o to All"}, "App_SMsgDlgNoToAll"},
    {{"SMsgDlgYesToAll", "Yes to &All"}, "App_SMsgDlgYesToAll"},
    {{"SMsgDlgHelp", "&Help"}, "App_SMsgDlgHelp"},
    {{"SMsgDlgClose", "&Close"}, "App_SMsgDlgClose"},
};

}  // namespace

QString MsgDlgBtnCaption(TMsgDlgBtn AButton)
{
    const auto index = std::size_t(AButton);
    // A kind outside the table gives an empty caption.
    if (index >= std::size(kButtonTexts))
        return {};
    return TResourceStrings::Text(&kButtonTexts[index].BuiltIn);
}

void TranslateMsgDlgBtnCaptions(bool ARestore)
{
    for (const TButtonText& text : kButtonTexts) {
        // The built-in default goes along as the second argument of SharedCV; restoring skips the
        // lookup and passes a null string.
        TResourceStrings::Translate(&text.BuiltIn,
            ARestore ? QString()
                     : SharedCV(
                         QLatin1String(text.SharedName), QString::fromUtf8(text.BuiltIn.Default)));
    }
}

int MsgDlgBtnModalResult(TMsgDlgBtn AButton)
{
    // Ordered by kind, not by result number: kind 0 gives mrYes, which is 6.
    static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll,
        mrNoToAll, mrYesToAll, mrNone, mrClose};
    return results[int(AButton)];
}

}  // namespace tb
