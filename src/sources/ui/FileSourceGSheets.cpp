/*
 * Keeps one spreadsheet choice in two places, the stored settings and a spreadsheet client (the
 * reader), and moves values between them. The getters for file and sheet ask the reader while a
 * document is open and fall back on the settings otherwise, so a choice can be shown before
 * anything is opened. LoadSettings restores the choice without opening a document, Initialize
 * opens it, and Execute replaces it through the registered picker. Account changes from the frame
 * arrive in SetServiceName, which closes the document of the former account.
 */
#include "sources/ui/FileSourceGSheets.h"

#include "foundation/LogFacade.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/GSpreadSheets.h"
#include "sources/ui/FrameSelectAccount.h"

#include <QtWidgets/QPushButton>

namespace tb {

namespace {
// A function-local static is built on first use, so registering a picker does not depend on the
// initialisation order of other files. Until then it holds an empty function, which Execute tests
// for.
TGSheetsPicker& gsheetsPickerSlot()
{
    static TGSheetsPicker picker;
    return picker;
}
}  // namespace

void SetGSheetsPicker(TGSheetsPicker APicker)
{
    gsheetsPickerSlot() = std::move(APicker);
}

TFileSourceGSheets::TFileSourceGSheets()
    : ownReader_(std::make_unique<TGSpreadSheetsReader>()), FReader(ownReader_.get())
{
}

// The frame usually has a Qt parent that may delete it first; the QPointer is then null and the
// delete does nothing. Otherwise it must go here, because its change handler captures this object.
TFileSourceGSheets::~TFileSourceGSheets()
{
    delete FFrameSelectAccount.data();
}

// A reader passed in is not owned and must outlive its use here. It gets the stored account's
// sign-in at once.
void TFileSourceGSheets::SetReader(TGSpreadSheetsReader* AValue)
{
    FReader = AValue != nullptr ? AValue : ownReader_.get();
    FReader->SetOAuth2(ServiceOAuth2());
}

QString TFileSourceGSheets::expand(const QString& ATitle) const
{
    return ExpandSheetMacros(ATitle, Today ? Today() : QDate::currentDate());
}

QString TFileSourceGSheets::effectiveSheetTitle() const
{
    // Both conditions count: an import ignores the insert title even if the sheet action is still
    // set to insert.
    if (FSettings.FActionKind == akExport && FSettings.FSheetAction == esaInsert)
        return FSettings.InsertSheetTitle();
    return SheetTitle();
}

std::shared_ptr<TOAuth2> TFileSourceGSheets::ServiceOAuth2() const
{
    return GetCloudStorageManager().GetServiceOAuth2(FSettings.ServiceName());
}

bool TFileSourceGSheets::Initialize()
{
    // An open document is not opened again; only the sheet is switched.
    if (FReader->GetActive())
        return FReader->ActivateSheet(expand(effectiveSheetTitle()));
    if (FSettings.IsEmpty())
        return false;
    FReader->SetOAuth2(ServiceOAuth2());
    if (!FReader->OpenFile(FSettings.FFileID))
        return false;
    return FReader->ActivateSheet(expand(FSettings.OutSheetTitle()));
}

// Returns false, with the stored file unchanged, when there is no sign-in, no picker or no choice.
// A picked document that fails to open throws with the reader's message instead.
bool TFileSourceGSheets::Execute()
{
    // If the stored name yields no sign-in, the account shown in the frame is adopted.
    if (!ServiceOAuth2() && FFrameSelectAccount
        && !FFrameSelectAccount->GetFrameAccountName().trimmed().isEmpty())
        SetServiceName(FFrameSelectAccount->GetFrameAccountName());
    const std::shared_ptr<TOAuth2> oauth = ServiceOAuth2();
    if (!oauth || !gsheetsPickerSlot())
        return false;
    const TPickedSpreadsheet picked = gsheetsPickerSlot()(oauth);
    if (picked.id.isEmpty())
        return false;
    FReader->SetOAuth2(oauth);
    if (!FReader->OpenFile(picked.id))
        throw EFileSourceGSheetsException(FReader->LastError());
    // Written only after the open succeeded, so a failure keeps the former id and name.
    FSettings.FFileID = picked.id;
    FSettings.FFileName = FReader->GetFileName().isEmpty() ? picked.title : FReader->GetFileName();
    return true;
}

QString TFileSourceGSheets::SaveSettings()
{
    FSettings.FFileName = FileName();
    FSettings.FFileID = FileID();
    FSettings.FActiveSheet = SheetTitle();
    // Rebuilt from the open document in its own order, each title once.
    FSettings.FSheets.clear();
    if (FReader->GetActive())
        for (const QString& title : FReader->SheetTitles())
            if (!FSettings.FSheets.contains(title))
                FSettings.FSheets.append(title);
    return FSettings.SaveSettings();
}

void TFileSourceGSheets::LoadSettings(const QString& AValue)
{
    FSettings.LoadSettings(AValue);
    // A remembered sheet list is kept only with a known account and a file id.
    if (!GetCloudStorageManager().Contains(FSettings.ServiceName())
        || FSettings.FFileID.trimmed().isEmpty())
        FSettings.FSheets.clear();
    if (FFrameSelectAccount) {
        FFrameSelectAccount->SetFrameAccountName(FSettings.ServiceName());
        // The frame may show another name than the one asked for; what it shows then becomes the
        // stored account.
        const QString shown = FFrameSelectAccount->GetFrameAccountName();
        if (shown != FSettings.ServiceName())
            SetServiceName(shown);
        if (!shown.isEmpty())
            FFrameSelectAccount->CheckChosenAccount();
    } else if (!GetCloudStorageManager().Contains(FSettings.ServiceName())) {
        SetServiceName(QString());
    }
    FReader->SetOAuth2(ServiceOAuth2());
    // The open document survives only if it is the stored one. An empty stored id closes it in any
    // case.
    if (FSettings.FFileID.trimmed().isEmpty() || FSettings.FFileID != FReader->GetFileID())
        FReader->CloseFile();
    else
        FReader->ActivateSheet(FSettings.FActiveSheet);
}

void TFileSourceGSheets::LoadGSheetsTitles(QStringList& AList)
{
    AList = FReader->GetActive() ? FReader->SheetTitles() : FSettings.FSheets;
}

bool TFileSourceGSheets::AppendSheet(const QString& ASheetTitle)
{
    if (!FReader->AppendNewSheet(expand(ASheetTitle)))
        return false;
    // Read back from the reader, so the stored title has its macros replaced.
    FSettings.FCreatedSheetTitle = FReader->ActiveSheet()->GetTitle();
    return true;
}

// Tests the title before macros are expanded: "Prices 1/2" fails on the slash, "Prices [DATE]"
// passes.
bool TFileSourceGSheets::ValidateSheetTitle()
{
    const QString title = effectiveSheetTitle();
    for (const QChar c : {u':', u'\\', u'/', u'?'})
        if (title.contains(c))
            return false;
    return true;
}

// The first call builds the frame. Later calls replace the callback and return the same frame,
// whatever parent they pass.
QWidget* TFileSourceGSheets::GetSelectAccountFrame(
    QWidget* AParent, std::function<void()> AOnAccountChange)
{
    FOnAccountChange = std::move(AOnAccountChange);
    if (!FFrameSelectAccount) {
        FFrameSelectAccount = new TFrameSelectAccountGoogle(AParent);
        FFrameSelectAccount->Refresh();
        if (!FSettings.ServiceName().isEmpty())
            FFrameSelectAccount->SetFrameAccountName(FSettings.ServiceName());
        // Set after the initial fill, so that filling the frame does not run accountFrameChanged.
        FFrameSelectAccount->SetOnNotifyAccountChange(
            [this](TFrameSelectAccount*) { accountFrameChanged(); });
        // The stored account, shown without the user choosing it, is checked too.
        if (!FSettings.ServiceName().isEmpty()
            && FFrameSelectAccount->GetFrameAccountName() == FSettings.ServiceName())
            FFrameSelectAccount->CheckChosenAccount();
    }
    return FFrameSelectAccount;
}

void TFileSourceGSheets::accountFrameChanged()
{
    try {
        if (!FFrameSelectAccount)
            return;
        SetServiceName(FFrameSelectAccount->GetFrameAccountName());
        if (FOnAccountChange)
            FOnAccountChange();
    } catch (...) {
        // The exception ends here instead of passing through the frame that sent the notification.
        LogException(std::current_exception(), QStringLiteral("TFileSourceGSheets.AccountChange"));
    }
}

QWidget* TFileSourceGSheets::AddAccountControl() const
{
    return FFrameSelectAccount ? FFrameSelectAccount->AccountButton() : nullptr;
}

// Only a different name closes the document, but the sign-in object is looked up again even for
// the same name.
void TFileSourceGSheets::SetServiceName(const QString& AValue)
{
    if (AValue != FSettings.ServiceName()) {
        FSettings.SetServiceName(AValue);
        FReader->CloseFile();
    }
    FReader->SetOAuth2(ServiceOAuth2());
}

QString TFileSourceGSheets::FileName() const
{
    return FReader->GetActive() ? FReader->GetFileName() : FSettings.FFileName;
}

QString TFileSourceGSheets::FileID() const
{
    return FReader->GetActive() ? FReader->GetFileID() : FSettings.FFileID;
}

QString TFileSourceGSheets::ViewEditUrl() const
{
    return FReader->GetActive() ? FReader->GetViewEditUrl() : QString();
}

QString TFileSourceGSheets::SheetTitle() const
{
    if (FReader->GetActive() && FReader->ActiveSheet() != nullptr)
        return FReader->ActiveSheet()->GetTitle();
    return FSettings.FActiveSheet;
}

// The title is stored whether or not the reader could activate the sheet; SheetTitle returns it
// while no document is open.
void TFileSourceGSheets::SetSheetTitle(const QString& AValue)
{
    FReader->ActivateSheet(AValue);
    FSettings.FActiveSheet = AValue;
}

bool TFileSourceGSheets::Active() const
{
    return FReader->GetActive();
}

bool TFileSourceGSheets::IsVerifiedAccount() const
{
    return FFrameSelectAccount && FFrameSelectAccount->GetIsConnectedAccount();
}

void TFileSourceGSheets::FillCloudStorages(QStringList& AList)
{
    AList.clear();
    for (const auto& account : GetCloudStorageManager().Items())
        AList.append(account->DisplayName());
    // The frame keeps its own list, so it is refilled along with the caller's.
    if (FFrameSelectAccount)
        FFrameSelectAccount->Refresh();
}

}  // namespace tb
